// The fixed-folder definitions of the service into ZU_Folder and their
// checklists into ZU_Folder_ChecklistAssign (TYPE 0), staged by SYNC_STATUS
// and committed as the whole table.
#include "AppConfig.h"
#include "PalodinDoc.h"
#include "Recordsets.h"
#include "StringUtil.h"
#include "SyncKind.h"
#include "SyncLog.h"
#include "SyncRecords.h"
#include "XmlUtility.h"

namespace {

// The SYNC_STATUS values of a row. Rows at 0 are the table as it stood before the run; both other
// values are non-zero, so the lookups with SYNC_STATUS<>0 find whatever this run has written, a
// staged row or a deletion marker alike, and never a current row.
enum : unsigned char { STATUS_CURRENT = 0, STATUS_STAGED = 1, STATUS_MARKER = 2 };
constexpr unsigned char kFolderDefinition = 0;

// Lets RunSyncKind, which knows just the CSyncKindApplier interface, reach the document's own
// method. It holds a reference, so the document must outlive it; SyncFolders keeps it on the stack
// for one run. MovesDate is not overridden, so a successful run also moves the stored folder date.
class CFolderApplier final : public CSyncKindApplier {
public:
    explicit CFolderApplier(CPalodinDoc& doc) : m_doc(doc) {}
    bool Apply(CXmlDocument& doc, CSyncLog& log, bool bIncremental) override
    {
        return m_doc.ApplyFolderSync(doc, log, bIncremental);
    }

private:
    CPalodinDoc& m_doc;
};

} // namespace

bool CPalodinDoc::SyncFolders(CSyncLog& log, bool bSinceLastSync)
{
    // The folder file is asked for whole and committed as the whole table
    // (see the kind's table); a file of changes only would wipe the rest.
    CFolderApplier applier(*this);
    return RunSyncKind(*this, ESyncKind::Folders, log, bSinceLastSync, applier);
}

// Reads the records into memory before a single row is written, so a malformed file is refused
// with the tables untouched. On false, groups may already hold the records read so far, and the
// caller must drop them.
bool CPalodinDoc::ReadFolderGroups(CXmlDocument& doc, CFolderSyncGroups& groups)
{
    CXmlNode root;
    CXmlNode folders;
    CXmlNode checklists;
    // Both groups have to be present, even while the checklists are off; a group that is there but
    // has no records is accepted.
    if (!FindXmlChild(doc.DocumentNode(), root, "zuroot") || !FindXmlChild(root, folders, "folder_group") ||
        !FindXmlChild(root, checklists, "folder_checklist_assign_group"))
        return false;
    for (const CXmlNode& element : SyncRecords(folders)) {
        // One record without its id or action refuses the whole file. Skipping it instead would
        // commit a table that lacks that folder, since the commit replaces everything.
        if (!HasSyncField(element, "id") || !HasSyncField(element, "action"))
            return false;
        CFolderSyncRecord record;
        record.nAction = GetSyncAction(element);
        record.nFolderNodeId = ReadSyncNumber(element, "id");
        // A deletion needs the id alone, so the other fields keep the record's initial values.
        if (record.nAction != SYNC_ACTION_DELETE) {
            record.strName = ReadSyncText(element, "name");
            record.nParentNodeId = ReadSyncNumber(element, "parent_id");
            record.strStatus = ReadSyncText(element, "status", "A");
            record.nSortOrder = ReadSyncNumber(element, "sort_order");
            record.bAutoCreatable = ReadSyncFlag(element, "auto_creatable", true);
            record.bCheckable = ReadSyncFlag(element, "allow_selection", false);
            record.nOrgTemplateFolderId = ReadSyncNumber(element, "original_template_folder_id");
        }
        groups.folders.push_back(std::move(record));
    }
    // The assignments are not read while the checklists are off.
    if (!GetConfig().IsChecklistOn())
        return true;
    for (const CXmlNode& element : SyncRecords(checklists)) {
        // An assignment is identified by folder and checklist together, so both ids are required,
        // next to the action.
        if (!HasSyncField(element, "folder_id") || !HasSyncField(element, "checklist_id") ||
            !HasSyncField(element, "action"))
            return false;
        CFolderChecklistSyncRecord record;
        record.nAction = GetSyncAction(element);
        record.nFolderNodeId = ReadSyncNumber(element, "folder_id");
        record.nChecklistId = ReadSyncNumber(element, "checklist_id");
        if (record.nAction != SYNC_ACTION_DELETE)
            record.strStatus = ReadSyncText(element, "status", "A");
        groups.checklists.push_back(std::move(record));
    }
    return true;
}

// Works in three steps: read the file, write its records beside the current rows under a non-zero
// SYNC_STATUS, then swap the two sets. It opens no transaction of its own and relies on the one
// RunSyncKind holds around it: after false or an exception, Commit is not reached.
bool CPalodinDoc::ApplyFolderSync(CXmlDocument& doc, CSyncLog& log, bool bIncremental)
{
    CFolderSyncGroups groups;
    if (!ReadFolderGroups(doc, groups))
        return false;

    int nFolders = 0;
    for (const CFolderSyncRecord& record : groups.folders) {
        // A folder named twice ends as one row with its last values: the row
        // this run staged is found whatever its STATUS.
        CFolderDaoRecordset rs(&m_database);
        // A current row with the same id is left alone. If folder 12 is in the table and in the
        // file, the table holds two rows for it until the swap: the old one at 0 and the new one
        // at 1.
        rs.SetFilter("FOLDER_NODEID=? and SYNC_STATUS<>0", record.nFolderNodeId);
        rs.Open();
        if (rs.IsEOF())
            rs.AddNew();
        else
            rs.Edit();
        rs.m_FOLDER_NODEID = record.nFolderNodeId;
        // The last record of an id decides, in both directions: a deletion turns a row staged
        // earlier in the run into a marker, and a later record that is no deletion turns the
        // marker back into a staged row.
        if (record.nAction == SYNC_ACTION_DELETE) {
            rs.m_SYNC_STATUS = STATUS_MARKER;
            rs.Update();
            log.Write("    Delelte folder: %s\n", record.strName.c_str());
        } else {
            rs.m_NAME = record.strName;
            rs.m_STATUS = record.strStatus;
            rs.m_PARENT_NODEID = record.nParentNodeId;
            rs.m_SORT_ORDER = record.nSortOrder;
            rs.m_AUTO_CREATABLE = record.bAutoCreatable;
            rs.m_CHECKABLE = record.bCheckable;
            rs.m_ORG_TEMPLATEFOLDER_ID = record.nOrgTemplateFolderId;
            rs.m_SYNC_STATUS = STATUS_STAGED;
            rs.Update();
            log.Write("    %s folder: %s\n", SyncActionWord(record.nAction), record.strName.c_str());
        }
        SyncRowWritten();
        ++nFolders;
    }

    int nChecklists = 0;
    for (const CFolderChecklistSyncRecord& record : groups.checklists) {
        CFolderChklstAssignDaoRecordset rs(&m_database);
        // TYPE belongs to the key because template folders keep their assignments in the same
        // table; without it, a row of theirs with the same two ids could be taken for this one and
        // overwritten.
        rs.SetFilter("FOLDER_NODEID=? and CHECKLIST_ID=? and TYPE=? and SYNC_STATUS<>0", record.nFolderNodeId,
                     record.nChecklistId, kFolderDefinition);
        rs.Open();
        if (rs.IsEOF())
            rs.AddNew();
        else
            rs.Edit();
        rs.m_CHECKLIST_ID = record.nChecklistId;
        rs.m_FOLDER_NODEID = record.nFolderNodeId;
        rs.m_TYPE = kFolderDefinition;
        if (record.nAction == SYNC_ACTION_DELETE) {
            rs.m_SYNC_STATUS = STATUS_MARKER;
            rs.Update();
            log.Write("    Delete folder_checklist_assign: Folder ID=%ld Checklist=%ld\n",
                      static_cast<long>(record.nFolderNodeId), static_cast<long>(record.nChecklistId));
        } else {
            rs.m_STATUS = record.strStatus;
            rs.m_LAST_UPDATE = record.lastUpdate;
            rs.m_SYNC_STATUS = STATUS_STAGED;
            rs.Update();
            log.Write("    %s folder_checklist_assign: Folder ID=%ld Checklist=%ld\n",
                      SyncActionWord(record.nAction), static_cast<long>(record.nFolderNodeId),
                      static_cast<long>(record.nChecklistId));
        }
        SyncRowWritten();
        ++nChecklists;
    }

    // Always a full commit (the file is the whole table); a group without
    // records leaves its table as it is.
    (void)bIncremental;
    // The count includes deletions, so a file with nothing but deletions still replaces the table.
    // With 0 folders and 3 assignments, ZU_FOLDER is not touched and the assignments alone are
    // swapped.
    if (nFolders > 0 && !(DeleteTableRows("ZU_FOLDER", 1) && ResetSyncStatus("ZU_FOLDER")))
        return false;
    // Also 0 when the checklists are off, as ReadFolderGroups then returns without reading
    // assignments, so the stored ones survive.
    if (nChecklists > 0) {
        // Only the folder definitions' assignments: the template folders' (TYPE 1) stay.
        m_database.Execute("DELETE FROM ZU_Folder_ChecklistAssign WHERE TYPE=? AND SYNC_STATUS=?",
                           {kFolderDefinition, STATUS_CURRENT});
        // Has to follow the DELETE: SYNC_STATUS is what tells the old rows from the staged ones,
        // and the old rows must be gone before it is reset.
        if (!ResetSyncStatus("ZU_FOLDER_CHECKLISTASSIGN"))
            return false;
    }
    return true;
}
