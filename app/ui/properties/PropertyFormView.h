#pragma once
// The properties pane: a view of the properties area whose form holds the
// two-page sheet ("Properties" and "Form Template"), laid out to the pane's
// size and scrolling only when the pane is smaller than the smallest size of
// the sheet's pages. The sheet follows the selection of
// the Work Area and the Submitted Area (hints 1325 and 1326, whichever page is
// in front) and marks the template tree stale for template hints, passing them
// on while its page is in front. The document's Edit Copy and Delete reach the
// template tree through the pane's controller while the template page is in
// front.

#include "trees/AreaCommands.h"
#include "trees/PalodinView.h"

#include <QTabWidget>

class CFormTemplatePage;
class CGeometry;
class CMyPropertyPage;

// The sheet: page 0 "Properties", page 1 "Form Template". It sizes its pages
// itself.
class CMyPropertySheet : public QTabWidget {
    Q_OBJECT
public:
    explicit CMyPropertySheet(CPalodinDoc& doc, QWidget* pParent = nullptr);

    void OnDocumentUpdate(int nHint, CNode* pNode);

    CMyPropertyPage* PropertiesPage() const { return m_pProperties; }
    CFormTemplatePage* TemplatePage() const { return m_pTemplates; }

private:
    CMyPropertyPage* m_pProperties = nullptr;
    CFormTemplatePage* m_pTemplates = nullptr;
    CGeometry* m_pGeometry = nullptr;
    // The Work Area node the "Properties" page shows (-1: none), shown again
    // when it changes (a rename by signing or extracting).
    int m_nShownWorkNode = -1;
};

// The pane's controller: the template tree's Edit commands while its page is
// in front, nothing otherwise.
class CPropertyCommands : public CAreaCommands {
public:
    CPropertyCommands(CPalodinDoc& doc, CMyPropertySheet*& pSheet);

    void OnCopy() override;
    void OnDelete() override;
    bool CanCopy() const override;
    bool CanDelete() const override;

private:
    CFormTemplatePage* FrontTemplatePage() const;
    CMyPropertySheet*& m_pSheet;
};

class CPropertyFormView : public CPalodinView {
    Q_OBJECT
public:
    explicit CPropertyFormView(CPalodinDoc& doc, QWidget* pParent = nullptr);

    void OnUpdate(int nHint, CNode* pNode) override;
    CAreaTree* GetTree() const override;
    CMyPropertySheet* Sheet() const { return m_pSheet; }
    CGeometry& Geometry() const { return *m_pGeometry; }

    // The sheet's control id in the view.
    static constexpr int kSheetId = 1;

private:
    CMyPropertySheet* m_pSheet = nullptr;
    class QScrollArea* m_pScroll = nullptr;
    QWidget* m_pForm = nullptr;
    CGeometry* m_pGeometry = nullptr;
};
