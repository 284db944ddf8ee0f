#include "IniFile.h"

#include "AtomicFile.h"
#include "StringUtil.h"
#include "WholeFile.h"

#include <algorithm>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The file as lines, each with the line end it had ("\r\n", "\n", or none for
// a last line without one), so that a write gives every other line back as
// it was.
struct CIniLine {
    std::string text;
    std::string eol;
};

struct CIniText {
    std::string bom;           // a UTF-8 byte-order mark, kept as found
    std::string eol = "\n";    // the line end of new lines: the file's first line's
    std::vector<CIniLine> lines;

    const std::string& operator[](std::size_t i) const { return lines[i].text; }
    std::size_t size() const { return lines.size(); }
    // A new line; the line before it gets an end first when it had none.
    void Insert(std::size_t at, std::string line)
    {
        if (at > 0 && lines[at - 1].eol.empty())
            lines[at - 1].eol = eol;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), CIniLine{std::move(line), eol});
    }
    void Append(std::string line) { Insert(lines.size(), std::move(line)); }
    void Erase(std::size_t from, std::size_t to)
    {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.begin() + static_cast<std::ptrdiff_t>(to));
    }
};

std::string TrimBlanks(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return std::string(s.substr(b, e - b));
}

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

CIniText Load(const fs::path& path)
{
    CIniText text;
    std::string all;
    if (!ReadWholeFile(path, all))
        return text;
    if (all.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.bom = all.substr(0, 3);
        all.erase(0, 3);
    }
    const std::size_t firstEnd = all.find('\n');
    if (firstEnd != std::string::npos && firstEnd > 0 && all[firstEnd - 1] == '\r')
        text.eol = "\r\n";
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        CIniLine line;
        if (end == std::string::npos) {
            line.text = all.substr(start);
            end = all.size();
        } else {
            line.text = all.substr(start, end - start);
            line.eol = "\n";
        }
        if (!line.eol.empty() && !line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.eol = "\r\n";
        }
        text.lines.push_back(std::move(line));
        start = end + 1;
    }
    return text;
}

std::string Serialise(const CIniText& text)
{
    std::string out = text.bom;
    for (const CIniLine& line : text.lines) {
        out += line.text;
        out += line.eol;
    }
    return out;
}

bool Save(const fs::path& path, const CIniText& text)
{
    return WriteFileAtomically(path, Serialise(text));
}

// The section name of a header line, or nullopt when the line is no header.
std::optional<std::string> SectionOf(const std::string& line)
{
    const std::string t = TrimBlanks(line);
    if (t.empty() || t[0] != '[')
        return std::nullopt;
    const std::size_t close = t.find(']');
    return TrimBlanks(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

// The key name of a key line ("name=value"), or nullopt for any other line.
std::optional<std::string> KeyOf(const std::string& line)
{
    const std::string t = TrimBlanks(line);
    if (t.empty() || t[0] == ';' || t[0] == '[')
        return std::nullopt;
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    std::string key = TrimBlanks(std::string_view(t).substr(0, eq));
    if (key.empty())
        return std::nullopt;
    return key;
}

std::string ValueOf(const std::string& line)
{
    return TrimBlanks(std::string_view(line).substr(line.find('=') + 1));
}

// Line range of the first section of that name: [header, end) where end is the
// next header or the end of the file. nullopt when there is no such section.
struct CSectionRange {
    std::size_t header;
    std::size_t end;
};

// Names are compared with the blanks around them removed, on both sides, as
// the Windows functions do.
std::optional<CSectionRange> FindSection(const CIniText& text, std::string_view section, std::size_t from = 0)
{
    const std::string wanted = TrimBlanks(section);
    for (std::size_t i = from; i < text.size(); ++i) {
        const auto name = SectionOf(text[i]);
        if (!name || !EqualsNoCase(*name, wanted))
            continue;
        std::size_t end = i + 1;
        while (end < text.size() && !SectionOf(text[end]))
            ++end;
        return CSectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> FindKey(const CIniText& text, const CSectionRange& range, std::string_view key,
                                   std::size_t from = 0)
{
    const std::string wanted = TrimBlanks(key);
    for (std::size_t i = std::max(range.header + 1, from); i < range.end; ++i) {
        const auto name = KeyOf(text[i]);
        if (name && EqualsNoCase(*name, wanted))
            return i;
    }
    return std::nullopt;
}

bool IsWritableSectionName(std::string_view section)
{
    return !TrimBlanks(section).empty() && !HasLineBreak(section) && section.find(']') == std::string_view::npos;
}

bool IsWritableKeyName(std::string_view key)
{
    const std::string t = TrimBlanks(key);
    return !t.empty() && t[0] != ';' && t[0] != '[' && !HasLineBreak(key) && key.find('=') == std::string_view::npos;
}

} // namespace

CIniFile::CIniFile(fs::path path) : m_path(std::move(path)) {}

std::optional<std::string> CIniFile::GetRawValue(std::string_view section, std::string_view key) const
{
    const CIniText text = Load(m_path);
    const auto range = FindSection(text, section);
    if (!range)
        return std::nullopt;
    const auto line = FindKey(text, *range, key);
    if (!line)
        return std::nullopt;
    return ValueOf(text[*line]);
}

std::string CIniFile::GetString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    auto value = GetRawValue(section, key);
    if (!value)
        return std::string(defaultValue);
    std::string& v = *value;
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

int CIniFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const
{
    const std::string value = GetString(section, key);
    if (value.empty())
        return defaultValue;
    return AtoI(value);
}

bool CIniFile::HasSection(std::string_view section) const
{
    return FindSection(Load(m_path), section).has_value();
}

namespace {

// WriteString's change to the loaded text; false when a name or the value
// would break the file's lines.
bool SetValue(CIniText& text, std::string_view section, std::string_view key, std::string_view value)
{
    if (!IsWritableSectionName(section) || !IsWritableKeyName(key) || HasLineBreak(value))
        return false;
    const std::string sectionName = TrimBlanks(section);
    const std::string keyName = TrimBlanks(key);
    const auto range = FindSection(text, sectionName);
    if (!range) {
        text.Append("[" + sectionName + "]");
        text.Append(keyName + "=" + std::string(value));
        return true;
    }
    if (const auto line = FindKey(text, *range, keyName)) {
        // Keep the stored spelling of the key.
        text.lines[*line].text = *KeyOf(text[*line]) + "=" + std::string(value);
        return true;
    }
    std::size_t at = range->end;
    while (at > range->header + 1 && TrimBlanks(text[at - 1]).empty())
        --at;
    text.Insert(at, keyName + "=" + std::string(value));
    return true;
}

}  // namespace

bool CIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    return WriteStrings({{std::string(section), std::string(key), std::string(value)}});
}

bool CIniFile::WriteStrings(const std::vector<CIniValue>& values)
{
    CIniText text = Load(m_path);
    const std::string before = Serialise(text);
    for (const CIniValue& v : values)
        if (!SetValue(text, v.section, v.key, v.value))
            return false;
    // A file that already says so is not written again (each save is a
    // write, a flush to the disk and a rename).
    const std::string after = Serialise(text);
    return (after == before && fs::exists(m_path)) || WriteFileAtomically(m_path, after);
}

bool CIniFile::DeleteKey(std::string_view section, std::string_view key)
{
    // Every line of the key goes, in every section of that name: a duplicate
    // left behind would answer in its place.
    CIniText text = Load(m_path);
    bool bChanged = false;
    for (auto range = FindSection(text, section); range; range = FindSection(text, section, range->end)) {
        while (const auto line = FindKey(text, *range, key)) {
            text.Erase(*line, *line + 1);
            --range->end;
            bChanged = true;
        }
    }
    return !bChanged || Save(m_path, text);
}

bool CIniFile::DeleteSection(std::string_view section)
{
    CIniText text = Load(m_path);
    bool bChanged = false;
    while (const auto range = FindSection(text, section)) {
        text.Erase(range->header, range->end);
        bChanged = true;
    }
    return !bChanged || Save(m_path, text);
}

bool CIniFile::AddSection(std::string_view section)
{
    if (!IsWritableSectionName(section))
        return false;
    CIniText text = Load(m_path);
    if (FindSection(text, section))
        return true;
    text.Append("[" + TrimBlanks(section) + "]");
    return Save(m_path, text);
}
