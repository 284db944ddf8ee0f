#include "ProjectManager.h"

#include "DbAccess.h"
#include "NodeIdAllocator.h"
#include "PalodinDoc.h"
#include "ProjectDoc.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Utility.h"

#include <set>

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
    CWorkFileList files;
    GetFiles(files, true, WORK_FILES_ALL);
    for (CProjectDoc* pFile : files) {
        const bool bOld = pFile->IsUpToDate();
        const bool bCurrent = pFile->IsTemplateCurrent();
        pFile->SetUpToDate(bCurrent);
        if (bOld != bCurrent)
            UpdateWorkViews(HINT_WORK_NODE_CHANGED, pFile);
    }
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
    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (CProjectDoc* pFile : files)
        paths.push_back(pFile->GetPath(true));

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

    for (std::size_t i = 0; i < files.size(); ++i) {
        SetFileReadOnly(paths[i], false);
        const auto* pFolder = static_cast<const CProjectFolder*>(files[i]->m_pParent);
        if (pFolder != nullptr && pFolder->FileExists(files[i]->m_strFileName + ".ent") &&
            ShowMessage("Signed file already exists, do you want to overwrite?", MB_OKCANCEL | MB_ICONQUESTION) !=
                IDOK)
            return false;
    }

    // No signer component is installed with the suite yet.
    ShowMessage("Please install the Netrust Digital Signer to proceed.", MB_OK);
    return false;
}

bool CProjectManager::ExtractOriginalFile(CProjectDoc*, bool)
{
    // Extracting the original of a signed file needs the signer too.
    return false;
}
