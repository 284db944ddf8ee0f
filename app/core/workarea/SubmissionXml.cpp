// The work folders' and work files' elements of the submission manifest.
#include "AppConfig.h"
#include "Checklist.h"
#include "DbAccess.h"
#include "ManifestData.h"
#include "ProjectDoc.h"
#include "ProjectFolder.h"
#include "StringUtil.h"
#include "Utility.h"
#include "XmlUtility.h"
#include "submitted/Submission.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Points at the data the open CManifestScope set and does not own it; null while no scope is open.
CManifestData* g_pCurrent = nullptr;

// The lookups below return references, so an id without a row needs an empty value that outlives
// the call.
const std::string kEmpty;
const std::vector<std::string> kNoRecipients;

// Gathers the id of pNode and of all nodes below it. Siblings come out last first, which does no
// harm since the ids serve only as a set for the queries. pNode must not be null: it is
// dereferenced at once.
void CollectIds(const CNode* pNode, std::vector<int>& ids)
{
    // Without recursion: a deep folder tree must not exhaust the stack.
    std::vector<const CNode*> stack{pNode};
    while (!stack.empty()) {
        const CNode* p = stack.back();
        stack.pop_back();
        ids.push_back(p->m_nNodeId);
        for (const CNode* pChild = p->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
            stack.push_back(pChild);
    }
}

CXmlNode AppendText(CXmlDocument& doc, CXmlNode parent, const char* name, const std::string& text)
{
    CXmlNode element = doc.CreateElement(name);
    // An empty text still yields the element, just without content, so a reader of the manifest
    // finds the same tags for each file.
    if (!text.empty())
        element.SetText(text);
    // Handing back the appended node lets a caller nest the next element inside it, as the
    // recipients do.
    return parent.AppendChild(element);
}

// The manifest's file test: a file written for a check goes when it is selected
// (every file while the check boxes are off); the final manifest takes exactly
// the files marked with its submission.
bool FileGoes(const CManifestData& data, CProjectDoc* pFile, int nSubId, bool bForCheck)
{
    // The submission's id plays no part in a check. With the check boxes off, m_bSelected is not
    // looked at either.
    if (bForCheck)
        return !data.m_bCheckboxOn || pFile->m_bSelected;
    // A file without a ZU_WORKAREA row counts as submission 0, so it stays out of a submission
    // whose id is not 0.
    return data.CurrentSub(pFile->m_nNodeId) == nSubId;
}

// Tells whether a folder is worth an element at all. It uses the same FileGoes test as the folder
// writer, so a subfolder let in here has a file to show at some depth. The two must keep to one
// test, or empty folder elements would appear.
bool SubtreeHasFile(const CManifestData& data, const CProjectFolder* pFolder, int nSubId, bool bForCheck)
{
    std::vector<const CNode*> stack{pFolder};
    while (!stack.empty()) {
        const CNode* p = stack.back();
        stack.pop_back();
        for (CNode* pChild = p->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
            // The casts rely on everything below a folder being a CProjectNode; IsFile then
            // decides between file and folder.
            auto* pNode = static_cast<CProjectNode*>(pChild);
            if (!pNode->IsFile())
                stack.push_back(pNode);
            else if (FileGoes(data, static_cast<CProjectDoc*>(pNode), nSubId, bForCheck))
                return true;
        }
    }
    return false;
}

// The manifest data of the write in progress, or one read now for a writer
// called on its own.
CManifestData& DataFor(CProjectNode* pNode, std::optional<CManifestData>& local)
{
    // Inside a folder's write the children land here, so the tables are read once for the whole
    // tree and not again for each node.
    if (CManifestData* pData = CManifestData::Current())
        return *pData;
    // The data is built in the caller's optional, so the returned reference is good for as long as
    // the caller keeps that variable.
    local.emplace(std::vector<CProjectNode*>{pNode});
    return *local;
}

}  // namespace

// ---- CManifestData ------------------------------------------------------------------

CManifestData::CManifestData(const std::vector<CProjectNode*>& tops)
{
    CAppConfig& config = GetWorkConfig();
    // The three settings are copied once, so that one manifest is written under the same settings
    // from start to end.
    m_bCheckboxOn = config.IsWorkareaSelFileCheckboxOn();
    m_bBillingOn = config.IsBillingOn();
    m_bChecklistOn = config.IsChecklistOn();

    std::vector<int> ids;
    for (const CProjectNode* pTop : tops)
        if (pTop != nullptr)
            CollectIds(pTop, ids);
    // All ids travel as one JSON array bound to a single placeholder, which json_each unpacks into
    // rows. The statement stays the same for one node or thousands and does not run into SQLite's
    // limit on bound variables.
    const CDbParams nodes{JsonIdArray(ids)};
    CDatabase& db = DocDatabase();
    AccessTableOrThrow("ZU_WORKAREA", [&] {
        for (const CDbRow& row :
             db.Query("SELECT NODE_ID, CURRENT_SUB FROM ZU_WORKAREA WHERE NODE_ID IN (SELECT value FROM json_each(?))",
                      nodes))
            m_currentSub[static_cast<int>(row[0].AsInteger())] = static_cast<int>(row[1].AsInteger());
    });
    // try_emplace keeps the first row of a node and ignores later ones, so with ORDER BY rowid the
    // row with the lowest rowid wins. The bills and folders below follow the same rule, whereas
    // the submission ids above are overwritten by a later row.
    AccessTableOrThrow("ZU_WORKFILE", [&] {
        for (const CDbRow& row : db.Query("SELECT NODE_ID, ORG_FILENAME, ORG_FORM_TYPE FROM ZU_WORKFILE "
                                          "WHERE NODE_ID IN (SELECT value FROM json_each(?)) ORDER BY rowid",
                                          nodes))
            m_templates.try_emplace(static_cast<int>(row[0].AsInteger()), row[1].AsText(), row[2].AsText());
    });
    // Here a node keeps all its rows; their rowid order becomes the order of the recipient
    // elements.
    AccessTableOrThrow("ZU_RecipientAssign", [&] {
        for (const CDbRow& row : db.Query("SELECT NODE_ID, RCPT_ID FROM ZU_RecipientAssign WHERE TYPE=0 AND "
                                          "NODE_ID IN (SELECT value FROM json_each(?)) ORDER BY rowid",
                                          nodes))
            m_recipients[static_cast<int>(row[0].AsInteger())].push_back(row[1].AsText());
    });
    // With billing off the table is not touched, so a fault in it cannot stop the manifest, and
    // Bill finds nothing.
    if (m_bBillingOn)
        AccessTableOrThrow("ZU_BILL", [&] {
            for (const CDbRow& row : db.Query("SELECT NODE_ID, PAYMENT_AMOUNT, PAYMENT_MODE_CODE FROM ZU_BILL WHERE "
                                              "TYPE=0 AND NODE_ID IN (SELECT value FROM json_each(?)) ORDER BY rowid",
                                              nodes))
                m_bills.try_emplace(static_cast<int>(row[0].AsInteger()), row[1].AsReal(), row[2].AsText());
        });
    AccessTableOrThrow("ZU_WorkFolder", [&] {
        for (const CDbRow& row : db.Query("SELECT NODE_ID, ORIGINAL_NAME, CHECKLIST_ID FROM ZU_WorkFolder "
                                          "WHERE NODE_ID IN (SELECT value FROM json_each(?)) ORDER BY rowid",
                                          nodes))
            m_folders.try_emplace(static_cast<int>(row[0].AsInteger()), row[1].AsText(),
                                  static_cast<int>(row[2].AsInteger()));
    });
}

CManifestData* CManifestData::Current()
{
    return g_pCurrent;
}

int CManifestData::CurrentSub(int nNodeId) const
{
    const auto it = m_currentSub.find(nNodeId);
    return it != m_currentSub.end() ? it->second : 0;
}

const std::string& CManifestData::OrgFileName(int nNodeId) const
{
    const auto it = m_templates.find(nNodeId);
    return it != m_templates.end() ? it->second.first : kEmpty;
}

const std::string& CManifestData::OrgFormType(int nNodeId) const
{
    const auto it = m_templates.find(nNodeId);
    return it != m_templates.end() ? it->second.second : kEmpty;
}

const std::vector<std::string>& CManifestData::Recipients(int nNodeId) const
{
    const auto it = m_recipients.find(nNodeId);
    return it != m_recipients.end() ? it->second : kNoRecipients;
}

// On false both output arguments keep the values the caller gave them.
bool CManifestData::Bill(int nNodeId, double& dAmount, std::string& strModeCode) const
{
    const auto it = m_bills.find(nNodeId);
    if (it == m_bills.end())
        return false;
    dAmount = it->second.first;
    strModeCode = it->second.second;
    return true;
}

const std::string& CManifestData::OriginalName(int nNodeId) const
{
    const auto it = m_folders.find(nNodeId);
    return it != m_folders.end() ? it->second.first : kEmpty;
}

// 0 stands for no checklist, whether the folder has no row or its row holds 0.
int CManifestData::ChecklistId(int nNodeId) const
{
    const auto it = m_folders.find(nNodeId);
    return it != m_folders.end() ? it->second.second : 0;
}

// Scopes nest: each remembers the pointer it replaces and puts it back at its end, so they must
// end in the reverse order of their making. The data must outlive its scope.
CManifestScope::CManifestScope(CManifestData& data) : m_pPrevious(g_pCurrent)
{
    g_pCurrent = &data;
}

CManifestScope::~CManifestScope()
{
    g_pCurrent = m_pPrevious;
}

// ---- the writers -----------------------------------------------------------------------

bool CProjectFolder::WriteSubmissionXml(CXmlDocument& doc, CXmlNode& element, CSubmission* pSubmission,
                                        CProjectFolder* pTopFolder, bool bForCheck)
{
    if (pSubmission == nullptr)
        return false;
    try {
        // The data is declared before the scope and therefore destroyed after it; the other way
        // round the global pointer would briefly refer to data already gone.
        std::optional<CManifestData> local;
        CManifestData& data = DataFor(this, local);
        std::optional<CManifestScope> scope;
        // Publishes the data only if it was read here. The calls for the children below then find
        // it through Current().
        if (local)
            scope.emplace(*local);
        const int nSubId = pSubmission->m_nNodeId;

        CXmlNode folder = doc.CreateElement("submit_folder");
        AppendText(doc, folder, "name", m_strName);
        AppendText(doc, folder, "original_name", data.OriginalName(m_nNodeId));
        // Both groups are built detached and joined to the folder only after the loop, so files
        // come before subfolders however the children are mixed.
        CXmlNode group = doc.CreateElement("submit_group");
        CXmlNode folders = doc.CreateElement("submit_folder_group");
        for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
            auto* pNode = static_cast<CProjectNode*>(pChild);
            CXmlNode child;
            if (pNode->IsFile()) {
                if (!FileGoes(data, static_cast<CProjectDoc*>(pNode), nSubId, bForCheck))
                    continue;
                // pTopFolder is passed on unchanged, so a file several levels down still gets its
                // path from the listed folder. One child that fails ends the whole write.
                if (!pNode->WriteSubmissionXml(doc, child, pSubmission, pTopFolder, bForCheck))
                    return false;
                group.AppendChild(child);
            } else {
                if (!SubtreeHasFile(data, static_cast<CProjectFolder*>(pNode), nSubId, bForCheck))
                    continue;
                if (!pNode->WriteSubmissionXml(doc, child, pSubmission, pTopFolder, bForCheck))
                    return false;
                folders.AppendChild(child);
            }
        }
        // A group without children is left out altogether rather than written empty.
        if (group.FirstChild())
            folder.AppendChild(group);
        if (folders.FirstChild())
            folder.AppendChild(folders);

        const int nChecklistId = data.ChecklistId(m_nNodeId);
        // The checklist goes in only if the setting is on, the submission has this one type and
        // the folder names a checklist.
        if (data.m_bChecklistOn && pSubmission->m_nSubType == SUBMISSION_TYPE_SUBMISSION && nChecklistId != 0) {
            CChecklist checklist;
            LoadChecklist(checklist);
            if (!bForCheck) {
                // The final manifest names only the files that go with the submission.
                for (const auto& pItem : checklist.m_items)
                    std::erase_if(pItem->m_files,
                                  [&](CProjectDoc* pFile) { return data.CurrentSub(pFile->m_nNodeId) != nSubId; });
            }
            CXmlNode list;
            if (!checklist.WriteXml(doc, list, bForCheck ? 1 : 0))
                return false;
            folder.AppendChild(list);
        }
        // The caller's element is set only here, so a false return leaves it as it was.
        element = folder;
        return true;
    } catch (const std::exception&) {
        // The table's message has been shown.
        return false;
    }
}

bool CProjectDoc::WriteSubmissionXml(CXmlDocument& doc, CXmlNode& element, CSubmission* /*pSubmission*/,
                                     CProjectFolder* pTopFolder, bool bForCheck)
{
    try {
        // No scope is opened here: a file writes no child nodes that would look for the data.
        std::optional<CManifestData> local;
        CManifestData& data = DataFor(this, local);

        CXmlNode submit = doc.CreateElement("submit");
        AppendText(doc, submit, "file_id", StrFormat("%ld", static_cast<long>(m_nNodeId)));
        AppendText(doc, submit, "file_name", m_strName);
        AppendText(doc, submit, "file_descr", data.OrgFileName(m_nNodeId));
        AppendText(doc, submit, "file_comments", m_strRemarks);
        AppendText(doc, submit, "file_version", "1");
        AppendText(doc, submit, "file_size", StrFormat("%ld", static_cast<long>(GetFileLength(GetPath(true)))));
        AppendText(doc, submit, "form_type", data.OrgFormType(m_nNodeId));
        // The path below the listed folder, with the separator the service reads.
        std::string strPath = pTopFolder != nullptr ? GetNamePath(pTopFolder) : m_strName;
        // The listed folder's own name leads the path: for a file directly below Plans whose name
        // path is plan.pdf, the result is Plans\plan.pdf. Without a top folder the file name
        // stands alone.
        if (pTopFolder != nullptr)
            strPath = pTopFolder->m_strName + "\\" + strPath;
        AppendText(doc, submit, "file_path", strPath);
        double dAmount = 0.0;
        std::string strMode;
        // The two payment elements appear together or not at all.
        if (data.m_bBillingOn && data.Bill(m_nNodeId, dAmount, strMode)) {
            AppendText(doc, submit, "payment_amount", FormatPaymentAmount(dAmount));
            AppendText(doc, submit, "payment_mode_code", strMode);
        }
        // The full path on this disk is written for a check and kept out of the final manifest.
        if (bForCheck)
            AppendText(doc, submit, "file_full_path", GetPath(true));
        // The group is written even when the file has no recipients.
        CXmlNode recipients = AppendText(doc, submit, "recipient_group", std::string());
        // The inner call adds a recipient and the outer one puts the id inside it, so two ids give
        // two recipient elements with one id apiece.
        for (const std::string& strId : data.Recipients(m_nNodeId))
            AppendText(doc, AppendText(doc, recipients, "recipient", std::string()), "recipient_id", strId);
        element = submit;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
