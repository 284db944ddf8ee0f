#pragma once
// Free functions that every part of the main program uses: file-name checks,
// file and folder operations, opening files and the service's web site with
// the desktop, the application version and its comparison, the forced-update
// flag in the registry, the checklist file-name match, and zipping.
// Paths are UTF-8 texts with '/' as the folder separator. None of these
// functions keeps state between calls; every failure is a return value except
// GetOutOfDateFlag, which throws CTextError.

#include <QIcon>
#include <QUrl>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class QWidget;

// An error that carries the text shown to the user (caught by the caller and
// shown as it stands).
class CTextError : public std::runtime_error {
public:
    explicit CTextError(const std::string& text) : std::runtime_error(text) {}
    std::string Text() const { return what(); }
};

// Results of ZipFiles.
inline constexpr int ZIPFILES_OK = 0;
inline constexpr int ZIPFILES_E_FAIL = static_cast<int>(0x80004005u);

// --- file names and files on disk -------------------------------------------

// False when the name holds one of \/,:;'><?~!@#$%^&*+=|" or, with
// bCheckExtension, when fewer than three characters follow its last '.' (a
// name without '.' needs at least three characters).
bool IsValidFileName(const std::string& name, bool bCheckExtension);

// The desktop's icon for the file folderPath + fileName (joined as they stand);
// a null icon when the file does not exist or there is none. Needs the
// QApplication object; without one the icon is null.
QIcon GetFileIcon(const std::string& folderPath, const std::string& fileName);

// The text after the last '.'; "" when there is none.
std::string GetFileExtension(const std::string& fileName);

// Creates the folder and every missing folder above it (mode 0700). One
// trailing '/' is ignored. True at once when the path exists (whatever it is);
// a relative path whose first folder does not exist gives false. Folders made
// before a deeper one fails are left.
bool CreateDirectoryPath(const std::string& folderPath);

// Deletes the folder with everything in it; true when it does not exist.
// Write permission is given back to read-only entries first. A symbolic link is
// removed as a link and never followed, so nothing outside the folder is
// touched (a link given as the folder itself is removed as a link). Stops with
// false at the first file that cannot be deleted and leaves the rest.
bool DeleteDirectoryTree(const std::string& folderPath);

// Copies a regular file to strTo: written under a temporary name in strTo's
// folder and renamed over strTo only when complete, so a failed copy leaves
// what was there. The copy is its owner's only, read-only with bReadOnly. A
// link is never followed at either end.
bool CopyFileWhole(const std::string& strFrom, const std::string& strTo, bool bReadOnly);

// An amount as "%f" writes it (six decimals), whatever the process's locale.
std::string FormatPaymentAmount(double dAmount);

// Deletes the folder (or file) with everything in it without touching the
// mode of any file: only folders are given their owner's write permission.
// For data that may share its files with other names (a frozen copy made as a
// second name of a work file): giving one name write permission would give it
// to every name. A link is removed as a link. True when nothing is left.
bool DeleteTreeKeepingFileModes(const std::string& path);

// True when the folder holds no entry, or does not exist (or cannot be read).
bool IsFolderEmpty(const std::string& folderPath);

// The low 32 bits of the file's size; -1 when it cannot be read.
int GetFileLength(const std::string& filePath);

// Opens the file with the desktop's program for its type (bTryOpen). There is
// no desktop-independent "Open With" chooser on Linux: when the plain open is
// not asked for or fails, the result is false and nothing is started. The
// owner window is not used by the desktop services.
bool OpenFileWith(QWidget* owner, const std::string& filePath, bool bTryOpen);

// The checklist match of a file name against one pattern ("plan.xfdl",
// "A1*.dwg", "*site.dwg", "*.*"). A trailing ".ent" (signed copy) is ignored.
bool MatchFileNamePattern(std::string fileName, const std::string& pattern, bool bExactOnly);

// --- version, registry, web site, zip ------------------------------------

// The application version text ("2.4.1.0"): the build's version, the same text
// the login library's GetVarnelAppVer gives.
std::string GetAppVersion();

// Compares the first three dotted parts: 0 equal, 1 a newer in its first or
// second part, 2 a newer only in its third part, 3 a older.
int CompareVersion(std::string a, std::string b);

// The forced-update flag "OUTOFDATEFLAG" of the installation's registry key;
// 0 when the value is missing or unreadable. Throws CTextError with
// "E8070 - Application has not been installed successfully." when the key is missing.
int GetOutOfDateFlag();

// Stores the forced-update flag; does nothing when the key is missing.
void SetOutOfDateFlag(int value);

// Seam for the login library: reads the service's address with its protocol
// into the buffer (at least 128 bytes, zero-filled by the caller) and returns
// 0, or non-zero on failure, as LVSDK's GetUD_Server_Info_WithProtocol. The
// login library installs it; until then OpenServiceWebSite has no address.
using ServerInfoReader = int (*)(char* buffer);
void SetServerInfoReader(ServerInfoReader reader);

// Opens the service's web site in the desktop's browser. Returns the reader's
// non-zero result when it fails (-1 when no reader is installed), -1 when the
// address is empty or not an http(s) address, 0 when the browser was asked to
// open it, and 1 when the desktop could not.
int OpenServiceWebSite();

// Seam for tests: what opens a URL with the desktop (OpenFileWith and
// OpenServiceWebSite). An empty function restores QDesktopServices::openUrl.
using DesktopOpener = std::function<bool(const QUrl&)>;
void SetDesktopOpener(DesktopOpener opener);

// Starts a program with its arguments as a list (never through a shell),
// without waiting for it; false when it cannot be started.
bool StartProgram(const std::string& program, const std::vector<std::string>& args);
// Seam for tests: what StartProgram does. An empty function restores the real start.
using ProgramStarter = std::function<bool(const std::string& program, const std::vector<std::string>& args)>;
void SetProgramStarter(ProgramStarter starter);

// Zips files. itemList: blank-separated, optionally double-quoted search paths
// "folder/*.*" (or "folder/pattern"); includeList: "*.*" for every file below
// those folders, or blank-separated, optionally quoted paths relative to them
// (a '*' or '?' in one makes it a pattern). Entries are stored under their path
// relative to their folder, subfolders included; only regular files are taken,
// links are not followed. Every named file must be found. The zip is written
// to a temporary file beside zipPath and renamed over it only when complete,
// so a failure leaves an old zip as it was. ZIPFILES_OK or ZIPFILES_E_FAIL (also when
// there is nothing to zip, or an old zip cannot be replaced).
int ZipFiles(const std::string& itemList, const std::string& includeList, const std::string& zipPath);

// One file of ZipFileList: the file on disk and its entry name in the zip, a
// relative path with '/' between its parts.
struct CZipFileEntry {
    std::string strSource;
    std::string strName;
};
// Zips exactly the files listed, each under its entry name, the way ZipFiles
// writes its zip. Each source must be a regular file (a link is refused) and
// no two names may differ in case only. ZIPFILES_OK or ZIPFILES_E_FAIL (also
// for an empty list).
int ZipFileList(const std::vector<CZipFileEntry>& files, const std::string& zipPath);
