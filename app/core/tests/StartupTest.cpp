// The start sequence of the application object, without windows: the
// forced-update gate, the registry, the document, and what the frame is asked.
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Compared as a whole with the message shown, so the double space after "You" is part of the
// expected text.
const char kE8650[] = "E8650 - Unable to continue with the current process. A newer version of Varnel is available "
                      "on the server.\nYou  are required to install the latest version of Varnel.";
const char kE8651[] = "E8651 - A newer version of Varnel is available on server!\nPlease log on to Morvik Zus website "
                      "to download the latest version of Varnel. \nDo you want to download now?";

// Gives each test a fresh installation and records what start-up shows, opens and asks of the
// frame. Members are built in the order they are declared and destroyed in reverse, so the
// installation folder is there before the login library is loaded and outlasts the other members.
class StartupTest : public ::testing::Test {
protected:
    // Starts an application object with a recording frame.
    bool Start(CPalodinApp& app)
    {
        // The application receives ownership of the frame, and m_pFrame only looks at it, so it
        // may be read only while the application still holds the frame. It stays null when
        // start-up ends before a frame is asked for, which the test of flag 1 uses.
        app.SetFrameFactory([this](CPalodinApp&, CPalodinDoc&) {
            auto frame = std::make_unique<CRecordingFrame>();
            m_pFrame = frame.get();
            return frame;
        });
        return app.InitInstance();
    }

    CFreshAppFolder m_app{true, "http://127.0.0.1:8089"};
    CLoginLibrary m_lvsdk;
    CScriptedPrompter m_prompter;
    CRecordingDesktop m_desktop;
    CRecordingFrame* m_pFrame = nullptr;
};

// The plain path through start-up, against which the failing cases below can be read: no message,
// a document, settings filled from registry and database, and a frame completed in a fixed order.
TEST_F(StartupTest, StartsOnAFreshFolderAndCompletesTheFrame)
{
    CPalodinApp app;
    ASSERT_TRUE(Start(app));
    EXPECT_TRUE(m_prompter.Messages().empty());
    ASSERT_NE(app.GetDocument(), nullptr);
    EXPECT_EQ(app.m_pConfig->m_strAppPath, m_app.Path().string());
    EXPECT_EQ(app.m_pConfig->m_strServerInfo, "http://127.0.0.1:8089");
    // The document completes the frame once the settings are known, then the
    // window is shown at the default rectangle.
    const std::vector<std::string> expected = {"FillShortcutBar", "CreateToolBars", "PruneMenus", "ShowFrame"};
    // The whole list is compared, so a step that is added, repeated or moved fails here. ShowFrame
    // has to stay last, or the user would see an unfinished window.
    EXPECT_EQ(m_pFrame->m_calls, expected);
    EXPECT_EQ(m_pFrame->m_nShowStatus, 0);
    EXPECT_EQ(m_pFrame->m_rcShown, QRect(0, 0, 800, 600));
    EXPECT_EQ(app.ExitInstance(), 0);
    // ExitInstance releases the settings and clears the pointer, so m_pConfig must not be used
    // after it.
    EXPECT_EQ(app.m_pConfig, nullptr);
}

TEST_F(StartupTest, MissingRegistryEndsWithE8070AndAnErrorCode)
{
    std::filesystem::remove(m_app.RegistryFile());
    CPalodinApp app;
    EXPECT_FALSE(Start(app));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8070 - Application has not been installed successfully."});
    EXPECT_NE(app.GetExitCode(), 0);
    EXPECT_EQ(app.GetDocument(), nullptr);
    // The failure must reach the caller: ExitInstance hands on a nonzero code after a failed
    // start, where a normal run gives 0.
    EXPECT_NE(app.ExitInstance(), 0);
}

TEST_F(StartupTest, MissingPathValueEndsWithE8071)
{
    CRegistry registry(m_app.RegistryFile());
    std::filesystem::remove(m_app.RegistryFile());
    // Writes a new registry that has the program's key but no Path value, which separates this
    // case from the missing registry and its E8070.
    registry.CreateKey(VARNEL_REG_KEY);
    CPalodinApp app;
    EXPECT_FALSE(Start(app));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8071 - Unable to locate Application Path key in registry."});
    EXPECT_NE(app.GetExitCode(), 0);
}

// A Path that did not fit the program's buffer, or an empty one, is no path:
// start-up ends with E8071 instead of going on with another folder. The
// login library reads the value by the same rule on every length.
TEST_F(StartupTest, PathThatDoesNotFitOrIsEmptyEndsWithE8071)
{
    const std::string base = m_app.Path().string() + "/";
    struct Case {
        std::size_t length;
        // The limit lies between 254, the longest path accepted, and 255, the shortest refused for
        // its length.
        bool accepted;
    } cases[] = {{0, false}, {1, true}, {254, true}, {255, false}, {256, false}, {400, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // Appending 400 letters makes the text long enough to be cut to each length in the table.
        // Most of the results name folders that do not exist, and ReadAppPath still accepts them,
        // as it judges only the value.
        std::string path = c.length == 0 ? std::string() : (base + std::string(400, 'p')).substr(0, c.length);
        CRegistry(m_app.RegistryFile()).SetString(VARNEL_REG_KEY, VARNEL_REG_PATH, path);
        m_prompter.Clear();
        CPalodinApp app;
        // Calls this one step of start-up directly, so the result does not depend on a database or
        // a document being found under the made-up path.
        EXPECT_EQ(app.ReadAppPath(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(app.m_pConfig->m_strAppPath, path);
            EXPECT_TRUE(m_prompter.Messages().empty());
        } else {
            EXPECT_EQ(m_prompter.Texts(),
                      std::vector<std::string>{"E8071 - Unable to locate Application Path key in registry."});
        }
        // The login library's own reading agrees.
        ASSERT_TRUE(m_lvsdk.Loaded());
        std::string lvPath;
        // GetPath gives 0 on success. The library and the program must agree on each length, or
        // one would work with a folder the other refuses.
        EXPECT_EQ(m_lvsdk.GetPath(lvPath) == 0, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(lvPath, path);
        }
    }
}

TEST_F(StartupTest, FlagOneShowsE8650OpensTheWebSiteAndEnds)
{
    SetRegistryDword(m_app, VARNEL_REG_OUTOFDATEFLAG, 1);
    CPalodinApp app;
    EXPECT_FALSE(Start(app));
    ASSERT_EQ(m_prompter.Messages().size(), 1u);
    EXPECT_EQ(m_prompter.Messages()[0].text, kE8650);
    EXPECT_EQ(m_desktop.m_urls, std::vector<std::string>{"http://127.0.0.1:8089"});
    // The gate comes before the frame is created, so no window can appear when the update is
    // forced.
    EXPECT_EQ(m_pFrame, nullptr);
    EXPECT_NE(app.GetExitCode(), 0);
}

TEST_F(StartupTest, FlagTwoAsksAndNoGoesOnEveryTime)
{
    SetRegistryDword(m_app, VARNEL_REG_OUTOFDATEFLAG, 2);
    // The second run shows that the answer No is not remembered: with the flag still at 2 the
    // question comes again.
    for (int run = 0; run < 2; ++run) {
        m_prompter.Clear();
        // The answer is queued before Start, because the question is asked inside it.
        m_prompter.Answer(IDNO);
        CPalodinApp app;
        EXPECT_TRUE(Start(app));
        ASSERT_EQ(m_prompter.Messages().size(), 1u);
        EXPECT_EQ(m_prompter.Messages()[0].text, kE8651);
        EXPECT_EQ(m_prompter.Messages()[0].type, unsigned(MB_YESNO | MB_ICONQUESTION));
        app.ExitInstance();
    }
    EXPECT_TRUE(m_desktop.m_urls.empty());
}

TEST_F(StartupTest, FlagTwoYesOpensTheWebSiteAndEndsWithoutError)
{
    SetRegistryDword(m_app, VARNEL_REG_OUTOFDATEFLAG, 2);
    m_prompter.Answer(IDYES);
    CPalodinApp app;
    EXPECT_FALSE(Start(app));
    EXPECT_EQ(m_desktop.m_urls, std::vector<std::string>{"http://127.0.0.1:8089"});
    // Leaving to fetch the update is the user's choice, so InitInstance returns false but the exit
    // code is 0. With flag 1 the code is nonzero.
    EXPECT_EQ(app.GetExitCode(), 0);
}

TEST_F(StartupTest, OtherFlagValuesStartNormally)
{
    // Only 1 and 2 have a meaning for the gate; 0 and unknown numbers let the program start
    // without a message.
    for (unsigned flag : {0u, 3u, 100u}) {
        SetRegistryDword(m_app, VARNEL_REG_OUTOFDATEFLAG, flag);
        CPalodinApp app;
        EXPECT_TRUE(Start(app)) << flag;
        app.ExitInstance();
    }
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(StartupTest, WebSiteIsOpenedOnlyForAWebAddress)
{
    // Puts a file address where the service address is stored. The forced end and its message must
    // remain, but nothing may be handed to the desktop to open.
    ExecSql(m_app, "UPDATE ZU_System SET ITEM_VALUE=? WHERE ITEM='UD_SERVER_INFO_WITHPROTOCOL'", {"file:///etc/passwd"});
    SetRegistryDword(m_app, VARNEL_REG_OUTOFDATEFLAG, 1);
    CPalodinApp app;
    EXPECT_FALSE(Start(app));
    EXPECT_TRUE(m_prompter.Saw("E8650"));
    EXPECT_TRUE(m_desktop.m_urls.empty());
}

TEST_F(StartupTest, MissingDatabaseShowsTheDatabaseErrorAndEnds)
{
    std::filesystem::remove(m_app.Database());
    CPalodinApp app;
    EXPECT_FALSE(Start(app));
    // Only the number of messages is pinned, not the wording: one failure must not be reported
    // twice.
    EXPECT_EQ(m_prompter.Messages().size(), 1u);
    EXPECT_EQ(app.GetDocument(), nullptr);
    EXPECT_NE(app.GetExitCode(), 0);
}

TEST_F(StartupTest, UnlistedUserEndsWithE8074)
{
    // A single row naming another user is enough to shut the current user out; with the table as
    // delivered the same start succeeds.
    ExecSql(m_app, "INSERT INTO ZU_UserAccount (USER_ID) VALUES (?)", {"SOMEBODY_ELSE_ENTIRELY"});
    CPalodinApp app;
    EXPECT_FALSE(Start(app));
    EXPECT_EQ(m_prompter.Texts(),
              std::vector<std::string>{"E8074 - Illegal user account. This user is not allowed to access the Application."});
    EXPECT_NE(app.GetExitCode(), 0);
}

TEST_F(StartupTest, ListedUserInCapitalsIsAdmitted)
{
    std::string upper = CPalodinDoc::GetOsUserName();
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold for letters outside ASCII.
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The current user stands second, so the check has to look beyond the first row, and the
    // capitals show that it ignores case.
    ExecSql(m_app, "INSERT INTO ZU_UserAccount (USER_ID) VALUES (?), (?)", {"SOMEBODY_ELSE", upper});
    CPalodinApp app;
    EXPECT_TRUE(Start(app));
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(StartupTest, MaximisedWindowIsShownMaximised)
{
    // Replaces the settings file before the start; ShowStatus=1 must reach the frame unchanged,
    // where the default is 0.
    WriteFile(m_app.IniFile(), "[Database]\nType=Access_2000\n[Application]\nShowStatus=1\nMainFrm_Left=5\n");
    CPalodinApp app;
    ASSERT_TRUE(Start(app));
    EXPECT_EQ(m_pFrame->m_nShowStatus, 1);
}

TEST_F(StartupTest, HelpPagesAreFoundInBinOrWhereTheCodeFileTableSays)
{
    ExecSql(m_app, "INSERT INTO ZU_CodeFile (ID, FILE_NAME, LOCATION, STATUS) VALUES (1, ?, ?, 'A')",
            {"Varnel_UserManual.chm", "Manual"});
    // Registers itself as the workspace's dialogs while it lives, so it must be there before the
    // menu handlers below are called.
    CRecordingDialogs dialogs;
    CPalodinApp app;
    ASSERT_TRUE(Start(app));
    app.OnAppAbout();
    app.OnSupport();
    app.OnHelpTopics();
    const std::string root = m_app.Path().string();
    EXPECT_EQ(dialogs.m_pages,
              (std::vector<std::string>{"About " + root + "/BIN/HelpAbout.html", "Support " + root + "/BIN/HelpSupport.html"}));
    // The table gives the folder Manual and a .chm name, and the page shown is the .html file of
    // the same base name in that folder. The last call is checked because the frame has already
    // recorded the steps of start-up.
    EXPECT_EQ(m_pFrame->m_calls.back(), "ShowManual " + root + "/Manual/Varnel_UserManual.html");
    app.ExitInstance();
}

TEST_F(StartupTest, DocumentIsGoneAfterItCloses)
{
    CPalodinApp app;
    ASSERT_TRUE(Start(app));
    CPalodinDoc* pDoc = app.GetDocument();
    ASSERT_NE(pDoc, nullptr);
    // Afterwards the application no longer knows the document, so code that needs it must ask
    // GetDocument again and allow for null.
    pDoc->OnCloseDocument();
    EXPECT_EQ(app.GetDocument(), nullptr);
}

} // namespace
