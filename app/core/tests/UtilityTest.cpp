/*
 * Exercises the helpers on real files, links and permissions in temporary folders, and judges the
 * finished archives with the external unzip tool. The desktop opener and the server info reader
 * are process-wide hooks, so the tests that install lambdas over local variables put empty ones
 * back before they end. The registry tests redirect an environment variable to a file of their
 * own, and the zip tests share a small project tree built afresh for each test. Many tests run a
 * table of cases and print the failing row.
 */
#include "Utility.h"

#include "Registry.h"
#include "TempDir.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Points the registry stand-in at a file of the test and puts the old value back.
class CRegistryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // getenv returns a pointer into the environment that a later setenv may invalidate, so the
        // text is copied into m_old before the variable is changed.
        if (const char* old = std::getenv("VARNEL_REGISTRY"))
            m_old = old;
        // The path is set but no file is made, which lets a test prove that nothing was written by
        // checking that m_store does not exist.
        m_store = m_dir / "VERSION_2.ini";
        ::setenv("VARNEL_REGISTRY", m_store.c_str(), 1);
    }
    void TearDown() override
    {
        // An unset variable and one set to an empty text are different states. The optional keeps
        // them apart, so the environment ends up as it was found.
        if (m_old)
            ::setenv("VARNEL_REGISTRY", m_old->c_str(), 1);
        else
            ::unsetenv("VARNEL_REGISTRY");
    }

    // TearDown runs before the members are destroyed, so the variable no longer points into this
    // folder when m_dir goes.
    CTempDir m_dir;
    fs::path m_store;
    std::optional<std::string> m_old;
};

// Lists the entry names one to a line in archive order, so comparing the text checks the order of
// the entries too. The exit status is dropped: an unreadable archive shows up as a listing that
// does not match.
std::string ZipListing(const fs::path& zip)
{
    std::string out;
    RunCommand({"unzip", "-Z1", zip.string()}, &out);
    return out;
}

} // namespace

TEST(Utility, IsValidFileName)
{
    struct Case { const char* name; bool checkExtension; bool valid; };
    // With the extension check on, the accepted names all end in three characters without a dot:
    // "abc" and ".abc" pass, while "ab", "plan.tx" and "x." do not. With it off, "ab" is fine, but
    // a forbidden character still fails the name.
    const Case cases[] = {
        {"plan.pdf", true, true},   {"plan.tx", true, false},      {"ab", true, false},
        {"abc", true, true},        {"ab", false, true},           {"my plan (v2) [a]{b}_-.pdf", true, true},
        {"a,b.pdf", false, false},  {"a&b.pdf", true, false},      {"a&b.pdf", false, false},
        {"dir/a.pdf", false, false}, {"dir\\a.pdf", false, false}, {"O'Brien.doc", false, false},
        {"a\"b", false, false},     {"x.", true, false},           {".abc", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidFileName(c.name, c.checkExtension), c.valid) << c.name << " check=" << c.checkExtension;
    // The character sits between valid ones and the extension check is off, so the character alone
    // can cause the refusal. Both slashes are in the list because the function takes a bare name
    // and not a path.
    for (const char ch : std::string("\\/,:;'><?~!@#$%^&*+=|\""))
        EXPECT_FALSE(IsValidFileName(std::string("a") + ch + "b.txt", false)) << ch;
}

TEST(Utility, GetFileExtension)
{
    // What follows the last dot counts, so "tar" is not part of the result. No dot and nothing
    // after the dot both give an empty text.
    EXPECT_EQ(GetFileExtension("archive.tar.gz"), "gz");
    EXPECT_EQ(GetFileExtension("README"), "");
    EXPECT_EQ(GetFileExtension("name."), "");
}

TEST(Utility, CompareVersion)
{
    struct Case { const char* a; const char* b; int result; };
    const Case cases[] = {
        {"2.4.1.0", "2.4.1.9", 0}, {"2.4.2.0", "2.4.1.0", 2}, {"2.5.0.0", "2.4.9.0", 1},
        {"3.0.0.0", "2.9.9.9", 1}, {"2.4.0.0", "2.4.1.0", 3}, {"2.4.1.0", "2.4.1.0", 0},
        {"1.9.9.9", "2.0.0.0", 3}, {"2.10.0.0", "2.9.0.0", 1},
        // Texts with fewer parts compare their last part too.
        {"2.4.1", "2.4.1.0", 0},   {"2.4.2", "2.4.1.0", 2},   {"3", "2.9.9.9", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareVersion(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST(Utility, MatchFileNamePattern)
{
    struct Case { const char* file; const char* pattern; bool exactOnly; bool match; };
    // Case is ignored and trailing ".ent" endings are dropped, even two of them. A star works at
    // the start or end of the name part or as the whole extension; in "A*e.dwg" or "report.p*" it
    // is an ordinary character. "*.*" needs a name with an extension, so "report" fails it. With
    // exactOnly set, "A1*.dwg" no longer matches "A1-site.dwg".
    const Case cases[] = {
        {"Plan.XFDL.ent", "plan.xfdl", false, true},
        {"Plan.XFDL.ENT.ent", "plan.xfdl", true, true},
        {"A1-site.dwg", "A1*.dwg", false, true},
        {"A1-site.dwg", "*site.DWG", false, true},
        {"A1-site.dwg", "A*e.dwg", false, false},
        {"A*e.dwg", "A*e.dwg", false, true},
        {"report.pdf", "*.*", false, true},
        {"report.pdf", "report", false, false},
        {"report", "*.*", false, false},
        {"report", "report", false, true},
        {"report.pdf", " report . pdf ", false, true},
        {"report.pdf", "report.*", false, true},
        {"report.pdf", "report.p*", false, false},
        {"report.pdf", ".pdf", false, false},
        {"report.pdf", "report.", false, false},
        {".pdf", "*.pdf", false, false},
        {"A1-site.dwg", "A1*.dwg", true, false},
        {"a1-SITE.DWG", "A1-site.dwg", true, true},
        {"te.dwg", "*site.dwg", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchFileNamePattern(c.file, c.pattern, c.exactOnly), c.match)
            << c.file << " ~ " << c.pattern << " exact=" << c.exactOnly;
}

TEST(Utility, CreateDirectoryPath)
{
    CTempDir dir;
    // The trailing slash is part of the case: it must not count as one more, nameless folder.
    const std::string deep = (dir / "a/b/c").string() + "/";
    EXPECT_TRUE(CreateDirectoryPath(deep));
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "a/b").c_str(), &st), 0);
    // The mode is read from a folder in the middle of the path, so the owner-only rights must hold
    // for folders made on the way and not just for the last.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second call on a path that is already there must succeed and leave its content alone.
    WriteFile(dir / "a/b/c/keep.txt", "x");
    EXPECT_TRUE(CreateDirectoryPath(deep));
    EXPECT_TRUE(fs::exists(dir / "a/b/c/keep.txt"));
    // An existing file counts as there; a relative path with nothing above it cannot be made.
    EXPECT_TRUE(CreateDirectoryPath((dir / "a/b/c/keep.txt").string()));
    EXPECT_FALSE(CreateDirectoryPath("varnel-no-such-folder-here"));
    // Below a file nothing can be made.
    EXPECT_FALSE(CreateDirectoryPath((dir / "a/b/c/keep.txt/sub").string()));
}

TEST(Utility, DeleteDirectoryTreeNeverFollowsLinks)
{
    CTempDir dir;
    // This file stands outside the tree and is reachable through three links in it: a folder link
    // at the top, one a level deeper, and a link to the file itself. If its content survives, the
    // deletion removed the links and not their targets.
    WriteFile(dir / "outside/precious.txt", "keep");
    WriteFile(dir / "tree/sub/readonly.txt", "r");
    WriteFile(dir / "tree/top.txt", "t");
    fs::create_directory_symlink(dir / "outside", dir / "tree/link-to-outside");
    fs::create_directory_symlink(dir / "outside", dir / "tree/sub/deeper-link");
    fs::create_symlink(dir / "outside/precious.txt", dir / "tree/file-link");
    ::chmod((dir / "tree/sub/readonly.txt").c_str(), 0400);
    ::chmod((dir / "tree/sub").c_str(), 0500);

    EXPECT_TRUE(DeleteDirectoryTree((dir / "tree").string()));
    // symlink_status looks at the entry itself. A plain exists follows links and would report a
    // dangling link as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "tree")));
    EXPECT_EQ(ReadFile(dir / "outside/precious.txt"), "keep");

    // A link given as the folder goes as a link, with or without a trailing '/'.
    for (const char* suffix : {"", "/"}) {
        // The link is made again in each round, which works only if the round before really
        // removed it; otherwise this call throws because the name is taken.
        fs::create_directory_symlink(dir / "outside", dir / "alias");
        EXPECT_TRUE(DeleteDirectoryTree((dir / "alias").string() + suffix));
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "alias")));
        EXPECT_EQ(ReadFile(dir / "outside/precious.txt"), "keep");
    }

    // A folder that is not there counts as deleted, while a plain file is refused, so a wrong path
    // cannot remove a document.
    EXPECT_TRUE(DeleteDirectoryTree((dir / "never-there").string()));
    EXPECT_FALSE(DeleteDirectoryTree((dir / "outside/precious.txt").string()));
}

TEST(Utility, DeleteDirectoryTreeOpensReadOnlyFolders)
{
    CTempDir dir;
    WriteFile(dir / "tree/locked/file.txt", "x");
    // The inner folder is closed before its parent: once "closed" has mode 0000, an ordinary user
    // can no longer resolve a path through it. The deletion has to work the other way round and
    // open each folder before it can list or empty it.
    WriteFile(dir / "tree/closed/inner/file.txt", "x");
    ::chmod((dir / "tree/locked").c_str(), 0500);
    ::chmod((dir / "tree/closed/inner").c_str(), 0000);
    ::chmod((dir / "tree/closed").c_str(), 0000);
    EXPECT_TRUE(DeleteDirectoryTree((dir / "tree").string()));
    EXPECT_FALSE(fs::exists(dir / "tree"));
}

TEST(Utility, IsFolderEmptyAndGetFileLength)
{
    CTempDir dir;
    fs::create_directory(dir / "empty");
    WriteFile(dir / "full/one.txt", "12345");
    EXPECT_TRUE(IsFolderEmpty((dir / "empty").string()));
    EXPECT_FALSE(IsFolderEmpty((dir / "full").string()));
    // A missing folder counts as empty, but a missing file has length -1, so callers can tell it
    // from a file of zero bytes.
    EXPECT_TRUE(IsFolderEmpty((dir / "missing").string()));
    EXPECT_EQ(GetFileLength((dir / "full/one.txt").string()), 5);
    EXPECT_EQ(GetFileLength((dir / "missing.txt").string()), -1);
}

TEST(Utility, GetFileIconIsNullForAMissingFile)
{
    std::unique_ptr<QApplication> app;
    // QApplication keeps references to argc and argv for its whole life, so they are static. The
    // object is made only when no application exists yet, because a process can have just one.
    static int argc = 1;
    static char name[] = "test_core";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        app = std::make_unique<QApplication>(argc, argv);
    CTempDir dir;
    WriteFile(dir / "a.txt", "x");
    EXPECT_TRUE(GetFileIcon(dir.Path().string() + "/", "missing.txt").isNull());
    // The result is not checked; the call just has to get through for a file that exists.
    GetFileIcon(dir.Path().string() + "/", "a.txt"); // the desktop may or may not have one
}

TEST(Utility, OpenFileWithGoesThroughTheDesktop)
{
    CTempDir dir;
    WriteFile(dir / "a.pdf", "x");
    std::vector<QUrl> opened;
    // The lambda records into a local vector by reference, so it must not stay installed after the
    // test. The hook is cleared further down, ahead of the first ASSERT, which could leave the
    // test early.
    SetDesktopOpener([&](const QUrl& url) { opened.push_back(url); return true; });
    EXPECT_TRUE(OpenFileWith(nullptr, (dir / "a.pdf").string(), true));
    EXPECT_FALSE(OpenFileWith(nullptr, (dir / "a.pdf").string(), false)); // no Open With chooser
    EXPECT_FALSE(OpenFileWith(nullptr, (dir / "missing.pdf").string(), true));
    SetDesktopOpener([&](const QUrl&) { return false; });
    // The file exists and the flag is true, so this false comes from the opener: its answer is the
    // result of the call.
    EXPECT_FALSE(OpenFileWith(nullptr, (dir / "a.pdf").string(), true));
    SetDesktopOpener({});
    // A single recorded URL proves that the call without the default program and the one for the
    // missing file were turned down before reaching the opener.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString((dir / "a.pdf").string())));
}

TEST(Utility, OpenServiceWebSite)
{
    std::vector<QUrl> opened;
    SetDesktopOpener([&](const QUrl& url) { opened.push_back(url); return true; });

    // Without a reader there is nowhere to get the address from, and the call must report an error
    // instead of calling an empty function.
    SetServerInfoReader(nullptr);
    EXPECT_NE(OpenServiceWebSite(), 0);

    // The reader's own error code comes back unchanged, which is why this case expects exactly -1
    // and the others just a value other than 0.
    SetServerInfoReader([](char*) { return -1; });
    EXPECT_EQ(OpenServiceWebSite(), -1);

    SetServerInfoReader([](char*) { return 0; }); // no row: the buffer stays empty
    EXPECT_NE(OpenServiceWebSite(), 0);

    // The address comes from data, so its scheme matters: a file URL gives an error and, as the
    // count at the end shows, is not handed to the desktop.
    SetServerInfoReader([](char* buffer) { std::strcpy(buffer, "file:///etc/passwd"); return 0; });
    EXPECT_NE(OpenServiceWebSite(), 0);

    SetServerInfoReader([](char* buffer) { std::strcpy(buffer, "https://dastrel.example:8443"); return 0; });
    EXPECT_EQ(OpenServiceWebSite(), 0);

    SetServerInfoReader(nullptr);
    SetDesktopOpener({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://dastrel.example:8443"));
}

TEST(Utility, AppVersionIsTheBuildVersion)
{
    // The version is written out here, so this test has to change together with the build version.
    EXPECT_EQ(GetAppVersion(), "2.4.1.0");
}

using UtilityRegistry = CRegistryFixture;

TEST_F(UtilityRegistry, OutOfDateFlagNeedsTheKey)
{
    // A plain try block is used because the text of the error matters as well as its type. FAIL
    // covers the case where nothing is thrown.
    try {
        GetOutOfDateFlag();
        FAIL() << "no error for a missing key";
    } catch (const CTextError& e) {
        EXPECT_EQ(e.Text(), "E8070 - Application has not been installed successfully.");
    }
    SetOutOfDateFlag(1); // no key: nothing written
    EXPECT_FALSE(fs::exists(m_store));
}

TEST_F(UtilityRegistry, OutOfDateFlagRoundTrip)
{
    // The key has to exist first, as the test above shows. Once it does, a missing flag value is
    // no error and reads as 0.
    CRegKey key;
    ASSERT_TRUE(key.Create(VARNEL_REG_KEY));
    ASSERT_TRUE(key.SetString(VARNEL_REG_PATH, "/opt/varnel"));
    EXPECT_EQ(GetOutOfDateFlag(), 0); // value missing
    SetOutOfDateFlag(2);
    EXPECT_EQ(GetOutOfDateFlag(), 2);
    // Writing the flag must not disturb the other values stored under the same key.
    std::string path;
    EXPECT_TRUE(key.QueryString(VARNEL_REG_PATH, path));
    EXPECT_EQ(path, "/opt/varnel");
}

class UtilityZip : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A run of 5000 equal characters compresses well, so this entry is sure to be worth
        // deflating. The file name with a space further down tests the quoting of the lists.
        WriteFile(m_dir / "proj/work/plan.pdf", std::string(5000, 'p'));
        WriteFile(m_dir / "proj/work/sub/form one.xfdl", "<xfdl/>");
        WriteFile(m_dir / "proj/work/skip.txt", "not asked for");
        WriteFile(m_dir / "proj/other/notes.doc", "notes");
        fs::create_directories(m_dir / "out");
    }
    std::string Zip() const { return (m_dir / "out/sub.zip").string(); }

    CTempDir m_dir;
};

TEST_F(UtilityZip, NamedFilesOfSeveralFolders)
{
    // The items text names folders with a pattern, each in quotes. The include text names files
    // relative to that folder, also quoted, because a name such as "form one.xfdl" holds a space.
    const std::string items = "\"" + (m_dir / "proj").string() + "/*.*\"";
    const std::string include = "\"work/plan.pdf\" \"work/sub/form one.xfdl\" \"other/notes.doc\"";
    ASSERT_EQ(ZipFiles(items, include, Zip()), ZIPFILES_OK);
    EXPECT_EQ(RunCommand({"unzip", "-t", Zip()}), 0);
    // The names were asked for with "work" first but are listed with "other" first: the entries
    // come out sorted, whatever the order of the request. skip.txt was not named and is absent.
    EXPECT_EQ(ZipListing(Zip()), "other/notes.doc\nwork/plan.pdf\nwork/sub/form one.xfdl\n");
    struct stat st {};
    ASSERT_EQ(::stat(Zip().c_str(), &st), 0);
    // The finished zip is readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(UtilityZip, EntriesAreDeflatedAtTheZipToolsDefaultLevel)
{
    const std::string items = "\"" + (m_dir / "proj/work").string() + "/*.*\"";
    ASSERT_EQ(ZipFiles(items, "*.*", Zip()), ZIPFILES_OK);
    std::string details;
    ASSERT_EQ(RunCommand({"unzip", "-Zv", Zip()}, &details), 0);
    // The text, with its run of spaces, must match the listing of unzip exactly. One hit proves
    // one entry, so the next check rules out the other level for the whole archive.
    EXPECT_NE(details.find("compression sub-type (deflation):               normal"), std::string::npos) << details;
    EXPECT_EQ(details.find("maximum"), std::string::npos) << details;
}

TEST_F(UtilityZip, EveryFileOfAFolderReplacesTheOldZip)
{
    // The old content is no valid archive, so the test passes only if the zip is written anew and
    // not added to.
    WriteFile(Zip(), "old zip");
    const std::string items = "\"" + (m_dir / "proj/work").string() + "/*.*\"";
    ASSERT_EQ(ZipFiles(items, "*.*", Zip()), ZIPFILES_OK);
    EXPECT_EQ(RunCommand({"unzip", "-t", Zip()}), 0);
    // Entry names are relative to the folder in the items text, here proj/work, so they carry no
    // "work/" prefix.
    EXPECT_EQ(ZipListing(Zip()), "plan.pdf\nskip.txt\nsub/form one.xfdl\n");
    std::string content;
    RunCommand({"unzip", "-p", Zip(), "plan.pdf"}, &content);
    EXPECT_EQ(content, std::string(5000, 'p'));
    // No temporary file stays beside the zip.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "out"), fs::directory_iterator()), 1);
}

TEST_F(UtilityZip, FailureLeavesTheOldZip)
{
    WriteFile(Zip(), "old zip");
    const std::string items = "\"" + (m_dir / "proj").string() + "/*.*\"";
    struct Case { std::string items; std::string include; };
    // The third row finds the folder, but it holds just sub.zip, which "*.txt" does not match. An
    // empty selection is a failure and does not produce an empty archive.
    const Case cases[] = {
        {items, "\"work/plan.pdf\" \"work/missing.pdf\""},           // a named file is missing
        {"\"" + (m_dir / "nowhere").string() + "/*.*\"", "*.*"},     // a folder is missing
        {"\"" + (m_dir / "out").string() + "/*.txt\"", "*.*"},       // nothing to zip
        {"", "*.*"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZipFiles(c.items, c.include, Zip()), ZIPFILES_E_FAIL) << c.items << " | " << c.include;
        EXPECT_EQ(ReadFile(Zip()), "old zip");
    }
    // One entry is left, the old zip, so a failed run also removes whatever it had begun to write.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "out"), fs::directory_iterator()), 1);
}

TEST_F(UtilityZip, AListOfFilesGoesUnderItsEntryNamesAndABadEntryFailsItWhole)
{
    const std::string work = (m_dir / "proj/work").string();
    // Here the caller chooses the entry names, independent of where the files lie on disk. Unlike
    // ZipFiles, the entries keep the order of the list: Forms comes last although it sorts first.
    ASSERT_EQ(ZipFileList({{work + "/plan.pdf", "Plans/plan.pdf"},
                           {work + "/sub/form one.xfdl", "Plans/Sub/form one.xfdl"},
                           {(m_dir / "proj/other/notes.doc").string(), "Forms/notes.doc"}},
                          Zip()),
              ZIPFILES_OK);
    EXPECT_EQ(RunCommand({"unzip", "-t", Zip()}), 0);
    EXPECT_EQ(ZipListing(Zip()), "Plans/plan.pdf\nPlans/Sub/form one.xfdl\nForms/notes.doc\n");

    // Names taken from rows: each one that could leave the folder it is unpacked
    // into, or be one file with another, fails the list and keeps the old zip.
    fs::create_symlink(work + "/plan.pdf", m_dir / "proj/link.pdf");
    const std::string plan = work + "/plan.pdf";
    // Each row has one defect, named by its label. "Plans/../../plan.pdf" goes down one folder and
    // up two, so it ends above the target although it starts harmlessly. In the row with two
    // files, the first is valid and must still not be written.
    const struct {
        const char* what;
        std::vector<CZipFileEntry> files;
    } cases[] = {
        {"empty list", {}},
        {"up and out", {{plan, "../plan.pdf"}}},
        {"up inside", {{plan, "Plans/../../plan.pdf"}}},
        {"absolute", {{plan, "/etc/plan.pdf"}}},
        {"backslash", {{plan, "Plans\\..\\plan.pdf"}}},
        {"empty part", {{plan, "Plans//plan.pdf"}}},
        {"folder name", {{plan, "Plans/"}}},
        {"same in another case", {{plan, "Plans/plan.pdf"}, {work + "/skip.txt", "PLANS/Plan.PDF"}}},
        {"a link", {{(m_dir / "proj/link.pdf").string(), "Plans/link.pdf"}}},
        {"missing", {{work + "/gone.pdf", "Plans/gone.pdf"}}},
        {"a folder", {{work + "/sub", "Plans/sub"}}},
    };
    // The zip made above is the old one now, so its bytes are the reference for every failing
    // case.
    const std::string before = ReadFile(Zip());
    for (const auto& c : cases) {
        EXPECT_EQ(ZipFileList(c.files, Zip()), ZIPFILES_E_FAIL) << c.what;
        EXPECT_EQ(ReadFile(Zip()), before) << c.what;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "out"), fs::directory_iterator()), 1);
}

TEST_F(UtilityZip, AnOldZipThatCannotBeReplacedIsKept)
{
    const std::string items = "\"" + (m_dir / "proj/work").string() + "/*.*\"";
    // A folder stands where the zip should go. A file cannot take the place of a folder, so the
    // run must fail at the end and leave the folder empty.
    fs::create_directory(m_dir / "out/dir.zip");
    EXPECT_EQ(ZipFiles(items, "*.*", (m_dir / "out/dir.zip").string()), ZIPFILES_E_FAIL);
    EXPECT_TRUE(fs::is_empty(m_dir / "out/dir.zip"));

    WriteFile(Zip(), "old zip");
    ::chmod((m_dir / "out").c_str(), 0500);
    // Root can write in spite of mode 0500, and then the failure expected below would not happen,
    // so the test asks the system and skips.
    if (::access((m_dir / "out").c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    // The folder is closed, so no new file can be made beside the old zip. The rights come back
    // right after this call so that the temporary folder can be cleared.
    EXPECT_EQ(ZipFiles(items, "*.*", Zip()), ZIPFILES_E_FAIL);
    ::chmod((m_dir / "out").c_str(), 0700);
    EXPECT_EQ(ReadFile(Zip()), "old zip");
}

TEST_F(UtilityZip, TheZipInsideItsOwnFolderIsNotPacked)
{
    const std::string inside = (m_dir / "proj/work/export.zip").string();
    WriteFile(inside, "old zip");
    const std::string items = "\"" + (m_dir / "proj/work").string() + "/*.*\"";
    // "*.*" covers export.zip as well, so the target has to be left out explicitly, or the archive
    // would contain its own former version.
    ASSERT_EQ(ZipFiles(items, "*.*", inside), ZIPFILES_OK);
    EXPECT_EQ(ZipListing(inside), "plan.pdf\nskip.txt\nsub/form one.xfdl\n");
}
