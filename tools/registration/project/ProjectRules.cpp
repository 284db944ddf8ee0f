/*
 * Holds the rules for project records as plain functions on strings and rows, without touching a
 * control. One group splits and builds reference numbers and reads dates, and another joins lots,
 * addresses and roads into one location text. The third checks a record before it is stored:
 * mandatory fields first, then duplicates if those passed, then the column rules. Its findings
 * gather in a CRecordCheckResult, which remembers the controls already reported so that a field is
 * not blamed twice. Rows are read through Cell, so a short row counts as having empty cells.
 */
#include "ProjectRules.h"

#include "InputValidator.h"
#include "StringUtil.h"
#include "XLVSdk.h"

#include <algorithm>
#include <cstddef>

// A macro because the sets below extend it by joining adjacent string literals, which does not
// work with a pointer constant.
#define PROJECT_LETTERS_DIGITS "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"

namespace ProjectChars {
const char* const LettersDigits = PROJECT_LETTERS_DIGITS;
const char* const Digits = "0123456789";
const char* const LotNumber = PROJECT_LETTERS_DIGITS "-";
const char* const AddressPart = PROJECT_LETTERS_DIGITS "- ,.";
const char* const Printable = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                              "abcdefghijklmnopqrstuvwxyz{|}~";
}  // namespace ProjectChars

namespace {

constexpr const char* kInvalidInput = "Invalid Input";

// Characters as the edits count them (UTF-8 sequences, not bytes).
int TextLength(const std::string& text)
{
    int count = 0;
    for (const char c : text) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped: "é" is the two
        // bytes C3 A9 and counts as 1.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

const std::string& Cell(const CRecordRow& row, std::size_t column)
{
    static const std::string empty;
    // The shared empty string is static so that the returned reference stays valid for a column
    // the row does not have.
    return column < row.size() ? row[column] : empty;
}

std::string PadTwo(const std::string& number)
{
    // "5" becomes "05", while "12" and "12A" stay as they are.
    return number.size() >= 2 ? number : std::string(2 - number.size(), '0') + number;
}

std::string Text(unsigned id)
{
    return GetRCString(id);
}

}  // namespace

// Gives the first problem found, or an empty string when the text passes. The characters are
// checked before the length; a null set or a negative limit switches its check off, and a text of
// exactly nLimit characters is accepted.
std::string CheckFieldText(const CProjectFieldRule& rule, const std::string& text)
{
    if (rule.allowed != nullptr && !CInputValidator::IsInCharSet(text, rule.allowed))
        return kInvalidInput;
    if (rule.nLimit >= 0 && TextLength(text) > rule.nLimit)
        return "Please enter no more than " + std::to_string(rule.nLimit) + " characters.";
    return std::string();
}

// ---- the reference number

CReferenceParts SplitReference(const std::string& reference)
{
    CReferenceParts parts;
    // Only the first two hyphens divide: "A12-00045-2020" gives "A12", "00045" and "2020", and a
    // further hyphen would stay in the year. A text without hyphens goes whole into the year.
    const std::size_t first = reference.find('-');
    const std::size_t second = first == std::string::npos ? std::string::npos : reference.find('-', first + 1);
    if (first != std::string::npos)
        parts.strProfNo = reference.substr(0, first);
    if (second == std::string::npos) {
        parts.strYear = reference;
        return parts;
    }
    parts.strSerialNo = reference.substr(first + 1, second - first - 1);
    parts.strYear = reference.substr(second + 1);
    return parts;
}

// Always gives at least five digits: "45" and "0000045" both become "00045", "12a" becomes
// "00012", an empty text "00000", and "123456" is kept in full.
std::string PadSerial(const std::string& serial)
{
    // The leading digits, as a number would read them, without its zeros; done
    // on the text so that no length of digits can overflow.
    std::size_t end = 0;
    while (end < serial.size() && IsDigit(serial[end]))
        ++end;
    std::size_t start = 0;
    while (start < end && serial[start] == '0')
        ++start;
    const std::string digits = serial.substr(start, end - start);
    return digits.size() >= 5 ? digits : std::string(5 - digits.size(), '0') + digits;
}

std::string ComposeReference(const CReferenceParts& parts)
{
    // The serial is normalised on the way out, so splitting "A12-45-2020" and composing it again
    // gives "A12-00045-2020".
    return parts.strProfNo + "-" + PadSerial(parts.strSerialNo) + "-" + parts.strYear;
}

// ---- dates

bool HasProfileDateLayout(std::string_view text)
{
    // Each d stands for one digit and the other characters must match exactly. Only the shape is
    // tested: "99/99/9999 99:99:99" passes, and it is up to ParseDate to reject the values.
    static constexpr std::string_view kLayout = "dd/dd/dddd dd:dd:dd";
    if (text.size() != kLayout.size())
        return false;
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        if (kLayout[i] == 'd' ? !IsDigit(text[i]) : text[i] != kLayout[i])
            return false;
    }
    return true;
}

CProfileDate ReadProfileDate(const std::string& text)
{
    CProfileDate date;
    // A missing date is normal and silently becomes the current time; only a text that is present
    // but unreadable sets bMalformed.
    if (text.empty()) {
        date.time = std::time(nullptr);
        return date;
    }
    if (HasProfileDateLayout(text))
        date.time = ParseDate(text);
    // A text of the wrong shape never reaches ParseDate, so the layout is tested first and
    // date.time is looked at only after a parse.
    if (!HasProfileDateLayout(text) || date.time == XLVSDK_INVALID_TIME) {
        date.time = std::time(nullptr);
        date.bMalformed = true;
    }
    return date;
}

std::string MalformedDateLogLine(const std::string& element, const std::string& text)
{
    constexpr std::size_t kShown = 40;
    std::string shown;
    for (const char c : text.substr(0, kShown)) {
        const auto byte = static_cast<unsigned char>(c);
        // Control characters, line breaks among them, become "?" so that the message stays on one
        // line of the log.
        shown += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    if (text.size() > kShown)
        shown += "...";
    return "Date of " + element + " is not a date (\"" + shown + "\"): the current date and time is used";
}

// ---- location description

std::string TrimCommasAndBlanks(std::string_view text)
{
    // Strips both ends only: ", A, B, " becomes "A, B". The location functions rely on this, as
    // they add a separator after each piece and leave the surplus to be trimmed.
    const std::size_t start = text.find_first_not_of(", ");
    if (start == std::string_view::npos)
        return std::string();
    const std::size_t end = text.find_last_not_of(", ");
    return std::string(text.substr(start, end - start + 1));
}

// A code stored in the row wins over the lookup, so a code the tables lack is still used. Without
// a code, a description or a lookup the result is empty.
std::string RowCode(const CRecordRow& row, std::size_t nCodeColumn, std::size_t nDescriptionColumn,
                    const CCodeLookup& lookup)
{
    if (!Cell(row, nCodeColumn).empty())
        return Cell(row, nCodeColumn);
    const std::string& description = Cell(row, nDescriptionColumn);
    return description.empty() || !lookup ? std::string() : lookup(description);
}

// A row with code "MK01", plot "2", lot "345" and "Y" gives "MK01 Plot2 Lot345 PT"; the plot and
// the PT mark drop out when their cells do not call for them.
std::string MukimTSLocationPart(const std::vector<CRecordRow>& rows, const CCodeLookup& mukimTSCode)
{
    std::string part;
    for (const CRecordRow& row : rows) {
        part += RowCode(row, MUKIM_TS_CODE_COLUMN, 0, mukimTSCode);
        if (!Cell(row, 1).empty())
            part += " Plot" + Cell(row, 1);
        part += " Lot" + Cell(row, 2);
        if (EqualsNoCase(Cell(row, 3), "Y"))
            part += " PT";
        part += ", ";
    }
    return TrimCommasAndBlanks(part);
}

std::string AddressLocationPart(const std::vector<CRecordRow>& rows)
{
    std::string part;
    for (const CRecordRow& row : rows) {
        const std::string& building = Cell(row, 0);
        const std::string& level = Cell(row, 2);
        const std::string& unit = Cell(row, 3);
        const std::string& postal = Cell(row, 5);
        // House "10", road "Main Road", level "3", unit "7" and postal code "123456" give "10 Main
        // Road, #03-07, Singapore 123456". With the level alone the middle piece is "Level 03",
        // with the unit alone "Unit 07".
        part += Cell(row, 1) + " " + Cell(row, 4) + ", ";
        if (!level.empty() && !unit.empty())
            part += "#" + PadTwo(level) + "-" + PadTwo(unit) + ", ";
        else if (!level.empty())
            part += "Level " + PadTwo(level) + ", ";
        else if (!unit.empty())
            part += "Unit " + PadTwo(unit) + ", ";
        if (!building.empty())
            part += building + ", ";
        if (!postal.empty())
            part += "Singapore " + postal;
        part += ", ";
    }
    return TrimCommasAndBlanks(part);
}

std::string SiteLocationPart(const std::vector<std::string>& roads)
{
    std::string part;
    for (const std::string& road : roads)
        part += road + ", ";
    return TrimCommasAndBlanks(part);
}

std::string ComposeLocation(const std::string& lots, const std::string& addresses, const std::string& roads)
{
    std::string location = lots;
    if (!addresses.empty())
        location += ", " + addresses;
    if (!roads.empty())
        location += ", " + roads;
    // With no lots the text begins with a separator, as in ", 10 Main Road", which the trimming
    // removes.
    return TrimCommasAndBlanks(location);
}

// ---- checks before a record is stored

void CRecordCheckResult::Add(const std::string& line, int nControl)
{
    // The first problem decides where the focus goes, so this test has to come before the line is
    // appended.
    if (strText.empty())
        nFocus = nControl;
    strText += line + "\n";
    controls.push_back(nControl);
}

bool CRecordCheckResult::Reported(int nControl) const
{
    return std::find(controls.begin(), controls.end(), nControl) != controls.end();
}

// Each entry pairs a list column with control id, label, character limit and allowed set. The ids
// must equal those used in CheckMukimTSRecord, because Reported matches on them.
const std::vector<CColumnRule>& MukimTSColumnRules()
{
    static const std::vector<CColumnRule> rules = {
        {1, {1013, "Plot Number", 10, ProjectChars::LotNumber}},
        {2, {1015, "Lot Number", 10, ProjectChars::LotNumber}},
    };
    return rules;
}

// The road in column 4 has no entry, as CheckAddressRecord only asks that it is there. The postal
// limit of 6 digits and the minimum of 6 in that function together demand exactly six.
const std::vector<CColumnRule>& AddressColumnRules()
{
    static const std::vector<CColumnRule> rules = {
        {0, {1014, "Building Name", 100, ProjectChars::Printable}},
        {1, {1052, "House/Block No.", 10, ProjectChars::AddressPart}},
        {2, {1017, "Level No.", 3, ProjectChars::AddressPart}},
        {3, {1022, "Unit No.", 10, ProjectChars::AddressPart}},
        {5, {1023, "Postal Code", 6, ProjectChars::Digits}},
    };
    return rules;
}

// A column without a rule gets the first rule of the list, so the list must not be empty.
const CProjectFieldRule& RuleOfColumn(const std::vector<CColumnRule>& rules, int nColumn)
{
    for (const CColumnRule& column : rules) {
        if (column.nColumn == nColumn)
            return column.rule;
    }
    return rules.front().rule;
}

void CheckColumnRules(const std::vector<CColumnRule>& rules, const CRecordRow& fields, CRecordCheckResult& result)
{
    for (const CColumnRule& column : rules) {
        // A field that already failed a mandatory or duplicate check gets no second message.
        if (result.Reported(column.rule.nControl))
            continue;
        const std::string message = CheckFieldText(column.rule, Cell(fields, static_cast<std::size_t>(column.nColumn)));
        if (!message.empty())
            result.Add(std::string(column.rule.label) + ": " + message, column.rule.nControl);
    }
}

namespace {

// The first other row for which `same` holds; -1 when none.
int FindDuplicate(const std::vector<CRecordRow>& rows, int nEditedRow,
                  const std::function<bool(const CRecordRow&)>& same)
{
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // The edited row is left out, or storing it unchanged would report it as its own
        // duplicate; with nEditedRow at -1 each row is compared.
        if (static_cast<int>(row) != nEditedRow && same(rows[row]))
            return static_cast<int>(row);
    }
    return -1;
}

void AddDuplicate(CRecordCheckResult& result, int nRow, int nControl)
{
    // Rows count from 0 here and from 1 for the user: row 2 is reported as record number 3.
    result.Add("Record number: " + std::to_string(nRow + 1) + "\n" + Text(154), nControl);
}

}  // namespace

CRecordCheckResult CheckMukimTSRecord(const CRecordRow& fields, const std::vector<CRecordRow>& rows, int nEditedRow)
{
    enum { IDC_MUKIM = 1018, IDC_LOT = 1015 };
    CRecordCheckResult result;
    const std::string& mukim = Cell(fields, 0);
    const std::string& lot = Cell(fields, 2);
    // A Mukim/TS the tables lack shows no description; its kept code is the value.
    if (mukim.empty() && Cell(fields, MUKIM_TS_CODE_COLUMN).empty())
        result.Add(Text(139), IDC_MUKIM);
    if (lot.empty())
        result.Add(Text(140), IDC_LOT);
    // Duplicates are sought only once both mandatory values are there. Description and lot decide,
    // without regard to case; the plot number plays no part.
    if (result.Passed()) {
        const int duplicate = FindDuplicate(rows, nEditedRow, [&](const CRecordRow& row) {
            return EqualsNoCase(Cell(row, 0), mukim) && EqualsNoCase(Cell(row, 2), lot);
        });
        if (duplicate >= 0)
            AddDuplicate(result, duplicate, IDC_MUKIM);
    }
    CheckColumnRules(MukimTSColumnRules(), fields, result);
    return result;
}

CRecordCheckResult CheckAddressRecord(const CRecordRow& fields, const std::vector<CRecordRow>& rows, int nEditedRow)
{
    enum { IDC_BUILDING = 1014, IDC_ROAD = 1024, IDC_POSTAL = 1023 };
    CRecordCheckResult result;
    const std::string& postal = Cell(fields, 5);
    if (Cell(fields, 4).empty() && Cell(fields, ADDRESS_ROAD_CODE_COLUMN).empty())
        result.Add(Text(141), IDC_ROAD);
    if (postal.empty())
        result.Add(Text(142), IDC_POSTAL);
    else if (TextLength(postal) < 6)
        result.Add(Text(135), IDC_POSTAL);
    // Here the first six columns must all agree, case aside, so the same building with another
    // unit is a separate record. The stored road code is not compared.
    if (result.Passed()) {
        const int duplicate = FindDuplicate(rows, nEditedRow, [&](const CRecordRow& row) {
            for (std::size_t column = 0; column < 6; ++column) {
                if (!EqualsNoCase(Cell(row, column), Cell(fields, column)))
                    return false;
            }
            return true;
        });
        if (duplicate >= 0)
            AddDuplicate(result, duplicate, IDC_BUILDING);
    }
    CheckColumnRules(AddressColumnRules(), fields, result);
    return result;
}

// Collects each objection to adding the road to the present list; an empty result means it may be
// added. With three roads listed a fourth is accepted, with four the next is refused. Duplicates
// are compared exactly, case included.
std::string CheckRoadAdd(const std::string& road, const std::vector<std::string>& roads)
{
    std::string text;
    if (road.empty())
        text += "Road Name is mandatory. \n";
    if (roads.size() > 3)
        text += "Maximum 4 road names.\n";
    if (std::find(roads.begin(), roads.end(), road) != roads.end())
        text += "Duplicate road selected.\n";
    return text;
}
