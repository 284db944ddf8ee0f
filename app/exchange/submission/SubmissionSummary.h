#pragma once
// What the "Submission Summary" dialog shows, without a screen: the list's
// columns, one row per submittable file of the folders, the total of marked
// files and the short text about the submission.

#include "workarea/ProjectNode.h"

#include <string>
#include <unordered_map>
#include <vector>

class CChecklist;
class CPalodinDoc;
class CProjectDoc;
class CSubmission;

inline constexpr char SUMMARY_TOTAL_EMPTY[] = "Total: 0 files";

struct CSummaryColumn {
    std::string strHeading;
    int nWidth;  // pixels
};

class CSubmissionSummary {
public:
    // The columns: with the checklists, "Check List Item" after a narrower
    // "Folder" and "Recipients".
    static std::vector<CSummaryColumn> Columns(bool bChecklistOn);
    // The text below the list, lines ended by CR LF, a closing line of hyphens.
    static std::string SummaryText(const CSubmission& submission, const std::string& strLoginUserId);

    // The description each assigned file shows: that of the last item, in
    // checklist order, whose files hold it.
    static std::unordered_map<const CProjectDoc*, std::string> ItemDescriptions(const CChecklist& checklist);

    // Fills the rows, the total and the summary text. False when a checklist
    // could not be read: its error text has been shown (a database error shows
    // nothing more), and the dialog ends as cancelled.
    bool Build(CPalodinDoc& doc, const CWorkFolderList& folders, CSubmission& submission);

    std::vector<CSummaryColumn> m_columns;
    // One cell per column.
    std::vector<std::vector<std::string>> m_rows;
    int m_nTotal = 0;
    std::string m_strTotal = SUMMARY_TOTAL_EMPTY;
    std::string m_strSummary;
};
