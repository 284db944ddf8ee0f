// The login: dialog, request against the service double, shared login state.

#include "ClientConnect.h"
#include "LVSDK.h"
#include "LoginRequest.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "ServiceDouble.h"
#include "TestSupport.h"
#include "WidgetPicture.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The fixture registers this password for ALICE; it holds only letters and a digit, for tests in
// which escaping plays no part.
constexpr char kAlicePassword[] = "Wonder1and";
// "&", "=", "%", "+", "#" and the blank have a meaning in a form body or a URL, so a value sent
// without escaping would arrive cut or changed and Bob's login would be refused.
constexpr char kBobPassword[] = "p&ss=w%rd+ #";

// Controls are found by object name, which is the decimal id: 1194 is the user id and 1190 the
// password. findChild() gives null for an id the dialog lacks, and callers rely on the control
// being there.
QLineEdit* Edit(QDialog& dlg, int id)
{
    return dlg.findChild<QLineEdit*>(QString::number(id));
}

QPushButton* Button(QDialog& dlg, const char* id)
{
    return dlg.findChild<QPushButton*>(QString::fromLatin1(id));
}

// Types the values and presses OK; the dialog's result afterwards.
int Submit(QDialog& dlg, const QString& user, const QString& password)
{
    Edit(dlg, 1194)->setText(user);
    Edit(dlg, 1190)->setText(password);
    // click() runs directly connected slots before it returns, so the login attempt is over when
    // result() is read. A dialog that is still open also reports Rejected, which is why the
    // refusal tests check isVisible() as well.
    Button(dlg, "1")->click();
    return dlg.result();
}

// Gives a loopback port on which nothing listens. The zeroed address leaves the port at 0, so
// bind() lets the system choose a free one, and getsockname() reads it back. After the close a
// connection to that port is expected to fail, which the transport failure case needs.
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // getsockname() takes the buffer's size from here and writes the real length back, so it must
    // be set before the call.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Counts only the requests to the login servlet, so a test can tell how often the dialog really
// asked the service.
int LoginRequests(const CServiceDouble& service)
{
    int n = 0;
    for (const CRequestRecord& r : service.Requests())
        n += r.servlet == "QoVarnelLoginServlet" ? 1 : 0;
    return n;
}

// Each test gets its own service double and application folder, with the folder's configured
// address pointing at the service. A test queues what the user does with m_runner.Then() and then
// calls ZU_LoginToServer(), which opens the dialog and runs the queued step. The step's return
// value stands for the dialog's result, and m_prompter collects the messages shown meanwhile. The
// login state itself lives in the library, outside the fixture.
class Login : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        m_service = std::make_unique<CServiceDouble>(m_tmp.Path() / "service");
        m_service->AddUser("ALICE", kAlicePassword);
        m_service->AddUser("BOB", kBobPassword);
        ASSERT_TRUE(m_service->Start());
        // The folder stores the service's address, so the service is started first.
        m_app = std::make_unique<CFreshAppFolder>(true, m_service->BaseUrl());
        // The user id and password outlive a test and prefill the next dialog; without clearing
        // them, a test would start from its predecessor's login.
        SetLoginUserID("");
        SetLoginPassword("");
    }
    // Runs before the members are destroyed, so the connection is closed while the application
    // folder still exists.
    void TearDown() override { ZU_CloseDB(); }

public:
    std::string SharedUserId()
    {
        char user[LVSDK_USERID_SIZE] = {};
        GetLoginUserID(user);
        return user;
    }

    // Declared first and so destroyed last: the service works in a folder below it.
    CTempDir m_tmp;
    std::unique_ptr<CServiceDouble> m_service;
    std::unique_ptr<CFreshAppFolder> m_app;
    CScriptedPrompter m_prompter;
    CScriptedDialogRunner m_runner;
};

TEST_F(Login, SuccessStoresTheUserIdForEveryProcess)
{
    m_runner.Then([](QDialog& dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Server Login");
        // Position 0 means that the label begins with the server address; only the port differs
        // from run to run.
        EXPECT_EQ(dlg.findChild<QLabel*>("1296")->text().toStdString().find("http://127.0.0.1:"), 0u);
        Edit(dlg, 1194)->setText("alice");
        Edit(dlg, 1190)->setText(kAlicePassword);
        SaveWidgetPicture(dlg, "ServerLoginDlg");
        return Submit(dlg, "alice", kAlicePassword);
    });
    ASSERT_EQ(ZU_LoginToServer(1), 0);
    // The streamed text is evaluated only when the expectation fails, and then there is a first
    // message to show.
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
    EXPECT_EQ(m_runner.Dialogs(), std::vector<std::string>{"201"});
    EXPECT_EQ(SharedUserId(), "ALICE");
    EXPECT_EQ(m_service->Requests().back().user, "ALICE");
    EXPECT_EQ(m_service->Requests().back().target, "/QoVarnelLoginServlet");

    // The probe is a process of its own, so it can print the id only if the login put it in memory
    // that processes share.
    EXPECT_EQ(RunProbe({"userid"}), "ALICE\n");
}

TEST_F(Login, NextLoginStartsFromTheLastOne)
{
    m_runner.Then([](QDialog& dlg) { return Submit(dlg, "bob", kBobPassword); });
    ASSERT_EQ(ZU_LoginToServer(1), 0) << (m_prompter.Messages().empty() ? "" : m_prompter.Texts().front());

    // The password with "&", "=", "%", "+", "#" and a blank went through as one value.
    EXPECT_EQ(m_service->Requests().back().user, "BOB");

    // The second dialog is filled from the login before it, password included, but shows the
    // password masked. Cancelling returns -1 and leaves the stored id as it was.
    m_runner.Then([](QDialog& dlg) {
        EXPECT_EQ(Edit(dlg, 1194)->text(), "BOB");
        EXPECT_EQ(Edit(dlg, 1190)->text(), kBobPassword);
        EXPECT_EQ(Edit(dlg, 1190)->echoMode(), QLineEdit::Password);
        return QDialog::Rejected;
    });
    EXPECT_EQ(ZU_LoginToServer(1), -1);
    EXPECT_EQ(SharedUserId(), "BOB");
}

TEST_F(Login, PasswordIsNeverReadableInTheSegment)
{
    m_runner.Then([](QDialog& dlg) { return Submit(dlg, "bob", kBobPassword); });
    ASSERT_EQ(ZU_LoginToServer(1), 0);

    // Linux shows shared memory objects as files below /dev/shm. The leading slash of the name has
    // to go, because joining an absolute path would replace the folder instead of extending it.
    const fs::path segment = fs::path("/dev/shm") / TestSegmentName().substr(1);
    struct stat st {};
    ASSERT_EQ(::stat(segment.c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string bytes = ReadFile(segment);
    // Finding the user id shows that these are the right bytes; in an empty or foreign file the
    // password would be absent too.
    EXPECT_NE(bytes.find("BOB"), std::string::npos);
    for (const char* fragment : {kBobPassword, "p&ss", "w%rd"})
        EXPECT_EQ(bytes.find(fragment), std::string::npos) << fragment;

    ASSERT_EQ(::stat(TestKeyFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
}

TEST_F(Login, RefusalShowsTheReplyAndKeepsTheDialogOpen)
{
    // Both attempts happen inside one dialog and one ZU_LoginToServer() call, so the messages and
    // fields of the refusal are checked here, before the second Submit() changes them.
    m_runner.Then([this](QDialog& dlg) {
        EXPECT_EQ(Submit(dlg, "alice", "wrong"), QDialog::Rejected);
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"1001 - Invalid user ID or password."});
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(Edit(dlg, 1194)->text(), "ALICE");
        EXPECT_EQ(Edit(dlg, 1190)->text(), "wrong");
        // Another try with the right password.
        return Submit(dlg, "alice", kAlicePassword);
    });
    EXPECT_EQ(ZU_LoginToServer(1), 0);
    // One request for the refused attempt and one for the accepted one.
    EXPECT_EQ(LoginRequests(*m_service), 2);
    EXPECT_EQ(SharedUserId(), "ALICE");
}

TEST_F(Login, FailuresShowTheirMessageAndLeaveTheStateAlone)
{
    struct Case {
        const char* name;
        std::function<void(Login&)> arrange;
        // A function rather than a string, because it is called after the login: the transport
        // message does not exist before the failure.
        std::function<std::string()> expected;
    };
    const std::vector<Case> cases = {
        {"transport failure",
         [](Login& t) {
             // Moves the configured address to a port without a listener, so the request fails
             // before any reply arrives.
             Sql(*t.m_app, "UPDATE ZU_System SET ITEM_VALUE=? WHERE ITEM='UD_SERVER_INFO_WITHPROTOCOL'",
                 {"http://127.0.0.1:" + std::to_string(FreePort())});
         },
         [] { return CClientConnect::m_strErrorMessage; }},
        {"malformed reply", [](Login& t) { ASSERT_TRUE(t.m_service->SetFaults("QoVarnelLoginServlet * malformed")); },
         [] { return std::string("E8053 - Failed to load ZU_Error.xml !"); }},
        {"error reply", [](Login& t) { ASSERT_TRUE(t.m_service->SetFaults("QoVarnelLoginServlet * error 500 17 Denied")); },
         [] { return std::string("17 - Denied"); }},
        // The service's replies never declare a document type.
        {"reply that declares a document type",
         [](Login& t) {
             ASSERT_TRUE(t.m_service->SetFaults("QoVarnelLoginServlet * reply <!DOCTYPE zuroot><zuroot><success/></zuroot>"));
         },
         [] { return std::string("E8053 - Failed to load ZU_Error.xml !"); }},
        {"error reply behind a document type",
         [](Login& t) {
             // The description is just a reference to the declared entity. If the document type
             // were accepted, the message would read "17 - Denied"; the expected load failure
             // shows that the reply is dropped as a whole.
             ASSERT_TRUE(t.m_service->SetFaults("QoVarnelLoginServlet * reply <!DOCTYPE zuroot [<!ENTITY d \"Denied\">]>"
                                                "<zuroot><error><code>17</code><description>&d;</description></error>"
                                                "</zuroot>"));
         },
         [] { return std::string("E8053 - Failed to load ZU_Error.xml !"); }},
        // A reply that says yes and runs on far past what a login's reply carries.
        {"oversized reply",
         [](Login& t) { ASSERT_TRUE(t.m_service->SetFaults("QoVarnelLoginServlet * large 1000000")); },
         [this] {
             return "Unable to get a reply from server \"" + m_service->BaseUrl() +
                    "\": the reply is larger than 65536 bytes.";
         }},
        {"empty user id", [](Login&) {}, [] { return std::string("E8100 - You have entered an invalid User ID."); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker that no case types: after the failure it tells an untouched id from one that
        // was cleared or replaced by "ALICE".
        SetLoginUserID("BEFORE");
        m_service->ClearFaults();
        // Undoes the address change of the transport failure case, so that the later cases reach
        // the service again.
        Sql(*m_app, "UPDATE ZU_System SET ITEM_VALUE=? WHERE ITEM='UD_SERVER_INFO_WITHPROTOCOL'",
            {m_service->BaseUrl()});
        m_prompter.Clear();
        // An ASSERT that fails inside arrange leaves only that function; the loop body goes on.
        c.arrange(*this);
        const bool emptyUser = std::string(c.name) == "empty user id";
        // Capturing by reference is fine here, as the step runs during the ZU_LoginToServer() call
        // below, within the same pass.
        m_runner.Then([&](QDialog& dlg) {
            EXPECT_EQ(Submit(dlg, emptyUser ? "" : "alice", kAlicePassword), QDialog::Rejected);
            EXPECT_TRUE(dlg.isVisible());
            return QDialog::Rejected;  // then Cancel
        });
        EXPECT_EQ(ZU_LoginToServer(1), -1);
        ASSERT_EQ(m_prompter.Messages().size(), 1u);
        // The transport failure is compared with m_strErrorMessage itself, so two empty texts
        // would match without this check.
        EXPECT_FALSE(m_prompter.Texts()[0].empty());
        EXPECT_EQ(m_prompter.Texts()[0], c.expected());
        EXPECT_EQ(m_prompter.Messages()[0].type, static_cast<unsigned>(MB_OK));
        EXPECT_EQ(SharedUserId(), "BEFORE");
    }
}

TEST_F(Login, NothingWrittenOutHoldsThePassword)
{
    // Everything the process writes to its standard output and error while
    // logins succeed and fail goes to a file.
    const fs::path capture = m_tmp.Path() / "capture.txt";
    const int fd = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Text still buffered belongs to the old output and must leave before the descriptors change.
    std::fflush(stdout);
    std::fflush(stderr);
    // These copies keep the original outputs alive while 1 and 2 point to the file. Redirecting
    // the descriptors also catches writes that bypass stdio.
    const int oldOut = ::dup(1);
    const int oldErr = ::dup(2);
    ::dup2(fd, 1);
    ::dup2(fd, 2);

    // Four logins follow: a wrong password, a malformed reply, a success and a stopped service.
    // The wrong password contains the real one, so the same fragments would reveal it.
    m_runner.Then([](QDialog& dlg) { return Submit(dlg, "bob", "not-" + QString(kBobPassword)); });
    ZU_LoginToServer(1);
    m_service->SetFaults("QoVarnelLoginServlet 1 malformed");
    m_runner.Then([](QDialog& dlg) { return Submit(dlg, "bob", kBobPassword); });
    ZU_LoginToServer(1);
    m_service->ClearFaults();
    m_runner.Then([](QDialog& dlg) { return Submit(dlg, "bob", kBobPassword); });
    // Only kept for now: a failed expectation would print into the capture file, so the check
    // waits until the outputs are restored.
    const int ok = ZU_LoginToServer(1);
    m_service->Stop();
    m_runner.Then([](QDialog& dlg) { return Submit(dlg, "bob", kBobPassword); });
    ZU_LoginToServer(1);

    // Pushes buffered text into the capture file; after the switch back it would go to the normal
    // output and escape the search.
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(oldOut, 1);
    ::dup2(oldErr, 2);
    ::close(oldOut);
    ::close(oldErr);
    ::close(fd);

    EXPECT_EQ(ok, 0);
    const std::string written = ReadFile(capture);
    // "p%26ss" is the form the password takes in the request body, where "&" becomes "%26".
    for (const char* fragment : {kBobPassword, "p&ss", "p%26ss"})
        EXPECT_EQ(written.find(fragment), std::string::npos) << fragment;
    for (const std::string& text : m_prompter.Texts())
        EXPECT_EQ(text.find("p&ss"), std::string::npos) << text;
}

TEST_F(Login, UserIdTurnsUpperCaseWhileTypedWithTheCaretKept)
{
    m_runner.Then([](QDialog& dlg) {
        QLineEdit* user = Edit(dlg, 1194);
        user->setText("ab");
        EXPECT_EQ(user->text(), "AB");
        // The caret stands between A and B, so "x" gives "AXB" with the caret at 2. Setting the
        // whole text anew for the upper case would move it to the end, at 3.
        user->setCursorPosition(1);
        user->insert("x");
        EXPECT_EQ(user->text(), "AXB");
        EXPECT_EQ(user->cursorPosition(), 2);
        // A negative length selects backwards from 3 to 1. Typing then replaces "XB", giving "AQ".
        user->setSelection(3, -2);  // "XB" selected, the caret before X
        user->insert("q");
        EXPECT_EQ(user->text(), "AQ");
        EXPECT_EQ(user->cursorPosition(), 2);
        return QDialog::Rejected;
    });
    EXPECT_EQ(ZU_LoginToServer(1), -1);
    EXPECT_EQ(SharedUserId(), "");
}

TEST_F(Login, EditFlagInTheLowByteDecidesWhetherTheUserIdCanBeChanged)
{
    SetLoginUserID("CAROL");
    // Only the low byte counts: 0x100 has 0 there and locks the field like 0, while 0x1FF has 0xFF
    // and frees it like 1.
    for (const auto& [flags, editable] : std::vector<std::pair<int, bool>>{{0, false}, {0x100, false}, {1, true}, {0x1FF, true}}) {
        SCOPED_TRACE(flags);
        // The copy in the capture is needed because C++17 lambdas cannot capture a structured
        // binding directly.
        m_runner.Then([editable = editable](QDialog& dlg) {
            EXPECT_EQ(Edit(dlg, 1194)->isEnabled(), editable);
            EXPECT_EQ(Edit(dlg, 1194)->text(), "CAROL");
            EXPECT_TRUE(Edit(dlg, 1190)->isEnabled());
            return QDialog::Rejected;
        });
        EXPECT_EQ(ZU_LoginToServer(flags), -1);
    }
}

TEST_F(Login, ServletPathPrefixGoesBeforeTheServlet)
{
    // Removes an existing row first, so that 'app' is the one prefix the library can find.
    Sql(*m_app, "DELETE FROM ZU_System WHERE ITEM='UD_Servlet_Info'");
    Sql(*m_app, "INSERT INTO ZU_System (ITEM, ITEM_VALUE, STATUS) VALUES ('UD_Servlet_Info', 'app', 'A')");
    m_runner.Then([](QDialog& dlg) { return Submit(dlg, "alice", kAlicePassword); });
    EXPECT_EQ(ZU_LoginToServer(1), 0);
    EXPECT_EQ(m_service->Requests().back().target, "/app/QoVarnelLoginServlet");
}

TEST_F(Login, NoServerAddressMeansNoDialog)
{
    Sql(*m_app, "DELETE FROM ZU_System WHERE ITEM='UD_SERVER_INFO_WITHPROTOCOL'");
    // No step is queued, since the call must fail before it opens a dialog, and it does so without
    // a message.
    EXPECT_EQ(ZU_LoginToServer(1), -1);
    EXPECT_TRUE(m_runner.Dialogs().empty());
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST(LoginRequestText, BodyEncodesEveryValueAndKeepsTheFields)
{
    struct Case {
        const char* user;
        const char* password;
        const char* expected;
    };
    // The last part of the body is the user id, "_" and the time, encoded as one text without a
    // field name, so "09:05:07" becomes "09%3A05%3A07". A blank becomes "%20" and a real "+"
    // becomes "%2B", which keeps the two apart.
    const Case cases[] = {
        {"ALICE", "secret", "USERID=ALICE&PASSWORD=secret&VERSION=2.4.1.0&ALICE_09%3A05%3A07"},
        {"ALICE", "", "USERID=ALICE&PASSWORD=&VERSION=2.4.1.0&ALICE_09%3A05%3A07"},
        {"A&B", "p&=%+ #", "USERID=A%26B&PASSWORD=p%26%3D%25%2B%20%23&VERSION=2.4.1.0&A%26B_09%3A05%3A07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildLoginBody(c.user, c.password, "2.4.1.0", "09:05:07"), c.expected);
    EXPECT_EQ(BuildLoginServletPath(""), "/QoVarnelLoginServlet");
    EXPECT_EQ(BuildLoginServletPath("V"), "/V/QoVarnelLoginServlet");
}

TEST(LoginRequestText, ErrorReplyReader)
{
    CScriptedPrompter prompter;
    struct Case {
        const char* reply;
        const char* expected;
    };
    // Element names match in either case. An empty description still gives "17 - ", but a missing
    // one, or another root element, gives an empty text.
    const Case cases[] = {
        {"<zuroot><error><code>17</code><description>Denied</description></error></zuroot>", "17 - Denied"},
        {"<ZUROOT><Error><CODE>17</CODE><Description>Denied</Description></Error></ZUROOT>", "17 - Denied"},
        {"<zuroot><error><code>17</code><description/></error></zuroot>", "17 - "},
        {"<zuroot><error><code>17</code></error></zuroot>", ""},
        {"<zuroot><success/></zuroot>", ""},
        {"<other><error><code>1</code><description>x</description></error></other>", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadLoginErrorReply(c.reply), c.expected) << c.reply;
    // An empty result without a message means the reply loaded but held no error; the replies
    // below return the same empty text but do raise a message.
    EXPECT_TRUE(prompter.Messages().empty());

    // Text that is not XML, and a reply that declares a document type (the
    // service's never do), do not load.
    const char* const unloadable[] = {
        "<zuroot><error>",
        "<!DOCTYPE zuroot><zuroot><error><code>17</code><description>Denied</description></error></zuroot>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE ZUROOT>\n<ZUROOT><error><code>9</code><description>Locked</description>"
        "</error></ZUROOT>",
        "<!DOCTYPE zuroot [<!ENTITY d \"Denied\">]><zuroot><error><code>17</code><description>&d;</description>"
        "</error></zuroot>",
    };
    for (const char* reply : unloadable) {
        prompter.Clear();
        EXPECT_EQ(ReadLoginErrorReply(reply), "") << reply;
        EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"E8053 - Failed to load ZU_Error.xml !"}) << reply;
    }
}

} // namespace
