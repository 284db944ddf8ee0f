#pragma once
// The Submitted Area view, the lower pane of the main window (swapped with
// the Template Group Area): its tree (CSubmitTree) and controller
// (CSubmitTreeCommands). It applies the area's hints to the tree, sends the
// selected node to the properties pane (hint 1326) and makes the Submitted
// Area the active area when it becomes the active view.

#include "trees/PalodinView.h"

class CCommandTable;
class CSubmitTree;
class CSubmitTreeCommands;

class CSubmitTreeView : public CPalodinView {
    Q_OBJECT
public:
    explicit CSubmitTreeView(CPalodinDoc& doc, QWidget* pParent = nullptr);
    ~CSubmitTreeView() override;

    CAreaTree* GetTree() const override;
    CSubmitTree* GetSubmitTree() const { return m_pTree; }
    CSubmitTreeCommands* GetCommands() const;
    // The table the menus' actions come from: the main window's, else one of
    // the view's own.
    CCommandTable& CommandTable();

    // 1225 a node was inserted, 1226 a node goes, 1227 a node's children
    // changed; 0, every other hint of 1224-1323 and every hint of 1025-1123
    // rebuild the tree; the rest are not the Submitted Area's.
    void OnUpdate(int nHint, CNode* pNode) override;
    // Activated: the properties pane shows the selected node (hint 1326) and
    // the Submitted Area becomes the active area.
    void OnActivateView(bool bActivate) override;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    CSubmitTree* m_pTree = nullptr;
    CCommandTable* m_pOwnTable = nullptr;
};
