#include "ClientConnect.h"
#include "TempDir.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kErrorReply =
    "<?xml version=\"1.0\"?><zuroot><error><code>17</code><description>Denied</description></error></zuroot>";

// A small HTTP server on a free port, run on its own thread for one test.
class CTestServer {
public:
    explicit CTestServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>(),
                         const std::string& host = "127.0.0.1")
        : m_server(std::move(server))
    {
        // Counted before the handler runs, so the count is final once the reply arrives.
        m_server->set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
            ++m_requests;
            return httplib::Server::HandlerResponse::Unhandled;
        });
        m_port = m_server->bind_to_any_port(host);
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        for (int i = 0; i < 5000 && m_port > 0 && !m_server->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CTestServer()
    {
        Release();
        m_server->stop();
        m_thread.join();
    }

    httplib::Server& operator*() { return *m_server; }
    httplib::Server* operator->() { return m_server.get(); }
    int Port() const { return m_port; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int Requests() const { return m_requests; }

    // Handlers that hold a reply wait here, at most `limit`, until the test ends.
    void Hold(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, limit, [this] { return m_released; });
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }

private:
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<int> m_requests{0};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
};

// A loopback port on which nobody listens.
int ClosedPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    close(s);
    return ntohs(addr.sin_port);
}

void ExpectSucceeded()
{
    EXPECT_NE(CClientConnect::m_bStatus, 0);
    EXPECT_EQ(CClientConnect::m_bZUError, 0);
    EXPECT_EQ(CClientConnect::m_strErrorMessage, "");
}

void ExpectFailedNaming(const std::string& server)
{
    EXPECT_EQ(CClientConnect::m_bStatus, 0);
    EXPECT_EQ(CClientConnect::m_bZUError, 0);
    EXPECT_NE(CClientConnect::m_strErrorMessage.find(server), std::string::npos)
        << CClientConnect::m_strErrorMessage;
}

std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ClientConnectQuery, ReturnsReplyTextForEveryFormOfServerAddress)
{
    CTestServer server;
    std::string target;
    server->Get("/app/QoApplicationVersionSyncServlet", [&](const httplib::Request& req, httplib::Response& res) {
        target = req.target;
        res.set_content("<zuroot><version>2.4.1.0</version></zuroot>", "text/xml");
    });
    const std::string url = "/app/QoApplicationVersionSyncServlet?VERSION=2.4.1.0&ALICE_09%3A05%3A07";
    const std::string port = std::to_string(server.Port());
    for (const std::string& address :
         {server.Url(), server.Url() + "/", "http://localhost:" + port, "HTTP://127.0.0.1:" + port}) {
        SCOPED_TRACE(address);
        target.clear();
        EXPECT_EQ(CClientConnect::RunServletEx(address, url, 0), "<zuroot><version>2.4.1.0</version></zuroot>");
        ExpectSucceeded();
        EXPECT_EQ(target, url);
    }
}

// How each kind of reply sets the status members and what the call returns.
TEST(ClientConnectQuery, ClassifiesReplies)
{
    struct Case {
        const char* name;
        int status;
        std::string body;
        int bStatus;
        int bZUError;
        bool returnsBody;
    };
    const std::vector<Case> cases = {
        {"error reply 200", 200, kErrorReply, 1, 1, true},
        {"error reply 500", 500, kErrorReply, 1, 1, true},
        {"error reply, names in other case", 200, "<ZUROOT><Error><code>1</code></Error></ZUROOT>", 1, 1, true},
        {"error reply, error not first", 200, "<zuroot><x/><error/></zuroot>", 1, 1, true},
        {"error deeper than the root's child", 200, "<zuroot><success><error/></success></zuroot>", 1, 0, true},
        {"other root", 200, "<reply><error/></reply>", 1, 0, true},
        {"not well formed", 200, "<zuroot><error><code>1</code>", 1, 0, true},
        {"error only in an entity's text", 200, "<!DOCTYPE zuroot [<!ENTITY e \"<error/>\">]><zuroot>&e;</zuroot>", 1,
         0, true},
        // The service's replies never declare a document type.
        {"entity inside the error", 200,
         "<!DOCTYPE zuroot [<!ENTITY d \"Denied\">]><zuroot><error>&d;</error></zuroot>", 1, 0, true},
        {"error reply after a document type", 200, "<!DOCTYPE zuroot>" + kErrorReply.substr(21), 1, 0, true},
        {"error with a prefix", 200, "<zuroot xmlns:x=\"urn:x\"><x:error/></zuroot>", 1, 0, true},
        {"undeclared prefix below the error", 200, "<zuroot><error><p:x/></error></zuroot>", 1, 1, true},
        {"undefined entity", 200, "<zuroot><error>&nothing;</error></zuroot>", 1, 0, true},
        {"text after the root", 200, "<zuroot><error/></zuroot>junk", 1, 0, true},
        {"plain text", 200, "OK then", 1, 0, true},
        {"empty", 200, "", 1, 0, true},
        {"success reply 201", 201, "<zuroot><success/></zuroot>", 1, 0, true},
        {"500 not an error reply", 500, "Internal Server Error", 0, 0, false},
        {"404 html", 404, "<html><body>Not found</body></html>", 0, 0, false},
        {"redirect is not followed", 302, "", 0, 0, false},
    };
    CTestServer server;
    std::atomic<int> redirectFollowed{0};
    server->Get(R"(/case/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        const Case& c = cases.at(std::stoul(req.matches[1]));
        res.status = c.status;
        if (c.status == 302)
            res.set_header("Location", "/elsewhere");
        res.set_content(c.body, "text/xml");
    });
    server->Get("/elsewhere", [&](const httplib::Request&, httplib::Response& res) {
        ++redirectFollowed;
        res.set_content("moved", "text/plain");
    });

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string reply = CClientConnect::RunServletEx(server.Url(), "/case/" + std::to_string(i), 0);
        EXPECT_EQ(CClientConnect::m_bStatus, c.bStatus);
        EXPECT_EQ(CClientConnect::m_bZUError, c.bZUError);
        EXPECT_EQ(reply, c.returnsBody ? c.body : "");
        if (c.bStatus) {
            EXPECT_EQ(CClientConnect::m_strErrorMessage, "");
        } else {
            ExpectFailedNaming(server.Url());
            EXPECT_NE(CClientConnect::m_strErrorMessage.find(std::to_string(c.status)), std::string::npos);
        }
    }
    EXPECT_EQ(redirectFollowed, 0);
}

// The login: values holding "&", "=", "+", "%", blanks and non-ASCII arrive as
// the values they are; the session cookie it sets goes with every later call.
TEST(ClientConnectSession, LoginPostsFormAndLaterCallsCarryTheCookie)
{
    CTestServer server;
    std::string contentType, rawBody;
    httplib::Params params;
    server->Post("/V/QoVarnelLoginServlet", [&](const httplib::Request& req, httplib::Response& res) {
        contentType = req.get_header_value("Content-Type");
        rawBody = req.body;
        params = req.params;
        res.set_header("Set-Cookie", "JSESSIONID=s3ss10n; Path=/; HttpOnly");
        res.set_content("<zuroot><success/></zuroot>", "text/xml");
    });
    std::vector<std::string> cookies;
    auto recordCookie = [&](const httplib::Request& req, httplib::Response& res) {
        cookies.push_back(req.get_header_value("Cookie"));
        res.set_content("<zuroot><success><message/></success></zuroot>", "text/xml");
    };
    server->Get("/V/QoVerifyProjectRefNoServlet", recordCookie);
    server->Post("/V/QoCreateNewSubmServlet", recordCookie);
    server->Get("/V/QoFormDownloadServlet", recordCookie);

    const std::string user = "ALICE";
    const std::string password = "p&ss=w+rd %x\xC3\xA9\xE2\x82\xAC";
    const std::string body = "USERID=" + CClientConnect::EncodeFormValue(user) +
                             "&PASSWORD=" + CClientConnect::EncodeFormValue(password) +
                             "&VERSION=" + CClientConnect::EncodeFormValue("2.4.1.0") + "&" +
                             CClientConnect::EncodeFormValue(user) + "_" +
                             CClientConnect::EncodeFormValue("09:05:07");
    EXPECT_EQ(body, "USERID=ALICE&PASSWORD=p%26ss%3Dw%2Brd%20%25x%C3%A9%E2%82%AC&VERSION=2.4.1.0&ALICE_09%3A05%3A07");

    EXPECT_EQ(CClientConnect::RunServletExUsingPost(server.Url(), "/V/QoVarnelLoginServlet", body, 0),
              "<zuroot><success/></zuroot>");
    ExpectSucceeded();
    EXPECT_EQ(contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(rawBody, body);
    auto param = [&](const std::string& key) {
        auto it = params.find(key);
        return it == params.end() ? std::string("<missing>") : it->second;
    };
    EXPECT_EQ(param("USERID"), user);
    EXPECT_EQ(param("PASSWORD"), password);
    EXPECT_EQ(param("VERSION"), "2.4.1.0");

    CTempDir dir;
    WriteFile(dir / "up.xml", "<x/>");
    CClientConnect::RunServletEx(server.Url(), "/V/QoVerifyProjectRefNoServlet?PROJECTREFNO=R1", 0);
    ExpectSucceeded();
    CClientConnect::UploadFileEx((dir / "up.xml").string(), server.Url(), "/V/QoCreateNewSubmServlet?FILENAME=up.xml");
    ExpectSucceeded();
    CClientConnect::DownloadFileEx((dir / "form.xfd").string(), server.Url(), "/V/QoFormDownloadServlet?NODEID=3");
    ExpectSucceeded();
    ASSERT_EQ(cookies.size(), 3u);
    for (const std::string& cookie : cookies)
        EXPECT_NE(cookie.find("JSESSIONID=s3ss10n"), std::string::npos) << cookie;
}

TEST(ClientConnectUpload, SendsOneFilePartNamedByTheFilenameItem)
{
    struct Case {
        const char* name;
        std::string url;
        std::string expectedName;
    };
    const std::vector<Case> cases = {
        {"FILENAME item, decoded",
         "/QoCreateNewSubmServlet?REQTYPE=UPLOADFILE&SUBMISSIONNO=S1&FILETYPE=DATAFILE&FILENAME=Sub%20File%26A.KPZ"
         "&VERSION=2.4.1.0&ALICE_10%3A00%3A00",
         "Sub File&A.KPZ"},
        {"FILENAME item last", "/QoRegisterProjectServlet?PROJECTREFNO=R1&FILENAME=MasterProfile.XML",
         "MasterProfile.XML"},
        {"no FILENAME item", "/QoRegisterProjectServlet?PROJECTREFNO=R1&VERSION=2.4.1.0", "local.bin"},
    };
    CTestServer server;
    std::string filename, fieldContent, target;
    std::size_t fileParts = 0;
    bool multipart = false;
    auto handler = [&](const httplib::Request& req, httplib::Response& res) {
        multipart = req.is_multipart_form_data();
        fileParts = req.files.size();
        const auto file = req.get_file_value("file");
        filename = file.filename;
        fieldContent = file.content;
        target = req.target;
        res.set_content("<zuroot><success><message>done</message></success></zuroot>", "text/xml");
    };
    server->Post("/QoCreateNewSubmServlet", handler);
    server->Post("/QoRegisterProjectServlet", handler);

    CTempDir dir;
    const std::string content("bin\0ary\r\n--boundary\r\n\xFF", 23);
    WriteFile(dir / "local.bin", content);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filename.clear();
        const std::string reply = CClientConnect::UploadFileEx((dir / "local.bin").string(), server.Url(), c.url);
        ExpectSucceeded();
        EXPECT_EQ(reply, "<zuroot><success><message>done</message></success></zuroot>");
        EXPECT_TRUE(multipart);
        EXPECT_EQ(fileParts, 1u);
        EXPECT_EQ(filename, c.expectedName);
        EXPECT_EQ(fieldContent, content);
        EXPECT_EQ(target, c.url);
    }

    // A local file that is not there: nothing is sent.
    const int before = server.Requests();
    CClientConnect::UploadFileEx((dir / "missing.bin").string(), server.Url(), cases[0].url);
    ExpectFailedNaming(server.Url());
    EXPECT_NE(CClientConnect::m_strErrorMessage.find("missing.bin"), std::string::npos);
    EXPECT_EQ(server.Requests(), before);
}

TEST(ClientConnectDownload, ReplacesTheTargetOnlyWhenTheWholeBodyArrived)
{
    CTestServer server;
    const std::string payload(200000, 'd');
    server->Get("/full", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(payload, "application/octet-stream");
    });
    server->Get("/error", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(kErrorReply, "text/xml");
    });
    // Long replies read in pieces: the error at the very end, or with the end
    // missing (either is stopped at its error); and a short reply that begins
    // like an error reply but is cut off.
    std::string longRows;
    for (int i = 0; i < 20000; ++i)
        longRows += "<row><value>" + std::to_string(i) + "</value></row>";
    const std::string longError = "<zuroot><group>" + longRows + "</group><error><code>3</code></error></zuroot>";
    const std::string longCut = "<zuroot><group>" + longRows + "</group><error><code>3</code></error>";
    const std::string shortCut = "<zuroot><error><code>3</code></error>";
    const std::string shortReply =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zuroot><error><code>3</code></error></zuroot>\n";
    server->Get("/longerror", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(longError, "text/xml");
    });
    server->Get("/longcut", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(longCut, "text/xml");
    });
    server->Get("/shortcut", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(shortCut, "text/xml");
    });
    server->Get("/fail500", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("broken", "text/plain");
    });
    server->Get("/truncated", [&](const httplib::Request&, httplib::Response& res) {
        // Promises 1000 bytes, sends 10 and drops the connection.
        res.set_content_provider(1000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset > 0)
                return false;
            sink.write("0123456789", 10);
            return true;
        });
    });

    CTempDir dir;
    const fs::path target = dir / "Sync.xml";

    WriteFile(target, "old");
    CClientConnect::DownloadFileEx(target.string(), server.Url(), "/full");
    ExpectSucceeded();
    EXPECT_EQ(ReadFile(target), payload);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"Sync.xml"});

    struct Case {
        const char* name;
        const char* url;
        int bStatus;
        int bZUError;
        std::string reply;
    };
    const std::vector<Case> cases = {
        {"error reply", "/error", 1, 1, kErrorReply},
        {"long error reply", "/longerror", 1, 1, shortReply},
        {"long error reply without its end", "/longcut", 1, 1, shortReply},
        {"500", "/fail500", 0, 0, ""},
        {"body cut short", "/truncated", 0, 0, ""},
        {"no such servlet", "/nothing", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(target, "old");
        EXPECT_EQ(CClientConnect::DownloadFileEx(target.string(), server.Url(), c.url), c.reply);
        EXPECT_EQ(CClientConnect::m_bStatus, c.bStatus);
        EXPECT_EQ(CClientConnect::m_bZUError, c.bZUError);
        if (!c.bStatus)
            ExpectFailedNaming(server.Url());
        EXPECT_EQ(ReadFile(target), "old");
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"Sync.xml"});
    }

    // A reply that only begins like an error reply is the file asked for.
    CClientConnect::DownloadFileEx(target.string(), server.Url(), "/shortcut");
    ExpectSucceeded();
    EXPECT_EQ(ReadFile(target), shortCut);

    // A download into a new file, and into a folder that does not exist.
    CClientConnect::DownloadFileEx((dir / "New.xml").string(), server.Url(), "/full");
    ExpectSucceeded();
    EXPECT_EQ(ReadFile(dir / "New.xml"), payload);
    CClientConnect::DownloadFileEx((dir / "none" / "x.xml").string(), server.Url(), "/full");
    ExpectFailedNaming(server.Url());
    EXPECT_FALSE(fs::exists(dir / "none"));
}

// Transport failures: status cleared (also after an error reply), a message
// that names the server, and nothing of the request body in it.
TEST(ClientConnectFailure, RefusedConnectionNamesTheServerNotTheBody)
{
    CTestServer server;
    server->Get("/error", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(kErrorReply, "text/xml");
    });
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort());
    const std::string body = "USERID=ALICE&PASSWORD=Secret%26Word&VERSION=2.4.1.0&ALICE_09%3A05%3A07";

    CClientConnect::RunServletEx(server.Url(), "/error", 0);
    ASSERT_EQ(CClientConnect::m_bZUError, 1);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(CClientConnect::RunServletExUsingPost(closed, "/QoVarnelLoginServlet", body, 0), "");
    const std::string printed = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    ExpectFailedNaming(closed);
    EXPECT_EQ(CClientConnect::m_strErrorMessage.find("Secret"), std::string::npos);
    EXPECT_EQ(printed.find("Secret"), std::string::npos);

    EXPECT_EQ(CClientConnect::RunServletEx(closed, "/QoApplicationVersionSyncServlet?VERSION=2.4.1.0", 0), "");
    ExpectFailedNaming(closed);

    // A user name and password in the address itself are not repeated.
    CClientConnect::RunServletEx("http://alice:pw@127.0.0.1:" + closed.substr(17), "/Q", 0);
    ExpectFailedNaming(closed);
    EXPECT_EQ(CClientConnect::m_strErrorMessage.find("alice:pw"), std::string::npos);
}

TEST(ClientConnectFailure, TransferWithoutProgressTimesOutButSlowProgressDoesNot)
{
    CTestServer server;
    server->Get("/silent", [&](const httplib::Request&, httplib::Response& res) {
        server.Hold(std::chrono::seconds(10));
        res.set_content("late", "text/plain");
    });
    server->Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            if (offset >= 6) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            sink.write("x", 1);
            return true;
        });
    });
    CClientConnect::SetTimeouts(15000, 1000);

    EXPECT_EQ(CClientConnect::RunServletEx(server.Url(), "/trickle", 0), "xxxxxx");
    ExpectSucceeded();

    EXPECT_EQ(CClientConnect::RunServletEx(server.Url(), "/silent", 0), "");
    ExpectFailedNaming(server.Url());
    EXPECT_NE(CClientConnect::m_strErrorMessage.find("1 second"), std::string::npos)
        << CClientConnect::m_strErrorMessage;

    CTempDir dir;
    WriteFile(dir / "t.bin", "old");
    CClientConnect::DownloadFileEx((dir / "t.bin").string(), server.Url(), "/silent");
    ExpectFailedNaming(server.Url());
    EXPECT_EQ(ReadFile(dir / "t.bin"), "old");
    CClientConnect::SetTimeouts(15000, 60000);
}

TEST(ClientConnectSecurity, RefusesAddressesOtherThanHttpsOrLoopbackHttp)
{
    for (const char* address : {"http://192.0.2.1:8080", "http://example.invalid", "http://10.1.2.3",
                                       "http://[2001:db8::1]:80", "ftp://127.0.0.1:21", "file:///etc",
                                       "127.0.0.1:80", ""}) {
        SCOPED_TRACE(address);
        CClientConnect::RunServletEx(address, "/QoApplicationVersionSyncServlet?VERSION=2.4.1.0", 0);
        ExpectFailedNaming(address);
    }
}

// The server listens on every address; called at this computer's own network
// address over plain HTTP, the request must not reach it.
TEST(ClientConnectSecurity, PlainHttpToANetworkAddressSendsNothing)
{
    std::string ownAddress;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i && ownAddress.empty(); i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
                continue;
            const auto* in = reinterpret_cast<sockaddr_in*>(i->ifa_addr);
            if ((ntohl(in->sin_addr.s_addr) >> 24) == 127)
                continue;
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            ownAddress = text;
        }
        freeifaddrs(list);
    }
    if (ownAddress.empty())
        GTEST_SKIP() << "no network address besides loopback";

    CTestServer server(std::make_unique<httplib::Server>(), "0.0.0.0");
    server->Get("/Q", [](const httplib::Request&, httplib::Response& res) { res.set_content("reached", "text/plain"); });
    CClientConnect::RunServletEx(server.Url(), "/Q", 0);  // the server itself answers on loopback
    ExpectSucceeded();
    ASSERT_EQ(server.Requests(), 1);

    const std::string address = "http://" + ownAddress + ":" + std::to_string(server.Port());
    EXPECT_EQ(CClientConnect::RunServletEx(address, "/Q", 0), "");
    ExpectFailedNaming(address);
    CTempDir dir;
    WriteFile(dir / "f", "x");
    CClientConnect::UploadFileEx((dir / "f").string(), address, "/Q?FILENAME=f");
    ExpectFailedNaming(address);
    EXPECT_EQ(server.Requests(), 1);
}

// HTTPS checks the server's certificate: a self-signed one is refused.
TEST(ClientConnectSecurity, HttpsRefusesAnUntrustedCertificate)
{
    CTempDir dir;
    const fs::path key = dir / "key.pem", cert = dir / "cert.pem";
    std::string output;
    ASSERT_EQ(RunCommand({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key.string(),
                          "-out", cert.string(), "-days", "1", "-subj", "/CN=127.0.0.1",
                          "-addext", "subjectAltName=IP:127.0.0.1"},
                         &output),
              0)
        << output;
    CTestServer server(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()));
    server->Get("/Q", [](const httplib::Request&, httplib::Response& res) { res.set_content("reached", "text/plain"); });

    const std::string address = "https://127.0.0.1:" + std::to_string(server.Port());
    EXPECT_EQ(CClientConnect::RunServletEx(address, "/Q", 0), "");
    ExpectFailedNaming(address);
    EXPECT_EQ(server.Requests(), 0);
}

// The main program and the login library must see the values this library
// sets. A program that is not position-independent keeps its own copy of the
// status members, which the library must use too: that fails if the library
// binds its data to itself (-Bsymbolic), and sanitizer builds cannot show it.
TEST(ClientConnectLibrary, DataIsNotBoundInsideTheLibrary)
{
    // The library this process actually loaded.
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&CClientConnect::SetTimeouts), &info), 0);
    ASSERT_NE(std::string(info.dli_fname).find("libLinkara.so"), std::string::npos) << info.dli_fname;
    std::string output;
    ASSERT_EQ(RunCommand({"readelf", "-d", info.dli_fname}, &output), 0) << output;
    EXPECT_EQ(output.find("SYMBOLIC"), std::string::npos) << output;
}

} // namespace

namespace {

// Serves `body` for ever in pieces of `size` bytes, one every `pause`, until
// the client goes or `cap` bytes went.
httplib::Server::Handler EndlessReply(std::size_t size, std::chrono::milliseconds pause, std::size_t cap)
{
    return [=](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [=](size_t offset, httplib::DataSink& sink) {
            if (offset >= cap) {
                sink.done();
                return true;
            }
            if (pause.count() > 0)
                std::this_thread::sleep_for(pause);
            const std::string piece(size, 'e');
            return sink.write(piece.data(), piece.size());
        });
    };
}

// The limits of one call, set for one test and put back after it.
class CLimitsForTest {
public:
    CLimitsForTest(long long replyBytes, long long downloadBytes, long queryMs, long transferMs)
    {
        CClientConnect::SetLimits(replyBytes, downloadBytes, queryMs, transferMs);
    }
    ~CLimitsForTest()
    {
        CClientConnect::SetLimits(0, 0, 0, 0);
        CClientConnect::SetTimeouts(15000, 60000);
    }
};

} // namespace

// A server that sends without end, or a byte now and then, cannot hold the
// program or fill its memory or disk; a download cut short leaves no part file.
TEST(ClientConnectLimits, EndlessAndTricklingRepliesAreCutOff)
{
    CTestServer server;
    server->Get("/endless", EndlessReply(64 * 1024, std::chrono::milliseconds(0), 256u << 20));
    server->Get("/trickle", EndlessReply(1, std::chrono::milliseconds(100), 200));
    const std::string big(3 << 20, 'b');
    server->Get("/announced", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "application/octet-stream");
    });
    CLimitsForTest limits(1 << 20, 2 << 20, 2000, 3000);
    CClientConnect::SetTimeouts(15000, 1000);
    CTempDir dir;
    const fs::path target = dir / "Sync.xml";

    struct Case {
        const char* url;
        bool download;
        const char* cause;
        long long ownLimit = 0;  // a download's own limit; 0: none given
    } cases[] = {
        {"/endless", false, "the reply is larger than 1 MB"},
        {"/announced", false, "the reply is larger than 1 MB"},
        {"/endless", true, "the reply is larger than 2 MB"},
        {"/trickle", false, "the reply did not arrive within 2 seconds"},
        {"/trickle", true, "the reply did not arrive within 3 seconds"},
        // A download's own limit holds when it is the smaller, the general one otherwise.
        {"/endless", true, "the reply is larger than 700000 bytes", 700000},
        {"/announced", true, "the reply is larger than 700000 bytes", 700000},
        {"/endless", true, "the reply is larger than 2 MB", 8 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + (c.download ? " (download)" : "") + " " + std::to_string(c.ownLimit));
        WriteFile(target, "old");
        const auto start = std::chrono::steady_clock::now();
        const std::string reply =
            !c.download       ? CClientConnect::RunServletEx(server.Url(), c.url, 0)
            : c.ownLimit == 0 ? CClientConnect::DownloadFileEx(target.string(), server.Url(), c.url)
                              : CClientConnect::DownloadFileEx(target.string(), server.Url(), c.url, c.ownLimit);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
        EXPECT_EQ(reply, "");
        ExpectFailedNaming(server.Url());
        EXPECT_NE(CClientConnect::m_strErrorMessage.find(c.cause), std::string::npos)
            << CClientConnect::m_strErrorMessage;
        EXPECT_EQ(ReadFile(target), "old");
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"Sync.xml"});
    }
}

// A query, form post or upload may give its reply a limit of its own, for a
// reply that carries little: it is stopped there while it arrives. The general
// limit still holds when it is the smaller, and a reply within the call's
// limit comes back whole.
TEST(ClientConnectLimits, AReplyKeptInMemoryStopsAtTheCallsOwnLimit)
{
    CTestServer server;
    for (const char* path : {"/endless", "/upload/endless"}) {
        server->Get(path, EndlessReply(64 * 1024, std::chrono::milliseconds(0), 256u << 20));
        server->Post(path, EndlessReply(64 * 1024, std::chrono::milliseconds(0), 256u << 20));
    }
    const std::string big(3 << 20, 'b');
    const std::string fits(700000, 'f');
    server->Get("/announced", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "application/octet-stream");
    });
    for (const char* path : {"/fits", "/upload/fits"}) {
        server->Get(path, [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(fits, "application/octet-stream");
        });
        server->Post(path, [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(fits, "application/octet-stream");
        });
    }
    CLimitsForTest limits(1 << 20, 2 << 20, 5000, 5000);
    CTempDir dir;
    const fs::path upload = dir / "a.001";
    WriteFile(upload, "segment");

    enum class ECall { Query, Post, Upload };
    const struct {
        ECall call;
        const char* url;
        long long ownLimit;
        const char* cause;  // nullptr: the reply comes back whole
    } cases[] = {
        {ECall::Query, "/endless", 700000, "the reply is larger than 700000 bytes"},
        {ECall::Post, "/endless", 700000, "the reply is larger than 700000 bytes"},
        {ECall::Upload, "/upload/endless", 700000, "the reply is larger than 700000 bytes"},
        {ECall::Query, "/announced", 700000, "the reply is larger than 700000 bytes"},
        {ECall::Query, "/endless", 8 << 20, "the reply is larger than 1 MB"},
        {ECall::Post, "/endless", 8 << 20, "the reply is larger than 1 MB"},
        {ECall::Upload, "/upload/endless", 8 << 20, "the reply is larger than 1 MB"},
        {ECall::Query, "/fits", 700000, nullptr},
        {ECall::Post, "/fits", 700000, nullptr},
        {ECall::Upload, "/upload/fits", 700000, nullptr},
        {ECall::Query, "/fits", 699999, "the reply is larger than 699999 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " call " + std::to_string(static_cast<int>(c.call)) + " limit " +
                     std::to_string(c.ownLimit));
        std::string reply;
        switch (c.call) {
        case ECall::Query:
            reply = CClientConnect::RunServletEx(server.Url(), c.url, 0, c.ownLimit);
            break;
        case ECall::Post:
            reply = CClientConnect::RunServletExUsingPost(server.Url(), c.url, "A=1", 0, c.ownLimit);
            break;
        case ECall::Upload:
            reply = CClientConnect::UploadFileEx(upload.string(), server.Url(), c.url, c.ownLimit);
            break;
        }
        if (c.cause == nullptr) {
            ExpectSucceeded();
            EXPECT_EQ(reply, fits);
            continue;
        }
        EXPECT_EQ(reply, "");
        ExpectFailedNaming(server.Url());
        EXPECT_NE(CClientConnect::m_strErrorMessage.find(c.cause), std::string::npos)
            << CClientConnect::m_strErrorMessage;
    }
}

TEST(ClientConnectLimits, NoPartFileOutlivesADownload)
{
    CTestServer server;
    server->Get("/truncated", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(100000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset > 0)
                return false;
            const std::string half(50000, 'h');
            sink.write(half.data(), half.size());
            return true;
        });
    });
    server->Get("/full", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content("whole", "application/octet-stream");
    });
    CTempDir dir;
    const fs::path target = dir / "Sync.xml";
    WriteFile(target, "old");
    // Left by a download whose process was killed, and one still running
    // (it holds its file locked).
    WriteFile(dir / ".Sync.xml.part-Ab12Cd", "stale");
    WriteFile(dir / ".Sync.xml.part-Run123", "running");
    const int running = ::open((dir / ".Sync.xml.part-Run123").c_str(), O_RDONLY);
    ASSERT_GE(running, 0);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);
    // Files of other names are not touched.
    WriteFile(dir / ".Other.xml.part-Ab12Cd", "another target's");

    CClientConnect::DownloadFileEx(target.string(), server.Url(), "/truncated");
    ExpectFailedNaming(server.Url());
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(FolderEntries(dir.Path()),
              (std::vector<std::string>{".Other.xml.part-Ab12Cd", ".Sync.xml.part-Run123", "Sync.xml"}));

    ::close(running);
    CClientConnect::DownloadFileEx(target.string(), server.Url(), "/full");
    ExpectSucceeded();
    EXPECT_EQ(ReadFile(target), "whole");
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{".Other.xml.part-Ab12Cd", "Sync.xml"}));
}

// An address that does not parse still names its server in the message, but
// never the user name and password it holds.
TEST(ClientConnectFailure, CredentialsOfAnAddressThatDoesNotParseAreNotRepeated)
{
    struct Case {
        std::string address;
        const char* shown;
    } cases[] = {
        {"http://alice:pa/ss@127.0.0.1:1", "127.0.0.1:1"},
        {"http://bob:se#cret@127.0.0.1:1", "127.0.0.1:1"},
        {"http://carol:p?w@[::1", "[::1"},
        {"dave:topsecret@127.0.0.1:80", "127.0.0.1:80"},
        {"https://erin:hidden@exa mple.test", "exa mple.test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        CClientConnect::RunServletEx(c.address, "/QoApplicationVersionSyncServlet", 0);
        ExpectFailedNaming(c.shown);
        for (const char* secret : {"pa/ss", "se#cret", "p?w", "topsecret", "hidden"})
            EXPECT_EQ(CClientConnect::m_strErrorMessage.find(secret), std::string::npos)
                << CClientConnect::m_strErrorMessage;
    }
}

namespace {

// The high-water mark of this process's memory in KiB.
long PeakMemoryKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The code and description of an error reply as the reply readers take them
// (the whole text below each); "<none>" for one that is missing, and false
// when the reply is not a well-formed "zuroot" with an "error".
bool ReadErrorTexts(const std::string& reply, std::string& code, std::string& description)
{
    code = description = "<none>";
    xmlDocPtr doc = xmlReadMemory(reply.data(), static_cast<int>(reply.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr)
        return false;
    auto child = [](xmlNodePtr node, const char* name) -> xmlNodePtr {
        for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && xmlStrcasecmp(c->name, BAD_CAST name) == 0)
                return c;
        return nullptr;
    };
    auto text = [](xmlNodePtr node) {
        xmlChar* content = xmlNodeGetContent(node);
        std::string s = content ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
        return s;
    };
    xmlNodePtr root = xmlDocGetRootElement(doc);
    xmlNodePtr error = root && xmlStrcasecmp(root->name, BAD_CAST "zuroot") == 0 ? child(root, "error") : nullptr;
    if (error != nullptr) {
        if (xmlNodePtr c = child(error, "code"))
            code = text(c);
        if (xmlNodePtr d = child(error, "description"))
            description = text(d);
    }
    xmlFreeDoc(doc);
    return error != nullptr;
}

// What a streamed reply handed to its connection before the client stopped
// taking it, known once the reply has ended.
class CStreamCount {
public:
    void Begin()
    {
        std::lock_guard lock(m_mutex);
        m_streaming = true;
        m_sent = 0;
    }
    void Add(std::size_t n)
    {
        std::lock_guard lock(m_mutex);
        m_sent += n;
    }
    void End()
    {
        std::lock_guard lock(m_mutex);
        m_streaming = false;
        m_cv.notify_all();
    }
    std::size_t Sent()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::seconds(30), [this] { return !m_streaming; });
        return m_sent;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_streaming = false;
    std::size_t m_sent = 0;
};

// A body of a given status that begins with head and then repeats filler up
// to nTotal bytes, handed to the connection in chunks under the count's eye.
struct CRepeatedBody {
    int status;
    std::string head;
    std::string filler;
};

// Serves the body of table[i] (its status, head and filler) at "<prefix>/i",
// by GET and by POST.
template <typename Table>
void ServeRepeatedBodies(CTestServer& server, const std::string& prefix, const Table& table, std::size_t nTotal,
                         CStreamCount& count)
{
    std::vector<CRepeatedBody> bodies;
    for (const auto& row : table)
        bodies.push_back({row.status, row.head, row.filler});
    auto handler = [bodies = std::move(bodies), nTotal, &count](const httplib::Request& req, httplib::Response& res) {
        const CRepeatedBody& b = bodies.at(std::stoul(req.matches[1]));
        res.status = b.status;
        count.Begin();
        res.set_chunked_content_provider(
            "text/xml",
            [&b, nTotal, &count](size_t offset, httplib::DataSink& sink) {
                if (offset >= nTotal) {
                    sink.done();
                    return true;
                }
                std::string piece;
                for (std::size_t at = offset; piece.size() < 65536 && at < nTotal; ++at)
                    piece += at < b.head.size() ? b.head[at] : b.filler[(at - b.head.size()) % b.filler.size()];
                if (!sink.write(piece.data(), piece.size()))
                    return false;
                count.Add(piece.size());
                return true;
            },
            [&count](bool) { count.End(); });
    };
    server->Get(prefix + R"(/(\d+))", handler);
    server->Post(prefix + R"(/(\d+))", handler);
}

// Every kind of call against a URL of the server: a query, a form post, an
// upload of dir/up.xml, a download to target and one with a limit of its own.
struct CCallOfEveryKind {
    const char* name;
    std::function<std::string(const std::string&)> run;
};
std::vector<CCallOfEveryKind> CallsOfEveryKind(CTestServer& server, const fs::path& dir, const fs::path& target,
                                               long long nOwnDownloadLimit)
{
    const std::string url = server.Url();
    return {
        {"query", [url](const std::string& u) { return CClientConnect::RunServletEx(url, u, 0); }},
        {"form post", [url](const std::string& u) { return CClientConnect::RunServletExUsingPost(url, u, "A=1", 0); }},
        {"upload",
         [url, dir](const std::string& u) {
             return CClientConnect::UploadFileEx((dir / "up.xml").string(), url, u + "?FILENAME=up.xml");
         }},
        {"download", [url, target](const std::string& u) { return CClientConnect::DownloadFileEx(target.string(), url, u); }},
        {"download with a limit of its own",
         [url, target, nOwnDownloadLimit](const std::string& u) {
             return CClientConnect::DownloadFileEx(target.string(), url, u, nOwnDownloadLimit);
         }},
    };
}

} // namespace

// The service's error reply is a few hundred bytes. One that runs on is
// stopped a few KB in, whatever the call and its limit, and the caller gets
// an error reply with its code and the start of its description.
TEST(ClientConnectErrorReply, ALongErrorReplyIsStoppedAFewKBIn)
{
    constexpr std::size_t kTotal = 48u << 20;
    constexpr std::size_t kSocketBuffers = 16u << 20;
    constexpr std::size_t kErrorReplyMax = 8192;
    std::string rows;
    while (rows.size() < (512u << 10))
        rows += "<row><value>" + std::to_string(rows.size()) + "</value></row>";
    const struct Shape {
        const char* name;
        int status;
        std::string head;    // sent first
        std::string filler;  // then over and over, up to kTotal bytes
        const char* code;
        std::string descriptionStart;
        std::string descriptionRest;  // what the description goes on with, if anything
    } shapes[] = {
        {"a description that runs on", 500,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zuroot><error><code>17</code>"
         "<description>Denied <b>now</b> ",
         "\xC3\xA9", "17", "Denied now ", "\xC3\xA9"},
        {"blanks after a whole error reply", 200,
         "<zuroot><error><code>17</code><description>Denied &amp; gone</description></error></zuroot>\n", " ", "17",
         "Denied & gone", ""},
        {"a code that runs on", 403, "<ZUROOT><Error><Code>17", "7", "177", "<none>", ""},
        {"the error after half a MB of rows", 200,
         "<zuroot><group>" + rows + "</group><error><code>3</code><description>Late</description></error>", "\n",
         "3", "Late", ""},
    };
    CStreamCount count;
    CTestServer server;
    ServeRepeatedBodies(server, "/shape", shapes, kTotal, count);

    CTempDir dir;
    WriteFile(dir / "up.xml", "<x/>");
    const fs::path target = dir / "Sync.xml";
    for (const CCallOfEveryKind& call : CallsOfEveryKind(server, dir.Path(), target, 1 << 20)) {
        for (std::size_t i = 0; i < std::size(shapes); ++i) {
            const Shape& s = shapes[i];
            SCOPED_TRACE(std::string(call.name) + ", " + s.name);
            WriteFile(target, "old");
            const long before = PeakMemoryKiB();
            const std::string reply = call.run("/shape/" + std::to_string(i));
            const std::size_t sent = count.Sent();
            std::cout << "[ error    ] " << call.name << ", " << s.name << ": the server handed over " << sent
                      << " of " << kTotal << " bytes; the reply returned holds " << reply.size()
                      << " bytes; peak memory of the test process " << PeakMemoryKiB() << " KiB (" << before
                      << " KiB before)" << std::endl;
            EXPECT_EQ(CClientConnect::m_bStatus, 1) << CClientConnect::m_strErrorMessage;
            EXPECT_EQ(CClientConnect::m_bZUError, 1);
            EXPECT_LT(sent, kSocketBuffers);
            EXPECT_LT(reply.size(), 2 * kErrorReplyMax + 200);
            std::string code;
            std::string description;
            ASSERT_TRUE(ReadErrorTexts(reply, code, description)) << reply.substr(0, 300);
            EXPECT_EQ(code.substr(0, 3), s.code);
            EXPECT_LE(code.size(), kErrorReplyMax);
            EXPECT_EQ(code.find_first_not_of('7', 2), std::string::npos);
            EXPECT_EQ(description.substr(0, s.descriptionStart.size()), s.descriptionStart);
            EXPECT_LE(description.size(), kErrorReplyMax);
            if (!s.descriptionRest.empty()) {
                // Whole characters only, as far as they arrived and the limit allows.
                const std::string rest = description.substr(s.descriptionStart.size());
                EXPECT_GT(rest.size(), kErrorReplyMax / 2);
                EXPECT_EQ(rest.size() % s.descriptionRest.size(), 0u);
                EXPECT_EQ(rest.find_first_not_of(s.descriptionRest), std::string::npos);
            } else {
                EXPECT_EQ(description, s.descriptionStart);
            }
            EXPECT_EQ(ReadFile(target), "old");
            EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"Sync.xml", "up.xml"}));
        }
    }
}

// An error reply up to the limit comes back byte for byte; one byte more, and
// it comes back as the short reply of its code and description.
TEST(ClientConnectErrorReply, AnErrorReplyUpToTheLimitComesBackWhole)
{
    constexpr std::size_t kErrorReplyMax = 8192;
    const std::string head = "<zuroot><error><code>17</code><description>Denied";
    const std::string tail = "</description></error></zuroot>";
    const std::string whole = head + std::string(kErrorReplyMax - head.size() - tail.size(), '.') + tail;
    const std::string longer = head + std::string(kErrorReplyMax + 1 - head.size() - tail.size(), '.') + tail;
    CTestServer server;
    server->Get("/whole", [&](const httplib::Request&, httplib::Response& res) { res.set_content(whole, "text/xml"); });
    server->Get("/longer", [&](const httplib::Request&, httplib::Response& res) { res.set_content(longer, "text/xml"); });
    CTempDir dir;
    const fs::path target = dir / "Sync.xml";
    for (const bool download : {false, true}) {
        SCOPED_TRACE(download ? "download" : "query");
        auto run = [&](const char* url) {
            return download ? CClientConnect::DownloadFileEx(target.string(), server.Url(), url)
                            : CClientConnect::RunServletEx(server.Url(), url, 0);
        };
        EXPECT_EQ(run("/whole"), whole);
        EXPECT_EQ(CClientConnect::m_bZUError, 1);
        const std::string reply = run("/longer");
        EXPECT_EQ(CClientConnect::m_bZUError, 1);
        std::string code;
        std::string description;
        ASSERT_TRUE(ReadErrorTexts(reply, code, description)) << reply;
        EXPECT_EQ(code, "17");
        EXPECT_EQ(description.substr(0, 6), "Denied");
        EXPECT_LE(description.size(), kErrorReplyMax);
        EXPECT_FALSE(fs::exists(target));
    }
}

// A reply of a failed status is of use only as the service's error reply. One
// whose body is anything else is read no further than an error reply's size,
// whatever the call and its limit, and the call fails naming the server and
// the status.
TEST(ClientConnectFailure, AFailedStatusIsReadNoFurtherThanAnErrorReply)
{
    constexpr std::size_t kTotal = 48u << 20;
    constexpr std::size_t kSocketBuffers = 16u << 20;
    const struct Body {
        const char* name;
        int status;
        std::string head;    // sent first
        std::string filler;  // then over and over, up to kTotal bytes
    } bodies[] = {
        {"plain text", 500, "Internal Server Error\n", "x"},
        {"a page", 502, "<html><body>", "<p>Bad gateway</p>"},
        {"a zuroot that shows no error", 500, "<?xml version=\"1.0\"?><zuroot><rows>", "<row/>"},
        {"an error reply behind a document type", 503,
         "<!DOCTYPE zuroot [<!ENTITY d \"Denied\">]><zuroot><error><code>1</code><description>&d;", "&d;"},
    };
    CStreamCount count;
    CTestServer server;
    ServeRepeatedBodies(server, "/failed", bodies, kTotal, count);

    CTempDir dir;
    WriteFile(dir / "up.xml", "<x/>");
    const fs::path target = dir / "Sync.xml";
    for (const CCallOfEveryKind& call : CallsOfEveryKind(server, dir.Path(), target, 32 << 20)) {
        for (std::size_t i = 0; i < std::size(bodies); ++i) {
            const Body& b = bodies[i];
            SCOPED_TRACE(std::string(call.name) + ", " + b.name);
            WriteFile(target, "old");
            const std::string reply = call.run("/failed/" + std::to_string(i));
            const std::size_t sent = count.Sent();
            EXPECT_LT(sent, kSocketBuffers) << "the server handed over " << sent << " of " << kTotal << " bytes";
            EXPECT_EQ(reply, "");
            ExpectFailedNaming(server.Url());
            EXPECT_NE(CClientConnect::m_strErrorMessage.find("HTTP " + std::to_string(b.status)), std::string::npos)
                << CClientConnect::m_strErrorMessage;
            EXPECT_EQ(ReadFile(target), "old");
            EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"Sync.xml", "up.xml"}));
        }
    }
}
