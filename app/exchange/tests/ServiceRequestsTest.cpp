// The project reference and version requests against the service double:
// what arrives at the service, what comes back, and every failure path.

#include "ClientConnect.h"
#include "ExchangeTestSupport.h"
#include "ServiceDouble.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Both & and = are separators in a form body, so the password survives only when encoded: sent
// raw, PASSWORD=se&cr=et would be read as PASSWORD=se followed by an item cr=et.
constexpr char kPassword[] = "se&cr=et";
constexpr char kE8692[] =
    "E8692 - Project Reference Number already exists. Please enter a new project reference number.";
constexpr char kE8693[] = "E8693 - Failed to upload project profile(Server returned)!";

std::string Encode(const std::string& value)
{
    return CClientConnect::EncodeFormValue(value);
}

// Each test gets its own folder, service double and recording context, but the connection is
// static state of CClientConnect and outlives a test. A test that needs a session therefore calls
// Login() itself.
class ServiceRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_service = std::make_unique<CServiceDouble>(m_dir / "service");
        m_service->AddUser("ALICE", kPassword);
        // A fatal failure inside SetUp() makes GoogleTest skip the test body, so no test runs
        // against a service that is not up.
        ASSERT_TRUE(m_service->Start());
        m_context.m_server = m_service->BaseUrl();
        m_context.m_profileFolder = m_dir / "ProjectProfile";
    }

    // Logs in the way the login library does; the session stays with the
    // process's connection.
    void Login()
    {
        // An empty prefix gives /QoVarnelLoginServlet, the prefix app gives
        // /app/QoVarnelLoginServlet; m_prefix must be set before Login() is called.
        const std::string path =
            (m_context.m_prefix.empty() ? "" : "/" + m_context.m_prefix) + "/QoVarnelLoginServlet";
        // The last item is the user tag, a name without a value: user, underscore and time. The
        // time is encoded, so 09:05:07 goes out as 09%3A05%3A07.
        CClientConnect::RunServletExUsingPost(m_service->BaseUrl(), path,
                                              "USERID=ALICE&PASSWORD=" + Encode(kPassword) +
                                                  "&VERSION=2.4.1.0&ALICE_" + Encode(m_context.m_time),
                                              0);
        // An ASSERT leaves only this helper: m_user then stays unset and the calling test carries
        // on.
        ASSERT_EQ(CClientConnect::m_bStatus, 1) << CClientConnect::m_strErrorMessage;
        ASSERT_EQ(CClientConnect::m_bZUError, 0);
        m_context.m_user = "ALICE";
    }

    fs::path WriteProfile(const std::string& nodeName, const std::string& content)
    {
        const fs::path file = m_context.m_profileFolder / nodeName / "MasterProfile.XML";
        WriteFile(file, content);
        return file;
    }

    std::vector<CRequestRecord> RequestsOf(const std::string& servlet) const
    {
        std::vector<CRequestRecord> out;
        for (const CRequestRecord& r : m_service->Requests())
            if (r.servlet == servlet)
                out.push_back(r);
        return out;
    }

    // The order of these members counts. They are destroyed in reverse, so the service goes before
    // the folder it works in, and the requester, built on the context, goes before the context.
    CTempDir m_dir;
    std::unique_ptr<CServiceDouble> m_service;
    CRecordingContext m_context;
    CServletRequester m_requester{m_context};
};

TEST_F(ServiceRequests, UrlReachesTheServiceAsBuilt)
{
    // Before a login the user tag is the underscore and the time; the service
    // wants a session and says so.
    std::string ref = "untouched";
    EXPECT_FALSE(m_requester.GenerateProjectRefNo(ref));
    EXPECT_EQ(ref, "untouched");
    EXPECT_EQ(m_context.m_messages, std::vector<std::string>{"1002 - Session not valid. Please login again."});
    EXPECT_EQ(m_service->Requests().back().target, "/QoGenerateProjectRefNoServlet?VERSION=2.4.1.0&_09%3A05%3A07");

    m_context.m_prefix = "app";
    // The message of the refused request is dropped so that the last check of this test can demand
    // an empty list.
    m_context.m_messages.clear();
    Login();
    EXPECT_TRUE(m_requester.GenerateProjectRefNo(ref));
    // This is the first number of a fresh service: the refused request above used none up.
    EXPECT_EQ(ref, "PRJ000001");
    CRequestRecord last = m_service->Requests().back();
    EXPECT_EQ(last.target, "/app/QoGenerateProjectRefNoServlet?VERSION=2.4.1.0&ALICE_09%3A05%3A07");
    // The tag has no equals sign, so it arrives as a name with an empty value, its colons decoded
    // again.
    EXPECT_EQ(last.items, (std::vector<std::pair<std::string, std::string>>{{"VERSION", "2.4.1.0"},
                                                                            {"ALICE_09:05:07", ""}}));
    EXPECT_EQ(last.user, "ALICE");

    bool compatible = true;
    bool upgrade = false;
    EXPECT_TRUE(m_requester.RequestApplicationVersion(compatible, upgrade));
    EXPECT_EQ(m_service->Requests().back().target,
              "/app/QoApplicationVersionSyncServlet?VERSION=2.4.1.0&ALICE_09%3A05%3A07");
    EXPECT_TRUE(m_context.m_messages.empty());
}

TEST_F(ServiceRequests, ValuesThatCouldSplitAnItemArriveWhole)
{
    Login();
    // Sent raw, these characters would change the URL: & starts a new item, = ends a name, #
    // starts the fragment, + can be read as a space and % opens an escape. The bytes C3 BC are one
    // UTF-8 letter.
    const std::string ref = "A&B=C D#\xC3\xBC+%";
    const std::string profile = "<MasterProfile><title>Odd</title></MasterProfile>\n";
    WriteProfile("P1", profile);
    // With P1 as node name and another text as reference, the test can tell which of the two picks
    // the local folder and which the target at the service.
    ASSERT_TRUE(m_requester.RegisterProject(ref, "P1"));

    const auto verify = RequestsOf("QoVerifyProjectRefNoServlet");
    ASSERT_EQ(verify.size(), 1u);
    EXPECT_EQ(verify[0].items, (std::vector<std::pair<std::string, std::string>>{
                                   {"ProjectRefNo", ref}, {"VERSION", "2.4.1.0"}, {"ALICE_09:05:07", ""}}));
    // The profile of the node's folder is stored under the reference.
    EXPECT_EQ(ReadFile(m_service->ProjectFolder(ref) / "MasterProfile.XML"), profile);
}

TEST_F(ServiceRequests, NewReferenceIsRegisteredOnce)
{
    Login();
    std::string ref;
    ASSERT_TRUE(m_requester.GenerateProjectRefNo(ref));
    EXPECT_EQ(ref, "PRJ000001");
    EXPECT_EQ(m_context.m_events, (std::vector<std::string>{"wait: Get project reference no from server, please wait...",
                                                            "cursor", "cursor ended", "wait hidden"}));

    const std::string profile = "<?xml version=\"1.0\"?>\n<MasterProfile><ref>PRJ000001</ref></MasterProfile>\n";
    WriteProfile(ref, profile);
    m_context.m_events.clear();
    ASSERT_TRUE(m_requester.RegisterProject(ref, ref));
    // Two requests, each with its own popup and cursor: the first popup is hidden before the
    // second is shown.
    EXPECT_EQ(m_context.m_events,
              (std::vector<std::string>{"wait: Verify project reference no:PRJ000001", "cursor", "cursor ended",
                                        "wait hidden", "wait: Register project, please wait...", "cursor",
                                        "cursor ended", "wait hidden"}));
    EXPECT_TRUE(m_context.m_messages.empty());
    EXPECT_EQ(ReadFile(m_service->ProjectFolder(ref) / "MasterProfile.XML"), profile);
    const auto registers = RequestsOf("QoRegisterProjectServlet");
    ASSERT_EQ(registers.size(), 1u);
    EXPECT_EQ(registers[0].method, "POST");
    // Although the request is a POST, its items travel in the URL.
    EXPECT_EQ(registers[0].target, "/QoRegisterProjectServlet?ProjectRefNo=PRJ000001&VERSION=2.4.1.0&ALICE_09%3A05%3A07");

    // Registered now: the service no longer gives the go-ahead, and nothing is uploaded.
    EXPECT_FALSE(m_requester.RegisterProject(ref, ref));
    EXPECT_EQ(m_context.m_messages, std::vector<std::string>{kE8692});
    EXPECT_EQ(RequestsOf("QoRegisterProjectServlet").size(), 1u);
}

TEST_F(ServiceRequests, RegistrationFollowsTheServicesAnswers)
{
    // One set reply and what RegisterProject() makes of it; uploads counts the register requests
    // this case adds, not the total.
    struct Case {
        const char* name;
        std::string faults;
        bool ok;
        std::vector<std::string> messages;
        size_t uploads;
    };
    // The answers are compared without regard to case: y and success pass. An empty exists element
    // is a refusal with E8692, whereas a missing exists or status element fails without a message.
    // A failed verification ends before the upload; a bad status can only come after it, hence one
    // upload there.
    const std::vector<Case> cases = {
        {"exists in lower case goes on",
         "QoVerifyProjectRefNoServlet 1 reply <zuroot><project><exists>y</exists></project></zuroot>", true, {}, 1},
        {"status in lower case", "QoRegisterProjectServlet 1 reply <zuroot><project><status>success</status></project></zuroot>",
         true, {}, 1},
        {"status FAILED", "QoRegisterProjectServlet 1 reply <zuroot><project><status>FAILED</status></project></zuroot>",
         false, {kE8693}, 1},
        {"status missing", "QoRegisterProjectServlet 1 reply <zuroot><project/></zuroot>", false, {}, 1},
        {"exists missing", "QoVerifyProjectRefNoServlet 1 reply <zuroot><project/></zuroot>", false, {}, 0},
        {"exists empty", "QoVerifyProjectRefNoServlet 1 reply <zuroot><project><exists/></project></zuroot>", false,
         {kE8692}, 0},
    };
    Login();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases use R1 to R6, because a reference registered by an earlier case could be
        // refused at verification.
        const std::string ref = "R" + std::to_string(++n);
        WriteProfile(ref, "<MasterProfile/>");
        ASSERT_TRUE(m_service->SetFaults(c.faults));
        // The service keeps its records over the loop, so a case is judged by the difference. For
        // "status missing" three uploads came before, and 4 - 3 gives the expected 1.
        const size_t before = RequestsOf("QoRegisterProjectServlet").size();
        m_context.m_messages.clear();
        EXPECT_EQ(m_requester.RegisterProject(ref, ref), c.ok);
        EXPECT_EQ(m_context.m_messages, c.messages);
        EXPECT_EQ(RequestsOf("QoRegisterProjectServlet").size() - before, c.uploads);
    }
}

TEST_F(ServiceRequests, RegistrationWithoutItsProfile)
{
    Login();
    // A node name that is not one folder name: nothing is read or sent.
    EXPECT_FALSE(m_requester.RegisterProject("R1", "../R1"));
    // An empty name would make the path point into the profile folder itself instead of a node's
    // folder.
    EXPECT_FALSE(m_requester.RegisterProject("R1", ""));
    EXPECT_EQ(RequestsOf("QoVerifyProjectRefNoServlet").size(), 0u);
    EXPECT_TRUE(m_context.m_messages.empty());

    // A missing profile file: the component says so; the project stays unregistered.
    EXPECT_FALSE(m_requester.RegisterProject("R1", "R1"));
    ASSERT_EQ(m_context.m_messages.size(), 1u);
    EXPECT_EQ(m_context.m_messages[0], CClientConnect::m_strErrorMessage);
    EXPECT_NE(m_context.m_messages[0].find("MasterProfile.XML"), std::string::npos);
    EXPECT_EQ(RequestsOf("QoRegisterProjectServlet").size(), 0u);
}

enum class ERequest { Generate, Register, Version };

TEST_F(ServiceRequests, EachFaultTakesItsFailurePath)
{
    // An empty expected message stands for the connection component's own text.
    struct Case {
        const char* name;
        ERequest request;
        std::string faults;
        std::string message;
    };
    const std::string component;
    // The expected texts show how a service error becomes a message: number, " - ", text. So
    // "error 403 42 No such project" gives "42 - No such project" without the 403, and "error 500
    // 77" gives "77 - " because no text was set. An error body counts even with status 200. A
    // dropped connection or lost reply leaves nothing to parse, so the connection's own text is
    // expected.
    const std::vector<Case> cases = {
        {"error reply", ERequest::Generate, "QoGenerateProjectRefNoServlet 1 error", "9999 - Fault set for this call"},
        {"error reply with status 200", ERequest::Generate, "* 1 error 200 17 Denied", "17 - Denied"},
        {"malformed reply", ERequest::Generate, "QoGenerateProjectRefNoServlet 1 malformed",
         "E8053 - Failed to load ZU_GenerateProjectRefNo.xml !"},
        {"dropped connection", ERequest::Generate, "QoGenerateProjectRefNoServlet 1 drop", component},
        {"lost reply", ERequest::Generate, "QoGenerateProjectRefNoServlet 1 lost", component},
        {"verify: error reply", ERequest::Register, "QoVerifyProjectRefNoServlet 1 error 403 42 No such project",
         "42 - No such project"},
        {"verify: malformed reply", ERequest::Register, "QoVerifyProjectRefNoServlet 1 malformed",
         "E8053 - Failed to load ZU_VerifyProjectRefNo.xml !"},
        {"verify: dropped connection", ERequest::Register, "QoVerifyProjectRefNoServlet 1 drop", component},
        {"upload: error reply", ERequest::Register, "QoRegisterProjectServlet 1 error 500 77", "77 - "},
        {"upload: malformed reply", ERequest::Register, "QoRegisterProjectServlet 1 malformed",
         "E8053 - Failed to load ZU_RegisterProject.xml !"},
        {"upload: lost reply", ERequest::Register, "QoRegisterProjectServlet 1 lost", component},
        {"version: error reply", ERequest::Version, "QoApplicationVersionSyncServlet 1 error",
         "9999 - Fault set for this call"},
        {"version: malformed reply", ERequest::Version, "QoApplicationVersionSyncServlet 1 malformed",
         "E8053 - Failed to load ZU_ApplicationSyncRespond.xml !"},
        {"version: dropped connection", ERequest::Version, "QoApplicationVersionSyncServlet 1 drop", component},
        {"version: lost reply", ERequest::Version, "QoApplicationVersionSyncServlet 1 lost", component},
        {"version: root in upper case", ERequest::Version,
         "QoApplicationVersionSyncServlet 1 reply <ZUROOT><compatibility>N</compatibility><upgrade_flag>Y"
         "</upgrade_flag></ZUROOT>",
         "Invalid ZU_ApplicationSyncRespond.xml"},
    };
    Login();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_service->SetFaults(c.faults));
        m_context.m_messages.clear();
        m_context.m_events.clear();
        switch (c.request) {
        case ERequest::Generate: {
            std::string ref = "untouched";
            EXPECT_FALSE(m_requester.GenerateProjectRefNo(ref));
            EXPECT_EQ(ref, "untouched");
            // The popup is gone before the message comes.
            ASSERT_GE(m_context.m_events.size(), 4u);
            EXPECT_EQ(m_context.m_events[3], "wait hidden");
            break;
        }
        case ERequest::Register: {
            // Only the register rows count up, giving F1 to F6, so no row meets a reference that
            // another row has used.
            const std::string ref = "F" + std::to_string(++n);
            WriteProfile(ref, "<MasterProfile/>");
            EXPECT_FALSE(m_requester.RegisterProject(ref, ref));
            break;
        }
        case ERequest::Version: {
            bool compatible = true;
            bool upgrade = false;
            EXPECT_FALSE(m_requester.RequestApplicationVersion(compatible, upgrade));
            // rfind with position 0 matches only at the start. The row whose message begins with
            // "Invalid" is left out, so nothing is claimed about the flags after a reply with the
            // wrong root.
            if (c.message.rfind("Invalid", 0) != 0) {
                EXPECT_TRUE(compatible);
                EXPECT_FALSE(upgrade);
            }
            break;
        }
        }
        // One failure, one message: neither silence nor a second message is accepted. The ASSERT
        // also keeps index 0 valid below.
        ASSERT_EQ(m_context.m_messages.size(), 1u);
        if (c.message.empty()) {
            // Without this check two empty strings would compare equal and the row would pass with
            // no error text at all.
            EXPECT_FALSE(CClientConnect::m_strErrorMessage.empty());
            EXPECT_EQ(m_context.m_messages[0], CClientConnect::m_strErrorMessage);
        } else {
            EXPECT_EQ(m_context.m_messages[0], c.message);
        }
    }
}

TEST_F(ServiceRequests, GeneratedReferenceMustBeUsable)
{
    Login();
    // An empty element, a value that would climb out of a folder when used as a folder name, and
    // no element: each is refused and leaves ref as it was.
    for (const char* reply : {"<zuroot><project><projectrefno/></project></zuroot>",
                              "<zuroot><project><projectrefno>../../x</projectrefno></project></zuroot>",
                              "<zuroot><project/></zuroot>"}) {
        SCOPED_TRACE(reply);
        ASSERT_TRUE(m_service->SetFaults(std::string("QoGenerateProjectRefNoServlet 1 reply ") + reply));
        std::string ref = "untouched";
        EXPECT_FALSE(m_requester.GenerateProjectRefNo(ref));
        EXPECT_EQ(ref, "untouched");
    }
    // The list is not cleared inside the loop, so this covers the three replies together: the
    // refusal is silent.
    EXPECT_TRUE(m_context.m_messages.empty());
}

TEST_F(ServiceRequests, VersionAnswers)
{
    struct Case {
        std::string compatibility;
        std::string upgrade;
        bool compatible;
        bool upgradeFlag;
    };
    // Only a single Y, in either case, counts as yes. YES, 1, true and an empty value read as no,
    // and the request itself still succeeds.
    const std::vector<Case> cases = {
        {"Y", "N", true, false}, {"y", "n", true, false}, {"N", "Y", false, true},
        {"Y", "Y", true, true},  {"YES", "1", false, false}, {"", "true", false, false},
    };
    Login();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compatibility + "/" + c.upgrade);
        m_service->SetVersionReply(c.compatibility, c.upgrade);
        m_context.m_events.clear();
        // Each flag starts as the opposite of the expected value, so one that the request leaves
        // unwritten fails the test. For Y/N they start as false and true.
        bool compatible = !c.compatible;
        bool upgrade = !c.upgradeFlag;
        ASSERT_TRUE(m_requester.RequestApplicationVersion(compatible, upgrade));
        EXPECT_EQ(compatible, c.compatible);
        EXPECT_EQ(upgrade, c.upgradeFlag);
        // No wait message of its own: the caller shows one around it.
        EXPECT_EQ(m_context.m_events, (std::vector<std::string>{"cursor", "cursor ended"}));
    }
    EXPECT_TRUE(m_context.m_messages.empty());
}

} // namespace
