#pragma once
// The base of the main window's area panes (Work Area, Submitted Area,
// Template Group Area, properties pane). A view belongs to one area, hears
// every update hint of the document, owns the controller of its commands and
// becomes the active view when it or a child takes the focus or a click; the
// active view's controller is asked first for every command. The area views
// take Print (Ctrl+P): the print dialog, then one page of what the view draws
// on paper, which is nothing; the properties pane does not print.

#include <QWidget>
#include <memory>

class CAreaCommands;
class CAreaTree;
class CNode;
class CPalodinDoc;
class QPrinter;

class CPalodinView : public QWidget {
    Q_OBJECT
public:
    // nArea: AREA_WORK, AREA_SUBMITTED, AREA_PROPERTIES or AREA_TEMPLGROUP.
    CPalodinView(CPalodinDoc& doc, int nArea, QWidget* pParent = nullptr);
    ~CPalodinView() override;

    CPalodinDoc& GetDocument() const { return m_doc; }
    int GetArea() const { return m_nArea; }
    // The controller of the view's commands and of the document's Edit routing.
    CAreaCommands* GetController() const { return m_pController.get(); }
    // The view's tree; nullptr for a pane without one.
    virtual CAreaTree* GetTree() const { return nullptr; }

    // Every update hint of the document arrives here (pNode may be null).
    virtual void OnUpdate(int nHint, CNode* pNode);
    // The view became (or stopped being) the active one: by default the
    // document's active area follows it.
    virtual void OnActivateView(bool bActivate);

    // Print (57607) of an area view: true when a page was printed.
    bool OnFilePrint();

signals:
    // The view or one of its children took the focus or a click.
    void Activated(CPalodinView* pView);
    // What the commands depend on changed (focused item, selection).
    void CommandStateChanged();

protected:
    void SetController(std::unique_ptr<CAreaCommands> pController);
    // Tells the controller the tree's selection (focused item, selected items).
    // When that changes the node the area shows (CAreaCommands::GetShownId),
    // the properties pane shows the node that is selected: this area's, else
    // the other tree area's, else none (its general page). A caret moved
    // onto an item nobody selected (a focus coming back, a rebuild) changes
    // nothing there.
    void TakeTreeSelection();
    // This area's selected node in the properties pane; with bElsewhere, what
    // is selected elsewhere when this area has nothing selected.
    void ShowSelectionInPane(bool bElsewhere);
    // Watches a child (the tree, its viewport) for focus and clicks.
    void WatchForActivation(QWidget* pWidget);
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

    CPalodinDoc& m_doc;
    int m_nArea;

private:
    void TakePrintCommand();

    std::unique_ptr<CAreaCommands> m_pController;
    // Made on the first print; the printer and paper chosen stay for the next.
    std::unique_ptr<QPrinter> m_pPrinter;
};
