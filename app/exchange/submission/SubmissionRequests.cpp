// The submission's requests and their readers, and the document's members that
// run them with its own settings.
#include "SubmissionRequests.h"

#include "AppConfig.h"
#include "DocRequestContext.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "ReplyReaders.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "XmlUtility.h"
#include "submitted/Correspondence.h"
#include "submitted/Submission.h"
#include "workarea/Project.h"

namespace {

constexpr char kE8900[] = "E8900 - Failed to upload file %s to server!";

// Any other type counts as a submission in the item builders. The requests get their servlet
// first, and an unknown type ends there, before items are built.
bool IsCorrespondence(const CSubmissionTarget& target)
{
    return target.nType == SUBMISSION_TYPE_CORRESPONDENCE;
}

// REQTYPE first, then the project's reference when projects are on.
CQueryItems StartItems(const CSubmissionTarget& target, const char* pszRequest)
{
    CQueryItems items{{"REQTYPE", pszRequest}};
    // With projects on, the item is sent even if From was given no project; its value is then
    // empty.
    if (target.bProjectOn)
        items.emplace_back("PROJECTREFNO", target.strProjectRef);
    return items;
}

const char* NumberKey(const CSubmissionTarget& target)
{
    return IsCorrespondence(target) ? "CORRESPONDENCENO" : "SUBMISSIONNO";
}

}  // namespace

// Collects all that the requests need to know, so that the item builders work without the document
// or the project. Before a number has been requested strNumber may be empty, which does no harm
// there because SubmissionNoItems does not send it.
CSubmissionTarget CSubmissionTarget::From(const CProject* pProject, const CSubmission& submission, bool bProjectOn)
{
    CSubmissionTarget target;
    target.nType = submission.m_nSubType;
    target.strNumber = submission.m_strName;
    // The object's class decides here, not m_nSubType: for an object of another class both
    // references stay empty.
    if (const auto* pCorrespondence = dynamic_cast<const CCorrespondence*>(&submission)) {
        // As the user typed them, less the blanks at either end.
        target.strBaseRef = Trim(pCorrespondence->m_strBaseRef);
        target.strReplyToNo = Trim(pCorrespondence->m_strReplyToNo);
    }
    target.bProjectOn = bProjectOn;
    // The project's name stands in for a missing reference: an empty reference with the name "P1"
    // sends "P1".
    if (bProjectOn && pProject != nullptr)
        target.strProjectRef = pProject->m_strProjectRef.empty() ? pProject->m_strName : pProject->m_strProjectRef;
    return target;
}

// Returns null for an unknown type, so callers must test the result before they build a URL from
// it.
const char* GetSubmissionServlet(int nType)
{
    switch (nType) {
    case SUBMISSION_TYPE_SUBMISSION:
        return SUBMISSION_SERVLET;
    case SUBMISSION_TYPE_CORRESPONDENCE:
        return CORRESPONDENCE_SERVLET;
    default:
        return nullptr;
    }
}

CQueryItems SubmissionNoItems(const CSubmissionTarget& target)
{
    CQueryItems items = StartItems(target, IsCorrespondence(target) ? "REQCORRESNO" : "REQSUBMNO");
    // A correspondence with base reference 12, reply number 7 and projects off sends
    // REQTYPE=REQCORRESNO, LASTSUBNO=12 and XREFCORRESPONDENCENO=7. A submission sends no more
    // than REQTYPE and the project.
    if (IsCorrespondence(target)) {
        items.emplace_back("LASTSUBNO", target.strBaseRef);
        items.emplace_back("XREFCORRESPONDENCENO", target.strReplyToNo);
    }
    return items;
}

CQueryItems UploadFileItems(const CSubmissionTarget& target, const std::string& strFileType,
                            const std::string& strFileName)
{
    // These items only describe the file; its content comes from the local path given to
    // RunUpload. FILENAME is therefore independent of what the local file is called.
    CQueryItems items = StartItems(target, "UPLOADFILE");
    items.emplace_back(NumberKey(target), target.strNumber);
    items.emplace_back("FILETYPE", strFileType);
    items.emplace_back("FILENAME", strFileName);
    return items;
}

CQueryItems StartWorkflowItems(const CSubmissionTarget& target)
{
    CQueryItems items = StartItems(target, "STARTWORKFLOW");
    items.emplace_back(NumberKey(target), target.strNumber);
    return items;
}

bool ReadSubmissionNoReply(const std::string& strReply, int nType, std::string& strNumber)
{
    // The type selects both the reply document and the element looked up in it, so it must be the
    // type the request was made with.
    const bool bCorrespondence = nType == SUBMISSION_TYPE_CORRESPONDENCE;
    CXmlDocument doc;
    if (!LoadReply(doc, strReply, bCorrespondence ? CORRESPONDENCE_NO_DOC : SUBMISSION_NO_DOC))
        return false;
    CXmlNode node;
    if (!WalkReply(doc, {"zuroot", bCorrespondence ? "correspondence_no" : "submission_no"}, node))
        return false;
    // The number names the submission's folder in the Submitted Area.
    const std::string number = GetXmlNodeText(node);
    // The text is checked before strNumber is assigned, so the caller's value changes only when a
    // usable number came back.
    if (!IsSafePathComponent(number))
        return false;
    strNumber = number;
    return true;
}

bool ReadSuccessReply(const std::string& strReply, std::string& strMessage)
{
    CXmlDocument doc;
    if (!LoadReply(doc, strReply, SUCCESS_REPLY_DOC))
        return false;
    CXmlNode node;
    // Success is judged by the presence of the message element, not by its text.
    if (!SelectReply(doc, "zuroot/success/message", node))
        return false;
    strMessage = GetXmlNodeText(node);
    return true;
}

bool CSubmissionRequests::RequestSubmissionNo(const CSubmissionTarget& target, std::string& strNumber)
{
    const char* pszServlet = GetSubmissionServlet(target.nType);
    if (pszServlet == nullptr)
        return false;
    std::string reply;
    if (!m_requester.RunQuery(m_requester.BuildUrl(pszServlet, SubmissionNoItems(target)), reply,
                              VALUE_REPLY_MAX_BYTES))
        return false;
    return ReadSubmissionNoReply(reply, target.nType, strNumber);
}

bool CSubmissionRequests::UploadSubmissionFile(const CSubmissionTarget& target, const std::string& strFileType,
                                               const std::string& strFileName,
                                               const std::filesystem::path& localFile)
{
    const char* pszServlet = GetSubmissionServlet(target.nType);
    if (pszServlet == nullptr)
        return false;
    std::string reply;
    // A failed transfer returns without E8900. That message is kept for the case where the
    // transfer worked but the reply does not report success.
    if (!m_requester.RunUpload(localFile, m_requester.BuildUrl(pszServlet, UploadFileItems(target, strFileType, strFileName)),
                               reply, VALUE_REPLY_MAX_BYTES))
        return false;
    std::string message;
    if (!ReadSuccessReply(reply, message)) {
        ShowMessage(StrFormat(kE8900, strFileName.c_str()), MB_OK);
        return false;
    }
    return true;
}

bool CSubmissionRequests::RequestStartWorkflow(const CSubmissionTarget& target)
{
    const char* pszServlet = GetSubmissionServlet(target.nType);
    if (pszServlet == nullptr)
        return false;
    // The result tells whether the query ran; the reply is received but not interpreted, unlike
    // after an upload.
    std::string reply;
    return m_requester.RunQuery(m_requester.BuildUrl(pszServlet, StartWorkflowItems(target)), reply,
                                VALUE_REPLY_MAX_BYTES);
}

// ---- the document's members ---------------------------------------------------------

bool CPalodinDoc::RequestSubmissionNo(CProject* pProject, CSubmission* pSubmission)
{
    // From takes the submission by reference, so a null pointer has to be turned away before it is
    // dereferenced. The project may be null, as From tests it.
    if (pSubmission == nullptr)
        return false;
    // The requester is built on the context, so the context is declared first and is destroyed
    // last.
    CDocRequestContext context(*this, m_config);
    CServletRequester requester(context);
    std::string number;
    if (!CSubmissionRequests(requester).RequestSubmissionNo(
            CSubmissionTarget::From(pProject, *pSubmission, m_config.IsProjectOn()), number))
        return false;
    // The uploads and the workflow start send this name as their number, so this request has to
    // succeed before them. On failure the old name stays.
    pSubmission->m_strName = number;
    return true;
}

bool CPalodinDoc::UploadSubmissionFile(CProject* pProject, CSubmission* pSubmission, const std::string& strFileType,
                                       const std::string& strFileName, const std::string& strLocalFile)
{
    if (pSubmission == nullptr)
        return false;
    CDocRequestContext context(*this, m_config);
    CServletRequester requester(context);
    // The target is built anew from the submission for each file, so the number sent is the one
    // m_strName holds at that moment.
    return CSubmissionRequests(requester).UploadSubmissionFile(
        CSubmissionTarget::From(pProject, *pSubmission, m_config.IsProjectOn()), strFileType, strFileName, strLocalFile);
}

bool CPalodinDoc::RequestStartWorkflow(CProject* pProject, CSubmission* pSubmission)
{
    // As with an upload, the number must already be in the submission: it is what tells the server
    // whose workflow to start.
    if (pSubmission == nullptr)
        return false;
    CDocRequestContext context(*this, m_config);
    CServletRequester requester(context);
    return CSubmissionRequests(requester).RequestStartWorkflow(
        CSubmissionTarget::From(pProject, *pSubmission, m_config.IsProjectOn()));
}
