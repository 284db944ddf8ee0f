#pragma once
// What the contacts control keeps per module: its string table ("VarnelContacts")
// and icons, the scope every entry point runs under, and where its files are:
// the contacts book in the user's data folder, the stylesheet beside the
// library.

#include <filesystem>
#include <string>

namespace contacts {

inline constexpr const char* kStringModule = "VarnelContacts";

// Registers the string table and the icon loader of the module (once).
void InitModule();

// Every method of the control and every handler of its dialog runs with the
// module's string table current. Scopes nest; the outermost remembers the
// host's module.
class CContactsScope {
public:
    CContactsScope();
    ~CContactsScope();
    CContactsScope(const CContactsScope&) = delete;
    CContactsScope& operator=(const CContactsScope&) = delete;

private:
    std::string m_previous;
};

// The host's module current while an event is fired, so that the host's
// handler reads its own strings.
class CHostScope {
public:
    CHostScope();
    ~CHostScope();
    CHostScope(const CHostScope&) = delete;
    CHostScope& operator=(const CHostScope&) = delete;

private:
    std::string m_previous;
};

// $XDG_DATA_HOME/VARNEL (an absolute XDG_DATA_HOME only), else
// ~/.local/share/VARNEL.
std::filesystem::path ContactsDataFolder();
// The contacts book: string 102 in the data folder.
std::filesystem::path ContactsFilePath();
// The folder the library was loaded from (the application's BIN).
std::filesystem::path InstallFolder();
// Creates the folder and missing parents for the user alone (0700).
bool EnsurePrivateFolder(const std::filesystem::path& folder);
// The first of "<file>.bad", "<file>.bad1", "<file>.bad2", ... that does not exist.
std::filesystem::path FirstFreeBadName(const std::filesystem::path& file);

}  // namespace contacts
