/*
 * Ties each recordset class to its table and maps the table's columns to member variables. Two
 * virtual functions divide the work: GetDefaultSQL supplies the table name and DoFieldExchange
 * pairs each column with the member that holds it. A caller constructs a recordset on a database,
 * sets a filter, opens it, tests IsEOF and then reads the members, which hold one row at a time.
 * Column names are plain strings, so a misspelt one still compiles and shows up only at run time.
 */
#include "Recordsets.h"

#include "DbAccess.h"

// Passes the database to the base and reads nothing yet; rows are fetched by Open, so a filter can
// still be set on the finished object.
CWorkareaDaoRecordset::CWorkareaDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CWorkareaDaoRecordset::GetDefaultSQL()
{
    return "ZU_WORKAREA";
}

// The DFX call has to fit the member's type: DFX_Long an int, DFX_Bool a bool, DFX_Text a string,
// DFX_Byte an unsigned char. As in MFC's field exchange, pFX carries the direction, so this one
// list serves both loading a row and storing it. A column left out here is neither loaded nor
// saved.
void CWorkareaDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "NODE_ID", m_NODE_ID);
    DFX_Long(pFX, "PARENT_NODEID", m_PARENT_NODEID);
    DFX_Text(pFX, "NAME", m_NAME);
    DFX_Text(pFX, "NODE_TYPE", m_NODE_TYPE);
    DFX_Long(pFX, "CURRENT_SUB", m_CURRENT_SUB);
    DFX_Bool(pFX, "SELECTED", m_SELECTED);
    DFX_Bool(pFX, "DELETED", m_DELETED);
}

CProjectDocDaoRecordset::CProjectDocDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CProjectDocDaoRecordset::GetDefaultSQL()
{
    return "ZU_WORKFILE";
}

// ZU_SUBMITFILE has the same columns except UPTODATE, but its class is not derived from this one,
// so a column added to both tables has to be entered in both lists.
void CProjectDocDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "NODE_ID", m_NODE_ID);
    DFX_Text(pFX, "FILENAME", m_FILENAME);
    DFX_Text(pFX, "REMARKS", m_REMARKS);
    DFX_Text(pFX, "ORG_FILENAME", m_ORG_FILENAME);
    DFX_Text(pFX, "ORG_FORM_TYPE", m_ORG_FORM_TYPE);
    DFX_DateTime(pFX, "ORG_LAST_UPDATE", m_ORG_LAST_UPDATE);
    DFX_Long(pFX, "ORG_URI", m_ORG_URI);
    DFX_Bool(pFX, "UPTODATE", m_UPTODATE);
}

CWorkFolderDaoRecordset::CWorkFolderDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CWorkFolderDaoRecordset::GetDefaultSQL()
{
    return "ZU_WorkFolder";
}

// CSubmissionFolderDaoRecordset inherits this list, so every column named here must exist in
// ZU_SUBMITFOLDER too.
void CWorkFolderDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "NODE_ID", m_NODE_ID);
    DFX_Text(pFX, "ORIGINAL_NAME", m_ORIGINAL_NAME);
    DFX_Long(pFX, "ORIGINAL_NODEID", m_ORIGINAL_NODEID);
    // FROM is a reserved word in SQL, so a handwritten filter that names this column has to quote
    // it.
    DFX_Byte(pFX, "FROM", m_FROM);
    DFX_Long(pFX, "CHECKLIST_ID", m_CHECKLIST_ID);
    DFX_Bool(pFX, "CHECKABLE", m_CHECKABLE);
    DFX_Bool(pFX, "EXPAND", m_EXPAND);
}

// The table name is the only thing that differs from the base class; the inherited field exchange
// then works on ZU_SUBMITFOLDER.
std::string CSubmissionFolderDaoRecordset::GetDefaultSQL()
{
    return "ZU_SUBMITFOLDER";
}

CProjectRefDaoRecordset::CProjectRefDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CProjectRefDaoRecordset::GetDefaultSQL()
{
    return "ZU_ProjectRef";
}

// WORK_NODE_ID and SUBMIT_NODE_ID belong to two different trees, so an id from one must not be
// looked up in the other. A column added here reaches CProjectRefRecord only when its own copying
// and saving code handles it as well.
void CProjectRefDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Text(pFX, "PROJECT_REF", m_PROJECT_REF);
    DFX_Byte(pFX, "TYPE", m_TYPE);
    DFX_Text(pFX, "FORMATTED_NAME", m_FORMATTED_NAME);
    DFX_Long(pFX, "WORK_NODE_ID", m_WORK_NODE_ID);
    DFX_Long(pFX, "SUBMIT_NODE_ID", m_SUBMIT_NODE_ID);
    DFX_Bool(pFX, "REGISTERED", m_REGISTERED);
    DFX_DateTime(pFX, "REGISTER_DATE", m_REGISTER_DATE);
    DFX_Text(pFX, "UPDATE_FROM", m_UPDATE_FROM);
    DFX_DateTime(pFX, "LAST_UPDATE", m_LAST_UPDATE);
}

CFileDependDaoRecordset::CFileDependDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CFileDependDaoRecordset::GetDefaultSQL()
{
    return "ZU_FileDepend";
}

// A group with several files takes one row per file: files 10 and 11 in group 3 are the rows (3,
// 10) and (3, 11). AREA says which tree NODE_ID comes from, so a lookup by node has to test both
// columns.
void CFileDependDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "DEPEND_ID", m_DEPEND_ID);
    DFX_Long(pFX, "NODE_ID", m_NODE_ID);
    DFX_Byte(pFX, "AREA", m_AREA);
}

CChecklistAssignDaoRecordset::CChecklistAssignDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CChecklistAssignDaoRecordset::GetDefaultSQL()
{
    return "ZU_ChecklistAssign";
}

// There is no area column here, unlike in ZU_FileDepend, so NODE_ID can only be read as the id of
// a work file.
void CChecklistAssignDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Text(pFX, "ITEM_ID", m_ITEM_ID);
    DFX_Long(pFX, "NODE_ID", m_NODE_ID);
}

CBillDaoRecordset::CBillDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CBillDaoRecordset::GetDefaultSQL()
{
    return "ZU_BILL";
}

// TYPE has to accompany NODE_ID in a filter to pick the right area. PAYMENT_AMOUNT is a binary
// double, in which 0.1 + 0.2 is not exactly 0.3, so amounts should not be compared for strict
// equality after arithmetic.
void CBillDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "NODE_ID", m_NODE_ID);
    DFX_Byte(pFX, "TYPE", m_TYPE);
    DFX_Double(pFX, "PAYMENT_AMOUNT", m_PAYMENT_AMOUNT);
    DFX_Text(pFX, "PAYMENT_MODE_CODE", m_PAYMENT_MODE_CODE);
}

CSubmitareaDaoRecordset::CSubmitareaDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CSubmitareaDaoRecordset::GetDefaultSQL()
{
    return "ZU_SUBMITAREA";
}

// The first four columns match those of ZU_WORKAREA. CURRENT_SUB, SELECTED and DELETED have no
// counterpart here, and SUBMITTED has none there.
void CSubmitareaDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "NODE_ID", m_NODE_ID);
    DFX_Long(pFX, "PARENT_NODEID", m_PARENT_NODEID);
    DFX_Text(pFX, "NAME", m_NAME);
    DFX_Text(pFX, "NODE_TYPE", m_NODE_TYPE);
    DFX_Bool(pFX, "SUBMITTED", m_SUBMITTED);
}

CSubmissionDaoRecordset::CSubmissionDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CSubmissionDaoRecordset::GetDefaultSQL()
{
    return "ZU_SUBMISSIONREF";
}

void CSubmissionDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "NODE_ID", m_NODE_ID);
    DFX_Text(pFX, "SUB_REF", m_SUB_REF);
    // The member starts at 1, whereas the other byte columns in these recordsets start at 0, so a
    // new row gets type 1 unless the caller sets another.
    DFX_Byte(pFX, "SUB_TYPE", m_SUB_TYPE);
    DFX_DateTime(pFX, "SUB_DATE", m_SUB_DATE);
    DFX_Text(pFX, "STATUS", m_STATUS);
    DFX_Long(pFX, "TOTAL_PACKETS", m_TOTAL_PACKETS);
    DFX_Long(pFX, "CURRENT_PACKET", m_CURRENT_PACKET);
    DFX_Text(pFX, "LAST_SUB_REF", m_LAST_SUB_REF);
    DFX_Text(pFX, "LAST_SUB_USER", m_LAST_SUB_USER);
    DFX_Text(pFX, "CORR_REPLY_NO", m_CORR_REPLY_NO);
}

CSubmissionDocDaoRecordset::CSubmissionDocDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CSubmissionDocDaoRecordset::GetDefaultSQL()
{
    return "ZU_SUBMITFILE";
}

void CSubmissionDocDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "NODE_ID", m_NODE_ID);
    DFX_Text(pFX, "FILENAME", m_FILENAME);
    DFX_Text(pFX, "REMARKS", m_REMARKS);
    DFX_Text(pFX, "ORG_FILENAME", m_ORG_FILENAME);
    DFX_Text(pFX, "ORG_FORM_TYPE", m_ORG_FORM_TYPE);
    DFX_DateTime(pFX, "ORG_LAST_UPDATE", m_ORG_LAST_UPDATE);
    DFX_Long(pFX, "ORG_URI", m_ORG_URI);
}

CRcptAssignDaoRecordset::CRcptAssignDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CRcptAssignDaoRecordset::GetDefaultSQL()
{
    return "ZU_RecipientAssign";
}

// A file with two recipients has two rows with the same NODE_ID and TYPE and different RCPT_ID
// values, so NODE_ID does not identify a single row.
void CRcptAssignDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "NODE_ID", m_NODE_ID);
    DFX_Text(pFX, "RCPT_ID", m_RCPT_ID);
    DFX_Byte(pFX, "TYPE", m_TYPE);
}

CTemplateareaDaoRecordset::CTemplateareaDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CTemplateareaDaoRecordset::GetDefaultSQL()
{
    // The flag is examined when the table name is asked for, not at construction, which is why it
    // can be set on the finished object but must be set before Open. Both tables share the column
    // list below, so a column added there has to exist in both.
    return m_bPublish ? "ZU_TemplateArea_Publish" : "ZU_TemplateArea";
}

void CTemplateareaDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "NODE_ID", m_NODE_ID);
    DFX_Long(pFX, "PARENT_NODEID", m_PARENT_NODEID);
    DFX_Text(pFX, "NAME", m_NAME);
    DFX_Text(pFX, "NODE_TYPE", m_NODE_TYPE);
    // A new node starts at 99999, so in ascending order it follows nodes numbered, say, 10 and 20
    // until it is given a place of its own.
    DFX_Long(pFX, "SORT_ORDER", m_SORT_ORDER);
    DFX_Text(pFX, "STATUS", m_STATUS);
    DFX_DateTime(pFX, "LAST_UPDATE", m_LAST_UPDATE);
}

CTemplateFolderDaoRecordset::CTemplateFolderDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CTemplateFolderDaoRecordset::GetDefaultSQL()
{
    return "ZU_TemplateFolder";
}

// CREATABLE starts true while EXPAND and CHECKABLE start false, so code that adds a row must set
// whichever of these should differ.
void CTemplateFolderDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "NODE_ID", m_NODE_ID);
    DFX_Text(pFX, "FOLDER_NAME", m_FOLDER_NAME);
    DFX_Bool(pFX, "EXPAND", m_EXPAND);
    DFX_Bool(pFX, "CREATABLE", m_CREATABLE);
    DFX_Bool(pFX, "CHECKABLE", m_CHECKABLE);
}

CTemplateFormDaoRecordset::CTemplateFormDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CTemplateFormDaoRecordset::GetDefaultSQL()
{
    return "ZU_Form";
}

// The node column is called FORM_NODEID here, not NODE_ID as in ZU_TemplateArea; a filter has to
// use the name that belongs to its table.
void CTemplateFormDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "FORM_NODEID", m_FORM_NODEID);
    DFX_Text(pFX, "FILENAME", m_FILENAME);
    DFX_Text(pFX, "DESCRIPTION", m_DESCRIPTION);
    DFX_Text(pFX, "FORM_NAME", m_FORM_NAME);
    DFX_Text(pFX, "FORM_TYPE", m_FORM_TYPE);
    DFX_Text(pFX, "LOCATION", m_LOCATION);
    DFX_Long(pFX, "URI", m_URI);
    DFX_Bool(pFX, "SELECTED", m_SELECTED);
    DFX_DateTime(pFX, "LAST_UPDATE", m_LAST_UPDATE);
    DFX_Text(pFX, "STATUS", m_STATUS);
}

CTemplFormLocalDaoRecordset::CTemplFormLocalDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CTemplFormLocalDaoRecordset::GetDefaultSQL()
{
    return "ZU_LOCAL_FORM";
}

// FORM_NODEID and URI also occur in ZU_Form, so the local row of a form can be matched with its
// service row and their revisions compared.
void CTemplFormLocalDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "FORM_NODEID", m_FORM_NODEID);
    DFX_Text(pFX, "FILENAME", m_FILENAME);
    DFX_DateTime(pFX, "LAST_UPDATE", m_LAST_UPDATE);
    DFX_Long(pFX, "URI", m_URI);
}

CFormRcptAssignDaoRecordset::CFormRcptAssignDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CFormRcptAssignDaoRecordset::GetDefaultSQL()
{
    return "ZU_Form_RecipientAssign";
}

// Unlike ZU_RecipientAssign, this table has a STATUS and no TYPE. STATUS starts empty, so code
// that adds a row has to fill it in.
void CFormRcptAssignDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "NODE_ID", m_NODE_ID);
    DFX_Text(pFX, "RCPT_ID", m_RCPT_ID);
    DFX_Text(pFX, "STATUS", m_STATUS);
    DFX_DateTime(pFX, "LAST_UPDATE", m_LAST_UPDATE);
}

CTemplGroupareaDaoRecordset::CTemplGroupareaDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CTemplGroupareaDaoRecordset::GetDefaultSQL()
{
    return "ZU_TemplateGroupArea";
}

// The expanded state is stored in the tree row itself, whereas template folders keep theirs in a
// separate ZU_TemplateFolder row.
void CTemplGroupareaDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "NODE_ID", m_NODE_ID);
    DFX_Long(pFX, "PARENT_NODEID", m_PARENT_NODEID);
    DFX_Text(pFX, "NAME", m_NAME);
    DFX_Text(pFX, "NODE_TYPE", m_NODE_TYPE);
    DFX_Bool(pFX, "FOLDER_EXPAND", m_FOLDER_EXPAND);
}

CTemplGroupFormDaoRecordset::CTemplGroupFormDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CTemplGroupFormDaoRecordset::GetDefaultSQL()
{
    return "ZU_TemplateGroupForm";
}

// Both columns are node ids held in an int, so the compiler will not notice if a caller swaps
// them.
void CTemplGroupFormDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "FORM_NODEID", m_FORM_NODEID);
    DFX_Long(pFX, "ORG_NODEID", m_ORG_NODEID);
}

CChecklistDaoRecordset::CChecklistDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CChecklistDaoRecordset::GetDefaultSQL()
{
    return "ZU_Checklist";
}

// SYNC_STATUS starts at 0, the value that CFolderDaoRecordset::Exists requires of a folder in use.
void CChecklistDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "CHECKLIST_ID", m_CHECKLIST_ID);
    DFX_Text(pFX, "DESCRIPTION", m_DESCRIPTION);
    DFX_Byte(pFX, "SYNC_STATUS", m_SYNC_STATUS);
}

CChecklistItemDaoRecordset::CChecklistItemDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CChecklistItemDaoRecordset::GetDefaultSQL()
{
    return "ZU_Checklist_Item";
}

// No sort order is set here, so a caller that needs the items by SEQUENCE has to ask for it.
// ITEM_ID is text, as in ZU_ChecklistAssign, while CHECKLIST_ID is a number.
void CChecklistItemDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "CHECKLIST_ID", m_CHECKLIST_ID);
    DFX_Long(pFX, "SEQUENCE", m_SEQUENCE);
    DFX_Text(pFX, "ITEM_ID", m_ITEM_ID);
    DFX_Text(pFX, "DESCRIPTION", m_DESCRIPTION);
    DFX_Text(pFX, "FILENAME", m_FILENAME);
    DFX_Bool(pFX, "COMPULSORY", m_COMPULSORY);
    DFX_Bool(pFX, "ALLOW_MULTIPLE", m_ALLOW_MULTIPLE);
    DFX_Text(pFX, "CUSTOM_INFORM", m_CUSTOM_INFORM);
    DFX_Byte(pFX, "SYNC_STATUS", m_SYNC_STATUS);
}

CFolderDaoRecordset::CFolderDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CFolderDaoRecordset::GetDefaultSQL()
{
    return "ZU_Folder";
}

// The defaults STATUS "A" and SYNC_STATUS 0 are the values Exists filters on, so a folder added
// without changing them counts as published at once.
void CFolderDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "FOLDER_NODEID", m_FOLDER_NODEID);
    DFX_Long(pFX, "PARENT_NODEID", m_PARENT_NODEID);
    DFX_Text(pFX, "NAME", m_NAME);
    DFX_Bool(pFX, "CHECKABLE", m_CHECKABLE);
    DFX_Bool(pFX, "AUTO_CREATABLE", m_AUTO_CREATABLE);
    DFX_Long(pFX, "SORT_ORDER", m_SORT_ORDER);
    DFX_Long(pFX, "ORG_TEMPLATEFOLDER_ID", m_ORG_TEMPLATEFOLDER_ID);
    DFX_Text(pFX, "STATUS", m_STATUS);
    DFX_Byte(pFX, "SYNC_STATUS", m_SYNC_STATUS);
}

CFolderChklstAssignDaoRecordset::CFolderChklstAssignDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CFolderChklstAssignDaoRecordset::GetDefaultSQL()
{
    return "ZU_Folder_ChecklistAssign";
}

// An assignment joins a checklist and a folder, and TYPE is part of what it says: the same folder
// can have different checklists under different types.
void CFolderChklstAssignDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "CHECKLIST_ID", m_CHECKLIST_ID);
    DFX_Long(pFX, "FOLDER_NODEID", m_FOLDER_NODEID);
    DFX_Byte(pFX, "TYPE", m_TYPE);
    DFX_Text(pFX, "STATUS", m_STATUS);
    DFX_DateTime(pFX, "LAST_UPDATE", m_LAST_UPDATE);
    DFX_Byte(pFX, "SYNC_STATUS", m_SYNC_STATUS);
}

CSystemConfigDaoRecordset::CSystemConfigDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CSystemConfigDaoRecordset::GetDefaultSQL()
{
    return "ZU_System";
}

// The value is text whatever the setting means, so code that needs a number or a switch has to
// convert it.
void CSystemConfigDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Text(pFX, "ITEM", m_ITEM);
    DFX_Text(pFX, "ITEM_VALUE", m_ITEM_VALUE);
}

CLastSynDateDaoRecordset::CLastSynDateDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CLastSynDateDaoRecordset::GetDefaultSQL()
{
    return "ZU_Last_Syn_Date";
}

// SYN_TYPE selects the row; without a filter on it, the date read may belong to another kind of
// synchronisation.
void CLastSynDateDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_DateTime(pFX, "LAST_SYN_DATE", m_LAST_SYN_DATE);
    DFX_Text(pFX, "SYN_TYPE", m_SYN_TYPE);
}

CUserAccountDaoRecordset::CUserAccountDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CUserAccountDaoRecordset::GetDefaultSQL()
{
    return "ZU_UserAccount";
}

void CUserAccountDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Text(pFX, "USER_ID", m_USER_ID);
}

CRecipientDaoRecordset::CRecipientDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CRecipientDaoRecordset::GetDefaultSQL()
{
    return "ZU_Recipient";
}

// STATUS starts empty, so a recipient added without setting it to 'A' is not found by
// RecipientExists or CRecipient::GetName.
void CRecipientDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Text(pFX, "RCPT_ID", m_RCPT_ID);
    DFX_Text(pFX, "NAME", m_NAME);
    DFX_Text(pFX, "COMPANY", m_COMPANY);
    DFX_Text(pFX, "STATUS", m_STATUS);
    DFX_DateTime(pFX, "LAST_UPDATE", m_LAST_UPDATE);
}

CViewerDaoRecordset::CViewerDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CViewerDaoRecordset::GetDefaultSQL()
{
    return "ZU_VIEWER";
}

void CViewerDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Text(pFX, "EXTENSION", m_EXTENSION);
    DFX_Text(pFX, "VIEWER", m_VIEWER);
    DFX_Text(pFX, "VIEWER_TYPE", m_VIEWER_TYPE);
    DFX_Text(pFX, "VERSION", m_VERSION);
    // This UPTODATE is a number held in an int, unlike the true or false column of that name in
    // ZU_WORKFILE.
    DFX_Long(pFX, "UPTODATE", m_UPTODATE);
    DFX_DateTime(pFX, "LAST_UPDATE", m_LAST_UPDATE);
    DFX_Text(pFX, "REGISTRY_NAME", m_REGISTRY_NAME);
}

CCodeFileDaoRecordset::CCodeFileDaoRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
}

std::string CCodeFileDaoRecordset::GetDefaultSQL()
{
    return "ZU_CodeFile";
}

void CCodeFileDaoRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "ID", m_ID);
    DFX_Text(pFX, "FILE_NAME", m_FILE_NAME);
    DFX_Text(pFX, "LOCATION", m_LOCATION);
    DFX_Text(pFX, "STATUS", m_STATUS);
    DFX_DateTime(pFX, "LAST_UPDATE", m_LAST_UPDATE);
}

// The query runs on this object itself, not on a local recordset, so it should not be called while
// the caller still needs the row the object stands on.
bool CFolderDaoRecordset::Exists(int nFolderNodeId, const std::string& strName)
{
    return AccessTable("ZU_FOLDER", false, [&] {
        // The two question marks take the values in the order given, id first. For id 12 and name
        // "Plans", a row with STATUS 'A' and SYNC_STATUS 0 matches; the same row with SYNC_STATUS
        // 1 does not. Id and name must both fit, so a renamed folder no longer counts under its
        // old name.
        SetFilter("Folder_NodeId=? and Name=? and Status='A' and SYNC_STATUS=0", nFolderNodeId, strName);
        Open();
        // The answer is taken before Close, since the end-of-rows state belongs to the open
        // recordset. Closing then leaves the object ready for another query.
        const bool bExists = !IsEOF();
        Close();
        return bExists;
    });
}
