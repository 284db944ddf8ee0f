#pragma once
// The controller of an area view: the rules and the work of the view's
// commands, without a screen. The view tells it the tree's selection as node
// ids (the focused item's and the selected ones in tree order); the controller
// resolves them against the area's nodes when it needs them, in one walk, and
// an id that no longer resolves does nothing. It is the first handler of the
// command routing while its view is active, and the tree the document's Edit
// commands reach (CAreaTreeInterface).

#include "FrameInterface.h"
#include "frame/CommandHandler.h"

#include <functional>
#include <vector>

class CNode;
class CPalodinDoc;

class CAreaCommands : public CCommandMap, public CAreaTreeInterface {
public:
    CAreaCommands(CPalodinDoc& doc, int nArea);
    ~CAreaCommands() override;

    CPalodinDoc& GetDocument() const { return m_doc; }
    int GetArea() const { return m_nArea; }
    // The root of the area's node tree; nullptr for a pane without one.
    virtual CNode* GetRoot() const;

    // The tree's selection: the focused item's node id (-1 none) and the
    // selected items' ids in tree order.
    void SetSelection(int nFocusedId, std::vector<int> selectedIds);
    int GetFocusedId() const { return m_nFocusedId; }
    const std::vector<int>& GetSelectedIds() const { return m_selectedIds; }

    // The focused node; nullptr when there is none or its id no longer
    // resolves (then the view is asked to rebuild).
    CNode* ResolveFocused();
    // The selected nodes in tree order, resolved in one walk; ids that no
    // longer resolve are left out (and the view is asked to rebuild).
    std::vector<CNode*> ResolveSelection();
    // The node the properties pane shows for this area's selection: the
    // focused node when it is selected, else the first selected one. A focused
    // item alone is no selection: -1 (none) then, as when nothing is selected.
    int GetShownId() const;
    // That node; nullptr when none or it no longer resolves.
    CNode* ResolveShown();
    // One walk below the root: the node of each id, nullptr where none.
    std::vector<CNode*> ResolveIds(const std::vector<int>& ids) const;

    // Whether the focused item can be submitted (the Work Area's rule, which
    // its service commands give; other areas never).
    virtual bool CanSubmit() { return false; }

    // What the view does when an id no longer resolves: rebuild its tree.
    void SetStaleHandler(std::function<void()> handler) { m_onStale = std::move(handler); }

protected:
    void ReportStale();
    // The node of one id (-1: none); nullptr when it no longer resolves.
    CNode* ResolveOne(int nId);

    CPalodinDoc& m_doc;
    int m_nArea;
    int m_nFocusedId = -1;
    std::vector<int> m_selectedIds;
    std::function<void()> m_onStale;
};
