#pragma once
// The pane of an area whose own view is not there yet: the area's title over
// its root and the root's children, rebuilt at every hint.

#include "PalodinView.h"

class QLabel;
class QTreeWidget;

class CPlaceholderView : public CPalodinView {
    Q_OBJECT
public:
    CPlaceholderView(CPalodinDoc& doc, int nArea, QWidget* pParent = nullptr);

    void OnUpdate(int nHint, CNode* pNode) override;
    // The hint last heard.
    int LastHint() const { return m_nLastHint; }
    // How often the view was built.
    int RebuildCount() const { return m_nRebuilds; }

private:
    CNode* Root() const;
    void Rebuild();

    QLabel* m_pTitle = nullptr;
    QTreeWidget* m_pTree = nullptr;
    int m_nLastHint = 0;
    int m_nRebuilds = 0;
};
