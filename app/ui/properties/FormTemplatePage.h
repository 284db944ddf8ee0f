#pragma once
// The "Form Template" page of the properties pane (page 129): the template
// tree (1007) that fills the page and the Download button (1049, an icon
// button) at its bottom-right corner. The tree is rebuilt when the page is
// shown after the templates changed (the stale flag), and the download runs in
// CFormTemplateCommands; its confirmation is the "Download Templates" dialog.
// The page stands behind "Properties" at the start: its controls are made
// when it is first shown or asked for.

#include "properties/Geometry.h"
#include "templates/FormTemplateCommands.h"

#include <QDialog>
#include <QWidget>
#include <vector>

class CIconButton;
class CNode;
class CPalodinDoc;
class CTemplateForm;
class CTemplateTree;
class QTreeWidget;

// Dialog 157 "Download Templates": the forms that will be downloaded.
class CDownloadTemplatesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDownloadTemplatesDlg(const std::vector<CTemplateForm*>& forms, QWidget* pParent = nullptr);
    QTreeWidget* List() const { return m_pList; }

private:
    QTreeWidget* m_pList = nullptr;
};

class CFormTemplatePage : public QWidget {
    Q_OBJECT
public:
    explicit CFormTemplatePage(CPalodinDoc& doc, QWidget* pParent = nullptr);
    ~CFormTemplatePage() override;

    // A hint while the page is in front: 1426 draws the form's item again,
    // any other rebuilds the tree; both clear the stale flag.
    void OnDocumentUpdate(int nHint, CNode* pNode);
    // The page comes to the front: a stale tree is rebuilt.
    void OnSetActive();
    void SetStale() { m_bStale = true; }
    bool IsStale() const { return m_bStale; }

    // The controls, made at the first call.
    CTemplateTree* Tree() const;
    CIconButton* DownloadButton() const;
    CGeometry& Geometry() const;
    CFormTemplateCommands& Commands() { return m_commands; }
    bool IsBuilt() const { return m_pTree != nullptr; }

    // Download (BN_CLICKED on 1049).
    void OnDownload();

signals:
    // The controls have been made.
    void Built();

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    // Makes the controls at their design places, once.
    void Build();

    CPalodinDoc& m_doc;
    CTemplateTree* m_pTree = nullptr;
    CIconButton* m_pDownload = nullptr;
    CGeometry* m_pGeometry = nullptr;
    CFormTemplateCommands m_commands;
    bool m_bStale = true;
};
