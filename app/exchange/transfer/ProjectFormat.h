#pragma once
// The project export file: a zip whose entries lie flat, "PROJECT.XML" beside
// the data files. Its description comes in two layouts: the node layout,
// which this version writes (the project's node elements below "work_area"
// and "submit_area"), and the table layout of earlier versions, read only
// (the project's rows, table by table, below "table_group"). This holds the
// names, the layout test, the version rule and the table layout's fixed
// table and column names.

#include "XmlDocument.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

inline constexpr char PROJECT_XML_FILE[] = "PROJECT.XML";
inline constexpr char MASTER_PROFILE_XSLT_FILE[] = "MasterProfile.XSLT";
inline constexpr char PROJECT_ZIP_EXTENSION[] = ".ZIP";
// The oldest node-layout version an import reads.
inline constexpr char PROJECT_OLDEST_VERSION[] = "2.1.0.0";

// True when the root has a child element "table_group" (any case): the file
// is in the table layout, whatever else the root carries.
bool IsTableLayout(CXmlNode root);

// The version rule of the node layout, over the first three dotted parts:
// the application's own version, or an older one not older than "2.1.0.0".
bool IsProjectVersionAccepted(const std::string& strVersion, const std::string& strAppVersion);
bool IsProjectVersionAccepted(const std::string& strVersion);

// ---- table layout ---------------------------------------------------------------------------

// The nine tables, by their fixed element names.
enum class EProjectTable {
    ProjectRef,
    WorkArea,
    WorkFile,
    SubmitArea,
    SubmitFile,
    SubmissionRef,
    RecipientAssign,
    FileDepend,
    Bill,
};
inline constexpr std::size_t PROJECT_TABLE_COUNT = 9;

// A table's element name and its columns, in the order the reader takes
// them; the optional ones may be missing from a row.
struct CProjectTableDef {
    EProjectTable eTable;
    const char* pszName;
    std::vector<const char*> columns;
    std::vector<bool> optional;
};
const CProjectTableDef& GetProjectTableDef(EProjectTable eTable);

// One row as texts, one per column of its table (empty when missing).
struct CProjectRow {
    std::vector<std::string> values;
    std::vector<bool> present;
    // The row's place in its table, from 1.
    std::size_t nRow = 0;

    const std::string& Get(std::size_t nColumn) const;
};

// One table element read: its rows in document order, and the first row of
// each "node_id" (for the tables that are looked up by id).
struct CProjectTable {
    bool bPresent = false;
    std::vector<CProjectRow> rows;
    std::unordered_map<long long, std::size_t> firstByNodeId;

    // The first row whose node_id has that value; nullptr when none.
    const CProjectRow* FindByNodeId(long long nNodeId) const;
};

// The column's place in its table's list, found without regard to case;
// -1 for a name the table does not have.
int FindProjectColumn(EProjectTable eTable, const std::string& strName);

// Reads every table element of "table_group" whose name is one of the nine
// (without regard to case; the first of a name counts): each child element a
// row, each of a row's child elements whose name is one of the table's
// columns a value (the first of a name counts). Other elements are ignored;
// no name from the file is kept.
void ReadProjectTables(CXmlNode tableGroup, CProjectTable (&tables)[PROJECT_TABLE_COUNT]);

// A whole number as the table layout writes it: leading blanks and a sign,
// then the digits as far as they go; 0 without digits. Out of range: clamped.
long long ReadTableNumber(const std::string& strText);
// A flag: "1" is true, anything else false.
inline bool ReadTableFlag(const std::string& strText) { return strText == "1"; }
// A decimal number ("12.5"), read without regard to the locale; 0 when none.
double ReadTableAmount(const std::string& strText);

// Column indexes of the tables, in the order of their lists.
namespace ProjectCol {
enum ProjectRef : std::size_t { PR_PROJECT_REF, PR_FORMATTED_NAME, PR_REGISTER_DATE, PR_REGISTERED };
enum WorkArea : std::size_t { WA_NODE_ID, WA_PARENT_NODE_ID, WA_NAME, WA_NODE_TYPE, WA_CHECKLIST_ID, WA_SELECTED };
enum WorkFile : std::size_t {
    WF_NODE_ID,
    WF_FILE_NAME,
    WF_REMARKS,
    WF_CURRENT_SUB,
    WF_ORG_FILE_NAME,
    WF_ORG_FORM_TYPE,
    WF_ORG_LAST_UPDATE,
    WF_UP_TO_DATE
};
enum SubmitArea : std::size_t { SA_NODE_ID, SA_PARENT_NODE_ID, SA_NAME, SA_NODE_TYPE, SA_SUBMITTED };
enum SubmitFile : std::size_t {
    SF_NODE_ID,
    SF_FILE_NAME,
    SF_REMARKS,
    SF_ORG_FILE_NAME,
    SF_ORG_FORM_TYPE,
    SF_ORG_LAST_UPDATE
};
enum SubmissionRef : std::size_t {
    SR_NODE_ID,
    SR_SUB_REF,
    SR_SUB_TYPE,
    SR_SUB_DATE,
    SR_TOTAL_PACKETS,
    SR_CURRENT_PACKET,
    SR_STATUS,
    SR_REMARKS,
    SR_LAST_SUB_USER,
    SR_LAST_SUB_REF,
    SR_CORR_REPLY_NO
};
enum RecipientAssign : std::size_t { RA_NODE_ID, RA_RECIPIENT_ID, RA_TYPE };
enum FileDepend : std::size_t { FD_DEPEND_ID, FD_NODE_ID, FD_AREA };
enum Bill : std::size_t { BL_NODE_ID, BL_PAYMENT_AMOUNT, BL_PAYMENT_MODE_CODE, BL_TYPE };
}  // namespace ProjectCol
