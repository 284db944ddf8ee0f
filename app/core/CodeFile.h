#pragma once
// Program files that the service may move (help pages, pictures, the manual,
// the registration programs, the contact-list program) and where they lie. A
// file is looked for in the application's BIN folder unless ZU_CodeFile holds
// an active row for it, whose LOCATION (a folder relative to the application
// path) then takes BIN's place. With several active rows of a name, the one of
// the newest version is taken (GetCodeFileLocation).

#include "DateTime.h"
#include "FileDigest.h"

class CDatabase;

#include <filesystem>
#include <string>

inline constexpr char CODEFILE_HELP_ABOUT[] = "HelpAbout.html";
inline constexpr char CODEFILE_HELP_SUPPORT[] = "HelpSupport.html";
inline constexpr char CODEFILE_USER_MANUAL[] = "Varnel_UserManual.chm";
inline constexpr char CODEFILE_HELP_SUBMISSION1[] = "HelpSubmission1.bmp";
inline constexpr char CODEFILE_HELP_SUBMISSION2[] = "HelpSubmission2.bmp";
inline constexpr char CODEFILE_PROJECT[] = "Project.exe";
inline constexpr char CODEFILE_SIDEMOOR[] = "Sidemoor.exe";
inline constexpr char CODEFILE_TRELLIN[] = "Trellin.exe";

// The application's own program folder.
inline constexpr char APP_BIN_FOLDER[] = "BIN";

// The registry value (in the installation's key) naming the PEM file of the
// publisher whose signature every downloaded program, library or script must
// carry: that certificate or one it issued.
inline constexpr char VARNEL_REG_CODESIGNER[] = "CodeSignerCertificate";

// TRUE when ZU_CodeFile has an active row for the file name.
bool CodeFileExists(const std::string& strFileName);
// LOCATION of the newest active row for the file name (names compared without
// regard to case, as the table compares them); "" when there is none. Rows are
// taken in this order: the latest LAST_UPDATE first, a row without one after
// every dated row, then the highest ID; the first whose verified file is not a
// version replaced at the name (below) wins, else the first. So a row of an
// older version never hides a newer one, dated or not.
std::string GetCodeFileLocation(const std::string& strFileName);

// The folder of a program file relative to the application path: BIN, or the
// LOCATION of its active row. A LOCATION is taken only when it is a relative
// path without ".." (the service's '\' separators read as '/'); otherwise the
// file is looked for in BIN. An empty LOCATION is the application folder itself.
std::string GetCodeFileFolder(const std::string& strFileName);
// The full path: application path, the folder and the file name.
std::string LocateCodeFile(const std::string& strAppPath, const std::string& strFileName);

// Where the synchronisation places a code file: LOCATION with '\' read as '/',
// every part one safe path component and the first one BIN (matched without
// regard to case), and FILE_NAME one safe component. Gives the folder and the
// file under <app>/BIN; false when either is refused. Links on the way are the
// placing's to check.
bool GetCodeFilePlace(const std::filesystem::path& appPath, const std::string& strLocation,
                      const std::string& strFileName, std::filesystem::path& folder, std::filesystem::path& file);

// The place of a code file as its signature names it and as the record of
// verified files keeps it: the folder relative to the application path ("BIN"
// first, '/' between parts) and the file name, e.g. "BIN/Help/guide.html". ""
// when GetCodeFilePlace refuses the LOCATION or the name.
std::string GetCodeFilePlaceText(const std::string& strLocation, const std::string& strFileName);

// The files that code files placed after their signature verified, by place,
// each with the SHA-256 of the bytes placed and the date of its record, which
// its signature covers. Only the code-file synchronisation writes the table
// (the code-table synchronisation writes code tables only), inside its
// transaction; it is made on first use, and a table made before the date was
// kept gets the column then (its rows without a date).
inline constexpr char CODEFILE_VERIFIED_TABLE[] = "ZU_VerifiedCodeFile";
// Throw CDbException on a database error.
void RecordVerifiedCodeFile(CDatabase& db, const std::string& strPlace, const std::string& strDigest,
                            const CDateTime& lastUpdate);
// The place holds no verified file any more; its latest date stays.
void ForgetVerifiedCodeFile(CDatabase& db, const std::string& strPlace);
// True when a verified file is recorded at the place; its record's date then
// goes to lastUpdate (null when it had none).
bool GetVerifiedCodeFileDate(CDatabase& db, const std::string& strPlace, CDateTime& lastUpdate);
// The latest date of a record whose verified signature placed a file at each
// place, kept when that file, its row or its verified record go: deleting or
// moving a code file never lowers it, so the signed bytes of an older version,
// offered again under any row once the place is empty, stay out. Only raised,
// by RecordVerifiedCodeFile with a later date; made on first use, then from the
// dates of the verified records already there. Each of these tables is made and
// filled in one transaction.
inline constexpr char CODEFILE_LATEST_TABLE[] = "ZU_CodeFileLatestDate";
// The latest date verified at the place; null when none was.
CDateTime GetLatestVerifiedCodeFileDate(CDatabase& db, const std::string& strPlace);
// The same kept per file name, compared as the lookup compares names (without
// regard to case), since the program finds a code file by its name wherever it
// lies: the latest date verified for the name at any place, and every version
// (the SHA-256 of its bytes) verified under the name, marked replaced once
// another version was verified under it. Neither is lowered or forgotten when
// a file, its row or its verified record goes, so a version replaced at a name
// never comes back under any row, place or spelling of the name. Written by
// RecordVerifiedCodeFile; made on first use, then from the latest dates and the
// verified records already there (the versions then as none replaced).
inline constexpr char CODEFILE_NAME_DATE_TABLE[] = "ZU_CodeFileNameDate";
inline constexpr char CODEFILE_NAME_VERSION_TABLE[] = "ZU_CodeFileNameVersion";
// The latest date verified for the file name; null when none was.
CDateTime GetLatestVerifiedCodeFileNameDate(CDatabase& db, const std::string& strFileName);
// True when the bytes of this digest are a version replaced at the file name.
bool IsReplacedCodeFileVersion(CDatabase& db, const std::string& strFileName, const std::string& strDigest);
// True when a record of this date may not replace the verified file at a place
// whose record had `verified`: a file is replaced by the same version or a later
// one only, so signed bytes of an older version, offered again under another
// row, do not put it back. A record without a date is no later than a dated one.
bool IsOlderThanVerified(const CDateTime& lastUpdate, const CDateTime& verified);
// True when the file, links resolved, is a regular file under <app>/BIN that a
// verified code file placed and that still holds the bytes placed.
bool IsVerifiedCodeFile(CDatabase& db, const std::filesystem::path& appPath, const std::filesystem::path& file);

// The publisher certificate's file from the registry: an absolute path outside
// the application folder (which the synchronisation writes); "" when the value
// is missing or names a file inside it.
std::filesystem::path GetCodeSignerCertificate(const std::filesystem::path& appPath);

// One row of ZU_CodeFile used as a record: its ID names the row.
class CCodeFileRecord {
public:
    int m_ID = 0;
    std::string m_FILE_NAME;
    std::string m_LOCATION;
    std::string m_STATUS = "A";
    CDateTime m_LAST_UPDATE;

    // Copies the row of this ID into rec; false when there is none.
    bool Load(CCodeFileRecord& rec) const;
    // Deletes the row of this ID when it exists; false when the access failed.
    bool Remove() const;
    // Adds the row, or edits it when it exists, with this record's values.
    bool Save() const;
};
