/*
 * Holds the fixed description of the tables, reads such tables from XML into rows of texts, and
 * judges format versions. ReadProjectTables matches element names against kTables,
 * FindProjectColumn turns a column name into a position, and CProjectRow::Get fetches a text by
 * that position. Values stay texts until ReadTableNumber or ReadTableAmount converts them, and
 * both return a number even for bad text. ReadProjectTables must run before FindByNodeId can find
 * anything, since it builds the index.
 */
#include "ProjectFormat.h"

#include "StringUtil.h"
#include "Utility.h"
#include "XmlUtility.h"

#include <cctype>
#include <charconv>
#include <climits>

namespace {

// Builds the optional flags of a table, where false means the column is required. The second
// argument lists the positions that may be missing, and each must be below nCount. Required(11,
// {8, 9, 10}) gives eight false flags followed by three true ones.
std::vector<bool> Required(std::size_t nCount, std::vector<std::size_t> optional = {})
{
    std::vector<bool> flags(nCount, false);
    for (std::size_t n : optional)
        flags[n] = true;
    return flags;
}

// The entries must stand in the order of EProjectTable, because GetProjectTableDef uses the enum
// value as the index. Within an entry the column order must match the ProjectCol enum of that
// table.
const CProjectTableDef kTables[PROJECT_TABLE_COUNT] = {
    {EProjectTable::ProjectRef,
     "zu_projectref_table",
     {"project_ref", "formatted_name", "register_date", "registered"},
     Required(4)},
    {EProjectTable::WorkArea,
     "zu_workarea_table",
     {"node_id", "parent_node_id", "name", "node_type", "checklist_id", "selected"},
     Required(6)},
    {EProjectTable::WorkFile,
     "zu_workfile_table",
     {"node_id", "file_name", "remarks", "current_sub", "org_file_name", "org_form_type", "org_last_update",
      "up_to_date"},
     Required(8)},
    {EProjectTable::SubmitArea,
     "zu_submitarea_table",
     {"node_id", "parent_node_id", "name", "node_type", "submitted"},
     Required(5)},
    {EProjectTable::SubmitFile,
     "zu_submitfile_table",
     {"node_id", "file_name", "remarks", "org_file_name", "org_form_type", "org_last_update"},
     Required(6)},
    {EProjectTable::SubmissionRef,
     "zu_submissionref_table",
     {"node_id", "sub_ref", "sub_type", "sub_date", "total_packets", "current_packet", "status", "remarks",
      "last_sub_user", "last_sub_ref", "corr_reply_no"},
     Required(11, {ProjectCol::SR_LAST_SUB_USER, ProjectCol::SR_LAST_SUB_REF, ProjectCol::SR_CORR_REPLY_NO})},
    {EProjectTable::RecipientAssign, "zu_recipientassign_table", {"node_id", "recipient_id", "type"}, Required(3)},
    {EProjectTable::FileDepend, "zu_filedepend_table", {"depend_id", "node_id", "area"}, Required(3)},
    {EProjectTable::Bill,
     "zu_bill_table",
     {"node_id", "payment_amount", "payment_mode_code", "type"},
     Required(4)},
};

// Get returns a reference, so the text for a missing column has to outlive the call.
const std::string kEmpty;

bool IsLookedUpById(EProjectTable eTable)
{
    return eTable == EProjectTable::WorkFile || eTable == EProjectTable::SubmitFile ||
           eTable == EProjectTable::SubmissionRef;
}

}  // namespace

bool IsTableLayout(CXmlNode root)
{
    CXmlNode child;
    return root && FindXmlChild(root, child, "table_group") && child.IsElement();
}

bool IsProjectVersionAccepted(const std::string& strVersion, const std::string& strAppVersion)
{
    switch (CompareVersion(strVersion, strAppVersion)) {
    case 0:
        return true;
    case 3:
        // Older than the application: not older than the oldest readable version.
        return CompareVersion(strVersion, PROJECT_OLDEST_VERSION) != 3;
    default:
        return false;
    }
}

bool IsProjectVersionAccepted(const std::string& strVersion)
{
    return IsProjectVersionAccepted(strVersion, GetAppVersion());
}

const CProjectTableDef& GetProjectTableDef(EProjectTable eTable)
{
    return kTables[static_cast<std::size_t>(eTable)];
}

const std::string& CProjectRow::Get(std::size_t nColumn) const
{
    return nColumn < values.size() ? values[nColumn] : kEmpty;
}

const CProjectRow* CProjectTable::FindByNodeId(long long nNodeId) const
{
    const auto it = firstByNodeId.find(nNodeId);
    return it != firstByNodeId.end() ? &rows[it->second] : nullptr;
}

int FindProjectColumn(EProjectTable eTable, const std::string& strName)
{
    const CProjectTableDef& def = GetProjectTableDef(eTable);
    for (std::size_t i = 0; i < def.columns.size(); ++i)
        if (EqualsNoCase(strName, def.columns[i]))
            return static_cast<int>(i);
    return -1;
}

void ReadProjectTables(CXmlNode tableGroup, CProjectTable (&tables)[PROJECT_TABLE_COUNT])
{
    for (CProjectTable& table : tables)
        table = CProjectTable();
    if (!tableGroup)
        return;
    for (CXmlNode tableElement : tableGroup.ChildElements()) {
        const std::string strTableName = tableElement.GetName();
        const CProjectTableDef* pDef = nullptr;
        for (const CProjectTableDef& def : kTables)
            if (EqualsNoCase(strTableName, def.pszName)) {
                pDef = &def;
                break;
            }
        if (pDef == nullptr)
            continue;
        CProjectTable& table = tables[static_cast<std::size_t>(pDef->eTable)];
        if (table.bPresent)
            continue;
        table.bPresent = true;
        const std::size_t nColumns = pDef->columns.size();
        for (CXmlNode rowElement : tableElement.ChildElements()) {
            CProjectRow& row = table.rows.emplace_back();
            // The row gets its full width at once, so a column missing from the file remains an
            // empty text with its present flag false.
            row.values.assign(nColumns, std::string());
            row.present.assign(nColumns, false);
            row.nRow = table.rows.size();
            for (CXmlNode column : rowElement.ChildElements()) {
                const int nColumn = FindProjectColumn(pDef->eTable, column.GetName());
                if (nColumn < 0 || row.present[static_cast<std::size_t>(nColumn)])
                    continue;
                row.present[static_cast<std::size_t>(nColumn)] = true;
                row.values[static_cast<std::size_t>(nColumn)] = column.GetText();
            }
        }
        // Relies on node_id being column 0 in these tables. emplace keeps the first row of a
        // repeated id, and a missing or unreadable id is filed under 0. Positions are stored
        // instead of pointers, so they stay valid when the table is copied.
        if (IsLookedUpById(pDef->eTable))
            for (std::size_t i = 0; i < table.rows.size(); ++i)
                table.firstByNodeId.emplace(ReadTableNumber(table.rows[i].Get(0)), i);
    }
}

long long ReadTableNumber(const std::string& strText)
{
    std::size_t i = 0;
    while (i < strText.size() && std::isspace(static_cast<unsigned char>(strText[i])))
        ++i;
    bool bNegative = false;
    if (i < strText.size() && (strText[i] == '+' || strText[i] == '-'))
        bNegative = strText[i++] == '-';
    long long nValue = 0;
    for (; i < strText.size() && std::isdigit(static_cast<unsigned char>(strText[i])); ++i) {
        nValue = nValue * 10 + (strText[i] - '0');
        // Stopping as soon as the value passes INT_MAX keeps the long long from overflowing,
        // however many digits follow. "99999999999" stops at its tenth digit and becomes
        // 2147483648, one more than INT_MAX, so a caller can tell it from a positive number in
        // range. "-12x" gives -12.
        if (nValue > INT_MAX) {
            nValue = static_cast<long long>(INT_MAX) + 1;
            break;
        }
    }
    return bNegative ? -nValue : nValue;
}

double ReadTableAmount(const std::string& strText)
{
    std::size_t i = 0;
    while (i < strText.size() && std::isspace(static_cast<unsigned char>(strText[i])))
        ++i;
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand. It
    // stops at the first character that does not belong to the number: "+12.5x" gives 12.5.
    if (i < strText.size() && strText[i] == '+')
        ++i;
    double dValue = 0;
    const auto result = std::from_chars(strText.data() + i, strText.data() + strText.size(), dValue);
    return result.ec == std::errc() ? dValue : 0.0;
}
