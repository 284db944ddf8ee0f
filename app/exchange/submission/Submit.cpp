// The document's entries to a submission: the preparation (which also resumes
// an outstanding submission) and the outstanding-submission runner with its
// two actions, which the document's commands also call alone.
#include "PalodinDoc.h"

#include "FrameInterface.h"
#include "Prompter.h"
#include "StringUtil.h"
#include "submission/SubmissionPreparation.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionManager.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectManager.h"

namespace {

constexpr char kRemoveQuestion[] = "Do you want to remove the outstanding submission?";
constexpr char kRemoved[] = "Outstanding submission has been removed.";
// The placeholder takes the submission's name.
constexpr char kNoFoldersLeft[] =
    "The work folders of the outstanding submission %s no longer carry its marks, so it cannot be resumed.\n"
    "It can only be removed.";

}  // namespace

// The preparation object lives for this one call, so nothing in it carries over to the next
// submission.
bool CPalodinDoc::Submit(const std::vector<CProjectFolder*>& folders, bool bResume, bool bNewRun,
                         CSubmission* pSubmission)
{
    CSubmissionPreparation preparation(*this, folders, bResume, bNewRun, pSubmission);
    return preparation.Run();
}

// True means nothing is left to stop the caller, not that a run took place: it is returned with no
// pending submission (*pbFound false) and after a removal (*pbFound true, *pbResumed false). A
// dialog closed without IDOK, a declined or failed removal and a resume that did not complete
// return false. Both pointers may be null.
bool CPalodinDoc::RunOutstandingSubmission(bool* pbFound, bool* pbResumed)
{
    // Set before the first return, so the caller reads a defined value on every path.
    if (pbResumed != nullptr)
        *pbResumed = false;
    CSubmission* pPending = static_cast<CSubmissionManager*>(m_pSubmittedArea)->FindPendingSubmission();
    if (pbFound != nullptr)
        *pbFound = pPending != nullptr;
    if (pPending == nullptr)
        return true;

    // Resuming is the default: removal happens only if the dialog sets this flag.
    bool bRemove = false;
    if (GetWorkspaceDialogs().RunOutstandingSubmissionDlg(pPending, &bRemove) != IDOK)
        return false;
    if (bRemove)
        return RemoveOutstandingSubmission(pPending);
    const bool bResumed = ResumeOutstandingSubmission(pPending);
    if (pbResumed != nullptr)
        *pbResumed = bResumed;
    return bResumed;
}

bool CPalodinDoc::ResumeOutstandingSubmission(CSubmission* pSubmission)
{
    if (pSubmission == nullptr)
        return false;
    CWorkNodeList nodes;
    // The folders are found again by the submission's marks in the Work Area; with none left there
    // is nothing to hand to Submit.
    static_cast<CProjectManager*>(m_pWorkArea)->GetSubmissionFolders(pSubmission, nodes);
    if (nodes.empty()) {
        ShowMessage(StrFormat(kNoFoldersLeft, pSubmission->m_strName.c_str()), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    std::vector<CProjectFolder*> folders;
    for (CProjectNode* pNode : nodes)
        folders.push_back(static_cast<CProjectFolder*>(pNode));
    const bool bCompleted = Submit(folders, true, false, pSubmission);
    // Called whether or not the run completed, since either result can change what is outstanding.
    CheckOutstandingSubmission();
    return bCompleted;
}

bool CPalodinDoc::RemoveOutstandingSubmission(CSubmission* pSubmission)
{
    if (pSubmission == nullptr)
        return false;
    if (ShowMessage(kRemoveQuestion, MB_YESNO) != IDYES)
        return false;
    // A failed deletion has said why.
    if (!static_cast<CSubmissionManager*>(m_pSubmittedArea)->DeleteNode(pSubmission))
        return false;
    // Reached only after the deletion succeeded; pSubmission is not used from here on.
    CheckOutstandingSubmission();
    ShowMessage(kRemoved, MB_OK | MB_ICONINFORMATION);
    return true;
}
