#pragma once
// CAppDB: the one object through which libXLVSdk.so reaches the local database.
// It loads libLVSDK.so from the application's BIN folder, has it open the
// database and borrows LVSDK's connection. The code lookups and the combo
// loaders are its members; callers in other modules reach it through
// CAppDB::GetAppDB() or XZU_GetAppDB().

#include "XLVSdkApi.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

class QComboBox;
struct LVDBConnection;

// One cell of a query result: an empty database value (NULL), a whole number,
// a real number or text.
using CQueryValue = std::variant<std::monostate, long long, double, std::string>;
// Values bound to the `?` placeholders of a query, in order.
using CQueryParams = std::vector<CQueryValue>;

// The cell as text: text unchanged, numbers converted. False for an empty
// database value, which has no text.
inline bool QueryValueToText(const CQueryValue& value, std::string& text)
{
    if (const auto* s = std::get_if<std::string>(&value)) {
        text = *s;
        return true;
    }
    if (const auto* n = std::get_if<long long>(&value)) {
        text = std::to_string(*n);
        return true;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.15g", *d);
        text = buffer;
        return true;
    }
    return false;
}

// A query result laid out column by row: cell (column, row), both from 0, the
// columns in select order and the rows in result order.
class CQueryArray {
public:
    CQueryArray() = default;
    CQueryArray(int nColumns, int nRows)
        : m_nColumns(nColumns), m_nRows(nRows),
          m_cells(static_cast<size_t>(nColumns) * static_cast<size_t>(nRows))
    {
    }

    bool IsEmpty() const { return m_nRows == 0 || m_nColumns == 0; }
    int GetColumnCount() const { return m_nColumns; }
    int GetRowCount() const { return m_nRows; }
    // Upper bound of the row dimension (-1 when there is no row).
    long GetRowUpperBound() const { return static_cast<long>(m_nRows) - 1; }

    // Throws std::out_of_range outside the array.
    const CQueryValue& GetCell(int nColumn, int nRow) const { return m_cells.at(Index(nColumn, nRow)); }
    CQueryValue& Cell(int nColumn, int nRow) { return m_cells.at(Index(nColumn, nRow)); }

    void Clear()
    {
        m_nColumns = m_nRows = 0;
        m_cells.clear();
    }

private:
    size_t Index(int nColumn, int nRow) const
    {
        if (nColumn < 0 || nColumn >= m_nColumns || nRow < 0 || nRow >= m_nRows)
            throw std::out_of_range("query array index");
        return static_cast<size_t>(nRow) * static_cast<size_t>(m_nColumns) + static_cast<size_t>(nColumn);
    }

    int m_nColumns = 0;
    int m_nRows = 0;
    std::vector<CQueryValue> m_cells;
};

class XLVSDK_CLASS CAppDB {
public:
    // The one object of this load of the library, initialised when that was
    // possible (IsAppDBInitializationOk tells).
    static CAppDB& GetAppDB();

    virtual ~CAppDB();

    // Opens the database again (through LVSDK, else once per load of the library
    // by asking the user for a database file); the initialisation flag after it.
    int ReInitialize();
    // Gives LVSDK's connection back and frees LVSDK; never reports.
    void Reset();
    // Out of line, so that both are exported with the class: other modules
    // resolve them by name (LVSDK's handle among them).
    int IsAppDBInitializationOk() const;
    // The libLVSDK.so handle (dlopen), or nullptr.
    void* GetHLibLVSdkDef() const;

    // Runs a query; 1 when at least one row was copied into *pArray, else 0
    // (*pArray then as it was). The form with parameters binds every value;
    // the one without is for constant queries only.
    int LoadQueryToArray(const char* query, CQueryArray* pArray);
    int LoadQueryToArray(const char* query, const CQueryParams& params, CQueryArray* pArray);
    // The cell (column, row) of a query's result as text; "" when there is none.
    std::string GetFieldValue(const std::string& query, int nRow, int nColumn);
    std::string GetFieldValue(const std::string& query, const CQueryParams& params, int nRow, int nColumn);

    // Code lookups: "" when nothing active matches.
    std::string GetRoadDescription(std::string code);
    std::string GetRoadCode(std::string name);
    std::string GetCodeDescription(std::string codeType, std::string code);
    std::string GetDescriptionCode(std::string codeType, std::string description);
    std::string GetProjectCoordinatorCode(std::string code);

    std::string GetMukimTSDescription(std::string code);
    std::string GetMukimTSCode(std::string description);
    std::string GetCategoryDescription(std::string code);
    std::string GetCategoryCode(std::string description);
    std::string GetClassificationDescription(std::string code);
    std::string GetClassificationCode(std::string description);
    std::string GetLandOwnershipDescription(std::string code);
    std::string GetLandOwnershipCode(std::string description);
    std::string GetRoleDescription(std::string code);
    std::string GetRoleCode(std::string description);
    std::string GetProjectPrefixDescription(std::string code);

    // Combo loaders: the number of items added, or 0xFFFFFFFF when nothing was loaded.
    std::uint32_t LoadCountries(QComboBox* pCombo);
    std::uint32_t LoadRoadNames(QComboBox* pCombo);
    std::uint32_t LoadMukimTS(QComboBox* pCombo);
    std::uint32_t LoadCategory(QComboBox* pCombo);
    std::uint32_t LoadClassification(QComboBox* pCombo);
    std::uint32_t LoadLandOwnership(QComboBox* pCombo);
    std::uint32_t LoadRole(QComboBox* pCombo);
    // Column 0 (LoadToCombo1) or column 1 (LoadToCombo2) of every row.
    std::uint32_t LoadToCombo1(QComboBox* pCombo, CQueryArray* pArray);
    std::uint32_t LoadToCombo2(QComboBox* pCombo, CQueryArray* pArray);

    // Read directly by callers (the handle first): keep these fields first and
    // in this order.
    void* m_hLibLVSdk;               // libLVSDK.so, held while initialised
    LVDBConnection* m_pConnection;   // LVSDK's connection, or the object's own
    int m_bInitializationOk;         // 1 while the connection is usable

private:
    CAppDB();
    CAppDB(const CAppDB&) = delete;
    CAppDB& operator=(const CAppDB&) = delete;

    friend struct CAppDBState;
};

// Sentinel result of the combo loaders.
inline constexpr std::uint32_t APPDB_LOAD_FAILED = 0xFFFFFFFFu;

// C exports of the database object.
XLVSDK_API CAppDB* XZU_GetAppDB(void);
XLVSDK_API void* XZU_GetLVSDKHLIB(void);
// XLVSdk's own ZU_ConnectDB and ZU_CloseDB work on CAppDB; LVSDK exports the
// same names for its connection. Resolve them on the handle of the library meant.
XLVSDK_API int ZU_ConnectDB(const char* databaseName);
XLVSDK_API int ZU_CloseDB(void);
XLVSDK_API void ShowLastError(void);
XLVSDK_API void PrintProviderError(LVDBConnection* pConnection);
XLVSDK_API void PrintComError(const std::exception& error);

// Code exports for the form component.
#define XLVSDK_CODE_DESCRIPTION_SIZE 201  // ZU_UDGetCode's buffer
#define XLVSDK_ROLE_CODE_SLOT 11          // one slot of ZU_UDGetFormRoleGroup
XLVSDK_API int ZU_UDGetCode(const char* codeType, const char* code, char* description);
XLVSDK_API int ZU_UDGetFormRoleGroup(const char* groupCode, char* roleCodes, int* count);
