/*
 * Takes a new or resumed submission through six steps: number, folders and rows, packaging,
 * uploads, workflow start and freeze. After Open, RunNextStep runs one step per call, or one file
 * of the upload step, and leaves the outcome in m_state. Progress is stored in the
 * ZU_SUBMISSIONREF row as a status from RUN_STATUS and two packet counters. On a resume,
 * CheckpointReached compares the stored status with the checkpoints passed, so that work starts
 * where the earlier run ended. File names and packaging options come from m_layout, which is also
 * stored in the submission folder and outlives a change of the configuration.
 */
#include "SubmissionRun.h"

#include "SubmissionRequests.h"

#include "AppConfig.h"
#include "BinLibrary.h"
#include "CodeFile.h"
#include "DbAccess.h"
#include "IniFile.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Utility.h"
#include "Zefsig32.h"
#include "submitted/Correspondence.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionManager.h"
#include "submitted/SubmissionProject.h"
#include "submitted/SubmittedSupport.h"
#include "workarea/Project.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Also the table name that access errors quote for the row holding status and counters.
constexpr char kSubmissionRefTable[] = "ZU_SubmissionRef";

constexpr char kE8110Submission[] = "E8110 - Submission terminated.";
constexpr char kE8110Correspondence[] = "E8110 - Correspondence terminated.";
constexpr char kE8111[] = "E8111 - Unable to create project folder in the submitted area :\n%s";
constexpr char kE8112[] = "E8112 - Unable to create submission folder in the submitted area :\n%s";
constexpr char kE8114[] = "E8114 - Unable to create submission XML file.";
constexpr char kE8115[] = "E8115 - Unable to create zip file for submission.";
constexpr char kE8116[] = "E8116 - Unable to package files for submission.";
constexpr char kE8118[] = "E8118 - Unable to obtain a submission number.";
constexpr char kE8119[] = "E8119 - Unable to obtain a correspondence number.";
constexpr char kE8120[] = "E8120 - Unable to package XML data.";
constexpr char kE8121[] = "E8121 - Unable to upload files to server.";
constexpr char kE8122[] = "E8122 - Unable to activate workflow on server.";
constexpr char kE8123[] = "E8123 - Unable to freeze submission files.";
constexpr char kWriterException[] = "Unkonwn error exception occured:%s";
constexpr char kOverwrite[] =
    "The same submission number already exists.\n Do you want to overwrite the existing submission?";
constexpr char kDispatchedSubmission[] = "Submission files have been dispatched to %s . An email will be sent to you "
                                         "when the submission is successfully registered.";
constexpr char kDispatchedCorrespondence[] = "Correspondence files have been dispatched to %s . An email will be sent "
                                             "to you when the correspondence is successfully registered.";
// Filled with the submission's name and the stored status text, in that order.
constexpr char kUnknownStatus[] =
    "Unable to resume submission %s: its status \"%s\" was not written by a submission run.\n"
    "The outstanding submission can only be removed.";
constexpr char kBadCounters[] =
    "Unable to resume submission %s: its status \"%s\" does not go with its packet counters (%ld of %ld).\n"
    "The outstanding submission can only be removed.";

// Both the name on disk in the profile folder and the name sent with the upload.
constexpr char kProfileFileName[] = "MasterProfile.XML";
// The Kpz header as the split writes it, and as the upload names it.
constexpr char kHeaderExtension[] = ".kpz";
constexpr char kHeaderUploadExtension[] = ".KPZ";

// Empty until SetSubmissionProgressRunner is called; RunSubmissionProgress then runs the steps
// itself.
SubmissionProgressRunner g_progressRunner;

// The index is the position in the run's order, so two statuses can be compared as numbers. The
// text must match exactly; anything else gives -1, which CheckBeforeSending refuses to resume.
int StatusIndex(const std::string& strStatus)
{
    for (int i = 0; i < 6; ++i)
        if (strStatus == RUN_STATUS[i])
            return i;
    return -1;
}

// The status is taken without following links, so a symbolic link to a file does not count, and
// neither does a path that cannot be examined.
bool IsRegularFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

// A file that is already gone counts as removed, because fs::remove sets no error for a missing
// path. False means that something is still there or could not be reached.
bool RemoveFile(const fs::path& path)
{
    std::error_code ec;
    fs::remove(path, ec);
    return !ec;
}

// A folder this step may use: made now (bMade), or already a folder.
bool MakeFolder(const std::string& strPath, bool& bMade)
{
    // An existing folder is accepted with bMade false, so that the caller's undo leaves it alone.
    // Links are not followed: a link to a folder is refused like a plain file.
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(strPath, ec);
    bMade = false;
    if (fs::exists(status))
        return fs::is_directory(status);
    if (!CreateDirectoryPath(strPath))
        return false;
    bMade = true;
    return true;
}

// The nodes a new submission marks below a listed folder, as SetCurrentSub
// marks them: the selected files (every file with the check boxes off), and
// the folders that hold one of them. False when the folder holds none.
bool CollectMarks(CProjectNode* pNode, bool bCheckboxOn, std::vector<int>& ids, std::vector<CProjectNode*>& files)
{
    if (pNode->IsFile()) {
        if (bCheckboxOn && !pNode->m_bSelected)
            return false;
        ids.push_back(pNode->m_nNodeId);
        files.push_back(pNode);
        return true;
    }
    bool bAny = false;
    // The recursive call stands before the "||" on purpose. The other way round, the first child
    // with a mark would stop the siblings after it from being visited, and their files would stay
    // unmarked.
    for (CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
        bAny = CollectMarks(static_cast<CProjectNode*>(pChild), bCheckboxOn, ids, files) || bAny;
    if (bAny)
        ids.push_back(pNode->m_nNodeId);
    return bAny;
}

// Leaves the transaction block of CreateNewSubmission before its Commit when the user has already
// been told. It has a type of its own so that its handler, placed before the one for
// std::exception, can stay silent.
class CStepFailure : public std::runtime_error {
public:
    CStepFailure() : std::runtime_error("step failed") {}
};

}  // namespace

// ---- the run ---------------------------------------------------------------------------

CSubmissionRun::CSubmissionRun(CPalodinDoc& doc, bool bResume) : m_doc(doc), m_bResume(bResume) {}

// Gives 0 without a submission, which matches none of the types, so RunNextStep then shows no
// number message and sets no "terminated" text.
int CSubmissionRun::GetSubmissionType() const
{
    return m_pSubmission != nullptr ? m_pSubmission->m_nSubType : 0;
}

// The stored status is captured once, because WriteRunState puts new statuses in the row while the
// run passes its steps. The checkpoints compare with this copy and not with the row.
void CSubmissionRun::Open()
{
    m_state = CRunState();
    if (m_bResume && m_pSubmission != nullptr) {
        m_strStoredStatus = m_pSubmission->GetStatus();
        m_nStoredIndex = StatusIndex(m_strStoredStatus);
    }
}

// The listener sees the current state first, then the observer may refuse by returning false. A
// refusal of a Committed event is ignored, since what it reports can no longer be held back.
// Without an observer everything goes ahead.
bool CSubmissionRun::Notify(ERunEvent eKind, int nStep, const std::string& strWhat)
{
    if (m_listener)
        m_listener(m_state);
    if (!m_observer)
        return true;
    return m_observer(CRunEvent{eKind, nStep, strWhat}) || eKind == ERunEvent::Committed;
}

// Tells whether the work after this checkpoint has to be done. With RUN_STATUS[3] stored,
// checkpoints 0, 1 and 2 give false and their work is skipped; 3 matches and sets the flag, which
// then keeps 4 and 5 true. A new run gets true throughout. The checkpoints must be passed in
// ascending order and none left out, or the stored one might never be met.
bool CSubmissionRun::CheckpointReached(int nIndex)
{
    Notify(ERunEvent::Checkpoint, nIndex < 3 ? 2 : nIndex, RUN_STATUS[nIndex]);
    if (!m_bResume)
        return true;
    if (m_strStoredStatus == RUN_STATUS[nIndex])
        m_bResumePointReached = true;
    return m_bResumePointReached;
}

// On failure nStep stays at the step that failed and bStopped makes further calls return the same
// state. A step reports its result by bOk, and the upload step also by bMore when files are left.
const CRunState& CSubmissionRun::RunNextStep()
{
    if (m_state.bStopped)
        return m_state;
    const int nType = GetSubmissionType();
    const bool bCorrespondence = nType == SUBMISSION_TYPE_CORRESPONDENCE;
    const int nStep = m_state.nStep;
    bool bOk = true;
    bool bMore = false;
    switch (nStep) {
    case 0:
        bOk = ObtainNumber();
        break;
    case 1:
        bOk = CreateSubmitFolders();
        break;
    case 2:
        bOk = PackageFiles();
        break;
    case 3: {
        const EUpload eResult = UploadFiles();
        bOk = eResult != EUpload::Failed;
        bMore = eResult == EUpload::More;
        break;
    }
    case 4:
        bOk = StartWorkflow();
        break;
    case 5:
        bOk = FreezeFiles();
        break;
    default:
        break;
    }

    if (!bOk) {
        // m_bRefused means that CheckBeforeSending has already shown the exact reason, so the
        // general message of the step is left out.
        if (!m_bRefused) {
            const char* pszMessage = nullptr;
            // Step 1 has no entry here: CreateNewSubmission shows its own messages for the
            // folders, the node numbers and the tables.
            switch (nStep) {
            case 0:
                if (nType == SUBMISSION_TYPE_SUBMISSION || nType == SUBMISSION_TYPE_RESUBMISSION)
                    pszMessage = kE8118;
                else if (bCorrespondence)
                    pszMessage = kE8119;
                break;
            case 2:
                pszMessage = kE8120;
                break;
            case 3:
                pszMessage = kE8121;
                break;
            case 4:
                pszMessage = kE8122;
                break;
            case 5:
                pszMessage = kE8123;
                break;
            default:
                break;
            }
            if (pszMessage != nullptr)
                ShowMessage(pszMessage, MB_OK);
        }
        m_state.bStopped = true;
        if (nType == SUBMISSION_TYPE_SUBMISSION || nType == SUBMISSION_TYPE_RESUBMISSION)
            m_state.strStatus = kE8110Submission;
        else if (bCorrespondence)
            m_state.strStatus = kE8110Correspondence;
        // StartWorkflow turns cancelling off before it can fail, so it has to be turned on again
        // for the stopped run.
        m_state.bCancelEnabled = true;
        return m_state;
    }

    // While files are left, nStep stays 3 and the next call sends the next one. This lets the
    // caller show progress between two files.
    if (!bMore)
        ++m_state.nStep;
    if (m_state.nStep >= 6) {
        m_state.strStatus = StrFormat(bCorrespondence ? kDispatchedCorrespondence : kDispatchedSubmission,
                                      m_doc.GetConfig().m_strServerInfo.c_str());
        m_state.bStopped = true;
        m_state.bCompleted = true;
        m_state.bCancelEnabled = true;
    }
    return m_state;
}

// False means that a step failed; m_state then holds the step and the closing text.
bool CSubmissionRun::RunToEnd()
{
    while (!m_state.bStopped)
        RunNextStep();
    return m_state.bCompleted;
}

// ---- step 0 ----------------------------------------------------------------------------

bool CSubmissionRun::CheckBeforeSending()
{
    // A null entry is refused here because later code uses the folders without a check, beginning
    // with m_folders.front() in CreateNewSubmission.
    if (m_pSubmission == nullptr || m_folders.empty() ||
        std::any_of(m_folders.begin(), m_folders.end(), [](const CProjectFolder* p) { return p == nullptr; }))
        return false;
    const int nType = GetSubmissionType();
    // A resubmission has no servlet: it is refused before anything is sent
    // (E8118 follows as the step's message).
    if (nType != SUBMISSION_TYPE_SUBMISSION && nType != SUBMISSION_TYPE_CORRESPONDENCE)
        return false;

    bool bLayoutStored = false;
    if (m_bResume) {
        // Only a state the run wrote is resumed: any other one (empty, another
        // spelling, counters that cannot be) would let steps be skipped that
        // never ran.
        if (m_nStoredIndex < 0) {
            ShowMessage(StrFormat(kUnknownStatus, m_pSubmission->m_strName.c_str(), m_strStoredStatus.c_str()), MB_OK);
            m_bRefused = true;
            return false;
        }
        // The manifest always counts as a packet, so the total is at least 1. The current count
        // may equal the total: 3 of 3 is a run whose files were all sent, while 4 of 3 is refused.
        if (!ReadCounters() || m_nTotal < 1 || m_nCurrent < 0 || m_nCurrent > m_nTotal) {
            ShowMessage(StrFormat(kBadCounters, m_pSubmission->m_strName.c_str(), m_strStoredStatus.c_str(), m_nCurrent,
                                  m_nTotal),
                        MB_OK);
            m_bRefused = true;
            return false;
        }
        // A resumed submission must have its number, its node and its folder, since step 1 does
        // not create them for it.
        if (!IsSafePathComponent(m_pSubmission->m_strName) || m_pSubmission->m_nNodeId <= 0 ||
            SubmissionFolder().empty())
            return false;
        CSubmissionLayout stored;
        bLayoutStored = stored.Read(SubmissionFolder());
    }
    // The names and the split size the packaging will take are checked before
    // anything is sent, unless the packaging is done or its layout is kept.
    const bool bPackagingAhead = !m_bResume || m_nStoredIndex <= 3;
    // Index 3 still counts as packaging ahead, because CheckUploads may have to pack the files
    // again during the uploads.
    if (bPackagingAhead && !bLayoutStored) {
        // This layout serves the check alone and is dropped; EnsureLayout decides again and stores
        // the one that is used.
        CSubmissionLayout layout;
        if (!DecideLayout(layout)) {
            m_bRefused = true;
            return false;
        }
    }
    return true;
}

// A resumed run keeps the number it was given and sends no request. For a new one the number has
// to be in m_strName afterwards, where CreateNewSubmission looks for it.
bool CSubmissionRun::ObtainNumber()
{
    if (!CheckBeforeSending())
        return false;
    if (!m_bResume) {
        if (!FileStep(0, "number"))
            return false;
        if (!m_doc.RequestSubmissionNo(m_pProject, m_pSubmission))
            return false;
    }
    Mark(1);
    return true;
}

// ---- step 1 ----------------------------------------------------------------------------

bool CSubmissionRun::CreateSubmitFolders()
{
    // The folder, the rows and the marks of a resumed submission were committed by the earlier
    // run. What remains is to show the number, repeat the files' modes and record who sends it
    // now.
    if (m_bResume) {
        Mark(2);
        m_state.strNumber = m_pSubmission->m_strName;
        // A run that ended between its commit and the files' modes left them writable.
        ProtectMarkedFiles();
        const std::string strUser = m_doc.m_strLoginUserId;
        // No updated row means that the reference row is missing. The step fails then, because the
        // later statuses and counters would have nowhere to go.
        if (!AccessTable(kSubmissionRefTable, false, [&] {
                return DocDatabase().Execute("UPDATE ZU_SUBMISSIONREF SET LAST_SUB_USER=? WHERE NODE_ID=?",
                                             {strUser, m_pSubmission->m_nNodeId}) > 0;
            }))
            return false;
        // Reports the stored status, since this update changes the sender and leaves STATUS as it
        // was.
        Notify(ERunEvent::Committed, 1, m_strStoredStatus);
    } else if (!CreateNewSubmission()) {
        return false;
    }
    Mark(3);
    return true;
}

// Creates the folders first, then the rows and marks in one transaction, and changes file modes
// and views after the commit. Up to the commit a failure is undone: folders made here are removed,
// nodes unlinked, and a new project node deleted. An old submission of the same number that the
// user agreed to overwrite is deleted before that and does not come back.
bool CSubmissionRun::CreateNewSubmission()
{
    CSubmission& submission = *m_pSubmission;
    // Without a number there is nothing to name the submission by.
    if (submission.m_strName.empty() || !IsSafePathComponent(submission.m_strName))
        return false;
    auto* pRoot = static_cast<CSubmissionManager*>(m_doc.m_pSubmittedArea);
    CAppConfig& config = m_doc.GetConfig();
    const bool bProjectOn = config.IsProjectOn();

    std::vector<std::string> made;  // folders this step made, deepest last
    auto removeMade = [&made] {
        // Goes backwards because the submission folder lies inside the project folder, and a
        // folder that still holds another cannot be removed.
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            std::error_code ec;
            fs::remove(*it, ec);  // only while still empty
        }
    };

    // The node the submission will hang below: the root without projects, otherwise the project's
    // node. The path follows the same choice, either submit folder/number or submit
    // folder/project/number. For a new project, pParent changes only inside the transaction.
    CSubmissionFolder* pParent = pRoot;
    CSubmissionProject* pNewProject = nullptr;
    std::string strPath = m_doc.m_strSubmitFolder;
    if (bProjectOn) {
        CProject* pProject = m_folders.front()->GetProject();
        strPath = m_doc.m_strSubmitFolder + "/" + (pProject != nullptr ? pProject->m_strName : std::string());
        CNode* pFound = pProject != nullptr ? pRoot->FindChild(pProject->m_strName) : nullptr;
        // The project's name becomes a folder name and so must be a single path component. A node
        // of that name that is not a project, such as a submission, cannot take children of this
        // kind and is refused.
        if (pProject == nullptr || !IsSafePathComponent(pProject->m_strName) ||
            (pFound != nullptr && static_cast<CSubmissionNode*>(pFound)->m_nNodeType != SUBMIT_NODE_PROJECT)) {
            ShowMessage(StrFormat(kE8111, strPath.c_str()), MB_OK);
            return false;
        }
        if (pFound == nullptr) {
            bool bMade = false;
            if (!FileStep(1, "project folder") || !MakeFolder(strPath, bMade)) {
                ShowMessage(StrFormat(kE8111, strPath.c_str()), MB_OK);
                return false;
            }
            if (bMade)
                made.push_back(strPath);
            // The node is not linked into the tree yet, so this method owns it and has to delete
            // it on each way out before the commit.
            pNewProject = new CSubmissionProject(0, pProject->m_strName);
            pNewProject->m_strProjectRef = pProject->m_strName;
        } else {
            pParent = static_cast<CSubmissionFolder*>(pFound);
        }
    }

    // A submission of the same number already there goes only when the user says so.
    if (pNewProject == nullptr && pParent->FolderExists(submission.m_strName)) {
        // No new project node exists in this branch, so there is none to delete when the user
        // declines.
        if (ShowMessage(kOverwrite, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
            removeMade();
            return false;
        }
        CSubmissionFolder* pOld = pParent->FindFolder(submission.m_strName);
        auto* pOldNode = pOld != nullptr ? static_cast<CSubmissionNode*>(pOld)
                                         : static_cast<CSubmissionNode*>(pParent->FindChild(submission.m_strName));
        // The views are told while the node still exists, so that they can let go of it. If the
        // deletion fails, the insert hint brings it back to them.
        m_doc.UpdateAllViews(HINT_SUBMIT_NODE_REMOVING, pOldNode);
        if (!pParent->DeleteChild(pOldNode, true)) {
            m_doc.UpdateAllViews(HINT_SUBMIT_NODE_INSERTED, pOldNode);
            return false;
        }
    }

    strPath += "/" + submission.m_strName;
    {
        bool bMade = false;
        if (!FileStep(1, "submission folder") || !MakeFolder(strPath, bMade)) {
            ShowMessage(StrFormat(kE8112, strPath.c_str()), MB_OK);
            delete pNewProject;
            removeMade();
            return false;
        }
        if (bMade)
            made.push_back(strPath);
    }

    // Rows and marks in one transaction: the project and its reference link,
    // the submission with its reference row already "FAILED_0", the
    // correspondence's numbers, the sender, every mark.
    std::vector<CProjectNode*> markedFiles;
    bool bCommitted = false;
    // Follows the table being written, so that the general handler below can name it in its
    // message.
    const char* pszTable = SUBMIT_AREA_TABLE;
    try {
        CDatabase& db = DocDatabase();
        CTransaction transaction(db);
        if (pNewProject != nullptr) {
            // An id of 0 means that none could be had. It is tested before the node is linked or
            // saved.
            pNewProject->m_nNodeId = CSubmissionManager::GetNextNodeId();
            if (pNewProject->m_nNodeId == 0) {
                ShowMessage(SUBMIT_NO_NODE_ID_TEXT, MB_OK);
                throw CStepFailure();
            }
            // The node is linked into the tree before its row is saved, which is why a failure has
            // to unlink it again further down.
            pRoot->InsertByRule(pNewProject);
            if (!pNewProject->SaveRecord(true))
                throw CStepFailure();
            pszTable = "ZU_ProjectRef";
            db.Execute("UPDATE ZU_ProjectRef SET SUBMIT_NODE_ID=? WHERE PROJECT_REF=?",
                       {pNewProject->m_nNodeId, pNewProject->m_strProjectRef});
            pParent = pNewProject;
        }
        pszTable = SUBMIT_AREA_TABLE;
        submission.m_nNodeId = CSubmissionManager::GetNextNodeId();
        if (submission.m_nNodeId == 0) {
            ShowMessage(SUBMIT_NO_NODE_ID_TEXT, MB_OK);
            throw CStepFailure();
        }
        submission.m_dtSubDate = CDateTime::GetCurrentTime();
        pParent->InsertByRule(&submission);
        if (!submission.SaveRecord(true))
            throw CStepFailure();
        pszTable = kSubmissionRefTable;
        // Thrown as a plain runtime_error and not as CStepFailure, so that the general handler
        // shows the error for ZU_SUBMISSIONREF.
        if (!submission.SaveRefRecord(true))
            throw std::runtime_error("reference row");
        std::string strLastSubRef;
        std::string strReplyNo;
        // For a type 1 submission the cast gives null and both columns are written as empty text.
        if (const auto* pCorrespondence = dynamic_cast<const CCorrespondence*>(&submission)) {
            // The numbers the number request sent.
            strLastSubRef = Trim(pCorrespondence->m_strBaseRef);
            strReplyNo = Trim(pCorrespondence->m_strReplyToNo);
        }
        // The manifest always counts; packaging sets the real number.
        db.Execute("UPDATE ZU_SUBMISSIONREF SET STATUS=?, TOTAL_PACKETS=1, CURRENT_PACKET=0, LAST_SUB_USER=?, "
                   "LAST_SUB_REF=?, CORR_REPLY_NO=? WHERE NODE_ID=?",
                   {RUN_STATUS[0], m_doc.m_strLoginUserId, strLastSubRef, strReplyNo, submission.m_nNodeId});

        pszTable = "ZU_WORKAREA";
        const bool bCheckboxOn = config.IsWorkareaSelFileCheckboxOn();
        std::vector<int> ids;
        for (CProjectFolder* pFolder : m_folders)
            CollectMarks(pFolder, bCheckboxOn, ids, markedFiles);
        // The ids travel as one JSON array in a single parameter, so one statement marks any
        // number of nodes and its text does not grow with the list.
        db.Execute("UPDATE ZU_WORKAREA SET CURRENT_SUB=? WHERE NODE_ID IN (SELECT value FROM json_each(?))",
                   {submission.m_nNodeId, JsonIdArray(ids)});
        // The last point at which the observer can stop this step with everything undone.
        if (!FileStep(1, "commit"))
            throw CStepFailure();
        transaction.Commit();
        bCommitted = true;
    } catch (const CStepFailure&) {
        // Its message has been shown.
    } catch (const std::exception&) {
        ShowTableAccessError(pszTable);
    }
    if (!bCommitted) {
        // The submission goes first because it may hang below the new project, which is deleted
        // next; it would otherwise keep a pointer to a deleted parent.
        if (submission.m_pParent != nullptr)
            UnlinkNode(&submission);
        submission.m_nNodeId = 0;  // the caller deletes a node left without an id
        if (pNewProject != nullptr) {
            if (pNewProject->m_pParent != nullptr)
                UnlinkNode(pNewProject);
            delete pNewProject;
        }
        removeMade();
        return false;
    }
    Notify(ERunEvent::Committed, 1, RUN_STATUS[0]);
    // The same counters as the row just committed: one packet, the manifest, and nothing sent.
    m_nTotal = 1;
    m_nCurrent = 0;

    // The files' modes follow the commit.
    for (CProjectNode* pFile : markedFiles)
        SetFileReadOnly(pFile->GetPath(true), true);
    // The project is announced before the submission, so that the views have the parent when the
    // child arrives.
    if (pNewProject != nullptr)
        m_doc.UpdateAllViews(HINT_SUBMIT_NODE_INSERTED, pNewProject);
    m_doc.UpdateAllViews(HINT_SUBMIT_NODE_INSERTED, &submission);
    Mark(2);
    m_state.strNumber = submission.m_strName;
    // The folders' nodes now carry marks, so their display in the work area is refreshed as well.
    for (CProjectFolder* pFolder : m_folders)
        m_doc.UpdateAllViews(HINT_WORK_NODE_CHANGED, pFolder);
    return true;
}

// Takes the marked ids from the table and sets those files in the listed folders to read-only.
// Repeating it on files that are read-only already changes nothing. If the query fails, the set
// stays empty or partial and the resume goes on regardless.
void CSubmissionRun::ProtectMarkedFiles()
{
    std::set<int> marked;
    AccessTableQuietly(false, [&] {
        for (const CDbRow& row : DocDatabase().Query("SELECT NODE_ID FROM ZU_WORKAREA WHERE CURRENT_SUB=?",
                                                     {m_pSubmission->m_nNodeId}))
            marked.insert(static_cast<int>(row[0].AsInteger()));
        return true;
    });
    for (CProjectFolder* pFolder : m_folders) {
        CWorkFileList files;
        pFolder->GetFiles(files, true, WORK_FILES_ALL);
        for (CProjectDoc* pFile : files)
            if (marked.contains(pFile->m_nNodeId))
                SetFileReadOnly(pFile->GetPath(true), true);
    }
}

// ---- packaging ---------------------------------------------------------------------------

std::string CSubmissionRun::SubmissionFolder() const
{
    // Empty without a submission; callers that could run in that state test for it before building
    // a path.
    return m_pSubmission != nullptr ? m_pSubmission->GetDiskPath() : std::string();
}

std::string CSubmissionRun::ManifestPath() const
{
    // The manifest lies in the temporary folder and not in the submission's. Its name comes from
    // m_layout, so EnsureLayout has to succeed first.
    return m_doc.m_strTempFolder + "/" + m_layout.strManifestName;
}

std::string CSubmissionRun::ProfileFolder() const
{
    // Empty when there is no project or its name is not a single path component, so that the name
    // cannot lead out of the profile folder.
    if (m_pProject == nullptr || !IsSafePathComponent(m_pProject->m_strName))
        return {};
    return m_doc.m_strProfileFolder + "/" + m_pProject->m_strName;
}

std::string CSubmissionRun::DataFileName(int nIndex) const
{
    // Index 0 is the header and the segments count from 1. For a zip named sub.zip the files are
    // sub.zip.kpz, sub.zip.001, sub.zip.002 and so on; from 1000 on the number simply gets longer.
    if (nIndex == 0)
        return m_layout.strZipName + kHeaderExtension;
    return StrFormat("%s.%03d", m_layout.strZipName.c_str(), nIndex);
}

// Fills the caller's layout from the configuration and leaves m_layout alone. The zip name and the
// split size are checked only with compression on, because nothing uses them otherwise. Each
// refusal shows its message here.
bool CSubmissionRun::DecideLayout(CSubmissionLayout& layout) const
{
    CAppConfig& config = m_doc.GetConfig();
    const bool bCorrespondence = GetSubmissionType() == SUBMISSION_TYPE_CORRESPONDENCE;
    layout.strManifestName = bCorrespondence ? config.GetXmlZuCorrespondence() : config.GetXmlZuSubmission();
    layout.strZipName = bCorrespondence ? config.GetXmlZuCorrespondenceZip() : config.GetXmlZuSubmissionZip();
    layout.bCompress = config.IsCompressOn();
    layout.bProfile = m_pProject != nullptr && config.IsProjectOn() && config.IsSendProjectProfileInSubmOn();
    layout.nSplitSizeKb = config.m_nSplitSize;
    if (!layout.IsManifestNameValid()) {
        ShowMessage(kE8114, MB_OK);
        return false;
    }
    if (layout.bCompress && !layout.IsZipNameValid()) {
        ShowMessage(kE8115, MB_OK);
        return false;
    }
    if (layout.bCompress && !layout.IsSplitSizeValid()) {
        ShowMessage(kE8116, MB_OK);
        return false;
    }
    return true;
}

// Looks in memory, then in the submission folder, and decides from the configuration last. A
// stored layout wins, so a resumed run goes on with the names it began with even if the settings
// have changed since.
bool CSubmissionRun::EnsureLayout()
{
    if (m_bLayoutKnown)
        return true;
    const std::string strFolder = SubmissionFolder();
    if (strFolder.empty())
        return false;
    if (m_layout.Read(strFolder)) {
        m_bLayoutKnown = true;
        return true;
    }
    CSubmissionLayout layout;
    if (!DecideLayout(layout))
        return false;
    if (!FileStep(2, "layout") || !layout.Write(strFolder))
        return false;
    // Taken over only once it is on disk, so that a later resume finds the same layout as this run
    // used.
    m_layout = layout;
    m_bLayoutKnown = true;
    // Tells CheckUploads that no stored layout was found and that the files on disk may belong to
    // another one.
    m_bLayoutDecidedNow = true;
    return true;
}

// Writes the status and just those counters that are given; an empty optional leaves its column
// and member untouched. The members follow after the update has succeeded, so memory does not run
// ahead of the row. A missing row is an error.
bool CSubmissionRun::WriteRunState(int nStep, const char* pszStatus, std::optional<long> nTotal,
                                   std::optional<long> nCurrent)
{
    // The parameters are appended in the order of their placeholders. With both counters the list
    // is status, total, current, node id; with none it is status and node id.
    std::string strSql = "UPDATE ZU_SUBMISSIONREF SET STATUS=?";
    CDbParams params{pszStatus};
    if (nTotal) {
        strSql += ", TOTAL_PACKETS=?";
        params.emplace_back(*nTotal);
    }
    if (nCurrent) {
        strSql += ", CURRENT_PACKET=?";
        params.emplace_back(*nCurrent);
    }
    strSql += " WHERE NODE_ID=?";
    params.emplace_back(m_pSubmission->m_nNodeId);
    bool bRowFound = false;
    if (!AccessTable(kSubmissionRefTable, [&] { bRowFound = DocDatabase().Execute(strSql, params) > 0; }))
        return false;
    if (!bRowFound) {
        ShowTableAccessError(kSubmissionRefTable);
        return false;
    }
    if (nTotal)
        m_nTotal = *nTotal;
    if (nCurrent)
        m_nCurrent = *nCurrent;
    Notify(ERunEvent::Committed, nStep, pszStatus);
    return true;
}

// False covers both a failed query and a missing row; in the second case the members keep their
// old values.
bool CSubmissionRun::ReadCounters()
{
    bool bFound = false;
    if (!AccessTable(kSubmissionRefTable, [&] {
            const std::vector<CDbRow> rows = DocDatabase().Query(
                "SELECT TOTAL_PACKETS, CURRENT_PACKET FROM ZU_SUBMISSIONREF WHERE NODE_ID=? ORDER BY rowid LIMIT 1",
                {m_pSubmission->m_nNodeId});
            if (rows.empty())
                return;
            bFound = true;
            m_nTotal = static_cast<long>(rows.front()[0].AsInteger());
            m_nCurrent = static_cast<long>(rows.front()[1].AsInteger());
        }))
        return false;
    return bFound;
}

// Shows the reason for a failure itself; within packaging and uploads the step's own message then
// follows. An exception from the writer becomes a message too and does not leave the run.
bool CSubmissionRun::WriteManifest(int nStep, const std::string& strPath)
{
    if (!FileStep(nStep, "manifest")) {
        ShowMessage(kE8114, MB_OK);
        return false;
    }
    bool bWritten = false;
    try {
        bWritten = m_pSubmission->WriteInfoXml(strPath, m_folders, false);
    } catch (const std::exception& e) {
        ShowMessage(StrFormat(kWriterException, e.what()), MB_OK);
        return false;
    }
    if (!bWritten) {
        ShowMessage(kE8114, MB_OK);
        return false;
    }
    return true;
}

bool CSubmissionRun::ZipMarkedFiles(int nStep)
{
    if (!FileStep(nStep, "zip")) {
        ShowMessage(kE8115, MB_OK);
        return false;
    }
    // Exactly the files marked with this submission: the ones the manifest
    // names and the freeze copies, whatever a later check of the files says.
    std::set<int> marked;
    if (!AccessTable("ZU_WORKAREA", [&] {
            for (const CDbRow& row : DocDatabase().Query("SELECT NODE_ID FROM ZU_WORKAREA WHERE CURRENT_SUB=?",
                                                         {m_pSubmission->m_nNodeId}))
                marked.insert(static_cast<int>(row[0].AsInteger()));
        })) {
        ShowMessage(kE8115, MB_OK);
        return false;
    }
    std::vector<CZipFileEntry> entries;
    // Listed folders may overlap. A file reached through two of them is packed once, under the
    // folder that comes first in the list.
    std::set<int> taken;
    bool bPaths = true;
    for (CProjectFolder* pFolder : m_folders) {
        const std::string strFolder = pFolder->GetPath(true);
        CWorkFileList files;
        pFolder->GetFiles(files, true, WORK_FILES_ALL);
        for (CProjectDoc* pFile : files) {
            if (!marked.contains(pFile->m_nNodeId) || !taken.insert(pFile->m_nNodeId).second)
                continue;
            // Each entry is the file's path below the parent of its listed folder.
            const std::string strSource = pFile->GetPath(true);
            // The file must lie below its listed folder, with a name left after the slash. For
            // folder /w/Proj/Docs named Docs and file /w/Proj/Docs/a/b.xml, the first 13
            // characters are cut and the entry becomes Docs/a/b.xml.
            if (strFolder.empty() || strSource.size() <= strFolder.size() + 1 ||
                strSource.compare(0, strFolder.size() + 1, strFolder + "/") != 0) {
                bPaths = false;
                continue;
            }
            entries.push_back({strSource, pFolder->m_strName + "/" + strSource.substr(strFolder.size() + 1)});
        }
    }
    // One file outside its folder fails the whole zip before anything is written, because an
    // archive that lacks a marked file would not agree with the manifest.
    if (!bPaths || ZipFileList(entries, SubmissionFolder() + "/" + m_layout.strZipName) != ZIPFILES_OK) {
        ShowMessage(kE8115, MB_OK);
        return false;
    }
    return true;
}

// Removes the header and the numbered segments of the zip, while the zip itself stays. Names are
// collected first and deleted afterwards, so the folder does not change while it is being read.
bool CSubmissionRun::DeleteSplitSet()
{
    const std::string strFolder = SubmissionFolder();
    const std::string strZip = m_layout.strZipName;
    std::error_code ec;
    std::vector<fs::path> doomed;
    for (const fs::directory_entry& entry : fs::directory_iterator(strFolder, ec)) {
        const std::string strName = entry.path().filename().string();
        if (strName == strZip + kHeaderExtension) {
            doomed.push_back(entry.path());
            continue;
        }
        // A segment name is the zip's name, a dot and at least three characters, hence the 4.
        if (strName.size() < strZip.size() + 4 || strName.compare(0, strZip.size() + 1, strZip + ".") != 0)
            continue;
        const std::string strNumber = strName.substr(strZip.size() + 1);
        // Accepts just the numbers that DataFileName would write. 001 and 1000 pass, while 0001
        // would be written back as 001 and is left alone. Nine digits at most keep the value
        // within an int.
        if (strNumber.size() <= 9 && std::all_of(strNumber.begin(), strNumber.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            StrFormat("%03d", AtoI(strNumber)) == strNumber)
            doomed.push_back(entry.path());
    }
    // When the folder cannot be opened, nothing is deleted and the caller must not take the old
    // set as gone.
    if (ec)
        return false;
    bool bAll = true;
    // Each file is tried even after one has failed; a single failure makes the result false.
    for (const fs::path& path : doomed)
        bAll = RemoveFile(path) && bAll;
    return bAll;
}

// Splits the zip into the submission folder through the library's export. nSegments is written on
// success alone, and the header is not part of it, since the callers add 1 for it.
bool CSubmissionRun::SplitZip(int nStep, int& nSegments)
{
    if (!FileStep(nStep, "split")) {
        ShowMessage(kE8116, MB_OK);
        return false;
    }
    const std::string strFolder = SubmissionFolder();
    const std::string strZip = strFolder + "/" + m_layout.strZipName;
    // The export takes writable, zero-terminated character buffers, so both paths are copied into
    // vectors.
    std::vector<char> source(strZip.begin(), strZip.end());
    source.push_back('\0');
    std::vector<char> output(strFolder.begin(), strFolder.end());
    output.push_back('\0');
    int nCount = 0;
    char errorText[1000] = {};
    const auto pfnSplit = VARNEL_BIN_EXPORT(ZEFSIG32_LIBRARY_FILE, SplitFileKpz);
    if (pfnSplit == nullptr) {
        ReportMissingBinLibrary();
        ShowMessage(kE8116, MB_OK);
        return false;
    }
    // The split's own text is not shown.
    if (pfnSplit(source.data(), output.data(), m_layout.nSplitSizeKb, &nCount, 1, errorText) != 0) {
        ShowMessage(kE8116, MB_OK);
        return false;
    }
    nSegments = nCount;
    return true;
}

// Passes checkpoints 0 to 2 for manifest, zip and split, and ends with the status under which
// uploads run. The status of a part is written before its work begins, so a run that ends in the
// middle repeats that part and does not skip it.
bool CSubmissionRun::PackageFiles()
{
    // Work of this step lies ahead unless a resume starts after it.
    const bool bWorkAhead = !m_bResume || m_nStoredIndex <= 2;
    if (bWorkAhead && !EnsureLayout())
        return false;

    const bool bManifest = CheckpointReached(0);
    if (bManifest && !WriteManifest(2, ManifestPath()))
        return false;
    // The checkpoints of the zip and the split are passed whether or not
    // compression is on, so that the point a resume starts at is always reached.
    std::optional<long> nTotal;
    std::optional<long> nCurrent;
    // The checkpoint is tested first because it must be passed even without compression; with the
    // operands swapped, a stored RUN_STATUS[1] would not be noticed.
    if (CheckpointReached(1) && m_layout.bCompress) {
        if (!WriteRunState(2, RUN_STATUS[1], {}, {}) || !ZipMarkedFiles(2))
            return false;
    }
    if (CheckpointReached(2)) {
        if (m_layout.bCompress) {
            if (!WriteRunState(2, RUN_STATUS[2], {}, {}))
                return false;
            const std::string strZip = SubmissionFolder() + "/" + m_layout.strZipName;
            // A split set of an earlier attempt goes first; a zip that is
            // missing is made again.
            if (!IsRegularFile(strZip) && !ZipMarkedFiles(2))
                return false;
            int nSegments = 0;
            if (!DeleteSplitSet()) {
                ShowMessage(kE8116, MB_OK);
                return false;
            }
            if (!SplitZip(2, nSegments))
                return false;
            FileStep(2, "delete zip");
            RemoveFile(strZip);
            // Segments, the header, and the packets sent before them. If FirstDataPacket() is 2
            // and the split gives 3 segments, the total is 3 + 1 + 2 = 6: manifest, profile,
            // header and three segments.
            nTotal = nSegments + 1 + FirstDataPacket();
        } else {
            nTotal = FirstDataPacket();
        }
        nCurrent = 0;
    }
    Mark(4);
    // A resume that starts after the split leaves both optionals empty, so the count of files
    // already sent is kept.
    return WriteRunState(2, RUN_STATUS[3], nTotal, nCurrent);
}

// ---- uploads ----------------------------------------------------------------------------

void CSubmissionRun::ShowProgress(long nCurrent)
{
    // Whole percent, rounded down and held between 0 and 100. 3 of 7 packets give 300 / 7 = 42,
    // and 1 of 20 is shown as ( 05% ).
    m_state.nProgress = m_nTotal > 0 ? static_cast<int>(std::clamp(nCurrent * 100 / m_nTotal, 0L, 100L)) : 0;
    m_state.strPercent = StrFormat("( %02d%% )", m_state.nProgress);
}

// Clears data files whose count was committed but which were not deleted. If FirstDataPacket() is
// 2 and 4 packets were sent, indexes 0 and 1 go, the header and segment 001. While no data file
// has been sent the bound is zero or less and nothing happens.
void CSubmissionRun::DeleteSentDataFiles()
{
    if (!m_layout.bCompress)
        return;
    const std::string strFolder = SubmissionFolder();
    for (long n = 0; n < m_nCurrent - FirstDataPacket(); ++n) {
        const fs::path path = fs::path(strFolder) / DataFileName(static_cast<int>(n));
        if (IsRegularFile(path))
            RemoveFile(path);
    }
}

// Makes zip and split set anew and resets the counters in row and members. With bFromStart the
// manifest is sent again too; otherwise sending goes on at the header, since header and segments
// of two different splits must not be mixed.
bool CSubmissionRun::Repackage(bool bFromStart)
{
    long nTotal = FirstDataPacket();
    if (m_layout.bCompress) {
        int nSegments = 0;
        const std::string strZip = SubmissionFolder() + "/" + m_layout.strZipName;
        // The old set is deleted before the split, as a new split with fewer segments would leave
        // the surplus old ones in the folder.
        if (!ZipMarkedFiles(3) || !DeleteSplitSet() || !SplitZip(3, nSegments)) {
            RemoveFile(strZip);
            return false;
        }
        FileStep(3, "delete zip");
        RemoveFile(strZip);
        nTotal += nSegments + 1;
    }
    return WriteRunState(3, RUN_STATUS[3], nTotal, bFromStart ? 0 : FirstDataPacket());
}

// Brings files and counters into agreement before the first upload of a run. UploadFiles must read
// m_nCurrent after this, because Repackage may have set it back.
bool CSubmissionRun::CheckUploads()
{
    // Remembered before EnsureLayout sets the flag. A layout known from this run's own packaging
    // needs no suspicion, even if it was decided just now.
    const bool bKnown = m_bLayoutKnown;
    m_bLayoutDecidedNow = false;
    if (!EnsureLayout())
        return false;
    // A layout made now (the packaging's was lost), or one the counters do
    // not fit, cannot tell what was sent: everything goes again.
    const bool bFits = m_layout.bCompress ? m_nTotal >= FirstDataPacket() + 2 : m_nTotal == FirstDataPacket();
    // With compression there must be at least a header and one segment after the first packets. If
    // FirstDataPacket() is 1, a total of 3 fits and a total of 2 leads to packing again. Without
    // compression the total must match exactly.
    if ((!bKnown && m_bLayoutDecidedNow) || !bFits)
        return Repackage(true);
    DeleteSentDataFiles();
    if (!m_layout.bCompress)
        return true;
    // A data file still to send that is missing: the files are packed again
    // and sent from the header on.
    const std::string strFolder = SubmissionFolder();
    for (long n = std::max(0L, m_nCurrent - FirstDataPacket()); n < m_nTotal - FirstDataPacket(); ++n)
        if (!IsRegularFile(fs::path(strFolder) / DataFileName(static_cast<int>(n))))
            return Repackage(false);
    return true;
}

// Sends at most one file per call, chosen by the packet counter, and returns More until the
// counter reaches the total. The first call of a run also checks the files and counters, and a run
// resumed after the uploads goes straight to Done.
CSubmissionRun::EUpload CSubmissionRun::UploadFiles()
{
    // On a resume the row is read again before the first file; afterwards WriteRunState keeps the
    // members current.
    if (!m_bUploadsChecked && m_bResume && !ReadCounters())
        return EUpload::Failed;
    ShowProgress(m_nCurrent);
    if (!CheckpointReached(3)) {
        // Everything was sent before: the step is done whatever the counters say.
        Mark(5);
        return WriteRunState(3, RUN_STATUS[4], {}, {}) ? EUpload::Done : EUpload::Failed;
    }
    if (!m_bUploadsChecked) {
        m_bUploadsChecked = true;
        if (!CheckUploads())
            return EUpload::Failed;
        ShowProgress(m_nCurrent);
    }

    // Copied after the checks above, which may have changed it. The rest of this call refers to
    // the packet chosen here.
    const long nCurrent = m_nCurrent;
    std::string strLocal;
    std::string strName;
    const char* pszType = UPLOAD_XML_FILE;
    std::string strDeleteAfter;
    // Packet 0 is the manifest, packet 1 the profile if the layout has one, and the data files
    // follow. When the counter already equals the total no branch applies, strName stays empty,
    // and only the status is moved on.
    if (nCurrent == 0) {
        strName = m_layout.strManifestName;
        strLocal = ManifestPath();
        // The manifest of an earlier attempt may be gone: written again from the marks.
        if (!IsRegularFile(strLocal) && !WriteManifest(3, strLocal))
            return EUpload::Failed;
    } else if (nCurrent == 1 && m_layout.bProfile) {
        strName = kProfileFileName;
        strLocal = ProfileFolder().empty() ? std::string() : ProfileFolder() + "/" + kProfileFileName;
    } else if (m_layout.bCompress && nCurrent < m_nTotal) {
        // Counts data files from the header. If FirstDataPacket() is 2, packet 2 is index 0, the
        // header, and packet 3 is index 1, segment 001.
        const int nIndex = static_cast<int>(nCurrent - FirstDataPacket());
        pszType = UPLOAD_DATA_FILE;
        strLocal = SubmissionFolder() + "/" + DataFileName(nIndex);
        strName = nIndex == 0 ? m_layout.strZipName + kHeaderUploadExtension : DataFileName(nIndex);
        // Only data files are deleted after sending; the manifest is still needed in the freeze
        // step, and the profile belongs to the project.
        strDeleteAfter = strLocal;
    }

    long nNext = nCurrent;
    if (!strName.empty()) {
        if (!FileStep(3, "upload " + strName))
            return EUpload::Failed;
        if (!m_doc.UploadSubmissionFile(m_pProject, m_pSubmission, pszType, strName, strLocal))
            return EUpload::Failed;
        nNext = nCurrent + 1;
    }
    const bool bLast = nNext >= m_nTotal;
    // The count is committed before the file sent is deleted: a run that ends
    // in between deletes it when resumed.
    if (nNext != nCurrent || bLast) {
        // Count and status change in one update. The last file takes the status to RUN_STATUS[4],
        // so a resume from there sends no file again.
        if (!WriteRunState(3, RUN_STATUS[bLast ? 4 : 3], {}, nNext))
            return EUpload::Failed;
        if (bLast)
            Mark(5);
    }
    // The file is counted as sent by now, so a refusal or a failed deletion does not fail the
    // step; DeleteRunFiles clears what is left.
    if (!strDeleteAfter.empty() && FileStep(3, "delete " + strName))
        RemoveFile(strDeleteAfter);
    ShowProgress(nNext);
    return bLast ? EUpload::Done : EUpload::More;
}

// ---- workflow and freeze ---------------------------------------------------------------

void CSubmissionRun::DeleteRunFiles()
{
    const std::string strFolder = SubmissionFolder();
    if (strFolder.empty())
        return;
    CSubmissionLayout stored;
    if (m_bLayoutKnown || stored.Read(strFolder)) {
        if (!m_bLayoutKnown)
            m_layout = stored;
        m_bLayoutKnown = true;
        if (m_layout.bCompress) {
            DeleteSplitSet();
            RemoveFile(fs::path(strFolder) / m_layout.strZipName);
        }
    }
}

bool CSubmissionRun::StartWorkflow()
{
    // Not reached means that RUN_STATUS[5] was stored: the request succeeded in an earlier run and
    // is not sent a second time.
    if (!CheckpointReached(4)) {
        Mark(6);
        return WriteRunState(4, RUN_STATUS[5], {}, {});
    }
    // Cancelling stays off until the run stops, when RunNextStep turns it on again for failure and
    // completion alike.
    m_state.bCancelEnabled = false;
    // Every file has been sent: what is left of the split set goes.
    DeleteRunFiles();
    if (!FileStep(4, "workflow"))
        return false;
    if (!m_doc.RequestStartWorkflow(m_pProject, m_pSubmission))
        return false;
    Mark(6);
    return WriteRunState(4, RUN_STATUS[5], {}, {});
}

// Prefers the layout of the run and falls back to the configured name, for instance when an
// earlier attempt at the freeze has already removed the stored layout. An empty result makes the
// callers leave the temporary folder alone.
std::string CSubmissionRun::ManifestNameForCleanUp()
{
    const std::string strFolder = SubmissionFolder();
    CSubmissionLayout stored;
    if (!m_bLayoutKnown && !strFolder.empty() && stored.Read(strFolder)) {
        m_layout = stored;
        m_bLayoutKnown = true;
    }
    if (m_bLayoutKnown)
        return m_layout.strManifestName;
    CAppConfig& config = m_doc.GetConfig();
    const std::string strName = GetSubmissionType() == SUBMISSION_TYPE_CORRESPONDENCE ? config.GetXmlZuCorrespondence()
                                                                                       : config.GetXmlZuSubmission();
    return IsSafePathComponent(strName) ? strName : std::string();
}

// Clears the run's working files, then freezes the submission, and keeps a copy of the manifest
// afterwards if the ini file asks for it. Until the freeze succeeds the stored status does not
// change, so a failure here can be resumed.
bool CSubmissionRun::FreezeFiles()
{
    CIniFile ini(m_doc.GetConfig().m_strAppPath + "/" + APP_BIN_FOLDER + "/" + INI_FILE_NAME);
    const bool bKeepCopy = ini.GetInt("DEBUG", "KeepSubmissionXMLFile", 0) != 0;
    // Has to be found out before the layout is removed below, since the name may come from it.
    const std::string strManifestName = ManifestNameForCleanUp();
    const std::string strManifest = strManifestName.empty() ? std::string() : m_doc.m_strTempFolder + "/" + strManifestName;
    if (!CheckpointReached(5)) {
        CleanUpManifest(bKeepCopy, strManifest);
        return true;
    }
    if (bKeepCopy && !strManifest.empty() && !IsRegularFile(strManifest)) {
        // The copy to keep is made from the marks, which the freeze clears.
        WriteManifest(5, strManifest);
    } else if (!bKeepCopy && !strManifest.empty()) {
        // Nothing needs the manifest any more: it goes before the freeze, so
        // that nothing of the run is left once the freeze has committed.
        FileStep(5, "delete manifest");
        RemoveFile(strManifest);
    }
    // Goes before the removal of the layout, because it may have to read the stored names first.
    DeleteRunFiles();
    const std::string strFolder = SubmissionFolder();
    if (!strFolder.empty()) {
        FileStep(5, "delete layout");
        CSubmissionLayout::Remove(strFolder);
    }
    if (!FileStep(5, "freeze"))
        return false;
    auto* pRoot = static_cast<CSubmissionManager*>(m_doc.m_pSubmittedArea);
    if (!pRoot->FreezeSubmission(m_pSubmission, m_folders))
        return false;
    // A folder the freeze emptied may be gone: the list is not used again.
    m_folders.clear();
    Notify(ERunEvent::Committed, 5, SUBMISSION_STATUS_SUCCESS);
    Mark(7);
    // The copy goes into the submission folder after the freeze, when the step can no longer fail.
    if (bKeepCopy)
        CleanUpManifest(true, strManifest);
    return true;
}

// Without a copy to keep, it simply removes the temporary manifest. If the copy fails, it returns
// before the removal, and the manifest stays in the temporary folder as the one remaining example.
void CSubmissionRun::CleanUpManifest(bool bKeepCopy, const std::string& strManifest)
{
    if (strManifest.empty())
        return;
    if (bKeepCopy) {
        const std::string strCopy = SubmissionFolder() + "/" + fs::path(strManifest).filename().string();
        std::error_code ec;
        // A folder of that name would block the copy; a link is not followed and so does not count
        // as a folder.
        const bool bPlaceFree = !fs::is_directory(fs::symlink_status(strCopy, ec));
        // The submission has been sent and frozen: a copy that fails is told, and the run completes.
        if (!FileStep(5, "keep manifest") || SubmissionFolder().empty() || !bPlaceFree ||
            !CopyFileWhole(strManifest, strCopy, false)) {
            ShowMessage(E8535_TEXT, MB_OK | MB_ICONWARNING);
            return;
        }
    }
    RemoveFile(strManifest);
}

// ---- the dialog's runner -------------------------------------------------------------

void SetSubmissionProgressRunner(SubmissionProgressRunner runner)
{
    g_progressRunner = std::move(runner);
}

// An installed runner receives the run before Open has been called and has to call it before the
// first step, as the default path does. The result is true only for a run that completed.
bool RunSubmissionProgress(CSubmissionRun& run)
{
    if (g_progressRunner)
        return g_progressRunner(run);
    run.Open();
    return run.RunToEnd();
}
