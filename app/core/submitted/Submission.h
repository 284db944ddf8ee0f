#pragma once
// One submission or correspondence of the Submitted Area: a folder named after
// the number the service gave, holding what was submitted, with its reference
// row in ZU_SUBMISSIONREF (number, type, date, sender, the references of a
// correspondence, and how far the submission run has come).

#include "DateTime.h"
#include "SubmissionFolder.h"
#include "workarea/ProjectNode.h"

#include <string>

// Submission types (m_nSubType).
enum : int {
    SUBMISSION_TYPE_SUBMISSION = 1,
    SUBMISSION_TYPE_RESUBMISSION = 2,
    SUBMISSION_TYPE_CORRESPONDENCE = 3,
};

// The STATUS of a submission whose run ended well.
inline constexpr char SUBMISSION_STATUS_SUCCESS[] = "SUCCESS";

class CSubmission : public CSubmissionFolder {
public:
    // Node id 0, no name, type 1, null date, submitted.
    CSubmission();
    CSubmission(int nNodeId, std::string strName);
    ~CSubmission() override = default;

    // ---- the reference row ----------------------------------------------------
    // Name, type and date from the row; false (nothing changed) without one.
    bool LoadRefRecord();
    // Adds (bNew) or edits the row with NODE_ID, SUB_REF (the name), SUB_TYPE
    // and SUB_DATE; false without a message when it fails.
    bool SaveRefRecord(bool bNew);
    // Deletes the row; true also when there is none.
    bool DeleteRefRecord();

    // "Submission", "Resubmission", "Correspondance"; "" for another type.
    std::string GetTypeText() const;
    // True unless STATUS is "SUCCESS" (without regard to case); a submission
    // without a row is outstanding.
    bool IsOutstanding();

    // One column of the row each; a setter writes only an existing row (false
    // without one), a getter gives 0 or "" without one.
    bool SetTotalPackets(long nPackets);
    long GetTotalPackets();
    bool SetCurrentPacket(long nPacket);
    long GetCurrentPacket();
    bool SetStatus(const std::string& strStatus);
    std::string GetStatus();
    bool SetCorrReplyNo(const std::string& strReplyNo);
    std::string GetCorrReplyNo();
    bool SetLastSubRef(const std::string& strLastSubRef);
    std::string GetLastSubRef();
    bool SetLastSubUser(const std::string& strUser);
    std::string GetLastSubUser();

    // ---- XML ------------------------------------------------------------------
    // Writes the submission manifest to strPath (replacing a file there only
    // when the whole document is saved) for the listed work folders, in list
    // order. Written for a check (bForCheck), it carries no number, the current
    // time, the login user, a correspondence's entered numbers and each file's
    // full path, and names the selected files; otherwise every value comes from
    // the stored submission and it names exactly the files marked with it.
    // False, with nothing written, when a table or a folder's element fails
    // (E8075) or the save fails (E8052).
    bool WriteInfoXml(const std::string& strPath, const CWorkFolderList& folders, bool bForCheck);
    // The summary page: "submission" with Submission.xslt, for a correspondence
    // "correspondence" with Correspondence.xslt.
    void WriteSummaryXml(CXmlDocument& doc) override;
    // The element "submission"; the data folder is not used.
    bool WriteExportXml(const std::string& strDataFolder, CXmlNode parent, CXmlNode& element) override;
    // Completes the submission, built by the import with a new node id and the
    // element's reference_no, and places it below pParent. The name must be
    // one path component no node of the parent has (E8531). A row that cannot
    // be written fails it, and what it made goes again.
    bool ReadExportXml(CSubmissionFolder* pParent, const std::string& strImportFolder, CXmlNode element);
    // The same for the export format "2.0.0.0" (no reply number).
    bool ReadFormat2Xml(CSubmissionFolder* pParent, const std::string& strImportFolder, CXmlNode element);

    CDateTime m_dtSubDate;
    int m_nSubType = SUBMISSION_TYPE_SUBMISSION;
    bool m_bSubmitted = true;
};
