#pragma once
// The view class of the main frame's panes. For now each pane shows its area's
// root; the area views (work, submitted, template groups, properties) grow from
// it as their trees arrive.

#include <QWidget>

class CNode;
class CPalodinDoc;
class QLabel;
class QTreeWidget;

class CPalodinView : public QWidget {
    Q_OBJECT
public:
    // nArea: AREA_WORK, AREA_SUBMITTED, AREA_PROPERTIES or AREA_TEMPLGROUP; pRoot
    // the area's root (nullptr for the properties pane).
    CPalodinView(CPalodinDoc& doc, int nArea, CNode* pRoot, const QString& title, QWidget* pParent = nullptr);
    ~CPalodinView() override;

    CPalodinDoc& GetDocument() const { return m_doc; }
    int GetArea() const { return m_nArea; }
    // The hint last heard, for what the placeholder shows.
    int LastHint() const { return m_nLastHint; }

    // Every update hint of the document arrives here (pNode may be null).
    virtual void OnUpdate(int nHint, CNode* pNode);
    // The view became the active one: the document's active area follows it.
    virtual void OnActivateView();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void Rebuild();

    CPalodinDoc& m_doc;
    int m_nArea;
    CNode* m_pRoot;
    QLabel* m_pTitle = nullptr;
    QTreeWidget* m_pTree = nullptr;
    int m_nLastHint = 0;
};
