// The template areas of the service: the published tree (ZU_TemplateArea) and,
// with FormPublish_On, the tree still to be published (ZU_TemplateArea_Publish),
// with the folders' attributes, the forms' attributes, the template folders'
// checklists and the forms' recipients, written at once inside the kind's
// transaction. Folders and local form copies on disk follow after the commit.
#include "TemplateSync.h"

#include "AppConfig.h"
#include "AtomicFile.h"
#include "DbAccess.h"
#include "PalodinDoc.h"
#include "Recordsets.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "SyncKind.h"
#include "SyncLog.h"
#include "SyncRecords.h"
#include "Utility.h"
#include "XmlUtility.h"
#include "templates/TemplateArea.h"
#include "templates/TemplateForm.h"
#include "workarea/ProjectManager.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

// This value is both written to and filtered on in the TYPE column of the checklist assignments,
// so an assignment of the same folder id and checklist id under another TYPE is neither found nor
// changed here.
constexpr unsigned char kTemplateFolderType = 1;

// The nodes of one tree as it stood when the applier began, by node id (the
// first of an id wins, as a depth-first search finds it).
std::unordered_map<int, CTemplateNode*> IndexTree(CTemplate* pRoot)
{
    // The root itself gets no entry. A missing or empty tree yields an empty index, so later
    // lookups return null and no disk paths are derived from it.
    std::unordered_map<int, CTemplateNode*> index;
    if (pRoot == nullptr || pRoot->m_pFirstChild == nullptr)
        return index;
    std::vector<CNode*> pending{pRoot->m_pFirstChild};
    while (!pending.empty()) {
        CNode* pNode = pending.back();
        pending.pop_back();
        // The sibling is pushed before the child, so the child is popped first. With A holding
        // child B and followed by C, the nodes come out as A, B, C, the order that lets the first
        // node of a repeated id win.
        if (pNode->m_pNextSibling != nullptr)
            pending.push_back(pNode->m_pNextSibling);
        if (pNode->m_pFirstChild != nullptr)
            pending.push_back(pNode->m_pFirstChild);
        // try_emplace leaves an entry that is already there untouched. The cast is unchecked and
        // relies on the nodes below a template root being CTemplateNode objects.
        index.try_emplace(pNode->m_nNodeId, static_cast<CTemplateNode*>(pNode));
    }
    return index;
}

// The path of a step as the log names it: below the template folder.
std::string LogPath(const CPalodinDoc& doc, const std::string& strPath)
{
    // The calculation works on the text of the paths and does not touch the disk, so it also
    // serves for an entry that is already gone. If no relative path can be formed the result is
    // empty, and the full path is logged instead.
    const fs::path relative = fs::path(strPath).lexically_relative(doc.m_strTemplateFolder);
    return relative.empty() ? strPath : relative.string();
}

// The local copies of the forms below a folder node.
std::vector<int> LocalCopiesBelow(CTemplateNode* pNode)
{
    std::vector<int> ids;
    // The folder test must come before the static_cast below; null and form nodes simply give an
    // empty list.
    if (pNode == nullptr || !pNode->IsFolder())
        return ids;
    CTemplateFormList forms;
    static_cast<CTemplateFolder*>(pNode)->CollectForms(forms, TEMPLATE_FORMS_LOCAL);
    for (const CTemplateForm* pForm : forms)
        ids.push_back(pForm->m_nNodeId);
    return ids;
}

// Deletes the local-copy row of a form inside the kind's transaction.
void DeleteLocalRow(CDatabase& db, int nFormId)
{
    // No transaction is opened here, so the caller must hold one: ApplyTemplateArea runs inside
    // the one of the sync kind, RunTemplateDiskSteps opens its own. Deleting a form that has no
    // such row changes nothing.
    db.Execute("DELETE FROM ZU_LOCAL_FORM WHERE FORM_NODEID=?", {nFormId});
}

// Apply fills m_run while the rows are being written, and Committed acts on it afterwards;
// RolledBack leaves its disk steps undone. Nothing resets m_run, so one applier serves one run.
class CTemplateApplier final : public CSyncKindApplier {
public:
    CTemplateApplier(CPalodinDoc& doc, bool bUpdateLocalForms) : m_doc(doc), m_bUpdateLocalForms(bUpdateLocalForms) {}

    bool Apply(CXmlDocument& doc, CSyncLog& log, bool bIncremental) override
    {
        // Two documents meet here: the parameter doc is the XML that was received, m_doc is the
        // application document whose tables and trees it changes.
        return m_doc.ApplyTemplateSync(doc, log, m_run, bIncremental);
    }

    void Committed(CSyncLog& log, const CDateTime& syncDate) override
    {
        // The disk steps may still delete local-copy rows when a step fails, so they run before
        // Rebuild, which then loads the trees from the tables in their final state.
        RunTemplateDiskSteps(m_doc, m_run.m_steps, log);
        if (m_run.m_bTreeChanged) {
            ShowSyncWaitMessage(m_doc, "Updating Application.\nPlease wait...");
            Rebuild();
            static_cast<CProjectManager*>(m_doc.m_pWorkArea)->RefreshUpToDateFlags();
        }
        // This stands outside the test for a changed tree, so it also runs when no node record
        // arrived. It comes after Rebuild and so works on the newly loaded trees.
        if (m_bUpdateLocalForms)
            m_doc.m_pTemplateArea->UpdateLocalForms(syncDate);
    }

    // The trees follow the unchanged tables again (a full run emptied them).
    void RolledBack() override { Rebuild(); }

private:
    // The views are told last, once both trees are loaded. Node pointers taken before this call
    // must not be used after it.
    void Rebuild()
    {
        m_doc.m_pTemplateArea->ClearTrees();
        m_doc.m_pTemplateArea->LoadTrees();
        m_doc.UpdateAllViews(HINT_TEMPLATES_REBUILT, nullptr);
    }

    CPalodinDoc& m_doc;
    bool m_bUpdateLocalForms;
    CTemplateSyncRun m_run;
};

} // namespace

void RunTemplateDiskSteps(CPalodinDoc& doc, const std::vector<CTemplateDiskStep>& steps, CSyncLog& log)
{
    using EKind = CTemplateDiskStep::EKind;
    // Form ids gathered from the failed steps. Their rows are deleted together after the loop, so
    // one failure does not hold up the steps behind it.
    std::vector<int> lostCopies;
    for (const CTemplateDiskStep& step : steps) {
        std::error_code ec;
        // The status describes the entry itself, not what a link points to. A link standing where
        // a folder or form file is expected therefore fails the type tests of the rename cases and
        // is left where it is.
        const fs::file_status status = fs::symlink_status(step.strFrom, ec);
        // A case that finds nothing to do leaves this true, so a rename whose source is not there
        // counts as done and writes no log line.
        bool bDone = true;
        const char* pszFailure = nullptr;
        switch (step.eKind) {
        case EKind::RemoveFile:
            bDone = RemoveLocalFormFile(doc.m_strTemplateFolder, step.strFrom);
            pszFailure = "    Unable to remove local form: ";
            break;
        case EKind::RemoveFolder:
            // A folder that is already gone counts as removed; DeleteDirectoryTree is called only
            // when something stands at the path.
            bDone = !fs::exists(status) || DeleteDirectoryTree(step.strFrom);
            pszFailure = "    Unable to remove template folder: ";
            break;
        case EKind::RenameFolder:
            // Only a folder that is there is renamed.
            if (fs::is_directory(status))
                bDone = RenameNoReplace(step.strFrom, step.strTo);
            pszFailure = "    Unable to rename template folder: ";
            break;
        case EKind::RenameFile:
            if (fs::is_regular_file(status)) {
                struct stat st {};
                // The mode is read before it is changed, so that it can be put back if the rename
                // fails. A copy is made owner-writable for the move and becomes owner read-only
                // under its new name; the mask 07777 keeps the permission bits and drops the file
                // type bits from st_mode.
                const bool bStat = ::stat(step.strFrom.c_str(), &st) == 0;
                ::chmod(step.strFrom.c_str(), S_IRUSR | S_IWUSR);
                // The return value decides which path gets the final mode: strTo after a
                // successful move, strFrom when the file stayed where it was.
                bDone = RenameNoReplace(step.strFrom, step.strTo);
                if (bDone)
                    ::chmod(step.strTo.c_str(), S_IRUSR);
                else if (bStat)
                    ::chmod(step.strFrom.c_str(), st.st_mode & 07777);
            }
            pszFailure = "    Unable to rename local form: ";
            break;
        }
        if (bDone)
            continue;
        log.WriteText(pszFailure);
        log.Write("%s\n", LogPath(doc, step.strFrom).c_str());
        // Removal steps are queued with an empty formIds because ApplyTemplateArea has already
        // deleted the affected rows, so their failure is logged but adds nothing here.
        lostCopies.insert(lostCopies.end(), step.formIds.begin(), step.formIds.end());
    }
    if (lostCopies.empty())
        return;
    // The copies that could not follow are no copies of their forms any more.
    AccessTable("ZU_Local_Form", [&] {
        // The sync transaction is already committed by now, so these deletions need one of their
        // own. The disk steps that succeeded do not depend on it.
        CTransaction transaction(doc.m_database);
        for (int nFormId : lostCopies)
            DeleteLocalRow(doc.m_database, nFormId);
        transaction.Commit();
    });
}

namespace {

// The paths below the template folder that the template rows name ('/'
// between parts, as the disk spells them): every folder node's folder and
// every form node's file whose chain of parents up to the tree's root passes
// folders only, each part one safe path component.
std::set<std::string> NamedTemplatePaths(CDatabase& db)
{
    // Folder names and file names are read once for both trees, because ZU_TemplateFolder and
    // ZU_Form are keyed by node id alone and do not say which tree a node belongs to.
    std::unordered_map<int, std::string> folderNames;
    for (const CDbRow& row : db.Query("SELECT NODE_ID, FOLDER_NAME FROM ZU_TemplateFolder"))
        folderNames.try_emplace(static_cast<int>(row[0].AsInteger()), row[1].AsText());
    std::unordered_map<int, std::string> fileNames;
    for (const CDbRow& row : db.Query("SELECT FORM_NODEID, FILENAME FROM ZU_Form"))
        fileNames.try_emplace(static_cast<int>(row[0].AsInteger()), row[1].AsText());

    // The folder of the tree to be published is named from the start, so it is kept even when that
    // tree has no rows.
    std::set<std::string> named{TO_BE_PUBLISHED_FOLDER};
    for (const bool bPublish : {false, true}) {
        struct CRow {
            int nParent = 0;
            bool bFolder = false;
            bool bForm = false;
        };
        // The rows are first collected by id because a child may come before its parent in the
        // query result. Paths are worked out once the whole tree is known.
        std::unordered_map<int, CRow> nodes;
        for (const CDbRow& row : db.Query(std::string("SELECT NODE_ID, PARENT_NODEID, NODE_TYPE FROM ") +
                                          (bPublish ? "ZU_TemplateArea_Publish" : "ZU_TemplateArea"))) {
            const std::string type = row[2].AsText();
            // A row whose type is neither folder nor form keeps both flags false. It names nothing
            // itself, and it breaks the chain of whatever lies below it.
            nodes.try_emplace(static_cast<int>(row[0].AsInteger()),
                              CRow{static_cast<int>(row[1].AsInteger()), EqualsNoCase(type, TEMPLATE_TYPE_FOLDER),
                                   EqualsNoCase(type, TEMPLATE_TYPE_FORM)});
        }
        // The path of each folder, once: "" for the root, nullopt for none.
        std::unordered_map<int, std::optional<std::string>> folderPaths{{0, std::string()}};
        // Works without recursion: climb until a known path is met, then assign paths on the way
        // back down. For node 7 named B under node 3 named A at the top, the chain is 7, 3; coming
        // down gives 3 the path A and 7 the path A/B, and both are remembered.
        const auto folderPath = [&](int nFolder) -> std::optional<std::string> {
            // Up to a folder whose path is known; a parent that is missing or
            // a chain that loops leaves the folders on the way without one.
            std::vector<int> chain;
            std::unordered_set<int> seen;
            int n = nFolder;
            bool bBroken = false;
            while (folderPaths.find(n) == folderPaths.end()) {
                const auto it = nodes.find(n);
                // The failing insert detects a loop. With 5 under 6 and 6 under 5, the chain
                // collects 5 and 6, then meets 5 again and stops; both end up without a path.
                if (it == nodes.end() || !seen.insert(n).second) {
                    bBroken = true;
                    break;
                }
                chain.push_back(n);
                n = it->second.nParent;
            }
            // When the climb ended normally, n is an id already in folderPaths, at the latest 0,
            // the root with its empty path. The lookup by at therefore cannot fail.
            std::optional<std::string> path = bBroken ? std::nullopt : folderPaths.at(n);
            // Down again, each folder's path from its parent's.
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                // An empty path means the parent is the root; nullopt means the parent has no
                // path. The two must stay distinct, since only the first lets a folder take its
                // bare name.
                const bool bTopLevel = path && path->empty();
                const auto name = folderNames.find(*it);
                // Once one folder in the chain fails, path stays nullopt for the folders below it.
                // The reserved name is refused only at the top of the published tree, where it
                // would stand for the folder of the other tree; deeper down it is an ordinary
                // name.
                if (!path || !nodes.at(*it).bFolder || name == folderNames.end() ||
                    !IsSafePathComponent(name->second) ||
                    (!bPublish && bTopLevel && EqualsNoCase(name->second, TO_BE_PUBLISHED_FOLDER)))
                    path = std::nullopt;
                else
                    path = bTopLevel ? name->second : *path + "/" + name->second;
                // Failures are stored too, so other nodes below the same broken folder stop at it
                // at once instead of climbing again.
                folderPaths.insert_or_assign(*it, path);
            }
            return path;
        };
        const std::string prefix = bPublish ? std::string(TO_BE_PUBLISHED_FOLDER) + "/" : std::string();
        for (const auto& [nNodeId, row] : nodes) {
            // Id 0 stands for the root in folderPaths, and its path is empty. A row carrying that
            // id must not add an empty name or the bare prefix to the set.
            if (nNodeId == 0)
                continue;
            if (row.bFolder) {
                if (const auto path = folderPath(nNodeId))
                    named.insert(prefix + *path);
            } else if (row.bForm) {
                const auto name = fileNames.find(nNodeId);
                const auto parent = folderPath(row.nParent);
                // A form directly under the root has an empty parent path and is named by its file
                // name alone. A form is left out if its parent has no path, its ZU_Form row is
                // missing or its file name is not one safe component.
                if (parent && name != fileNames.end() && IsSafePathComponent(name->second))
                    named.insert(prefix + (parent->empty() ? name->second : *parent + "/" + name->second));
            }
        }
    }
    return named;
}

} // namespace

void RemoveUnnamedTemplateEntries(CPalodinDoc& doc)
{
    std::set<std::string> named;
    try {
        // The full set is built before anything on disk is touched. A query that throws halfway
        // must not leave a partial set, since whatever is absent from it would be removed.
        named = NamedTemplatePaths(doc.m_database);
    } catch (const std::exception&) {
        return;
    }
    std::error_code ec;
    const fs::path root = doc.m_strTemplateFolder;
    // The root must be a real directory; if it is a link or missing, nothing is walked.
    if (root.empty() || !fs::is_directory(fs::symlink_status(root, ec)))
        return;
    std::vector<std::pair<fs::path, std::string>> pending{{root, std::string()}};
    while (!pending.empty()) {
        // The pair is copied, not referenced, because pop_back on the next line destroys the
        // original.
        const auto [folder, relative] = pending.back();
        pending.pop_back();
        // The listing is finished before any entry is removed, so the deletions below do not
        // disturb a running directory iterator.
        std::vector<fs::path> entries;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            entries.push_back(it->path());
        for (const fs::path& entry : entries) {
            // The path is built the way NamedTemplatePaths spells it, with slashes and no leading
            // one, since the two are compared as exact text. Entry B inside the folder A becomes
            // A/B.
            const std::string path = (relative.empty() ? "" : relative + "/") + entry.filename().string();
            const fs::file_status status = fs::symlink_status(entry, ec);
            // A named folder is kept and its contents are checked in turn; an unnamed one goes
            // with everything in it. A named entry that is not a directory, a link included, stays
            // and is not descended into.
            if (named.count(path) != 0) {
                if (fs::is_directory(status))
                    pending.emplace_back(entry, path);
                continue;
            }
            // A link goes itself, never what it leads to.
            if (fs::is_directory(status))
                DeleteDirectoryTree(entry.string());
            else
                ::unlink(entry.c_str());
        }
    }
}

bool CPalodinDoc::SyncTemplates(CSyncLog& log, bool bSinceLastSync, bool bUpdateLocalForms)
{
    // A run that ended between its commit and its disk steps left folders and
    // copies that no row names; they go before this run's steps, so that they
    // stand in the way of no rename.
    RemoveUnnamedTemplateEntries(*this);
    // A fresh applier for each call, so no disk steps or changed-tree flag carry over from an
    // earlier run.
    CTemplateApplier applier(*this, bUpdateLocalForms);
    return RunSyncKind(*this, ESyncKind::Templates, log, bSinceLastSync, applier);
}

// Turns the XML of one area into plain records and writes no rows. A group that is absent is
// skipped, but a record lacking a required field makes the whole area fail, which the caller
// learns before it changes any row of that area.
bool CPalodinDoc::ReadTemplateGroups(const CXmlNode& area, CTemplateSyncGroups& groups)
{
    CXmlNode group;
    if (FindXmlChild(area, group, "template_area_group")) {
        for (const CXmlNode& element : SyncRecords(group)) {
            if (!HasSyncField(element, "node_id") || !HasSyncField(element, "action"))
                return false;
            CTemplateNodeSyncRecord record;
            record.nAction = GetSyncAction(element);
            record.nNodeId = ReadSyncNumber(element, "node_id");
            // A delete needs just the id, so the other fields keep the defaults of the record. Its
            // node type is later taken from the stored row.
            if (record.nAction != SYNC_ACTION_DELETE) {
                record.strName = ReadSyncText(element, "name");
                CXmlNode type;
                // Text "0" means a folder, and other text means a form. Without the field the type
                // stays empty, and ApplyTemplateArea then writes the node row but applies no
                // folder or form attributes.
                if (FindSyncField(element, "node_type", type))
                    record.strNodeType = type.GetText() == "0" ? TEMPLATE_TYPE_FOLDER : TEMPLATE_TYPE_FORM;
                record.nParentNodeId = ReadSyncNumber(element, "parent_node_id");
                record.strStatus = ReadSyncText(element, "status");
                record.lastUpdate = ReadSyncDate(element, "last_update");
                record.nSortOrder = ReadSyncNumber(element, "sort_order", 99999);
            }
            groups.nodes.push_back(std::move(record));
        }
    }
    if (FindXmlChild(area, group, "folder_profile_group")) {
        for (const CXmlNode& element : SyncRecords(group)) {
            if (!HasSyncField(element, "folder_node_id"))
                return false;
            CTemplateFolderSyncRecord record;
            record.nNodeId = ReadSyncNumber(element, "folder_node_id");
            record.strFolderName = ReadSyncText(element, "folder_name");
            // The one flag read the other way round: "Y" dissolves the folder.
            record.bCreatable = !ReadSyncFlag(element, "dissovle_folder", false);
            record.bCheckable = ReadSyncFlag(element, "allow_selection", false);
            groups.folders.push_back(std::move(record));
        }
    }
    // With the checklist setting off the group is not looked at, so even an incomplete record in
    // it cannot fail the run. The recipient group below works the same way.
    if (GetConfig().IsChecklistOn() && FindXmlChild(area, group, "folder_checklist_assign_group")) {
        for (const CXmlNode& element : SyncRecords(group)) {
            if (!HasSyncField(element, "folder_node_id") || !HasSyncField(element, "checklist_id") ||
                !HasSyncField(element, "action"))
                return false;
            CFolderChecklistSyncRecord record;
            record.nAction = GetSyncAction(element);
            record.nFolderNodeId = ReadSyncNumber(element, "folder_node_id");
            record.nChecklistId = ReadSyncNumber(element, "checklist_id");
            if (record.nAction != SYNC_ACTION_DELETE) {
                // An assignment sent without a status is taken as "A"; nodes, forms and recipients
                // have no such default.
                record.strStatus = ReadSyncText(element, "status", "A");
                record.lastUpdate = ReadSyncDate(element, "last_update");
            }
            groups.checklists.push_back(std::move(record));
        }
    }
    if (FindXmlChild(area, group, "form_item_group")) {
        for (const CXmlNode& element : SyncRecords(group)) {
            if (!HasSyncField(element, "form_node_id"))
                return false;
            CTemplateFormSyncRecord record;
            record.nNodeId = ReadSyncNumber(element, "form_node_id");
            record.strFormName = ReadSyncText(element, "form_name");
            record.strFileName = ReadSyncText(element, "file_name");
            record.strDescription = ReadSyncText(element, "descr");
            record.strFormType = ReadSyncText(element, "form_type");
            record.strStatus = ReadSyncText(element, "status");
            record.lastUpdate = ReadSyncDate(element, "last_update");
            record.nUri = ReadSyncNumber(element, "urid");
            groups.forms.push_back(std::move(record));
        }
    }
    if (GetConfig().IsRecipientOn() && FindXmlChild(area, group, "form_recipient_assignment_group")) {
        for (const CXmlNode& element : SyncRecords(group)) {
            if (!HasSyncField(element, "node_id") || !HasSyncField(element, "recipient_id") ||
                !HasSyncField(element, "action"))
                return false;
            CFormRecipientSyncRecord record;
            record.nAction = GetSyncAction(element);
            record.nNodeId = ReadSyncNumber(element, "node_id");
            record.strRecipientId = ReadSyncText(element, "recipient_id");
            if (record.nAction != SYNC_ACTION_DELETE) {
                record.strStatus = ReadSyncText(element, "status");
                record.lastUpdate = ReadSyncDate(element, "last_update");
            }
            groups.recipients.push_back(std::move(record));
        }
    }
    return true;
}

bool CPalodinDoc::ApplyTemplateSync(CXmlDocument& doc, CSyncLog& log, CTemplateSyncRun& run, bool bIncremental)
{
    CXmlNode root;
    // Checked before the full run clears anything, so a file without its root element leaves the
    // tables as they are.
    if (!FindXmlChild(doc.DocumentNode(), root, "zuroot"))
        return false;
    if (!bIncremental) {
        // A full run starts from nothing: the rows go now, the local files once
        // the rows are committed.
        CTemplateLocalFileList files;
        if (!m_pTemplateArea->ClearDownloadedTemplates(files))
            return false;
        // These removals are queued ahead of the steps that the areas add, and the steps run in
        // that order.
        for (const CTemplateLocalFile& file : files)
            run.m_steps.push_back({CTemplateDiskStep::EKind::RemoveFile, file.strPath, {}, {}});
    }
    // The published tree is applied first, from the root element itself. A failure here ends the
    // run before the second tree is read.
    if (!ApplyTemplateArea(root, log, run, false))
        return false;
    if (!GetConfig().IsFormPublishOn())
        return true;
    CXmlNode next;
    // With form publishing on, the nested area is required: a file without it returns false even
    // though the published tree was applied. The published area is applied with the same code and
    // a different flag.
    return FindXmlChild(root, next, "to_be_release") && ApplyTemplateArea(next, log, run, true);
}

bool CPalodinDoc::ApplyTemplateArea(const CXmlNode& area, CSyncLog& log, CTemplateSyncRun& run, bool bPublish)
{
    using EKind = CTemplateDiskStep::EKind;
    CTemplateSyncGroups groups;
    if (!ReadTemplateGroups(area, groups))
        return false;
    // The flag selects the tree in memory here and the table further down; both must refer to the
    // same area.
    CTemplate* pRoot = bPublish ? m_pTemplateArea->m_pPublishRoot : m_pTemplateArea->m_pTemplateRoot;
    // Built before the rows change, and the trees are not reloaded until after the commit. Disk
    // paths taken from these nodes therefore describe where things stood before this run.
    const std::unordered_map<int, CTemplateNode*> tree = IndexTree(pRoot);
    auto inTree = [&](int nNodeId) -> CTemplateNode* {
        auto it = tree.find(nNodeId);
        return it == tree.end() ? nullptr : it->second;
    };
    // Attributes are matched to nodes by id, so a folder or form record without a node record in
    // the same area is not applied. Equal keys keep their order in a multimap, so of two records
    // for one node the later one wins. The pointers stay valid because groups is not changed
    // again.
    std::multimap<int, const CTemplateFolderSyncRecord*> folderRecords;
    for (const CTemplateFolderSyncRecord& record : groups.folders)
        folderRecords.emplace(record.nNodeId, &record);
    std::multimap<int, const CTemplateFormSyncRecord*> formRecords;
    for (const CTemplateFormSyncRecord& record : groups.forms)
        formRecords.emplace(record.nNodeId, &record);

    // A folder's attributes; false for a name that cannot stand as its folder.
    auto applyFolder = [&](const CTemplateNodeSyncRecord& node, const CTemplateFolderSyncRecord& record) {
        // The same two conditions as in NamedTemplatePaths, so a name accepted here is not dropped
        // there by the name checks and its folder removed on the next run.
        if (!IsSafePathComponent(record.strFolderName) ||
            (!bPublish && node.nParentNodeId == 0 && EqualsNoCase(record.strFolderName, TO_BE_PUBLISHED_FOLDER)))
            return false;
        CTemplateFolderDaoRecordset rs(&m_database);
        rs.SetFilter("NODE_ID=?", record.nNodeId);
        rs.Open();
        if (!rs.IsEOF()) {
            // Renamed on the service: the folder on disk follows, with what is
            // in it. The disk tells names apart by case, so any change counts.
            CTemplateNode* pNode = inTree(record.nNodeId);
            // The stored name must be compared before it is overwritten below. A change from
            // "Plans" to "PLANS" counts as a rename here.
            if (pNode != nullptr && pNode->IsFolder() && rs.m_FOLDER_NAME != record.strFolderName) {
                std::string from;
                std::string parent;
                const auto* pParent = dynamic_cast<const CTemplateNode*>(pNode->m_pParent);
                // A step is queued only if both the old path and the parent's path can be formed
                // and the new name joins to it; otherwise just the row changes. The forms inside
                // are listed with the step, so their rows go if the rename fails.
                if (pNode->GetDiskPath(from) && pParent != nullptr && pParent->GetDiskPath(parent)) {
                    if (const auto to = SafeJoin(parent, record.strFolderName))
                        run.m_steps.push_back({EKind::RenameFolder, from, to->string(), LocalCopiesBelow(pNode)});
                }
            }
            rs.Edit();
        } else {
            rs.AddNew();
        }
        rs.m_NODE_ID = record.nNodeId;
        rs.m_CREATABLE = record.bCreatable;
        rs.m_CHECKABLE = record.bCheckable;
        rs.m_FOLDER_NAME = record.strFolderName;
        rs.Update();
        SyncRowWritten();
        return true;
    };

    // A form's attributes; false for a file name that cannot stand as its file.
    auto applyForm = [&](const CTemplateFormSyncRecord& record) {
        if (!IsSafePathComponent(record.strFileName))
            return false;
        CTemplateFormDaoRecordset rs(&m_database);
        rs.SetFilter("FORM_NODEID=?", record.nNodeId);
        rs.Open();
        const bool bExisted = !rs.IsEOF();
        CTemplateNode* pNode = inTree(record.nNodeId);
        CTemplateForm* pForm = pNode != nullptr && pNode->IsForm() ? static_cast<CTemplateForm*>(pNode) : nullptr;
        std::string strOldName;
        std::string strOldPath;
        bool bOldPath = false;
        if (bExisted && pForm != nullptr) {
            // The old file name and path must be taken before the recordset fields are
            // overwritten, since the rename step needs them as its source.
            strOldName = rs.m_FILENAME;
            bOldPath = pForm->GetDiskPath(strOldPath);
        }
        if (bExisted)
            rs.Edit();
        else
            rs.AddNew();
        rs.m_FORM_NODEID = record.nNodeId;
        rs.m_FORM_NAME = record.strFormName;
        rs.m_FILENAME = record.strFileName;
        rs.m_DESCRIPTION = record.strDescription;
        rs.m_FORM_TYPE = record.strFormType;
        rs.m_LOCATION.clear();
        rs.m_STATUS = record.strStatus;
        rs.m_LAST_UPDATE = record.lastUpdate;
        rs.m_URI = record.nUri;
        rs.Update();
        SyncRowWritten();
        // A new row, a form not in the tree, an unchanged file name or a form without a local copy
        // needs no work on disk.
        if (!bExisted || pForm == nullptr || strOldName == record.strFileName || !pForm->HasLocalCopy())
            return true;
        // The local copy takes the new name, read-only.
        std::string parent;
        const auto* pParent = dynamic_cast<const CTemplateNode*>(pForm->m_pParent);
        const auto to = pParent != nullptr && pParent->GetDiskPath(parent) ? SafeJoin(parent, record.strFileName)
                                                                          : std::nullopt;
        // Without both ends of the rename the file cannot be moved to its new name, so its
        // local-copy row is deleted in this transaction and the form still counts as applied.
        if (!bOldPath || !to) {
            DeleteLocalRow(m_database, record.nNodeId);
            return true;
        }
        run.m_steps.push_back({EKind::RenameFile, strOldPath, to->string(), {record.nNodeId}});
        // The record is saved inside the transaction while the file moves after the commit. Should
        // the move fail, RunTemplateDiskSteps deletes the row by the form id given in the step. A
        // failed save fails the whole area.
        return pForm->SaveLocalRecord();
    };

    for (const CTemplateNodeSyncRecord& node : groups.nodes) {
        // Set for each node record, even a delete that finds no row, so a rebuild may follow
        // although no row changed.
        run.m_bTreeChanged = true;
        CTemplateareaDaoRecordset rs(&m_database);
        rs.m_bPublish = bPublish;
        rs.SetFilter("NODE_ID=?", node.nNodeId);
        rs.Open();
        if (node.nAction == SYNC_ACTION_DELETE) {
            // Deleting a node that is not stored is no error, so the same delete may arrive twice.
            if (rs.IsEOF())
                continue;
            log.Write("    Delete template node: %s\n", rs.m_NAME.c_str());
            CTemplateNode* pNode = inTree(node.nNodeId);
            // The type comes from the stored row because a delete record carries none.
            if (EqualsNoCase(rs.m_NODE_TYPE, TEMPLATE_TYPE_FOLDER)) {
                if (m_database.QueryInt("SELECT count(*) FROM ZU_TemplateFolder WHERE NODE_ID=?", {node.nNodeId}) > 0) {
                    std::string path;
                    if (pNode != nullptr && pNode->IsFolder() && pNode->GetDiskPath(path)) {
                        // The copies inside go with the folder, and so do their rows.
                        for (int nFormId : LocalCopiesBelow(pNode))
                            DeleteLocalRow(m_database, nFormId);
                        run.m_steps.push_back({EKind::RemoveFolder, path, {}, {}});
                    }
                    m_database.Execute("DELETE FROM ZU_TemplateFolder WHERE NODE_ID=?", {node.nNodeId});
                }
            } else if (m_database.QueryInt("SELECT count(*) FROM ZU_Form WHERE FORM_NODEID=?", {node.nNodeId}) > 0) {
                auto* pForm = pNode != nullptr && pNode->IsForm() ? static_cast<CTemplateForm*>(pNode) : nullptr;
                std::string path;
                if (pForm != nullptr && pForm->HasLocalCopy()) {
                    // The path is worked out before the local row is deleted, and the file removal
                    // is queued only if there is a path; the row goes in either case.
                    const bool bPath = pForm->GetDiskPath(path);
                    DeleteLocalRow(m_database, node.nNodeId);
                    if (bPath)
                        run.m_steps.push_back({EKind::RemoveFile, path, {}, {}});
                }
                m_database.Execute("DELETE FROM ZU_Form WHERE FORM_NODEID=?", {node.nNodeId});
            }
            // The node row goes last, after its attributes, and from the table of this tree alone.
            m_database.Execute(std::string("DELETE FROM ") +
                                   (bPublish ? "ZU_TemplateArea_Publish" : "ZU_TemplateArea") + " WHERE NODE_ID=?",
                               {node.nNodeId});
            SyncRowWritten();
            continue;
        }

        if (rs.IsEOF())
            rs.AddNew();
        else
            rs.Edit();
        rs.m_NODE_ID = node.nNodeId;
        rs.m_NAME = node.strName;
        rs.m_NODE_TYPE = node.strNodeType;
        rs.m_PARENT_NODEID = node.nParentNodeId;
        rs.m_STATUS = node.strStatus;
        rs.m_LAST_UPDATE = node.lastUpdate;
        rs.m_SORT_ORDER = node.nSortOrder;
        rs.Update();
        rs.Close();
        SyncRowWritten();
        // Attributes follow directly after their node row. One refused name returns false from the
        // whole area, leaving the later nodes, checklists and recipients unapplied.
        if (EqualsNoCase(node.strNodeType, TEMPLATE_TYPE_FOLDER)) {
            auto [first, last] = folderRecords.equal_range(node.nNodeId);
            for (auto it = first; it != last; ++it)
                if (!applyFolder(node, *it->second))
                    return false;
        } else if (EqualsNoCase(node.strNodeType, TEMPLATE_TYPE_FORM)) {
            auto [first, last] = formRecords.equal_range(node.nNodeId);
            for (auto it = first; it != last; ++it)
                if (!applyForm(*it->second))
                    return false;
        }
        log.Write("    %s template node: %s\n", SyncActionWord(node.nAction), node.strName.c_str());
    }

    for (const CFolderChecklistSyncRecord& record : groups.checklists) {
        CFolderChklstAssignDaoRecordset rs(&m_database);
        // Folder, checklist and type together identify an assignment, so a repeated record edits
        // the row it finds instead of adding a second one.
        rs.SetFilter("FOLDER_NODEID=? and CHECKLIST_ID=? and TYPE=?", record.nFolderNodeId, record.nChecklistId,
                     kTemplateFolderType);
        rs.Open();
        if (record.nAction == SYNC_ACTION_DELETE) {
            if (rs.IsEOF())
                continue;
            // The casts match the %ld conversions; passing a plain int through a variable argument
            // list to %ld is undefined.
            log.Write("    Delete folder_checklist_assign: Folder ID=%ld Checklist=%ld\n",
                      static_cast<long>(record.nFolderNodeId), static_cast<long>(record.nChecklistId));
            rs.Delete();
            SyncRowWritten();
            continue;
        }
        if (rs.IsEOF())
            rs.AddNew();
        else
            rs.Edit();
        rs.m_CHECKLIST_ID = record.nChecklistId;
        rs.m_FOLDER_NODEID = record.nFolderNodeId;
        rs.m_TYPE = kTemplateFolderType;
        rs.m_STATUS = record.strStatus;
        rs.m_LAST_UPDATE = record.lastUpdate;
        rs.m_SYNC_STATUS = 0;  // current at once: the template kind stages nothing
        rs.Update();
        SyncRowWritten();
        log.Write("    %s folder_checklist_assign: Folder ID=%ld Checklist=%ld\n", SyncActionWord(record.nAction),
                  static_cast<long>(record.nFolderNodeId), static_cast<long>(record.nChecklistId));
    }

    for (const CFormRecipientSyncRecord& record : groups.recipients) {
        CFormRcptAssignDaoRecordset rs(&m_database);
        // Node and recipient together identify the row. As with the checklists, a missing row is
        // added on change and ignored on delete, so a repeated file leads to the same rows.
        rs.SetFilter("NODE_ID=? and RCPT_ID=?", record.nNodeId, record.strRecipientId);
        rs.Open();
        if (record.nAction == SYNC_ACTION_DELETE) {
            if (rs.IsEOF())
                continue;
            log.Write("    Delete form_Rcpt_Assignment: Form ID=%ld Recipient =%s\n",
                      static_cast<long>(record.nNodeId), record.strRecipientId.c_str());
            rs.Delete();
            SyncRowWritten();
            continue;
        }
        if (rs.IsEOF())
            rs.AddNew();
        else
            rs.Edit();
        rs.m_NODE_ID = record.nNodeId;
        rs.m_RCPT_ID = record.strRecipientId;
        rs.m_STATUS = record.strStatus;
        rs.m_LAST_UPDATE = record.lastUpdate;
        rs.Update();
        SyncRowWritten();
        log.Write("    %s form_Rcpt_Assignment: Form ID=%ld Recipient =%s\n", SyncActionWord(record.nAction),
                  static_cast<long>(record.nNodeId), record.strRecipientId.c_str());
    }
    // True means that the whole area was applied to the tables; the queued disk steps are still to
    // come and can fail on their own without undoing the rows.
    return true;
}
