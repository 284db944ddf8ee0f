#pragma once
// A submitted file: the frozen, read-only copy of a work file as it was sent,
// in the folder of its submission, with its ZU_SUBMITAREA row (kept by
// CSubmissionNode), its ZU_SUBMITFILE row (disk file name, remarks, the template
// form of the work file), its recipients (ZU_RecipientAssign TYPE 1), its
// dependency group (ZU_FileDepend AREA 1) and its bill (ZU_BILL TYPE 1).

#include "SubmissionNode.h"
#include "workarea/NodeInterfaces.h"

#include <string>

class CSubmissionFolder;

class CSubmissionDoc : public CSubmissionNode, public CLinkedFileInterface {
public:
    // Node type 4; the disk file name starts as the name.
    CSubmissionDoc(int nNodeId, std::string strName);
    ~CSubmissionDoc() override = default;

    // ---- the ZU_SUBMITFILE row --------------------------------------------------
    // FILENAME and REMARKS; false without a row (E8075 on a table error).
    bool LoadFileRecord();
    // Adds (bNew) or edits the row with NODE_ID, FILENAME and REMARKS; false
    // without a message when it fails.
    bool SaveFileRecord(bool bNew);
    // Deletes the row if any; false without a message on a table error.
    bool DeleteFileRecord();
    // ORG_FILENAME, ORG_FORM_TYPE, REMARKS, FILENAME (text), ORG_LAST_UPDATE
    // (date; false when none is stored), ORG_URI (long); false for other names.
    bool GetField(const std::string& strColumn, CFieldValue& value) override;
    // ORG_FILENAME, ORG_FORM_TYPE, ORG_LAST_UPDATE, ORG_URI; another name
    // stores the row unchanged and succeeds. False without a row.
    bool SetField(const std::string& strColumn, const CFieldValue& value) override;

    // ---- recipients (TYPE 1) ---------------------------------------------------
    bool HasRecipients() override;
    void GetRecipients(CRecipientList& list) override;
    // The active recipients of the list replace the file's; others are left out.
    void SetRecipients(const CRecipientList& list) override;
    // The same; false when a row could not be written (E8075 shown).
    bool StoreRecipients(const CRecipientList& list);
    // Adds the id unless the file has it; the id is not checked.
    bool AddRecipient(const std::string& strRecipientId);
    bool RemoveAllRecipients();

    // ---- dependency group (AREA 1) ------------------------------------------
    // Reads the group id; unchanged when the file has no row.
    bool LoadDependId();
    // Non-zero joins the group; 0 leaves it.
    bool SetDependId(int nDependId);
    // The other files of the group below the nearest fixed folder, in file
    // order; unchanged when the file is in no group.
    void GetDependentFiles(CSubmitFileList& list);

    // ---- bill (TYPE 1) ----------------------------------------------------------
    using CLinkedFileInterface::GetPaymentAmount;
    using CLinkedFileInterface::GetPaymentModeCode;
    using CLinkedFileInterface::SetPayment;
    bool GetPaymentAmount(double& dAmount) { return GetPaymentAmount(m_nNodeId, dAmount); }
    bool GetPaymentModeCode(std::string& strModeCode) { return GetPaymentModeCode(m_nNodeId, strModeCode); }
    bool SetPayment(double dAmount, const std::string& strModeCode) { return SetPayment(m_nNodeId, dAmount, strModeCode); }

    // ---- disk and use ----------------------------------------------------------
    // Deletes the read-only copy; a missing one counts as deleted. E8506 and
    // false when it stays.
    bool DeleteDiskFile();
    // Opens the file for viewing, with the project's profile while projects are on.
    void Open(bool bOpenWith);

    // ---- XML ----------------------------------------------------------------------
    // The properties page "submission_document".
    void WriteSummaryXml(CXmlDocument& doc);
    // The element "file" with the data copy "S<id>.dat" in the data folder;
    // E8535 and false (nothing appended) when the copy fails.
    bool WriteExportXml(const std::string& strDataFolder, CXmlNode parent, CXmlNode& element) override;
    // Completes the file, built by the import with a new node id and the
    // element's name, from a "file" element of the export format 1 and places
    // it below pParent. The data lands as a read-only file under the node's
    // name, which becomes the disk file name; a name that is not one path
    // component, or that a node of the parent has, fails it (E8535). A row that
    // cannot be written fails it, and what it made goes again.
    bool ReadExportXml(CSubmissionFolder* pParent, const std::string& strDataFolder, CXmlNode element);
    // The same for the export format "2.0.0.0" (ORG_URI 1, no payment).
    bool ReadSubmittedFileXml(CSubmissionFolder* pParent, const std::string& strDataFolder, CXmlNode element);

    int m_nDependId = 0;
    std::string m_strFileName;
    std::string m_strRemarks;
};
