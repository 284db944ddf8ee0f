/*
 * Drives a CServiceDouble over real HTTP on the loopback address and checks its replies, its
 * outcome records and the files it leaves in its state folder. The fixture starts a fresh service
 * in a temporary folder for each test. Login stores the session cookie that the later requests of
 * a test send, and submissions run from a number through uploads to the workflow start. Faults are
 * set on the service object or through a file it reads, and show up in what the client receives.
 * One test instead runs the double as a separate program, and another talks to it over a bare
 * socket.
 */
#include "KpzTestSupport.h"
#include "ServiceDouble.h"
#include "TempDir.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <regex>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// The spawned script and program are handed this environment, so they see the same variables as
// the tests.
extern char** environ;

namespace {

// Holds '&', '=', '%' and a blank, each of which has a meaning in form encoding or would be
// changed by it. A login succeeds only if the value is encoded here and decoded by the service
// exactly once: it travels as pw%26%3D%251%20x.
const char* kPassword = "pw&=%1 x";

// Percent-encodes each byte outside letters, digits and "-._~", so a value can't end an item
// early. A blank becomes %20 rather than '+', and "09:05:07" becomes "09%3A05%3A07".
std::string Encode(const std::string& value)
{
    std::string out;
    // The loop variable must be unsigned: a byte above 0x7F held in a signed char would be
    // negative, which std::isalnum doesn't accept and %02X would print with too many digits.
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            out += static_cast<char>(c);
        else {
            // Room for '%', two hex digits and the terminating null.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Text of the first element `name` in `xml`; "<missing>" when there is none.
std::string Text(const std::string& xml, const std::string& name)
{
    // The tags are matched literally, so an element written as <name/> or with attributes counts
    // as missing, and entities such as &amp; come back undecoded. For "<code>17</code>", a is 0
    // and b is 8, so the text is the 8 - 0 - 6 = 2 characters from position 6.
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    const size_t a = xml.find(open);
    // A missing opening tag passes npos on to b, so the one test below covers both a missing start
    // and a missing end.
    const size_t b = a == std::string::npos ? a : xml.find(close, a);
    return b == std::string::npos ? "<missing>" : xml.substr(a + open.size(), b - a - open.size());
}

// Seconds since the epoch of a date the service writes ("dd/mm/yyyy hh:mm:ss",
// local time); -1 when the text is not one.
std::time_t ServiceTime(const std::string& text)
{
    std::tm tm {};
    const char* end = strptime(text.c_str(), "%d/%m/%Y %H:%M:%S", &tm);
    // strptime returns where it stopped reading. Anything left over, such as text after the
    // seconds, makes the date invalid, and so does "<missing>" from Text.
    if (end == nullptr || *end != '\0')
        return -1;
    // Lets mktime work out whether daylight saving applies on that date. The zero from the
    // initialiser would claim standard time and shift summer dates by an hour.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// The value of a switch among the ZU_System rows of a code-table file;
// "<missing>" when no row names it.
std::string SwitchValue(const std::string& xml, const std::string& item)
{
    // ITEM_VALUE must be the column right after ITEM, with nothing but white space between. The
    // item goes into the pattern unescaped, so it must not contain characters special to regular
    // expressions. An empty value yields "", which differs from "<missing>".
    const std::regex row("<column><name>ITEM</name><value>" + item +
                         "</value></column>\\s*<column><name>ITEM_VALUE</name><value>([^<]*)</value>");
    std::smatch match;
    return std::regex_search(xml, match, row) ? match[1].str() : "<missing>";
}

// Holds one running service and one session per test. The request helpers return the raw result,
// so a test can check refusals and lost replies as well as successes.
class ServiceDoubleTest : public ::testing::Test {
protected:
    // The user is known before the service starts. A failed start is a fatal failure in SetUp, so
    // the test body doesn't run against a service that isn't there.
    void SetUp() override
    {
        m_service = std::make_unique<CServiceDouble>(m_dir / "state");
        m_service->AddUser("ALICE", kPassword);
        ASSERT_TRUE(m_service->Start());
    }

    // Each request gets its own client and connection, so the session is carried by the cookie
    // alone. The ten-second read timeout turns a reply that never comes into an empty result
    // instead of a hanging test.
    std::unique_ptr<httplib::Client> Client()
    {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", m_service->Port());
        client->set_read_timeout(10, 0);
        return client;
    }

    // A relative URL as the suite builds it: prefix, servlet, items, version, user tag.
    static std::string Url(const std::string& servlet,
                           const std::vector<std::pair<std::string, std::string>>& items = {})
    {
        std::string url = "/app/" + servlet + "?";
        for (const auto& [k, v] : items)
            url += k + "=" + Encode(v) + "&";
        return url + "VERSION=2.4.1.0&ALICE_" + Encode("09:05:07");
    }

    // Leaves m_cookie alone, so a test can try logins, good or bad, without changing the session
    // its other requests use.
    httplib::Result PostLogin(const std::string& user, const std::string& password)
    {
        const std::string body = "USERID=" + Encode(user) + "&PASSWORD=" + Encode(password) +
                                 "&VERSION=2.4.1.0&" + Encode(user) + "_" + Encode("09:05:07");
        return Client()->Post("/app/QoVarnelLoginServlet", body, "application/x-www-form-urlencoded");
    }

    // Logs in and keeps the session for Get and Upload. The assertions leave just this helper, so
    // after a failure the calling test goes on with whatever m_cookie then holds.
    void Login(const std::string& user = "alice", const std::string& password = kPassword)
    {
        auto res = PostLogin(user, password);
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        const std::string cookie = res->get_header_value("Set-Cookie");
        // Keeps the name=value pair and drops the attributes: "ID=abc; Path=/" becomes "ID=abc".
        // Without a ';', find gives npos and the whole header is kept.
        m_cookie = cookie.substr(0, cookie.find(';'));
        ASSERT_FALSE(m_cookie.empty());
    }

    // Sends m_cookie as it stands. Before Login it is empty, which is how the tests make a request
    // without a session.
    httplib::Result Get(const std::string& url)
    {
        return Client()->Get(url.c_str(), httplib::Headers{{"Cookie", m_cookie}});
    }

    // fileName is the name inside the multipart body and is independent of a FILENAME item in the
    // URL, so a test can make the two disagree.
    httplib::Result Upload(const std::string& url, const std::string& fileName, const std::string& content)
    {
        httplib::MultipartFormDataItems parts = {{"file", content, fileName, "application/octet-stream"}};
        return Client()->Post(url.c_str(), httplib::Headers{{"Cookie", m_cookie}}, parts);
    }

    // Returns "" when no reply came and "<missing>" when the reply holds no number. It uses EXPECT
    // because the ASSERT macros need a function that returns void. The blank in "PRJ 1" must
    // survive encoding, which the outcome's projectRef confirms.
    std::string NewSubmission()
    {
        auto res = Get(Url("QoCreateNewSubmServlet", {{"REQTYPE", "REQSUBMNO"}, {"PROJECTREFNO", "PRJ 1"}}));
        EXPECT_TRUE(res && res->status == 200);
        return res ? Text(res->body, "submission_no") : "";
    }

    // Puts the same name into the FILENAME item and the multipart part, as the service demands.
    httplib::Result UploadFile(const std::string& number, const std::string& fileType, const std::string& fileName,
                               const std::string& content)
    {
        return Upload(Url("QoCreateNewSubmServlet", {{"REQTYPE", "UPLOADFILE"},
                                                     {"SUBMISSIONNO", number},
                                                     {"FILETYPE", fileType},
                                                     {"FILENAME", fileName}}),
                      fileName, content);
    }

    // Call it after the last upload: once a start has succeeded, a further file is answered with
    // 409. After a failed start, files can still be replaced and the call repeated.
    httplib::Result StartWorkflow(const std::string& number)
    {
        return Get(Url("QoCreateNewSubmServlet", {{"REQTYPE", "STARTWORKFLOW"}, {"SUBMISSIONNO", number}}));
    }

    // Uploads a manifest and the split set of a zip, as the submission run does.
    void UploadSplitSet(const std::string& number, const std::map<std::string, std::string>& files)
    {
        // The manifest goes first and the set follows in the map's name order. A failed assertion
        // ends this helper but not the test that called it.
        auto res = UploadFile(number, "XMLFILE", "ZU_Submission.XML", "<zuroot/>");
        ASSERT_TRUE(res && res->status == 200);
        for (const auto& [name, content] : files) {
            // The run names the header with the upper-case extension.
            const bool header = name.size() > 4 && name.substr(name.size() - 4) == ".kpz";
            // Swaps the last four characters, so "X.kpz" is sent as "X.KPZ". The length check
            // above keeps substr in range and leaves a bare ".kpz" as it is.
            const std::string sent = header ? name.substr(0, name.size() - 4) + ".KPZ" : name;
            res = UploadFile(number, "DATAFILE", sent, content);
            ASSERT_TRUE(res);
            ASSERT_EQ(res->status, 200) << res->body;
        }
    }

    // Judges by the body and not by the status, because an error reply may come with status 200. A
    // request without any reply is not an error reply.
    static bool IsErrorReply(const httplib::Result& res)
    {
        return res && res->body.find("<zuroot><error><code>") != std::string::npos;
    }

    // Members are destroyed in reverse order, so the service goes before the folder it writes to.
    // Keep m_dir declared ahead of m_service.
    CTempDir m_dir;
    std::unique_ptr<CServiceDouble> m_service;
    std::string m_cookie;
};

} // namespace

// Walks from no session through refused logins and a forged cookie to a real session. The order
// matters, because the first two stages rely on m_cookie not yet holding a valid session.
TEST_F(ServiceDoubleTest, LoginIsRequiredAndChecked)
{
    // No session: every servlet but the login answers an error reply.
    auto res = Get(Url("QoApplicationVersionSyncServlet"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
    EXPECT_EQ(Text(res->body, "code"), "1002");

    // A wrong password, an unknown user and empty values must get the same description, so the
    // reply doesn't tell which part was wrong. The last case shows that the user ID matches
    // regardless of case.
    struct CCase {
        const char* user;
        const char* password;
        int status;
    } cases[] = {{"ALICE", "wrong", 403}, {"BOB", kPassword, 403}, {"", "", 403}, {"alice", kPassword, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        res = PostLogin(c.user, c.password);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(res->has_header("Set-Cookie"), c.status == 200);
        if (c.status != 200) {
            EXPECT_EQ(Text(res->body, "description"), "Invalid user ID or password.");
        }
    }

    // A login by GET or without form encoding is refused.
    res = Client()->Get("/app/QoVarnelLoginServlet?USERID=ALICE");
    ASSERT_TRUE(res);
    EXPECT_TRUE(IsErrorReply(res));
    res = Client()->Post("/app/QoVarnelLoginServlet", "USERID=ALICE&PASSWORD=x&VERSION=1", "text/plain");
    EXPECT_TRUE(IsErrorReply(res));

    // The right shape of cookie is not enough: a session value the service didn't issue is refused
    // just like none.
    m_cookie = "ZUSESSIONID=forged";
    res = Get(Url("QoApplicationVersionSyncServlet"));
    EXPECT_EQ(res->status, 401);

    Login();
    res = Get(Url("QoApplicationVersionSyncServlet"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);

    // Unknown servlets answer an error reply, logged in or not.
    res = Get(Url("QoNoSuchServlet"));
    EXPECT_EQ(res->status, 404);
    EXPECT_EQ(Text(res->body, "code"), "1003");

    // Neither the password nor the session cookie reaches the request log.
    const std::string log = ReadFile(m_dir / "state/requests.log");
    // Finding the login's entry first proves that the log was written, so the two absence checks
    // can't pass on an empty file.
    EXPECT_NE(log.find("QoVarnelLoginServlet"), std::string::npos);
    // The first two letters of the password are the same encoded or not, so this catches both
    // forms.
    EXPECT_EQ(log.find("pw"), std::string::npos);
    EXPECT_EQ(log.find(m_cookie.substr(m_cookie.find('=') + 1)), std::string::npos);
}

// Follows a project reference from being given out to being registered, then checks the list and
// profile downloads built on it.
TEST_F(ServiceDoubleTest, VersionAndProjectReferences)
{
    Login();
    auto res = Get(Url("QoApplicationVersionSyncServlet"));
    EXPECT_EQ(Text(res->body, "compatibility"), "Y");
    EXPECT_EQ(Text(res->body, "upgrade_flag"), "N");
    m_service->SetVersionReply("N", "Y");
    res = Get(Url("QoApplicationVersionSyncServlet"));
    EXPECT_EQ(Text(res->body, "compatibility"), "N");
    EXPECT_EQ(Text(res->body, "upgrade_flag"), "Y");

    res = Get(Url("QoGenerateProjectRefNoServlet"));
    const std::string ref = Text(res->body, "projectrefno");
    EXPECT_EQ(ref, "PRJ000001");

    res = Get(Url("QoVerifyProjectRefNoServlet", {{"ProjectRefNo", ref}}));
    // "Y" here means the reference may still be registered. It turns to "N" once the registration
    // has gone through, although the project then exists.
    EXPECT_EQ(Text(res->body, "exists"), "Y");
    const std::string profile = "<zuroot><project><reference_no>PRJ000001</reference_no></project></zuroot>";
    res = Upload(Url("QoRegisterProjectServlet", {{"ProjectRefNo", ref}}), "MasterProfile.XML", profile);
    EXPECT_EQ(Text(res->body, "status"), "SUCCESS");
    EXPECT_EQ(ReadFile(m_service->ProjectFolder(ref) / "MasterProfile.XML"), profile);

    // Once registered, the reference may not be registered again.
    res = Get(Url("QoVerifyProjectRefNoServlet", {{"ProjectRefNo", ref}}));
    EXPECT_EQ(Text(res->body, "exists"), "N");
    res = Upload(Url("QoRegisterProjectServlet", {{"ProjectRefNo", ref}}), "MasterProfile.XML", profile);
    // A repeated registration is reported by the status element, not as an error reply.
    EXPECT_EQ(Text(res->body, "status"), "FAILED");

    // A reference that is not one path component is refused.
    res = Get(Url("QoVerifyProjectRefNoServlet", {{"ProjectRefNo", "../x"}}));
    EXPECT_EQ(res->status, 400);

    // The project list holds the user's registered projects; the profile comes back.
    m_service->PutProject("R2", "ALICE", "1", "Ancillary & more", "<p2/>");
    // BOB's project must stay out of ALICE's list. R2 carries an '&' in its description to show
    // that the list escapes it.
    m_service->PutProject("R3", "BOB", "1", "Not hers", "<p3/>");
    res = Get(Url("QoDownloadProjectListServlet"));
    // Comparing the whole body pins the order of projects, the escaping and the defaults: the
    // registered profile names no type, so the list shows code 0 and "Project".
    EXPECT_EQ(res->body, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zuroot><project_group>"
                         "<project><projectrefno>PRJ000001</projectrefno><project_type><type_code>0</type_code>"
                         "<type_description>Project</type_description></project_type></project>"
                         "<project><projectrefno>R2</projectrefno><project_type><type_code>1</type_code>"
                         "<type_description>Ancillary &amp; more</type_description></project_type></project>"
                         "</project_group></zuroot>\n");
    res = Get(Url("QoDownloadProjectProfileServlet", {{"ProjectRefNo", "R2"}}));
    EXPECT_EQ(res->body, "<p2/>");
    res = Get(Url("QoDownloadProjectProfileServlet", {{"ProjectRefNo", "R9"}}));
    EXPECT_EQ(res->status, 404);
    EXPECT_TRUE(IsErrorReply(res));
}

TEST_F(ServiceDoubleTest, DownloadsServeTheStateFolder)
{
    Login();
    // An empty date stores the full file and the others store files that apply from their date.
    // The reply is the latest file not dated after LASTSYNCDATE: 14:02:59 on 5 January still gets
    // the one of 1 January, 14:03:00 gets the next, and a date before both gets the full file.
    m_service->PutSyncFile("CODETABLES", "", "<zuroot>full</zuroot>");
    m_service->PutSyncFile("CODETABLES", "01/01/2026 00:00:00", "<zuroot>january</zuroot>");
    m_service->PutSyncFile("CODETABLES", "05/01/2026 14:03:00", "<zuroot>fifth</zuroot>");
    m_service->PutForm(345, "XFDL form");
    // The length is given because the content holds a null byte, at which a plain literal would
    // end after "MZ". The download must return the four bytes unchanged.
    m_service->PutCodeFile(7, std::string("MZ\0\x01", 4));
    m_service->PutCodeFileSignature(7, std::string("\x30\x82\0\x01", 4));
    // File 8 gets no signature, so asking for one must give an error reply and not the file
    // itself.
    m_service->PutCodeFile(8, "unsigned");

    struct CCase {
        std::string url;
        std::string body;   // empty: the reply is an error reply
    } cases[] = {
        {Url("QoCodeSyncServlet"), "<zuroot>full</zuroot>"},
        {Url("QoCodeSyncServlet", {{"LASTSYNCDATE", "31/12/2025 23:59:59"}}), "<zuroot>full</zuroot>"},
        {Url("QoCodeSyncServlet", {{"LASTSYNCDATE", "05/01/2026 14:02:59"}}), "<zuroot>january</zuroot>"},
        {Url("QoCodeSyncServlet", {{"LASTSYNCDATE", "05/01/2026 14:03:00"}}), "<zuroot>fifth</zuroot>"},
        {Url("QoCodeSyncServlet", {{"LASTSYNCDATE", "6-1-2026 9:00:00"}}), "<zuroot>fifth</zuroot>"},
        {Url("QoCodeSyncServlet", {{"LASTSYNCDATE", "yesterday"}}), ""},
        {Url("QoFormDownloadServlet", {{"FOLDERID", "345"}}), "XFDL form"},
        {Url("QoFormDownloadServlet", {{"FOLDERID", "346"}}), ""},
        {Url("QoFormDownloadServlet", {{"FOLDERID", "../345"}}), ""},
        {Url("QoCodeFileDownloadServlet", {{"FILEID", "7"}}), std::string("MZ\0\x01", 4)},
        {Url("QoCodeFileDownloadServlet", {{"FILEID", "7"}, {"SIGNATURE", "Y"}}), std::string("\x30\x82\0\x01", 4)},
        {Url("QoCodeFileDownloadServlet", {{"FILEID", "7"}, {"SIGNATURE", "N"}}), std::string("MZ\0\x01", 4)},
        {Url("QoCodeFileDownloadServlet", {{"FILEID", "8"}, {"SIGNATURE", "Y"}}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto res = Get(c.url);
        ASSERT_TRUE(res);
        // An empty expected body marks a refusal: an unreadable date, an unknown form, an ID with
        // a path in it or a missing signature.
        if (c.body.empty()) {
            EXPECT_NE(res->status, 200);
            EXPECT_TRUE(IsErrorReply(res));
        } else {
            EXPECT_EQ(res->status, 200);
            EXPECT_EQ(res->body, c.body);
        }
    }

    // A kind without files gets an empty file of its shape, dated now.
    for (const auto& [servlet, group] : std::vector<std::pair<std::string, std::string>>{
             {"QoChecklistSyncServlet", "<checklist_group/>"},
             {"QoFormTemplateAreaSyncServlet", "<template_area_group/>"},
             {"QoFolderSyncServlet", "<folder_checklist_assign_group/>"},
             {"QoCodeFileSyncServlet", "<code_file_group/>"}}) {
        SCOPED_TRACE(servlet);
        auto res = Get(Url(servlet));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        // "dd/mm/yyyy hh:mm:ss" is 10 + 1 + 8 = 19 characters. "<missing>" has 9, so a reply
        // without the element fails here too.
        EXPECT_EQ(Text(res->body, "synchronization_date").size(), 19u);
        EXPECT_NE(res->body.find(group), std::string::npos);
    }

    // The request record keeps the decoded items for the client's tests.
    const auto requests = m_service->Requests();
    // The date was sent with %2F, %20 and %3A in it; finding it in plain form shows that the items
    // are recorded after decoding.
    bool seen = false;
    for (const auto& r : requests)
        for (const auto& [k, v] : r.items)
            seen = seen || (k == "LASTSYNCDATE" && v == "05/01/2026 14:03:00");
    EXPECT_TRUE(seen);
}

// A stored synchronisation file whose date is written <synchronization_date/>
// is dated at the reply, as a file the double makes is; a date, or an empty
// one written out (a reply without a date), is sent as it stands.
TEST_F(ServiceDoubleTest, AStoredSyncFileWithoutADateIsDatedAtTheReply)
{
    // The service's date must fall between two clock readings taken around the request. Both are
    // whole seconds, so the bounds are inclusive. An unreadable date gives -1 and fails the lower
    // one.
    Login();
    m_service->PutSyncFile("CODETABLES", "", "<zuroot><synchronization_date/><code_table_group/></zuroot>");
    const std::time_t before = std::time(nullptr);
    auto res = Get(Url("QoCodeSyncServlet"));
    const std::time_t after = std::time(nullptr);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const std::time_t dated = ServiceTime(Text(res->body, "synchronization_date"));
    EXPECT_GE(dated, before) << res->body;
    EXPECT_LE(dated, after) << res->body;

    const std::string asTheyStand[] = {
        "<zuroot><synchronization_date>01/03/2026 09:00:00</synchronization_date><checklist_group/></zuroot>",
        "<zuroot><synchronization_date></synchronization_date><checklist_group/></zuroot>",
    };
    // Both files are stored under the same kind and empty date, so the second takes the place of
    // the first.
    for (const std::string& file : asTheyStand) {
        m_service->PutSyncFile("CHECKLIST", "", file);
        res = Get(Url("QoChecklistSyncServlet"));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, file);
    }
}

namespace {

// The double on the demonstration state that demo/make-demo-state makes, as
// the run command starts it.
class ServiceDoubleDemoTest : public ServiceDoubleTest {
protected:
    // Replaces the base SetUp without calling it, since the state and its users must come from the
    // script and not from AddUser. It needs VARNEL_SOURCE_DIR in the environment.
    void SetUp() override
    {
        const char* source = std::getenv("VARNEL_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        const std::string script = (fs::path(source) / "testing/service-double/demo/make-demo-state").string();
        std::vector<std::string> args = {script, (m_dir / "state").string(), (m_dir / "app").string()};
        // posix_spawn wants an array of mutable char pointers closed by a null. They point into
        // the strings of args, which must stay unchanged until the spawn.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawn doesn't search PATH, so script must be a path to an executable file.
        ASSERT_EQ(posix_spawn(&pid, script.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The script must have finished before the service opens the state. WEXITSTATUS has a
        // meaning only when WIFEXITED holds, hence the order of the two checks.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        m_service = std::make_unique<CServiceDouble>(m_dir / "state");
        ASSERT_TRUE(m_service->Start());
    }
};

} // namespace

// The demonstration's synchronisation switches on what a new user's road
// needs (New Project, signing, checklists, subfolders, the contact list), and
// every kind is dated at the reply, so the program is not due again at once.
TEST_F(ServiceDoubleDemoTest, TheDemonstrationSwitchesOnItsRoadAndIsDatedAtTheReply)
{
    Login("DEMO", "demo");
    for (const char* servlet :
         {"QoCodeSyncServlet", "QoChecklistSyncServlet", "QoFormTemplateAreaSyncServlet", "QoFolderSyncServlet"}) {
        SCOPED_TRACE(servlet);
        const std::time_t before = std::time(nullptr);
        auto res = Get(Url(servlet));
        const std::time_t after = std::time(nullptr);
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        const std::time_t dated = ServiceTime(Text(res->body, "synchronization_date"));
        EXPECT_GE(dated, before) << Text(res->body, "synchronization_date");
        EXPECT_LE(dated, after) << Text(res->body, "synchronization_date");
    }
    auto res = Get(Url("QoCodeSyncServlet"));
    ASSERT_TRUE(res);
    // Recipient_On is listed with "0" so the test also notices a switch that is turned on without
    // being part of the road.
    const struct {
        const char* item;
        const char* value;
    } switches[] = {
        {"CreateProject_On", "1"}, {"Encrypt_On", "1"},      {"CHECKLIST_ON", "1"},
        {"SUBFOLDER_ON", "1"},     {"CONTACT_LIST_ON", "1"}, {"Recipient_On", "0"},
    };
    for (const auto& sw : switches)
        EXPECT_EQ(SwitchValue(res->body, sw.item), sw.value) << sw.item;
}

// Covers numbering, replacement of a file under another spelling, and the uploads the service must
// refuse without a trace.
TEST_F(ServiceDoubleTest, SubmissionNumbersUploadsAndReplace)
{
    Login();
    const std::string number = NewSubmission();
    EXPECT_EQ(number, "SUB000001");

    auto res = Get(Url("QoCreateNewCorresServlet", {{"REQTYPE", "REQCORRESNO"},
                                                    {"LASTSUBNO", number},
                                                    {"XREFCORRESPONDENCENO", ""}}));
    const std::string corres = Text(res->body, "correspondence_no");
    // Correspondence has a counter of its own: it starts at 1 although a submission number was
    // already given out.
    EXPECT_EQ(corres, "COR000001");
    const auto corrOutcome = m_service->ReadOutcome(corres);
    EXPECT_EQ(corrOutcome.kind, "correspondence");
    EXPECT_EQ(corrOutcome.lastSubNo, number);

    res = UploadFile(number, "XMLFILE", "MasterProfile.XML", "first");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(Text(res->body, "message"), "File MasterProfile.XML uploaded");
    // The same name again, in another case: the file is replaced, not added.
    res = UploadFile(number, "XMLFILE", "MASTERPROFILE.xml", "second!");
    EXPECT_EQ(res->status, 200);

    auto outcome = m_service->ReadOutcome(number);
    ASSERT_TRUE(outcome.found);
    EXPECT_EQ(outcome.user, "ALICE");
    EXPECT_EQ(outcome.projectRef, "PRJ 1");
    ASSERT_EQ(outcome.uploads.size(), 1u);
    EXPECT_EQ(outcome.uploads[0].name, "MASTERPROFILE.xml");
    // The recorded size is that of the second content, the seven bytes of "second!", and not of
    // the five bytes of "first".
    EXPECT_EQ(outcome.uploads[0].size, 7u);
    EXPECT_EQ(ReadFile(m_service->SubmissionFolder(number) / "files/MASTERPROFILE.xml"), "second!");
    // With file names that differ by case, writing the new spelling doesn't remove the old one, so
    // the service must delete it itself.
    EXPECT_FALSE(fs::exists(m_service->SubmissionFolder(number) / "files/MasterProfile.XML"));

    // Uploads that break the protocol are refused with an error reply.
    struct CBad {
        // The requests are all sent while the array is being filled, in the order listed. The loop
        // below just inspects their results.
        const char* what;
        httplib::Result res;
    } bad[] = {
        {"part named otherwise than FILENAME",
         Upload(Url("QoCreateNewSubmServlet", {{"REQTYPE", "UPLOADFILE"}, {"SUBMISSIONNO", number},
                                               {"FILETYPE", "DATAFILE"}, {"FILENAME", "a.001"}}), "b.001", "x")},
        {"unknown number", UploadFile("SUB999999", "DATAFILE", "a.001", "x")},
        {"correspondence number on the submission servlet", UploadFile(corres, "DATAFILE", "a.001", "x")},
        {"file name with a folder", UploadFile(number, "DATAFILE", "../a.001", "x")},
        {"unknown file type", UploadFile(number, "PDF", "a.001", "x")},
        {"upload by GET", Get(Url("QoCreateNewSubmServlet", {{"REQTYPE", "UPLOADFILE"}, {"SUBMISSIONNO", number},
                                                             {"FILETYPE", "DATAFILE"}, {"FILENAME", "a.001"}}))},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        ASSERT_TRUE(b.res);
        EXPECT_NE(b.res->status, 200);
        EXPECT_TRUE(IsErrorReply(b.res));
    }
    // The one earlier upload is still the only record, so no refused request left an entry.
    EXPECT_EQ(m_service->ReadOutcome(number).uploads.size(), 1u);
}

// The service must not rely on what it remembers of a submission's uploads when uploads.txt has
// changed on disk.
TEST_F(ServiceDoubleTest, AnUploadIndexChangedFromOutsideIsReadAgain)
{
    Login();
    const std::string number = NewSubmission();
    ASSERT_EQ(UploadFile(number, "DATAFILE", "a.001", "one")->status, 200);
    // Another hand puts B.001 into the folder and its index.
    const fs::path folder = m_service->SubmissionFolder(number);
    WriteFile(folder / "files" / "B.001", "old");
    // An index line is name, file type and size, parted by tabs; 3 is the length of "old". Append
    // mode keeps the line of a.001, and the temporary stream closes at the end of the statement,
    // so the line is on disk before the next upload.
    std::ofstream(folder / "uploads.txt", std::ios::app) << "B.001\tDATAFILE\t3\n";
    // b.001 then is the same file in another case: replaced, not added.
    ASSERT_EQ(UploadFile(number, "DATAFILE", "b.001", "two!")->status, 200);
    // One more upload after the replacement shows that the index stays consistent once it has been
    // read again: three names, with b.001 listed once.
    ASSERT_EQ(UploadFile(number, "DATAFILE", "c.001", "three")->status, 200);
    const auto outcome = m_service->ReadOutcome(number);
    std::vector<std::string> names;
    for (const CUploadRecord& upload : outcome.uploads)
        names.push_back(upload.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.001", "b.001", "c.001"}));
    EXPECT_FALSE(fs::exists(folder / "files" / "B.001"));
    EXPECT_EQ(ReadFile(folder / "files" / "b.001"), "two!");
}

// Takes a submission through the full path: split, upload, start, reassembly and unpacking. It
// then checks what a repeated start and a late file do.
TEST_F(ServiceDoubleTest, WorkflowReassemblesTheSplitSet)
{
    Login();
    // Random bytes hardly compress, so the zip stays large enough for the three segments expected
    // below. The fixed second argument is the same on each run.
    const std::string plan = RandomBytes(2500, 11);
    const std::string zip = MakeZip({{"Plans/plan.bin", plan}, {"Forms/form.xfdl", "<XFDL/>"}});
    const std::string number = NewSubmission();
    UploadSplitSet(number, SplitKpz("SUBMISSION.ZIP", zip, 1));

    auto res = StartWorkflow(number);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(Text(res->body, "message"), "Workflow started");
    auto outcome = m_service->ReadOutcome(number);
    EXPECT_EQ(outcome.status, "ASSEMBLED") << outcome.message;
    EXPECT_EQ(outcome.workflowStarts, 1);
    EXPECT_EQ(outcome.zipName, "SUBMISSION.ZIP");
    // The joined segments must have the size of the zip before splitting; the entries are then
    // compared byte for byte after unpacking.
    EXPECT_EQ(outcome.zipSize, zip.size());
    EXPECT_EQ(outcome.segments, 3);
    ASSERT_EQ(outcome.entries.size(), 2u);
    EXPECT_EQ(ReadFile(outcome.unzipFolder / "Plans/plan.bin"), plan);
    EXPECT_EQ(ReadFile(outcome.unzipFolder / "Forms/form.xfdl"), "<XFDL/>");

    // A second start (its first reply lost, say) is harmless and counted.
    res = StartWorkflow(number);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(Text(res->body, "message"), "Workflow already started");
    outcome = m_service->ReadOutcome(number);
    EXPECT_EQ(outcome.status, "ASSEMBLED");
    EXPECT_EQ(outcome.workflowStarts, 2);
    // The rest of the outcome stays, the entries too.
    EXPECT_EQ(outcome.zipName, "SUBMISSION.ZIP");
    EXPECT_EQ(outcome.segments, 3);
    EXPECT_EQ(outcome.entries.size(), 2u);

    // Once started, the submission takes no more files.
    res = UploadFile(number, "DATAFILE", "late.001", "x");
    EXPECT_EQ(res->status, 409);

    // Without a split set (compression off) the files are only recorded.
    const std::string plain = NewSubmission();
    ASSERT_EQ(UploadFile(plain, "XMLFILE", "ZU_Submission.XML", "<zuroot/>")->status, 200);
    EXPECT_EQ(StartWorkflow(plain)->status, 200);
    // A start without segments still succeeds for the client. The outcome alone tells that nothing
    // was put together.
    EXPECT_EQ(m_service->ReadOutcome(plain).status, "NO_SPLIT_SET");
}

// Damage in one segment must be found at the start, be named by block and file, and be curable by
// sending that segment again.
TEST_F(ServiceDoubleTest, WorkflowReportsACorruptedBlock)
{
    Login();
    const std::string number = NewSubmission();
    auto files = SplitKpz("SUBMISSION.ZIP", MakeZip({{"plan.bin", RandomBytes(2500, 5)}}), 1);
    // Flips a single bit, so names, sizes and the number of segments stay right and only a check
    // of the content can notice it. The same operation further down flips the bit back.
    files["SUBMISSION.ZIP.002"][500] ^= 0x40;
    UploadSplitSet(number, files);

    auto res = StartWorkflow(number);
    ASSERT_TRUE(res);
    EXPECT_TRUE(IsErrorReply(res));
    EXPECT_EQ(Text(res->body, "code"), "1007");
    auto outcome = m_service->ReadOutcome(number);
    EXPECT_EQ(outcome.status, "CRC_ERROR");
    EXPECT_NE(outcome.message.find("block 5 of SUBMISSION.ZIP.002"), std::string::npos) << outcome.message;

    // The segment sent again intact replaces the bad one, and a new start succeeds.
    files["SUBMISSION.ZIP.002"][500] ^= 0x40;
    ASSERT_EQ(UploadFile(number, "DATAFILE", "SUBMISSION.ZIP.002", files["SUBMISSION.ZIP.002"])->status, 200);
    EXPECT_EQ(StartWorkflow(number)->status, 200);
    outcome = m_service->ReadOutcome(number);
    EXPECT_EQ(outcome.status, "ASSEMBLED");
    // The failed start counts as well, so the successful one is the second.
    EXPECT_EQ(outcome.workflowStarts, 2);
}

// Each line of the fault text names a servlet, optionally with its request type, then which of its
// calls is hit, the kind of fault and its arguments. The calls below must keep this order, because
// the rules go by call number.
TEST_F(ServiceDoubleTest, FaultsPerServletAndCall)
{
    Login();
    std::string error;
    ASSERT_TRUE(m_service->SetFaults("QoApplicationVersionSyncServlet 1 error\n"
                                     "QoApplicationVersionSyncServlet 2 error 200 17\n"
                                     "QoApplicationVersionSyncServlet 3 malformed\n"
                                     "QoApplicationVersionSyncServlet 4 drop\n"
                                     "QoCreateNewSubmServlet:REQSUBMNO 1 lost\n"
                                     "QoCodeSyncServlet 1 delay 200\n",
                                     &error))
        << error;

    auto res = Get(Url("QoApplicationVersionSyncServlet"));
    ASSERT_TRUE(res);
    // A bare "error" falls back to status 500 and code 9999. The next rule gives 200 and 17
    // itself, so a client that looks at the status alone would take that reply for a success.
    EXPECT_EQ(res->status, 500);
    EXPECT_EQ(Text(res->body, "code"), "9999");

    res = Get(Url("QoApplicationVersionSyncServlet"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(Text(res->body, "code"), "17");
    EXPECT_EQ(Text(res->body, "description"), "");

    res = Get(Url("QoApplicationVersionSyncServlet"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The malformed reply arrives with status 200 but without its closing root tag.
    EXPECT_EQ(res->body.find("</zuroot>"), std::string::npos);

    res = Get(Url("QoApplicationVersionSyncServlet"));
    // A dropped call gives the client no reply at all, so the result itself is empty.
    EXPECT_FALSE(res);

    res = Get(Url("QoApplicationVersionSyncServlet"));
    ASSERT_TRUE(res);
    // No rule names the fifth call, so it is answered normally.
    EXPECT_EQ(Text(res->body, "compatibility"), "Y");

    // Reply lost after the work: the number was given out, the next call gets the next one.
    res = Get(Url("QoCreateNewSubmServlet", {{"REQTYPE", "REQSUBMNO"}}));
    EXPECT_FALSE(res);
    // The outcome exists although the client never saw the number. That is the difference between
    // "lost" and a fault that keeps the work from being done.
    EXPECT_TRUE(m_service->ReadOutcome("SUB000001").found);
    EXPECT_EQ(NewSubmission(), "SUB000002");

    // The steady clock isn't moved by changes of the system time. Just a lower bound is checked,
    // so a slow machine can't fail the test.
    const auto before = std::chrono::steady_clock::now();
    res = Get(Url("QoCodeSyncServlet"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));

    const auto requests = m_service->Requests();
    std::vector<std::string> faults;
    for (const auto& r : requests)
        if (!r.fault.empty())
            faults.push_back(r.fault);
    // The delayed call adds no entry, since its reply is otherwise normal; the list therefore ends
    // with "lost".
    EXPECT_EQ(faults, (std::vector<std::string>{"error", "error", "malformed", "drop", "lost"}));
}

// A large reply comes in pieces without a length: the servlet's reply and
// blanks after it, or an error reply whose description runs on with them.
TEST_F(ServiceDoubleTest, LargeRepliesArePaddedToTheirSize)
{
    Login();
    constexpr std::size_t kSize = 1000000;
    // '*' applies to every call of the servlet and the second line to call 2 alone. On that call
    // both take effect, which the request record shows as "error large".
    ASSERT_TRUE(m_service->SetFaults("QoApplicationVersionSyncServlet * large 1000000\n"
                                     "QoApplicationVersionSyncServlet 2 error 403 17 Denied & gone\n"));

    auto res = Get(Url("QoApplicationVersionSyncServlet"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_FALSE(res->has_header("Content-Length"));
    ASSERT_EQ(res->body.size(), kSize);
    EXPECT_EQ(Text(res->body, "compatibility"), "Y");
    const std::size_t end = res->body.find("</zuroot>\n");
    ASSERT_NE(end, std::string::npos);
    // "</zuroot>\n" is 10 characters long, so the search starts right after it and must find
    // nothing but blanks up to the end.
    EXPECT_EQ(res->body.find_first_not_of(' ', end + 10), std::string::npos);
    EXPECT_EQ(m_service->StreamedBytes(), kSize);

    res = Get(Url("QoApplicationVersionSyncServlet"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
    ASSERT_EQ(res->body.size(), kSize);
    EXPECT_EQ(Text(res->body, "code"), "17");
    const std::string description = Text(res->body, "description");
    // The escaped text "Denied &amp; gone" has 17 characters, so the padding begins at index 17.
    // It lies inside the description, which keeps the document well formed.
    EXPECT_EQ(description.substr(0, 18), "Denied &amp; gone ");
    EXPECT_EQ(description.find_first_not_of(' ', 17), std::string::npos);
    // The closing tags and the newline make 14 + 8 + 9 + 1 = 32 characters and must be the very
    // end, so the padding counts towards the size and doesn't push them out.
    EXPECT_EQ(res->body.substr(res->body.size() - 32), "</description></error></zuroot>\n");
    // Still one million after two large replies: the count is that of the latest reply and not a
    // running total.
    EXPECT_EQ(m_service->StreamedBytes(), kSize);
    EXPECT_EQ(m_service->Requests().back().fault, "error large");
}

// UPLOAD counts uploads instead of naming a servlet, so the rule hits the second file whatever
// other requests came before.
TEST_F(ServiceDoubleTest, NthUploadFailsAndFaultFileIsRead)
{
    Login();
    const std::string number = NewSubmission();
    WriteFile(m_dir / "faults.txt", "UPLOAD 2 error 500 77 Disk full\n");
    m_service->SetFaultFile(m_dir / "faults.txt");

    std::vector<int> statuses;
    for (const char* name : {"a.001", "a.002", "a.003"})
        statuses.push_back(UploadFile(number, "DATAFILE", name, name)->status);
    EXPECT_EQ(statuses, (std::vector<int>{200, 500, 200}));
    // An upload answered with an injected error leaves no record, so a.002 is missing from the
    // outcome.
    const auto outcome = m_service->ReadOutcome(number);
    ASSERT_EQ(outcome.uploads.size(), 2u);
    EXPECT_EQ(outcome.uploads[0].name, "a.001");
    EXPECT_EQ(outcome.uploads[1].name, "a.003");

    // A changed file is read again and restarts the counts.
    WriteFile(m_dir / "faults.txt", "# none now\n*   1   drop\n");
    // Earlier calls were already made, so a drop on call 1 can hit here only because the new file
    // restarted the counts. The file also shows that '#' lines are skipped, several blanks may
    // part the fields and '*' stands for any servlet.
    EXPECT_FALSE(Get(Url("QoApplicationVersionSyncServlet")));
    EXPECT_TRUE(Get(Url("QoApplicationVersionSyncServlet")));
}

// Runs the double as its own process: it must print its port, serve requests and end cleanly on
// SIGTERM.
TEST(ServiceDoubleProgram, PrintsItsPortAndServes)
{
    // With VARNEL_STAGE_BIN set, the program in that folder is tested; otherwise the path compiled
    // in is used.
    const char* bin = std::getenv("VARNEL_STAGE_BIN");
    const std::string program =
        bin != nullptr ? (fs::path(bin) / "varnel-service-double").string() : VARNEL_SERVICE_DOUBLE_PROGRAM;
    CTempDir dir;
    const std::string state = (dir / "state").string();

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, and the child closes the read
    // end, which belongs to the test.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // Port 0 leaves the choice to the program, so the test can't collide with a port in use and
    // must learn the number from the printed line.
    std::vector<std::string> args = {program, "--port", "0", "--state", state};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end. Otherwise, if the child died without printing, the
    // read below would never see the end of the pipe and would hang.
    close(pipeFds[1]);

    FILE* out = fdopen(pipeFds[0], "r");
    char line[64] = {};
    const bool gotLine = std::fgets(line, sizeof line, out) != nullptr;
    int port = 0;
    const bool parsed = gotLine && std::sscanf(line, "PORT %d", &port) == 1 && port > 0;

    int statusAfter = 0;
    if (parsed) {
        httplib::Client client("127.0.0.1", port);
        // The path has no "/app" prefix and the user tag no user. A 401 shows that the servlet was
        // still recognised and asked for a session.
        auto res = client.Get("/QoCodeSyncServlet?VERSION=2.4.1.0&_09%3A00%3A00");
        statusAfter = res ? res->status : -1;
    }
    // The child is stopped and waited for before the first assertion on the results, so a failed
    // check can't leave it running.
    kill(pid, SIGTERM);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // Closes the read end too, which the stream took over through fdopen.
    std::fclose(out);

    ASSERT_TRUE(parsed) << line;
    EXPECT_EQ(statusAfter, 401);
    // A normal exit with code 0 shows that the program handled SIGTERM, since a process killed by
    // the signal would not satisfy WIFEXITED.
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    EXPECT_TRUE(fs::exists(dir / "state/requests.log"));
}

namespace {

// Sends the head of a request, announcing a body it never sends; true when a
// reply starts to come back within the time given.
bool AnswersBeforeTheBody(int port, const std::string& head, int waitMs, std::string& reply)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return false;
    }
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    pollfd p {fd, POLLIN, 0};
    // poll gives 1 when data or the end of the connection is there, 0 on timeout and -1 on error.
    // A connection closed without a reply therefore counts as answered, which is why the caller
    // also looks at the reply text.
    const bool answered = ::poll(&p, 1, waitMs) == 1;
    // The whole reply: the server closes the connection after it.
    for (bool more = answered; more;) {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0)
            reply.append(buffer, static_cast<size_t>(n));
        // Stops when the server closes, when recv fails or after waitMs without data. Polling
        // before each further recv keeps it from blocking for good.
        more = n > 0 && ::poll(&p, 1, waitMs) == 1;
    }
    ::close(fd);
    return answered;
}

} // namespace

// Covers two ways to turn away a body: unread, because there is no session, and refused for its
// size.
TEST_F(ServiceDoubleTest, RequestsAreLimitedAndAnUploadWithoutSessionIsNotRead)
{
    // An upload without a session is answered at once, its body unread.
    std::string reply;
    // Announces 100,000,000 bytes but sends just the first boundary line. A server that waited for
    // the body would let the 3000 ms pass without an answer.
    const std::string head = "POST " +
                             Url("QoCreateNewSubmServlet", {{"REQTYPE", "UPLOADFILE"}, {"SUBMISSIONNO", "SUB000001"}}) +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=x\r\n"
                             "Content-Length: 100000000\r\n\r\n--x\r\n";
    ASSERT_TRUE(AnswersBeforeTheBody(m_service->Port(), head, 3000, reply));
    EXPECT_NE(reply.find(" 401 "), std::string::npos) << reply;
    EXPECT_NE(reply.find("1002"), std::string::npos) << reply;

    // A body over the limit is refused.
    CTempDir dir;
    // A second service with its own state folder, because the fixture's one is already running
    // without this limit.
    CServiceDouble small(dir / "state");
    small.AddUser("ALICE", kPassword);
    small.SetRequestLimit(1 << 20);
    ASSERT_TRUE(small.Start());
    httplib::Client client("127.0.0.1", small.Port());
    // The login is built by hand, since the fixture's helpers talk to m_service.
    const std::string body = "USERID=ALICE&PASSWORD=" + Encode(kPassword) + "&VERSION=2.4.1.0&ALICE_1";
    auto res = client.Post("/app/QoVarnelLoginServlet", body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    const std::string cookie = res->get_header_value("Set-Cookie").substr(0, res->get_header_value("Set-Cookie").find(';'));
    // The state is new, so the request below must be given the first number; its reply isn't read.
    const std::string number = "SUB000001";
    client.Get(Url("QoCreateNewSubmServlet", {{"REQTYPE", "REQSUBMNO"}, {"PROJECTREFNO", "P"}}).c_str(),
               httplib::Headers{{"Cookie", cookie}});
    // The limit is 1 << 20 = 1,048,576 bytes. The first size, 2,097,152, is over it and must get
    // 413; the second, 102,400, stays below even with the multipart framing and must get 200.
    for (const std::size_t size : {std::size_t(2) << 20, std::size_t(100) << 10}) {
        httplib::MultipartFormDataItems parts = {{"file", std::string(size, 'u'), "a.bin", "application/octet-stream"}};
        res = client.Post(Url("QoCreateNewSubmServlet", {{"REQTYPE", "UPLOADFILE"},
                                                        {"SUBMISSIONNO", number},
                                                        {"FILETYPE", "DATAFILE"},
                                                        {"FILENAME", "a.bin"}})
                              .c_str(),
                          httplib::Headers{{"Cookie", cookie}}, parts);
        ASSERT_TRUE(res) << size;
        EXPECT_EQ(res->status, size > (1u << 20) ? 413 : 200) << size;
    }
    const auto outcome = small.ReadOutcome(number);
    // The refused upload left no record, and the service went on working after it.
    ASSERT_EQ(outcome.uploads.size(), 1u);
    EXPECT_EQ(outcome.uploads[0].size, std::size_t(100) << 10);
}

// The log must not take over login values even when they stand in the address, which a normal
// login doesn't do.
TEST_F(ServiceDoubleTest, RequestLogIsPrivateAndHoldsNoLoginValues)
{
    // A client that puts the login's values into the address.
    Client()->Get("/app/QoVarnelLoginServlet?USERID=ALICE&PASSWORD=Top%20Secret&VERSION=2.4.1.0");
    const fs::path log = m_dir / "state/requests.log";
    const std::string text = ReadFile(log);
    // The item names stay and the values are cut out, that of VERSION included.
    EXPECT_NE(text.find("QoVarnelLoginServlet?USERID=&PASSWORD=&VERSION="), std::string::npos) << text;
    // "Secret" has no character that gets encoded, so the search would find the password in its
    // raw form and its decoded one.
    EXPECT_EQ(text.find("Secret"), std::string::npos) << text;
    EXPECT_EQ(text.find("ALICE"), std::string::npos) << text;
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    // The mask strips the file type from st_mode. What remains must be read and write for the
    // owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
