#pragma once
// The receiving side of the Work Area: Paste into the focused folder and a
// drop on a folder, for each source: Work Area nodes (copied, or moved after a
// Cut or a moving drag), submitted files, template forms and folders, and the
// files of other programs. The target is checked again when the work runs.
// One hint for the target folder ends a run (1126), and 1325 names a file that
// was overwritten in place.

#include "trees/TreePayload.h"

#include <string>
#include <vector>

class CNode;
class CPalodinDoc;
class CProjectFolder;
class CProjectNode;
class CWorkClipboard;
class QMimeData;

inline constexpr char WORK_E8510_TEXT[] = "E8510 - Unable to paste into the same folder.";
inline constexpr char WORK_E8532_TEXT[] = "E8532 - Cannot paste into subfolder!";
inline constexpr char WORK_DIRECTORY_TEXT[] = "You dragged a directory:";
inline constexpr char WORK_DIRECTORY_TAIL_TEXT[] = "\nThis function is not available in this release!";

// The flag sets of CProjectNode::DeleteChild after the child flag, in its
// order: delete file, on disk, mark deleted, remove assignments, leave the
// dependency group, delete the file row, delete the row.
struct CDeleteFlagSet {
    bool bDeleteFile, bOnDisk, bMarkDeleted, bRemoveAssignments, bRemoveDependency, bDeleteFileRecord, bDeleteRecord;
};
inline constexpr CDeleteFlagSet DELETE_PLAIN = {false, true, true, true, true, false, false};
inline constexpr CDeleteFlagSet DELETE_PERMANENT = {true, true, false, true, true, true, true};
inline constexpr CDeleteFlagSet DELETE_TREE_ONLY = {true, false, false, false, false, false, false};

// CProjectNode::DeleteChild of pNode from its parent with a flag set.
bool DeleteWorkNode(CProjectNode* pNode, const CDeleteFlagSet& flags);

class CWorkPasteController {
public:
    CWorkPasteController(CPalodinDoc& doc, CWorkClipboard& clipboard);

    // Paste into the target (the focused node) from the system clipboard.
    void Paste(CProjectNode* pTarget);
    // Whether a drag's data may be dropped on the target now.
    bool CanDrop(CProjectNode* pTarget, const QMimeData* pData) const;
    // A drop on the target: true when it was taken (whatever was copied).
    bool Drop(CProjectNode* pTarget, const QMimeData* pData);

    // The steps of each source.
    void PasteWorkNodes(CProjectFolder* pTarget, const std::vector<CNode*>& nodes, bool bMove, bool bPaste);
    void PasteSubmittedFiles(CProjectFolder* pTarget, const std::vector<CNode*>& nodes, bool bDrop);
    void PasteTemplates(CProjectFolder* pTarget, const std::vector<CNode*>& nodes);
    // Files of another program, in order; the first failure ends the run.
    void DropExplorerFiles(CProjectFolder* pTarget, const std::vector<std::string>& paths);

private:
    void Finish(CProjectFolder* pTarget, bool bChanged, CProjectNode* pOverwritten);
    bool Run(CProjectNode* pTarget, const CTreeOffer& offer, const std::vector<CNode*>& sources, bool bDrop);

    CPalodinDoc& m_doc;
    CWorkClipboard& m_clipboard;
};
