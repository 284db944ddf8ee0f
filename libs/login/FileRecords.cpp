// Recipients, payment, file types, viewers and server information.

#include "LVSDK.h"

#include "Database.h"
#include "DateTime.h"
#include "DbConnection.h"
#include "FixedBuffer.h"
#include "WorkspacePath.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// These exports copy rows of the local database into caller buffers and write caller values back
// as rows. Those given a database name leave that database open and query it through
// ConnectedDatabase, while the server information goes through ReadSystemItem, which closes again
// what it opened. Queries about a file use the node and area that FindFileNode resolves from its
// path. Lists take the array's capacity in *count and return the number of records filled there,
// and updates take effect only with the Commit at their end.
constexpr char kAppVersion[] = VARNEL_VERSION_TEXT;

// Copies a column into a fixed field; NULL leaves the field empty.
template <std::size_t N>
void CopyColumn(char (&field)[N], const CDbValue& value)
{
    // NULL writes nothing at all, so the field comes out empty only because the callers zero the
    // whole record first.
    if (!value.IsNull())
        CopyToFixed(field, value.AsText());
}

void ReadFileTypeRow(const CDbRow& row, FileTypeRecord* record)
{
    std::memset(record, 0, sizeof *record);
    CopyColumn(record->szExtension, row[0]);
    CopyColumn(record->szStatus, row[1]);
}

// A date text as the database would take it: its own storage form, or the
// service's day-first form, with or without the time.
std::optional<CDateTime> ParseDateText(const std::string& text)
{
    // A text that reads as ISO but is no valid date falls through to the day-first attempt instead
    // of failing here.
    if (std::optional<CDateTime> iso = CDateTime::FromIso(text); iso && iso->IsValid())
        return iso;
    int d = 0, m = 0, y = 0, hh = 0, mm = 0, ss = 0;
    char tail = 0;
    const int n = std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d%c", &d, &m, &y, &hh, &mm, &ss, &tail);
    // "5/3/2024" converts 3 items and "5/3/2024 10:20:30" converts 6. A time without seconds stops
    // at 5, and a character after the seconds fills tail and makes 7, so both are refused.
    if (n == 3 || n == 6) {
        // The day-first order is turned round here: "5/3/2024" becomes year 2024, month 3, day 5,
        // with the time left at midnight.
        CDateTime date(y, m, d, hh, mm, ss);
        if (date.IsValid())
            return date;
    }
    return std::nullopt;
}

// One item of the system table: 1 found and copied, 0 no row or NULL value.
// Throws CDbException.
int ReadSystemItem(const char* item, char* buffer)
{
    // Lives until the function returns or throws, so the rows are read and copied before a
    // connection opened here is closed.
    CDatabaseOnDemand use;
    // Thrown rather than returned, because 0 already means a missing item; the calling exports
    // turn the exception into -1.
    if (!use.IsOpen())
        throw CDbException::Misuse("database not available");
    const std::vector<CDbRow> rows =
        use.Database().Query("SELECT ITEM_VALUE FROM ZU_System WHERE ITEM=? ORDER BY rowid LIMIT 1", {item});
    // The buffer is not written on this path, so a caller that wants an empty text must have
    // cleared it beforehand.
    if (rows.empty() || rows[0][0].IsNull())
        return 0;
    CopyToFixed(buffer, LVSDK_SERVER_INFO_SIZE, rows[0][0].AsText());
    return 1;
}

} // namespace

LVSDK_API int ZU_GetFileRecipientList(const char* databaseName, const char* path, RecipientRecord* records,
                                      int* count)
{
    try {
        int area = 0;
        int node = 0;
        // The null tests come first because *count is read right after them. A capacity of 0 is
        // accepted and simply yields no records.
        if (records == nullptr || count == nullptr || *count < 0 || FindFileNode(databaseName, path, area, node) != 0)
            return -1;
        // TYPE is stored one below the area number, so area 1 looks for TYPE 0. The subquery with
        // IN lists a recipient once even if it is assigned to the file twice, and the order is
        // that of ZU_Recipient, not of the assignments.
        const std::vector<CDbRow> rows = ConnectedDatabase().Query(
            "SELECT RCPT_ID, NAME FROM ZU_Recipient WHERE RCPT_ID IN "
            "(SELECT RCPT_ID FROM ZU_RecipientAssign WHERE NODE_ID=? AND TYPE=?) ORDER BY rowid",
            {node, area - 1});
        int filled = 0;
        for (const CDbRow& row : rows) {
            // A full array is not a failure: with *count 2 and five rows, the first two are
            // copied, *count stays 2 and the result is 0.
            if (filled >= *count)
                break;
            RecipientRecord& record = records[filled++];
            std::memset(&record, 0, sizeof record);
            CopyColumn(record.szRcptId, row[0]);
            CopyColumn(record.szName, row[1]);
        }
        *count = filled;
        return 0;
    } catch (...) {
        return -1;
    }
}

LVSDK_API int ZU_GetRecipient(const char* databaseName, const char* recipientId, char* name)
{
    try {
        if (recipientId == nullptr || name == nullptr || ConnectDB(databaseName) != 0)
            return -1;
        // Only status 'A' is found here, whereas ZU_GetFileRecipientList does not filter by
        // status, so an id from that list can still give -1.
        const std::vector<CDbRow> rows = ConnectedDatabase().Query(
            "SELECT NAME FROM ZU_Recipient WHERE RCPT_ID=? AND STATUS='A' ORDER BY rowid LIMIT 1",
            {std::string(recipientId)});
        if (rows.empty())
            return -1;
        // Cleared only once a row exists: a NULL name succeeds with an empty text, while an
        // unknown recipient leaves the caller's buffer as it was.
        std::memset(name, 0, LVSDK_RCPT_NAME_SIZE);
        if (!rows[0][0].IsNull())
            CopyToFixed(name, LVSDK_RCPT_NAME_SIZE, rows[0][0].AsText());
        return 0;
    } catch (...) {
        return -1;
    }
}

LVSDK_API int ZU_SetFilePayment(const char* databaseName, const char* path, double amount,
                                const char* paymentModeCode)
{
    try {
        int area = 0;
        int node = 0;
        if (paymentModeCode == nullptr || FindFileNode(databaseName, path, area, node) != 0)
            return -1;
        CDatabase& db = ConnectedDatabase();
        // Opened before the lookup so that the choice between insert and update and the write
        // itself belong to one transaction.
        CTransaction transaction(db);
        // The final 0 is the result when no row matches and selects the INSERT below. If several
        // rows match, only the one with the lowest rowid is updated.
        const long long row = db.QueryInt(
            "SELECT rowid FROM ZU_BILL WHERE NODE_ID=? AND TYPE=? ORDER BY rowid LIMIT 1", {node, area - 1}, 0);
        if (row == 0)
            db.Execute("INSERT INTO ZU_BILL (NODE_ID, TYPE, PAYMENT_AMOUNT, PAYMENT_MODE_CODE) VALUES (?, ?, ?, ?)",
                       {node, area - 1, amount, std::string(paymentModeCode)});
        else
            db.Execute("UPDATE ZU_BILL SET PAYMENT_AMOUNT=?, PAYMENT_MODE_CODE=? WHERE rowid=?",
                       {amount, std::string(paymentModeCode), row});
        transaction.Commit();
        return 0;
    } catch (...) {
        return -1;
    }
}

LVSDK_API int ZU_SetViewerDetail(const char* databaseName, const char* extension, const char* version,
                                 const char* lastUpdate)
{
    try {
        if (extension == nullptr || version == nullptr || lastUpdate == nullptr || ConnectDB(databaseName) != 0)
            return -1;
        // A text the database cannot take as a date fails the update.
        const std::optional<CDateTime> date = ParseDateText(lastUpdate);
        if (!date)
            return -1;
        CDatabase& db = ConnectedDatabase();
        CTransaction transaction(db);
        const long long row = db.QueryInt("SELECT rowid FROM ZU_VIEWER WHERE EXTENSION=? ORDER BY rowid LIMIT 1",
                                          {std::string(extension)}, 0);
        // Unlike a payment, a viewer is never added here: an unknown extension is a failure.
        if (row == 0)
            return -1;
        // The date is stored in ISO form whichever of the two accepted forms the caller passed.
        db.Execute("UPDATE ZU_VIEWER SET VERSION=?, LAST_UPDATE=? WHERE rowid=?",
                   {std::string(version), date->ToIso(), row});
        transaction.Commit();
        return 0;
    } catch (...) {
        return -1;
    }
}

LVSDK_API int ZU_GetFileTypeList(const char* databaseName, FileTypeRecord* records, int* count)
{
    try {
        if (records == nullptr || count == nullptr || *count < 0 || ConnectDB(databaseName) != 0)
            return -1;
        const std::vector<CDbRow> rows =
            ConnectedDatabase().Query("SELECT EXTENSION, STATUS FROM ZU_FILETYPE WHERE STATUS='A' ORDER BY rowid");
        int filled = 0;
        for (const CDbRow& row : rows) {
            // Tested before the write, so records[*count] is never touched; rows beyond the
            // capacity are dropped and the call still succeeds.
            if (filled >= *count)
                break;
            ReadFileTypeRow(row, &records[filled++]);
        }
        *count = filled;
        return 0;
    } catch (...) {
        return -1;
    }
}

LVSDK_API int GetUD_Server_Info_WithProtocol(char* serverInfo)
{
    try {
        if (serverInfo == nullptr)
            return -1;
        // Without an address there is nobody to log in to.
        if (ReadSystemItem("UD_Server_Info_WithProtocol", serverInfo) == 0 || serverInfo[0] == '\0')
            return -1;
        return 0;
    } catch (...) {
        return -1;
    }
}

LVSDK_API int GetUD_Servlet_Info(char* servletInfo)
{
    try {
        if (servletInfo == nullptr)
            return -1;
        // The result is ignored because the setting is optional: without a row or value the call
        // succeeds and leaves servletInfo unwritten. SendLoginRequest passes a zeroed buffer, so
        // it then builds the servlet path without a prefix.
        ReadSystemItem("UD_Servlet_Info", servletInfo);
        return 0;
    } catch (...) {
        return -1;
    }
}

// Uses no database, so it works before any connection has been made.
LVSDK_API int GetVarnelAppVer(char* version)
{
    if (version == nullptr)
        return -1;
    CopyToFixed(version, LVSDK_VERSION_SIZE, kAppVersion);
    return 0;
}
