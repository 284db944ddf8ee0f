/*
 * Holds the two template trees of a document, the published one and the one still to be published,
 * and keeps their local form copies in order. LoadTrees makes the roots when needed and fills
 * them; clearing empties them but keeps the roots. Clearing downloads takes two steps:
 * ClearDownloadedTemplates removes rows and lists files, and after its commit the caller passes
 * that list to RemoveLocalFiles. The index at the end is a snapshot of form names and revisions,
 * built from the trees and one query, and does not follow later changes.
 */
#include "TemplateArea.h"

#include "AppConfig.h"
#include "DbAccess.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "StringUtil.h"
#include "TemplateForm.h"

namespace {

// The configuration whose switches the area reads: the document's, else one of
// its own (the switches come from the document's database either way).
CAppConfig& ConfigOf(CPalodinDoc* pDoc)
{
    if (pDoc != nullptr)
        return pDoc->GetConfig();
    // Created at the first call without a document and shared by all such calls from then on.
    static CAppConfig config;
    return config;
}

// Every form of the tree, depth first in child order.
template <class Visit>
void ForEachForm(CTemplate* pRoot, Visit&& visit)
{
    // The tree to be published need not exist, so a null root simply has no forms.
    if (pRoot == nullptr)
        return;
    CTemplateFormList forms;
    pRoot->CollectForms(forms, TEMPLATE_FORMS_ALL);
    for (CTemplateForm* pForm : forms)
        visit(*pForm);
}

} // namespace

CTemplateFormGroup::CTemplateFormGroup(int nNodeId, std::string strName, int nNodeType)
    : CTemplateNode(nNodeId, std::move(strName), true, nNodeType)
{
}

// ---- CTemplateArea -----------------------------------------------------------------

CTemplateArea::CTemplateArea(CPalodinDoc* pDoc) : m_pDoc(pDoc)
{
}

// The area owns both roots; one that was never made is null, which delete accepts.
CTemplateArea::~CTemplateArea()
{
    delete m_pTemplateRoot;
    delete m_pPublishRoot;
}

CPalodinDoc* CTemplateArea::GetDocument() const
{
    if (m_pDoc != nullptr)
        return m_pDoc;
    CPalodinApp* pApp = GetPalodinApp();
    return pApp != nullptr ? pApp->GetDocument() : nullptr;
}

CTemplate* CTemplateArea::MakeRoot(const char* pszName, bool bPublish)
{
    auto* pRoot = new CTemplate(0, pszName, TEMPLATE_NODE_ROOT);
    pRoot->m_bPublish = bPublish;
    pRoot->m_pDoc = GetDocument();
    return pRoot;
}

// Existing roots are reused, so pointers to them stay valid over a reload. With publishing
// switched off the second tree is neither made nor reloaded.
bool CTemplateArea::LoadTrees()
{
    if (m_pTemplateRoot == nullptr)
        m_pTemplateRoot = MakeRoot("Template Area", false);
    m_pTemplateRoot->LoadTemplateChildren(false);
    if (ConfigOf(GetDocument()).IsFormPublishOn()) {
        if (m_pPublishRoot == nullptr)
            m_pPublishRoot = MakeRoot("To_be_published", true);
        m_pPublishRoot->LoadTemplateChildren(true);
    }
    return true;
}

void CTemplateArea::ClearTrees()
{
    for (CTemplate* pRoot : {m_pTemplateRoot, m_pPublishRoot}) {
        if (pRoot == nullptr)
            continue;
        delete pRoot->m_pFirstChild;
        // The root outlives its children, so the pointer must not be left on freed nodes.
        pRoot->m_pFirstChild = nullptr;
    }
}

// A tree that does not exist counts as done. A failure in the first tree ends the call before the
// second is tried.
bool CTemplateArea::UpdateLocalForms(const CDateTime& lastUpdate)
{
    if (m_pTemplateRoot != nullptr && !m_pTemplateRoot->UpdateLocalForms(lastUpdate))
        return false;
    return m_pPublishRoot == nullptr || m_pPublishRoot->UpdateLocalForms(lastUpdate);
}

bool CTemplateArea::RemoveLocalForms()
{
    if (m_pTemplateRoot != nullptr && !m_pTemplateRoot->RemoveLocalForms())
        return false;
    return m_pPublishRoot == nullptr || m_pPublishRoot->RemoveLocalForms();
}

// Runs inside the caller's transaction. After false the list may already hold some files, so it
// must not be used for removal then.
bool CTemplateArea::ClearDownloadedTemplates(CTemplateLocalFileList& filesToRemove)
{
    CPalodinDoc* pDoc = GetDocument();
    if (pDoc == nullptr)
        return false;
    // The local copies: their rows now, their files once the caller has
    // committed (a rollback must find them still there).
    for (CTemplate* pRoot : {m_pTemplateRoot, m_pPublishRoot}) {
        if (pRoot == nullptr)
            continue;
        CTemplateFormList forms;
        pRoot->CollectForms(forms, TEMPLATE_FORMS_LOCAL);
        for (CTemplateForm* pForm : forms) {
            std::string path;
            // The path is fetched while the form still has its local record.
            const bool bOnDisk = pForm->GetDiskPath(path);
            if (!pForm->DeleteLocalRecord())
                return false;
            if (bOnDisk)
                filesToRemove.push_back({path, pForm->m_strName});
            pForm->SetSelected(false);
            pDoc->UpdateAllViews(HINT_TEMPLATE_FORM_CHANGED, pForm);
        }
    }

    // Only after the walk above: the collected form pointers are dead from here on.
    ClearTrees();

    CAppConfig& config = ConfigOf(pDoc);
    // Tables of optional features are added only if their switch is on.
    std::vector<const char*> tables{"ZU_TemplateArea"};
    if (config.IsFormPublishOn())
        tables.push_back("ZU_TEMPLATEAREA_Publish");
    tables.push_back("ZU_TemplateFolder");
    tables.push_back("ZU_Form");
    if (config.IsRecipientOn())
        tables.push_back("ZU_Form_RecipientAssign");
    for (const char* table : tables)
        if (!pDoc->DeleteTableRows(table, 0))
            return false;

    if (config.IsChecklistOn()) {
        // The checklist assignments of template folders that the synchronisation brought.
        return AccessTableQuietly(false, [&] {
            DocDatabase().Execute("DELETE FROM ZU_FOLDER_CHECKLISTASSIGN WHERE TYPE=1 AND SYNC_STATUS=0");
            return true;
        });
    }
    return true;
}

bool CTemplateArea::RemoveLocalFiles(const CTemplateLocalFileList& files)
{
    const CPalodinDoc* pDoc = GetDocument();
    // One file that cannot be removed does not stop the others; each failure gets its own message.
    bool bAllGone = true;
    for (const CTemplateLocalFile& file : files) {
        if (file.strPath.empty() || (pDoc != nullptr && RemoveLocalFormFile(pDoc->m_strTemplateFolder, file.strPath)))
            continue;
        ShowMessage(StrFormat("E8506 - Unable to remove file '%s'.", file.strFormName.c_str()), MB_OK);
        bAllGone = false;
    }
    return bAllGone;
}

// ---- CTemplateFormIndex ------------------------------------------------------------

CTemplateFormIndex::CTemplateFormIndex(const CTemplateArea& area)
{
    // Each form's name and revision, the first row of each form as its own
    // look-up would find it, in one statement.
    std::unordered_map<int, std::pair<std::string, int>> rows;
    // The first row by rowid wins, as try_emplace leaves an existing entry alone: rows 7/Order/3
    // and 7/Order/5 give form 7 the revision 3.
    m_bValid = AccessTable("ZU_Form", false, [&] {
        for (const CDbRow& row : DocDatabase().Query("SELECT FORM_NODEID, FORM_NAME, URI FROM ZU_Form ORDER BY rowid"))
            rows.try_emplace(static_cast<int>(row[0].AsInteger()), row[1].AsText(),
                             static_cast<int>(row[2].AsInteger()));
        return true;
    });
    // The maps stay empty after a failed read, so IsCurrent then says false for every name but the
    // empty one.
    if (!m_bValid)
        return;
    auto fill = [&](CTemplate* pRoot, CRevisionMap& map) {
        ForEachForm(pRoot, [&](CTemplateForm& form) {
            auto it = rows.find(form.m_nNodeId);
            // A form without a row is left out and so never counts as current. If two forms of a
            // tree share a name apart from case, the first in tree order is kept.
            if (it != rows.end())
                map.try_emplace(ToLower(it->second.first), it->second.second);
        });
    };
    fill(area.m_pTemplateRoot, m_published);
    // The map is created even for a tree without forms; an unset one means that there is no such
    // tree.
    if (area.m_pPublishRoot != nullptr)
        fill(area.m_pPublishRoot, m_toBePublished.emplace());
}

// With Order at revision 3 in the published tree and 4 in the other, "ORDER" with 4 is current,
// but not if bPublishedOnly is set. The revision must match exactly; a higher one does not count.
bool CTemplateFormIndex::IsCurrent(const std::string& strFormName, int nUri, bool bPublishedOnly) const
{
    if (strFormName.empty())
        return true;
    const std::string key = ToLower(strFormName);
    if (auto it = m_published.find(key); it != m_published.end() && it->second == nUri)
        return true;
    if (bPublishedOnly || !m_toBePublished)
        return false;
    auto it = m_toBePublished->find(key);
    return it != m_toBePublished->end() && it->second == nUri;
}
