#pragma once
// The Work Area's side of the clipboard and of drags: what a Copy, a Cut or
// the start of a drag writes, and whether what the clipboard or a drag offers
// may go into a given folder. Nodes travel as (id, serial) and are looked up
// again when used: an entry whose node went (deleted, moved, its id reused)
// is dropped. Asking never changes anything; only the commands do.

#include "trees/TreePayload.h"

#include <vector>

class CNode;
class CPalodinDoc;
class CProjectNode;
class QMimeData;

class CWorkClipboard {
public:
    explicit CWorkClipboard(CPalodinDoc& doc);

    // The enabling rule of Copy and Cut: something selected, and every
    // selected node a file or a folder that is not fixed.
    static bool CanCopy(const std::vector<CNode*>& selection);
    // The files and folders of the selection that travel (root, projects and
    // fixed folders are left out), in tree order.
    static std::vector<CNode*> CopyableNodes(const std::vector<CNode*>& selection);

    // Copy or Cut: the selection's block on the system clipboard. False (and
    // the clipboard cleared of our own block) when nothing can travel.
    bool CopySelection(const std::vector<CNode*>& selection, bool bCut);
    // The data of a drag of the selection (the system clipboard loses our own
    // block first); nullptr when nothing can travel.
    QMimeData* BuildDrag(const std::vector<CNode*>& selection, bool bMove);

    // What the system clipboard offers now.
    CTreeOffer ReadClipboard() const;
    // The nodes of an own offer's entries, in order; entries that no longer
    // resolve to the node written (id and serial) are left out.
    std::vector<CNode*> ResolveOffer(const CTreeOffer& offer) const;

    // Whether the offer (with its resolved nodes) may go into the target.
    bool CanPasteInto(CProjectNode* pTarget, const CTreeOffer& offer, const std::vector<CNode*>& sources) const;
    // The Paste command's rule for the focused node: the clipboard's offer,
    // its files still there, and CanPasteInto.
    bool CanPasteFromClipboard(CProjectNode* pTarget) const;
    // True when every path of a foreign offer names an existing file or
    // folder, and an own offer still has a node.
    bool CheckClipboardFiles(const CTreeOffer& offer) const;
    // Empties the system clipboard when it holds our own block.
    void ClearClipboard();
    // True while a drag of another area runs.
    static bool IsOtherAreaDragging();

private:
    CPalodinDoc& m_doc;
};
