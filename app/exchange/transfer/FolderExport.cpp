/*
 * Turns the chosen entries of two lists into one zip file. LoadItems() fills the lists from the
 * open document, the caller marks entries and sets m_strExportFile, and OnExport() checks that
 * input before it runs Export(). Export() rebuilds the working folder, lets two recursive walks
 * add elements to an XML document while the node writers put data files into that folder, then
 * saves the document there and zips the folder. The lists hold plain node pointers, so they must
 * be loaded again once the tree has changed.
 */
#include "FolderExport.h"

#include "Database.h"
#include "DbAccess.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "StringUtil.h"
#include "TransferFormat.h"
#include "Utility.h"
#include "XmlUtility.h"
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>
#include "submitted/SubmissionNode.h"
#include "workarea/ProjectNode.h"

#include <algorithm>
#include <optional>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr char kE8600[] = "E8600 - Failed to create temporary folder:\n%s";
constexpr char kE8601[] =
    "E8601 - Unable to remove existing folder :\n%s\nTo import need create a new temp folder with the same name.";
constexpr char kE8603[] = "E8603 - File name cannot be empty,please input file name!";
constexpr char kE8611[] = "E8611 - No items selected, please select items to export!";
constexpr char kE8612[] = "E8612 - Failed to export folders.";
constexpr char kE8613[] = "E8613 - Failed to generate zip file %s.";
constexpr char kE8052[] = "E8052 - Unable to save file %s !";
constexpr char kOverwriteQuestion[] = "File already exist, do you want to overwrite ?";
constexpr char kExportSuccessful[] = "Export successful!";
constexpr char kFailedFolder[] = "Failed to export folder:%s";
constexpr char kFailedSubmission[] = "Failed to export submission:%s";
constexpr char kInTransferFolder[] =
    "The export file cannot be written into %s:\nthe export and import of folders and submissions empty that folder.";

// One read transaction over the writers: the description shows the rows as
// they stood together, and the database's locks are taken once rather than
// for every one of the writers' many small reads. Nothing is written in it.
class CReadSnapshot {
public:
    CReadSnapshot()
    {
        try {
            CDatabase& db = DocDatabase();
            // Autocommit is on only while no transaction is open. Inside an outer transaction
            // nothing is begun, as SQLite refuses a nested BEGIN, and that transaction is not this
            // object's to commit.
            if (db.IsOpen() && sqlite3_get_autocommit(db.GetConnection().getHandle()) != 0) {
                db.Execute("BEGIN");
                // Set only after BEGIN went through, so the destructor commits exactly what was
                // begun here.
                m_pDb = &db;
            }
        } catch (const std::exception&) {
            // The writers then read row by row, each showing its own failure.
        }
    }
    ~CReadSnapshot()
    {
        if (m_pDb == nullptr)
            return;
        // An exception leaving a destructor would end the program.
        try {
            m_pDb->Execute("COMMIT");
        } catch (const std::exception&) {
            // A read transaction has nothing to lose.
        }
    }
    // A copy would commit the same transaction a second time.
    CReadSnapshot(const CReadSnapshot&) = delete;
    CReadSnapshot& operator=(const CReadSnapshot&) = delete;

private:
    CDatabase* m_pDb = nullptr;
};

bool AnyChosen(const std::vector<CExportItem>& items)
{
    return std::any_of(items.begin(), items.end(), [](const CExportItem& item) { return item.bChosen; });
}

}  // namespace

// Goes depth first: the writer fills element, which then is the parent for the children's
// elements. A false from deep below passes straight up and leaves the description half built, so
// the caller must drop it.
bool ExportWorkNode(CXmlNode parent, CProjectNode* pNode, const std::string& strExportFolder)
{
    CXmlNode element;
    if (pNode == nullptr || !pNode->WriteExportXml(strExportFolder, parent, element))
        return false;
    if (!pNode->IsFile())
        for (CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
            if (!ExportWorkNode(element, static_cast<CProjectNode*>(pChild), strExportFolder))
                return false;
    return true;
}

// The same walk as ExportWorkNode() over the other tree; the casts rely on that area holding
// submission nodes only.
bool ExportSubmittedNode(CXmlNode parent, CSubmissionNode* pNode, const std::string& strExportFolder)
{
    CXmlNode element;
    if (pNode == nullptr || !pNode->WriteExportXml(strExportFolder, parent, element))
        return false;
    if (!pNode->IsFile())
        for (CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
            if (!ExportSubmittedNode(element, static_cast<CSubmissionNode*>(pChild), strExportFolder))
                return false;
    return true;
}

CFolderExport::CFolderExport() : m_strExportFolder(GetExportFolder()) {}

void CFolderExport::LoadItems()
{
    // The lists are emptied before the document is looked up, so that without one no pointers into
    // an old tree remain.
    m_workItems.clear();
    m_submittedItems.clear();
    const CPalodinDoc* pDoc = GetWorkDocument();
    if (pDoc == nullptr)
        return;
    for (const auto& [pRoot, pItems] : {std::pair{pDoc->m_pWorkArea, &m_workItems},
                                        std::pair{pDoc->m_pSubmittedArea, &m_submittedItems}})
        if (pRoot != nullptr)
            for (CNode* pChild = pRoot->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
                pItems->push_back({pChild, false});
}

void CFolderExport::SelectAll(std::vector<CExportItem>& items)
{
    for (CExportItem& item : items)
        item.bChosen = true;
}

bool CFolderExport::OnExport()
{
    if (m_strExportFile.empty()) {
        ShowMessage(kE8603);
        return false;
    }
    if (!AnyChosen(m_workItems) && !AnyChosen(m_submittedItems)) {
        ShowMessage(kE8611);
        return false;
    }
    std::error_code ec;
    // The link itself is examined, not its target, so a dangling link also brings up the question.
    // When the status cannot be read, the file counts as absent and the export goes ahead.
    if (fs::exists(fs::symlink_status(m_strExportFile, ec))) {
        if (ShowMessage(kOverwriteQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        // A read-only file is replaced as well.
        SetFileReadOnly(m_strExportFile, false);
    }
    if (!Export()) {
        ShowMessage(kE8612);
        return false;
    }
    ShowMessage(kExportSuccessful);
    return true;
}

bool CFolderExport::Export()
{
    // The folder is emptied by every run and zipped whole: the file must lie elsewhere.
    if (IsInTransferFolder(m_strExportFile)) {
        ShowMessage(StrFormat(kInTransferFolder, fs::path(m_strExportFile).parent_path().c_str()));
        return false;
    }
    // An empty path is caught before the delete call sees it.
    if (m_strExportFolder.empty() || !DeleteDirectoryTree(m_strExportFolder)) {
        ShowMessage(StrFormat(kE8601, m_strExportFolder.c_str()));
        return false;
    }
    if (!CreateDirectoryPath(m_strExportFolder)) {
        ShowMessage(StrFormat(kE8600, m_strExportFolder.c_str()));
        return false;
    }

    CXmlDocument doc;
    doc.AddProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\"");
    CXmlNode root = doc.CreateElement("zuroot");
    SetXmlAttribute(root, "version", GetAppVersion());

    // Held in an optional so that it can end ahead of the function; an early return ends it
    // through the destructor.
    std::optional<CReadSnapshot> snapshot(std::in_place);
    // Created unattached and appended only when an item was chosen, so the file gets no empty area
    // element.
    CXmlNode workArea = doc.CreateElement("work_area");
    bool bAny = false;
    for (const CExportItem& item : m_workItems) {
        if (!item.bChosen)
            continue;
        if (!ExportWorkNode(workArea, static_cast<CProjectNode*>(item.pNode), m_strExportFolder)) {
            ShowMessage(StrFormat(kFailedFolder, item.pNode->m_strName.c_str()));
            return false;
        }
        bAny = true;
    }
    if (bAny)
        root.AppendChild(workArea);

    CXmlNode submitArea = doc.CreateElement("submit_area");
    // Must start over: left true by a chosen work folder, it would append an empty submit_area.
    bAny = false;
    for (const CExportItem& item : m_submittedItems) {
        if (!item.bChosen)
            continue;
        if (!ExportSubmittedNode(submitArea, static_cast<CSubmissionNode*>(item.pNode), m_strExportFolder)) {
            ShowMessage(StrFormat(kFailedSubmission, item.pNode->m_strName.c_str()));
            return false;
        }
        bAny = true;
    }
    if (bAny)
        root.AppendChild(submitArea);

    // The rows have been read by now, so the database is not held while the file is saved and
    // zipped.
    snapshot.reset();
    doc.DocumentNode().AppendChild(root);
    const std::string strXml = m_strExportFolder + "/" + EXPORT_XML_FILE;
    if (!SaveXmlDocument(doc, strXml)) {
        ShowMessage(StrFormat(kE8052, strXml.c_str()));
        return false;
    }
    if (ZipFiles("\"" + m_strExportFolder + "/*.*\"", "*.*", m_strExportFile) != ZIPFILES_OK) {
        ShowMessage(StrFormat(kE8613, m_strExportFile.c_str()));
        return false;
    }
    // The result is not checked: the zip is complete, and the next run empties the folder before
    // using it.
    DeleteDirectoryTree(m_strExportFolder);
    return true;
}
