/*
 * Turns work folders into the cells, total and text of a summary list. Build drives the rest: it
 * picks the columns from the checklist setting, then walks the folders and adds one row per
 * submittable file, with the cells in column order. For a submission with checklists it first
 * loads each folder's checklist and inverts it into a map from file to item description. The text
 * about the submission is made last, after every folder has been read without an error.
 */
#include "SubmissionSummary.h"

#include "AppConfig.h"
#include "DbException.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "StringUtil.h"
#include "Utility.h"
#include "submitted/Correspondence.h"
#include "submitted/Submission.h"
#include "workarea/Checklist.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"


// Inverts the checklist, from items holding files to files holding a description. A later item
// overwrites an earlier one, so a file in the first and third items shows the third's text. Keys
// are the addresses of the file objects, so a lookup needs the same objects, not equal names.
std::unordered_map<const CProjectDoc*, std::string> CSubmissionSummary::ItemDescriptions(const CChecklist& checklist)
{
    std::unordered_map<const CProjectDoc*, std::string> descriptions;
    for (const auto& pItem : checklist.m_items) {
        if (pItem->m_files.empty())
            continue;
        const std::string strDescription = pItem->GetDescription(checklist.m_nChecklistId);
        for (const CProjectDoc* pFile : pItem->m_files)
            descriptions[pFile] = strDescription;
    }
    return descriptions;
}

std::vector<CSummaryColumn> CSubmissionSummary::Columns(bool bChecklistOn)
{
    if (bChecklistOn)
        return {{"File Name", 120}, {"Folder", 140}, {"Recipients", 100}, {"Check List Item", 200}};
    return {{"File Name", 120}, {"Folder", 200}, {"Recipients", 400}};
}

std::string CSubmissionSummary::SummaryText(const CSubmission& submission, const std::string& strLoginUserId)
{
    const bool bCorrespondence = submission.m_nSubType == SUBMISSION_TYPE_CORRESPONDENCE;
    std::string strText = "-------------Submission Summary---------------\r\n";
    strText += StrFormat("Submission Type:\t%s\r\n", bCorrespondence ? "CORRESPONDENCE" : "SUBMISSION");
    if (bCorrespondence) {
        // The cast yields null if a node of the correspondence type is not a CCorrespondence; both
        // lines then appear with empty values.
        const auto* pCorrespondence = dynamic_cast<const CCorrespondence*>(&submission);
        const std::string strBase = pCorrespondence != nullptr ? pCorrespondence->m_strBaseRef : std::string();
        const std::string strReply = pCorrespondence != nullptr ? pCorrespondence->m_strReplyToNo : std::string();
        strText += StrFormat("    Last submission number:\t%s\r\n", strBase.c_str());
        strText += StrFormat("    Reply To:\t%s\r\n", strReply.c_str());
    }
    strText += StrFormat("Submit by:\t%s\r\n", strLoginUserId.c_str());
    strText += std::string(61, '-');
    return strText;
}

bool CSubmissionSummary::Build(CPalodinDoc& doc, const CWorkFolderList& folders, CSubmission& submission)
{
    CAppConfig& config = doc.GetConfig();
    const bool bChecklistOn = config.IsChecklistOn();
    // A correspondence keeps the fourth column when checklists are on, but its cells stay empty
    // and no checklist is loaded.
    const bool bItems = bChecklistOn && submission.m_nSubType == SUBMISSION_TYPE_SUBMISSION;
    const bool bRecipientOn = config.IsRecipientOn();
    m_columns = Columns(bChecklistOn);
    m_rows.clear();
    m_nTotal = 0;
    m_strTotal = SUMMARY_TOTAL_EMPTY;
    // Every row shows the same list when files carry no recipients of their own.
    const std::string strAllRecipients = bRecipientOn ? std::string() : CPalodinDoc::GetAllRecipientNames();

    try {
        for (CProjectFolder* pFolder : folders) {
            if (pFolder == nullptr)
                continue;
            CWorkFileList marked;
            pFolder->GetFiles(marked, true, WORK_FILES_SELECTED);
            // The total counts the marked files while the rows come from the submittable ones, so
            // the two numbers can differ.
            m_nTotal += static_cast<int>(marked.size());

            CWorkFileList files;
            pFolder->GetFiles(files, true, WORK_FILES_SUBMITTABLE);
            std::unordered_map<const CProjectDoc*, std::string> descriptions;
            if (bItems && !files.empty()) {
                CChecklist checklist;
                pFolder->LoadChecklist(checklist);
                // The map holds copies of the texts, so it can outlive the checklist, which ends
                // with this block.
                descriptions = ItemDescriptions(checklist);
            }
            for (CProjectDoc* pFile : files) {
                std::vector<std::string> row;
                row.push_back(pFile->m_strFileName);
                const auto* pParent = static_cast<const CProjectNode*>(pFile->m_pParent);
                row.push_back(pParent != nullptr ? pParent->GetPath(false) : std::string());
                row.push_back(bRecipientOn ? pFile->GetRecipientNames() : strAllRecipients);
                // Tests the same flag that chose the columns, not bItems, so that each row has as
                // many cells as there are headings.
                if (bChecklistOn) {
                    const auto it = descriptions.find(pFile);
                    row.push_back(it != descriptions.end() ? it->second : std::string());
                }
                m_rows.push_back(std::move(row));
            }
            m_strTotal = StrFormat("Total %d files", m_nTotal);
        }
    } catch (const CTextError& e) {
        ShowMessage(e.Text());
        return false;
    } catch (const CDbException&) {
        return false;
    }
    m_strSummary = SummaryText(submission, doc.m_strLoginUserId);
    return true;
}
