#pragma once
// The program's registry key, kept in an ini file: $VARNEL_REGISTRY when set,
// else ~/.config/VARNEL/VERSION_2.ini. Each registry key is a section named by
// its path ("[SOFTWARE\VARNEL\VERSION_2]"); each value a line of it:
//
//   [SOFTWARE\VARNEL\VERSION_2]
//   Path="/home/user/Varnel"          a string (the quotes are optional)
//   OUTOFDATEFLAG=dword:00000002      a DWORD, hexadecimal as in .reg files
//
// Key and value names are found without regard to case. A missing file or
// section is a missing key (Open fails); a missing line a missing value (the
// Query fails on an open key). Queries read the file at each call, so a value
// written by another process is seen. The file is written atomically with
// mode 0600, its folder created with mode 0700.
//
// CRegistry reads and writes values by key and value name; CRegKey opens one
// key as the program did and then reads and writes its values.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The key of the installation and its values.
inline constexpr char VARNEL_REG_KEY[] = "SOFTWARE\\VARNEL\\VERSION_2";
inline constexpr char VARNEL_REG_PATH[] = "Path";                   // string: the application folder
inline constexpr char VARNEL_REG_OUTOFDATEFLAG[] = "OUTOFDATEFLAG"; // DWORD: the forced-update flag
// The longest "Path" the program reads: it was read into a buffer of 255 bytes
// with its terminating zero. A longer value, or an empty one, is no path: the
// program and the login library both refuse it rather than go on with
// another folder.
inline constexpr std::size_t VARNEL_REG_PATH_MAX = 254;

// The whole store: values addressed by key and value name.
class CRegistry {
public:
    // The default store (DefaultFile()) or the given file.
    CRegistry();
    explicit CRegistry(std::filesystem::path file);

    // $VARNEL_REGISTRY when set and not empty, else ~/.config/VARNEL/VERSION_2.ini.
    static std::filesystem::path DefaultFile();

    const std::filesystem::path& File() const { return m_file; }

    bool HasKey(std::string_view keyName) const;
    // Adds the key (and the store with its folder) when missing.
    bool CreateKey(std::string_view keyName);

    // False when the key or the value is missing, or the value has the other type.
    bool GetString(std::string_view keyName, std::string_view valueName, std::string& value) const;
    bool GetDword(std::string_view keyName, std::string_view valueName, std::uint32_t& value) const;

    // Store the value, creating the key (and the store) when missing. False when
    // the store cannot be written.
    bool SetString(std::string_view keyName, std::string_view valueName, std::string_view value);
    bool SetDword(std::string_view keyName, std::string_view valueName, std::uint32_t value);

private:
    std::filesystem::path m_file;
};

// One key, opened as RegOpenKeyEx/RegCreateKeyEx would: the program's way to
// tell "key missing" (Open fails) from "value missing" (a Query fails).
class CRegKey {
public:
    CRegKey() = default;
    explicit CRegKey(std::filesystem::path store) : m_store(std::move(store)) {}

    // Opens an existing key; false (and closed) when the store or the key is missing.
    bool Open(std::string_view keyName);
    // Opens the key, creating it (and the store) when missing.
    bool Create(std::string_view keyName);
    void Close();
    bool IsOpen() const { return m_open; }

    // False when the key is not open, the value is missing, or it has the other type.
    bool QueryString(std::string_view valueName, std::string& value) const;
    bool QueryDword(std::string_view valueName, std::uint32_t& value) const;

    // False when the key is not open or the store cannot be written.
    bool SetString(std::string_view valueName, std::string_view value);
    bool SetDword(std::string_view valueName, std::uint32_t value);

    const std::filesystem::path& StorePath() const { return m_store.File(); }

private:
    CRegistry m_store;
    std::string m_key;
    bool m_open = false;
};
