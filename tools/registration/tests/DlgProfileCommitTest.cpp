// Ok's staged write with the database step: what a success leaves, and the
// fault points (a duplicate reference, a commit that fails after the LVSDK
// call, a read-only folder, no library or no export, a database that cannot
// be opened), after which the earlier file is byte-identical and the row as it
// was.
#include "RegistrationTestSupport.h"

#include "BrevantApp.h"
#include "BrevantStrings.h"
#include "ProfileCommit.h"
#include "Prompter.h"
#include "XLVSdk.h"

#include <QSaveFile>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

using namespace brevant_test;
namespace fs = std::filesystem;

namespace {

// The two texts differ in their reference_no alone, so a byte comparison tells which write reached
// the disk.
constexpr char kEarlier[] = "<?xml version=\"1.0\"?>\n<zuroot><project><reference_no>EARLIER</reference_no></project></zuroot>\n";
constexpr char kNew[] = "<?xml version=\"1.0\"?>\n<zuroot><project><reference_no>NEW</reference_no></project></zuroot>\n";

// Masking with 07777 drops the file type bits and keeps the permissions. A path that cannot be
// read gives 0, which equals neither 0600 nor 0640, so a missing file fails the mode checks too.
unsigned ModeOf(const fs::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sorted because directory_iterator gives no fixed order. The tests compare the result with the
// profile's name alone, which shows that a staged write left no temporary file beside it.
std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

class DlgProfileCommit : public CBrevantTest {
public:
    // Makes the profile's folder but not the profile, so each test decides whether an earlier file
    // exists.
    DlgProfileCommit() : m_brevant("brevant")
    {
        m_brevant.StartLog();
        m_profile = App().DataRoot() / "ProjectProfile" / "E123-00007-2026" / "MasterProfile.XML";
        fs::create_directories(m_profile.parent_path());
    }
    // The two hooks are static and outlive the fixture. Clearing them here covers a test that ends
    // early, which would otherwise hand its fault to the next test in the process.
    ~DlgProfileCommit() override
    {
        CProfileCommit::SetLVSdkHandleSource({});
        CProfileCommit::SetBeforeCommit({});
    }

    QString Profile() const { return QString::fromStdString(m_profile.string()); }

    CBrevantApp m_brevant;
    fs::path m_profile;
};

TEST_F(DlgProfileCommit, NewProjectWritesTheFileAndAnUnplacedRow)
{
    CProfileCommit commit(Profile(), kNew);
    const CProfileCommitResult result = commit.CreateProject("E123-00007-2026");
    EXPECT_TRUE(result.bDone) << result.strMessage;
    EXPECT_EQ(ReadFile(m_profile), kNew);
    // No file stood here before, so the mode is the one a new profile gets: read and write for the
    // owner alone.
    EXPECT_EQ(ModeOf(m_profile), 0600u);
    EXPECT_EQ(ProjectRows(), (std::vector<CProjectRow>{{"E123-00007-2026", 0, 0}}));
    EXPECT_EQ(FolderEntries(m_profile.parent_path()), std::vector<std::string>{"MasterProfile.XML"});
    const std::string log = LogText();
    // Log lines end in CR LF, and the searches include that ending, so a longer line with the same
    // start does not match.
    EXPECT_NE(log.find(": Saving file to: " + m_profile.string() + "\r\n"), std::string::npos);
    EXPECT_NE(log.find(": LVSdkDef::CreateProject call: E123-00007-2026\r\n"), std::string::npos);
    EXPECT_NE(log.find(": LVSdkDef::CreateProject ret: 0\r\n"), std::string::npos);
}

TEST_F(DlgProfileCommit, RenameReplacesTheFileAndRenamesTheRow)
{
    // The mode set next, 0640, differs from the 0600 of a new profile; otherwise a replacement
    // that lost the old mode would go unnoticed.
    WriteFile(m_profile, kEarlier);
    ::chmod(m_profile.c_str(), 0640);
    // The work node 12 has to come through the change of reference. A rename done as a delete and
    // a fresh creation would show 0 instead.
    AddProjectRow({"E123-00007-2026", 12, 0});
    CProfileCommit commit(Profile(), kNew);
    // The new reference comes first and the one to be replaced second, which is also the order the
    // log prints them in.
    const CProfileCommitResult result = commit.RenameProject("E123-00008-2026", "E123-00007-2026");
    EXPECT_TRUE(result.bDone) << result.strMessage;
    EXPECT_EQ(ReadFile(m_profile), kNew);
    EXPECT_EQ(ModeOf(m_profile), 0640u) << "a replaced file keeps its mode";
    EXPECT_EQ(ProjectRows(), (std::vector<CProjectRow>{{"E123-00008-2026", 12, 0}}));
    EXPECT_NE(LogText().find(": LVSdkDef::RenameProject call: E123-00008-2026 -> E123-00007-2026\r\n"),
              std::string::npos);
}

TEST_F(DlgProfileCommit, FaultPointsLeaveFileAndRowsAsTheyWere)
{
    // One fault with what it must show and log. bRename picks the call made, and bLVSdkCalled
    // tells whether the library's function was reached before the fault struck.
    struct CFault {
        const char* name;
        bool bRename;
        std::function<void(DlgProfileCommit&)> arrange;
        std::string message;   // what is shown
        std::string logLine;   // what the log says
        bool bLVSdkCalled;
    };
    const std::string saveError = CProfileCommit::SaveErrorText(Profile());
    // A return of -1 is shown as text 153, and -2 as text 151, as are a missing library and a
    // missing export. Log lines are matched character for character, spelling included. The line
    // expected for the failed commit is that of the forward rename, new reference before old; that
    // the rename was undone is shown by the row comparison in the loop.
    const std::vector<CFault> faults = {
        {"duplicate reference on creation", false,
         [](DlgProfileCommit& t) { t.AddProjectRow({"E123-00007-2026", 4, 0}); }, GetRCString(153),
         ": LVSdkDef::CreateProject ret: -1\r\n", true},
        {"duplicate reference on renaming", true,
         [](DlgProfileCommit& t) { t.AddProjectRow({"E123-00007-2026", 4, 0}); }, GetRCString(153),
         ": LVSdkDef::RenameProject ret: -1\r\n", true},
        {"renaming a project the table lacks", true,
         [](DlgProfileCommit& t) { t.Execute("DELETE FROM ZU_ProjectRef"); }, GetRCString(151),
         ": LVSdkDef::RenameProject ret: -2\r\n", true},
        {"no library", false,
         [](DlgProfileCommit&) { CProfileCommit::SetLVSdkHandleSource([]() -> void* { return nullptr; }); },
         GetRCString(151), ": LVSdkDef LoadLibary fail: \r\n", false},
        {"no export", true,
         [](DlgProfileCommit& t) {
             // A library of the suite that does not export the function.
             void* hLib = dlopen((t.App().Bin() / "libXLVSdk.so").c_str(), RTLD_NOW | RTLD_LOCAL);
             // The handle is a real one, so loading counts as done and the lookup of the function
             // is what fails. A null handle, as in the case before, stops a step earlier and logs
             // another line.
             CProfileCommit::SetLVSdkHandleSource([hLib] { return hLib; });
         },
         GetRCString(151), ": LVSdkDef::RenameProject: Fucntion not found: \r\n", false},
        {"commit fails after renaming", true,
         [](DlgProfileCommit&) { CProfileCommit::SetBeforeCommit([](QSaveFile& file) { file.cancelWriting(); }); },
         saveError, ": LVSdkDef::RenameProject call: E123-00007-2026 -> E123-00008-2026\r\n", true},
    };
    for (const CFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // Each case starts from one row, E123-00008-2026 at node 12, and the earlier file. A
        // rename in the loop goes from 00008 to 00007, so a row 00007 added by a case is the
        // duplicate.
        Execute("DELETE FROM ZU_ProjectRef");
        AddProjectRow({"E123-00008-2026", 12, 0});
        WriteFile(m_profile, kEarlier);
        fault.arrange(*this);
        // Taken after the arranging, since some cases add or delete rows. The duplicate cases
        // expect two rows to survive, and the case of the lacking project expects none.
        const std::vector<CProjectRow> rowsBefore = ProjectRows();
        // The log grows over the cases, so its length is kept here and only the text after it is
        // searched.
        const std::string logBefore = LogText();

        CProfileCommit commit(Profile(), kNew);
        const CProfileCommitResult result = fault.bRename ? commit.RenameProject("E123-00007-2026", "E123-00008-2026")
                                                          : commit.CreateProject("E123-00007-2026");
        EXPECT_FALSE(result.bDone);
        EXPECT_EQ(result.strMessage, fault.message);
        EXPECT_EQ(ReadFile(m_profile), kEarlier);
        EXPECT_EQ(ProjectRows(), rowsBefore);
        EXPECT_EQ(FolderEntries(m_profile.parent_path()), std::vector<std::string>{"MasterProfile.XML"});
        const std::string log = LogText().substr(logBefore.size());
        EXPECT_NE(log.find(fault.logLine), std::string::npos) << log;
        // Either call in the log means the library was reached; the comparison also fails when a
        // call is logged that the case rules out.
        EXPECT_EQ(log.find("::CreateProject call") != std::string::npos ||
                      log.find("::RenameProject call") != std::string::npos,
                  fault.bLVSdkCalled)
            << log;
        // Cleared in the loop as well as in the destructor, or the next case would run with this
        // one's library or commit fault.
        CProfileCommit::SetLVSdkHandleSource({});
        CProfileCommit::SetBeforeCommit({});
    }
}

TEST_F(DlgProfileCommit, CommitFailingAfterCreationLeavesTheEarlierFileAndOnlyAnUnplacedRow)
{
    WriteFile(m_profile, kEarlier);
    AddProjectRow({"E123-00001-2026", 3, 0});
    // The hook runs after the library call and before the commit. After cancelWriting QSaveFile
    // refuses to commit, so the new row is already in the table when the write fails.
    CProfileCommit::SetBeforeCommit([](QSaveFile& file) { file.cancelWriting(); });
    CProfileCommit commit(Profile(), kNew);
    const CProfileCommitResult result = commit.CreateProject("E123-00007-2026");
    EXPECT_FALSE(result.bDone);
    EXPECT_EQ(result.strMessage,
              "Error encountered while saving to file: \n" + m_profile.string() + "\nPlease try again.");
    EXPECT_EQ(ReadFile(m_profile), kEarlier);
    // The main program finds no new profile; the next creation clears the row.
    EXPECT_EQ(ProjectRows(), (std::vector<CProjectRow>{{"E123-00001-2026", 3, 0}, {"E123-00007-2026", 0, 0}}));
    CProfileCommit::SetBeforeCommit({});
    // The second creation uses another reference, 00009, and the leftover 00007 at node 0
    // disappears. The row 00001, placed at node 3, stays.
    CProfileCommit again(Profile(), kNew);
    EXPECT_TRUE(again.CreateProject("E123-00009-2026").bDone);
    EXPECT_EQ(ProjectRows(), (std::vector<CProjectRow>{{"E123-00001-2026", 3, 0}, {"E123-00009-2026", 0, 0}}));
}

TEST_F(DlgProfileCommit, ReadOnlyFolderWritesNothingAndCallsNoLibrary)
{
    WriteFile(m_profile, kEarlier);
    const CImmutable readOnly(m_profile.parent_path());
    // Where the folder cannot be locked the write would succeed and the test would prove nothing,
    // so it is skipped.
    if (!readOnly.Active())
        GTEST_SKIP() << "the folder cannot be made read-only here";
    CProfileCommit commit(Profile(), kNew);
    const CProfileCommitResult result = commit.CreateProject("E123-00007-2026");
    EXPECT_FALSE(result.bDone);
    EXPECT_EQ(result.strMessage, CProfileCommit::SaveErrorText(Profile()));
    EXPECT_EQ(ReadFile(m_profile), kEarlier);
    EXPECT_TRUE(ProjectRows().empty());
    // The staged file has to be opened before the library is called. A creation is not undone when
    // the write fails, so the other order would leave a row for a profile that was never written.
    EXPECT_EQ(LogText().find("CreateProject call"), std::string::npos);
}

TEST_F(DlgProfileCommit, DatabaseThatCannotBeOpenedGives151)
{
    WriteFile(m_profile, kEarlier);
    // One letter repeated 4096 times is no database. The same bytes are compared at the end to
    // show that nothing replaced or repaired the file.
    const std::string garbage(4096, '\x5a');
    WriteFile(App().Database(), garbage);
    // The code-table object fails to open it, asks for another and is refused;
    // it keeps the library, whose CreateProject then cannot open the database.
    AppDB();
    CProfileCommit commit(Profile(), kNew);
    const CProfileCommitResult result = commit.CreateProject("E123-00007-2026");
    EXPECT_FALSE(result.bDone);
    EXPECT_EQ(result.strMessage, GetRCString(151));
    EXPECT_EQ(ReadFile(m_profile), kEarlier);
    EXPECT_EQ(ReadFile(App().Database()), garbage);
    // The code -2 also comes back when a rename finds no row; both are shown as text 151.
    EXPECT_NE(LogText().find(": LVSdkDef::CreateProject ret: -2\r\n"), std::string::npos);
}

TEST_F(DlgProfileCommit, UnparsableProfileIsSetAsideAtTheCommitAndPutBackWhenItFails)
{
    const std::string broken = "<zuroot><project>";
    WriteFile(m_profile, broken);
    // The first name for a set-aside file is taken, so the broken profile has to go to .bad1 and
    // this older copy must not be overwritten.
    WriteFile(m_profile.string() + ".bad", "older");
    {
        CProfileCommit::SetBeforeCommit([](QSaveFile& file) { file.cancelWriting(); });
        CProfileCommit commit(Profile(), kNew);
        commit.SetAsideUnparsable(true);
        EXPECT_FALSE(commit.SaveOnly().bDone);
        // After the failed commit the broken text is back under its own name, and no .bad1 is left
        // to push a later attempt on to another number.
        EXPECT_EQ(ReadFile(m_profile), broken);
        EXPECT_FALSE(fs::exists(m_profile.string() + ".bad1"));
        CProfileCommit::SetBeforeCommit({});
    }
    // The same save without the fault: the broken text moves to .bad1 and the new profile takes
    // its place.
    CProfileCommit commit(Profile(), kNew);
    commit.SetAsideUnparsable(true);
    EXPECT_TRUE(commit.SaveOnly().bDone);
    EXPECT_EQ(ReadFile(m_profile), kNew);
    EXPECT_EQ(ReadFile(m_profile.string() + ".bad"), "older");
    EXPECT_EQ(ReadFile(m_profile.string() + ".bad1"), broken);
}
