/*
 * Stores strings and 32-bit numbers as text lines of an ini file and tells the two apart by the
 * raw text: quotes mark a string, a dword: prefix a number. CRegistry keeps just the file's path
 * and builds a CIniFile for each operation; writes first make sure the folder exists. CRegKey adds
 * an open state and a remembered key name, so Open or Create must succeed before its queries and
 * writes reach the store.
 */
#include "Registry.h"

#include "IniFile.h"
#include "StringUtil.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDwordPrefix = "dword:";

// The length test keeps a lone quote mark, which is both front and back, from counting as quoted,
// and makes size() - 2 valid in GetString.
bool IsQuoted(const std::string& raw)
{
    return raw.size() >= 2 && raw.front() == '"' && raw.back() == '"';
}

bool IsDword(const std::string& raw)
{
    return raw.size() >= kDwordPrefix.size()
        && EqualsNoCase(std::string_view(raw).substr(0, kDwordPrefix.size()), kDwordPrefix);
}

// The folders above the store are private to the user, like the file.
bool EnsureFolder(const fs::path& folder)
{
    // Ends the recursion for a relative path and lets a store named without a folder pass.
    if (folder.empty())
        return true;
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    if (!EnsureFolder(folder.parent_path()))
        return false;
    // mkdir makes one level, hence the parents first. The second look accepts a folder that
    // another process created in between.
    return ::mkdir(folder.c_str(), 0700) == 0 || fs::is_directory(folder, ec);
}

} // namespace

// ---- CRegistry ---------------------------------------------------------------

CRegistry::CRegistry() : m_file(DefaultFile()) {}

CRegistry::CRegistry(fs::path file) : m_file(std::move(file)) {}

fs::path CRegistry::DefaultFile()
{
    if (const char* env = std::getenv("VARNEL_REGISTRY"); env != nullptr && *env != '\0')
        return fs::path(env);
    std::string home;
    if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0')
        home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
        home = pw->pw_dir;
    return fs::path(home) / ".config" / "VARNEL" / "VERSION_2.ini";
}

bool CRegistry::HasKey(std::string_view keyName) const
{
    return CIniFile(m_file).HasSection(keyName);
}

bool CRegistry::CreateKey(std::string_view keyName)
{
    return EnsureFolder(m_file.parent_path()) && CIniFile(m_file).AddSection(keyName);
}

bool CRegistry::GetString(std::string_view keyName, std::string_view valueName, std::string& value) const
{
    const auto raw = CIniFile(m_file).GetRawValue(keyName, valueName);
    if (!raw)
        return false;
    // Quotes are tested before the prefix, so a quoted dword:1 reads as a string while the bare
    // form is refused. Just the outer pair is removed.
    if (IsQuoted(*raw)) {
        value = raw->substr(1, raw->size() - 2);
        return true;
    }
    if (IsDword(*raw))
        return false;
    value = *raw;
    return true;
}

bool CRegistry::GetDword(std::string_view keyName, std::string_view valueName, std::uint32_t& value) const
{
    const auto raw = CIniFile(m_file).GetRawValue(keyName, valueName);
    if (!raw || IsQuoted(*raw) || !IsDword(*raw))
        return false;
    // One to eight hexadecimal digits, nothing else.
    const std::string_view digits = std::string_view(*raw).substr(kDwordPrefix.size());
    if (digits.empty() || digits.size() > 8)
        return false;
    std::uint32_t result = 0;
    const char* end = digits.data() + digits.size();
    // from_chars stops at the first character that is no hex digit, so 12g4 and 0x10 end early and
    // are refused. Parsing into result leaves the caller's value alone until the whole text is
    // accepted.
    const auto [stop, ec] = std::from_chars(digits.data(), end, result, 16);
    if (ec != std::errc() || stop != end)
        return false;
    value = result;
    return true;
}

bool CRegistry::SetString(std::string_view keyName, std::string_view valueName, std::string_view value)
{
    // Always quoted, so that a text starting with "dword:" stays a string.
    return EnsureFolder(m_file.parent_path())
        && CIniFile(m_file).WriteString(keyName, valueName, "\"" + std::string(value) + "\"");
}

bool CRegistry::SetDword(std::string_view keyName, std::string_view valueName, std::uint32_t value)
{
    // Six characters of prefix, eight digits and the terminating zero take 15 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "dword:%08x", value);
    return EnsureFolder(m_file.parent_path()) && CIniFile(m_file).WriteString(keyName, valueName, text);
}

// ---- CRegKey -------------------------------------------------------------------

bool CRegKey::Open(std::string_view keyName)
{
    Close();
    if (!m_store.HasKey(keyName))
        return false;
    m_key = std::string(keyName);
    m_open = true;
    return true;
}

bool CRegKey::Create(std::string_view keyName)
{
    Close();
    if (!m_store.CreateKey(keyName))
        return false;
    m_key = std::string(keyName);
    m_open = true;
    return true;
}

void CRegKey::Close()
{
    m_open = false;
    m_key.clear();
}

bool CRegKey::QueryString(std::string_view valueName, std::string& value) const
{
    // m_open is tested first: a closed object has an empty m_key, which must not reach the store
    // as a section name.
    return m_open && m_store.GetString(m_key, valueName, value);
}

bool CRegKey::QueryDword(std::string_view valueName, std::uint32_t& value) const
{
    return m_open && m_store.GetDword(m_key, valueName, value);
}

bool CRegKey::SetString(std::string_view valueName, std::string_view value)
{
    return m_open && m_store.SetString(m_key, valueName, value);
}

bool CRegKey::SetDword(std::string_view valueName, std::uint32_t value)
{
    return m_open && m_store.SetDword(m_key, valueName, value);
}
