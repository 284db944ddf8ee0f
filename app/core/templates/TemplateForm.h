#pragma once
// A form template of the template area: its row of ZU_Form (description, form
// name, file name, form type, revision, download mark), the facts of its local
// copy in ZU_LOCAL_FORM and the copy's file at the form's disk path, and the
// recipients the service assigns to it. Every attribute is read from and
// written to its table when asked for.

#include "Recipient.h"
#include "TemplateNode.h"

#include <string>

class CTemplateForm : public CTemplateNode {
public:
    CTemplateForm(int nNodeId, std::string strName, int nNodeType = TEMPLATE_NODE_FORM);

    // One column of the form's ZU_Form row: DESCRIPTION, FORM_NAME, FILENAME,
    // FORM_TYPE, STATUS (text), URI (long), SELECTED (flag), LAST_UPDATE (date).
    // True when the row exists (another column name leaves the value as it
    // was); false when it does not or the table failed (E8075).
    bool GetFieldValue(const std::string& strColumn, CFieldValue& value) const;
    bool SetFieldValue(const std::string& strColumn, const CFieldValue& value);
    // The same on the ZU_LOCAL_FORM row, for LAST_UPDATE and URI.
    bool GetLocalFieldValue(const std::string& strColumn, CFieldValue& value) const;
    bool SetLocalFieldValue(const std::string& strColumn, const CFieldValue& value);

    // A value that cannot be read gives "", 0, false or the null date.
    std::string GetDescription() const;
    std::string GetFormName() const;
    std::string GetFileName() const;
    std::string GetFormType() const;
    // The revision of the form (of its local copy with bLocal).
    int GetUri(bool bLocal) const;
    void SetUri(int nUri, bool bLocal);
    CDateTime GetLastUpdate(bool bLocal) const;
    void SetLastUpdate(const CDateTime& date, bool bLocal);
    // The mark for download.
    bool IsSelected() const;
    void SetSelected(bool bSelected);

    // A ZU_LOCAL_FORM row exists for the form.
    bool HasLocalCopy() const;
    // The local revision is not below the service's, both as unsigned 32-bit
    // numbers (a form without a local copy reads 0).
    bool IsLocalUpToDate() const;
    // Adds or edits the local-copy row with the form's id and file name.
    bool SaveLocalRecord();
    // Deletes the local-copy row; true also when there was none; false, without
    // a message, when the table failed.
    bool DeleteLocalRecord();
    // Deletes the local file, read-only or not; true when there is none (or the
    // form has no disk path); E8506 and false when it stays.
    bool DeleteDiskFile();
    // Has the document put the form's file in place, then in one transaction
    // clears the mark and records the local copy with the date and the form's
    // revision. E8351 and false, with no row changed, when the form has no disk
    // path or the download fails.
    bool Download(const CDateTime& lastUpdate);
    // Opens the local file for viewing (no project profile); nothing for a form
    // without a disk path.
    void Open(bool bOpenWith);

    // Appends a new CRecipient for each active recipient row of the form, in
    // table order; the caller frees them.
    void GetRecipients(CRecipientList& list) const;
};

// Deletes a local form file (a read-only one too) at a path inside the
// template folder; true when it is gone or was never there, and for a path that
// leads outside the template folder, which is left alone. False when it stays
// (a folder in its place stays too).
bool RemoveLocalFormFile(const std::string& strTemplateFolder, const std::string& strPath);
