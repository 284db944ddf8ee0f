/*
 * Turns engine errors and misuse of the layer into one exception type, with a flag that tells the
 * two apart.
 */
#include "DbException.h"

#include <SQLiteCpp/Exception.h>

CDbException::CDbException(const std::string& description, int nErrorCode)
    : CDbException(description, nErrorCode, true)
{
}

CDbException::CDbException(const std::string& description, int nErrorCode, bool bErrorInfo)
    : std::runtime_error(description), m_nErrorCode(nErrorCode), m_bErrorInfo(bErrorInfo)
{
}

CDbException CDbException::Misuse(const std::string& description, int nStatus)
{
    return CDbException(description, nStatus, false);
}

CDbException CDbException::FromSQLite(const SQLite::Exception& e)
{
    // SQLiteCpp reports its own misuse with code -1; that carries no engine information.
    if (e.getErrorCode() == -1)
        return Misuse(e.what());
    // The extended code holds the primary code in its low byte: 2067 is 8 * 256 + 19, a constraint
    // failure.
    return CDbException(e.what(), e.getExtendedErrorCode());
}
