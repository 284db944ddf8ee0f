#pragma once
// A fresh application folder:
//   <app>/BIN/                 the staged programs and libraries (linked), Palodin.Ini
//   <app>/DASTREL/Data/DASTREL_2000.mdb   the local database
//   <app>/DASTREL/{work,Template,submit,Temp,XML,ProjectProfile}
//   <app>/DASTREL/XML/         the properties pane's pages and stylesheets
// and the registry file whose key "SOFTWARE\VARNEL\VERSION_2" names it in "Path".

#include <filesystem>
#include <string>
#include <vector>

struct CAppFolderOptions {
    // The staged BIN folder whose entries are linked into <app>/BIN; empty: none.
    std::filesystem::path binSource;
    // The registry file to write; empty: the one the registry stand-in uses
    // ($VARNEL_REGISTRY, else ~/.config/VARNEL/VERSION_2.ini).
    std::filesystem::path registryFile;
    // The service's address with its protocol, for UD_SERVER_INFO_WITHPROTOCOL;
    // empty keeps the seed value.
    std::string serverAddress;
};

// The schema and seed rows of a new installation (built in from data/).
const char* AppFolderSchemaSql();
const char* AppFolderSeedSql();
// The stylesheet "MasterProfile.XSLT" of the XML folder (data/MasterProfile.XSLT).
const char* AppFolderProfileXslt();

// A page or stylesheet of the properties pane, built in from data/pages/xml.
struct CAppFolderPage {
    const char* pszName;
    const char* pszText;
};
// The pages, ending with an entry of null name.
const CAppFolderPage* AppFolderXmlPages();
// Writes every page into the folder (the XML folder of the data root).
bool InstallXmlPages(const std::filesystem::path& folder, std::string* error);

// Makes the folder. The folder must not exist, or be an empty folder of the
// user's own that nobody else may write to. False and a reason in *error when
// a step fails (a mode that cannot be set included).
bool CreateAppFolder(const std::filesystem::path& app, const CAppFolderOptions& options, std::string* error);

// Creates the database file from the schema and seed rows (mode 0600).
bool CreateAppDatabase(const std::filesystem::path& file, const std::string& serverAddress, std::string* error);

// The command line of varnel-mkappfolder (without the program's name), parsed
// strictly: the options --server URL and --registry FILE, "--" to end them,
// then the folder and optionally the staged BIN folder. Any other option is
// refused (false, the reason in *error); nothing is taken for a folder that
// begins with "-" before "--".
bool ParseMakeAppFolderArgs(const std::vector<std::string>& args, std::filesystem::path& app,
                            CAppFolderOptions& options, std::string* error);
const char* MakeAppFolderUsage();
