#pragma once
// libXLVSdk.so: code tables, dates, resource strings and the module log.
//
// The exports are found by name (dlsym) or linked. Texts are UTF-8; fixed
// buffers belong to the caller and hold the sizes given. The database object
// and the code lookups are in AppDB.h.

#include "AppDB.h"
#include "XLVSdkApi.h"

#include <cstdint>
#include <ctime>
#include <string>

// One-time initialisation of the process for the library's callers; nothing is
// left to do on this platform, the call is kept for them.
XLVSDK_API void Check_AfxOleInit(void);

// Milliseconds since midnight UTC of the current system time.
XLVSDK_API std::uint32_t GET_CURRENT_TIME_MILLIS(void);
// "dd-mm-yyyy" and "dd-mm-yyyy hh:mm:ss" of the current local time.
XLVSDK_API std::string GET_CURRENT_DATE(void);
XLVSDK_API std::string GET_CURRENT_DATETIME(void);
// The number in fixed notation with six decimals ("2.500000").
XLVSDK_API std::string NUMBER_TO_STRING(double value);

// "Jan".."Dec" for 1..12, "" otherwise.
XLVSDK_API std::string GetMonthAbreviation(unsigned month);
// 1..12 for "Jan".."Dec" (case matters), 0 for any other text.
XLVSDK_API int GetMonthFromAbreviation(const std::string& abbreviation);

// The value of a time that could not be made (an impossible date).
inline constexpr std::time_t XLVSDK_INVALID_TIME = static_cast<std::time_t>(-1);
// "dd/mm/yyyy hh:mm:ss" of the time in local time; "" for the invalid time.
XLVSDK_API std::string FormatDate(const std::time_t& time);
// The local time written in FormatDate's layout; the current time for an empty
// text; XLVSDK_INVALID_TIME when the numbers at the layout's places make no date.
XLVSDK_API std::time_t ParseDate(const std::string& text);

// String tables. Each module of a program (the program itself, a control)
// registers its own table; ids may be the same in different modules.
// GetRCString reads the table of the module that is current on the calling
// thread: the program's ("") unless a module made its own current.
struct XLVStringEntry {
    unsigned id;
    const char* text;
};
// Registers or replaces the table of `moduleName` ("" or null: the program).
XLVSDK_API void RegisterStringTable(const char* moduleName, const XLVStringEntry* entries, int count);
// Makes `moduleName`'s table current on the calling thread; returns the module
// that was current.
XLVSDK_API std::string SetCurrentStringModule(const std::string& moduleName);
// The string of that id in the current module's table (at most 2047 bytes),
// "" when there is none.
XLVSDK_API std::string GetRCString(unsigned id);

// Makes a module's string table current for a scope (a control's entry points).
class CStringModuleScope {
public:
    explicit CStringModuleScope(const std::string& moduleName) : m_previous(SetCurrentStringModule(moduleName)) {}
    ~CStringModuleScope() { SetCurrentStringModule(m_previous); }
    CStringModuleScope(const CStringModuleScope&) = delete;
    CStringModuleScope& operator=(const CStringModuleScope&) = delete;

private:
    std::string m_previous;
};

// The module log: a text file to which lines are appended.
// Empties the file (creates it when missing).
XLVSDK_API void LOG_CLEAN(const char* logPath);
// Appends the text, and "\r\n" when bLineEnd is set.
XLVSDK_API void LOG_STRING(const char* text, const char* logPath, int bLineEnd);
// Appends the text as a line; with bShow also shows it as an error message.
XLVSDK_API void LOG_ERROR(const char* text, const char* logPath, int bShow);
// Empties the file when it is larger than nLimitKB kilobytes.
XLVSDK_API void LOG_CHECK_SIZE_CLEAN(const char* logPath, unsigned nLimitKB);
// The running program's log: its executable's full path with ".log" added.
XLVSDK_API std::string GET_MODULE_LOG_NAME(void);
