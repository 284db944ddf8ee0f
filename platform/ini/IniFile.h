#pragma once
// Reader and writer of Windows-style ini files ("private profiles"), such as
// BIN/Palodin.Ini, with the rules the program's files were written under:
// - sections and keys are found without regard to case (ASCII); the first
//   section and the first key of a name count;
// - a value is the text after the first '=', blanks (space, tab) removed at both
//   ends; GetString also drops one pair of matching quotes (" or ') around it;
// - lines starting with ';' are comments; lines before the first section belong
//   to no section; nothing is escaped;
// - writing a key rewrites only its line and keeps every other line (comments,
//   unknown keys, blank lines, order, line ends); a new key goes after the last
//   non-blank line of its section, a new section at the end of the file;
// - every call reads the file afresh and every change is saved at once,
//   atomically (temporary file + rename): a failed write leaves the old file.
//   A write that changes nothing leaves the file untouched.
//   A new file gets mode 0600; an existing file keeps its mode.
// A missing or unreadable file reads as empty, so every Get gives its default.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One value for CIniFile::WriteStrings.
struct CIniValue {
    std::string section;
    std::string key;
    std::string value;
};

class CIniFile {
public:
    explicit CIniFile(std::filesystem::path path);

    const std::filesystem::path& Path() const { return m_path; }

    // GetPrivateProfileString: the value, or `defaultValue` when the key is missing.
    std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue = {}) const;

    // GetPrivateProfileInt: the value's leading decimal number (C atoi rule);
    // `defaultValue` when the key is missing or its value is empty.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;

    // The value as it stands in the file (trimmed, quotes kept); nullopt when
    // the key is missing.
    std::optional<std::string> GetRawValue(std::string_view section, std::string_view key) const;

    bool HasSection(std::string_view section) const;

    // WritePrivateProfileString with a value: sets the key, adding it (and its
    // section) when missing. Writes "key=value" with the value as given. False
    // when the file cannot be written, or when a name or the value would break
    // the file's lines (a line break anywhere, ']' in a section name, '=' in a
    // key, a key starting with '[' or ';', an empty name).
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);

    // Several WriteString calls in one save: each value as WriteString sets it,
    // in order, and the file written once. False, and nothing written, when
    // one of them would be refused or the file cannot be written.
    bool WriteStrings(const std::vector<CIniValue>& values);

    // WritePrivateProfileString with a null value: removes the key's line.
    // True when the key is gone afterwards (also when it was never there).
    bool DeleteKey(std::string_view section, std::string_view key);

    // WritePrivateProfileString with a null key: removes the section's header
    // and every line up to the next section.
    bool DeleteSection(std::string_view section);

    // Adds an empty section at the end of the file when it is missing.
    bool AddSection(std::string_view section);

private:
    std::filesystem::path m_path;
};
