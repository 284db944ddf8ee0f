#include "ProjectDoc.h"

#include "AppConfig.h"
#include "CodeFile.h"
#include "DateText.h"
#include "DbAccess.h"
#include "IniFile.h"
#include "LogText.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "ProjectFolder.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Utility.h"
#include "WorkStep.h"
#include "XmlUtility.h"
#include "templates/TemplateArea.h"
#include "templates/TemplateForm.h"

#include <QProcess>
#include <QtGlobal>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <charconv>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const kWorkFileTable = "ZU_WORKFILE";
// The file row's columns that GetField reads (any other name reads nothing and
// fails) and that SetField writes (any other name writes nothing, yet succeeds);
// the file name and remarks are written only with the whole row.
const char* const kFileReadFields[] = {"ORG_FILENAME", "ORG_FORM_TYPE", "REMARKS", "FILENAME",
                                       "ORG_LAST_UPDATE", "ORG_URI", "UPTODATE"};
const char* const kFileWriteFields[] = {"ORG_FILENAME", "ORG_FORM_TYPE", "ORG_LAST_UPDATE", "ORG_URI", "UPTODATE"};
const char* const kRecipientTable = "ZU_RecipientAssign";
const char* const kDependTable = "ZU_FileDepend";
const char* const kFileTypeTable = "ZU_FILETYPE";
const char* const kChecklistAssignTable = "ZU_ChecklistAssign";

constexpr char kE8506[] = "E8506 - Unable to remove file '%s'.";
constexpr char kE8517[] = "E8517 - Unable to use %s to open file %s.\nError code=%d";
constexpr char kE8518[] = "E8518 - No viewer has been specified for the selected file type.";
constexpr char kE8534[] = "E8534 - Unable to open file for viewing.";
constexpr char kE8535[] = "E8535 - Failed to copy file.";
constexpr char kExportDateFormat[] = "%d-%b-%Y %H:%M:%S";

// The code a failed viewer start reports, as the shell's "file not found".
constexpr int kViewerStartFailed = 2;

// The work area's recipient rows are TYPE 0 and its dependency rows AREA 0.
constexpr int kWorkArea = 0;

ViewerStarter g_viewerStarter;

// The program is an absolute path that FindTrustedViewer gave.
bool StartDetached(const std::string& program, const std::vector<std::string>& args)
{
    const std::string strExecutable = FindViewerProgram(program);
    if (strExecutable.empty())
        return false;
    QStringList list;
    for (const std::string& arg : args)
        list << QString::fromStdString(arg);
    return QProcess::startDetached(QString::fromStdString(strExecutable), list);
}

// The file's data as "W<id>.dat" in an export or import folder.
std::string DataCopyName(int nNodeId)
{
    return StrFormat("W%d.dat", nNodeId);
}

// The payment amount as "%f" writes it, whatever the process's locale.
std::string FormatAmount(double dAmount)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, dAmount, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.000000");
}

// The decimal number at the start of the text (blanks skipped); 0 when there is none.
double ParseAmount(const std::string& text)
{
    const std::string trimmed = Trim(text);
    const char* first = trimmed.c_str();
    if (*first == '+')
        ++first;
    double dAmount = 0;
    const auto result = std::from_chars(first, trimmed.c_str() + trimmed.size(), dAmount);
    return result.ec == std::errc() ? dAmount : 0.0;
}

// TRUE when the tree holds a form of that name (the first one, depth first in
// child order) whose revision is nUri.
bool TemplateTreeHasRevision(CTemplate* pRoot, const std::string& strFormName, int nUri)
{
    if (pRoot == nullptr)
        return false;
    const CTemplateForm* pForm = pRoot->FindFormByName(strFormName);
    return pForm != nullptr && pForm->GetUri(false) == nUri;
}

CTemplateArea* GetTemplateArea()
{
    CPalodinDoc* pDoc = GetWorkDocument();
    return pDoc != nullptr ? pDoc->m_pTemplateArea : nullptr;
}

} // namespace

std::string FindViewerProgram(const std::string& strViewer)
{
    if (strViewer.empty())
        return {};
    fs::path program(strViewer);
    if (strViewer.find('/') == std::string::npos) {
        const QString found = QStandardPaths::findExecutable(QString::fromStdString(strViewer));
        if (found.isEmpty())
            return {};
        program = found.toStdString();
    }
    std::error_code ec;
    if (!program.is_absolute() || !fs::is_regular_file(program, ec) || ::access(program.c_str(), X_OK) != 0)
        return {};
    return program.string();
}

namespace {

// The program an entry names: an absolute path as written, or a bare name found
// in PATH; with bCodeFiles a bare name is first the code file of that name
// where one lies (the location rule of every program file). Empty otherwise.
fs::path ResolveViewerEntry(const std::string& strAppPath, const std::string& strEntry, bool bCodeFiles)
{
    if (strEntry.empty())
        return {};
    if (strEntry.find('/') != std::string::npos) {
        const fs::path path(strEntry);
        return path.is_absolute() ? path.lexically_normal() : fs::path();
    }
    std::error_code ec;
    if (bCodeFiles && IsSafePathComponent(strEntry)) {
        const fs::path codeFile = LocateCodeFile(strAppPath, strEntry);
        if (fs::exists(fs::symlink_status(codeFile, ec)))
            return codeFile;
    }
    const QString found = QStandardPaths::findExecutable(QString::fromStdString(strEntry));
    return found.isEmpty() ? fs::path() : fs::path(found.toStdString());
}

} // namespace

std::string FindTrustedViewer(CDatabase& db, const std::string& strAppPath, const std::string& strViewer)
{
    const fs::path program = ResolveViewerEntry(strAppPath, strViewer, true);
    if (program.empty())
        return {};
    std::error_code ec;
    if (IsVerifiedCodeFile(db, strAppPath, program)) {
        // What was checked is what starts, whatever link led to it.
        const fs::path real = fs::canonical(program, ec);
        return ec ? std::string() : real.string();
    }
    const CIniFile ini(fs::path(strAppPath) / APP_BIN_FOLDER / INI_FILE_NAME);
    for (const std::string& item : Tokenize(ini.GetString("Application", INI_TRUSTED_VIEWERS), ";")) {
        const fs::path listed = ResolveViewerEntry(strAppPath, Trim(item), false);
        if (!listed.empty() && listed == program)
            return program.string();
    }
    return {};
}

void SetViewerStarter(ViewerStarter starter)
{
    g_viewerStarter = std::move(starter);
}

void OpenFileForViewing(const std::string& strFilePath, const std::string& strProfilePath, bool bOpenWith)
{
    std::error_code ec;
    if (!fs::exists(strFilePath, ec))
        return;
    if (bOpenWith) {
        if (!OpenFileWith(nullptr, strFilePath, false))
            ShowMessage(kE8534);
        return;
    }
    CAppConfig& config = GetWorkConfig();
    if (config.IsViewerTableOn()) {
        std::string viewer;
        CPalodinDoc* pDoc = GetWorkDocument();
        if (pDoc != nullptr)
            pDoc->LookupViewer(GetFileExtension(fs::path(strFilePath).filename().string()), viewer);
        viewer = Trim(viewer);
        // The viewer table is the service's: a program it names starts only
        // when this machine trusts it; any other goes to the desktop below.
        const std::string program =
            viewer.empty() || pDoc == nullptr
                ? std::string()
                : FindTrustedViewer(pDoc->m_database, pDoc->GetConfig().m_strAppPath, viewer);
        if (!program.empty()) {
            // The file and the profile go to the viewer as arguments, never
            // through a command line, so no name can change what is started.
            std::vector<std::string> args{strFilePath};
            if (!strProfilePath.empty())
                args.push_back(strProfilePath);
            const bool bStarted = g_viewerStarter ? g_viewerStarter(program, args) : StartDetached(program, args);
            if (!bStarted)
                ShowMessage(StrFormat(kE8517, viewer.c_str(), strFilePath.c_str(), kViewerStartFailed));
            return;
        }
        if (!viewer.empty())
            qWarning("Viewer not trusted, not started: %s (neither a verified code file nor listed in [Application] %s)",
                     EscapeLogText(viewer).c_str(), INI_TRUSTED_VIEWERS);
    }
    if (config.IsViewerRegistryOn()) {
        if (OpenFileWith(nullptr, strFilePath, true))
            return;
        ShowMessage(kE8534);
    }
    ShowMessage(kE8518);
}

// ---- construction -------------------------------------------------------------

CProjectDoc::CProjectDoc(int nNodeId, std::string strName)
    : CProjectNode(nNodeId, strName, true, WORK_NODE_FILE), CLinkedFileInterface(kWorkArea),
      m_strFileName(std::move(strName))
{
}

CProjectDoc::CProjectDoc(const CProjectDoc& other)
    : CProjectNode(other), CLinkedFileInterface(kWorkArea), m_strRemarks(other.m_strRemarks),
      m_strFileName(other.m_strFileName)
{
}

// ---- the ZU_WORKFILE row --------------------------------------------------------

bool CProjectDoc::LoadFileRecord()
{
    return AccessNodeRow<CProjectDocDaoRecordset>(kWorkFileTable, m_nNodeId, [&](CProjectDocDaoRecordset& rs) {
        m_strFileName = rs.m_FILENAME;
        m_strRemarks = rs.m_REMARKS;
        return true;
    });
}

bool CProjectDoc::SaveFileRecord(bool bNew)
{
    return AccessTableQuietly(false, [&] {
        CProjectDocDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        if (!AddOrEditRow(rs, bNew))
            return false;
        rs.m_NODE_ID = m_nNodeId;
        rs.m_FILENAME = m_strFileName;
        rs.m_REMARKS = m_strRemarks;
        rs.Update();
        return true;
    });
}

bool CProjectDoc::DeleteFileRecord()
{
    return AccessTableQuietly(false, [&] {
        CProjectDocDaoRecordset rs(&DocDatabase());
        rs.SetFilter("Node_Id=?", m_nNodeId);
        rs.Open();
        if (!rs.IsEOF())
            rs.Delete();
        return true;
    });
}

bool CProjectDoc::DeleteDiskFile()
{
    // A file without a disk file name of its own has nothing to delete: never
    // the folder its name would leave.
    const std::string path = GetDiskPath();
    if (path.empty())
        return false;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status))
        return true;
    // A read-only file (one of a submission) goes as well.
    if (fs::is_regular_file(status) && !SetFileReadOnly(path, false)) {
        ShowMessage(StrFormat(kE8506, m_strName.c_str()));
        return false;
    }
    if (!fs::remove(path, ec) || ec) {
        ShowMessage(StrFormat(kE8506, m_strName.c_str()));
        return false;
    }
    return true;
}

bool CProjectDoc::GetField(const std::string& strColumn, CFieldValue& value)
{
    return AccessNodeRow<CProjectDocDaoRecordset>(kWorkFileTable, m_nNodeId, [&](CRecordset& rs) {
        CFieldValue read;
        if (!GetListedField(rs, kFileReadFields, strColumn, read))
            return false;
        // A file without a template date has none to give.
        if (EqualsNoCase(strColumn, "ORG_LAST_UPDATE") && !read.GetDate().IsValid())
            return false;
        value = read;
        return true;
    });
}

bool CProjectDoc::SetField(const std::string& strColumn, const CFieldValue& value)
{
    return SetNodeRowField<CProjectDocDaoRecordset>(kWorkFileTable, m_nNodeId, kFileWriteFields, strColumn, value);
}

// ---- recipients -----------------------------------------------------------------

bool CProjectDoc::HasRecipients()
{
    return AccessTable(kRecipientTable, false, [&] {
        CRcptAssignDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=? and TYPE=?", m_nNodeId, kWorkArea);
        rs.Open();
        return !rs.IsEOF();
    });
}

void CProjectDoc::GetRecipients(CRecipientList& list)
{
    AccessTable(kRecipientTable, [&] {
        CRcptAssignDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=? and TYPE=?", m_nNodeId, kWorkArea);
        rs.Open();
        for (; !rs.IsEOF(); rs.MoveNext())
            list.push_back(new CRecipient(rs.m_RCPT_ID));
    });
}

void CProjectDoc::SetRecipients(const CRecipientList& list)
{
    // Only active recipients are kept; the others are dropped silently.
    std::vector<std::string> ids;
    for (const CRecipient* pRecipient : list)
        if (pRecipient != nullptr && RecipientExists(pRecipient->m_strRecipientId))
            ids.push_back(pRecipient->m_strRecipientId);
    // The old rows go and the new ones come in one transaction: a failed add
    // keeps the old recipients.
    AccessTable(kRecipientTable, [&] {
        CTransaction transaction(DocDatabase());
        CRcptAssignDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=? and TYPE=?", m_nNodeId, kWorkArea);
        rs.Open();
        for (; !rs.IsEOF(); rs.MoveNext())
            rs.Delete();
        for (const std::string& id : ids) {
            rs.AddNew();
            rs.m_NODE_ID = m_nNodeId;
            rs.m_RCPT_ID = id;
            rs.m_TYPE = kWorkArea;
            rs.Update();
        }
        transaction.Commit();
    });
}

bool CProjectDoc::AddRecipient(const std::string& strRecipientId, bool bToDependents)
{
    const bool bDone = AccessTable(kRecipientTable, false, [&] {
        CRcptAssignDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=? and TYPE=? and RCPT_ID=?", m_nNodeId, kWorkArea, strRecipientId);
        rs.Open();
        if (rs.IsEOF()) {
            rs.AddNew();
            rs.m_NODE_ID = m_nNodeId;
            rs.m_RCPT_ID = strRecipientId;
            rs.m_TYPE = kWorkArea;
            rs.Update();
        }
        return true;
    });
    if (!bDone)
        return false;
    if (bToDependents && m_nDependId != 0) {
        CWorkFileList files;
        GetDependentFiles(files);
        for (CProjectDoc* pFile : files)
            pFile->AddRecipient(strRecipientId, false);
    }
    return true;
}

bool CProjectDoc::RemoveRecipient(const std::string& strRecipientId, bool bFromDependents)
{
    const bool bDone = AccessTable(kRecipientTable, false, [&] {
        CRcptAssignDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=? and TYPE=? and RCPT_ID=?", m_nNodeId, kWorkArea, strRecipientId);
        rs.Open();
        if (!rs.IsEOF())
            rs.Delete();
        return true;
    });
    if (!bDone)
        return false;
    if (bFromDependents && m_nDependId != 0) {
        CWorkFileList files;
        GetDependentFiles(files);
        for (CProjectDoc* pFile : files)
            pFile->RemoveRecipient(strRecipientId, false);
    }
    return true;
}

bool CProjectDoc::RemoveAllRecipients()
{
    return AccessTable(kRecipientTable, false, [&] {
        CRcptAssignDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=? and TYPE=?", m_nNodeId, kWorkArea);
        rs.Open();
        for (; !rs.IsEOF(); rs.MoveNext())
            rs.Delete();
        return true;
    });
}

// ---- checklist item ---------------------------------------------------------------

void CProjectDoc::SetChecklistItemId(const std::string& strItemId)
{
    AccessTableOrThrow(kChecklistAssignTable, [&] {
        CChecklistAssignDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        if (strItemId.empty()) {
            if (!rs.IsEOF())
                rs.Delete();
            return;
        }
        if (rs.IsEOF())
            rs.AddNew();
        else
            rs.Edit();
        rs.m_ITEM_ID = strItemId;
        rs.m_NODE_ID = m_nNodeId;
        rs.Update();
    });
}

std::string CProjectDoc::GetChecklistItemId()
{
    return AccessTableOrThrow(kChecklistAssignTable, [&] {
        CChecklistAssignDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        return rs.IsEOF() ? std::string() : rs.m_ITEM_ID;
    });
}

// ---- dependency group -------------------------------------------------------------

bool CProjectDoc::LoadDependId()
{
    return AccessTable(kDependTable, false, [&] {
        CFileDependDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=? and AREA=?", m_nNodeId, kWorkArea);
        rs.Open();
        if (!rs.IsEOF())
            m_nDependId = rs.m_DEPEND_ID;
        return true;
    });
}

bool CProjectDoc::SetDependId(int nDependId)
{
    return AccessTable(kDependTable, false, [&] {
        CFileDependDaoRecordset rs(&DocDatabase());
        rs.SetFilter("Node_Id=? and Area=?", m_nNodeId, kWorkArea);
        rs.Open();
        if (nDependId != 0) {
            rs.AddNew();
            rs.m_DEPEND_ID = nDependId;
            rs.m_NODE_ID = m_nNodeId;
            rs.m_AREA = kWorkArea;
            rs.Update();
        } else if (!rs.IsEOF()) {
            rs.Delete();
        }
        m_nDependId = nDependId;
        return true;
    });
}

void CProjectDoc::GetDependentFiles(CWorkFileList& list)
{
    if (m_nDependId == 0)
        return;
    list.clear();
    CProjectFolder* pFixed = GetFixedFolder();
    if (pFixed == nullptr)
        return;
    CWorkFileList files;
    pFixed->GetFiles(files, true, 0);
    for (CProjectDoc* pFile : files)
        if (pFile != this && pFile->m_nDependId == m_nDependId && pFile->m_nNodeId != m_nNodeId)
            list.push_back(pFile);
}

void CProjectDoc::SetSelected(bool bSelected)
{
    CProjectNode::SetSelected(bSelected);
    if (m_nDependId == 0)
        return;
    CWorkFileList files;
    GetDependentFiles(files);
    for (CProjectDoc* pFile : files) {
        pFile->m_bSelected = bSelected;
        pFile->SaveRecord(false);
        UpdateWorkViews(HINT_WORK_NODE_CHANGED, pFile);
    }
}

// ---- checks ---------------------------------------------------------------------

bool CProjectDoc::IsValidFileType()
{
    std::string name = m_strFileName;
    std::string extension = GetFileExtension(name);
    // A signed archive is judged by the file inside it.
    while (EqualsNoCase(extension, "ent")) {
        name.resize(name.size() - extension.size() - 1);
        extension = GetFileExtension(name);
    }
    if (extension.empty())
        return false;
    return AccessTable(kFileTypeTable, false, [&] {
        return !DocDatabase().Query("SELECT * FROM ZU_FILETYPE WHERE Extension=? AND Status='A'", {extension}).empty();
    });
}

bool CProjectDoc::IsTemplateCurrent()
{
    const std::string strFormName = GetOrgFileName();
    if (strFormName.empty())
        return true;
    const CTemplateArea* pArea = GetTemplateArea();
    if (pArea == nullptr)
        return false;
    const int nUri = GetOrgUri();
    return TemplateTreeHasRevision(pArea->m_pTemplateRoot, strFormName, nUri) ||
           TemplateTreeHasRevision(pArea->m_pPublishRoot, strFormName, nUri);
}

bool CProjectDoc::IsTemplatePublished()
{
    const std::string strFormName = GetOrgFileName();
    if (strFormName.empty())
        return true;
    const CTemplateArea* pArea = GetTemplateArea();
    return pArea != nullptr && TemplateTreeHasRevision(pArea->m_pTemplateRoot, strFormName, GetOrgUri());
}

void CProjectDoc::Open(bool bOpenWith)
{
    std::string strProfilePath;
    if (GetWorkConfig().IsProjectOn()) {
        for (CNode* pNode = m_pParent; pNode != nullptr; pNode = pNode->m_pParent) {
            auto* pWorkNode = dynamic_cast<CProjectNode*>(pNode);
            if (pWorkNode != nullptr && pWorkNode->m_nNodeType == WORK_NODE_PROJECT) {
                if (auto* pProject = dynamic_cast<CProjectRefInterface*>(pWorkNode))
                    strProfilePath = pProject->GetProfilePath();
                break;
            }
        }
    }
    OpenFileForViewing(GetPath(true), strProfilePath, bOpenWith);
}

// ---- XML ------------------------------------------------------------------------

bool CProjectDoc::WriteExportXml(const std::string& strExportFolder, CXmlNode parent, CXmlNode& element)
{
    CXmlNode file = parent.AppendElement("file");
    if (!file)
        return false;
    SetXmlAttributeLong(file, "id", m_nNodeId);
    SetXmlAttribute(file, "name", m_strName);
    SetXmlAttribute(file, "file_name", m_strFileName);
    SetXmlAttribute(file, "remarks", m_strRemarks);
    // The row's columns in one read, as GetField gives each: an export may
    // write tens of thousands of files.
    enum { ORG_FILENAME, ORG_FORM_TYPE, ORG_LAST_UPDATE, ORG_URI, UPTODATE, COLUMNS };
    const char* const kColumns[COLUMNS] = {"ORG_FILENAME", "ORG_FORM_TYPE", "ORG_LAST_UPDATE", "ORG_URI", "UPTODATE"};
    CFieldValue values[COLUMNS];
    AccessNodeRow<CProjectDocDaoRecordset>(kWorkFileTable, m_nNodeId, [&](CRecordset& rs) {
        for (int i = 0; i < COLUMNS; ++i)
            if (!GetListedField(rs, kFileReadFields, kColumns[i], values[i]))
                values[i].Clear();
        if (!values[ORG_LAST_UPDATE].GetDate().IsValid())
            values[ORG_LAST_UPDATE].Clear();
        return true;
    });
    SetXmlAttribute(file, "org_file_name", values[ORG_FILENAME].GetText());
    SetXmlAttribute(file, "org_form_type", values[ORG_FORM_TYPE].GetText());
    SetXmlAttribute(file, "org_last_update", values[ORG_LAST_UPDATE].GetDate().Format(kExportDateFormat));
    SetXmlAttributeLong(file, "org_uri", values[ORG_URI].GetLong());
    SetXmlAttribute(file, "up_to_Date", values[UPTODATE].GetBool() ? "1" : "0");
    double dAmount = 0;
    std::string strMode;
    if (GetWorkConfig().IsBillingOn() && GetPaymentAmount(dAmount) && GetPaymentModeCode(strMode)) {
        SetXmlAttribute(file, "payment_amount", FormatAmount(dAmount));
        SetXmlAttribute(file, "payment_mode", strMode);
    }
    CRecipientList recipients;
    GetRecipients(recipients);
    for (const CRecipient* pRecipient : recipients)
        SetXmlAttribute(file.AppendElement("recipient"), "id", pRecipient->m_strRecipientId);
    FreeRecipientList(recipients);

    // Written under a temporary name and renamed: a failed copy leaves an older one whole.
    if (!CopyFileWhole(GetPath(true), strExportFolder + "/" + DataCopyName(m_nNodeId), false)) {
        ShowMessage(kE8535);
        file.Delete();
        return false;
    }
    element = file;
    return true;
}

namespace {

// The attribute names of the two import formats.
struct CWorkFileFormat {
    const char* pszFileName;
    const char* pszRemarks;
    const char* pszOrgFileName;
    const char* pszOrgFormType;
    const char* pszOrgLastUpdate;
    const char* pszUpToDate;
    bool bRevisionAndBill;  // format 1 carries the revision and the bill
};

const CWorkFileFormat kFormat1{"file_name", "remarks", "org_file_name", "org_form_type", "org_last_update",
                               "up_to_date", true};
const CWorkFileFormat kFormat2{"name", "Remarks", "Org_FileName", "Org_Form_Type", "Org_Last_Update", "UpToDate",
                               false};

}  // namespace

bool CProjectDoc::ReadExportXml(CProjectFolder* pParent, const std::string& strImportFolder, CXmlNode element,
                                bool bNew, bool bCopyFile, bool bReadAttributes)
{
    return ReadImportedFile(pParent, strImportFolder, element, bNew, bCopyFile, bReadAttributes, false);
}

bool CProjectDoc::ReadWorkFileXml(CProjectFolder* pParent, const std::string& strImportFolder, CXmlNode element,
                                  bool bNew, bool bCopyFile, bool bReadAttributes)
{
    return ReadImportedFile(pParent, strImportFolder, element, bNew, bCopyFile, bReadAttributes, true);
}

bool CProjectDoc::ReadImportedFile(CProjectFolder* pParent, const std::string& strImportFolder, CXmlNode element,
                                   bool bNew, bool bCopyFile, bool bReadAttributes, bool bFormat2)
{
    const CWorkFileFormat& format = bFormat2 ? kFormat2 : kFormat1;
    if (pParent == nullptr)
        return false;
    if (bNew && m_nNodeId <= 0) {
        // No free id was left for the new node: nothing is copied or inserted.
        ShowMessage(WORK_NO_NODE_ID_TEXT, MB_OK);
        return false;
    }
    CWorkStep step;
    const bool bCopied = bNew || bCopyFile;
    if (bCopied) {
        const int nId = GetXmlAttributeInt(element, "id");
        // A new file's name comes from the import file: it must be one name
        // inside the parent's folder, and it becomes the disk file name. An
        // existing file's data is replaced in its own disk file.
        std::string strDest;
        if (!bNew)
            strDest = GetPath(true);
        else if (IsSafePathComponent(m_strName) && !pParent->GetPath(true).empty())
            strDest = pParent->GetPath(true) + "/" + m_strName;
        std::error_code ec;
        const bool bExisted = !strDest.empty() && fs::exists(fs::symlink_status(strDest, ec));
        if (strDest.empty() || !CopyDiskFile(strImportFolder + "/" + DataCopyName(nId), strDest)) {
            ShowMessage(kE8535);
            return step.Fail();
        }
        if (bNew && !bExisted)
            step.OnUndo([strDest] {
                std::error_code ec2;
                fs::remove(strDest, ec2);
            });
    }
    if (bNew) {
        pParent->InsertChild(this, pParent->GetLastChild(true));
        // Out of the tree again when its rows cannot be written; the caller
        // still owns the node then.
        step.OnUndo([pParent, this] { pParent->DetachChild(this); });
        if (!SaveRecord(true))
            return step.Fail();
    }
    if (bNew || bReadAttributes) {
        // A new file's data lies under the node's name; a differing file name
        // in the element would name a file that is not there. An existing
        // file keeps its disk file.
        if (bNew)
            m_strFileName = m_strName;
        m_strRemarks = GetXmlAttribute(element, format.pszRemarks);
        // An existing file's record that cannot be written fails the read as
        // well: its other columns would be taken from the file without it.
        if (!SaveFileRecord(bNew)) {
            ShowTableAccessError(kWorkFileTable);
            return step.Fail();
        }

        SetField("ORG_FILENAME", CFieldValue::Text(GetXmlAttribute(element, format.pszOrgFileName)));
        SetField("ORG_FORM_TYPE", CFieldValue::Text(GetXmlAttribute(element, format.pszOrgFormType)));
        SetField("ORG_LAST_UPDATE",
                 CFieldValue::Date(ParseMonthNameDateTime(GetXmlAttribute(element, format.pszOrgLastUpdate))));
        // The second format carries no revision: it counts as the first.
        SetField("ORG_URI", CFieldValue::Long(format.bRevisionAndBill ? GetXmlAttributeInt(element, "org_uri") : 1));
        SetField("UPTODATE", CFieldValue::Bool(GetXmlAttributeInt(element, format.pszUpToDate) != 0));

        if (format.bRevisionAndBill && GetWorkConfig().IsBillingOn())
            SetPayment(ParseAmount(GetXmlAttribute(element, "payment_amount")),
                       GetXmlAttribute(element, "payment_mode"));
        if (!bNew)
            RemoveAllRecipients();
        for (CXmlNode child : element.ChildElements()) {
            if (!EqualsNoCase(child.GetName(), "recipient"))
                continue;
            AddRecipient(GetXmlAttribute(child, "id"), false);
        }
    }
    if (!step.Commit())
        return false;
    UpdateWorkViews(bNew ? HINT_WORK_NODE_INSERTED : HINT_WORK_NODE_CHANGED, this);
    return true;
}

void CProjectDoc::WriteSummaryXml(CXmlDocument& doc)
{
    doc.Clear();
    doc.AddProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\"");
    doc.AddProcessingInstruction("xml-stylesheet", "type=\"text/xsl\" href=\"ProjectDoc.xslt\"");
    CAppConfig& config = GetWorkConfig();
    CXmlNode root = doc.CreateElement("project_document");
    SetXmlAttribute(root, "name", m_strName);
    SetXmlAttribute(root, "template", GetOrgFileName());
    if (config.IsRecipientOn())
        SetXmlAttribute(root, "recipient", GetRecipientNames());
    // One element per line of the remarks; the line break is no part of a line.
    std::size_t nStart = 0;
    int nLine = 0;
    for (;;) {
        const std::size_t nEnd = m_strRemarks.find('\n', nStart);
        std::string strLine = m_strRemarks.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
        if (nEnd != std::string::npos && !strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        CXmlNode comments = root.AppendElement("comments", strLine);
        SetXmlAttributeLong(comments, "lines", ++nLine);
        if (nEnd == std::string::npos)
            break;
        nStart = nEnd + 1;
    }
    if (config.IsFileDependencyOn()) {
        CWorkFileList files;
        GetDependentFiles(files);
        for (CProjectDoc* pFile : files)
            SetXmlAttribute(root.AppendElement("linked_file"), "name", pFile->GetPath(false));
    }
    doc.DocumentNode().AppendChild(root);
}
