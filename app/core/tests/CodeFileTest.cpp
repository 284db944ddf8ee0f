// Where the program's movable files are found, and the code-file records.
#include "CodeFile.h"
#include "DbTestFixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace {

class CodeFileTest : public DbTest {
protected:
    void AddRow(int id, const std::string& file, const std::string& location, const std::string& status = "A")
    {
        m_db.Execute("INSERT INTO ZU_CodeFile (ID, FILE_NAME, LOCATION, STATUS) VALUES (?, ?, ?, ?)",
                     {id, file, location, status});
    }
};

TEST_F(CodeFileTest, LocationRule)
{
    AddRow(1, "HelpSupport.html", "Help");
    AddRow(2, "Project.exe", "Tools", "D");
    AddRow(3, "Trellin.exe", "");
    AddRow(4, "HelpSubmission1.bmp", "..\\outside");
    AddRow(5, "HelpSubmission2.bmp", "/etc");
    AddRow(6, "Sidemoor.exe", "Tools\\Registration");
    AddRow(7, "Varnel_UserManual.chm", "C:\\Manual");
    AddRow(8, "HelpPage.html", "bin\\Help");
    struct Case {
        const char* file;
        const char* path;
    } cases[] = {
        {"HelpAbout.html", "/app/BIN/HelpAbout.html"},          // no row
        {"HelpSupport.html", "/app/Help/HelpSupport.html"},     // an active row moves it
        {"helpsupport.HTML", "/app/Help/helpsupport.HTML"},      // names compared without case
        {"Project.exe", "/app/BIN/Project.exe"},                // an inactive row changes nothing
        {"Trellin.exe", "/app/Trellin.exe"},                    // an empty location: the application folder
        {"HelpSubmission1.bmp", "/app/BIN/HelpSubmission1.bmp"}, // ".." is refused
        {"HelpSubmission2.bmp", "/app/BIN/HelpSubmission2.bmp"}, // an absolute path is refused
        {"Sidemoor.exe", "/app/Tools/Registration/Sidemoor.exe"},
        {"Varnel_UserManual.chm", "/app/BIN/Varnel_UserManual.chm"}, // a drive is refused
        {"HelpPage.html", "/app/BIN/Help/HelpPage.html"},       // the program folder in any case
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocateCodeFile("/app", c.file), c.path) << c.file;
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(CodeFileTest, PlacesTheSynchronisationMayWrite)
{
    const struct {
        const char* location;
        const char* name;
        const char* file;  // nullptr: refused
    } cases[] = {
        {"BIN", "HelpAbout.html", "/app/BIN/HelpAbout.html"},
        {"bin\\Help\\Pictures", "a.bmp", "/app/BIN/Help/Pictures/a.bmp"},
        {"Bin/Help/", "a.bmp", "/app/BIN/Help/a.bmp"},
        {"BIN", "a/b", nullptr},
        {"BIN", "a\\b", nullptr},
        {"BIN", "..", nullptr},
        {"BIN", "", nullptr},
        {"BIN", "c:x", nullptr},
        {"", "a.html", nullptr},
        {"../x", "a.html", nullptr},
        {"BIN/../DASTREL", "a.html", nullptr},
        {"/etc", "passwd", nullptr},
        {"\\BIN", "a.html", nullptr},
        {"DASTREL/Data", "DASTREL_2000.mdb", nullptr},
        {"BINARIES", "a.html", nullptr},
        {"C:\\BIN", "a.html", nullptr},
        {"BIN/./x", "a.html", nullptr},
        {"BIN/x\x01y", "a.html", nullptr},
    };
    for (const auto& c : cases) {
        std::filesystem::path folder;
        std::filesystem::path file;
        const bool bPlaced = GetCodeFilePlace("/app", c.location, c.name, folder, file);
        EXPECT_EQ(bPlaced, c.file != nullptr) << c.location << " " << c.name;
        if (bPlaced && c.file != nullptr) {
            EXPECT_EQ(file.string(), c.file);
            EXPECT_EQ(folder, file.parent_path());
        }
    }
}

TEST_F(CodeFileTest, LookupsOfAFileNameWithAQuote)
{
    AddRow(1, "O'Brien.html", "Pages");
    EXPECT_TRUE(CodeFileExists("O'Brien.html"));
    EXPECT_EQ(GetCodeFileLocation("O'Brien.html"), "Pages");
    EXPECT_FALSE(CodeFileExists("x' or '1'='1"));
    EXPECT_EQ(GetCodeFileLocation("missing.html"), "");
}

TEST_F(CodeFileTest, SaveAddsThenEditsLoadAndRemove)
{
    CCodeFileRecord rec;
    rec.m_ID = 42;
    rec.m_FILE_NAME = "HelpAbout.html";
    rec.m_LOCATION = "Help";
    rec.m_LAST_UPDATE = CDateTime(2024, 5, 6, 7, 8, 9);
    EXPECT_TRUE(rec.Save());
    rec.m_LOCATION = "Help2";
    EXPECT_TRUE(rec.Save());
    EXPECT_EQ(m_db.QueryInt("SELECT COUNT(*) FROM ZU_CodeFile"), 1);

    CCodeFileRecord loaded;
    ASSERT_TRUE(rec.Load(loaded));
    EXPECT_EQ(loaded.m_ID, 42);
    EXPECT_EQ(loaded.m_FILE_NAME, "HelpAbout.html");
    EXPECT_EQ(loaded.m_LOCATION, "Help2");
    EXPECT_EQ(loaded.m_STATUS, "A");
    EXPECT_EQ(loaded.m_LAST_UPDATE, CDateTime(2024, 5, 6, 7, 8, 9));

    EXPECT_TRUE(rec.Remove());
    EXPECT_FALSE(rec.Load(loaded));
    EXPECT_TRUE(rec.Remove());  // a row that is not there
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(CodeFileTest, UnreadableTableShowsE8075AndUsesBin)
{
    m_db.Execute("DROP TABLE ZU_CodeFile");
    EXPECT_EQ(LocateCodeFile("/app", "HelpAbout.html"), "/app/BIN/HelpAbout.html");
    CCodeFileRecord rec;
    EXPECT_FALSE(rec.Save());
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"E8075 - Error accessing table: ZU_CodeFile",
                                                            "E8075 - Error accessing table: ZU_CodeFile"}));
}

} // namespace

// Only a plain file under <app>/BIN that a verified code file placed, and that
// still holds the bytes placed, counts as verified: the path is taken with its
// links resolved, and the recorded place is matched exactly.
TEST_F(CodeFileTest, AVerifiedFileIsOnlyTheOnePlacedUnderBinWithItsBytes)
{
    namespace fs = std::filesystem;
    const fs::path app = m_dir / "app";
    const fs::path bin = app / "BIN";
    const std::string bytes = "#!/bin/sh\nexec true\n";
    WriteFile(bin / "Viewer", bytes);
    // Before anything was recorded (the table does not exist yet).
    EXPECT_FALSE(IsVerifiedCodeFile(m_db, app, bin / "Viewer"));

    const int fd = ::open((bin / "Viewer").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string digest = GetFileDigest(fd);
    ::close(fd);
    ASSERT_EQ(digest.size(), 64u);
    for (const char* place : {"BIN/Viewer", "BIN/Tools/Altered", "BIN/Swapped", "BIN/Folder", "Help/Viewer",
                              "BIN/viewer2"})
        RecordVerifiedCodeFile(m_db, place, digest, CDateTime());
    WriteFile(bin / "Tools" / "Altered", bytes + "rm -rf ~\n");
    // The same bytes, outside BIN, reached through a link at a recorded place.
    WriteFile(m_dir / "outside" / "Viewer", bytes);
    fs::create_symlink(m_dir / "outside" / "Viewer", bin / "Swapped");
    fs::create_directories(bin / "Folder");
    WriteFile(app / "Help" / "Viewer", bytes);
    WriteFile(bin / "Viewer2", bytes);
    WriteFile(bin / "Unrecorded", bytes);
    fs::create_symlink(bin / "Viewer", bin / "Link");
    fs::create_symlink(app, m_dir / "appLink");

    const struct {
        fs::path app;
        fs::path file;
        bool verified;
    } cases[] = {
        {app, bin / "Viewer", true},
        {app, bin / "Tools" / ".." / "Viewer", true},
        {app, bin / "Link", true},
        {m_dir / "appLink", m_dir / "appLink" / "BIN" / "Viewer", true},
        {app, bin / "Tools" / "Altered", false},
        {app, bin / "Swapped", false},
        {app, bin / "Folder", false},
        {app, app / "Help" / "Viewer", false},
        {app, bin / "Viewer2", false},  // recorded as "viewer2"
        {app, bin / "Unrecorded", false},
        {app, bin / "Missing", false},
        {app, m_dir / "outside" / "Viewer", false},
        {app / "BIN", bin / "Viewer", false},
        {m_dir / "noApp", bin / "Viewer", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsVerifiedCodeFile(m_db, c.app, c.file), c.verified) << c.app << " " << c.file;

    ForgetVerifiedCodeFile(m_db, "BIN/Viewer");
    EXPECT_FALSE(IsVerifiedCodeFile(m_db, app, bin / "Viewer"));
    EXPECT_FALSE(IsVerifiedCodeFile(m_db, app, bin / "Link"));
}

// A verified place keeps its record's date; a table made before the date was
// kept takes the column on its first use, its files then counting as undated.
// A record replaces a verified file only with the same version or a later one.
TEST_F(CodeFileTest, AVerifiedPlaceKeepsItsDateAndOnlyTheSameOrALaterVersionReplacesIt)
{
    m_db.Execute("CREATE TABLE ZU_VerifiedCodeFile (PLACE TEXT NOT NULL PRIMARY KEY, SHA256 TEXT NOT NULL)");
    m_db.Execute("INSERT INTO ZU_VerifiedCodeFile (PLACE, SHA256) VALUES ('BIN/libOld.so', 'aa')");
    CDateTime date(2000, 1, 1);
    ASSERT_TRUE(GetVerifiedCodeFileDate(m_db, "BIN/libOld.so", date));
    EXPECT_TRUE(date.IsNull());
    EXPECT_FALSE(GetVerifiedCodeFileDate(m_db, "BIN/libNew.so", date));

    RecordVerifiedCodeFile(m_db, "BIN/libNew.so", "bb", CDateTime(2025, 12, 20, 9, 0, 0));
    ASSERT_TRUE(GetVerifiedCodeFileDate(m_db, "BIN/libNew.so", date));
    EXPECT_EQ(date, CDateTime(2025, 12, 20, 9, 0, 0));
    RecordVerifiedCodeFile(m_db, "BIN/libNew.so", "cc", CDateTime());
    ASSERT_TRUE(GetVerifiedCodeFileDate(m_db, "BIN/libNew.so", date));
    EXPECT_TRUE(date.IsNull());

    const CDateTime verified(2025, 12, 20, 9, 0, 0);
    const struct {
        const char* name;
        CDateTime record;
        CDateTime verified;
        bool older;
    } cases[] = {
        {"an earlier version", CDateTime(2025, 12, 1, 9, 0, 0), verified, true},
        {"a second earlier", CDateTime(2025, 12, 20, 8, 59, 59), verified, true},
        {"a record without a date", CDateTime(), verified, true},
        {"a record whose date is no date", CDateTime::Invalid(), verified, true},
        {"the same version again", verified, verified, false},
        {"a later version", CDateTime(2026, 1, 1), verified, false},
        {"over an undated file", CDateTime(2025, 1, 1), CDateTime(), false},
        {"undated over undated", CDateTime(), CDateTime(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOlderThanVerified(c.record, c.verified), c.older) << c.name;
}

// The latest date verified at a place only goes up: a forgotten file, an
// undated record and an earlier one leave it. A database whose verified records
// came before these dates were kept takes theirs at the first use.
TEST_F(CodeFileTest, APlacesLatestVerifiedDateOnlyGoesUp)
{
    m_db.Execute("CREATE TABLE ZU_VerifiedCodeFile (PLACE TEXT NOT NULL PRIMARY KEY, SHA256 TEXT NOT NULL, "
                 "LAST_UPDATE TEXT)");
    m_db.Execute("INSERT INTO ZU_VerifiedCodeFile (PLACE, SHA256, LAST_UPDATE) VALUES "
                 "('BIN/libHelper.so', 'aa', '2025-12-20 09:00:00'), ('BIN/libUndated.so', 'bb', NULL)");
    const CDateTime december1(2025, 12, 1, 9, 0, 0);
    const CDateTime december20(2025, 12, 20, 9, 0, 0);
    const CDateTime january1(2026, 1, 1);
    const struct {
        const char* name;
        std::function<void()> step;
        const char* place;
        CDateTime latest;
    } steps[] = {
        {"a verified record from before", [] {}, "BIN/libHelper.so", december20},
        {"an undated one from before", [] {}, "BIN/libUndated.so", CDateTime()},
        {"its file forgotten", [&] { ForgetVerifiedCodeFile(m_db, "BIN/libHelper.so"); }, "BIN/libHelper.so",
         december20},
        {"an earlier version recorded", [&] { RecordVerifiedCodeFile(m_db, "BIN/libHelper.so", "cc", december1); },
         "BIN/libHelper.so", december20},
        {"an undated version recorded", [&] { RecordVerifiedCodeFile(m_db, "BIN/libHelper.so", "dd", CDateTime()); },
         "BIN/libHelper.so", december20},
        {"forgotten again", [&] { ForgetVerifiedCodeFile(m_db, "BIN/libHelper.so"); }, "BIN/libHelper.so",
         december20},
        {"a later version recorded", [&] { RecordVerifiedCodeFile(m_db, "BIN/libHelper.so", "ee", january1); },
         "BIN/libHelper.so", january1},
        {"another place", [] {}, "BIN/Help/libHelper.so", CDateTime()},
        {"a place never verified", [] {}, "BIN/libOther.so", CDateTime()},
        {"a first version recorded", [&] { RecordVerifiedCodeFile(m_db, "BIN/libOther.so", "ff", december1); },
         "BIN/libOther.so", december1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.step();
        EXPECT_EQ(GetLatestVerifiedCodeFileDate(m_db, s.place), s.latest);
    }
}

// With several active rows of a name (in any case) the lookup takes the newest
// version: the latest date, dated before undated, then the highest ID; a row
// whose verified file is a version replaced at the name comes after the rest.
TEST_F(CodeFileTest, TheLookupTakesTheNewestActiveRowOfAName)
{
    const auto add = [this](int id, const char* file, const char* location, const char* lastUpdate,
                            const char* status = "A") {
        m_db.Execute("INSERT INTO ZU_CodeFile (ID, FILE_NAME, LOCATION, STATUS, LAST_UPDATE) VALUES (?, ?, ?, ?, ?)",
                     {id, file, location, status, lastUpdate == nullptr ? CDbValue() : CDbValue(lastUpdate)});
    };
    add(1, "guide.html", "BIN\\Old", "2025-12-01 09:00:00");
    add(2, "GUIDE.HTML", "BIN\\New", "2025-12-20 09:00:00");
    add(3, "guide.html", "BIN\\Inactive", "2026-01-01 00:00:00", "D");
    add(5, "manual.chm", "BIN\\Undated", nullptr);
    add(4, "manual.chm", "BIN\\Dated", "2025-12-01 09:00:00");
    add(6, "same.html", "BIN\\Six", "2025-12-01 09:00:00");
    add(7, "same.html", "BIN\\Seven", "2025-12-01 09:00:00");
    // Undated: v1 in BIN, then v2 in BIN/Help under a lower row.
    add(9, "libA.so", "BIN", nullptr);
    add(8, "libA.so", "BIN\\Help", nullptr);
    RecordVerifiedCodeFile(m_db, "BIN/libA.so", "aa", CDateTime());
    RecordVerifiedCodeFile(m_db, "BIN/Help/libA.so", "bb", CDateTime());
    const struct {
        const char* file;
        const char* path;
    } cases[] = {
        {"guide.html", "/app/BIN/New/guide.html"},
        {"Guide.Html", "/app/BIN/New/Guide.Html"},
        {"manual.chm", "/app/BIN/Dated/manual.chm"},
        {"same.html", "/app/BIN/Seven/same.html"},
        {"libA.so", "/app/BIN/Help/libA.so"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocateCodeFile("/app", c.file), c.path) << c.file;
    EXPECT_TRUE(m_prompter.Messages().empty());
}

// The tables of verified code files are made on first use and filled from what
// an older database kept, each in one step with its making: a failure between
// the two leaves nothing made, and the next use, after a restart, makes and
// fills it.
TEST_F(CodeFileTest, ATableMadeOnFirstUseIsFilledInTheSameStep)
{
    const CDateTime december1(2025, 12, 1, 9, 0, 0);
    const CDateTime december20(2025, 12, 20, 9, 0, 0);
    for (const char* statement : {"INSERT INTO ZU_CodeFileLatestDate", "INSERT INTO ZU_CodeFileNameDate",
                                  "INSERT OR IGNORE INTO ZU_CodeFileNameVersion"}) {
        SCOPED_TRACE(statement);
        for (const char* table : {CODEFILE_VERIFIED_TABLE, CODEFILE_LATEST_TABLE, CODEFILE_NAME_DATE_TABLE,
                                  CODEFILE_NAME_VERSION_TABLE})
            m_db.Execute(std::string("DROP TABLE IF EXISTS ") + table);
        // What a database from before these tables kept.
        m_db.Execute("CREATE TABLE ZU_VerifiedCodeFile (PLACE TEXT NOT NULL PRIMARY KEY, SHA256 TEXT NOT NULL, "
                     "LAST_UPDATE TEXT)");
        m_db.Execute("INSERT INTO ZU_VerifiedCodeFile (PLACE, SHA256, LAST_UPDATE) VALUES "
                     "('BIN/libHelper.so', 'aa', '2025-12-01 09:00:00'), "
                     "('BIN/Help/LIBHELPER.SO', 'bb', '2025-12-20 09:00:00'), ('BIN/libUndated.so', 'cc', NULL)");
        const std::string prefix = statement;
        m_db.SetFaultHook([prefix](const std::string& sql) {
            if (sql.rfind(prefix, 0) == 0)
                throw CDbException("disk I/O error (fault of the test)", 10);
        });
        EXPECT_THROW(GetLatestVerifiedCodeFileNameDate(m_db, "libHelper.so"), CDbException);
        m_db.SetFaultHook(nullptr);
        m_db.Close();
        m_db.Open(m_dir / "DASTREL_2000.mdb");

        EXPECT_EQ(GetLatestVerifiedCodeFileDate(m_db, "BIN/libHelper.so"), december1);
        EXPECT_EQ(GetLatestVerifiedCodeFileNameDate(m_db, "libhelper.so"), december20);
        EXPECT_TRUE(GetLatestVerifiedCodeFileNameDate(m_db, "libUndated.so").IsNull());
        // The versions in place are known: the next one replaces them.
        RecordVerifiedCodeFile(m_db, "BIN/libUndated.so", "dd", CDateTime());
        EXPECT_TRUE(IsReplacedCodeFileVersion(m_db, "LIBUNDATED.SO", "cc"));
        EXPECT_FALSE(IsReplacedCodeFileVersion(m_db, "libUndated.so", "dd"));
    }
}
