/*
 * Judges setting values purely by their text, with no name lookup, no file access and no state
 * shared between calls. IsAcceptedSystemSetting picks the rule by item name and hands the value to
 * an integer, file-name, servlet-path or address check. The address check cuts its text into
 * scheme, host, port and path and passes each piece to a small helper, so a value is refused at
 * the first piece that breaks its rule.
 */
#include "SystemSettingRules.h"

#include "SafePath.h"
#include "StringUtil.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>
#include <limits>

namespace {

// Written as plain ranges because isalnum follows the locale and is undefined for negative char
// values, which UTF-8 bytes become where char is signed.
bool IsAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsLoopbackHost(std::string host)
{
    host = ToLower(host);
    if (host == "localhost")
        return true;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        in6_addr a6{};
        if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &a6) != 1)
            return false;
        return IN6_IS_ADDR_LOOPBACK(&a6) || (IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127);
    }
    in_addr a4{};
    return inet_pton(AF_INET, host.c_str(), &a4) == 1 && (ntohl(a4.s_addr) >> 24) == 127;
}

// A host name, an IPv4 literal or a bracketed IPv6 literal.
bool IsHost(const std::string& host)
{
    if (host.empty())
        return false;
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']')
            return false;
        in6_addr a6{};
        return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &a6) == 1;
    }
    for (const char c : host)
        if (!IsAsciiAlnum(c) && c != '-' && c != '.')
            return false;
    return true;
}

bool IsPort(const std::string& port)
{
    // IsIntegerSetting alone would let " 443" or "+443" through; the digits-only test refuses
    // both.
    int nPort = 0;
    return !port.empty() && port.size() <= 5 && IsIntegerSetting(port, 1, 65535, &nPort) &&
           port.find_first_not_of("0123456789") == std::string::npos;
}

// A file name of the submission's manifest or zip: one name in the Temp folder.
bool IsFileNameSetting(const std::string& strValue, bool bZip)
{
    return IsSafePathComponent(strValue) && Trim(strValue) == strValue && (!bZip || EndsWithNoCase(strValue, ".zip"));
}

} // namespace

bool IsIntegerSetting(const std::string& strValue, int nMin, int nMax, int* pValue)
{
    const std::string text = Trim(strValue);
    std::size_t i = 0;
    bool bNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        bNegative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return false;
    long long nValue = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        nValue = nValue * 10 + (text[i] - '0');
        // Tested after each digit, so the sum cannot overflow long long however long the text is:
        // 4294967296 is refused at its tenth digit.
        if (nValue > std::numeric_limits<int>::max())
            return false;
    }
    if (bNegative)
        nValue = -nValue;
    if (nValue < nMin || nValue > nMax)
        return false;
    // Written only on success; after a refusal the caller's variable keeps its former value.
    if (pValue != nullptr)
        *pValue = static_cast<int>(nValue);
    return true;
}

bool IsAcceptedServletInfo(const std::string& strValue)
{
    if (strValue.find("..") != std::string::npos)
        return false;
    for (const char c : strValue)
        if (!IsAsciiAlnum(c) && c != '-' && c != '_' && c != '.' && c != '/')
            return false;
    return true;
}

bool IsAcceptedServerAddress(const std::string& strValue)
{
    bool bHttps = false;
    std::string rest;
    // substr stops at the end of a short text, so a value under eight characters simply fails to
    // match.
    if (ToLower(strValue.substr(0, 8)) == "https://") {
        bHttps = true;
        rest = strValue.substr(8);
    } else if (ToLower(strValue.substr(0, 7)) == "http://") {
        rest = strValue.substr(7);
    } else {
        return false;
    }
    const std::size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
    // The path: unreserved characters, "/" and escapes; no query or fragment.
    for (const char c : path)
        if (!IsAsciiAlnum(c) && std::string_view("-._~/%").find(c) == std::string_view::npos)
            return false;
    // No user or password before the host.
    if (authority.find('@') != std::string::npos)
        return false;
    std::string host = authority;
    std::string port;
    // Brackets are handled before the search for a colon, because an IPv6 literal contains colons
    // of its own.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        host = authority.substr(0, close + 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return false;
            port = after.substr(1);
            if (!IsPort(port))
                return false;
        }
    } else if (const std::size_t colon = authority.find(':'); colon != std::string::npos) {
        // The cut is at the first colon, so "a:b:80" leaves "b:80" as the port, which is refused.
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (!IsPort(port))
            return false;
    }
    if (!IsHost(host))
        return false;
    return bHttps || IsLoopbackHost(host);
}

bool IsAcceptedSystemSetting(const std::string& strItem, const std::string& strValue)
{
    if (EqualsNoCase(strItem, "SPLIT_SIZE"))
        return IsIntegerSetting(strValue, 1, 10240);
    if (EqualsNoCase(strItem, "Days_Sync_Remind_Interval"))
        return IsIntegerSetting(strValue, 1, 365);
    if (EqualsNoCase(strItem, "XML_ZUSUBMISSION") || EqualsNoCase(strItem, "XML_ZUCORRESPONDENCE"))
        return IsFileNameSetting(strValue, false);
    if (EqualsNoCase(strItem, "XML_ZUSUBMISSIONZIP") || EqualsNoCase(strItem, "XML_ZUCORRESPONDENCEZIP"))
        return IsFileNameSetting(strValue, true);
    if (EqualsNoCase(strItem, "UD_Servlet_Info"))
        return IsAcceptedServletInfo(strValue);
    if (EqualsNoCase(strItem, "UD_SERVER_INFO_WITHPROTOCOL"))
        return IsAcceptedServerAddress(strValue);
    // Items without a rule pass whatever their value, so a new checked item needs its own branch
    // above.
    return true;
}
