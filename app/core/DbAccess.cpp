/*
 * Turns database failures into message boxes and supplies the opening checks of a table access.
 * DocDatabase reports a missing database by exception, so the AccessTable wrappers treat it like a
 * failed query.
 */
#include "DbAccess.h"

#include "AppDatabase.h"
#include "Prompter.h"
#include "Recordset.h"
#include "StringUtil.h"

void ShowTableAccessError(const std::string& table)
{
    ShowMessage(StrFormat("E8075 - Error accessing table: %s", table.c_str()), MB_OK);
}

void ReportDaoException(const CDbException& e)
{
    if (e.HasErrorInfo()) {
        ShowMessage(StrFormat("%s   (%d)\n\n", e.GetDescription().c_str(), e.GetErrorCode()), MB_OK);
        return;
    }
    // Unsigned, so the shift by 31 gives 1 and not -1 for a negative code: -2147467259
    // (0x80004005) shows code 16389, facility 0, severity 1.
    const unsigned code = static_cast<unsigned>(e.GetErrorCode());
    ShowMessage(StrFormat("ERROR:CDaoException\n\nSCODE_CODE      =%d\nSCODE_FACILITY  =%d\nSCODE_SEVERITY  =%d\n"
                          "ResultFromScode =%d\n",
                          static_cast<int>(code & 0xFFFF), static_cast<int>((code >> 16) & 0x1FFF),
                          static_cast<int>(code >> 31), e.GetErrorCode()),
                MB_OK);
}

CDatabase& DocDatabase()
{
    CDatabase* pDb = GetDocDatabase();
    if (pDb == nullptr || !pDb->IsOpen())
        throw CDbException::Misuse("the document's database is not open");
    return *pDb;
}

bool AddOrEditRow(CRecordset& rs, bool bNew)
{
    if (bNew) {
        rs.AddNew();
        return true;
    }
    // Edit needs a current row, so rs must already be open.
    if (rs.IsEOF())
        return false;
    rs.Edit();
    return true;
}
