// What the start-up keeps for a run: the road rows of every road combo, read
// once per process, and the database library, freed at exit.
#include "RegistrationTestSupport.h"

#include "BrevantApp.h"
#include "BrevantDlg.h"
#include "ListSearch.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace brevant_test;
namespace fs = std::filesystem;

namespace {

// A null row set gives an empty list, so a missing source shows up as a failed comparison instead
// of a crash.
std::vector<std::string> Texts(const CVariantRowSet* rows)
{
    std::vector<std::string> texts;
    for (int i = 0; rows != nullptr && i < rows->GetCount(); ++i)
        texts.push_back(rows->GetText(i));
    return texts;
}

bool IsLoaded(const fs::path& library)
{
    // RTLD_NOLOAD makes dlopen only look: it gives a handle if the library is already in the
    // process and null otherwise, and never loads it. A handle found this way adds a reference, so
    // it has to be closed again, or the check itself would keep the library loaded.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}

}  // namespace

class AppStart : public CBrevantTest {
protected:
    QString Profile() const { return QString::fromStdString(TempProfile().string()); }
};

TEST_F(AppStart, RoadRowsAreQueriedOnceAndSharedInNameOrder)
{
    std::vector<std::string> first;
    std::vector<std::string> second;
    bool bSame = false;
    Run({"NEW_PROJ", Profile()}, {[&](CBrevantDlg&) {
            CVariantRowSet* rows = BrevantRoadRows();
            first = Texts(rows);
            // ADAM ROAD sorts before ANG MO KIO AVENUE 3, so a second read of the table would put
            // it first in the list and change the count from three to four.
            Execute("INSERT INTO UD_ROAD (ROAD_CODE, ROAD_NAME, STATUS_CODE) VALUES ('R09', 'ADAM ROAD', 'A')");
            CVariantRowSet* again = BrevantRoadRows();
            bSame = again == rows;
            second = Texts(again);
            return static_cast<int>(QDialog::Rejected);
        }});
    // The fixture inserts ORCHARD, BEACH, ANG MO KIO in that order, so this list also proves the
    // sorting.
    const std::vector<std::string> expected{"ANG MO KIO AVENUE 3", "BEACH ROAD", "ORCHARD ROAD"};
    EXPECT_EQ(first, expected);
    EXPECT_TRUE(bSame);
    EXPECT_EQ(second, expected) << "the table is not read again";
}

TEST_F(AppStart, EmptyRoadTableGivesNoSource)
{
    // The table has to be emptied before Run, because the rows are read once and kept.
    Execute("DELETE FROM UD_ROAD");
    // A non-null marker that is never dereferenced. If the step did not run, the pointers would
    // keep it and the null checks below would fail.
    CVariantRowSet* first = reinterpret_cast<CVariantRowSet*>(1);
    CVariantRowSet* second = reinterpret_cast<CVariantRowSet*>(1);
    Run({"NEW_PROJ", Profile()}, {[&](CBrevantDlg&) {
            first = BrevantRoadRows();
            Execute("INSERT INTO UD_ROAD (ROAD_CODE, ROAD_NAME, STATUS_CODE) VALUES ('R09', 'ADAM ROAD', 'A')");
            // The table has a row by now, yet null is still expected: an empty result is
            // remembered like a full one.
            second = BrevantRoadRows();
            return static_cast<int>(QDialog::Rejected);
        }});
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(LogText().find(": No road names in the road table.\r\n"), std::string::npos);
}

TEST_F(AppStart, DatabaseLibraryIsHeldDuringTheRunAndFreedAtExit)
{
    const fs::path lvsdk = App().Bin() / "libLVSDK.so";
    // If something had loaded the library earlier, the check after the run could say nothing about
    // the program's own release of it.
    ASSERT_FALSE(IsLoaded(lvsdk));
    bool bLoadedDuringRun = false;
    Run({"NEW_PROJ", Profile()}, {[&](CBrevantDlg&) {
            bLoadedDuringRun = IsLoaded(lvsdk);
            return static_cast<int>(QDialog::Rejected);
        }});
    EXPECT_TRUE(bLoadedDuringRun);
    EXPECT_FALSE(IsLoaded(lvsdk));
}

TEST_F(AppStart, RunSuiteShowsTheProgramOnItsFolderWithDemoCodes)
{
    const char* source = std::getenv("VARNEL_SOURCE_DIR");
    const char* stage = std::getenv("VARNEL_STAGE_BIN");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(stage, nullptr);
    const CTempDir work;
    // The folder does not exist yet, so the first command has to create and fill it.
    const fs::path appdata = work.Path() / "appdata";
    CScopedEnv folder("VARNEL_APPDATA", appdata.string());
    CScopedEnv quit("VARNEL_QUIT_WHEN_SHOWN", std::string("1"));
    CScopedEnv messages("VARNEL_MESSAGES", std::string("stderr"));
    // VERB and PROFILE are unset so that values from the caller's shell cannot reach the script.
    CScopedEnv verb("VERB", std::nullopt);
    CScopedEnv profile("PROFILE", std::nullopt);
    // Going up twice from the stage folder gives the build folder, as /b/stage/bin gives /b.
    const std::vector<std::string> command{(fs::path(source) / "scripts" / "run-suite").string(),
                                           fs::path(stage).parent_path().parent_path().string(), "--brevant"};
    std::string output;
    // Closed as Cancel once shown: a user's choice, which the script (and `make
    // run-brevant` after it) does not report as a failure.
    ASSERT_EQ(RunCommand(command, &output), 0) << output;
    // The child process inherits the fixture's XDG_STATE_HOME, so its log lands where LogText
    // looks.
    EXPECT_NE(LogText("Project").find(": Closed as Cancel once shown (VARNEL_QUIT_WHEN_SHOWN).\r\n"),
              std::string::npos);
    std::string count;
    RunCommand({"sqlite3", (appdata / "DASTREL" / "Data" / "DASTREL_2000.mdb").string(),
                "SELECT COUNT(*) FROM UD_CODE WHERE CODE_TYPE='CATEGORY_CODE'"},
               &count);
    // rfind with position 0 tests only the start of the text: "0" followed by a newline gives 0
    // and fails, "12" gives npos and passes.
    EXPECT_NE(count.rfind("0", 0), 0u) << "the new folder has demonstration codes: " << count;

    // The folder is reused; a Temp profile left by an earlier run goes first.
    const fs::path stale = appdata / "DASTREL" / "Temp" / "MasterProfile.XML";
    WriteFile(stale, "<zuroot/>");
    ASSERT_EQ(RunCommand(command, &output), 0) << output;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(output.find("Made a fresh application folder"), std::string::npos) << output;

    // A command line the program refuses is a failure, and said so.
    CScopedEnv wrongVerb("VERB", std::string("NO_SUCH_VERB"));
    EXPECT_EQ(RunCommand(command, &output), 2) << output;
    EXPECT_NE(output.find("The registration program ended with status 2."), std::string::npos) << output;
}
