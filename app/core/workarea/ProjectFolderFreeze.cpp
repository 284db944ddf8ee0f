// The copy of a work folder into the Submitted Area, the part of a freeze that
// each submitted work folder does for itself.
#include "ProjectFolder.h"

#include "AppConfig.h"
#include "PalodinDoc.h"
#include "ProjectDoc.h"
#include "Prompter.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "SubmittedCopy.h"
#include "Utility.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionDoc.h"
#include "submitted/SubmissionManager.h"
#include "submitted/SubmittedSupport.h"
#include "DbAccess.h"
#include "NodeIdAllocator.h"

#include <SQLiteCpp/Statement.h>

#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Copies the work files marked with a submission's id, and the folders that hold them, into that
// submission on disk, in the node tree and in the database. CopyToSubmittedArea reads the tables
// for the whole subtree into a CFreezeSource, then CopyFolder goes down the tree and hands marked
// files to FreezeFile. Rows and new node ids come from one CFreezeWriter, so ids stay unique
// during the run. Disk objects and folder nodes are recorded in a CSubmittedCopy as they are made;
// after a failure UndoSubmittedCopy takes those back, but it does not touch the rows already
// written.
constexpr char kE8113[] = "E8113 - Unable to create new folder in submitted area:\n%s .";
constexpr char kE8130[] = "E8130 - Unable to submit file.";
constexpr char kE8134[] = "E8134 - Failed to generate checklist information file!";

// The submission being frozen: the target itself or the nearest one above it.
CSubmission* SubmissionOf(CSubmissionNode* pTarget)
{
    for (CNode* p = pTarget; p != nullptr; p = p->m_pParent)
        if (static_cast<CSubmissionNode*>(p)->m_nNodeType == SUBMIT_NODE_SUBMISSION)
            return static_cast<CSubmission*>(static_cast<CSubmissionNode*>(p));
    // With no submission on the way up, CopyToSubmittedArea works with id 0 and reports success
    // without copying anything.
    return nullptr;
}

// What the copy reads of the work nodes below the folder, read once for the
// whole copy: marks, template columns, active recipients, bills and folder
// rows. A table that cannot be read shows E8075 and throws.
class CFreezeSource {
public:
    CFreezeSource(const CProjectFolder* pTop, bool bBillingOn)
    {
        // An explicit stack instead of recursion collects the ids as JSON text. The folder itself
        // goes in first, so the list is never empty: folder 5 with children 7 and 9 gives
        // "[5,9,7]". The order does not matter, as the text only feeds IN conditions.
        std::vector<const CNode*> stack{pTop};
        std::string ids = "[";
        while (!stack.empty()) {
            const CNode* p = stack.back();
            stack.pop_back();
            if (ids.size() > 1)
                ids += ',';
            ids += std::to_string(p->m_nNodeId);
            for (const CNode* pChild = p->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
                stack.push_back(pChild);
        }
        ids += ']';
        // The whole list is bound as one text parameter and json_each unpacks it in SQL, so the
        // number of nodes does not run into SQLite's limit on bound parameters.
        const CDbParams nodes{ids};
        CDatabase& db = DocDatabase();
        AccessTableOrThrow("ZU_WORKAREA", [&] {
            for (const CDbRow& row : db.Query(
                     "SELECT NODE_ID, CURRENT_SUB FROM ZU_WORKAREA WHERE NODE_ID IN (SELECT value FROM json_each(?))", nodes))
                m_marks[static_cast<int>(row[0].AsInteger())] = static_cast<int>(row[1].AsInteger());
        });
        AccessTableOrThrow("ZU_WORKFILE", [&] {
            for (const CDbRow& row : db.Query("SELECT NODE_ID, ORG_FILENAME, ORG_FORM_TYPE, ORG_LAST_UPDATE, ORG_URI "
                                              "FROM ZU_WORKFILE WHERE NODE_ID IN (SELECT value FROM json_each(?)) "
                                              "ORDER BY rowid",
                                              nodes)) {
                CTemplate t;
                t.strFileName = row[1].AsText();
                t.strFormType = row[2].AsText();
                // A date that is missing or does not parse leaves the field as constructed;
                // CFreezeWriter::File tests it again before it stores it.
                if (std::optional<CDateTime> date = CDateTime::FromIso(row[3].AsText()); date && date->IsValid())
                    t.dtLastUpdate = *date;
                t.nUri = static_cast<int>(row[4].AsInteger());
                // try_emplace keeps the first row of a node in rowid order and ignores later
                // duplicates. The bills and folder rows below follow the same rule.
                m_templates.try_emplace(static_cast<int>(row[0].AsInteger()), t);
            }
        });
        // Only active recipients go with a frozen file.
        AccessTableOrThrow("ZU_RecipientAssign", [&] {
            for (const CDbRow& row :
                 db.Query("SELECT a.NODE_ID, a.RCPT_ID FROM ZU_RecipientAssign a WHERE a.TYPE=0 AND "
                          "a.NODE_ID IN (SELECT value FROM json_each(?)) AND EXISTS (SELECT 1 FROM ZU_Recipient r "
                          "WHERE r.RCPT_ID=a.RCPT_ID AND r.STATUS='A') ORDER BY a.rowid",
                          nodes))
                m_recipients[static_cast<int>(row[0].AsInteger())].push_back(row[1].AsText());
        });
        // With billing off the table is not even read, so a ZU_BILL that cannot be read does not
        // stop the freeze.
        if (bBillingOn)
            AccessTableOrThrow("ZU_BILL", [&] {
                for (const CDbRow& row :
                     db.Query("SELECT NODE_ID, PAYMENT_AMOUNT, PAYMENT_MODE_CODE FROM ZU_BILL WHERE TYPE=0 AND "
                              "NODE_ID IN (SELECT value FROM json_each(?)) ORDER BY rowid",
                              nodes))
                    m_bills.try_emplace(static_cast<int>(row[0].AsInteger()), row[1].AsReal(), row[2].AsText());
            });
        AccessTableOrThrow("ZU_WorkFolder", [&] {
            for (const CDbRow& row : db.Query("SELECT NODE_ID, ORIGINAL_NAME, ORIGINAL_NODEID, \"FROM\", CHECKABLE, "
                                              "CHECKLIST_ID FROM ZU_WorkFolder WHERE NODE_ID IN "
                                              "(SELECT value FROM json_each(?)) ORDER BY rowid",
                                              nodes)) {
                CFolder f;
                f.strOriginalName = row[1].AsText();
                f.nOriginalNodeId = static_cast<int>(row[2].AsInteger());
                f.nFrom = static_cast<int>(row[3].AsInteger());
                f.bCheckable = row[4].AsInteger() != 0;
                f.nChecklistId = static_cast<int>(row[5].AsInteger());
                m_folders.try_emplace(static_cast<int>(row[0].AsInteger()), f);
            }
        });
    }

    struct CTemplate {
        std::string strFileName;
        std::string strFormType;
        CDateTime dtLastUpdate;
        int nUri = 0;
    };
    struct CFolder {
        std::string strOriginalName;
        int nOriginalNodeId = 0;
        int nFrom = 0;
        bool bCheckable = false;
        int nChecklistId = 0;
    };

    // A node without a row counts as mark 0. CopyToSubmittedArea goes on only with a submission id
    // above 0, so such a node never matches.
    int Mark(int nNodeId) const
    {
        const auto it = m_marks.find(nNodeId);
        return it != m_marks.end() ? it->second : 0;
    }
    // Searches depth first and stops at the first match. Only files count: a mark on a folder's
    // own row is not looked at.
    bool HasFilesMarkedWith(const CProjectFolder* pFolder, int nSubId) const
    {
        for (CNode* pChild = pFolder->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
            auto* pNode = static_cast<CProjectNode*>(pChild);
            if (pNode->IsFile() ? Mark(pNode->m_nNodeId) == nSubId
                                : HasFilesMarkedWith(static_cast<CProjectFolder*>(pNode), nSubId))
                return true;
        }
        return false;
    }
    CTemplate Template(int nNodeId) const
    {
        const auto it = m_templates.find(nNodeId);
        return it != m_templates.end() ? it->second : CTemplate();
    }
    const std::vector<std::string>& Recipients(int nNodeId) const
    {
        // The empty list is static because the method returns a reference, which must outlive the
        // call.
        static const std::vector<std::string> none;
        const auto it = m_recipients.find(nNodeId);
        return it != m_recipients.end() ? it->second : none;
    }
    // The pointer leads into m_bills, which is filled only in the constructor, so it holds as long
    // as this object does. Null means the node has no bill row.
    const std::pair<double, std::string>* Bill(int nNodeId) const
    {
        const auto it = m_bills.find(nNodeId);
        return it != m_bills.end() ? &it->second : nullptr;
    }
    CFolder Folder(int nNodeId) const
    {
        const auto it = m_folders.find(nNodeId);
        return it != m_folders.end() ? it->second : CFolder();
    }

private:
    std::unordered_map<int, int> m_marks;
    std::unordered_map<int, CTemplate> m_templates;
    std::unordered_map<int, std::vector<std::string>> m_recipients;
    std::unordered_map<int, std::pair<double, std::string>> m_bills;
    std::unordered_map<int, CFolder> m_folders;
};

// The rows of the copy, written through statements prepared once, and the
// node ids it hands out: the first ids from 1 that the table does not use, in
// order, as CSubmissionManager::GetNextNodeId would give them one at a time.
class CFreezeWriter {
public:
    explicit CFreezeWriter(CDatabase& db)
        : m_area(db.GetConnection(),
                 "INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?, ?, ?, ?)"),
          m_folder(db.GetConnection(), "INSERT INTO ZU_SUBMITFOLDER (NODE_ID, ORIGINAL_NAME, ORIGINAL_NODEID, \"FROM\", "
                                       "CHECKABLE, CHECKLIST_ID) VALUES (?, ?, ?, ?, ?, ?)"),
          m_file(db.GetConnection(), "INSERT INTO ZU_SUBMITFILE (NODE_ID, FILENAME, REMARKS, ORG_FILENAME, "
                                     "ORG_FORM_TYPE, ORG_LAST_UPDATE, ORG_URI) VALUES (?, ?, ?, ?, ?, ?, ?)"),
          m_recipient(db.GetConnection(), "INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (?, ?, 1)"),
          m_depend(db.GetConnection(), "INSERT INTO ZU_FileDepend (DEPEND_ID, NODE_ID, AREA) VALUES (?, ?, 1)"),
          m_bill(db.GetConnection(),
                 "INSERT INTO ZU_BILL (NODE_ID, TYPE, PAYMENT_AMOUNT, PAYMENT_MODE_CODE) VALUES (?, 1, ?, ?)")
    {
        // The ids in use are read once, here. A row that something else adds to ZU_SUBMITAREA
        // during the copy would not be known, and its id could be handed out again.
        for (const CDbRow& row : db.Query("SELECT NODE_ID FROM ZU_SUBMITAREA"))
            m_used.insert(static_cast<int>(row[0].AsInteger()));
    }

    // 0 when every id is taken.
    int NextNodeId()
    {
        // The search resumes where the last one ended. With 1, 2 and 4 in use the first call
        // returns 3, and the next one passes over 4 and returns 5. An id handed out counts as used
        // even if its row is never written.
        for (; m_nNext <= kMaxNodeId; ++m_nNext)
            if (m_used.insert(m_nNext).second)
                return m_nNext++;
        return 0;
    }

    void Node(int nNodeId, int nParentId, const std::string& strName, const char* pszType)
    {
        Run(SUBMIT_AREA_TABLE, m_area, nNodeId, nParentId, strName, std::string(pszType));
    }
    void Folder(int nNodeId, const CFreezeSource::CFolder& f, int nChecklistId)
    {
        Run("ZU_SUBMITFOLDER", m_folder, nNodeId, f.strOriginalName, f.nOriginalNodeId, f.nFrom, f.bCheckable ? 1 : 0,
            nChecklistId);
    }
    void File(int nNodeId, const CProjectDoc* pWork, const CFreezeSource::CTemplate& t)
    {
        // Bound by hand rather than through Run because the sixth column may be NULL: bind with an
        // index and no value stores NULL, where an invalid date has no text to store.
        m_file.reset();
        m_file.clearBindings();
        m_file.bind(1, nNodeId);
        m_file.bind(2, pWork->m_strFileName);
        m_file.bind(3, pWork->m_strRemarks);
        m_file.bind(4, t.strFileName);
        m_file.bind(5, t.strFormType);
        if (t.dtLastUpdate.IsValid())
            m_file.bind(6, t.dtLastUpdate.ToIso());
        else
            m_file.bind(6);
        m_file.bind(7, t.nUri);
        Exec("ZU_SUBMITFILE", m_file);
    }
    void Recipient(int nNodeId, const std::string& strId) { Run("ZU_RecipientAssign", m_recipient, nNodeId, strId); }
    // The arguments are swapped on purpose: the statement lists DEPEND_ID before NODE_ID.
    void Depend(int nNodeId, int nDependId) { Run("ZU_FileDepend", m_depend, nDependId, nNodeId); }
    void Bill(int nNodeId, double dAmount, const std::string& strMode) { Run("ZU_BILL", m_bill, nNodeId, dAmount, strMode); }

private:
    template <class... Values>
    void Run(const char* pszTable, SQLite::Statement& statement, const Values&... values)
    {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // reset must come before the binds.
        statement.reset();
        statement.clearBindings();
        // The fold over the comma operator runs left to right, so the values take the places 1, 2,
        // 3 and so on. Callers must pass them in the column order of the INSERT.
        int nIndex = 0;
        (statement.bind(++nIndex, values), ...);
        Exec(pszTable, statement);
    }
    static void Exec(const char* pszTable, SQLite::Statement& statement)
    {
        try {
            statement.exec();
        } catch (const std::exception&) {
            // The message is shown here, where the table is known; the exception then ends the
            // whole copy in CopyToSubmittedArea, which returns false without a second message.
            ShowTableAccessError(pszTable);
            throw;
        }
    }

    SQLite::Statement m_area;
    SQLite::Statement m_folder;
    SQLite::Statement m_file;
    SQLite::Statement m_recipient;
    SQLite::Statement m_depend;
    SQLite::Statement m_bill;
    std::set<int> m_used;
    int m_nNext = 1;
};

// The frozen copy of a work file: read-only, placed by one rename over what lay
// at its name. A file with no other name is given a second name rather than
// copied: the freeze removes the work file's name when it commits, so the
// frozen file is then the only one, and nothing is copied or freed twice. A
// file that has other names (or lies on another file system) is copied.
bool FreezeDiskFile(const std::string& strFrom, const std::string& strTo)
{
    struct stat st {};
    // lstat does not follow a symbolic link, so a link is refused here like a directory or a
    // missing file.
    if (::lstat(strFrom.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (st.st_nlink == 1) {
        const fs::path target(strTo);
        for (int nTry = 0; nTry < 100; ++nTry) {
            // The second name is made beside the target, since rename works only within one file
            // system. For "a.pdf" it is ".a.pdf.link0"; if that name is taken, ".a.pdf.link1" is
            // tried, and so on up to 99.
            const std::string strTemp =
                (target.parent_path() / ("." + target.filename().string() + ".link" + std::to_string(nTry))).string();
            if (::link(strFrom.c_str(), strTemp.c_str()) != 0) {
                if (errno == EEXIST)
                    continue;
                break;  // no second name here: copy
            }
            // The mode belongs to the file and not to the name, so the work file turns read-only
            // as well. It is set before the rename, so the target name never shows a writable
            // file. If either call fails the extra name is removed and the freeze of this file
            // fails, with no attempt to copy.
            if (::chmod(strTemp.c_str(), S_IRUSR) == 0 && ::rename(strTemp.c_str(), strTo.c_str()) == 0)
                return true;
            ::unlink(strTemp.c_str());
            return false;
        }
    }
    return CopyFileWhole(strFrom, strTo, true);
}

// Lives for one CopyToSubmittedArea call and is passed down the recursion. The references point to
// that call's locals and to the caller's record. pSubmission is not null here, because without a
// submission no context is built.
struct CFreezeContext {
    CFreezeSource& source;
    CFreezeWriter& writer;
    CSubmittedCopy& made;
    CSubmission* pSubmission;
    int nSubId;
    bool bBillingOn;
    bool bChecklistOn;
};

int NextSubmittedNodeId(CFreezeWriter& writer)
{
    const int nNodeId = writer.NextNodeId();
    if (nNodeId == 0)
        ShowMessage(SUBMIT_NO_NODE_ID_TEXT, MB_OK);
    return nNodeId;
}

// One marked work file into the new submitted folder.
bool FreezeFile(CProjectDoc* pWork, CSubmissionFolder* pFolder, const std::string& strFolderPath, bool bFolderMade,
                CFreezeContext& c)
{
    // The stored disk name becomes a name inside the submitted folder.
    if (!IsSafePathComponent(pWork->m_strFileName)) {
        ShowMessage(kE8130, MB_OK);
        return false;
    }
    const std::string strCopy = strFolderPath + "/" + pWork->m_strFileName;
    if (!FreezeDiskFile(pWork->GetPath(true), strCopy)) {
        ShowMessage(kE8130, MB_OK);
        return false;
    }
    // A file in a folder made by this copy goes when that folder is undone. Only a file put into a
    // folder that was there before needs its own entry. It is added before anything later can
    // fail, so the undo finds it.
    if (!bFolderMade)
        c.made.diskObjects.push_back(strCopy);
    const int nNodeId = NextSubmittedNodeId(c.writer);
    if (nNodeId == 0)
        return false;
    auto* pFile = new CSubmissionDoc(nNodeId, pWork->m_strName);
    pFile->m_strRemarks = pWork->m_strRemarks;
    pFile->m_strFileName = pWork->m_strFileName;
    // The file node is not recorded in made.nodes: its parent is the folder node that CopyFolder
    // has just recorded, and it leaves the tree with that one.
    pFolder->InsertByRule(pFile);
    c.writer.Node(nNodeId, pFolder->m_nNodeId, pFile->m_strName, SUBMIT_TYPE_FILE);
    c.writer.File(nNodeId, pWork, c.source.Template(pWork->m_nNodeId));
    for (const std::string& strId : c.source.Recipients(pWork->m_nNodeId))
        c.writer.Recipient(nNodeId, strId);
    if (pWork->m_nDependId != 0) {
        c.writer.Depend(nNodeId, pWork->m_nDependId);
        pFile->m_nDependId = pWork->m_nDependId;
    }
    // A bill goes only with both its amount and its mode code.
    if (c.bBillingOn)
        if (const auto* pBill = c.source.Bill(pWork->m_nNodeId); pBill != nullptr && !(pBill->first == 0.0 && pBill->second.empty()))
            c.writer.Bill(nNodeId, pBill->first, pBill->second);
    return true;
}

// Copies one folder and then, by recursion, its subfolders. A folder with no marked file at any
// depth is passed over and counts as success, so no empty folders appear in the submission. False
// stops the whole walk and leaves what was made so far for the undo.
bool CopyFolder(CProjectFolder* pWork, CSubmissionFolder* pTarget, CFreezeContext& c)
{
    if (!c.source.HasFilesMarkedWith(pWork, c.nSubId))
        return true;

    const std::string strTargetPath = pTarget->GetDiskPath();
    const std::string strPath = (strTargetPath.empty() ? pTarget->GetPath(true) : strTargetPath) + "/" + pWork->m_strName;
    // The stored name becomes a folder name; a node of that name below the
    // target would share the folder.
    std::error_code ec;
    // Must be asked before the directory is created: the answer decides later whether the undo may
    // remove the whole folder or only what was put into it. A symbolic link counts as existing but
    // not as a directory, so it is refused below.
    const bool bExisted = fs::exists(fs::symlink_status(strPath, ec));
    // The checks run left to right and CreateDirectoryPath comes last, so nothing is created on
    // disk for a name that is refused. An empty target path always fails here; the path built from
    // GetPath then serves only for the message.
    if (strTargetPath.empty() || !IsSafePathComponent(pWork->m_strName) || pTarget->IsNameTaken(pWork->m_strName) ||
        (bExisted && !fs::is_directory(fs::symlink_status(strPath, ec))) || !CreateDirectoryPath(strPath)) {
        ShowMessage(StrFormat(kE8113, strPath.c_str()), MB_OK);
        return false;
    }
    if (!bExisted)
        c.made.diskObjects.push_back(strPath);

    const int nNodeId = NextSubmittedNodeId(c.writer);
    if (nNodeId == 0)
        return false;
    auto* pFolder = new CSubmissionFolder(nNodeId, pWork->m_strName, SUBMIT_NODE_FOLDER);
    pFolder->m_bFixed = pWork->m_bFixed;
    pTarget->InsertByRule(pFolder);
    c.made.nodes.push_back(pFolder);

    const CFreezeSource::CFolder attributes = c.source.Folder(pWork->m_nNodeId);
    // Stays 0 when the checklist is not wanted or could not be written, so the folder row names a
    // checklist only if its file was produced. A failed checklist shows its message but does not
    // stop the copy.
    int nChecklistId = 0;
    if (attributes.nChecklistId != 0 && c.pSubmission->m_nSubType == SUBMISSION_TYPE_SUBMISSION && c.bChecklistOn) {
        const std::string strChecklist = strPath + "/" + CHECKLIST_FILE_NAME;
        if (!pWork->WriteChecklistXml(strChecklist)) {
            ShowMessage(kE8134, MB_OK);
        } else {
            // As with files, a new folder's own entry already covers what lies in it.
            if (bExisted)
                c.made.diskObjects.push_back(strChecklist);
            nChecklistId = attributes.nChecklistId;
        }
    }
    c.writer.Node(nNodeId, pTarget->m_nNodeId, pFolder->m_strName,
                  pFolder->m_bFixed ? SUBMIT_TYPE_FIXED_FOLDER : SUBMIT_TYPE_SUBFOLDER);
    c.writer.Folder(nNodeId, attributes, nChecklistId);

    for (CNode* pChild = pWork->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pNode = static_cast<CProjectNode*>(pChild);
        if (!pNode->IsFile()) {
            if (!CopyFolder(static_cast<CProjectFolder*>(pNode), pFolder, c))
                return false;
        } else if (c.source.Mark(pNode->m_nNodeId) == c.nSubId) {
            if (!FreezeFile(static_cast<CProjectDoc*>(pNode), pFolder, strPath, !bExisted, c))
                return false;
        }
    }
    return true;
}

}  // namespace

void UndoSubmittedCopy(CSubmittedCopy& made)
{
    // Goes backwards because CopyFolder records a parent before its children: nested nodes and
    // paths are taken away before the ones that hold them.
    for (auto it = made.nodes.rbegin(); it != made.nodes.rend(); ++it)
        if (CNode* pNode = *it; pNode != nullptr && pNode->m_pParent != nullptr)
            pNode->m_pParent->RemoveChild(pNode);
    // A frozen copy may be a second name of its work file: its mode is left alone.
    for (auto it = made.diskObjects.rbegin(); it != made.diskObjects.rend(); ++it)
        DeleteTreeKeepingFileModes(*it);
    // Emptying the record makes a second call harmless.
    made = CSubmittedCopy();
}

// Returns true also when there is nothing to copy, and false for a null target or any failure. It
// does not clean up itself: after false, made holds what was already created and the caller is
// expected to pass it to UndoSubmittedCopy.
bool CProjectFolder::CopyToSubmittedArea(CSubmissionFolder* pTarget, CSubmittedCopy& made)
{
    if (pTarget == nullptr)
        return false;
    // Only the files of the submission being frozen go; another's marks stay.
    CSubmission* pSubmission = SubmissionOf(pTarget);
    const int nSubId = pSubmission != nullptr ? pSubmission->m_nNodeId : 0;
    if (nSubId <= 0)
        return true;
    CAppConfig& config = GetWorkConfig();
    const bool bBillingOn = config.IsBillingOn();
    try {
        CFreezeSource source(this, bBillingOn);
        // Checked before the writer is built, so a folder without marked files costs neither the
        // read of the used ids nor the prepared statements.
        if (!source.HasFilesMarkedWith(this, nSubId))
            return true;
        CFreezeWriter writer(DocDatabase());
        CFreezeContext context{source, writer, made, pSubmission, nSubId, bBillingOn, config.IsChecklistOn()};
        return CopyFolder(this, pTarget, context);
    } catch (const std::exception&) {
        // The table's message has been shown.
        return false;
    }
}
