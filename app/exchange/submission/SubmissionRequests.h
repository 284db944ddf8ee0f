#pragma once
// The three requests that carry a submission or a correspondence to the
// service: its number, the upload of each of its files, the start of the
// service's workflow on it; and the readers of their replies.
//
// Only types 1 (submission) and 3 (correspondence) have a servlet. A
// resubmission (type 2) comes only from stored or imported data and is never
// sent: its requests fail before anything goes out.

#include "ServletRequester.h"

#include <string>

class CProject;
class CSubmission;

inline constexpr char SUBMISSION_SERVLET[] = "QoCreateNewSubmServlet";
inline constexpr char CORRESPONDENCE_SERVLET[] = "QoCreateNewCorresServlet";

// Document names quoted by "E8053 - Failed to load %s !".
inline constexpr char SUBMISSION_NO_DOC[] = "ZU_GenerateSubmissionNo.xml";
inline constexpr char CORRESPONDENCE_NO_DOC[] = "ZU_GenerateCorresNo.xml";
inline constexpr char SUCCESS_REPLY_DOC[] = "ZU_Success.xml";

// FILETYPE of an upload: the manifest and the project profile, the split set.
inline constexpr char UPLOAD_XML_FILE[] = "XMLFILE";
inline constexpr char UPLOAD_DATA_FILE[] = "DATAFILE";

// What the requests send of a submission.
struct CSubmissionTarget {
    int nType = 0;
    std::string strNumber;     // the node's name once the number is known
    std::string strBaseRef;    // a correspondence's LASTSUBNO
    std::string strReplyToNo;  // a correspondence's XREFCORRESPONDENCENO (may be empty)
    bool bProjectOn = false;   // PROJECTREFNO goes only with Project_On
    std::string strProjectRef;

    // The project is read only with bProjectOn: its reference, else its name.
    static CSubmissionTarget From(const CProject* pProject, const CSubmission& submission, bool bProjectOn);
};

// The servlet of a type; nullptr for a type that has none.
const char* GetSubmissionServlet(int nType);

// The request's own query items, in the order they are sent.
CQueryItems SubmissionNoItems(const CSubmissionTarget& target);
CQueryItems UploadFileItems(const CSubmissionTarget& target, const std::string& strFileType,
                            const std::string& strFileName);
CQueryItems StartWorkflowItems(const CSubmissionTarget& target);

// zuroot/submission_no (type 1) or zuroot/correspondence_no (type 3), each
// step found without regard to case. The number names the submission's
// folder: one that is not a single safe path component (an empty one too) is
// refused. E8053 with the type's document name when the reply is not XML.
bool ReadSubmissionNoReply(const std::string& strReply, int nType, std::string& strNumber);
// zuroot/success/message by one exact XPath selection. E8053 with
// "ZU_Success.xml" when the reply is not XML.
bool ReadSuccessReply(const std::string& strReply, std::string& strMessage);

class CSubmissionRequests {
public:
    explicit CSubmissionRequests(CServletRequester& requester) : m_requester(requester) {}

    // The number from the service, in strNumber only on success.
    bool RequestSubmissionNo(const CSubmissionTarget& target, std::string& strNumber);
    // Sends the local file; FILENAME (and the upload's file name) is
    // strFileName alone. A reply without zuroot/success/message shows
    // "E8900 - Failed to upload file <name> to server!".
    bool UploadSubmissionFile(const CSubmissionTarget& target, const std::string& strFileType,
                              const std::string& strFileName, const std::filesystem::path& localFile);
    // A good exchange is success; the reply is not read.
    bool RequestStartWorkflow(const CSubmissionTarget& target);

private:
    CServletRequester& m_requester;
};
