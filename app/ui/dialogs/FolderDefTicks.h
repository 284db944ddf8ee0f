#pragma once
// The tick rules of the Create Folders dialog, over a loaded definition tree
// and by definition id: what may be ticked below the start definition, and
// what a click on a box ticks or unticks besides the box itself.

#include <vector>

class CFolderDefNode;

class CFolderDefTicks {
public:
    explicit CFolderDefTicks(CFolderDefNode& root) : m_root(root) {}

    // Every definition below the start one may be ticked, the start itself
    // not. A definition whose name cannot be a folder name stays grey, with
    // everything below it (its folders would have nowhere to go). False when
    // the start id is not in the tree: then nothing may be ticked.
    bool Start(int nStartId);

    bool CanTick(int nId) const;
    bool IsTicked(int nId) const;

    // A click on a definition's box: its tick toggles; a tick also ticks the
    // tickable ancestors up to the first one that is not, an untick unticks
    // the whole subtree. The ids whose tick changed, the clicked one first;
    // nothing for a definition that may not be ticked.
    std::vector<int> Click(int nId);

private:
    CFolderDefNode* Find(int nId) const;

    CFolderDefNode& m_root;
};
