// The submission's dialogs as the core runs them: each made with no parent
// and started through the dialog runner.
#include "ChecklistInfoDlg.h"
#include "DialogRunner.h"
#include "Dialogs.h"
#include "OutstandingSubmissionDlg.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "SubmissionSummaryDlg.h"
#include "workarea/ProjectNode.h"

namespace {

int ToAnswer(int nResult)
{
    return nResult == QDialog::Accepted ? IDOK : IDCANCEL;
}

}  // namespace

int CQtWorkspaceDialogs::RunSubmissionSummaryDlg(const std::vector<CProjectFolder*>& folders,
                                                 CSubmission* pSubmission)
{
    CPalodinDoc* pDoc = GetWorkDocument();
    if (pDoc == nullptr)
        return IDCANCEL;
    CSubmissionSummaryDlg dlg;
    dlg.m_folders = folders;
    dlg.m_pSubmission = pSubmission;
    // A list that cannot be made ends the dialog as cancelled.
    if (!dlg.OnInitDialog(*pDoc))
        return IDCANCEL;
    return ToAnswer(RunDialog(dlg));
}

int CQtWorkspaceDialogs::RunOutstandingSubmissionDlg(CSubmission* pSubmission, bool* pbRemove)
{
    COutstandingSubmissionDlg dlg(pSubmission);
    const int nAnswer = ToAnswer(RunDialog(dlg));
    if (pbRemove != nullptr)
        *pbRemove = nAnswer == IDOK && dlg.IsRemove();
    return nAnswer;
}

int CQtWorkspaceDialogs::RunChecklistInfoDlg(const std::string& strFolderPath)
{
    CPalodinDoc* pDoc = GetWorkDocument();
    CChecklistInfoDlg dlg;
    dlg.m_strFolder = QString::fromStdString(strFolderPath);
    dlg.m_strXmlFolder = pDoc != nullptr ? pDoc->m_strXmlFolder : std::string();
    return ToAnswer(RunDialog(dlg));
}
