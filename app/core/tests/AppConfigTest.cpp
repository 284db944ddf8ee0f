// The configuration's registry and ini parts: reading the application path,
// the ini file's defaults and its round trip.
#include "IniFile.h"
#include "PalodinApp.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Fills a configuration the way a program start does and compares its values, then writes it back
// and reads it with a second application object. A test that needs certain settings writes the
// registry or ini file first, because the configuration takes them in when it is built or loaded.
// The fresh folder keeps these files apart for each test, and the prompter records the messages
// that saving may raise.
class AppConfigTest : public ::testing::Test {
protected:
    // The configuration as the start would fill it from registry and ini.
    void Load(CPalodinApp& app)
    {
        // A failed assertion leaves Load at once, so the settings are not read without an
        // application path. It does not end the calling test, which goes on with its own checks.
        ASSERT_TRUE(app.ReadAppPath());
        ASSERT_TRUE(app.LoadSettings());
    }

    CFreshAppFolder m_app;
    CScriptedPrompter m_prompter;
};

TEST_F(AppConfigTest, NewConfigurationHasItsDefaults)
{
    // Taken before the configuration is built, so the reminder time can be checked as not earlier
    // than the start without knowing the exact clock value.
    const CDateTime before = CDateTime::GetCurrentTime();
    CAppConfig c;
    EXPECT_EQ(c.m_strAppTitle, "Varnel");
    EXPECT_EQ(c.m_nSplitSize, 10);
    EXPECT_EQ(c.m_nSyncRemindDays, 14);
    EXPECT_EQ(c.m_strAppVersion, VARNEL_VERSION_TEXT);
    EXPECT_EQ(c.m_nShowStatus, 0);
    EXPECT_EQ(c.m_rcMainFrame, (CWindowRect{0, 0, 800, 600}));
    EXPECT_EQ(c.m_strDbPassword, "KTRW");
    EXPECT_EQ(c.m_nReloginMinutes, 60);
    EXPECT_FALSE(c.m_bShowLocalFormOnly);
    EXPECT_EQ(c.m_strDbType, "Access_2000");
    EXPECT_EQ(c.m_nImpFileNamesLength, 1000000);
    EXPECT_GE(c.m_dtNextSyncRemind, before);
}

TEST_F(AppConfigTest, DatabasePasswordIsTheInstallationsSetting)
{
    // The value has to be in the registry before the object is built: the constructor alone picks
    // it up, with no call to ReadAppPath or LoadSettings.
    CRegistry(m_app.RegistryFile()).SetString(VARNEL_REG_KEY, VARNEL_REG_DBPASSWORD, "other");
    EXPECT_EQ(CAppConfig().m_strDbPassword, "other");
}

TEST_F(AppConfigTest, EmptyIniGivesTheDefaults)
{
    WriteFile(m_app.IniFile(), "");
    CPalodinApp app;
    // The constructor sets this from the clock, so it is kept before loading. With no entry in the
    // ini file, loading must leave it unchanged.
    const CDateTime start = app.m_pConfig->m_dtNextSyncRemind;
    Load(app);
    const CAppConfig& c = *app.m_pConfig;
    EXPECT_EQ(c.m_strDbType, "Access_2000");
    EXPECT_EQ(c.m_rcMainFrame, (CWindowRect{0, 0, 800, 600}));
    EXPECT_EQ(c.m_nWorkareaX, 0);
    EXPECT_EQ(c.m_nImpFileNamesLength, 1000000);
    // The limit is held in bytes: 256 shifted left by 20 bits is 268435456.
    EXPECT_EQ(c.m_nMaxSyncFileBytes, 256LL << 20);
    EXPECT_EQ(c.m_nMaxExportXmlBytes, 256LL << 20);
    EXPECT_EQ(c.m_dtNextSyncRemind, start);
    EXPECT_EQ(c.m_nReloginMinutes, 60);
}

// Nearly every value differs from its default and from its neighbours, so a key that is read into
// the wrong field would be noticed.
TEST_F(AppConfigTest, IniValuesAreRead)
{
    WriteFile(m_app.IniFile(), "[database]\ntype=Access_97\n"
                               "[Application]\nShowStatus=0\nMainFrm_Left=10\nMainFrm_Top=20\nMainFrm_Right=610\n"
                               "MainFrm_Bottom=420\nWorkarea_x=1\nWorkarea_y=2\nSubmitarea_x=3\nSubmitarea_y=4\n"
                               "Templatearea_x=5\nTemplatearea_y=6\nImpFileNames_Length=0\nSyncFile_MaxMB=3\nExportXml_MaxMB=5\n"
                               "NextSyncRemind_DateTime=05-Mar-2004 13:07:09\n"
                               "[Option]\nShowLocalFormOnly=7\nMinutes_TimeSpan_ReloginToServer=15\n");
    CPalodinApp app;
    Load(app);
    const CAppConfig& c = *app.m_pConfig;
    EXPECT_EQ(c.m_strDbType, "Access_97");
    EXPECT_EQ(c.m_rcMainFrame, (CWindowRect{10, 20, 610, 420}));
    EXPECT_EQ((std::vector<int>{c.m_nWorkareaX, c.m_nWorkareaY, c.m_nSubmitareaX, c.m_nSubmitareaY, c.m_nTemplateareaX,
                                c.m_nTemplateareaY}),
              (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // The file says 0, which is not taken as a length; the default of 1000000 stays.
    EXPECT_EQ(c.m_nImpFileNamesLength, 1000000);
    // The ini file gives megabytes: 3 becomes 3145728 bytes here, and 5 becomes 5242880 for the
    // export below.
    EXPECT_EQ(c.m_nMaxSyncFileBytes, 3LL << 20);
    EXPECT_EQ(c.m_nMaxExportXmlBytes, 5LL << 20);
    EXPECT_EQ(c.m_dtNextSyncRemind, CDateTime(2004, 3, 5, 13, 7, 9));
    // The entry is 7, so a number other than 1 also switches the option on.
    EXPECT_TRUE(c.m_bShowLocalFormOnly);
    EXPECT_EQ(c.m_nReloginMinutes, 15);
}

// A maximised window keeps the rectangle it returns to; a minimised one
// starts at the default.
TEST_F(AppConfigTest, WindowRectangleIsReadForANormalOrMaximisedWindow)
{
    const struct {
        int nShowStatus;
        CWindowRect rect;
    } cases[] = {
        {0, {10, 20, 300, 400}},
        {1, {10, 20, 300, 400}},
        {2, {0, 0, 800, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nShowStatus);
        WriteFile(m_app.IniFile(), "[Application]\nShowStatus=" + std::to_string(c.nShowStatus) +
                                       "\nMainFrm_Left=10\nMainFrm_Top=20\nMainFrm_Right=300\nMainFrm_Bottom=400\n");
        // A new application in each round keeps the rectangle of the round before from hiding a
        // value that was not read.
        CPalodinApp app;
        Load(app);
        EXPECT_EQ(app.m_pConfig->m_nShowStatus, c.nShowStatus);
        EXPECT_EQ(app.m_pConfig->m_rcMainFrame, c.rect);
    }
}

// The written file is checked twice: as raw text for the format, and through a second application
// for the values. The numbers all differ, so two swapped keys could not cancel each other out.
TEST_F(AppConfigTest, RoundTripKeepsEveryWrittenValue)
{
    CPalodinApp app;
    Load(app);
    CAppConfig& c = *app.m_pConfig;
    c.m_rcMainFrame = {11, 22, 633, 544};
    c.m_nWorkareaX = 101;
    c.m_nWorkareaY = 102;
    c.m_nSubmitareaX = 103;
    c.m_nSubmitareaY = 104;
    c.m_nTemplateareaX = 105;
    c.m_nTemplateareaY = 106;
    c.m_nImpFileNamesLength = 2048;
    c.m_bShowLocalFormOnly = true;
    c.m_dtNextSyncRemind = CDateTime(2024, 3, 3, 14, 5, 9);
    app.SaveSettings();
    EXPECT_TRUE(m_prompter.Messages().empty());

    const CIniFile ini(m_app.IniFile());
    // The day has two digits and the month is a short name. The seconds are stored too, which the
    // exact comparison of the times below needs.
    EXPECT_EQ(ini.GetString("Application", "NextSyncRemind_DateTime"), "03-Mar-2024 14:05:09");
    EXPECT_EQ(ini.GetString("Option", "ShowLocalFormOnly"), "1");
    // The database type was not changed in this test, but saving writes it all the same.
    EXPECT_EQ(ini.GetString("Database", "Type"), "Access_2000");

    CPalodinApp again;
    Load(again);
    const CAppConfig& r = *again.m_pConfig;
    EXPECT_EQ(r.m_rcMainFrame, c.m_rcMainFrame);
    EXPECT_EQ((std::vector<int>{r.m_nWorkareaX, r.m_nWorkareaY, r.m_nSubmitareaX, r.m_nSubmitareaY, r.m_nTemplateareaX,
                                r.m_nTemplateareaY, r.m_nImpFileNamesLength}),
              (std::vector<int>{101, 102, 103, 104, 105, 106, 2048}));
    EXPECT_TRUE(r.m_bShowLocalFormOnly);
    EXPECT_EQ(r.m_dtNextSyncRemind, c.m_dtNextSyncRemind);
}

TEST_F(AppConfigTest, MinimisedCloseWritesNoWindowRectangle)
{
    CPalodinApp app;
    Load(app);
    // Status 2 stands for a minimised window. Its rectangle of 5, 5, 500, 500 is set so that it
    // would be seen in the file if it were saved.
    app.m_pConfig->m_nShowStatus = 2;
    app.m_pConfig->m_rcMainFrame = {5, 5, 500, 500};
    app.SaveSettings();
    const CIniFile ini(m_app.IniFile());
    EXPECT_EQ(ini.GetString("Application", "ShowStatus"), "2");
    // The raw value tells a missing key from an empty one; the keys must be absent, not blank.
    for (const char* key : {"MainFrm_Left", "MainFrm_Top", "MainFrm_Right", "MainFrm_Bottom"})
        EXPECT_FALSE(ini.GetRawValue("Application", key).has_value()) << key;

    CPalodinApp again;
    Load(again);
    EXPECT_EQ(again.m_pConfig->m_rcMainFrame, (CWindowRect{0, 0, 800, 600}));
}

TEST_F(AppConfigTest, UnwritableIniShowsE8072Once)
{
    CPalodinApp app;
    // Loading comes first, while the ini file is still a file, so that saving is the step that
    // fails.
    Load(app);
    // A folder in the ini file's place cannot be replaced by a file.
    std::filesystem::remove(m_app.IniFile());
    std::filesystem::create_directory(m_app.IniFile());
    app.SaveSettings();
    // Comparing the whole list proves that there is a single message, although saving has many
    // values to write.
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8072 - Unable to write into configuration file."});
}

} // namespace
