// The document's gate to the service against the service double: the login
// through the login library's dialog, and the version check with what it
// does to the forced-update flag and to the program.
#include "AppConfig.h"
#include "FrameInterface.h"
#include "FreshAppFolder.h"
#include "LVSDK.h"
#include "PalodinDoc.h"
#include "Registry.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "ServiceDouble.h"
#include "TempDir.h"
#include "TestEnvironment.h"
#include "Utility.h"
#include "workarea/ProjectNode.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;

constexpr char kAlicePassword[] = "Wonder1and";
constexpr char kBobPassword[] = "b0b&pw";
// Compared character by character, including the line break and the two blanks after "You". It is
// expected in two places: at a login while the forced-update flag is 1, and when the version check
// refuses.
constexpr char kE8650[] = "E8650 - Unable to continue with the current process. A newer version of Varnel is available "
                          "on the server.\nYou  are required to install the latest version of Varnel.";

const CLvsdkSegment g_segment("exchange-test", CLvsdkSegment::EKeyFile::OwnFolder);

// Qt allows a single application object per process and needs it before any widget is made. The
// first test creates it, later ones find it, and it is left alive until the process ends.
void EnsureApplication()
{
    if (QApplication::instance() != nullptr)
        return;
    // Static because QApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "test_exchange";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// The dialog's controls carry their numeric id as object name: 1194 is the user field, 1190 the
// password field and "1" the OK button. An unknown id gives a null pointer, which the callers here
// would dereference.
QLineEdit* Edit(QDialog& dlg, int id)
{
    return dlg.findChild<QLineEdit*>(QString::number(id));
}

// Types the values and presses OK; the dialog's result afterwards.
int Submit(QDialog& dlg, const QString& user, const QString& password)
{
    Edit(dlg, 1194)->setText(user);
    Edit(dlg, 1190)->setText(password);
    // The click runs the dialog's handler before it returns, so the login has already been tried
    // when the result is read. After a failed login the dialog stays open and its result is still
    // Rejected.
    dlg.findChild<QPushButton*>("1")->click();
    return dlg.result();
}

// Stands in for the main window and writes down, in order, the calls the version check can cause:
// wait message, its removal, and closing. Everything else does nothing.
class CFrameRecord : public CMainFrameInterface {
public:
    void FillShortcutBar() override {}
    void CreateToolBars() override {}
    void PruneMenus() override {}
    void ShowWaitMessage(const std::string& text) override { m_calls.push_back("wait: " + text); }
    void HideWaitMessage() override { m_calls.push_back("wait hidden"); }
    void ShowFrame(int, const QRect&) override {}
    void ActivateFrame() override {}
    CAreaTreeInterface* GetAreaTree(int) override { return nullptr; }
    void ShowManual(const std::string&) override {}
    void CloseHelpWindows() override {}
    void CloseFrame() override { m_calls.push_back("closed"); }
    std::vector<std::string> m_calls;
};

class ServerGate : public ::testing::Test {
protected:
    // The order matters: the service must run before the application folder is made with its URL,
    // and the folder must exist before its path goes into the configuration the document is built
    // from. If an assertion stops this halfway, the test body is skipped but TearDown still runs.
    void SetUp() override
    {
        EnsureApplication();
        m_service = std::make_unique<CServiceDouble>(m_tmp.Path() / "service");
        m_service->AddUser("ALICE", kAlicePassword);
        m_service->AddUser("BOB", kBobPassword);
        ASSERT_TRUE(m_service->Start());
        m_app = std::make_unique<CFreshAppFolder>(true, m_service->BaseUrl());
        m_config.m_strAppPath = m_app->Path().string();
        m_pDoc = std::make_unique<CPalodinDoc>(m_config);
        SetWorkDocument(m_pDoc.get());
        ASSERT_TRUE(m_pDoc->OnNewDocument());
        m_pDoc->SetMainFrame(&m_frame);
        // Reads m_now at every call, so a test moves the time by assigning to that member.
        m_pDoc->SetClock([this] { return m_now; });
        // The login library keeps its user and password outside the document, so an earlier test
        // could otherwise leave its user behind.
        SetLoginUserID("");
        SetLoginPassword("");
    }
    void TearDown() override
    {
        // Withdrawn before the document is destroyed, so that the global pointer never refers to a
        // deleted one. The document in turn goes before the frame it was given.
        SetWorkDocument(nullptr);
        m_pDoc.reset();
        ZU_CloseDB();
    }

public:
    // These helpers are public because the tables' functions reach them through a ServerGate
    // reference, and a test's derived class may not use protected members that way. The value is
    // written straight to the registry file, behind the document's back.
    void SetFlag(unsigned value) { CRegistry(m_app->RegistryFile()).SetDword(VARNEL_REG_KEY, "OUTOFDATEFLAG", value); }
    std::string LibraryUser()
    {
        char user[LVSDK_USERID_SIZE] = {};
        GetLoginUserID(user);
        return user;
    }
    // Counts from the start of the service, so tests compare two readings instead of expecting a
    // fixed number.
    int LoginRequests() const
    {
        int n = 0;
        for (const CRequestRecord& r : m_service->Requests())
            n += r.servlet == "QoVarnelLoginServlet" ? 1 : 0;
        return n;
    }
    void LogInAsAlice()
    {
        m_runner.Then([](QDialog& dlg) { return Submit(dlg, "alice", kAlicePassword); });
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(m_pDoc->EnsureServerLogin(true, ""));
        m_prompter.Clear();
    }

    CTempDir m_tmp;
    std::unique_ptr<CServiceDouble> m_service;
    std::unique_ptr<CFreshAppFolder> m_app;
    // The document keeps using this object, so a setting changed after SetUp still takes effect.
    CAppConfig m_config;
    std::unique_ptr<CPalodinDoc> m_pDoc;
    CFrameRecord m_frame;
    CScriptedPrompter m_prompter;
    CScriptedDialogRunner m_runner;
    CDateTime m_now{2026, 5, 10, 12, 0, 0};
};

// A correct password isn't enough: when a user is asked for, the login must be that user's. Bob
// logs in properly in the last row and is still refused, because alice was wanted. Case doesn't
// matter, as "alice" is met by ALICE.
TEST_F(ServerGate, LoginSucceedsOnlyForTheUserItWasAskedFor)
{
    struct Case {
        const char* name;
        std::function<void(ServerGate&)> arrange;
        std::string userId;                       // "" for an ordinary login
        std::function<int(QDialog&)> dialog;      // nullptr: no dialog may show
        bool bLoggedIn;
        std::string message;                      // the first message, if any
    };
    const auto cancel = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
    // The attempt must fail by itself first; only then is the dialog given up, as a user would
    // cancel it.
    const auto aliceThenCancel = [](QDialog& dlg) {
        EXPECT_EQ(Submit(dlg, "alice", kAlicePassword), QDialog::Rejected);  // stays open after the failure
        return static_cast<int>(QDialog::Rejected);
    };
    const std::vector<Case> cases = {
        {"OK", [](ServerGate&) {}, "", [](QDialog& dlg) { return Submit(dlg, "alice", kAlicePassword); }, true, ""},
        {"cancelled", [](ServerGate&) {}, "", cancel, false, ""},
        {"wrong password",
         [](ServerGate&) {},
         "",
         [](QDialog& dlg) {
             EXPECT_EQ(Submit(dlg, "alice", "wrong"), QDialog::Rejected);
             return static_cast<int>(QDialog::Rejected);
         },
         false, "1001 - Invalid user ID or password."},
        {"malformed reply", [](ServerGate& t) { t.m_service->SetFaults("QoVarnelLoginServlet * malformed"); }, "",
         aliceThenCancel, false, "E8053 - Failed to load ZU_Error.xml !"},
        {"dropped connection", [](ServerGate& t) { t.m_service->SetFaults("QoVarnelLoginServlet * drop"); }, "",
         aliceThenCancel, false, ""},
        {"forced-update flag 1", [](ServerGate& t) { t.SetFlag(1); }, "", nullptr, false, kE8650},
        {"resumed user fixed with an empty password",
         [](ServerGate&) {
             // The library remembers BOB while alice is asked for. The dialog must then show her
             // name locked and an empty password, not offer Bob's.
             SetLoginUserID("BOB");
             SetLoginPassword(kBobPassword);
         },
         "alice",
         [](QDialog& dlg) {
             EXPECT_FALSE(Edit(dlg, 1194)->isEnabled());
             EXPECT_EQ(Edit(dlg, 1194)->text().toUpper(), "ALICE");
             EXPECT_EQ(Edit(dlg, 1190)->text(), "");
             Edit(dlg, 1190)->setText(kAlicePassword);
             dlg.findChild<QPushButton*>("1")->click();
             return dlg.result();
         },
         true, ""},
        {"resumed user already the last one keeps the password",
         [](ServerGate&) {
             // Here the remembered user is the one asked for, so the stored password is filled in
             // and pressing OK is enough.
             SetLoginUserID("ALICE");
             SetLoginPassword(kAlicePassword);
         },
         "alice",
         [](QDialog& dlg) {
             EXPECT_EQ(Edit(dlg, 1190)->text(), kAlicePassword);
             dlg.findChild<QPushButton*>("1")->click();
             return dlg.result();
         },
         true, ""},
        {"another user refused", [](ServerGate&) {}, "alice",
         [](QDialog& dlg) { return Submit(dlg, "bob", kBobPassword); }, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so everything an earlier row may have left is reset first.
        // The row's own arrangement comes after this, since it overrides some of these values.
        SetFlag(0);
        m_service->ClearFaults();
        SetLoginUserID("");
        SetLoginPassword("");
        m_pDoc->m_bLoggedIn = true;  // an older login never stands against bForce
        m_pDoc->m_strLoginUserId.clear();
        m_prompter.Clear();
        c.arrange(*this);
        // The runner keeps the dialogs of all rows, so only the increase belongs to this one.
        const std::size_t dialogsBefore = m_runner.Dialogs().size();
        if (c.dialog)
            m_runner.Then(c.dialog);
        EXPECT_EQ(m_pDoc->EnsureServerLogin(true, c.userId), c.bLoggedIn);
        // It was set to true above, so a false here proves that a failed login also ends the older
        // one.
        EXPECT_EQ(m_pDoc->m_bLoggedIn, c.bLoggedIn);
        EXPECT_EQ(m_runner.Dialogs().size() - dialogsBefore, c.dialog ? 1u : 0u);
        if (c.bLoggedIn) {
            EXPECT_EQ(m_pDoc->m_strLoginUserId, "ALICE");
        }
        // An empty message means the row makes no claim about messages, not that none was shown.
        if (!c.message.empty()) {
            ASSERT_FALSE(m_prompter.Texts().empty());
            EXPECT_EQ(m_prompter.Texts().front(), c.message);
        }
    }
}

// The login is made at 12:00:00 with a limit of 60 minutes. After 59 * 60 + 59 = 3599 seconds it
// still stands and no request goes out; at 3600 seconds it has expired. The limit itself is thus
// already too old.
TEST_F(ServerGate, AYoungLoginStandsOnlyWithoutForce)
{
    LogInAsAlice();
    const int nRequests = LoginRequests();
    m_config.m_nReloginMinutes = 60;
    m_now = m_now.AddSeconds(59 * 60 + 59);
    EXPECT_TRUE(m_pDoc->EnsureServerLogin(false, ""));
    EXPECT_EQ(LoginRequests(), nRequests);
    m_now = m_now.AddSeconds(1);  // an hour: logged in again
    m_runner.Then([](QDialog& dlg) { return Submit(dlg, "alice", kAlicePassword); });
    EXPECT_TRUE(m_pDoc->EnsureServerLogin(false, ""));
    EXPECT_EQ(LoginRequests(), nRequests + 1);
    // Every server operation forces the dialog.
    m_runner.Then([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    EXPECT_FALSE(m_pDoc->EnsureServerLogin(true, ""));
    // Cancelling a forced dialog costs the user the login that was valid a moment before.
    EXPECT_FALSE(m_pDoc->m_bLoggedIn);
}

TEST_F(ServerGate, MissingInstallationRefusesTheLogin)
{
    // Copied into a string because setenv may invalidate the pointer getenv returned. The variable
    // must be set at this point.
    const std::string registry = std::getenv("VARNEL_REGISTRY");
    const fs::path empty = m_tmp.Path() / "empty.ini";
    WriteFile(empty, "");
    setenv("VARNEL_REGISTRY", empty.c_str(), 1);
    EXPECT_FALSE(m_pDoc->EnsureServerLogin(true, ""));
    // Put back for the tests that follow. The check before it is an EXPECT, which doesn't leave
    // the test, so this line is reached even when that check fails.
    setenv("VARNEL_REGISTRY", registry.c_str(), 1);
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8070 - Application has not been installed successfully."});
    EXPECT_TRUE(m_runner.Dialogs().empty());
}

// Each row is run through both entry points: CheckApplicationVersion gives the result and stores
// the flag, PassVersionCheck also closes the program on a refusal. A refusal needs both answers,
// incompatible and upgrade: N with Y stores 1, Y with Y stores 2 and goes on, and N with N is
// accepted with 0. A failed request leaves the flag at 0, even if compatibility N had arrived.
TEST_F(ServerGate, VersionReplies)
{
    LogInAsAlice();
    struct Case {
        const char* name;
        const char* faults;  // nullptr: the double's version reply below
        const char* compatibility;
        const char* upgrade;
        EVersionCheck result;
        int nFlag;
        bool bClosed;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"compatible, no upgrade", nullptr, "Y", "N", EVersionCheck::Accepted, 0, false, nullptr},
        {"compatible in lower case", nullptr, "y", "n", EVersionCheck::Accepted, 0, false, nullptr},
        {"compatible upgrade", nullptr, "Y", "Y", EVersionCheck::Accepted, 2, false, nullptr},
        {"refused", nullptr, "N", "Y", EVersionCheck::Refused, 1, true, kE8650},
        {"not compatible without an upgrade", nullptr, "N", "N", EVersionCheck::Accepted, 0, false, nullptr},
        {"no upgrade flag", "QoApplicationVersionSyncServlet * reply <zuroot><compatibility>N</compatibility></zuroot>",
         "", "", EVersionCheck::RequestFailed, 0, false, "Invalid ZU_ApplicationSyncRespond.xml"},
        {"failed request", "QoApplicationVersionSyncServlet * drop", "", "", EVersionCheck::RequestFailed, 0, false,
         nullptr},
        {"error reply", "QoApplicationVersionSyncServlet * error 200 17 Denied", "", "", EVersionCheck::RequestFailed, 0,
         false, "17 - Denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_service->ClearFaults();
        if (c.faults != nullptr) {
            ASSERT_TRUE(m_service->SetFaults(c.faults));
        } else {
            m_service->SetVersionReply(c.compatibility, c.upgrade);
        }
        // The row before may have left 1 or 2, so the value read below must come from this call.
        SetFlag(0);
        m_frame.m_calls.clear();
        EXPECT_EQ(m_pDoc->CheckApplicationVersion(), c.result);
        EXPECT_EQ(GetOutOfDateFlag(), c.nFlag);
        // Compared whole: the wait message goes away after a failed request too, and this call
        // doesn't close the program even when it refuses.
        EXPECT_EQ(m_frame.m_calls, (std::vector<std::string>{
                                       "wait: Checking Varnel application version information\nPlease wait...",
                                       "wait hidden"}));

        // The runs' check: the program closes only on a refusal.
        SetFlag(0);
        // The double isn't arranged anew, so the second call meets the same reply as the first.
        m_frame.m_calls.clear();
        m_prompter.Clear();
        EXPECT_EQ(m_pDoc->PassVersionCheck(), c.result == EVersionCheck::Accepted);
        // A failed request stops the run as well, but the program stays open.
        EXPECT_EQ(std::count(m_frame.m_calls.begin(), m_frame.m_calls.end(), "closed"), c.bClosed ? 1 : 0);
        if (c.message != nullptr) {
            ASSERT_FALSE(m_prompter.Texts().empty());
            EXPECT_EQ(m_prompter.Texts().back(), c.message);
        }
    }
    // After a refusal every login refuses at once.
    SetFlag(1);
    // No dialog is scripted here, since the flag must refuse before one would show.
    EXPECT_FALSE(m_pDoc->EnsureServerLogin(true, ""));
}

}  // namespace
