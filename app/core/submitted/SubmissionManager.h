#pragma once
// The root of the Submitted Area ("Submitted Area", node id 0, no row): the
// document's submit folder. It loads the area, allocates the node ids of
// ZU_SUBMITAREA, finds and removes the outstanding submission, puts back or
// deletes the data that an interrupted deletion left in the holding folder,
// and remembers what the submitted tree's Copy command put on the clipboard.

#include "SubmissionFolder.h"
#include "workarea/ProjectNode.h"

#include <functional>
#include <string>
#include <vector>

class CPalodinDoc;
class CSubmission;

// Moments of a freeze at which a test can stop it: the copies made, the work
// data held, just before the commit, just after it. A hook that throws
// CDbException fails the freeze as a table would.
enum class EFreezeStep { Copied, Held, BeforeCommit, Committed };
using FreezeHook = std::function<void(EFreezeStep)>;
void SetFreezeHook(FreezeHook hook);

class CSubmissionManager : public CSubmissionFolder {
public:
    // The document is not kept (the nodes reach it through GetWorkDocument).
    CSubmissionManager(CPalodinDoc* pDoc, int nNodeId, std::string strName);
    ~CSubmissionManager() override = default;

    // Drops the children and the clipboard, then loads the whole area; true.
    bool Refresh();
    // The first free node id of ZU_SUBMITAREA; 0 when none is free or the
    // table cannot be read (without a message).
    static int GetNextNodeId();
    // The first submission by node id whose STATUS is not "SUCCESS" (without
    // regard to case) and that has a node; nullptr when none.
    CSubmission* FindPendingSubmission();
    // The submission of that node id whose name is strReference (without
    // regard to case); nullptr otherwise.
    CSubmission* FindSubmissionNode(int nNodeId, const std::string& strReference);
    // Removes the submission with everything below it, and with Project_On its
    // project when nothing else is left in it, as one deletion (the Work Area
    // marks of an outstanding submission are cleared with it). Hint 1226 for
    // the submission, then for the project. False, with nothing changed, when
    // the data cannot be held or a table fails.
    bool DeleteNode(CSubmission* pSubmission);
    // At start: what units of an import made without committing goes
    // (RecoverMadeRecords); imports that replaced a submission are finished or
    // undone (RecoverReplacements, the area reloaded after an undo); held data
    // whose node still exists goes back to its place, the rest is deleted
    // (with the work files of a committed deletion made writable); then the
    // freezes a run left midway (RecoverHeldFreezes).
    void RecoverHeldData();
    // The entries of imports that replaced a submission: when the old one's
    // rows are gone the replacement committed and its held data goes; else the
    // new one's rows and data go and the old one comes back (an entry whose
    // data has no place to go stays held). True when rows changed.
    bool RecoverReplacements();
    // The entries of freezes a run left midway: a committed freeze's held data
    // is deleted; an uncommitted one's goes back to its nodes (an entry whose
    // part has no node to go to stays held).
    void RecoverHeldFreezes();

    // Freezes an outstanding submission: the files of the listed work folders
    // marked with it are copied into it (read-only, with their rows and the
    // folders above them) and leave the Work Area with the folders they empty;
    // the marks are cleared and STATUS becomes "SUCCESS", all in one change of
    // disk and tables. True at once for a submission already "SUCCESS". False,
    // its messages shown and nothing changed, when any part fails; the
    // submission then stays outstanding and marked, and can be frozen again.
    // A listed folder that the freeze empties and removes is deleted: the
    // caller's list must not be used after a TRUE.
    bool FreezeSubmission(CSubmission* pSubmission, const CWorkFolderList& folders);

    // The submitted tree's clipboard: the ids of the nodes its Copy command
    // took, and whether the clipboard holds them.
    std::vector<int> m_clipboardNodes;
    bool m_bClipboardCopy = false;
};
