#pragma once
// The Template Group Area view, shown in the lower pane in place of the
// Submitted Area: its tree (CTemplGroupTree) and controller
// (CTemplGroupCommands). Hints: 1525 removes a node's item, 1526 draws the
// links to a template form again, 0 and every other hint of 1025-1123 and
// 1524-1623 rebuild the tree. It sends no properties hint.

#include "trees/PalodinView.h"

class CCommandTable;
class CTemplGroupCommands;
class CTemplGroupTree;

class CTemplGroupTreeView : public CPalodinView {
    Q_OBJECT
public:
    explicit CTemplGroupTreeView(CPalodinDoc& doc, QWidget* pParent = nullptr);
    ~CTemplGroupTreeView() override;

    CAreaTree* GetTree() const override;
    CTemplGroupTree* GetGroupTree() const { return m_pTree; }
    CTemplGroupCommands* GetCommands() const;
    // The table the menus' actions come from: the main window's, else one of
    // the view's own.
    CCommandTable& CommandTable();

    void OnUpdate(int nHint, CNode* pNode) override;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void OnSelectionChanged();

    CTemplGroupTree* m_pTree = nullptr;
    CCommandTable* m_pOwnTable = nullptr;
};
