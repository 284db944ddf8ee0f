#pragma once
// The Work Area view, the upper pane of the main window: its tree (CWorkTree)
// and its controller (CWorkTreeCommands). It applies the Work Area's update
// hints to the tree, tells the controller the selection, sends the selected
// node to the properties pane, and makes the Work Area the active area when it
// becomes the active view.

#include "trees/PalodinView.h"

#include <memory>

class CWorkTree;
class CWorkTreeCommands;

class CWorkTreeView : public CPalodinView {
    Q_OBJECT
public:
    // With the Work Area's own controller, or one of the caller's (tests).
    explicit CWorkTreeView(CPalodinDoc& doc, QWidget* pParent = nullptr);
    CWorkTreeView(CPalodinDoc& doc, QWidget* pParent, std::unique_ptr<CWorkTreeCommands> pCommands);
    ~CWorkTreeView() override;

    CAreaTree* GetTree() const override;
    CWorkTree* GetWorkTree() const { return m_pTree; }
    CWorkTreeCommands* GetCommands() const;

    // Work Area hints: 1126 a subtree changed, 1127 a node was added, 1128 a
    // node is being removed, 1129 a node's state changed; 0 and every other
    // hint of 1025 to 1223 rebuild the tree; the rest are not the Work Area's.
    void OnUpdate(int nHint, CNode* pNode) override;
    // Activated: the properties pane shows the selected node (hint 1325) and
    // the Work Area becomes the active area.
    void OnActivateView(bool bActivate) override;

private:
    CWorkTree* m_pTree = nullptr;
};
