// The checklists of the service into ZU_Checklist and ZU_Checklist_Item,
// staged by SYNC_STATUS and committed as a whole.
#include "PalodinDoc.h"
#include "Recordsets.h"
#include "StringUtil.h"
#include "SyncKind.h"
#include "SyncLog.h"
#include "SyncRecords.h"
#include "XmlUtility.h"
#include "workarea/Checklist.h"

namespace {

// The SQL and the recordset filter below test SYNC_STATUS<>0 for everything not yet live, so
// current rows must keep the value 0 and each other state must differ from it.
enum : unsigned char { STATUS_CURRENT = 0, STATUS_STAGED = 1, STATUS_MARKER = 2 };

// Hands the call from RunSyncKind back to the document. It holds only a reference, so the document
// must outlive it; SyncChecklists keeps it on the stack for one run.
class CChecklistApplier final : public CSyncKindApplier {
public:
    explicit CChecklistApplier(CPalodinDoc& doc) : m_doc(doc) {}
    bool Apply(CXmlDocument& doc, CSyncLog& log, bool bIncremental) override
    {
        return m_doc.ApplyChecklistSync(doc, log, bIncremental);
    }

private:
    CPalodinDoc& m_doc;
};

} // namespace

// The bIncremental flag given to Apply, not bSinceLastSync itself, decides how staged rows replace
// the current ones.
bool CPalodinDoc::SyncChecklists(CSyncLog& log, bool bSinceLastSync)
{
    CChecklistApplier applier(*this);
    return RunSyncKind(*this, ESyncKind::Checklists, log, bSinceLastSync, applier);
}

// Returns false on the first missing required field, which ends the whole apply. Items are
// appended to the vector, so the caller passes an empty one for each element.
bool CPalodinDoc::ReadChecklistElement(const CXmlNode& element, CChecklistSyncRecord& checklist,
                                       std::vector<CChecklistItemSyncRecord>& items)
{
    if (!HasSyncField(element, "id") || !HasSyncField(element, "action"))
        return false;
    checklist.nAction = GetSyncAction(element);
    checklist.nChecklistId = ReadSyncNumber(element, "id");
    // A deletion carries its key and action only.
    if (checklist.nAction == SYNC_ACTION_DELETE)
        return true;
    CXmlNode group;
    // The item group must be present but may hold no records: such a checklist is staged without
    // items.
    if (!HasSyncField(element, "description") || !FindSyncField(element, "checklist_item_group", group))
        return false;
    checklist.strDescription = ReadSyncText(element, "description");
    for (const CXmlNode& record : SyncRecords(group)) {
        // Only these three fields are required of an item; the other four are read without a check
        // for their presence.
        if (!HasSyncField(record, "id") || !HasSyncField(record, "sequence") || !HasSyncField(record, "description"))
            return false;
        CChecklistItemSyncRecord item;
        // The key comes from the enclosing checklist, as the record's own id is the item's.
        item.nChecklistId = checklist.nChecklistId;
        item.strItemId = ReadSyncText(record, "id");
        item.nSequence = ReadSyncNumber(record, "sequence");
        item.strDescription = ReadSyncText(record, "description");
        item.strFileName = ReadSyncText(record, "file_name");
        item.bCompulsory = ReadSyncFlag(record, "compulsory");
        item.bAllowMultiple = ReadSyncFlag(record, "allow_multiple");
        item.strCustomInform = ReadSyncText(record, "custom_inform");
        items.push_back(std::move(item));
    }
    return true;
}

// Works in two phases: each record is first staged beside the current rows, then the staged rows
// replace them. Current rows stay untouched until the last record has been read.
bool CPalodinDoc::ApplyChecklistSync(CXmlDocument& doc, CSyncLog& log, bool bIncremental)
{
    CXmlNode root;
    CXmlNode group;
    // A missing group is a failure, unlike a group without records, which succeeds further down.
    if (!FindXmlChild(doc.DocumentNode(), root, "zuroot") || !FindXmlChild(root, group, "checklist_group"))
        return false;

    // Counts records handled, not rows: a checklist named twice counts as two. Only zero matters.
    int nStaged = 0;
    CChecklistDaoRecordset checklistRow(&m_database);
    CChecklistItemDaoRecordset itemRow(&m_database);
    for (const CXmlNode& element : SyncRecords(group)) {
        CChecklistSyncRecord checklist;
        std::vector<CChecklistItemSyncRecord> items;
        if (!ReadChecklistElement(element, checklist, items))
            return false;
        // A checklist the file names again replaces what this run staged for it,
        // so it is not staged twice.
        m_database.Execute("DELETE FROM ZU_Checklist_Item WHERE CHECKLIST_ID=? AND SYNC_STATUS<>0",
                           {checklist.nChecklistId});
        // If checklist 7 comes first with two items and then as a deletion, its staged row and
        // both items go here and only the marker remains. Current rows have status 0 and are
        // spared.
        m_database.Execute("DELETE FROM ZU_Checklist WHERE CHECKLIST_ID=? AND SYNC_STATUS<>0",
                           {checklist.nChecklistId});

        checklistRow.AddNew();
        checklistRow.m_CHECKLIST_ID = checklist.nChecklistId;
        if (checklist.nAction == SYNC_ACTION_DELETE) {
            // A marker holds just the key and this status, and no items are staged with it.
            checklistRow.m_SYNC_STATUS = STATUS_MARKER;
            checklistRow.Update();
            SyncRowWritten();
            log.Write("    Deleted checklist: ID=%d\n", checklist.nChecklistId);
        } else {
            // Every action but a deletion is staged alike; the action otherwise only picks the
            // word in the log.
            checklistRow.m_DESCRIPTION = checklist.strDescription;
            checklistRow.m_SYNC_STATUS = STATUS_STAGED;
            checklistRow.Update();
            SyncRowWritten();
            for (const CChecklistItemSyncRecord& item : items) {
                itemRow.AddNew();
                itemRow.m_CHECKLIST_ID = item.nChecklistId;
                itemRow.m_SEQUENCE = item.nSequence;
                itemRow.m_ITEM_ID = item.strItemId;
                itemRow.m_DESCRIPTION = item.strDescription;
                itemRow.m_FILENAME = item.strFileName;
                itemRow.m_COMPULSORY = item.bCompulsory;
                itemRow.m_ALLOW_MULTIPLE = item.bAllowMultiple;
                itemRow.m_CUSTOM_INFORM = item.strCustomInform;
                itemRow.m_SYNC_STATUS = STATUS_STAGED;
                itemRow.Update();
                SyncRowWritten();
            }
            log.Write("    %s checklist: %s\n", SyncActionWord(checklist.nAction),
                      checklist.strDescription.c_str());
        }
        ++nStaged;
    }
    // An empty group leaves the checklists as they are, also in a full run.
    if (nStaged == 0)
        return true;

    if (!bIncremental) {
        // The file is the whole table; its markers stay until the next run.
        return DeleteTableRows("ZU_CHECKLIST_ITEM", 1) && DeleteTableRows("ZU_CHECKLIST", 1) &&
               ResetSyncStatus("ZU_CHECKLIST") && ResetSyncStatus("ZU_CHECKLIST_ITEM");
    }
    // Each checklist the file names loses its current rows and items; the
    // markers have done their work.
    CChecklistDaoRecordset staged(&m_database);
    // Selects staged checklists and markers together, since both mean that the current version
    // must go.
    staged.SetFilter("SYNC_STATUS<>0");
    staged.Open();
    for (; !staged.IsEOF(); staged.MoveNext()) {
        // This must spare rows with a non-zero status, or the new version would be lost with the
        // old. With 7 staged and 9 marked, 7 keeps its staged rows, while 9 loses its current rows
        // here and its marker next.
        if (!CChecklist::DeleteFromDb(staged.m_CHECKLIST_ID))
            return false;
        if (staged.m_SYNC_STATUS == STATUS_MARKER)
            staged.Delete();
    }
    staged.Close();
    // The reset comes last because old and new rows could no longer be told apart once both had
    // status 0.
    return ResetSyncStatus("ZU_CHECKLIST") && ResetSyncStatus("ZU_CHECKLIST_ITEM");
}
