/*
 * Checks the file, folder and text helpers and the BinData view against small fixed inputs, mostly
 * by the exact code or text they return. The file tests work in a temporary folder and build on
 * their own earlier steps: a file is created, made unreadable, restored and then deleted, so the
 * order of the checks matters. The text helpers and BinData need no files and are driven from
 * strings and a local buffer.
 */
#include "BinData.h"
#include "FileUtils.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace zef;

TEST(FileUtils, PathNames)
{
    struct Case { std::string path; bool valid; };
    // The length limit is met at 256 characters and broken at 257. The bad characters are tried at
    // different places, and the "?" in a folder name shows that the folders before the last slash
    // are not looked at.
    const Case cases[] = {
        {"/dir/a?b.doc", false},
        {"/di?r/ab.doc", true}, // only the last part is examined
        {"/dir/a\\b.doc", false},
        {"/dir/a:b", false},
        {"a|b", false},
        {"", false},
        {std::string(256, 'a'), true},
        {std::string(257, 'a'), false},
        {"plan.doc", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidPathName(c.path), c.valid) << c.path;

    // The two parts split at the last slash, and the slash belongs to neither. A bare name has an
    // empty folder part.
    EXPECT_EQ(FileNamePart("plan.doc"), "plan.doc");
    EXPECT_EQ(FolderPart("plan.doc"), "");
    EXPECT_EQ(FileNamePart("/w/x/plan.doc"), "plan.doc");
    EXPECT_EQ(FolderPart("/w/x/plan.doc"), "/w/x");
    // The extension needs its dot and must end the name, in any case; a name that is nothing but
    // ".zip" still counts.
    EXPECT_FALSE(IsZipFileName("ZIP"));
    EXPECT_TRUE(IsZipFileName("a.Zip"));
    EXPECT_TRUE(IsZipFileName(".zip"));
    EXPECT_FALSE(IsZipFileName("a.zipx"));
}

TEST(FileUtils, CheckFileAndList)
{
    CTempDir tmp;
    const std::string a = (tmp / "a.doc").string();
    const std::string b = (tmp / "b.doc").string();
    WriteFile(a, "a");
    WriteFile(b, "b");
    // The codes tell the causes apart: 1 for an empty name, 2 for a name with a forbidden
    // character, 3 for a missing file and, further down, 4 for a file that may not be accessed as
    // asked.
    EXPECT_EQ(zefAfxCheckFile("", kAccessRead), 1);
    EXPECT_EQ(zefAfxCheckFile((tmp / "a?.doc").string(), kAccessRead), 2);
    EXPECT_EQ(zefAfxCheckFile((tmp / "none.doc").string(), kAccessExists), 3);
    EXPECT_EQ(zefAfxCheckFile(a, kAccessReadWrite), 0);

    // A bar at either end makes an empty entry, which fails with 1 just as an empty list does.
    EXPECT_EQ(CheckFileList(a + "|" + b, kAccessRead), 0);
    EXPECT_EQ(CheckFileList("", kAccessRead), 1);
    EXPECT_EQ(CheckFileList(a + "|", kAccessRead), 1);
    EXPECT_EQ(CheckFileList("|" + a, kAccessRead), 1);
    // From the last to the first: the last entry's failure is the one reported.
    EXPECT_EQ(CheckFileList((tmp / "x?").string() + "|" + (tmp / "none").string(), kAccessRead), 3);

    // Root may read a file whatever its mode, so the refusal can't be produced there and the block
    // is skipped.
    if (::geteuid() != 0) {
        ::chmod(a.c_str(), 0200);
        EXPECT_EQ(zefAfxCheckFile(a, kAccessRead), 4);
        // FileExists asks for read access too: with mode 0200 the file is there but reported as
        // absent. The mode is put back afterwards because the checks below read the same file.
        EXPECT_FALSE(FileExists(a));
        ::chmod(a.c_str(), 0600);
    }
    EXPECT_TRUE(FileExists(a));
    EXPECT_FALSE(FileExists(""));

    EXPECT_EQ(GetFileByteLength(a), 1);
    // A missing file gives -1, which keeps it apart from an empty file of length 0.
    EXPECT_EQ(GetFileByteLength((tmp / "none").string()), -1);
    EXPECT_GT(GetFileTimestamp(a, 0), 0);
    EXPECT_GT(GetFileTimestamp(a, 1), 0);
    EXPECT_EQ(GetFileTimestamp((tmp / "none").string(), 2), -1);

    // Deleting a missing file returns 1 and deleting an existing one returns 0.
    EXPECT_EQ(DeleteExistingFile((tmp / "none").string()), 1);
    EXPECT_EQ(DeleteExistingFile(a), 0);
    EXPECT_FALSE(std::filesystem::exists(a));
    // The missing entry in the list does not keep b from being deleted.
    DeleteListedFiles(b + "|" + (tmp / "none").string());
    EXPECT_FALSE(std::filesystem::exists(b));
}

TEST(FileUtils, Folders)
{
    CTempDir tmp;
    const std::string f = (tmp / "f").string();
    EXPECT_FALSE(FolderExists(f));
    // An empty name counts as success with nothing to make. Otherwise 0 means created, 2 already
    // there and 1 could not be made.
    EXPECT_EQ(MakeFolder(""), 0);
    EXPECT_EQ(MakeFolder(f), 0);
    EXPECT_TRUE(FolderExists(f));
    EXPECT_EQ(MakeFolder(f), 2);
    EXPECT_EQ(MakeFolder((tmp / "x" / "y").string()), 1); // one level only
    EXPECT_FALSE(FolderExists(""));
    WriteFile(tmp / "file", "");
    EXPECT_FALSE(FolderExists((tmp / "file").string()));
}

TEST(FileUtils, TextHelpers)
{
    std::string text = "a.Zip and b.ZIP";
    // The search ignores case, and the result is the number of replacements.
    EXPECT_EQ(ReplaceAll(text, ".zip", ".kpz"), 2);
    EXPECT_EQ(text, "a.kpz and b.kpz");
    std::string same = "aaa";
    // The replacement contains the searched text. The search has to go on behind what it inserted,
    // or "aaa" would grow without end; three hits turn it into six letters.
    EXPECT_EQ(ReplaceAll(same, "a", "aa"), 3);
    EXPECT_EQ(same, "aaaaaa");
    std::string empty;
    EXPECT_EQ(ReplaceAll(empty, "a", "b"), -1);
    std::string kept = "abc";
    EXPECT_EQ(ReplaceAll(kept, "", "b"), -1);
    EXPECT_EQ(kept, "abc");

    struct Case { std::string text; int index; std::string field; };
    // In "a|b||" field 1 is "b" and field 2 lies between two bars, so it is empty. An index past
    // the last field, such as 3 in "a|b|c", is not an error either: the call returns 0 and must
    // clear the "stale" text.
    const Case cases[] = {{"a|b|c", 2, "c"}, {"a|b|c", 3, ""}, {"a|b||", 1, "b"}, {"a|b||", 2, ""},
                          {"", 0, ""},       {"|x", 0, ""},    {"|x", 1, "x"}};
    for (const Case& c : cases) {
        std::string field = "stale";
        EXPECT_EQ(GetListField(c.text, '|', c.index, field), 0);
        EXPECT_EQ(field, c.field) << c.text << " @" << c.index;
    }
    EXPECT_EQ(IntToText(-42), "-42");
    // The width is a minimum: 7 is filled up to three digits, while 1234 keeps its four.
    EXPECT_EQ(IntToPaddedText(7, 3), "007");
    EXPECT_EQ(IntToPaddedText(1234, 3), "1234");
}

TEST(BinData, ViewsTheBufferItDoesNotOwn)
{
    BinData view;
    EXPECT_EQ(view.IsEmpty(), 1);
    EXPECT_EQ(static_cast<unsigned char*>(view), nullptr);
    // The alignment lets the same bytes be read as int. On a little-endian machine the first four
    // bytes read as 1 and the last four as -1.
    alignas(4) unsigned char buffer[8] = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    view.m_pData = buffer;
    view.m_nAllocatedLength = 8;
    view.m_nLength = 6;
    EXPECT_EQ(view.IsEmpty(), 0);
    EXPECT_EQ(view.GetLength(), 6u);
    EXPECT_EQ(view.GetAllocatedLength(), 8u);
    EXPECT_EQ(view[4], 0xFF);
    // Element 1 covers bytes 4 to 7, beyond the length of 6 set above: the typed views hand out
    // the bare pointer and leave the bounds to the caller.
    EXPECT_EQ(static_cast<int*>(view)[1], -1);
    EXPECT_EQ(static_cast<unsigned int*>(view)[0], 1u);
    EXPECT_EQ(static_cast<short*>(view)[2], -1);
    EXPECT_EQ(static_cast<unsigned short*>(view)[0], 1);
    view.ClrBufferPtr();
    EXPECT_EQ(view.IsEmpty(), 1);
    EXPECT_EQ(view.GetAllocatedLength(), 0u);
    EXPECT_EQ(buffer[0], 1); // the buffer itself is untouched
}
