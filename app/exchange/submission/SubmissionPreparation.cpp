/*
 * Takes a submission or correspondence from the user's command to its run, through a chain of
 * steps in which the first false ends the command. Run places the local questions before the
 * login, the login before the version request and the synchronisation, and the file checks after
 * the synchronisation they rely on. The checklist step can mark further files; it saves them in a
 * transaction and notes them in m_newlyMarked, which makes Run repeat the file checks. The outside
 * checks read a manifest written just before each of them, and RunProgress finally hands the
 * folders and the submission over.
 */
#include "SubmissionPreparation.h"

#include "AppConfig.h"
#include "Database.h"
#include "DbAccess.h"
#include "DbException.h"
#include "FrameInterface.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Utility.h"
#include "VetoraCheck.h"
#include "submission/SubmissionRun.h"
#include "submitted/Correspondence.h"
#include "submitted/Submission.h"
#include "workarea/Checklist.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"

#include <algorithm>
#include <unordered_set>

namespace {

constexpr char kE8124[] = "E8124 - You have not selected any  file for submission.";
constexpr char kE8650[] = "E8650 - Unable to continue with the current process. A newer version of Varnel is available "
                          "on the server.\nYou  are required to install the latest version of Varnel.";
constexpr char kE8223[] = "E8223 -Unable to open SyncLog.txt!";
constexpr char kE8350[] = "E8350 - Unable to Synchronise template data before downloading template.";
constexpr char kE8114[] = "E8114 - Unable to create submission XML file.";
constexpr char kE8300[] = "E8300 - Pre-submission check failed!";
constexpr char kE8125[] = "E8125 - Out-of-date templates detected:";
constexpr char kE8126[] = "E8126 - Not-published templates detected:";
constexpr char kE8128[] = "E8128 - Invalid file type detected:";
constexpr char kE8129[] = "E8129 - File without recipient detected:";

// The submit mode of the assignment dialog.
constexpr int kAssignModeSubmit = 1;
// What the pre-check answers inside the checklist loop to have the dialog again.
constexpr int kPreCheckReopen = -2;

// An empty list adds nothing, so the message names only the tests that failed. Only the first path
// gets the star: for "a" and "b" the lines after the heading are " * a" and "  b".
void AppendList(std::string& strText, const char* pszHeading, const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    strText += "\n";
    strText += pszHeading;
    strText += "\n * ";
    for (const std::string& strPath : paths) {
        strText += strPath;
        strText += "\n  ";
    }
}

}  // namespace

std::string CFileCheckLists::Message() const
{
    std::string strText = kE8300;
    strText += "\n";
    AppendList(strText, kE8125, outOfDate);
    AppendList(strText, kE8126, notPublished);
    AppendList(strText, kE8128, invalidType);
    AppendList(strText, kE8129, noRecipient);
    return strText;
}

CSubmissionPreparation::CSubmissionPreparation(CPalodinDoc& doc, const CWorkFolderList& folders, bool bResume,
                                               bool bCheckOutstanding, CSubmission* pSubmission)
    : m_doc(doc), m_folders(folders), m_bResume(bResume), m_bCheckOutstanding(bCheckOutstanding),
      m_pSubmission(pSubmission)
{
}

bool CSubmissionPreparation::Run()
{
    // The later steps use each folder pointer without testing it, and RunProgress takes the first
    // folder, so a null entry or an empty list has to stop here.
    if (m_pSubmission == nullptr || m_folders.empty() ||
        std::find(m_folders.begin(), m_folders.end(), nullptr) != m_folders.end())
        return false;
    // Standing before the resume branch, this check also applies to a resume that was constructed
    // with the flag set.
    if (m_bCheckOutstanding && !CheckOutstanding())
        return false;
    if (m_bResume) {
        // The run goes on under the user who made it.
        if (!m_doc.EnsureServerLogin(true, m_pSubmission->GetLastSubUser()))
            return false;
        return RunProgress();
    }
    if (m_pSubmission->m_nSubType == SUBMISSION_TYPE_CORRESPONDENCE && !AskCorrespondence())
        return false;
    if (!HaveMarkedFiles())
        return false;
    if (!m_doc.EnsureServerLogin(true, std::string()))
        return false;
    if (!CheckVersion())
        return false;
    if (!Synchronise())
        return false;
    if (!CheckFiles())
        return false;

    CAppConfig& config = m_doc.GetConfig();
    // Correspondences skip the checklists even when they are switched on.
    if (config.IsChecklistOn() && m_pSubmission->m_nSubType == SUBMISSION_TYPE_SUBMISSION) {
        if (!CompleteChecklists())
            return false;
        // What the checklists marked goes out too: it passes the same checks.
        if (!m_newlyMarked.empty() && !CheckFiles())
            return false;
    }
    // This check is needed even after a pre-check in the checklist loop: that one ran before
    // SelectAssignedFiles could mark more files, and before the checklists of later folders were
    // done. It is also stricter, as RunPreCheck accepts only 0.
    if (config.IsCallExPreLVSubmChkOn() && !RunPreCheck())
        return false;
    if (config.IsCallExPostLVSubmChkOn() && !RunPostCheck())
        return false;
    // Any answer but OK ends the command. Marks and assignments made by the checklist step were
    // committed earlier and stay.
    if (config.IsDisplaySubmissionSummaryOn() &&
        GetWorkspaceDialogs().RunSubmissionSummaryDlg(m_folders, m_pSubmission) != IDOK)
        return false;
    return RunProgress();
}

bool CSubmissionPreparation::CheckOutstanding()
{
    // A new submission never starts while one is outstanding, whatever the
    // user does with it now: Submit is chosen again afterwards.
    bool bFound = false;
    bool bResumed = false;
    m_doc.RunOutstandingSubmission(&bFound, &bResumed);
    return !bFound;
}

bool CSubmissionPreparation::AskCorrespondence()
{
    std::string strBaseRef;
    std::string strReplyToNo;
    if (GetWorkspaceDialogs().RunSetCorrespondenceDlg(m_folders, &strBaseRef, &strReplyToNo) != IDOK)
        return false;
    // The references are stored in the object because CSubmissionTarget::From reads them from
    // there when the number is requested.
    if (auto* pCorrespondence = dynamic_cast<CCorrespondence*>(m_pSubmission)) {
        pCorrespondence->m_strBaseRef = Trim(strBaseRef);
        pCorrespondence->m_strReplyToNo = Trim(strReplyToNo);
    }
    return true;
}

bool CSubmissionPreparation::HaveMarkedFiles()
{
    // Each folder needs a marked file of its own: with two folders, one without marks stops the
    // submission even if the other has many.
    for (CProjectFolder* pFolder : m_folders) {
        CWorkFileList files;
        pFolder->GetFiles(files, true, WORK_FILES_SELECTED);
        if (files.empty()) {
            ShowMessage(kE8124);
            return false;
        }
    }
    return true;
}

bool CSubmissionPreparation::CheckVersion()
{
    switch (m_doc.CheckApplicationVersion()) {
    case EVersionCheck::Accepted:
        return true;
    case EVersionCheck::Refused:
        // This version may not go on: the user is sent to the web site and
        // the program ends.
        m_doc.HideWaitMessage();
        ShowMessage(kE8650);
        OpenServiceWebSite();
        if (CMainFrameInterface* pFrame = m_doc.GetMainFrame())
            pFrame->CloseFrame();
        return false;
    case EVersionCheck::RequestFailed:
    // A value not listed above is treated like a failed request, so a new enum value stops the
    // command until it gets its own case.
    default:
        // The request showed why; only this command ends.
        return false;
    }
}

bool CSubmissionPreparation::Synchronise()
{
    // The log is opened first because the synchronisations below write to it; without it none of
    // them starts.
    if (!m_log.Create(std::filesystem::path(m_doc.m_strTempFolder) / SYNC_LOG_FILE)) {
        ShowMessage(kE8223);
        return false;
    }
    m_log.Write("Synchronization begin\n\n");
    // These lines record a check that is already over: Run gets here only after CheckVersion
    // returned true.
    m_log.Write("Application version checking\n");
    m_log.Write("\t\tPassed\n");

    if (m_doc.GetConfig().IsChecklistOn()) {
        m_doc.ShowWaitMessage(PREP_WAIT_CHECKLISTS);
        const bool bSynced = m_doc.SyncChecklists(m_log, true);
        // m_log is a member and outlives this call, so each way out from here on closes it and
        // hides the wait message itself. A new early return has to do both.
        if (!bSynced) {
            m_doc.HideWaitMessage();
            m_log.Close();
            return false;
        }
    }
    m_doc.ShowWaitMessage(PREP_WAIT_TEMPLATES);
    if (!m_doc.SyncTemplates(m_log, true, false)) {
        m_doc.HideWaitMessage();
        m_log.Close();
        ShowMessage(kE8350);
        return false;
    }
    m_doc.ShowWaitMessage(PREP_WAIT_FOLDERS);
    const bool bFolders = m_doc.SyncFolders(m_log, true);
    m_doc.HideWaitMessage();
    m_log.Close();
    return bFolders;
}

CFileCheckLists CSubmissionPreparation::CheckFolderFiles(CProjectFolder* pFolder, bool bRecipientOn)
{
    CFileCheckLists lists;
    CWorkFileList files;
    pFolder->GetFiles(files, true, WORK_FILES_SELECTED);
    // The tests are independent, so one file can stand in several lists: an out-of-date file
    // without a recipient is reported under both headings. With bRecipientOn false, noRecipient
    // stays empty.
    for (CProjectDoc* pFile : files) {
        const std::string strPath = pFile->GetPath(false);
        if (!pFile->IsUpToDate())
            lists.outOfDate.push_back(strPath);
        if (!pFile->IsTemplatePublished())
            lists.notPublished.push_back(strPath);
        if (!pFile->IsValidFileType())
            lists.invalidType.push_back(strPath);
        if (bRecipientOn && !pFile->HasRecipients())
            lists.noRecipient.push_back(strPath);
    }
    return lists;
}

bool CSubmissionPreparation::CheckFiles()
{
    const bool bRecipientOn = m_doc.GetConfig().IsRecipientOn();
    // Folder by folder: the first folder with a failing file is reported
    // alone, and later folders are not checked.
    for (CProjectFolder* pFolder : m_folders) {
        const CFileCheckLists lists = CheckFolderFiles(pFolder, bRecipientOn);
        if (!lists.IsEmpty()) {
            ShowMessage(lists.Message());
            return false;
        }
    }
    return true;
}

bool CSubmissionPreparation::CompleteChecklists()
{
    // ApplyAssignments and MarkFiles undo their own work and throw again; here that becomes a
    // plain false for Run. Each folder has its own transactions, so folders finished before the
    // failing one keep their changes.
    try {
        for (CProjectFolder* pFolder : m_folders)
            if (!CompleteChecklist(pFolder))
                return false;
        return true;
    } catch (const CTextError& e) {
        ShowMessage(e.Text());
        return false;
    } catch (const CDbException&) {
        // The table's message, if any, has been shown.
        return false;
    }
}

bool CSubmissionPreparation::CompleteChecklist(CProjectFolder* pFolder)
{
    // Three cases decide whether the dialog opens. A checklist that is still allowed always brings
    // it up. One that is no longer allowed is cleared first, and the folder is then treated like
    // one without a checklist: the dialog comes only if HasChecklists says so. When it does not
    // come, the id is 0 and SelectAssignedFiles passes at once.
    int nChecklistId = pFolder->GetChecklistId();
    bool bOpenDialog = false;
    if (nChecklistId != 0 && pFolder->IsChecklistAllowed(nChecklistId)) {
        if (pFolder->VerifyChecklistAssignments()) {
            CChecklist checklist;
            pFolder->LoadChecklist(checklist);
        }
        bOpenDialog = true;
    } else if (nChecklistId != 0) {
        pFolder->ClearChecklist();
        nChecklistId = 0;
        bOpenDialog = pFolder->HasChecklists();
    } else {
        bOpenDialog = pFolder->HasChecklists();
    }

    const bool bPreCheckOn = m_doc.GetConfig().IsCallExPreLVSubmChkOn();
    while (bOpenDialog) {
        // Each round starts with a new checklist object that knows only its folder, so nothing is
        // carried over in memory from the round before; what the user confirmed there has already
        // been saved.
        CChecklist checklist;
        checklist.m_pFolder = pFolder;
        if (GetWorkspaceDialogs().RunAssignChecklistItemDlg(pFolder, kAssignModeSubmit, &checklist) != IDOK)
            return false;
        // Saving comes before the test for completeness, so a checklist that is not yet satisfied
        // stops the submission without losing the user's choices.
        ApplyAssignments(pFolder, checklist);
        nChecklistId = checklist.m_nChecklistId;
        if (!checklist.IsSatisfied())
            return false;
        if (!bPreCheckOn)
            break;
        std::string strManifest;
        if (!WriteCheckManifest(strManifest))
            continue;  // the dialog again, as with any check not passed
        const int nResult = RunOutsideCheck(true, strManifest);
        // Only two results are special here: the failure value ends the submission and
        // kPreCheckReopen brings the dialog back. Any other result, also one that is not 0, leaves
        // the loop, and the check in Run decides on it later.
        if (nResult == VETORA_PRE_FAILURE)
            return false;
        if (nResult != kPreCheckReopen)
            break;
    }

    return SelectAssignedFiles(pFolder, nChecklistId);
}

bool CSubmissionPreparation::SelectAssignedFiles(CProjectFolder* pFolder, int nChecklistId)
{
    if (nChecklistId <= 0)
        return true;
    // Files assigned to an item go out with the submission: offer to mark
    // those that are not.
    CWorkFileList marked;
    pFolder->GetFiles(marked, true, WORK_FILES_SELECTED);
    // The set makes the test for each assigned file quick. The result stays a vector, searched
    // before each insertion, so a file assigned to two items is listed once and the order of the
    // items is kept.
    const std::unordered_set<CProjectDoc*> markedSet(marked.begin(), marked.end());
    CChecklist checklist;
    pFolder->LoadChecklist(checklist);
    std::vector<CProjectDoc*> missing;
    for (const auto& pItem : checklist.m_items)
        for (CProjectDoc* pFile : pItem->m_files)
            if (markedSet.count(pFile) == 0 && std::find(missing.begin(), missing.end(), pFile) == missing.end())
                missing.push_back(pFile);
    if (missing.empty())
        return true;
    // Answering No stops the submission; it does not go on without the assigned files.
    if (ShowMessage(PREP_AUTO_SELECT, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    MarkFiles(missing);
    return true;
}

void CSubmissionPreparation::ApplyAssignments(CProjectFolder* pFolder, CChecklist& checklist)
{
    std::vector<CProjectDoc*> assigned;
    // Only files that are not yet marked are collected. The rollback below clears the mark of
    // everything in this list, so a file marked before would wrongly lose its mark if it were
    // included.
    for (const auto& pItem : checklist.m_items)
        for (CProjectDoc* pFile : pItem->m_files)
            if (!pFile->m_bSelected && std::find(assigned.begin(), assigned.end(), pFile) == assigned.end())
                assigned.push_back(pFile);
    {
        CTransaction transaction(DocDatabase());
        try {
            pFolder->ClearChecklist();
            pFolder->SetChecklistId(checklist.m_nChecklistId);
            // The setter reports a failed write only by its message.
            if (pFolder->GetChecklistId() != checklist.m_nChecklistId)
                throw CDbException::Misuse("the folder's checklist was not saved");
            checklist.SaveAssignments();
            for (CProjectDoc* pFile : assigned) {
                pFile->m_bSelected = true;
                if (!pFile->SaveRecord(false))
                    throw CDbException::Misuse("the file's mark was not saved");
            }
            // The commit is inside the try block so that its own failure also resets the marks in
            // memory.
            transaction.Commit();
        } catch (...) {
            // The rows went back: so does what the tree holds of them.
            for (CProjectDoc* pFile : assigned)
                pFile->m_bSelected = false;
            throw;
        }
    }
    // The views and m_newlyMarked learn of the files only after the commit, so neither ever holds
    // a mark that was rolled back.
    for (CProjectDoc* pFile : assigned) {
        m_newlyMarked.insert(pFile);
        UpdateWorkViews(HINT_WORK_CHILDREN_SELECTED, pFile);
    }
}

void CSubmissionPreparation::MarkFiles(const std::vector<CProjectDoc*>& files)
{
    std::vector<CProjectDoc*> changed;
    {
        CTransaction transaction(DocDatabase());
        try {
            for (CProjectDoc* pFile : files) {
                if (pFile->m_bSelected)
                    continue;
                pFile->m_bSelected = true;
                // The file is noted before it is saved, so a failed save resets this file too.
                // Files skipped above are not noted and keep the mark they had.
                changed.push_back(pFile);
                if (!pFile->SaveRecord(false))
                    throw CDbException::Misuse("the file's mark was not saved");
            }
            transaction.Commit();
        } catch (...) {
            for (CProjectDoc* pFile : changed)
                pFile->m_bSelected = false;
            throw;
        }
    }
    for (CProjectDoc* pFile : changed) {
        m_newlyMarked.insert(pFile);
        UpdateWorkViews(HINT_WORK_CHILDREN_SELECTED, pFile);
    }
}

bool CSubmissionPreparation::WriteCheckManifest(std::string& strPath)
{
    // The check manifest has the submission's name for every type.
    const std::string strName = m_doc.GetConfig().GetXmlZuSubmission();
    // The name comes from the configuration and is appended to the Temp folder, so it must be a
    // single path component to keep the manifest in that folder.
    if (!IsSafePathComponent(strName)) {
        ShowMessage(kE8114);
        return false;
    }
    // The path is set before the file is written, so callers may use it only when this returns
    // true.
    strPath = m_doc.m_strTempFolder + "/" + strName;
    return m_pSubmission->WriteInfoXml(strPath, m_folders, true);
}

int CSubmissionPreparation::RunOutsideCheck(bool bPre, const std::string& strManifest)
{
    m_doc.ShowWaitMessage(PREP_WAIT_CHECK);
    const int nResult = bPre ? m_doc.RunPreSubmitCheck(VETORA_PRE_CHECK, strManifest)
                             : m_doc.RunPostSubmitCheck(VETORA_POST_CHECK, strManifest);
    m_doc.HideWaitMessage();
    return nResult;
}

bool CSubmissionPreparation::RunPreCheck()
{
    // A check that is switched on is never left out: no manifest, no submission.
    std::string strManifest;
    if (!WriteCheckManifest(strManifest))
        return false;
    // Only 0 passes. kPreCheckReopen stops the submission as well, because there is no dialog to
    // go back to at this point.
    return RunOutsideCheck(true, strManifest) == 0;
}

bool CSubmissionPreparation::RunPostCheck()
{
    std::string strManifest;
    if (!WriteCheckManifest(strManifest))
        return false;
    // The post-check is judged less strictly than the pre-check: only its failure value stops the
    // submission.
    return RunOutsideCheck(false, strManifest) != VETORA_POST_FAILURE;
}

bool CSubmissionPreparation::RunProgress()
{
    CSubmissionRun run(m_doc, m_bResume);
    run.SetSubmission(m_pSubmission);
    run.SetFolders(m_folders);
    // The project is taken from the first folder alone, so the folders of one submission are
    // expected to share a project.
    if (m_doc.GetConfig().IsProjectOn())
        run.SetProject(m_folders.front()->GetProject());
    return RunSubmissionProgress(run);
}
