#pragma once
// A work file of the Work Area: a file on disk inside a project's folder, with
// its ZU_WORKAREA row (kept by CProjectNode), its ZU_WORKFILE row (disk file
// name, remarks, the template form it was made from), its recipients, its
// checklist item, its bill and its membership in a dependency group. Views,
// commands, the submission and the import touch work files only through
// these operations.

#include "ProjectNode.h"

#include <functional>
#include <string>
#include <vector>

class CDatabase;
class CProjectFolder;

class CProjectDoc : public CProjectNode, public CLinkedFileInterface {
public:
    // A leaf of node type 3 in the Work Area; the disk file name starts as the name.
    CProjectDoc(int nNodeId, std::string strName);
    // Copies id, name, disk file name and remarks (and the base's fields); the
    // copy is in no dependency group and in no tree.
    CProjectDoc(const CProjectDoc& other);
    ~CProjectDoc() override = default;

    // ---- the ZU_WORKFILE row ------------------------------------------------
    // Reads FILENAME and REMARKS; false when there is no row (E8075 on a table error).
    bool LoadFileRecord();
    // Adds (bNew) or edits the row with NODE_ID, FILENAME and REMARKS; the
    // template columns keep their values. False without a message when it fails.
    bool SaveFileRecord(bool bNew);
    // Deletes the row if there is one; false without a message on a table error.
    bool DeleteFileRecord();
    // Deletes the disk file, read-only or not; a missing file counts as deleted.
    // E8506 and false when it stays.
    bool DeleteDiskFile();

    // ORG_FILENAME, ORG_FORM_TYPE, REMARKS, FILENAME (text), ORG_LAST_UPDATE
    // (date; false when it holds none), ORG_URI (long), UPTODATE (flag).
    bool GetField(const std::string& strColumn, CFieldValue& value) override;
    // ORG_FILENAME, ORG_FORM_TYPE, ORG_LAST_UPDATE, ORG_URI, UPTODATE; another
    // name writes nothing and still counts as done. False when there is no row.
    bool SetField(const std::string& strColumn, const CFieldValue& value) override;

    // ---- recipients (ZU_RecipientAssign, TYPE 0) ----------------------------
    bool HasRecipients() override;
    void GetRecipients(CRecipientList& list) override;
    // Replaces the file's recipients by the active ones of the list; the group
    // is not touched.
    void SetRecipients(const CRecipientList& list) override;
    // Adds the id unless the file has it; with bToDependents also to every
    // other file of the group.
    bool AddRecipient(const std::string& strRecipientId, bool bToDependents);
    bool RemoveRecipient(const std::string& strRecipientId, bool bFromDependents);
    bool RemoveAllRecipients();

    // ---- checklist item (ZU_ChecklistAssign) --------------------------------
    // Empty id: the assignment goes; else it is added or edited. A table error
    // shows E8075 and is thrown on to the caller (CDbException).
    void SetChecklistItemId(const std::string& strItemId);
    // "" when the file has no assignment; throws like SetChecklistItemId.
    std::string GetChecklistItemId();

    // ---- bill (ZU_BILL, TYPE 0) ---------------------------------------------
    using CLinkedFileInterface::GetPaymentAmount;
    using CLinkedFileInterface::GetPaymentModeCode;
    using CLinkedFileInterface::SetPayment;
    bool GetPaymentAmount(double& dAmount) { return GetPaymentAmount(m_nNodeId, dAmount); }
    bool GetPaymentModeCode(std::string& strModeCode) { return GetPaymentModeCode(m_nNodeId, strModeCode); }
    bool SetPayment(double dAmount, const std::string& strModeCode) { return SetPayment(m_nNodeId, dAmount, strModeCode); }

    // ---- dependency group (ZU_FileDepend, AREA 0) ----------------------------
    // Reads the group id; keeps the field when the file has no row.
    bool LoadDependId();
    // Non-zero: joins the group (the caller gives a number only to a file in no
    // group); 0: leaves it.
    bool SetDependId(int nDependId);
    // The other files of the group below the same fixed folder, in the order of
    // that folder's file list. In no group: the list is left as it was.
    void GetDependentFiles(CWorkFileList& list);

    // Selects or unselects the whole dependency group with the file.
    void SetSelected(bool bSelected) override;

    // ---- checks -------------------------------------------------------------
    // An active ZU_FILETYPE row for the extension (signing extensions ".ent" cut).
    bool IsValidFileType();
    // No template, or the first template form of that name in the document's
    // published tree, or in its tree still to be published when that exists,
    // has the file's revision (the form's own, not its local copy's).
    bool IsTemplateCurrent();
    // The same on the published tree alone.
    bool IsTemplatePublished();

    // Opens the file for viewing: the project's profile path goes with it while
    // projects are on.
    void Open(bool bOpenWith);

    // Takes the original out of this signed file through the installed signer.
    // With bRemoveSigned this node becomes the original's (the signed file is
    // deleted); otherwise a new node for the original stands beside it. A work
    // file of the original's name is replaced after asking (without asking
    // with bOverwrite). True when the Work Area shows the original; on false
    // the disk, the tables and the tree are as they were.
    bool ExtractOriginalFile(bool bRemoveSigned, bool bOverwrite);

    // ---- XML ----------------------------------------------------------------
    // The file's "submit" element of the submission manifest; file_path starts
    // at the listed folder pTopFolder.
    bool WriteSubmissionXml(CXmlDocument& doc, CXmlNode& element, CSubmission* pSubmission,
                            CProjectFolder* pTopFolder, bool bForCheck) override;
    // The "file" element of the export file, with the data copy "W<id>.dat" in
    // the export folder; E8535 and false (nothing appended) when the copy fails.
    bool WriteExportXml(const std::string& strExportFolder, CXmlNode parent, CXmlNode& element) override;
    // Reads a "file" element of an export file into this node: the caller has
    // built it (id and name) and passes bNew for a file new in pParent.
    bool ReadExportXml(CProjectFolder* pParent, const std::string& strImportFolder, CXmlNode element, bool bNew,
                       bool bCopyFile, bool bReadAttributes);
    // The same for a "work_file" element of the export format "2.0.0.0": its
    // own attribute names, no revision (taken as 1) and no bill. A data copy
    // is written under a temporary name and renamed (E8535 and false, the old
    // file whole, when it fails).
    bool ReadWorkFileXml(CProjectFolder* pParent, const std::string& strImportFolder, CXmlNode element, bool bNew,
                         bool bCopyFile, bool bReadAttributes);
    // Fills the document with the properties page "project_document": name,
    // template, recipients (Recipient_On), one "comments" per line of the
    // remarks, the linked files (File_Dependency_On).
    void WriteSummaryXml(CXmlDocument& doc);

    std::string m_strRemarks;
    int m_nDependId = 0;

private:
    bool ReadImportedFile(CProjectFolder* pParent, const std::string& strImportFolder, CXmlNode element, bool bNew,
                          bool bCopyFile, bool bReadAttributes, bool bFormat2);

public:
    std::string m_strFileName;
};

// Opens an existing file for viewing, as the open commands of work files,
// submitted files and template forms do: with bOpenWith through the desktop's
// "open with"; otherwise with the viewer that ZU_VIEWER names for its extension
// (while VIEWER_TABLE_ON), started with the file (and the profile file when
// given) as its arguments, else through the desktop's program for the type
// (while VIEWER_REGISTRY_ON). A missing file opens nothing.
void OpenFileForViewing(const std::string& strFilePath, const std::string& strProfilePath, bool bOpenWith);

// Seam for tests: what starts a viewer program (the absolute path that
// FindTrustedViewer gave) with its argument list, without a shell and without
// waiting. An empty function restores the real start.
using ViewerStarter = std::function<bool(const std::string& strProgram, const std::vector<std::string>& args)>;
void SetViewerStarter(ViewerStarter starter);

// The program a viewer entry names, as an absolute path, when it is an existing
// executable file: a name with "/" must be absolute, a bare name is looked up
// in PATH. Empty otherwise; the entry comes from the service's code tables, so
// nothing else is started.
std::string FindViewerProgram(const std::string& strViewer);

// The [Application] key of BIN/Palodin.Ini listing the viewer programs the
// user trusts besides those verified code files placed: entries separated by
// ';', each an absolute path or a bare name found in PATH. Missing or empty by
// default. The service writes neither the ini file nor this list.
inline constexpr char INI_TRUSTED_VIEWERS[] = "TrustedViewers";

// The program a ZU_VIEWER entry may start, as an absolute path, or "" when the
// machine does not trust it. The entry names an absolute path, or a bare name:
// the code file of that name where one lies, else the program found in PATH.
// Trusted is a file under <app>/BIN that a code file with a verified signature
// placed and that still holds those bytes (given with its links resolved), or a
// program that names the same path as an entry of the local list.
std::string FindTrustedViewer(CDatabase& db, const std::string& strAppPath, const std::string& strViewer);

// Seam for tests: asked before each disk move of ExtractOriginalFile; false
// makes that move fail. An empty function lets every move go ahead.
using ExtractMoveHook = std::function<bool(const std::string& strFrom, const std::string& strTo)>;
void SetExtractMoveHook(ExtractMoveHook hook);
