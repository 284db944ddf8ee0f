#pragma once
// The Work Area's assignments before a submission: which recipients the work
// files go to (Recipient on files and on folders) and which checklist a fixed
// folder takes with the files of each item (Checklist). Every change of rows
// is one transaction: a failure leaves the rows as they were, with its
// message; the views hear of it only after the commit.

#include "workarea/ProjectNode.h"

#include <string>
#include <vector>

class CChecklist;
class CProjectFolder;
class CWorkTreeCommands;

inline constexpr char WORK_E8514_TEXT[] =
    "E8514 - Unable to set recipient of file because you have selected  at least one file which is readonly.";
inline constexpr char WORK_E8671_TEXT[] =
    "E8671 - Cannot set checklist for this folder because it is in an outstanding submission";
inline constexpr char WORK_E8672_TEXT[] = "E8672 - No available check list for this folder";
// The mode of the Assign Checklist Item dialog without its check of compulsory items.
inline constexpr int CHECKLIST_ASSIGN_FREE = 0;

class CWorkRecipientCommands {
public:
    // Takes the Recipient and Checklist commands of the controller.
    explicit CWorkRecipientCommands(CWorkTreeCommands& commands);

    // Recipient on the selected work files (other items skipped); with hints.
    void OnDocRecipient();
    // Recipient on every work file below each selected item; no hints.
    void OnFolderRecipient();
    // CHECKLIST_ON and the focused folder has a checklist or may take one.
    bool CanChecklist();
    void OnChecklist();

    // ---- the steps, without a screen ---------------------------------------------
    // The files in selection order, each once.
    static CWorkFileList FilesOf(const std::vector<CNode*>& selection, bool bBelow);
    // False (E8514 shown) when a file, or a file of its dependency group that a
    // change would reach, belongs to an outstanding submission.
    static bool CheckFree(const CWorkFileList& files);
    // The state of each recipient over the files (0 none, 1 some, 2 all), the
    // files' rows read in one pass.
    static std::vector<unsigned char> CollectStates(const CWorkFileList& files, const std::vector<std::string>& ids);
    // Adds (answer 1) and removes (answer 2) each recipient on every file and
    // the files of its group, in one transaction. False when it was rolled back.
    static bool ApplyAnswers(const CWorkFileList& files, const std::vector<std::string>& ids,
                             const std::vector<unsigned char>& answers);
    // The folder's checklist after the dialog's OK, in one transaction: the
    // old one cleared, CHECKLIST_ID, the assignments, and every assigned file
    // (with its group) marked selected. False when it was rolled back.
    static bool ApplyChecklist(CProjectFolder* pFolder, CChecklist& checklist);

private:
    void RunRecipient(const CWorkFileList& files, bool bHints);

    CWorkTreeCommands& m_commands;
};
