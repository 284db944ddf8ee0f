/*
 * Looks up active recipients by id in the database, with a fresh recordset for each query, and
 * frees or searches recipient lists held in memory.
 */
#include "Recipient.h"

#include "DbAccess.h"
#include "Recordsets.h"
#include "StringUtil.h"

namespace {
const char* const kTable = "ZU_RECIPIENT";
}

// The empty string given to AccessTable is the result after a database error, so a caller cannot
// tell that case from a missing row.
std::string CRecipient::GetName() const
{
    return AccessTable(kTable, std::string(), [&] {
        CRecipientDaoRecordset rs(&DocDatabase());
        rs.SetFilter("RCPT_ID=? and STATUS='A'", m_strRecipientId);
        rs.Open();
        return rs.IsEOF() ? std::string() : rs.m_NAME;
    });
}

void FreeRecipientList(CRecipientList& list)
{
    // Each pointer leaves the list before its object is deleted. An object listed twice would be
    // deleted twice.
    while (!list.empty()) {
        CRecipient* pRecipient = list.front();
        list.pop_front();
        delete pRecipient;
    }
}

bool RecipientExists(const std::string& strRecipientId)
{
    return AccessTable(kTable, false, [&] {
        CRecipientDaoRecordset rs(&DocDatabase());
        rs.SetFilter("RCPT_ID=? and STATUS='A'", strRecipientId);
        rs.Open();
        return !rs.IsEOF();
    });
}

bool IsInRecipientList(const CRecipientList& list, const std::string& strRecipientId)
{
    for (const CRecipient* pRecipient : list) {
        if (pRecipient != nullptr && EqualsNoCase(pRecipient->m_strRecipientId, strRecipientId))
            return true;
    }
    return false;
}
