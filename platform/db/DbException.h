#pragma once
// The one exception the database layer throws.

#include <stdexcept>
#include <string>

namespace SQLite { class Exception; }

class CDbException : public std::runtime_error {
public:
    // An error reported by the database engine: its text and (extended) result code.
    CDbException(const std::string& description, int nErrorCode);
    // A misuse of the layer (no engine error information); nStatus is the status code.
    static CDbException Misuse(const std::string& description, int nStatus = -2147467259 /* E_FAIL */);
    static CDbException FromSQLite(const SQLite::Exception& e);

    // True when the error came from the engine (text and code below are the engine's).
    bool HasErrorInfo() const { return m_bErrorInfo; }
    std::string GetDescription() const { return what(); }
    // The engine's extended result code, or the status code of a misuse.
    int GetErrorCode() const { return m_nErrorCode; }

private:
    CDbException(const std::string& description, int nErrorCode, bool bErrorInfo);
    int m_nErrorCode = 0;
    bool m_bErrorInfo = false;
};
