#pragma once
// The preparation of a submission or correspondence, without a screen: the
// outstanding submission in the way, the correspondence details, the marked
// files and their checks, the login and the version, the synchronisation of
// what the checks rely on, the checklists, the outside checks on the
// manifest, the summary, and finally the run. A resumed submission only logs
// in as its user and goes to the run. The dialogs come through the
// workspace's dialogs, the messages through the prompter.

#include "sync/SyncLog.h"
#include "workarea/ProjectNode.h"

#include <set>
#include <string>
#include <vector>

class CChecklist;
class CPalodinDoc;
class CProjectDoc;
class CProjectFolder;
class CSubmission;

// The wait messages and the questions of the preparation.
inline constexpr char PREP_WAIT_CHECKLISTS[] = "Synchronising check list.\nPlease wait...";
inline constexpr char PREP_WAIT_TEMPLATES[] = "Synchronising templates.\nPlease wait...";
inline constexpr char PREP_WAIT_FOLDERS[] = "Synchronizing ZU_Folder \nPlease wait...";
inline constexpr char PREP_WAIT_CHECK[] = "Pre-submission checking\nPlease wait...";
inline constexpr char PREP_AUTO_SELECT[] =
    "Files assigned to check list need be submitted\nDo you want to select them automatically?";

// The files of one folder that failed the file checks, by test, each as its
// path below the Work Area folder.
struct CFileCheckLists {
    std::vector<std::string> outOfDate;
    std::vector<std::string> notPublished;
    std::vector<std::string> invalidType;
    std::vector<std::string> noRecipient;

    bool IsEmpty() const
    {
        return outOfDate.empty() && notPublished.empty() && invalidType.empty() && noRecipient.empty();
    }
    // "E8300 - Pre-submission check failed!" with the lists that hold a file.
    std::string Message() const;
};

class CSubmissionPreparation {
public:
    // bCheckOutstanding: a new submission goes on only when none is outstanding.
    CSubmissionPreparation(CPalodinDoc& doc, const CWorkFolderList& folders, bool bResume, bool bCheckOutstanding,
                           CSubmission* pSubmission);
    CSubmissionPreparation(const CSubmissionPreparation&) = delete;
    CSubmissionPreparation& operator=(const CSubmissionPreparation&) = delete;

    // Every step in order; true only when the run completed.
    bool Run();

    // The steps that tests and the benchmark reach alone. Each returns false
    // where the preparation stops (after its message, if it has one).
    // The marked files of each folder pass the file checks (E8300 otherwise).
    bool CheckFiles();
    // The checklist of each folder, with its dialog.
    bool CompleteChecklists();
    // The files assigned to the folder's checklist that are not marked: asks
    // once whether to mark them, and marks them all (false: the user said No).
    bool SelectAssignedFiles(CProjectFolder* pFolder, int nChecklistId);
    // The outside pre- and post-checks, each on a manifest written just before.
    bool RunPreCheck();
    bool RunPostCheck();
    // Writes the check manifest to the Temp folder under the XML_ZUSUBMISSION
    // name; false after the message of what failed.
    bool WriteCheckManifest(std::string& strPath);

    // The file checks of one folder's marked files (recursive).
    static CFileCheckLists CheckFolderFiles(CProjectFolder* pFolder, bool bRecipientOn);

private:
    bool CheckOutstanding();
    bool AskCorrespondence();
    bool HaveMarkedFiles();
    bool CheckVersion();
    bool Synchronise();
    bool RunProgress();

    // The checklist procedure of one folder.
    bool CompleteChecklist(CProjectFolder* pFolder);
    // The dialog's OK: the folder's checklist replaced by the chosen one with
    // its assignments, and its files marked, in one transaction.
    void ApplyAssignments(CProjectFolder* pFolder, CChecklist& checklist);
    // Marks the files (and saves them) in one transaction; the views hear it after.
    void MarkFiles(const std::vector<CProjectDoc*>& files);
    // The outside check of one kind; its result.
    int RunOutsideCheck(bool bPre, const std::string& strManifest);

    CPalodinDoc& m_doc;
    CWorkFolderList m_folders;
    const bool m_bResume;
    const bool m_bCheckOutstanding;
    CSubmission* m_pSubmission;
    CSyncLog m_log;
    // Files the checklist step marked: they pass the file checks before the run.
    std::set<CProjectDoc*> m_newlyMarked;
};
