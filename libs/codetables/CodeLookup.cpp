// Code lookups and combo loaders of CAppDB, and the code exports for the form
// component. Every value a caller gives is bound to the query; the code types
// of the typed lookups are constants of the library.
#include "AppDB.h"

#include "FixedBuffer.h"
#include "Prompter.h"

#include <QComboBox>
#include <QString>

#include <algorithm>
#include <cstring>

namespace {

// Values of CODE_TYPE in UD_CODE, the table that holds several code lists side by side. The
// description lookup, the code lookup and the combo loader of one list share its constant, so all
// of them read the same rows.
constexpr char TypeMukimTS[] = "MK_TS_CODE";
constexpr char TypeCategory[] = "CATEGORY_CODE";
constexpr char TypeClassification[] = "CLASSIFIED_CODE";
constexpr char TypeLandOwnership[] = "LAND_OWNERSHIP_CODE";
constexpr char TypeMemberRole[] = "MEMBER_ROLE_CODE";
constexpr char TypeProjectPrefix[] = "PROJECT_PREFIX_CODE";

// The texts the loaders report with (the GetFieldValue ones).
constexpr char FieldValueError[] = "CAppDB::GetFieldValue- DB recordset error!";
constexpr char FieldValuePrefix[] = "CAppDB::GetFieldValue - ";

// The select order matters: LoadToCombo2 takes column 0 as the item's code and column 1 as its
// text. The sort is by description because that is what the user sees in the list.
constexpr char QueryCodesOfType[] =
    "SELECT CODE_NAME, CODE_DESCRIPTION FROM UD_CODE WHERE CODE_TYPE = ? AND STATUS_CODE = 'A' "
    "ORDER BY CODE_DESCRIPTION";

// How one loader tells its failures.
struct CLoaderTexts {
    // Shown when the array is null or has no cells.
    const char* rowBound;
    const char* column0;
    // Null for the first loader, whose column loop ends at 0 and so never reads it.
    const char* column1;
};
constexpr CLoaderTexts Combo1Texts = {"Error while retrieving no. of countries.",
                                      "Error while retrieving crountry name.", nullptr};
constexpr CLoaderTexts Combo2Texts = {"Error while retrieving no. of roads.", "Error while retrieving road code.",
                                      "Error while retrieving road name."};

// Adds column `nColumn` of every row to the combo box (column 0 for the
// first loader; the code in column 0 and the text in column 1 for the second).
// The second loader keeps the code as the item's data, so that a caller takes
// the code of the item chosen from the item itself: two descriptions that
// differ only in case would look up as one.
std::uint32_t LoadColumnToCombo(CAppDB& db, QComboBox* pCombo, CQueryArray* pArray, int nColumn,
                                const CLoaderTexts& texts)
{
    // Refused without a message, unlike the failures below.
    if (pCombo == nullptr || !db.IsAppDBInitializationOk())
        return APPDB_LOAD_FAILED;
    if (pArray == nullptr || pArray->IsEmpty()) {
        ShowMessage(std::string(FieldValuePrefix) + texts.rowBound, MB_OK);
        return APPDB_LOAD_FAILED;
    }
    // The upper bound is the last row index, so three rows give 2 + 1 = 3.
    const int nRows = static_cast<int>(pArray->GetRowUpperBound()) + 1;
    for (int row = 0; row < nRows; ++row) {
        // The second loader reads the code (column 0) before the text it adds
        // (column 1): a row whose code cannot be read adds nothing.
        std::string text;
        std::string code;
        // Each pass overwrites the text, so after the loop it holds the last column read. For the
        // second loader a row of "R01" and "Main Road" leaves "R01" in code and "Main Road" in
        // text.
        for (int column = 0; column <= nColumn; ++column) {
            // Tested before GetCell, which would throw for a column outside the array. A
            // one-column array given to the second loader ends here on its first row.
            if (column >= pArray->GetColumnCount()) {
                ShowMessage(std::string(FieldValuePrefix) + (column == 0 ? texts.column0 : texts.column1), MB_OK);
                return APPDB_LOAD_FAILED;
            }
            // Stops the whole load, not just this row; items added from earlier rows stay in the
            // combo box.
            if (!QueryValueToText(pArray->GetCell(column, row), text)) {
                // An empty database value has no text: the engine's kind of failure.
                ShowMessage(FieldValueError, MB_OK);
                return APPDB_LOAD_FAILED;
            }
            if (column == 0)
                code = text;
        }
        // Qt keeps the second argument under Qt::UserRole, where currentData() finds it by
        // default.
        if (nColumn > 0)
            pCombo->addItem(QString::fromStdString(text), QString::fromStdString(code));
        else
            pCombo->addItem(QString::fromStdString(text));
    }
    // Counts the rows added by this call. Items the combo box already held are neither cleared nor
    // counted.
    return static_cast<std::uint32_t>(nRows);
}

}  // namespace

std::string CAppDB::GetRoadDescription(std::string code)
{
    // Cell (0, 0) is the first match. With no match LoadQueryToArray returns 0 and GetFieldValue
    // gives "" without a message; a NULL name also gives "", but is reported.
    return GetFieldValue("SELECT ROAD_NAME FROM UD_ROAD WHERE ROAD_CODE = ? AND STATUS_CODE = 'A'",
                         {std::move(code)}, 0, 0);
}

std::string CAppDB::GetRoadCode(std::string name)
{
    return GetFieldValue("SELECT ROAD_CODE FROM UD_ROAD WHERE ROAD_NAME = ? AND STATUS_CODE = 'A'",
                         {std::move(name)}, 0, 0);
}

std::string CAppDB::GetCodeDescription(std::string codeType, std::string code)
{
    // The values bind by position, so the type must come before the code, as in the WHERE clause.
    return GetFieldValue(
        "SELECT CODE_DESCRIPTION FROM UD_CODE WHERE CODE_TYPE = ? AND CODE_NAME = ? AND STATUS_CODE = 'A'",
        {std::move(codeType), std::move(code)}, 0, 0);
}

std::string CAppDB::GetDescriptionCode(std::string codeType, std::string description)
{
    return GetFieldValue(
        "SELECT CODE_NAME FROM UD_CODE WHERE CODE_TYPE = ? AND CODE_DESCRIPTION = ? AND STATUS_CODE = 'A'",
        {std::move(codeType), std::move(description)}, 0, 0);
}

std::string CAppDB::GetProjectCoordinatorCode(std::string code)
{
    // Tells whether the code is active under either of two code types. The code is copied into the
    // parameters, not moved, because it is still needed for the return.
    const std::string found = GetFieldValue(
        "SELECT CODE_NAME FROM UD_CODE WHERE CODE_TYPE IN ('QUALIFIED_PERSON_CODE', 'LICENSED_PERSON_CODE') "
        "AND CODE_NAME = ? AND STATUS_CODE = 'A'",
        {code}, 0, 0);
    // The result is the caller's own string; the value read from the table serves only as proof
    // that a row exists.
    return found.empty() ? std::string() : code;
}

std::string CAppDB::GetMukimTSDescription(std::string code) { return GetCodeDescription(TypeMukimTS, std::move(code)); }
std::string CAppDB::GetMukimTSCode(std::string description) { return GetDescriptionCode(TypeMukimTS, std::move(description)); }
std::string CAppDB::GetCategoryDescription(std::string code) { return GetCodeDescription(TypeCategory, std::move(code)); }
std::string CAppDB::GetCategoryCode(std::string description) { return GetDescriptionCode(TypeCategory, std::move(description)); }
std::string CAppDB::GetClassificationDescription(std::string code)
{
    return GetCodeDescription(TypeClassification, std::move(code));
}
std::string CAppDB::GetClassificationCode(std::string description)
{
    return GetDescriptionCode(TypeClassification, std::move(description));
}
std::string CAppDB::GetLandOwnershipDescription(std::string code)
{
    return GetCodeDescription(TypeLandOwnership, std::move(code));
}
std::string CAppDB::GetLandOwnershipCode(std::string description)
{
    return GetDescriptionCode(TypeLandOwnership, std::move(description));
}
std::string CAppDB::GetRoleDescription(std::string code) { return GetCodeDescription(TypeMemberRole, std::move(code)); }
std::string CAppDB::GetRoleCode(std::string description) { return GetDescriptionCode(TypeMemberRole, std::move(description)); }
std::string CAppDB::GetProjectPrefixDescription(std::string code)
{
    return GetCodeDescription(TypeProjectPrefix, std::move(code));
}

std::uint32_t CAppDB::LoadToCombo1(QComboBox* pCombo, CQueryArray* pArray)
{
    return LoadColumnToCombo(*this, pCombo, pArray, 0, Combo1Texts);
}

std::uint32_t CAppDB::LoadToCombo2(QComboBox* pCombo, CQueryArray* pArray)
{
    return LoadColumnToCombo(*this, pCombo, pArray, 1, Combo2Texts);
}

std::uint32_t CAppDB::LoadCountries(QComboBox* pCombo)
{
    CQueryArray array;
    // A result of 0 covers both a failed query and one without rows, so an empty table also ends
    // as APPDB_LOAD_FAILED.
    if (!LoadQueryToArray("SELECT DESCRIPTION FROM ZU_COUNTRY WHERE STATUS = 'A' ORDER BY DESCRIPTION", &array))
        return APPDB_LOAD_FAILED;
    // One column is selected, so the items carry a text and no code.
    return LoadToCombo1(pCombo, &array);
}

std::uint32_t CAppDB::LoadRoadNames(QComboBox* pCombo)
{
    CQueryArray array;
    if (!LoadQueryToArray("SELECT ROAD_CODE, ROAD_NAME FROM UD_ROAD WHERE STATUS_CODE = 'A' ORDER BY ROAD_NAME",
                          &array))
        return APPDB_LOAD_FAILED;
    return LoadToCombo2(pCombo, &array);
}

namespace {

// Shared by the loaders of the typed lists; only the bound CODE_TYPE differs between them.
std::uint32_t LoadCodesOfType(CAppDB& db, QComboBox* pCombo, const char* codeType)
{
    CQueryArray array;
    if (!db.LoadQueryToArray(QueryCodesOfType, {std::string(codeType)}, &array))
        return APPDB_LOAD_FAILED;
    return db.LoadToCombo2(pCombo, &array);
}

}  // namespace

std::uint32_t CAppDB::LoadMukimTS(QComboBox* pCombo) { return LoadCodesOfType(*this, pCombo, TypeMukimTS); }
std::uint32_t CAppDB::LoadCategory(QComboBox* pCombo) { return LoadCodesOfType(*this, pCombo, TypeCategory); }
std::uint32_t CAppDB::LoadClassification(QComboBox* pCombo)
{
    return LoadCodesOfType(*this, pCombo, TypeClassification);
}
std::uint32_t CAppDB::LoadLandOwnership(QComboBox* pCombo)
{
    return LoadCodesOfType(*this, pCombo, TypeLandOwnership);
}
std::uint32_t CAppDB::LoadRole(QComboBox* pCombo) { return LoadCodesOfType(*this, pCombo, TypeMemberRole); }

// Returns 0 whether or not a code matched, so a caller has to look at the text. Null arguments are
// looked up as empty strings.
int ZU_UDGetCode(const char* codeType, const char* code, char* description)
{
    const std::string text =
        CAppDB::GetAppDB().GetCodeDescription(codeType != nullptr ? codeType : "", code != nullptr ? code : "");
    // The size is a constant and not passed in, so the caller's buffer must have at least that
    // many bytes.
    CopyToFixed(description, XLVSDK_CODE_DESCRIPTION_SIZE, text);
    return 0;
}

// On entry *count is the number of slots in roleCodes, on success the number filled. Every return
// of -1 leaves *count as it was.
int ZU_UDGetFormRoleGroup(const char* groupCode, char* roleCodes, int* count)
{
    if (count == nullptr)
        return -1;
    CQueryArray array;
    // A group without any role also returns -1, since the query then yields no row.
    if (!CAppDB::GetAppDB().LoadQueryToArray("SELECT Role_Code FROM UD_Form_Role_Group WHERE Group_Code = ?",
                                             {std::string(groupCode != nullptr ? groupCode : "")}, &array))
        return -1;
    // A null buffer or a negative count means room for no slots; the call then succeeds with a
    // count of 0.
    const int nCapacity = roleCodes != nullptr ? std::max(*count, 0) : 0;
    // With 5 slots and 8 roles, 5 are copied and the count does not show that more exist.
    const int nCopy = std::min(nCapacity, array.GetRowCount());
    for (int row = 0; row < nCopy; ++row) {
        std::string text;
        // Slots written for earlier rows keep their contents when a NULL code ends the call here.
        if (!QueryValueToText(array.GetCell(0, row), text))
            return -1;
        // Slots lie back to back without separators: row 2 starts at byte 22.
        char* slot = roleCodes + static_cast<size_t>(row) * XLVSDK_ROLE_CODE_SLOT;
        // Clears the whole slot first, so no bytes of the caller's old contents remain behind a
        // short code.
        std::memset(slot, 0, XLVSDK_ROLE_CODE_SLOT);
        CopyToFixed(slot, XLVSDK_ROLE_CODE_SLOT, text);
    }
    *count = nCopy;
    return 0;
}
