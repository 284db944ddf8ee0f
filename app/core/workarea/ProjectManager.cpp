#include "ProjectManager.h"

#include "AppConfig.h"
#include "BinLibrary.h"
#include "CodeFile.h"
#include "Database.h"
#include "DbAccess.h"
#include "DigitalSigner.h"
#include "NodeIdAllocator.h"
#include "PalodinDoc.h"
#include "ProjectDoc.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Utility.h"
#include "templates/TemplateArea.h"
#include "Zefsig32.h"

#include <set>
#include <unordered_map>

namespace {

struct CAreaRow {
    int nNodeId = 0;
    int nParentNodeId = 0;
    std::string strName;
    std::string strType;
};

const char* const kUndeleteClash =
    "E8537 - A folder or file whose name is same as the node to be undeleted already exist.\n"
    "Unable to continue with undelete operation.";

}  // namespace

CProjectManager::CProjectManager(CPalodinDoc*, int nNodeId, std::string strName)
    : CProjectFolder(nNodeId, std::move(strName), WORK_NODE_ROOT)
{
    m_bFixed = true;
}

CProjectManager::~CProjectManager()
{
    m_clipboardNodes.clear();
}

bool CProjectManager::Refresh()
{
    // A reload replaces what was loaded before; nothing may stay twice.
    m_clipboardNodes.clear();
    m_nClipboardState = 0;
    delete m_pFirstChild;
    m_pFirstChild = nullptr;
    LoadChildren();
    return true;
}

int CProjectManager::GetNextNodeId()
{
    return FindFreeWorkareaNodeId();
}

void CProjectManager::PurgeDeletedNodes()
{
    // The rows are read once per pass (not once per row), and the passes go on
    // until none is left, so a purge of many rows stays linear.
    for (;;) {
        std::vector<CAreaRow> rows;
        const bool bRead = AccessTableQuietly(false, [&] {
            CWorkareaDaoRecordset rs(&DocDatabase());
            rs.SetFilter("DELETED=1");
            rs.Open();
            for (; !rs.IsEOF(); rs.MoveNext())
                rows.push_back({rs.m_NODE_ID, rs.m_PARENT_NODEID, rs.m_NAME, rs.m_NODE_TYPE});
            return true;
        });
        if (!bRead || rows.empty())
            return;
        for (const CAreaRow& row : rows) {
            CProjectFolder::PurgeNodeRecords(row.nNodeId, row.strName, row.strType);
            const bool bDeleted = AccessTableQuietly(false, [&] {
                DocDatabase().Execute("DELETE FROM ZU_WORKAREA WHERE NODE_ID=? AND DELETED=1", {row.nNodeId});
                return true;
            });
            if (!bDeleted)
                return;
        }
    }
}

namespace {

CProjectNode* Undelete(CProjectManager& root, const std::string& strName, int nNodeId, int nParentNodeId,
                       const std::string& strNodeType, std::set<int>& pending)
{
    if (CNode* pExisting = root.FindNode(nNodeId); pExisting != nullptr && nNodeId != 0)
        return static_cast<CProjectNode*>(pExisting);

    CNode* pParentNode = root.FindNode(nParentNodeId);
    if (pParentNode == nullptr) {
        // A chain of deleted ancestors comes back from the top down.
        if (pending.contains(nParentNodeId))
            return nullptr;
        CAreaRow parentRow;
        const bool bFound = AccessTableQuietly(false, [&] {
            CWorkareaDaoRecordset rs(&DocDatabase());
            rs.SetFilter("NODE_ID=? and DELETED=1", nParentNodeId);
            rs.Open();
            if (rs.IsEOF())
                return false;
            parentRow = {rs.m_NODE_ID, rs.m_PARENT_NODEID, rs.m_NAME, rs.m_NODE_TYPE};
            return true;
        });
        if (!bFound)
            return nullptr;
        pending.insert(nNodeId);
        pParentNode = Undelete(root, parentRow.strName, parentRow.nNodeId, parentRow.nParentNodeId,
                               parentRow.strType, pending);
        pending.erase(nNodeId);
        if (pParentNode == nullptr)
            return nullptr;
    }
    auto* pParentWork = static_cast<CProjectNode*>(pParentNode);
    if (pParentWork->IsFile())
        return nullptr;
    auto* pParent = static_cast<CProjectFolder*>(pParentWork);

    CProjectNode* pNode = nullptr;
    if (strNodeType == WORK_TYPE_FILE) {
        auto* pFile = new CProjectDoc(nNodeId, strName);
        pFile->LoadFileRecord();
        if (pParent->FolderExists(strName) || pParent->FileExists(strName) || pParent->FileExists(pFile->m_strFileName)) {
            ShowMessage(kUndeleteClash, MB_OK);
            delete pFile;
            return nullptr;
        }
        pParent->InsertByRule(pFile);
        // The names come from the rows: a file whose path cannot be built from
        // them is not brought back, and nothing on disk is touched.
        const std::string strPath = pFile->GetDiskPath();
        if (strPath.empty()) {
            pParent->RemoveChild(pFile);
            return nullptr;
        }
        pFile->LoadDependId();
        if (!MoveDiskObject(GetParkedFilePath(nNodeId), strPath))
            ShowMessage("E8539 - Unable to undelete the file.", MB_OK);
        pNode = pFile;
    } else if (strNodeType == WORK_TYPE_FIXED_FOLDER || strNodeType == WORK_TYPE_SUBFOLDER) {
        if (pParent->FolderExists(strName) || pParent->FileExists(strName)) {
            ShowMessage(kUndeleteClash, MB_OK);
            return nullptr;
        }
        const std::string strParentPath = IsSafePathComponent(strName) ? pParent->GetPath(true) : std::string();
        if (strParentPath.empty()) {
            ShowTableAccessError("ZU_WORKAREA");
            return nullptr;
        }
        if (!CreateDirectoryPath(strParentPath + "/" + strName)) {
            ShowMessage("E8538 - Unable to undelete the directory.", MB_OK);
            return nullptr;
        }
        auto* pFolder = new CProjectFolder(nNodeId, strName, WORK_NODE_FOLDER);
        pFolder->m_bFixed = strNodeType == WORK_TYPE_FIXED_FOLDER;
        pParent->InsertByRule(pFolder);
        pNode = pFolder;
    } else {
        return nullptr;
    }
    UpdateWorkViews(HINT_WORK_NODE_INSERTED, pNode);
    return pNode;
}

}  // namespace

CProjectNode* CProjectManager::UndeleteNode(const std::string& strName, int nNodeId, int nParentNodeId,
                                            const std::string& strNodeType)
{
    std::set<int> pending;
    return Undelete(*this, strName, nNodeId, nParentNodeId, strNodeType, pending);
}

void CProjectManager::RefreshUpToDateFlags()
{
    CPalodinDoc* pDoc = GetWorkDocument();
    if (pDoc == nullptr || pDoc->m_pTemplateArea == nullptr)
        return;
    // One look-up of the template forms and one read of the files' template
    // columns serve every file: a look-up per file would cost files times forms.
    const CTemplateFormIndex index(*pDoc->m_pTemplateArea);
    if (!index.IsValid())
        return;
    CWorkFileList files;
    GetFiles(files, true, WORK_FILES_ALL);

    struct CFileRow {
        long long nRowId = 0;
        std::string strFormName;
        int nUri = 0;
        bool bUpToDate = false;
    };
    std::vector<CProjectDoc*> changed;
    const bool bStored = AccessTable("ZU_WORKFILE", false, [&] {
        CDatabase& db = DocDatabase();
        std::unordered_map<int, CFileRow> rows;
        for (const CDbRow& row : db.Query("SELECT rowid, NODE_ID, ORG_FILENAME, ORG_URI, UPTODATE FROM ZU_WORKFILE "
                                          "ORDER BY rowid"))
            rows.try_emplace(static_cast<int>(row[1].AsInteger()),
                             CFileRow{row[0].AsInteger(), row[2].AsText(), static_cast<int>(row[3].AsInteger()),
                                      row[4].AsInteger() != 0});
        // The new flags are stored together; the views hear of them after the commit.
        CTransaction transaction(db);
        for (CProjectDoc* pFile : files) {
            auto it = rows.find(pFile->m_nNodeId);
            const bool bOld = it != rows.end() && it->second.bUpToDate;
            const bool bCurrent = it == rows.end() || index.IsCurrent(it->second.strFormName, it->second.nUri, false);
            if (bOld == bCurrent)
                continue;
            if (it != rows.end())
                db.Execute("UPDATE ZU_WORKFILE SET UPTODATE=? WHERE rowid=?", {bCurrent, it->second.nRowId});
            changed.push_back(pFile);
        }
        transaction.Commit();
        return true;
    });
    if (!bStored)
        return;
    for (CProjectDoc* pFile : changed)
        UpdateWorkViews(HINT_WORK_NODE_CHANGED, pFile);
}

bool CProjectManager::SignOrExtractFiles(const CWorkFileList& files, bool bSign, bool bRemoveSigned)
{
    if (bSign)
        return SignFiles(files);
    bool bResult = false;
    for (CProjectDoc* pFile : files) {
        bResult = ExtractOriginalFile(pFile, bRemoveSigned);
        if (!bResult)
            break;
    }
    return bResult;
}

bool CProjectManager::SignFiles(const CWorkFileList& files)
{
    if (files.empty())
        return false;
    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (CProjectDoc* pFile : files) {
        paths.push_back(pFile->GetDiskPath());
        if (paths.back().empty())
            return false;
    }

    // The signer writes "<path>.ent" beside each file: no listed file may be
    // another's output.
    for (const std::string& pathI : paths)
        for (const std::string& pathJ : paths)
            if (EqualsNoCase(pathJ, pathI + ".ent")) {
                ShowMessage("The selected file \r\n" + pathI + ".ent" + "\r\nwill conflict with the output of \r\n" +
                                pathI + "\r\nPlease select the files individually.",
                            MB_OK);
                return false;
            }
    // The signed file may replace only an older signed file (a work file of
    // that name); refused before any question, and before anything changes.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto* pFolder = static_cast<const CProjectFolder*>(files[i]->m_pParent);
        CProjectDoc* pOld = nullptr;
        if (pFolder == nullptr || !pFolder->MayPlaceFile(files[i]->m_strFileName + ".ent", paths[i] + ".ent",
                                                         "Unable to sign the file.", pOld))
            return false;
    }

    for (std::size_t i = 0; i < files.size(); ++i) {
        SetFileReadOnly(paths[i], false);
        const auto* pFolder = static_cast<const CProjectFolder*>(files[i]->m_pParent);
        CProjectDoc* pOld = pFolder != nullptr ? pFolder->FindFile(files[i]->m_strFileName + ".ent") : nullptr;
        if (pOld == nullptr)
            continue;
        if (ShowMessage("Signed file already exists, do you want to overwrite?", MB_OKCANCEL | MB_ICONQUESTION) !=
            IDOK)
            return false;
        // The signed copy of an outstanding submission is not replaced on disk.
        if (pOld->GetCurrentSub() != 0) {
            ShowMessage(StrFormat("E8522 - %s is readonly, unable to carry out any operation on it.",
                                  pOld->m_strName.c_str()),
                        MB_OK);
            return false;
        }
    }

    // What tells a signed archive is in the packaging library, opened at the
    // first signing; without it nothing is signed.
    const auto pfnIsEntFile = VARNEL_BIN_EXPORT(ZEFSIG32_LIBRARY_FILE, zefAfxIsEntFile);
    if (pfnIsEntFile == nullptr) {
        ReportMissingBinLibrary();
        return false;
    }
    std::unique_ptr<CDigitalSigner> pSigner = CreateDigitalSigner(GetSignerBinFolder());
    if (!pSigner) {
        ShowMessage(SIGNER_NOT_INSTALLED_TEXT, MB_OK);
        return false;
    }
    std::vector<std::string> signedPaths;
    signedPaths.reserve(paths.size());
    for (const std::string& path : paths)
        signedPaths.push_back(path + ".ent");
    std::string strResult;
    const bool bSigned = pSigner->SignFiles(paths, signedPaths, 1, strResult);
    pSigner.reset();
    // The signer has shown what went wrong.
    if (!bSigned || IsSignerErrorText(strResult))
        return false;

    bool bAll = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
        CProjectDoc* pFile = files[i];
        SetFileReadOnly(paths[i], false);
        // Only a signed archive takes the file's place: otherwise the file
        // keeps its name and rows.
        if (pfnIsEntFile(signedPaths[i].c_str()) == 0) {
            bAll = false;
            continue;
        }
        auto* pFolder = static_cast<CProjectFolder*>(pFile->m_pParent);
        if (CProjectDoc* pOld = pFolder->FindFile(pFile->m_strFileName + ".ent"); pOld != nullptr && pOld != pFile) {
            // Its file on disk is the new signed file already, unless its name
            // differs in case: then the older file goes from the disk too.
            const bool bOtherFile = pOld->m_strFileName != pFile->m_strFileName + ".ent";
            if (!pFolder->DeleteChild(pOld, false, true, bOtherFile, false, true, true, true, true)) {
                bAll = false;
                continue;
            }
        }
        // Both rows change together, or neither does.
        const std::string strOldName = pFile->m_strName;
        const std::string strOldFileName = pFile->m_strFileName;
        pFile->m_strName = pFile->m_strFileName + ".ent";
        pFile->m_strFileName = pFile->m_strName;
        bool bSaved = false;
        try {
            CTransaction transaction(DocDatabase());
            bSaved = pFile->SaveRecord(false) && pFile->SaveFileRecord(false);
            if (bSaved)
                transaction.Commit();
        } catch (const std::exception&) {
            bSaved = false;
        }
        if (!bSaved) {
            pFile->m_strName = strOldName;
            pFile->m_strFileName = strOldFileName;
            return false;
        }
        std::error_code ec;
        std::filesystem::remove(paths[i], ec);
        UpdateWorkViews(HINT_WORK_NODE_CHANGED, pFile);
    }
    return bAll;
}

bool CProjectManager::ExtractOriginalFile(CProjectDoc* pFile, bool bRemoveSigned)
{
    return pFile != nullptr && pFile->ExtractOriginalFile(bRemoveSigned, false);
}

std::string GetSignerBinFolder()
{
    // The document's own configuration names the folder it was opened in.
    const CPalodinDoc* pDoc = GetWorkDocument();
    const std::string& strAppPath = pDoc != nullptr ? pDoc->GetConfig().m_strAppPath : GetWorkConfig().m_strAppPath;
    return strAppPath + "/" + APP_BIN_FOLDER;
}
