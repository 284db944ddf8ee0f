// The submission manifest: the XML file that tells the service and the outside
// checks what a submission or correspondence holds.
#include "Submission.h"

#include "AppConfig.h"
#include "Correspondence.h"
#include "DbAccess.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "StringUtil.h"
#include "workarea/ManifestData.h"
#include "workarea/Project.h"
#include "workarea/ProjectFolder.h"

#include <optional>

namespace {

// Day first, 24-hour clock: 5 March 2024, 14:07:09 is written as 05/03/2024 14:07:09.
constexpr char kManifestDateFormat[] = "%d/%m/%Y %H:%M:%S";
constexpr char kE8052[] = "E8052 - Unable to save file %s !";
// Stands in for the reference number when the manifest is written for a check, which does not read
// the reference row.
constexpr char kCheckReference[] = "submission_ref_no";

// Returns the appended node so that callers can hang children under it. Empty text still gives an
// element, just without content: containers such as "authority" are made this way, and a missing
// value keeps its place in the XML.
CXmlNode AppendText(CXmlDocument& doc, CXmlNode parent, const char* name, const std::string& text)
{
    CXmlNode element = doc.CreateElement(name);
    if (!text.empty())
        element.SetText(text);
    return parent.AppendChild(element);
}

// The values of the reference row that a final manifest is written from.
struct CStoredSubmission {
    std::string strNumber;
    CDateTime dtDate;
    std::string strUser;
    std::string strLastSubRef;
    std::string strCorrReplyNo;
};

// Throws (E8075 shown) when the table fails; false when the row is missing.
bool ReadStoredSubmission(int nNodeId, CStoredSubmission& stored)
{
    // The lambda's result is passed through, so a missing row (false) stays distinct from a failed
    // table (exception). The fields are copied out because the recordset ends with the lambda.
    return AccessTableOrThrow("ZU_SubmissionRef", [&] {
        CSubmissionDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", nNodeId);
        rs.Open();
        if (rs.IsEOF())
            return false;
        stored.strNumber = rs.m_SUB_REF;
        stored.dtDate = rs.m_SUB_DATE;
        stored.strUser = rs.m_LAST_SUB_USER;
        stored.strLastSubRef = rs.m_LAST_SUB_REF;
        stored.strCorrReplyNo = rs.m_CORR_REPLY_NO;
        return true;
    });
}

// TYPE of the project's reference row; 0 without one.
int ReadProjectType(CProject* pProject)
{
    // The project's own reference wins over its name: with reference "P-7" and name "Bridge" the
    // lookup uses "P-7", and "Bridge" only when the reference is empty.
    const std::string strRef = pProject->m_strProjectRef.empty() ? pProject->m_strName : pProject->m_strProjectRef;
    return AccessTableOrThrow("ZU_ProjectRef", [&] {
        // Should several rows share the reference, the one with the lowest rowid decides.
        return static_cast<int>(
            DocDatabase().QueryInt("SELECT TYPE FROM ZU_ProjectRef WHERE PROJECT_REF=? ORDER BY rowid LIMIT 1", {strRef}));
    });
}

}  // namespace

// Builds the whole document in memory and touches the disk only in the last step, so any earlier
// false or exception leaves the file at strPath as it was. With bForCheck the header values come
// from the objects in memory, the login user and the clock; without it they come from the stored
// row.
bool CSubmission::WriteInfoXml(const std::string& strPath, const CWorkFolderList& folders, bool bForCheck)
{
    // The first folder is dereferenced below to find the project, so it must exist; the other
    // entries are tested in the loop.
    if (folders.empty() || folders.front() == nullptr)
        return false;
    CPalodinDoc* pDoc = GetWorkDocument();
    CAppConfig& config = GetWorkConfig();
    try {
        std::vector<CProjectNode*> tops(folders.begin(), folders.end());
        CManifestData data(tops);
        // Lives until the try block ends, so it spans every WriteSubmissionXml call. It is
        // declared after the data it refers to and is therefore destroyed first.
        CManifestScope scope(data);

        // Stays at its default values for a check; each use below has to choose its source by
        // bForCheck.
        CStoredSubmission stored;
        // The final manifest is written from the stored submission alone.
        if (!bForCheck && !ReadStoredSubmission(m_nNodeId, stored))
            return false;

        CXmlDocument doc;
        doc.AddProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\"");
        CXmlNode root = doc.CreateElement("zuroot");
        CXmlNode authority = AppendText(doc, root, "authority", std::string());
        AppendText(doc, authority, "id", pDoc != nullptr ? pDoc->m_strDataRoot : std::string(DATA_ROOT));

        if (config.IsProjectOn()) {
            CXmlNode project = AppendText(doc, root, "project", std::string());
            // The first folder alone decides the project, so the list is expected to hold folders
            // of one project. Without a project the reference is empty and the type is 0.
            CProject* pProject = folders.front()->GetProject();
            AppendText(doc, project, "reference_no", pProject != nullptr ? pProject->m_strName : std::string());
            AppendText(doc, project, "type", StrFormat("%d", pProject != nullptr ? ReadProjectType(pProject) : 0));
        }

        CXmlNode submission = doc.CreateElement("submission");
        AppendText(doc, submission, "reference_no", bForCheck ? std::string(kCheckReference) : stored.strNumber);
        AppendText(doc, submission, "submission_type", m_nSubType == SUBMISSION_TYPE_CORRESPONDENCE ? "CR" : "ZU");
        const CDateTime dtDate = bForCheck ? CDateTime::GetCurrentTime() : stored.dtDate;
        AppendText(doc, submission, "submission_date", dtDate.Format(kManifestDateFormat));
        AppendText(doc, submission, "submitted_by",
                   bForCheck ? (pDoc != nullptr ? pDoc->m_strLoginUserId : std::string()) : stored.strUser);
        if (m_nSubType == SUBMISSION_TYPE_CORRESPONDENCE) {
            std::string strLastSub = stored.strLastSubRef;
            std::string strReply = stored.strCorrReplyNo;
            if (bForCheck) {
                // The type field says correspondence, but the cast still tests the object itself;
                // if it is not a CCorrespondence, both elements are written empty.
                const auto* pCorrespondence = dynamic_cast<const CCorrespondence*>(this);
                strLastSub = pCorrespondence != nullptr ? pCorrespondence->m_strBaseRef : std::string();
                strReply = pCorrespondence != nullptr ? pCorrespondence->m_strReplyToNo : std::string();
            }
            AppendText(doc, submission, "last_sub_no", strLastSub);
            AppendText(doc, submission, "xref_correspondence_no", strReply);
        }

        CXmlNode group = doc.CreateElement("submit_folder_group");
        // Elements follow the order of the list. One folder that fails ends the whole manifest, so
        // a partial one is never saved.
        for (CProjectFolder* pFolder : folders) {
            CXmlNode element;
            if (pFolder == nullptr || !pFolder->WriteSubmissionXml(doc, element, this, pFolder, bForCheck))
                return false;
            group.AppendChild(element);
        }
        submission.AppendChild(group);
        root.AppendChild(submission);
        doc.DocumentNode().AppendChild(root);

        // Written beside the file and renamed over it: a failed save leaves the old one.
        if (!doc.SaveFile(strPath, false)) {
            ShowMessage(StrFormat(kE8052, strPath.c_str()), MB_OK);
            return false;
        }
        return true;
    } catch (const std::exception&) {
        // The table's message has been shown; nothing is written.
        return false;
    }
}
