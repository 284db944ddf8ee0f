/*
 * Turns the child elements of a record into typed values. The field readers look their element up
 * through FindSyncField, so a name is matched the same way for texts, numbers, flags and dates. A
 * missing field is answered with a default or the null date, while a number out of range stops the
 * caller with an exception. Nothing is kept between calls, so fields can be read in any order.
 */
#include "SyncRecords.h"

#include "DateText.h"
#include "StringUtil.h"

#include <climits>

int GetSyncAction(const CXmlNode& record)
{
    CXmlNode field;
    if (!FindSyncField(record, "action", field))
        return SYNC_ACTION_MODIFY;
    // Compared exactly: "d" is no deletion.
    const std::string text = field.GetText();
    if (text == "N")
        return SYNC_ACTION_NEW;
    if (text == "D")
        return SYNC_ACTION_DELETE;
    return SYNC_ACTION_MODIFY;
}

bool FindSyncField(const CXmlNode& record, const char* pszName, CXmlNode& field)
{
    // Looks at direct children only, and the first match wins over later duplicates. Without a
    // match the caller's field stays as it was.
    for (CXmlNode child = record.FirstChildElement(); child; child = child.NextSiblingElement()) {
        if (EqualsNoCase(child.GetName(), pszName)) {
            field = child;
            return true;
        }
    }
    return false;
}

bool HasSyncField(const CXmlNode& record, const char* pszName)
{
    CXmlNode field;
    return FindSyncField(record, pszName, field);
}

std::string ReadSyncText(const CXmlNode& record, const char* pszName)
{
    return ReadSyncText(record, pszName, std::string());
}

std::string ReadSyncText(const CXmlNode& record, const char* pszName, const std::string& strDefault)
{
    CXmlNode field;
    return FindSyncField(record, pszName, field) ? field.GetText() : strDefault;
}

bool ReadSyncDecimal(const std::string& text, int& nValue)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool bNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        bNegative = text[i] == '-';
        ++i;
    }
    // Counted past 32 bits only as far as it takes to see that it is too far.
    long long n = 0;
    // Reading stops at the first other character: "12abc" gives 12, and "abc" gives 0 and still
    // counts as read.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + (text[i] - '0');
        // One past INT_MAX is let through so that "-2147483648" can be read; the same digits
        // without the minus fail the range check below. Stopping here also keeps n far from
        // overflowing.
        if (n > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    const long long nSigned = bNegative ? -n : n;
    if (nSigned < INT_MIN || nSigned > INT_MAX)
        return false;
    nValue = static_cast<int>(nSigned);
    return true;
}

int ReadSyncNumber(const CXmlNode& record, const char* pszName, int nDefault)
{
    CXmlNode field;
    if (!FindSyncField(record, pszName, field))
        return nDefault;
    int nValue = 0;
    // The default is for a missing field only: one that is present but empty reads as 0, whatever
    // nDefault is.
    if (!ReadSyncDecimal(field.GetText(), nValue))
        throw CSyncNumberError(std::string("number out of range in ") + pszName);
    return nValue;
}

bool ReadSyncFlag(const CXmlNode& record, const char* pszName, bool bDefault)
{
    CXmlNode field;
    // A field that is present overrides the default, so an empty one or "y" gives false even when
    // bDefault is true.
    return FindSyncField(record, pszName, field) ? field.GetText() == "Y" : bDefault;
}

CDateTime ReadSyncDate(const CXmlNode& record, const char* pszName)
{
    CXmlNode field;
    if (!FindSyncField(record, pszName, field))
        return CDateTime::Null();
    const std::string text = field.GetText();
    // An empty date leaves the column null; a text that is no date too (it is
    // stored as null either way).
    if (Trim(text).empty())
        return CDateTime::Null();
    return ParseNumericDateTime(text);
}

std::vector<CXmlNode> SyncRecords(const CXmlNode& group)
{
    return group.ChildElements();
}

const char* SyncActionWord(int nAction)
{
    return nAction == SYNC_ACTION_NEW ? "Insert" : "Update";
}
