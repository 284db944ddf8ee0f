/*
 * Keeps a submission's reference row and converts the submission to and from XML. Name, type and
 * date live in members and reach the row through LoadRefRecord and SaveRefRecord; the other
 * columns are not cached, so each getter or setter opens the row again by node id. The row must
 * therefore exist before a column setter can succeed. Both import readers gather their attributes
 * into a CImportedSubmission and leave the disk, tree and table work to ReadImportedSubmission,
 * which commits its CReaderUndo last.
 */
#include "Submission.h"

#include "DateText.h"
#include "DbAccess.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "SubmittedSupport.h"
#include "XmlUtility.h"
#include "workarea/ProjectNode.h"

#include <QString>

namespace {

const char* const kRefTable = "ZU_SubmissionRef";

// Runs body on the submission's reference row; false when there is none or the
// table failed (E8075).
template <class Body>
bool WithRefRow(int nNodeId, Body&& body)
{
    // The wrapper returns true whatever body does, so the result says only whether the row was
    // reached, not what body found there.
    return AccessNodeRow<CSubmissionDaoRecordset>(kRefTable, nNodeId, [&](CSubmissionDaoRecordset& rs) {
        body(rs);
        return true;
    });
}

// Member is a pointer to a recordset field, which lets one template serve the number and the text
// columns.
template <class T, class Member>
bool SetRefColumn(int nNodeId, Member member, const T& value)
{
    // The assignment has to stand between Edit and Update: Edit opens the current row for change
    // and Update stores it.
    return WithRefRow(nNodeId, [&](CSubmissionDaoRecordset& rs) {
        rs.Edit();
        rs.*member = value;
        rs.Update();
    });
}

// The fallback is overwritten only when the row is reached. The result of WithRefRow is dropped,
// so a caller cannot tell a stored 0 or "" from a missing row.
template <class T, class Member>
T GetRefColumn(int nNodeId, Member member, T fallback)
{
    WithRefRow(nNodeId, [&](CSubmissionDaoRecordset& rs) { fallback = rs.*member; });
    return fallback;
}

}  // namespace

CSubmission::CSubmission() : CSubmissionFolder(0, std::string(), SUBMIT_NODE_SUBMISSION)
{
}

CSubmission::CSubmission(int nNodeId, std::string strName)
    : CSubmissionFolder(nNodeId, std::move(strName), SUBMIT_NODE_SUBMISSION)
{
}

// ---- the reference row -------------------------------------------------------------

bool CSubmission::LoadRefRecord()
{
    try {
        CSubmissionDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        // A missing row returns quietly, while a table error below shows a message. The members
        // are assigned only after this test, so without a row the object keeps its name, type and
        // date.
        if (rs.IsEOF())
            return false;
        m_strName = rs.m_SUB_REF;
        m_nSubType = rs.m_SUB_TYPE;
        m_dtSubDate = rs.m_SUB_DATE;
        return true;
    } catch (const std::exception&) {
        ShowMessage("Open table ZU_SubmissionRef error", MB_OK);
        return false;
    }
}

bool CSubmission::SaveRefRecord(bool bNew)
{
    // Failure is silent here, so the caller has to report it, as ReadImportedSubmission does with
    // ShowTableAccessError.
    return AccessTableQuietly(false, [&] {
        CSubmissionDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        if (!AddOrEditRow(rs, bNew))
            return false;
        rs.m_NODE_ID = m_nNodeId;
        rs.m_SUB_REF = m_strName;
        // The cast keeps the low eight bits: types 1 to 3 pass unchanged, while 259 would become
        // 3.
        rs.m_SUB_TYPE = static_cast<unsigned char>(m_nSubType);
        rs.m_SUB_DATE = m_dtSubDate;
        rs.Update();
        return true;
    });
}

bool CSubmission::DeleteRefRecord()
{
    return AccessTableQuietly(false, [&] {
        CSubmissionDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        if (!rs.IsEOF())
            rs.Delete();
        return true;
    });
}

std::string CSubmission::GetTypeText() const
{
    switch (m_nSubType) {
    case SUBMISSION_TYPE_SUBMISSION:
        return "Submission";
    case SUBMISSION_TYPE_RESUBMISSION:
        return "Resubmission";
    case SUBMISSION_TYPE_CORRESPONDENCE:
        // This text becomes the "type" attribute of the summary page, so its spelling is part of
        // what the stylesheet receives.
        return "Correspondance";
    default:
        return std::string();
    }
}

bool CSubmission::IsOutstanding()
{
    // compare gives 0 for equal texts, so a stored "Success" is not outstanding, while the "" that
    // GetStatus returns without a row is.
    return QString::fromStdString(GetStatus()).compare(SUBMISSION_STATUS_SUCCESS, Qt::CaseInsensitive) != 0;
}

bool CSubmission::SetTotalPackets(long nPackets)
{
    return SetRefColumn(m_nNodeId, &CSubmissionDaoRecordset::m_TOTAL_PACKETS, static_cast<int>(nPackets));
}

long CSubmission::GetTotalPackets()
{
    return GetRefColumn(m_nNodeId, &CSubmissionDaoRecordset::m_TOTAL_PACKETS, 0);
}

bool CSubmission::SetCurrentPacket(long nPacket)
{
    return SetRefColumn(m_nNodeId, &CSubmissionDaoRecordset::m_CURRENT_PACKET, static_cast<int>(nPacket));
}

long CSubmission::GetCurrentPacket()
{
    return GetRefColumn(m_nNodeId, &CSubmissionDaoRecordset::m_CURRENT_PACKET, 0);
}

bool CSubmission::SetStatus(const std::string& strStatus)
{
    return SetRefColumn(m_nNodeId, &CSubmissionDaoRecordset::m_STATUS, strStatus);
}

std::string CSubmission::GetStatus()
{
    // The fallback also fixes the template's type: std::string() makes it a string, where a plain
    // "" would make it a character pointer that cannot take the column's value.
    return GetRefColumn(m_nNodeId, &CSubmissionDaoRecordset::m_STATUS, std::string());
}

bool CSubmission::SetCorrReplyNo(const std::string& strReplyNo)
{
    return SetRefColumn(m_nNodeId, &CSubmissionDaoRecordset::m_CORR_REPLY_NO, strReplyNo);
}

std::string CSubmission::GetCorrReplyNo()
{
    return GetRefColumn(m_nNodeId, &CSubmissionDaoRecordset::m_CORR_REPLY_NO, std::string());
}

bool CSubmission::SetLastSubRef(const std::string& strLastSubRef)
{
    return SetRefColumn(m_nNodeId, &CSubmissionDaoRecordset::m_LAST_SUB_REF, strLastSubRef);
}

std::string CSubmission::GetLastSubRef()
{
    return GetRefColumn(m_nNodeId, &CSubmissionDaoRecordset::m_LAST_SUB_REF, std::string());
}

bool CSubmission::SetLastSubUser(const std::string& strUser)
{
    return SetRefColumn(m_nNodeId, &CSubmissionDaoRecordset::m_LAST_SUB_USER, strUser);
}

std::string CSubmission::GetLastSubUser()
{
    return GetRefColumn(m_nNodeId, &CSubmissionDaoRecordset::m_LAST_SUB_USER, std::string());
}

// ---- XML ---------------------------------------------------------------------------

void CSubmission::WriteSummaryXml(CXmlDocument& doc)
{
    // A resubmission (only an import brings one) is shown as a submission.
    const bool bCorrespondence = m_nSubType == SUBMISSION_TYPE_CORRESPONDENCE;
    // Clearing comes first so that nodes of an earlier page do not stay in the caller's document.
    // The XML declaration must then be the first thing added.
    doc.Clear();
    doc.AddProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\"");
    doc.AddProcessingInstruction("xml-stylesheet", bCorrespondence ? "type=\"text/xsl\" href=\"Correspondence.xslt\""
                                                                   : "type=\"text/xsl\" href=\"Submission.xslt\"");
    CXmlNode root = doc.CreateElement(bCorrespondence ? "correspondence" : "submission");
    SetXmlAttribute(root, "number", m_strName);
    SetXmlAttribute(root, "type", GetTypeText());
    SetXmlAttribute(root, "date", m_dtSubDate.Format(SUMMARY_DATE_FORMAT));
    // The user and the two references are read from the stored row, while number, type and date
    // come from the members. A member changed but not yet saved therefore shows on the page beside
    // the stored values.
    SetXmlAttribute(root, "by", GetLastSubUser());
    if (bCorrespondence) {
        SetXmlAttribute(root, "last_subm_no", GetLastSubRef());
        SetXmlAttribute(root, "reply_no", GetCorrReplyNo());
    }
    // The root is created detached and joins the document only here, after the processing
    // instructions, so the stylesheet reference stands before it.
    doc.DocumentNode().AppendChild(root);
}

bool CSubmission::WriteExportXml(const std::string&, CXmlNode parent, CXmlNode& element)
{
    CXmlNode submission = parent.AppendElement("submission");
    if (!submission)
        return false;
    // ReadExportXml looks up the attributes below by these names, so a name changed here must
    // change there too. The number is the exception: the object already carries it as its name
    // when the import calls the reader.
    SetXmlAttribute(submission, "reference_no", m_strName);
    // The type travels as its number, 3 for a correspondence, and not as the text of GetTypeText.
    SetXmlAttributeLong(submission, "submission_type", m_nSubType);
    SetXmlAttribute(submission, "last_sub_no", GetLastSubRef());
    SetXmlAttribute(submission, "reply_no", GetCorrReplyNo());
    // ParseMonthNameDateTime reads this text back on import, so the format must stay one that it
    // understands.
    SetXmlAttribute(submission, "submission_date", m_dtSubDate.Format(EXPORT_DATE_FORMAT));
    SetXmlAttribute(submission, "submitted_by", GetLastSubUser());
    SetXmlAttribute(submission, "status", GetStatus());
    element = submission;
    return true;
}

namespace {

// The values both import formats carry.
struct CImportedSubmission {
    CDateTime dtDate;
    // Tells a missing type from a type of 0; when false, the submission keeps the type it was
    // built with.
    bool bHasType = false;
    int nType = 0;
    std::string strLastSubRef;
    std::string strReplyNo;
    std::string strUser;
    std::string strStatus;
};

// Checks come first, then the folder, the tree link and the rows. Each thing made is reported to
// undo at once, so that a return before Commit can take it back.
bool ReadImportedSubmission(CSubmission* pSubmission, CSubmissionFolder* pParent, const CImportedSubmission& values)
{
    CReaderUndo undo;
    // A missing parent gives an empty path. The condition below tests that path before it calls
    // IsNameTaken, so a null pParent is not dereferenced.
    const std::string strParent = pParent != nullptr ? pParent->GetDiskPath() : std::string();
    // The number names the submission's folder: one path component that no
    // node of the parent has.
    if (pSubmission->m_nNodeId <= 0 || strParent.empty() || !IsSafePathComponent(pSubmission->m_strName) ||
        pParent->IsNameTaken(pSubmission->m_strName) || !undo.IsOpen()) {
        // A missing node id has its own message and is reported first. When only the undo could
        // not be opened, no message is shown here.
        if (pSubmission->m_nNodeId <= 0)
            ShowMessage(SUBMIT_NO_NODE_ID_TEXT, MB_OK);
        else if (undo.IsOpen())
            ShowMessage(E8531_TEXT, MB_OK);
        return false;
    }
    const std::string strPath = strParent + "/" + pSubmission->m_strName;
    bool bMade = false;
    if (!CreateReaderFolder(strPath, bMade)) {
        ShowMessage(E8531_TEXT, MB_OK);
        return false;
    }
    // Only a folder made by this call is registered, so undoing a failed import does not remove
    // one that was already on the disk.
    if (bMade)
        undo.MadeDiskObject(strPath);
    pSubmission->m_bSubmitted = true;
    pSubmission->m_bFixed = true;
    pParent->InsertByRule(pSubmission);
    // Reported right after the insertion, because the saves that follow can fail and the node must
    // then leave the tree again.
    undo.Linked(pSubmission);
    pSubmission->m_dtSubDate = values.dtDate;
    if (values.bHasType)
        pSubmission->m_nSubType = values.nType;
    if (!pSubmission->SaveRecord(true))
        return false;
    // The reference row must be stored before the setters below run, since they edit an existing
    // row and do not add one.
    if (!pSubmission->SaveRefRecord(true)) {
        // SaveRefRecord fails without a message of its own.
        ShowTableAccessError(kRefTable);
        return false;
    }
    // The setters show their own messages.
    if (!pSubmission->SetLastSubRef(values.strLastSubRef) || !pSubmission->SetCorrReplyNo(values.strReplyNo) ||
        !pSubmission->SetLastSubUser(values.strUser) || !pSubmission->SetStatus(values.strStatus) || !undo.Commit())
        return false;
    // The views hear of the node only after the commit, so they are not told of one that is about
    // to be removed.
    UpdateWorkViews(HINT_SUBMIT_NODE_INSERTED, pSubmission);
    return true;
}

}  // namespace

bool CSubmission::ReadExportXml(CSubmissionFolder* pParent, const std::string&, CXmlNode element)
{
    CImportedSubmission values;
    values.dtDate = ParseMonthNameDateTime(GetXmlAttribute(element, "submission_date"));
    // Without the attribute this is false and the type is left alone. An attribute with no leading
    // digits gives true and type 0, for which GetTypeText returns "".
    values.bHasType = GetXmlAttributeInt(element, "submission_type", values.nType);
    values.strLastSubRef = GetXmlAttribute(element, "last_sub_no");
    values.strReplyNo = GetXmlAttribute(element, "reply_no");
    values.strUser = GetXmlAttribute(element, "submitted_by");
    values.strStatus = GetXmlAttribute(element, "status");
    return ReadImportedSubmission(this, pParent, values);
}

bool CSubmission::ReadFormat2Xml(CSubmissionFolder* pParent, const std::string&, CXmlNode element)
{
    // strReplyNo is not filled for this format, so the shared reader stores an empty reply number.
    CImportedSubmission values;
    values.dtDate = ParseMonthNameDateTime(GetXmlAttribute(element, "Sub_Date"));
    values.bHasType = GetXmlAttributeInt(element, "Sub_Type", values.nType);
    values.strLastSubRef = GetXmlAttribute(element, "Last_Sub_Ref");
    values.strUser = GetXmlAttribute(element, "Last_Sub_User");
    values.strStatus = GetXmlAttribute(element, "Status");
    return ReadImportedSubmission(this, pParent, values);
}
