#pragma once
// The rules of the project pages that need no screen: the reference number in
// three parts, the dates of the profile file, the location description each
// land page contributes, the checks of a land lot, an address and a road name
// before they are stored, and the check of a field's text against its edit.
//
// Texts are UTF-8. Messages come from the program's string table.

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Allowed characters of the project fields (ASCII, compared byte by byte).
namespace ProjectChars {
extern const char* const LettersDigits;  // professional number
extern const char* const Digits;         // serial number, year, postal code
extern const char* const LotNumber;      // plot and lot numbers: letters, digits, "-"
extern const char* const AddressPart;    // house, level, unit: letters, digits, "-", blank, ",", "."
extern const char* const Printable;      // title, site description, building: ASCII 32 to 126
}  // namespace ProjectChars

// One field's edit: its control, the label a message names it by, its length
// limit and its allowed characters.
struct CProjectFieldRule {
    int nControl;
    const char* label;
    int nLimit;
    const char* allowed;
};

// The text against the edit's rules: "" when it passes, else "Invalid Input"
// (a character outside the set, a line break among them) or the framework's
// length message. Loaded or pasted text never passed the edit's filter.
std::string CheckFieldText(const CProjectFieldRule& rule, const std::string& text);

// ---- the reference number

struct CReferenceParts {
    std::string strProfNo;
    std::string strSerialNo;
    std::string strYear;
};

// Splits a stored reference at its first and second hyphen. Without a second
// hyphen the serial number is empty and the year holds the whole reference;
// without any the professional number is empty too.
CReferenceParts SplitReference(const std::string& reference);
// The serial number as the reference writes it: its number with at least five
// digits ("7" gives "00007"), "00000" when it has none.
std::string PadSerial(const std::string& serial);
// Professional number, "-", padded serial, "-", year.
std::string ComposeReference(const CReferenceParts& parts);

// ---- dates of the profile file ("dd/mm/yyyy hh:mm:ss", local time)

struct CProfileDate {
    std::time_t time = 0;
    // The text was neither empty nor a real date in that layout.
    bool bMalformed = false;
};
// True when the text has the layout's shape: digits and separators at their places.
bool HasProfileDateLayout(std::string_view text);
// An empty text is the current date and time; so is a malformed one, which is
// flagged for the log.
CProfileDate ReadProfileDate(const std::string& text);
// The log line for a malformed date of an element; the text is shown in
// quotes, cut short and without control characters.
std::string MalformedDateLogLine(const std::string& element, const std::string& text);

// ---- location description

// Removes commas and blanks at both ends.
std::string TrimCommasAndBlanks(std::string_view text);

using CRecordRow = std::vector<std::string>;
using CCodeLookup = std::function<std::string(const std::string&)>;

// Each land lot, address and site road keeps its code in a last column that
// is never shown: the code loaded with the row or carried by the entry the
// user chose, so that a description the tables lack, or one that differs from
// another only in case, never changes the code saved.
enum { MUKIM_TS_CODE_COLUMN = 4, ADDRESS_ROAD_CODE_COLUMN = 6, SITE_ROAD_CODE_COLUMN = 1 };
// The code a row saves: the kept one, else (a row that came without one) the
// lookup of its description.
std::string RowCode(const CRecordRow& row, std::size_t nCodeColumn, std::size_t nDescriptionColumn,
                    const CCodeLookup& lookup);

// Land lots (Mukim/TS description, plot, lot, partial flag, code): the code of
// the Mukim/TS (RowCode), " Plot" and the plot number when there is one, " Lot"
// and the lot number, " PT" for a partial lot; rows joined by ", ".
std::string MukimTSLocationPart(const std::vector<CRecordRow>& rows, const CCodeLookup& mukimTSCode);
// Addresses (building, house or block, level, unit, road name, postal code):
// "house road, ", "#level-unit, ", "building, ", "Singapore postal" for each row.
std::string AddressLocationPart(const std::vector<CRecordRow>& rows);
// Road names joined by ", ".
std::string SiteLocationPart(const std::vector<std::string>& roads);
// The three parts joined by ", ", empty ones left out.
std::string ComposeLocation(const std::string& lots, const std::string& addresses, const std::string& roads);

// ---- checks before a record is stored

// The findings of one check, each followed by "\n"; the first decides the focus.
struct CRecordCheckResult {
    std::string strText;
    int nFocus = 0;
    std::vector<int> controls;  // the control of each finding

    void Add(const std::string& line, int nControl);
    bool Reported(int nControl) const;
    bool Passed() const { return strText.empty(); }
};

// The land lot's fields in column order against the other rows of the list
// (nEditedRow is skipped): Mukim/TS and lot number are mandatory; the same
// Mukim/TS with the same lot number is a duplicate, whatever the plot.
CRecordCheckResult CheckMukimTSRecord(const CRecordRow& fields, const std::vector<CRecordRow>& rows, int nEditedRow);
// The address's fields in column order: road name and postal code mandatory, a
// postal code of six characters, no other row equal in every column.
CRecordCheckResult CheckAddressRecord(const CRecordRow& fields, const std::vector<CRecordRow>& rows, int nEditedRow);
// The message of adding a road name to the site's list ("" when it may be added).
std::string CheckRoadAdd(const std::string& road, const std::vector<std::string>& roads);

// The edit rules of the land lot and address fields, by column.
struct CColumnRule {
    int nColumn;
    CProjectFieldRule rule;
};
const std::vector<CColumnRule>& MukimTSColumnRules();
const std::vector<CColumnRule>& AddressColumnRules();
// The rule of that column (the first rule when the column has none).
const CProjectFieldRule& RuleOfColumn(const std::vector<CColumnRule>& rules, int nColumn);
// Adds "label: message" for every field whose text breaks its edit's rules and
// whose control no earlier finding names.
void CheckColumnRules(const std::vector<CColumnRule>& rules, const CRecordRow& fields, CRecordCheckResult& result);
