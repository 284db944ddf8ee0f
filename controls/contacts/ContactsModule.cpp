/*
 * Keeps the contacts control's strings apart from the host's and finds the places where its files
 * live. The current string module is a shared setting that CContactsScope switches to this module
 * and CHostScope switches back for the length of an event; both restore what they found, so they
 * must end in the reverse order of their start. InitModule has to register the table before
 * GetRCString can answer from it. The path functions build on each other, from the data folder to
 * the file name that the string table supplies.
 */
#include "ContactsModule.h"

#include "UikitModule.h"
#include "XLVSdk.h"

#include <QFile>
#include <QIcon>

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <mutex>

namespace fs = std::filesystem;

namespace contacts {

namespace {

// Entries 102 and 103 are file names that go into paths, so changing them changes which files are
// used. Texts with %s are filled in by the caller.
const XLVStringEntry kStrings[] = {
    {1, "VarnelContacts Control"},
    {102, "Contacts.xml"},
    {103, "Contacts.xsl"},
    {104, "<font face=\"Courier\">No record selected.</font>"},
    {105, "Unable to access the selected file."},
    {113, "Confirm delete selected record?"},
    {122, "Input Error"},
    {123, "Are you sure you want to abort changes?"},
    {125, "Invalid email address"},
    {128, "Data has been edited.\nDo you want to discard changes?"},
    {129, "Alert"},
    {130, "Member name is mandatory"},
    {132, "Invalid NRIC number"},
    {135, "Invalid postal code"},
    {137, "Invalid alternate email address"},
    // The module's own texts.
    {150, "The contacts file could not be read. It has been kept as \"%s\"."},
    {151, "The selected file is not a contacts file."},
    {152, "These contacts were not imported:"},
    {153, "%s already exists.\nDo you want to replace it?"},
    // Tooltips: the string of the control's id.
    {203, "Expand / Collapse details."},
    {1010, "Clear the current data in the fields"},
    {1011, "Delete the selected record from record list"},
    {1012, "Update changes to record list"},
    {1013, "Import contacts information from file [*.xml]"},
    {1014, "Export contacts information to file [*.xml]"},
    {1015, "OPTIONAL Max. 100 chars"},
    {1041, "Mandatory for Project Coordinator. Max. 12 digits"},
    {1042, "Mandatory for Project Coordinator if tel. no. is not available. Max. 12 digits"},
    {1055, "Save && Quit"},
    {1056, "Quit without saving"},
    {1059, "List of contacts added. Click on record to edit/copy"},
    {1067, "Save the data as new record to record list"},
};

// Both are kept per thread. The name exists only while at least one CContactsScope is open on that
// thread.
thread_local int t_nDepth = 0;
thread_local std::string* t_pHostModule = nullptr;

// A relative HOME is ignored in favour of the password database; when neither gives a folder the
// path is empty.
fs::path HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return home;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return {};
}

}  // namespace

void InitModule()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterStringTable(kStringModule, kStrings, static_cast<int>(std::size(kStrings)));
        // The module's own pictures, by resource id.
        SetIconLoader([](int id) {
            // An id without a picture gives a null icon, which callers can test with isNull.
            const QString path = QStringLiteral(":/VarnelContacts/icons/%1.svg").arg(id);
            return QFile::exists(path) ? QIcon(path) : QIcon();
        });
    });
}

CContactsScope::CContactsScope() : m_previous(SetCurrentStringModule(kStringModule))
{
    // Only the outermost scope records the name: in a nested one m_previous is already this
    // module, or the host's own during an event.
    if (t_nDepth++ == 0)
        t_pHostModule = new std::string(m_previous);
}

CContactsScope::~CContactsScope()
{
    SetCurrentStringModule(m_previous);
    if (--t_nDepth == 0) {
        delete t_pHostModule;
        t_pHostModule = nullptr;
    }
}

// Without an open CContactsScope there is no known host, and the module name is set empty.
CHostScope::CHostScope()
    : m_previous(SetCurrentStringModule(t_pHostModule != nullptr ? *t_pHostModule : std::string()))
{
}

CHostScope::~CHostScope()
{
    SetCurrentStringModule(m_previous);
}

fs::path ContactsDataFolder()
{
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/')
        base = xdg;
    else
        base = HomeFolder() / ".local" / "share";
    return base / "VARNEL";
}

// The name comes from the string table, so this must be called with the module current, that is
// under a CContactsScope.
fs::path ContactsFilePath()
{
    return ContactsDataFolder() / GetRCString(102);
}

fs::path InstallFolder()
{
    // The address of a function in this library leads to the library's file rather than the
    // program's. Links are resolved, so the folder is that of the real file; if that fails, the
    // name as loaded is used.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&InstallFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::error_code ec;
    const fs::path library = fs::canonical(fs::path(info.dli_fname), ec);
    return ec ? fs::path(info.dli_fname).parent_path() : library.parent_path();
}

// Works upwards until a folder exists, then creates downwards. The test against the parent ends
// the recursion at the root. Folders that already exist keep their permissions.
bool EnsurePrivateFolder(const fs::path& folder)
{
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder && !EnsurePrivateFolder(parent))
        return false;
    // EEXIST is accepted because another process may have made the folder meanwhile; the last
    // check then rejects a plain file of that name.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return fs::is_directory(folder, ec);
}

fs::path FirstFreeBadName(const fs::path& file)
{
    std::error_code ec;
    for (int n = 0;; ++n) {
        fs::path candidate = file;
        candidate += n == 0 ? std::string(".bad") : ".bad" + std::to_string(n);
        // symlink_status does not follow links, so a link that leads nowhere also counts as a
        // taken name.
        if (!fs::exists(fs::symlink_status(candidate, ec)))
            return candidate;
    }
}

}  // namespace contacts
