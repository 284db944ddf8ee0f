/*
 * Builds the template tree from the node table, derives disk paths from it and runs the bulk work
 * on local copies. Loading creates the nodes from one read; the folder and file names that make up
 * a path are read from their own tables when the path is asked for. Path requests run through
 * BuildPath, and GetDiskPath adds the check against the template folder. Removing and updating
 * local copies first collect the forms and then handle them one by one, telling the views about
 * those that changed. A node finds its root by climbing its parents, so it has a path only while
 * it is linked into a tree.
 */
#include "TemplateNode.h"

#include "AppConfig.h"
#include "DbAccess.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "TemplGroup.h"
#include "TemplateArea.h"
#include "TemplateForm.h"
#include "Utility.h"

#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

const char* const kFolderTable = "ZU_TemplateFolder";
const char* const kFolderFields[] = {"FOLDER_NAME", "CHECKABLE", "CREATABLE", "EXPAND"};

// One row of the node table, copied out because the nodes are built after the recordset is closed.
struct CTemplateRow {
    int nNodeId = 0;
    std::string strName;
    std::string strType;
};

// The own part a node adds to its parent's path; false when it cannot stand
// as one path component there.
bool GetOwnPathPart(const CTemplateNode& node, const CTemplate& root, bool bTopLevel, std::string& part)
{
    // The casts below rely on the node type matching the class; LoadTemplateChildren keeps to this
    // by creating each class with its own type.
    switch (node.m_nNodeType) {
    case TEMPLATE_NODE_FOLDER:
        part = static_cast<const CTemplateFolder&>(node).GetFolderName();
        // The tree to be published lives in that folder of the template folder.
        if (bTopLevel && !root.m_bPublish && EqualsNoCase(part, TO_BE_PUBLISHED_FOLDER))
            return false;
        return IsSafePathComponent(part);
    case TEMPLATE_NODE_FORM:
        part = static_cast<const CTemplateForm&>(node).GetFileName();
        return IsSafePathComponent(part);
    case TEMPLATE_NODE_GROUP:
        // A form group has no disk object of its own: its path is its folder's.
        part.clear();
        // Only a leaf group has a path. For a node hung below a group the climb passes through
        // that group, so the node gets no path either.
        return node.m_pFirstChild == nullptr;
    default:
        // BuildPath stops at the root without putting it into the chain, so this branch is left
        // for types outside the known ones.
        return false;
    }
}

// The path of a node, or false when it has none (see GetPath).
bool BuildPath(const CTemplateNode& node, bool bFull, std::string& path)
{
    // Filled from the node upwards, without the root, and read backwards below so that the path
    // begins at the top level.
    std::vector<const CTemplateNode*> chain;
    const CTemplate* pRoot = nullptr;
    for (const CNode* p = &node; p != nullptr; p = p->m_pParent) {
        // A node of another kind on the way up means that this is not a template tree, and there
        // is no path.
        const auto* pNode = dynamic_cast<const CTemplateNode*>(p);
        if (pNode == nullptr)
            return false;
        if (pNode->m_nNodeType == TEMPLATE_NODE_ROOT) {
            pRoot = dynamic_cast<const CTemplate*>(pNode);
            break;
        }
        chain.push_back(pNode);
    }
    // Reached with null when the climb ended without a root, as for a detached node, or when the
    // node marked as root is not a CTemplate.
    if (pRoot == nullptr)
        return false;

    path.clear();
    if (bFull) {
        const CPalodinDoc* pDoc = GetTemplateDocument(pRoot);
        // With an empty template folder the path would start at the working directory or at the
        // file system's root, so there is none.
        if (pDoc == nullptr || pDoc->m_strTemplateFolder.empty())
            return false;
        path = pDoc->m_strTemplateFolder;
        if (pRoot->m_bPublish)
            path += std::string("/") + TO_BE_PUBLISHED_FOLDER;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        std::string part;
        if (!GetOwnPathPart(**it, *pRoot, it == chain.rbegin(), part))
            return false;
        // The first part of a relative path gets no slash before it: folder A and file b.frm give
        // "A/b.frm", or "/t/A/b.frm" in full with the template folder "/t". A form group's empty
        // part leaves its folder's path with a slash at the end.
        path = path.empty() ? part : path + "/" + part;
    }
    return true;
}

void UpdateTemplateViews(const CNode* pNode, int nHint, CNode* pObject)
{
    if (CPalodinDoc* pDoc = GetTemplateDocument(pNode))
        pDoc->UpdateAllViews(nHint, pObject);
}

} // namespace

CPalodinDoc* GetTemplateDocument(const CNode* pNode)
{
    // Climbs to the topmost node, which may be the root of a template tree or of a template-group
    // tree. A top that is neither, or a root without a document, falls through to the
    // application's document.
    const CNode* pTop = pNode;
    while (pTop != nullptr && pTop->m_pParent != nullptr)
        pTop = pTop->m_pParent;
    if (const auto* pRoot = dynamic_cast<const CTemplate*>(pTop); pRoot != nullptr && pRoot->m_pDoc != nullptr)
        return pRoot->m_pDoc;
    if (const auto* pRoot = dynamic_cast<const CTemplGroupRoot*>(pTop); pRoot != nullptr && pRoot->m_pDoc != nullptr)
        return pRoot->m_pDoc;
    CPalodinApp* pApp = GetPalodinApp();
    return pApp != nullptr ? pApp->GetDocument() : nullptr;
}

// ---- CTemplateNode ---------------------------------------------------------------

CTemplateNode::CTemplateNode(int nNodeId, std::string strName, bool bDocument, int nNodeType)
    : CNode(nNodeId, std::move(strName), bDocument), m_nNodeType(nNodeType)
{
}

std::string CTemplateNode::GetPath(bool bFull) const
{
    std::string path;
    // BuildPath can fail with part of the path already written, so its output is used only on
    // success.
    return BuildPath(*this, bFull, path) ? path : std::string();
}

bool CTemplateNode::GetDiskPath(std::string& strPath) const
{
    const CPalodinDoc* pDoc = GetTemplateDocument(this);
    if (pDoc == nullptr)
        return false;
    std::string path;
    // GetPath checks the names alone; here the finished path must also lie under the template
    // folder. strPath is assigned only on success, so a caller's string is otherwise untouched.
    if (!BuildPath(*this, true, path) || path.empty() || !IsUnderRoot(pDoc->m_strTemplateFolder, path))
        return false;
    strPath = path;
    return true;
}

bool CTemplateNode::ExistsOnDisk() const
{
    std::string path;
    std::error_code ec;
    // fs::exists follows links, so a link without its target counts as missing, and so does a path
    // that cannot be examined.
    return GetDiskPath(path) && fs::exists(path, ec);
}

void CTemplateNode::LoadTemplateChildren(bool bPublish)
{
    // The active rows are read once for the whole load and grouped by parent,
    // in the order of the table's sort.
    std::unordered_map<int, std::vector<CTemplateRow>> children;
    const bool bRead = AccessTable(bPublish ? "ZU_TemplateArea_Publish" : "ZU_TemplateArea", false, [&] {
        CTemplateareaDaoRecordset rs(&DocDatabase());
        rs.m_bPublish = bPublish;
        // Rows below an inactive folder are read and grouped but not built, since no node with
        // their parent's id is ever reached.
        rs.SetFilter("Status=?", "A");
        rs.m_strSort = "SORT_ORDER,Name";
        rs.Open();
        for (; !rs.IsEOF(); rs.MoveNext())
            children[rs.m_PARENT_NODEID].push_back({rs.m_NODE_ID, Trim(rs.m_NAME), rs.m_NODE_TYPE});
        return true;
    });
    // A failed read leaves the tree as it was.
    if (!bRead)
        return;

    // Each id once: a row naming itself or a node below it as its parent would
    // otherwise be loaded again and again.
    std::unordered_set<int> taken;
    // This node and those above it count as taken from the start, so no row can bring one of them
    // in again below itself.
    for (const CNode* p = this; p != nullptr; p = p->m_pParent)
        taken.insert(p->m_nNodeId);
    // Without recursion, so a deep chain of folders cannot exhaust the stack:
    // all children of a node first, then each folder among them in turn.
    std::vector<CTemplateNode*> pending{this};
    while (!pending.empty()) {
        CTemplateNode* pParent = pending.back();
        pending.pop_back();
        auto it = children.find(pParent->m_nNodeId);
        if (it == children.end())
            continue;
        std::vector<CTemplateNode*> folders;
        for (const CTemplateRow& row : it->second) {
            CTemplateNode* pNode = nullptr;
            if (EqualsNoCase(row.strType, TEMPLATE_TYPE_FOLDER))
                pNode = new CTemplateFolder(row.nNodeId, row.strName, TEMPLATE_NODE_FOLDER);
            else if (EqualsNoCase(row.strType, TEMPLATE_TYPE_FORM))
                pNode = new CTemplateForm(row.nNodeId, row.strName, TEMPLATE_NODE_FORM);
            else if (EqualsNoCase(row.strType, TEMPLATE_TYPE_GROUP))
                pNode = new CTemplateFormGroup(row.nNodeId, row.strName, TEMPLATE_NODE_GROUP);
            else
                continue;
            // The new node is not linked yet, so it has to be deleted here. With folder 5 under 0
            // and a second row placing 5 under 5, the second finds the id taken and is dropped.
            // Rows of an unknown type were skipped earlier and do not use up their id.
            if (!taken.insert(row.nNodeId).second) {
                delete pNode;
                continue;
            }
            pParent->InsertByRule(pNode);
            // Only folders are expanded, so rows whose parent is a form or a form group stay out
            // of the tree.
            if (pNode->m_nNodeType == TEMPLATE_NODE_FOLDER)
                folders.push_back(pNode);
        }
        // Added in reverse because the vector is used as a stack: for folders A and B, A ends on
        // top and its whole subtree is built before B's. Of two rows with the same id, the one met
        // first in this order is kept.
        pending.insert(pending.end(), folders.rbegin(), folders.rend());
    }
}

// ---- CTemplateFolder ---------------------------------------------------------------

CTemplateFolder::CTemplateFolder(int nNodeId, std::string strName, int nNodeType)
    : CTemplateNode(nNodeId, std::move(strName), false, nNodeType)
{
}

bool CTemplateFolder::EnsureFolderExists()
{
    std::string path;
    if (!GetDiskPath(path))
        return false;
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return true;
    // Something else standing at the folder's place is not the folder.
    return CreateDirectoryPath(path) && fs::is_directory(path, ec);
}

void CTemplateFolder::CollectForms(CTemplateFormList& list, int nFilter)
{
    std::vector<CNode*> pending;
    if (m_pFirstChild != nullptr)
        pending.push_back(m_pFirstChild);
    while (!pending.empty()) {
        CNode* pNode = pending.back();
        pending.pop_back();
        // The sibling is pushed before the children, so the children come off the stack first.
        // Folder A holding form x, followed by form y, yields x and then y.
        if (pNode->m_pNextSibling != nullptr)
            pending.push_back(pNode->m_pNextSibling);
        auto* pTemplateNode = static_cast<CTemplateNode*>(pNode);
        if (pTemplateNode->IsFolder()) {
            if (pNode->m_pFirstChild != nullptr)
                pending.push_back(pNode->m_pFirstChild);
            continue;
        }
        if (!pTemplateNode->IsForm())
            continue;
        auto* pForm = static_cast<CTemplateForm*>(pTemplateNode);
        bool bTake = false;
        switch (nFilter) {
        case TEMPLATE_FORMS_ALL:
            bTake = true;
            break;
        case TEMPLATE_FORMS_LOCAL:
            // HasLocalCopy opens the local table for each form visited, so any filter but
            // TEMPLATE_FORMS_ALL costs at least one table access per form.
            bTake = pForm->HasLocalCopy();
            break;
        case TEMPLATE_FORMS_NOT_LOCAL:
            bTake = !pForm->HasLocalCopy();
            break;
        case TEMPLATE_FORMS_MARKED:
            // The mark is read only for a form without a local copy; a marked form that already
            // has one is not taken.
            bTake = !pForm->HasLocalCopy() && pForm->IsSelected();
            break;
        // An unknown filter takes no form.
        default:
            break;
        }
        if (bTake)
            list.push_back(pForm);
    }
}

bool CTemplateFolder::GetFieldValue(const std::string& strColumn, CFieldValue& value) const
{
    return AccessTable(kFolderTable, false, [&] {
        CTemplateFolderDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        if (rs.IsEOF())
            return false;
        GetListedField(rs, kFolderFields, strColumn, value);
        return true;
    });
}

bool CTemplateFolder::SetFieldValue(const std::string& strColumn, const CFieldValue& value)
{
    return AccessTable(kFolderTable, false, [&] {
        CTemplateFolderDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        if (rs.IsEOF())
            return false;
        SetListedField(rs, kFolderFields, strColumn, value);
        return true;
    });
}

std::string CTemplateFolder::GetFolderName() const
{
    // Read anew on each call, so building a path costs one table access for each folder on the
    // way.
    CFieldValue value;
    GetFieldValue("FOLDER_NAME", value);
    return value.GetText();
}

bool CTemplateFolder::GetExpand() const
{
    CFieldValue value;
    GetFieldValue("EXPAND", value);
    return value.GetBool();
}

bool CTemplateFolder::GetCreatable() const
{
    CFieldValue value;
    GetFieldValue("CREATABLE", value);
    return value.GetBool();
}

bool CTemplateFolder::GetCheckable() const
{
    CFieldValue value;
    GetFieldValue("CHECKABLE", value);
    return value.GetBool();
}

void CTemplateFolder::SetExpand(bool bExpand)
{
    SetFieldValue("EXPAND", CFieldValue::Bool(bExpand));
}

int CTemplateFolder::GetFolderDefinitionId() const
{
    if (m_nNodeType == TEMPLATE_NODE_ROOT)
        return 0;
    return AccessTable("ZU_FOLDER", 0, [&] {
        CFolderDaoRecordset rs(&DocDatabase());
        rs.SetFilter("ORG_TEMPLATEFOLDER_ID=? and STATUS=? and SYNC_STATUS=0", m_nNodeId, "A");
        rs.Open();
        // Should several definitions match, the first row read counts.
        return rs.IsEOF() ? 0 : rs.m_FOLDER_NODEID;
    });
}

CTemplateForm* CTemplateFolder::FindFormByName(const std::string& strFormName)
{
    if (m_pFirstChild == nullptr)
        return nullptr;
    // The form names are read in one statement rather than one per form visited.
    std::unordered_map<int, std::string> names;
    const bool bRead = AccessTable("ZU_Form", false, [&] {
        // try_emplace keeps the first name seen for an id, so with several rows the one with the
        // lowest rowid decides.
        for (const CDbRow& row : DocDatabase().Query("SELECT FORM_NODEID, FORM_NAME FROM ZU_Form ORDER BY rowid"))
            names.try_emplace(static_cast<int>(row[0].AsInteger()), row[1].AsText());
        return true;
    });
    // A failed read returns the same nullptr as a name that was not found.
    if (!bRead)
        return nullptr;
    std::vector<CNode*> pending{m_pFirstChild};
    while (!pending.empty()) {
        CNode* pNode = pending.back();
        pending.pop_back();
        if (pNode->m_pNextSibling != nullptr)
            pending.push_back(pNode->m_pNextSibling);
        auto* pTemplateNode = static_cast<CTemplateNode*>(pNode);
        // Unlike CollectForms, the walk goes into any node that is not a form and has children. A
        // form whose id has no ZU_Form row does not match, even when the name looked for is empty.
        if (pTemplateNode->IsForm()) {
            auto it = names.find(pNode->m_nNodeId);
            if (it != names.end() && EqualsNoCase(it->second, strFormName))
                return static_cast<CTemplateForm*>(pTemplateNode);
        } else if (pNode->m_pFirstChild != nullptr) {
            pending.push_back(pNode->m_pFirstChild);
        }
    }
    return nullptr;
}

// ---- CTemplate ---------------------------------------------------------------------

CTemplate::CTemplate(int nNodeId, std::string strName, int nNodeType)
    : CTemplateFolder(nNodeId, std::move(strName), nNodeType)
{
}

bool CTemplate::RemoveLocalForms()
{
    CTemplateFormList forms;
    // The list is complete before the first row is deleted, so the deletions cannot change which
    // forms are visited.
    CollectForms(forms, TEMPLATE_FORMS_LOCAL);
    for (CTemplateForm* pForm : forms) {
        // The row goes first: a file left without its row is replaced by the
        // next download, while a row left without its file would claim a copy
        // that is gone.
        if (!pForm->DeleteLocalRecord())
            return false;
        if (!pForm->DeleteDiskFile()) {
            // The local row is already gone at this point, so the views must be told even though
            // the run stops here.
            UpdateTemplateViews(this, HINT_TEMPLATE_FORM_CHANGED, pForm);
            return false;
        }
        pForm->SetSelected(false);
        UpdateTemplateViews(this, HINT_TEMPLATE_FORM_CHANGED, pForm);
    }
    return true;
}

bool CTemplate::UpdateLocalForms(const CDateTime& lastUpdate)
{
    CTemplateFormList forms;
    // Only forms with a local row are considered; one that was never downloaded is not fetched
    // here, even when it is marked.
    CollectForms(forms, TEMPLATE_FORMS_LOCAL);
    // A local revision of 3 against the service's 5 is fetched again; 5 against 5 is skipped as
    // long as the file is there.
    for (CTemplateForm* pForm : forms) {
        // A copy whose file is gone (a rename the synchronisation could not
        // finish) is fetched again like an outdated one.
        if (pForm->IsLocalUpToDate() && pForm->ExistsOnDisk())
            continue;
        // Download shows its own message first, so the user sees that one and then E8201. Forms
        // fetched earlier in the loop keep their new copies, because each download commits by
        // itself.
        if (!pForm->Download(lastUpdate)) {
            ShowMessage("E8201 - Unable to download and synchronize local forms.", MB_OK);
            return false;
        }
        UpdateTemplateViews(this, HINT_TEMPLATE_FORM_CHANGED, pForm);
    }
    return true;
}
