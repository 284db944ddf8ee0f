/*
 * Runs CIniFile against real files: each test makes its own temporary directory, works on ini
 * files in it, and checks what the getters answer, in most tests also the exact bytes left on
 * disk. Comparing the whole text is what proves that comments, blank lines and line ends survive a
 * write. Because CIniFile loads the file afresh on each call, one object sees its own earlier
 * writes, so the steps inside a test build on each other and their order matters. File modes and
 * inode numbers come from POSIX stat.
 */
#include "IniFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Several tests repeat this text in their expected results, so a change here has to be made there
// too. The blank after Access_2000 is trimmed on reading but must survive writes to other keys.
const char* const kSample =
    "; Varnel settings\n"
    "[Database]\n"
    "Type = Access_2000 \n"
    "\n"
    "[Application]\n"
    "; window placement\n"
    "ShowStatus=2\n"
    "Unknown_Key=keep me\n"
    "Quoted=\"  padded  \"\n"
    "Empty=\n"
    "\n"
    "[Option]\n"
    "ShowLocalFormOnly=1\n";

unsigned ModeOf(const std::filesystem::path& p)
{
    struct stat st {};
    ::stat(p.c_str(), &st);
    // st_mode also holds the file type, so the mask leaves just the permission bits: 0100600 for a
    // regular file becomes 0600.
    return st.st_mode & 0777;
}

} // namespace

TEST(IniFile, ReadsWithoutRegardToCaseAndTrimsValues)
{
    CTempDir dir;
    WriteFile(dir / "Palodin.Ini", kSample);
    const CIniFile ini(dir / "Palodin.Ini");

    EXPECT_EQ(ini.GetString("database", "TYPE", "x"), "Access_2000");
    EXPECT_EQ(ini.GetInt("APPLICATION", "showstatus", 0), 2);
    // Trimming comes before the quotes are dropped, so the blanks inside them stay: 12 characters
    // with quotes, 10 without.
    EXPECT_EQ(ini.GetString("Application", "Quoted"), "  padded  ");
    EXPECT_EQ(ini.GetRawValue("Application", "Quoted"), "\"  padded  \"");
    EXPECT_TRUE(ini.HasSection("option"));
    EXPECT_FALSE(ini.HasSection("DEBUG"));
}

TEST(IniFile, DefaultsForMissingKeysSectionsAndFile)
{
    CTempDir dir;
    WriteFile(dir / "Palodin.Ini", kSample);
    const CIniFile ini(dir / "Palodin.Ini");
    const CIniFile missing(dir / "none.ini");

    EXPECT_EQ(ini.GetString("Application", "NoSuchKey", "dflt"), "dflt");
    EXPECT_EQ(ini.GetString("DEBUG", "KeepSubmissionXMLFile", "d"), "d");
    // GetInt calls GetString without a default, so a missing key and an empty value both reach it
    // as empty text and give the fallback.
    EXPECT_EQ(ini.GetInt("Option", "Minutes_TimeSpan_ReloginToServer", 60), 60);
    // A key that is there with an empty value gives the default as an integer
    // and the empty text as a string.
    EXPECT_EQ(ini.GetInt("Application", "Empty", 7), 7);
    EXPECT_EQ(ini.GetString("Application", "Empty", "d"), "");
    // A comment line is no key.
    EXPECT_FALSE(ini.GetRawValue("Application", "; window placement").has_value());
    EXPECT_EQ(missing.GetString("Database", "Type", "Access_2000"), "Access_2000");
    EXPECT_FALSE(missing.HasSection("Database"));
}

TEST(IniFile, WritingAKeyKeepsEveryOtherLine)
{
    CTempDir dir;
    WriteFile(dir / "Palodin.Ini", kSample);
    CIniFile ini(dir / "Palodin.Ini");

    // The line is rebuilt from the key name already stored, so the file keeps ShowStatus and not
    // the caller's capitals.
    ASSERT_TRUE(ini.WriteString("application", "SHOWSTATUS", "0"));     // existing key, other case
    // The section's range ends at [Option]; the insert position steps back over the blank line,
    // which puts the key right after Empty=.
    ASSERT_TRUE(ini.WriteString("Application", "Workarea_x", "120"));   // new key in a section
    ASSERT_TRUE(ini.WriteString("DEBUG", "KeepSubmissionXMLFile", "1")); // new section

    EXPECT_EQ(ReadFile(dir / "Palodin.Ini"),
              "; Varnel settings\n"
              "[Database]\n"
              "Type = Access_2000 \n"
              "\n"
              "[Application]\n"
              "; window placement\n"
              "ShowStatus=0\n"
              "Unknown_Key=keep me\n"
              "Quoted=\"  padded  \"\n"
              "Empty=\n"
              "Workarea_x=120\n"
              "\n"
              "[Option]\n"
              "ShowLocalFormOnly=1\n"
              "[DEBUG]\n"
              "KeepSubmissionXMLFile=1\n");
    EXPECT_EQ(ini.GetInt("Application", "Workarea_X", 0), 120);
}

TEST(IniFile, KeepsWindowsLineEndsAndTheLastLineWithoutEnd)
{
    CTempDir dir;
    WriteFile(dir / "a.ini", "[A]\r\nk=1\r\n[B]\r\nx=2");
    CIniFile ini(dir / "a.ini");
    // The new line takes the end of the file's first line, CR LF here, and x=2 stays without one
    // because nothing is inserted after it.
    ASSERT_TRUE(ini.WriteString("A", "n", "3"));
    EXPECT_EQ(ReadFile(dir / "a.ini"), "[A]\r\nk=1\r\nn=3\r\n[B]\r\nx=2");
    EXPECT_EQ(ini.GetString("B", "x"), "2");
}

TEST(IniFile, DeletesKeysAndSections)
{
    CTempDir dir;
    WriteFile(dir / "Palodin.Ini", kSample);
    CIniFile ini(dir / "Palodin.Ini");

    ASSERT_TRUE(ini.DeleteKey("APPLICATION", "unknown_key"));
    EXPECT_FALSE(ini.GetRawValue("Application", "Unknown_Key").has_value());
    EXPECT_EQ(ini.GetInt("Application", "ShowStatus", 0), 2);
    // With nothing to remove the call succeeds without saving.
    EXPECT_TRUE(ini.DeleteKey("Application", "NeverThere"));
    EXPECT_TRUE(ini.DeleteKey("NoSection", "k"));

    // The range runs up to the next header, so the blank line before [Option] goes too, while the
    // one before [Application] belongs to [Database] and stays.
    ASSERT_TRUE(ini.DeleteSection("application"));
    EXPECT_FALSE(ini.HasSection("Application"));
    EXPECT_EQ(ReadFile(dir / "Palodin.Ini"),
              "; Varnel settings\n[Database]\nType = Access_2000 \n\n[Option]\nShowLocalFormOnly=1\n");
}

TEST(IniFile, RefusesTextsThatWouldBreakTheFile)
{
    CTempDir dir;
    WriteFile(dir / "a.ini", "[A]\nk=1\n");
    CIniFile ini(dir / "a.ini");
    struct Case { const char* section; const char* key; const char* value; };
    const Case cases[] = {
        {"A", "k", "1\n[Evil]\nx=1"}, {"A", "k\nx", "1"}, {"A]", "k", "1"}, {"A", "k=x", "1"},
        {"A", "[k", "1"},             {"A", ";k", "1"},   {"", "k", "1"},   {"A", " ", "1"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value)) << c.section << "/" << c.key << "/" << c.value;
    EXPECT_EQ(ReadFile(dir / "a.ini"), "[A]\nk=1\n");
}

TEST(IniFile, NewFileIsPrivateAndAnExistingOneKeepsItsMode)
{
    CTempDir dir;
    CIniFile fresh(dir / "new.ini");
    // A missing file loads as empty text, whose default line end is a plain LF.
    ASSERT_TRUE(fresh.WriteString("Option", "ShowLocalFormOnly", "0"));
    EXPECT_EQ(ModeOf(dir / "new.ini"), 0600u);
    EXPECT_EQ(ReadFile(dir / "new.ini"), "[Option]\nShowLocalFormOnly=0\n");

    WriteFile(dir / "old.ini", "[A]\n");
    ::chmod((dir / "old.ini").c_str(), 0640);
    ASSERT_TRUE(CIniFile(dir / "old.ini").WriteString("A", "k", "v"));
    EXPECT_EQ(ModeOf(dir / "old.ini"), 0640u);
}

TEST(IniFile, FailedSaveLeavesTheOldFile)
{
    CTempDir dir;
    WriteFile(dir / "ro" / "a.ini", "[A]\nk=1\n");
    ::chmod((dir / "ro").c_str(), 0500);
    // Root can write despite mode 0500, and then the save below would succeed.
    if (::access((dir / "ro").c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    CIniFile ini(dir / "ro" / "a.ini");
    EXPECT_FALSE(ini.WriteString("A", "k", "2"));
    // Mode 0500 still allows reading, so the old value can be fetched; until write permission
    // returns, nothing in the folder can be removed.
    EXPECT_EQ(ini.GetString("A", "k"), "1");
    ::chmod((dir / "ro").c_str(), 0700);
}

// Names with blanks around them are the names without them, on reading and
// writing alike; a delete takes every line that would answer; each line keeps
// its own line end.
TEST(IniFile, BlanksAroundNamesDuplicatesAndMixedLineEnds)
{
    CTempDir dir;
    const std::filesystem::path file = dir / "a.ini";
    WriteFile(file, "[ Paths ]\r\nWork = w1\nWork=w2\r\n[Other]\nx=1\r\n[paths]\nwork=w3\r\nlast=9");
    CIniFile ini(file);

    struct Case {
        const char* section;
        const char* key;
    } names[] = {{"Paths", "Work"}, {" Paths ", " Work "}, {"\tpaths", "WORK\t"}};
    for (const Case& c : names)
        EXPECT_EQ(ini.GetString(c.section, c.key), "w1") << "[" << c.section << "] " << c.key;

    // Written under a blank-padded name: the line found is changed, none is added.
    ASSERT_TRUE(ini.WriteString(" paths ", " work ", "new"));
    EXPECT_EQ(ini.GetString("Paths", "Work"), "new");
    // Only the text of the first match is replaced: the blanks around its '=' go, its LF end
    // stays, and the duplicates keep their old values.
    EXPECT_EQ(ReadFile(file), "[ Paths ]\r\nWork=new\nWork=w2\r\n[Other]\nx=1\r\n[paths]\nwork=w3\r\nlast=9");
    ASSERT_TRUE(ini.WriteString(" Other ", " y ", "2"));
    EXPECT_EQ(ReadFile(file),
              "[ Paths ]\r\nWork=new\nWork=w2\r\n[Other]\nx=1\r\ny=2\r\n[paths]\nwork=w3\r\nlast=9");
    // last=9 had no line end; it is given CR LF first, or the new header would run on from it.
    ASSERT_TRUE(ini.WriteString("New", "k", "v"));
    EXPECT_EQ(ReadFile(file), "[ Paths ]\r\nWork=new\nWork=w2\r\n[Other]\nx=1\r\ny=2\r\n[paths]\nwork=w3\r\n"
                              "last=9\r\n[New]\r\nk=v\r\n");

    // Every duplicate goes: nothing answers afterwards.
    ASSERT_TRUE(ini.DeleteKey("PATHS", " work"));
    // The section's end moves down with each erased line; otherwise the search would run on into
    // [Other].
    EXPECT_FALSE(ini.GetRawValue("Paths", "Work").has_value());
    EXPECT_EQ(ReadFile(file), "[ Paths ]\r\n[Other]\nx=1\r\ny=2\r\n[paths]\nlast=9\r\n[New]\r\nk=v\r\n");
    ASSERT_TRUE(ini.DeleteSection(" paths"));
    EXPECT_FALSE(ini.HasSection("Paths"));
    EXPECT_EQ(ReadFile(file), "[Other]\nx=1\r\ny=2\r\n[New]\r\nk=v\r\n");
}

// Several values in one save, each placed as WriteString places it; one value
// that would be refused writes none of them.
TEST(IniFile, WritesSeveralValuesInOneSave)
{
    CTempDir dir;
    WriteFile(dir / "Palodin.Ini", kSample);
    CIniFile ini(dir / "Palodin.Ini");
    // All four values go into the same loaded text, so the last one finds the Workarea_x line just
    // added and turns 120 into 130 instead of adding a second line.
    ASSERT_TRUE(ini.WriteStrings({{"application", "SHOWSTATUS", "0"},
                                  {"Application", "Workarea_x", "120"},
                                  {"DEBUG", "KeepSubmissionXMLFile", "1"},
                                  {"Application", "Workarea_x", "130"}}));
    EXPECT_EQ(ReadFile(dir / "Palodin.Ini"),
              "; Varnel settings\n"
              "[Database]\n"
              "Type = Access_2000 \n"
              "\n"
              "[Application]\n"
              "; window placement\n"
              "ShowStatus=0\n"
              "Unknown_Key=keep me\n"
              "Quoted=\"  padded  \"\n"
              "Empty=\n"
              "Workarea_x=130\n"
              "\n"
              "[Option]\n"
              "ShowLocalFormOnly=1\n"
              "[DEBUG]\n"
              "KeepSubmissionXMLFile=1\n");

    const std::string before = ReadFile(dir / "Palodin.Ini");
    // The first value is already changed in memory when the second is refused, but the save comes
    // after the loop, so the disk never sees it.
    EXPECT_FALSE(ini.WriteStrings({{"Application", "ShowStatus", "1"}, {"Application", "Evil", "1\n[X]"}}));
    EXPECT_EQ(ReadFile(dir / "Palodin.Ini"), before);

    // Values the file already holds: the file is left as it is (a save
    // would put a new file in its place).
    const auto Inode = [&] {
        struct stat st {};
        ::stat((dir / "Palodin.Ini").c_str(), &st);
        return st.st_ino;
    };
    const auto inode = Inode();
    EXPECT_TRUE(ini.WriteStrings({{"Application", "ShowStatus", "0"}, {"DEBUG", "KeepSubmissionXMLFile", "1"}}));
    // The comparison is of the serialised text, not of values: rewriting Type with its own value
    // would still save, since "Type = Access_2000 " becomes "Type=Access_2000".
    EXPECT_TRUE(ini.WriteString("Option", "ShowLocalFormOnly", "1"));
    EXPECT_EQ(Inode(), inode);
    EXPECT_TRUE(ini.WriteString("Option", "ShowLocalFormOnly", "0"));
    // The temporary file exists beside the old one until the rename, so the two cannot share an
    // inode number.
    EXPECT_NE(Inode(), inode);
    EXPECT_EQ(ini.GetInt("Option", "ShowLocalFormOnly", 1), 0);
}
