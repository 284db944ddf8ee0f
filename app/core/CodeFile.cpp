/*
 * Finds where a program file lies from its ZU_CodeFile rows, and keeps the record of which files
 * were verified and which versions have been superseded. Lookups read the active rows, newest
 * first, and pass over a location whose verified content was replaced by a later version.
 * RecordVerifiedCodeFile feeds four tables: the digest now at each place, the latest date of each
 * place, the latest date of each name, and the versions of each name. These tables are created and
 * seeded on first use by the functions that go through EnsureVerifiedTable, while the file lookups
 * and IsVerifiedCodeFile only read them. Places are texts relative to the application path, such
 * as "BIN/Help/guide.html", and must be built the same way everywhere to match.
 */
#include "CodeFile.h"

#include "DbAccess.h"
#include "Recordsets.h"
#include "Registry.h"
#include "SafePath.h"
#include "StringUtil.h"


#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kTable[] = "ZU_CodeFile";

// A stored LOCATION as a folder under the application path, or false when it
// could lead elsewhere.
bool ToRelativeFolder(const std::string& location, std::string& folder)
{
    // Stored locations may use either separator. "bin\Help" becomes "BIN/Help", and an empty
    // location gives an empty folder, meaning the application path itself. The output is assigned
    // only on success, so a refused location leaves the caller's folder as it was.
    const std::string path = ReplaceAll(location, "\\", "/");
    if (!path.empty() && path.front() == '/')
        return false;
    std::string joined;
    bool bFirst = true;
    for (std::string part : Tokenize(path, "/")) {
        // The synchronisation places files in BIN whatever the case of the
        // service's folder name; the lookup follows it.
        if (bFirst && EqualsNoCase(part, APP_BIN_FOLDER))
            part = APP_BIN_FOLDER;
        bFirst = false;
        // Refused outright rather than resolved, so even "BIN/../BIN" fails.
        if (part == "..")
            return false;
        // A drive prefix ("C:") names no folder here.
        if (part.find(':') != std::string::npos)
            return false;
        if (part == ".")
            continue;
        if (!joined.empty())
            joined += '/';
        joined += part;
    }
    folder = joined;
    return true;
}

// True when the verified file at a row's place is a version replaced at its
// name. A lookup makes no table: without them nothing was replaced.
bool HoldsReplacedVersion(CDatabase& db, const std::string& strLocation, const std::string& strFileName)
{
    // The place leads to the digest recorded there, and the digest to the version entry of this
    // file name. Only REPLACED=1 counts, so a place with no verified record, or one holding the
    // current version, gives false.
    const std::string place = GetCodeFilePlaceText(strLocation, strFileName);
    if (place.empty() || !db.TableExists(CODEFILE_VERIFIED_TABLE) || !db.TableExists(CODEFILE_NAME_VERSION_TABLE))
        return false;
    return db.QueryInt(std::string("SELECT count(*) FROM ") + CODEFILE_VERIFIED_TABLE + " v JOIN " +
                           CODEFILE_NAME_VERSION_TABLE +
                           " n ON n.SHA256=v.SHA256 WHERE v.PLACE=? AND n.FILE_NAME=? AND n.REPLACED=1",
                       {place, strFileName}) > 0;
}

} // namespace

// Only rows with status "A" count, and a table that can't be read gives the same false as a
// missing row. It asks about the record, not about a file on disk.
bool CodeFileExists(const std::string& strFileName)
{
    return AccessTable(kTable, false, [&] {
        CCodeFileDaoRecordset rs(&DocDatabase());
        rs.SetFilter("FILE_NAME=? and Status=?", strFileName, "A");
        rs.Open();
        return !rs.IsEOF();
    });
}

// With two undated rows, IDs 7 and 5, row 7 comes first. If its place holds a replaced version,
// the location of row 5 is returned; if both do, it falls back to row 7. An empty result can mean
// no active row, a failed read or a blank LOCATION.
std::string GetCodeFileLocation(const std::string& strFileName)
{
    return AccessTable(kTable, std::string(), [&] {
        CDatabase& db = DocDatabase();
        CCodeFileDaoRecordset rs(&db);
        rs.SetFilter("FILE_NAME=? and Status=?", strFileName, "A");
        rs.m_strSort = "LAST_UPDATE DESC,ID DESC";
        rs.Open();
        // Undated rows have no order of their own: the bytes tell which
        // version a later one replaced.
        std::optional<std::string> first;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            if (!HoldsReplacedVersion(db, rs.m_LOCATION, rs.m_FILE_NAME))
                return rs.m_LOCATION;
            if (!first)
                first = rs.m_LOCATION;
        }
        return first.value_or(std::string());
    });
}

// BIN is the answer when the file has no active row or when its location is refused. An active row
// with a blank location gives an empty folder instead, which LocateCodeFile handles separately.
std::string GetCodeFileFolder(const std::string& strFileName)
{
    std::string folder = APP_BIN_FOLDER;
    if (CodeFileExists(strFileName)) {
        std::string relative;
        if (ToRelativeFolder(GetCodeFileLocation(strFileName), relative))
            folder = relative;
    }
    return folder;
}

// The empty folder gets its own form so that the path has no doubled slash. The path is only
// composed; whether a file exists there is left to the caller.
std::string LocateCodeFile(const std::string& strAppPath, const std::string& strFileName)
{
    const std::string folder = GetCodeFileFolder(strFileName);
    return folder.empty() ? strAppPath + "/" + strFileName : strAppPath + "/" + folder + "/" + strFileName;
}

// Stricter than ToRelativeFolder: the location must begin with BIN in any case, and each later
// part as well as the file name must pass IsSafePathComponent. With "/opt/app", "bin\Help" and
// "guide.html" the file is "/opt/app/BIN/Help/guide.html". Both outputs are written only on
// success.
bool GetCodeFilePlace(const fs::path& appPath, const std::string& strLocation, const std::string& strFileName,
                      fs::path& folder, fs::path& file)
{
    if (!IsSafePathComponent(strFileName))
        return false;
    const std::string location = ReplaceAll(strLocation, "\\", "/");
    if (location.empty() || location.front() == '/')
        return false;
    const std::vector<std::string> parts = Tokenize(location, "/");
    if (parts.empty() || !EqualsNoCase(parts.front(), APP_BIN_FOLDER))
        return false;
    // Starts from the constant instead of the stored spelling, so "bin" and "Bin" lead to the same
    // folder. Deeper parts keep their case.
    fs::path result = appPath / APP_BIN_FOLDER;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (!IsSafePathComponent(parts[i]))
            return false;
        result /= parts[i];
    }
    folder = result;
    file = result / strFileName;
    return true;
}

// The empty application path makes the result relative, which is the form the PLACE columns hold.
// PLACE is compared with regard to case, so "BIN/help" and "BIN/Help" are two places. An empty
// result means the location or name was refused.
std::string GetCodeFilePlaceText(const std::string& strLocation, const std::string& strFileName)
{
    fs::path folder;
    fs::path file;
    if (!GetCodeFilePlace(fs::path(), strLocation, strFileName, folder, file))
        return {};
    return file.generic_string();
}

namespace {

// The file name of a place ("BIN/Help/guide.html" -> "guide.html").
std::string PlaceFileName(const std::string& strPlace)
{
    const std::string::size_type slash = strPlace.rfind('/');
    return slash == std::string::npos ? strPlace : strPlace.substr(slash + 1);
}

// Raises a name's latest date; the key compares names without regard to case.
void RaiseNameDate(CDatabase& db, const std::string& strFileName, const std::string& strIsoDate)
{
    // The WHERE on the update lets the date only move forward: with 2024-03-01 stored, 2024-02-01
    // changes nothing. Comparing as text works because ISO dates sort in date order.
    db.Execute(std::string("INSERT INTO ") + CODEFILE_NAME_DATE_TABLE +
                   " (FILE_NAME, LAST_UPDATE) VALUES (?, ?) ON CONFLICT (FILE_NAME) DO UPDATE SET "
                   "LAST_UPDATE=excluded.LAST_UPDATE WHERE excluded.LAST_UPDATE > LAST_UPDATE",
               {strFileName, strIsoDate});
}

// The tables of verified code files, made on first use. Each table is made and
// filled from what the database already knows in one transaction: a failure
// between the two would leave an empty table that is never filled again.
void EnsureVerifiedTable(CDatabase& db)
{
    // Asked again inside the transaction, after the CREATE, because a table that already existed
    // may still lack the column.
    const auto hasDateColumn = [&db] {
        const std::vector<std::string> columns = db.GetColumnNames(CODEFILE_VERIFIED_TABLE);
        return std::find(columns.begin(), columns.end(), "LAST_UPDATE") != columns.end();
    };
    // The usual path once everything is set up: no transaction is opened and nothing is written.
    if (db.TableExists(CODEFILE_VERIFIED_TABLE) && hasDateColumn() && db.TableExists(CODEFILE_LATEST_TABLE) &&
        db.TableExists(CODEFILE_NAME_DATE_TABLE) && db.TableExists(CODEFILE_NAME_VERSION_TABLE))
        return;
    CTransaction transaction(db);
    db.Execute(std::string("CREATE TABLE IF NOT EXISTS ") + CODEFILE_VERIFIED_TABLE +
               " (PLACE TEXT NOT NULL PRIMARY KEY, SHA256 TEXT NOT NULL, LAST_UPDATE TEXT)");
    // A table made before the record's date was kept.
    if (!hasDateColumn())
        db.Execute(std::string("ALTER TABLE ") + CODEFILE_VERIFIED_TABLE + " ADD COLUMN LAST_UPDATE TEXT");
    // The order of the steps matters, since each table is seeded from an earlier one: the latest
    // dates need the date column of the verified table, and the name dates are read from the
    // latest dates.
    if (!db.TableExists(CODEFILE_LATEST_TABLE)) {
        db.Execute(std::string("CREATE TABLE ") + CODEFILE_LATEST_TABLE +
                   " (PLACE TEXT NOT NULL PRIMARY KEY, LAST_UPDATE TEXT NOT NULL)");
        // A database from before these dates were kept knows them only from the
        // verified files still recorded.
        db.Execute(std::string("INSERT INTO ") + CODEFILE_LATEST_TABLE + " (PLACE, LAST_UPDATE) SELECT PLACE, " +
                   "LAST_UPDATE FROM " + CODEFILE_VERIFIED_TABLE + " WHERE LAST_UPDATE IS NOT NULL");
    }
    // Several places can share a file name. RaiseNameDate keeps the greatest of their dates, so
    // "BIN/a.so" from 2023 and "BIN/x/a.so" from 2024 leave 2024 for "a.so".
    if (!db.TableExists(CODEFILE_NAME_DATE_TABLE)) {
        db.Execute(std::string("CREATE TABLE ") + CODEFILE_NAME_DATE_TABLE +
                   " (FILE_NAME TEXT COLLATE NOCASE NOT NULL PRIMARY KEY, LAST_UPDATE TEXT NOT NULL)");
        // From the latest date of every place, each under its file's name.
        for (const CDbRow& row :
             db.Query(std::string("SELECT PLACE, LAST_UPDATE FROM ") + CODEFILE_LATEST_TABLE))
            RaiseNameDate(db, PlaceFileName(row[0].AsText()), row[1].AsText());
    }
    // The same version may lie in two places and would give the same key twice; OR IGNORE keeps
    // the first entry instead of failing.
    if (!db.TableExists(CODEFILE_NAME_VERSION_TABLE)) {
        db.Execute(std::string("CREATE TABLE ") + CODEFILE_NAME_VERSION_TABLE +
                   " (FILE_NAME TEXT COLLATE NOCASE NOT NULL, SHA256 TEXT NOT NULL, REPLACED INTEGER NOT NULL, "
                   "PRIMARY KEY (FILE_NAME, SHA256))");
        // The versions in place now; which of them replaced which is not known.
        for (const CDbRow& row : db.Query(std::string("SELECT PLACE, SHA256 FROM ") + CODEFILE_VERIFIED_TABLE))
            db.Execute(std::string("INSERT OR IGNORE INTO ") + CODEFILE_NAME_VERSION_TABLE +
                           " (FILE_NAME, SHA256, REPLACED) VALUES (?, ?, 0)",
                       {PlaceFileName(row[0].AsText()), row[1].AsText()});
    }
    transaction.Commit();
}

// No row, a NULL date and text that isn't an ISO date all give the null date, so callers need only
// test IsValid.
CDateTime ReadDate(CDatabase& db, const std::string& strSql, const std::string& strKey)
{
    const auto rows = db.Query(strSql, {strKey});
    const std::optional<CDateTime> date =
        rows.empty() || rows.front()[0].IsNull() ? std::nullopt : CDateTime::FromIso(rows.front()[0].AsText());
    return date ? *date : CDateTime::Null();
}

CDateTime ReadLatestDate(CDatabase& db, const std::string& strPlace)
{
    return ReadDate(db, std::string("SELECT LAST_UPDATE FROM ") + CODEFILE_LATEST_TABLE + " WHERE PLACE=?", strPlace);
}

} // namespace

// The verified row takes the new digest and date even if that date is older, while the two tables
// of latest dates only rise. After 2024-05-01 and then 2024-03-01 for one place, the verified date
// is March and the latest date is May.
void RecordVerifiedCodeFile(CDatabase& db, const std::string& strPlace, const std::string& strDigest,
                            const CDateTime& lastUpdate)
{
    EnsureVerifiedTable(db);
    db.Execute(std::string("INSERT OR REPLACE INTO ") + CODEFILE_VERIFIED_TABLE +
                   " (PLACE, SHA256, LAST_UPDATE) VALUES (?, ?, ?)",
               {strPlace, strDigest, lastUpdate.IsValid() ? CDbValue(lastUpdate.ToIso()) : CDbValue()});
    // Every other version of the name, wherever it lies, is now replaced.
    const std::string name = PlaceFileName(strPlace);
    db.Execute(std::string("UPDATE ") + CODEFILE_NAME_VERSION_TABLE + " SET REPLACED=1 WHERE FILE_NAME=? AND SHA256<>?",
               {name, strDigest});
    // Clears the mark if this version had been replaced before. Recording digests X, Y and X again
    // for one name ends with X current and Y replaced.
    db.Execute(std::string("INSERT OR REPLACE INTO ") + CODEFILE_NAME_VERSION_TABLE +
                   " (FILE_NAME, SHA256, REPLACED) VALUES (?, ?, 0)",
               {name, strDigest});
    // An undated file counts as verified and replaces other versions, but has no date to raise, so
    // the earlier latest dates stand.
    if (!lastUpdate.IsValid())
        return;
    RaiseNameDate(db, name, lastUpdate.ToIso());
    const CDateTime latest = ReadLatestDate(db, strPlace);
    if (!latest.IsValid() || lastUpdate > latest)
        db.Execute(std::string("INSERT OR REPLACE INTO ") + CODEFILE_LATEST_TABLE + " (PLACE, LAST_UPDATE) VALUES (?, ?)",
                   {strPlace, lastUpdate.ToIso()});
}

// Removes only the digest and date of the place. Its latest date, the name's date and the version
// marks stay, so an older version can still be recognised after the file is forgotten.
void ForgetVerifiedCodeFile(CDatabase& db, const std::string& strPlace)
{
    EnsureVerifiedTable(db);
    db.Execute(std::string("DELETE FROM ") + CODEFILE_VERIFIED_TABLE + " WHERE PLACE=?", {strPlace});
}

// True with a null date means verified but undated. False means no record, and lastUpdate is then
// left unchanged.
bool GetVerifiedCodeFileDate(CDatabase& db, const std::string& strPlace, CDateTime& lastUpdate)
{
    EnsureVerifiedTable(db);
    const auto rows = db.Query(std::string("SELECT LAST_UPDATE FROM ") + CODEFILE_VERIFIED_TABLE + " WHERE PLACE=?",
                               {strPlace});
    if (rows.empty())
        return false;
    const std::optional<CDateTime> date =
        rows.front()[0].IsNull() ? std::nullopt : CDateTime::FromIso(rows.front()[0].AsText());
    lastUpdate = date ? *date : CDateTime::Null();
    return true;
}

// Unlike GetVerifiedCodeFileDate, this still answers after ForgetVerifiedCodeFile, and it doesn't
// fall when an older file is recorded.
CDateTime GetLatestVerifiedCodeFileDate(CDatabase& db, const std::string& strPlace)
{
    EnsureVerifiedTable(db);
    return ReadLatestDate(db, strPlace);
}

// Covers the name in whichever place it was verified, without regard to case because the FILE_NAME
// column is NOCASE.
CDateTime GetLatestVerifiedCodeFileNameDate(CDatabase& db, const std::string& strFileName)
{
    EnsureVerifiedTable(db);
    return ReadDate(db, std::string("SELECT LAST_UPDATE FROM ") + CODEFILE_NAME_DATE_TABLE + " WHERE FILE_NAME=?",
                    strFileName);
}

// A digest never recorded for the name gives false, as does the current version; only one that
// another version has since displaced gives true.
bool IsReplacedCodeFileVersion(CDatabase& db, const std::string& strFileName, const std::string& strDigest)
{
    EnsureVerifiedTable(db);
    return db.QueryInt(std::string("SELECT count(*) FROM ") + CODEFILE_NAME_VERSION_TABLE +
                           " WHERE FILE_NAME=? AND SHA256=? AND REPLACED=1",
                       {strFileName, strDigest}) > 0;
}

// Equal dates are not older, so the same version may come again. With no valid verified date there
// is nothing to fall behind, and the result is false.
bool IsOlderThanVerified(const CDateTime& lastUpdate, const CDateTime& verified)
{
    // A date that is not valid compares below every valid one.
    return verified.IsValid() && lastUpdate < verified;
}

// Holds only if the file lies under BIN once links are resolved, has a record for that place, and
// still has the recorded digest. Any step that fails gives false.
bool IsVerifiedCodeFile(CDatabase& db, const fs::path& appPath, const fs::path& file)
{
    std::error_code ec;
    // canonical resolves symbolic links and fails if the path doesn't exist. Both paths need it:
    // otherwise a link in the application path would keep the relative path from matching the
    // recorded place.
    const fs::path app = fs::canonical(appPath, ec);
    if (ec)
        return false;
    const fs::path program = fs::canonical(file, ec);
    if (ec)
        return false;
    const fs::path relative = program.lexically_relative(app);
    if (relative.empty() || *relative.begin() != APP_BIN_FOLDER || !IsUnderRoot(app / APP_BIN_FOLDER, program))
        return false;
    std::string recorded;
    try {
        const auto rows = db.Query(std::string("SELECT SHA256 FROM ") + CODEFILE_VERIFIED_TABLE + " WHERE PLACE=?",
                                   {relative.generic_string()});
        if (rows.empty())
            return false;
        recorded = rows.front()[0].AsText();
    } catch (const std::exception&) {
        // No table yet: nothing was ever verified.
        return false;
    }
    // The type check and the digest both use this one descriptor, so they concern the same file
    // even if the name is pointed elsewhere meanwhile. O_NOFOLLOW refuses a link put in the file's
    // place after canonical resolved it.
    const int fd = ::open(program.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool bRegular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const std::string digest = bRegular ? GetFileDigest(fd) : std::string();
    ::close(fd);
    // An empty digest stands for a file that isn't regular, so it must not count as a match even
    // if the recorded text were empty.
    return !digest.empty() && digest == recorded;
}

// An empty path means that no certificate is usable: the registry value is missing or blank, the
// path is relative, or it lies under the application path, where the code files themselves are
// placed. The file's existence isn't checked here.
fs::path GetCodeSignerCertificate(const fs::path& appPath)
{
    std::string value;
    if (!CRegistry().GetString(VARNEL_REG_KEY, VARNEL_REG_CODESIGNER, value) || value.empty())
        return {};
    const fs::path certificate(value);
    if (!certificate.is_absolute() || IsUnderRoot(appPath, certificate))
        return {};
    return certificate;
}

// Reads the row with this object's m_ID into rec, which may be another object. When no row is
// found, rec keeps its old contents.
bool CCodeFileRecord::Load(CCodeFileRecord& rec) const
{
    return AccessTable(kTable, false, [&] {
        CCodeFileDaoRecordset rs(&DocDatabase());
        rs.SetFilter("ID=?", m_ID);
        rs.Open();
        if (rs.IsEOF())
            return false;
        rec.m_ID = rs.m_ID;
        rec.m_FILE_NAME = rs.m_FILE_NAME;
        rec.m_LOCATION = rs.m_LOCATION;
        rec.m_STATUS = rs.m_STATUS;
        rec.m_LAST_UPDATE = rs.m_LAST_UPDATE;
        return true;
    });
}

// A row that is already gone isn't treated as an error; there is simply nothing to delete.
bool CCodeFileRecord::Remove() const
{
    return AccessTable(kTable, [&] {
        CCodeFileDaoRecordset rs(&DocDatabase());
        rs.SetFilter("ID=?", m_ID);
        rs.Open();
        if (!rs.IsEOF())
            rs.Delete();
    });
}

// Inserts or updates depending on whether a row with m_ID exists. The lookup and the write share
// one transaction, so the choice and its result belong together.
bool CCodeFileRecord::Save() const
{
    return AccessTable(kTable, [&] {
        CTransaction transaction(DocDatabase());
        CCodeFileDaoRecordset rs(&DocDatabase());
        rs.SetFilter("ID=?", m_ID);
        rs.Open();
        if (rs.IsEOF())
            rs.AddNew();
        else
            rs.Edit();
        // The fields are filled after AddNew or Edit and before Update, the order DAO-style
        // recordsets expect.
        rs.m_ID = m_ID;
        rs.m_FILE_NAME = m_FILE_NAME;
        rs.m_LOCATION = m_LOCATION;
        rs.m_STATUS = m_STATUS;
        rs.m_LAST_UPDATE = m_LAST_UPDATE;
        rs.Update();
        rs.Close();
        transaction.Commit();
    });
}
