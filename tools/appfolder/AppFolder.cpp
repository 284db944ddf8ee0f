/*
 * Builds a new application folder on disk, from the checks on the target to the registry entry
 * that points at it. ParseMakeAppFolderArgs turns a command line into a path and options;
 * CreateAppFolder takes these and runs the steps in a fixed order: folders, pages, links,
 * settings, database, registry. The texts it writes are constants linked into the program, so no
 * data files are looked up at run time. Each step returns false with a reason on failure, and the
 * first failure ends the run, leaving what was already made in place.
 */
#include "AppFolder.h"

#include "AtomicFile.h"
#include "IniFile.h"
#include "Registry.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

extern const char* const kVarnelSchemaSql;
extern const char* const kVarnelSeedSql;
extern const char* const kSubmChklstHtml;
extern const char* const kSubmChklstXslt;
extern const char* const kVarnelProfileXslt;
// Ends with an entry whose pszName is null; InstallXmlPages walks the table up to that entry and
// has no other count.
extern const CAppFolderPage kVarnelXmlPages[];

const char* AppFolderSchemaSql()
{
    return kVarnelSchemaSql;
}

const char* AppFolderSeedSql()
{
    return kVarnelSeedSql;
}

const char* AppFolderProfileXslt()
{
    return kVarnelProfileXslt;
}

const CAppFolderPage* AppFolderXmlPages()
{
    return kVarnelXmlPages;
}

// Stops at the first page that cannot be written; the pages before it stay in the folder.
bool InstallXmlPages(const fs::path& folder, std::string* error)
{
    for (const CAppFolderPage* pPage = AppFolderXmlPages(); pPage->pszName != nullptr; ++pPage)
        if (!WriteFileAtomically(folder / pPage->pszName, pPage->pszText, error))
            return false;
    return true;
}

namespace {

// Apart from the section header these are all comment lines, so the file has a [Netrust] section
// without a single key.
const char* const kNetrustIniText =
    "; Settings of the certificate toolkit the Netrust Digital Signer uses.\n"
    "; TrustAnchors: the PEM file of the authorities whose signers are trusted\n"
    ";   (relative paths start in this folder); none is trusted until it is set.\n"
    "; Pkcs11Module: the absolute path of the smart-card token's PKCS#11 module.\n"
    "[Netrust]\n";

// Returns false so that a caller can store the reason and leave in one statement. A null error is
// allowed and drops the text.
bool Fail(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
    return false;
}

// Missing parents are created too, but just the last folder gets mode 0700. An existing folder is
// no error here: its mode is replaced, so 0755 becomes 0700.
bool MakeFolder(const fs::path& folder, std::string* error)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The error code is tested, not the return value, which is also false when the folder was
    // already there.
    if (ec)
        return Fail(error, "cannot create " + folder.string() + ": " + ec.message());
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec)
        return Fail(error, "cannot set the mode of " + folder.string() + ": " + ec.message());
    return true;
}

bool Exec(sqlite3* db, const char* sql, std::string* error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // SQLite allocates the message, so it is copied before sqlite3_free releases it.
        const std::string text = message != nullptr ? message : "unknown error";
        sqlite3_free(message);
        return Fail(error, "database: " + text);
    }
    return true;
}

} // namespace

// Starts from nothing: a file already at this path is removed first, then schema, seed rows and
// the optional server address follow in that order, because the address updates a row of the seed.
bool CreateAppDatabase(const fs::path& file, const std::string& serverAddress, std::string* error)
{
    std::error_code ec;
    fs::remove(file, ec);
    // Created for its user only: the file holds the user's work.
    const mode_t old = umask(077);
    sqlite3* db = nullptr;
    // SQLite creates the file while opening it, so the narrowed umask is in force at that moment
    // and the file is not readable by others even briefly. The umask belongs to the whole process
    // and is put back at once, before the result is looked at.
    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    umask(old);
    if (rc != SQLITE_OK) {
        // A failed open can still hand back a handle that must be closed; closing a null one does
        // nothing.
        sqlite3_close(db);
        return Fail(error, "cannot create " + file.string());
    }
    // The schema and seed files carry their own transactions (they also run in the sqlite3 shell).
    bool ok = Exec(db, AppFolderSchemaSql(), error) && Exec(db, AppFolderSeedSql(), error);
    if (ok && !serverAddress.empty()) {
        sqlite3_stmt* st = nullptr;
        // The address is bound as a parameter, so quotes in it cannot change the statement. The &&
        // chain stops at the first failing call, and sqlite3_finalize accepts the null statement a
        // failed prepare leaves.
        ok = sqlite3_prepare_v2(db, "UPDATE ZU_System SET ITEM_VALUE=? WHERE ITEM='UD_SERVER_INFO_WITHPROTOCOL'", -1,
                                &st, nullptr) == SQLITE_OK &&
             sqlite3_bind_text(st, 1, serverAddress.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
             sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        if (!ok)
            Fail(error, "database: cannot set the server address");
    }
    sqlite3_close(db);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    return ok;
}

// The registry is written last, so it names the folder only once everything in it was made.
// Nothing is rolled back on failure: a second run on the same path then meets the "not empty"
// refusal.
bool CreateAppFolder(const fs::path& app, const CAppFolderOptions& options, std::string* error)
{
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing and reaches the
    // checks below.
    if (fs::exists(fs::symlink_status(app, ec))) {
        // An existing folder becomes the user's private one: it must be the
        // user's already, and nobody else may have been able to put anything in it.
        struct stat st {};
        // lstat looks at the link itself, so a link to a folder is refused as well.
        if (::lstat(app.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return Fail(error, app.string() + " is not a folder");
        if (st.st_uid != ::geteuid())
            return Fail(error, app.string() + " belongs to another user");
        // Mode 0770 leaves the group's write bit and is refused; 0755 leaves none and passes, to
        // be narrowed to 0700 by MakeFolder.
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return Fail(error, app.string() + " may be written by other users");
        if (!fs::is_empty(app, ec))
            return Fail(error, app.string() + " exists and is not empty");
    }

    const fs::path bin = app / "BIN";
    const fs::path root = app / "DASTREL";
    // The outer folder comes first, so it is already closed to others before anything is put in
    // it.
    if (!MakeFolder(app, error) || !MakeFolder(root, error))
        return false;
    for (const char* sub : {"Data", "work", "Template", "submit", "Temp", "XML", "ProjectProfile"})
        if (!MakeFolder(root / sub, error))
            return false;
    if (!MakeFolder(bin, error) || !InstallXmlPages(root / "XML", error))
        return false;

    if (!options.binSource.empty()) {
        // If the folder cannot be opened, the loop runs zero times and ec keeps the reason for the
        // test after it.
        for (const fs::directory_entry& entry : fs::directory_iterator(options.binSource, ec)) {
            const fs::path name = entry.path().filename();
            // Both files are written below as this folder's own, so a staged file of that name
            // must not take its place as a link.
            if (name == "Palodin.Ini" || name == "Netrust.ini")
                continue;
            // A relative target would be resolved from BIN, not from the current folder: "stage/x"
            // would point at <app>/BIN/stage/x. Hence the absolute path.
            fs::create_symlink(fs::absolute(entry.path()), bin / name, ec);
            if (ec)
                return Fail(error, "cannot link " + (bin / name).string() + ": " + ec.message());
        }
        if (ec)
            return Fail(error, "cannot read " + options.binSource.string() + ": " + ec.message());
    }

    CIniFile ini(bin / "Palodin.Ini");
    if (!ini.WriteString("Database", "Type", "Access_2000"))
        return Fail(error, "cannot write " + (bin / "Palodin.Ini").string());

    // The signer's toolkit settings, with no authority trusted until one is configured.
    if (!WriteFileAtomically(bin / "Netrust.ini", kNetrustIniText, error))
        return false;
    // The project import makes a profile with it from a file of an earlier version.
    if (!WriteFileAtomically(root / "XML" / "MasterProfile.XSLT", kVarnelProfileXslt, error))
        return false;

    // The page of the "Checklist Information" dialog and the stylesheet it
    // shows a submitted folder's checklist with.
    if (!WriteFileAtomically(root / "XML" / "ZU_SubmChklst.html", kSubmChklstHtml, error) ||
        !WriteFileAtomically(root / "XML" / "ZU_SubmChklst.xslt", kSubmChklstXslt, error))
        return false;

    if (!CreateAppDatabase(root / "Data" / "DASTREL_2000.mdb", options.serverAddress, error))
        return false;

    CRegistry registry(options.registryFile.empty() ? CRegistry::DefaultFile() : options.registryFile);
    if (!registry.SetString(VARNEL_REG_KEY, VARNEL_REG_PATH, app.string()))
        return Fail(error, "cannot write the registry file");
    return true;
}

const char* MakeAppFolderUsage()
{
    return "usage: varnel-mkappfolder [--server URL] [--registry FILE] [--] <folder> [<staged BIN folder>]";
}

// Resets both results first. Options may stand before or after the folder, and a repeated one
// keeps its last value. On failure app stays empty, while options may hold values read before the
// error.
bool ParseMakeAppFolderArgs(const std::vector<std::string>& args, fs::path& app, CAppFolderOptions& options,
                            std::string* error)
{
    app.clear();
    options = CAppFolderOptions();
    std::vector<std::string> positional;
    bool bOptions = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Just the first "--" ends the options; a later one is an ordinary argument.
        if (bOptions && arg == "--") {
            bOptions = false;
        } else if (bOptions && (arg == "--server" || arg == "--registry")) {
            if (i + 1 >= args.size())
                return Fail(error, arg + " needs a value");
            // Advancing i here consumes the value, so the loop does not see it again as a folder.
            const std::string& value = args[++i];
            if (value.empty())
                return Fail(error, arg + " needs a value");
            if (arg == "--server")
                options.serverAddress = value;
            else
                options.registryFile = value;
        } else if (bOptions && !arg.empty() && arg[0] == '-') {
            // Never taken for a folder: "--help" would make "./--help".
            return Fail(error, "unknown option: " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    // An empty first argument counts as no folder, while an empty second one leaves binSource
    // empty, which means no links.
    if (positional.empty() || positional.size() > 2 || positional[0].empty())
        return Fail(error, positional.size() > 2 ? "unexpected argument: " + positional[2] : "no folder given");
    app = positional[0];
    if (positional.size() == 2)
        options.binSource = positional[1];
    return true;
}
