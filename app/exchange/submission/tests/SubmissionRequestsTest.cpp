// The submission's three requests as the service receives them, byte for
// byte, and the readers of their replies.
#include "ClientConnect.h"
#include "ExchangeTestSupport.h"
#include "ServiceDouble.h"
#include "TempDir.h"
#include "submission/SubmissionRequests.h"
#include "submitted/Correspondence.h"
#include "submitted/Submission.h"
#include "workarea/Project.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sends the three submission requests to a running service double, compares the recorded targets
// with literal strings, and feeds canned replies straight to the two reply readers. In the request
// tests the fixture starts the double, points a recording context at its address and fixes user
// and time, so whole targets are predictable. A test logs in, builds CSubmissionRequests over a
// CServletRequester, asks for a number, and puts it in the CSubmissionTarget that the upload and
// the workflow start then use. Messages pile up in the context, so silence can be checked as well
// as text.
class SubmissionRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The user has to exist before Login, and the server has to run before its address is
        // copied into the context.
        m_service.AddUser("ALICE", "secret");
        ASSERT_TRUE(m_service.Start());
        m_context.m_server = m_service.BaseUrl();
        m_context.m_user = "ALICE";
        // A fixed time makes the last query item constant: with the user it becomes
        // ALICE_09%3A05%3A07, the colons percent-encoded.
        m_context.m_time = "09:05:07";
    }
    void Login(const std::string& prefix)
    {
        // An empty prefix gives "/QoVarnelLoginServlet", and "app" gives
        // "/app/QoVarnelLoginServlet".
        CClientConnect::RunServletExUsingPost(m_service.BaseUrl(), (prefix.empty() ? "" : "/" + prefix) + "/QoVarnelLoginServlet",
                                              "USERID=ALICE&PASSWORD=secret&VERSION=2.4.1.0&ALICE_09%3A05%3A07", 0);
        // The result is held in static members, so it is tested right after the call, with the
        // error text as the explanation.
        ASSERT_EQ(CClientConnect::m_bStatus, 1) << CClientConnect::m_strErrorMessage;
    }
    // The targets of the submission requests the double saw, in order.
    std::vector<std::string> SubmissionTargets() const
    {
        // Filtering by servlet leaves the login out of the list, so a test can count on exactly
        // the requests it made through CSubmissionRequests.
        std::vector<std::string> targets;
        for (const CRequestRecord& record : m_service.Requests())
            if (record.servlet == SUBMISSION_SERVLET || record.servlet == CORRESPONDENCE_SERVLET)
                targets.push_back(record.target);
        return targets;
    }

    // Must stay ahead of m_service, whose initialiser uses this folder. Members are built in order
    // of declaration and destroyed in reverse, so the folder also outlives the double.
    CTempDir m_dir;
    CServiceDouble m_service{m_dir / "service"};
    CRecordingContext m_context;
};

// The cases share one service, so numbers run on within each kind: the two submissions get
// SUB000001 and SUB000002, the two correspondences COR000001 and COR000002. Reordering the table
// changes the expected targets.
TEST_F(SubmissionRequestsTest, TheThreeRequestsGoOutByteForByteForEachTypeAndSwitch)
{
    // The rows pair both types with an empty and a non-empty prefix and with projects on and off.
    // PROJECTREFNO disappears altogether when projects are off, while an empty
    // XREFCORRESPONDENCENO is still sent.
    const struct {
        const char* prefix;
        int nType;
        bool bProjectOn;
        const char* replyTo;
        std::vector<std::string> targets;
    } cases[] = {
        {"", 1, true, "",
         {"/QoCreateNewSubmServlet?REQTYPE=REQSUBMNO&PROJECTREFNO=P%201%26A&VERSION=2.4.1.0&ALICE_09%3A05%3A07",
          "/QoCreateNewSubmServlet?REQTYPE=UPLOADFILE&PROJECTREFNO=P%201%26A&SUBMISSIONNO=SUB000001&FILETYPE=XMLFILE&"
          "FILENAME=MasterProfile.XML&VERSION=2.4.1.0&ALICE_09%3A05%3A07",
          "/QoCreateNewSubmServlet?REQTYPE=STARTWORKFLOW&PROJECTREFNO=P%201%26A&SUBMISSIONNO=SUB000001&"
          "VERSION=2.4.1.0&ALICE_09%3A05%3A07"}},
        {"app", 1, false, "",
         {"/app/QoCreateNewSubmServlet?REQTYPE=REQSUBMNO&VERSION=2.4.1.0&ALICE_09%3A05%3A07",
          "/app/QoCreateNewSubmServlet?REQTYPE=UPLOADFILE&SUBMISSIONNO=SUB000002&FILETYPE=XMLFILE&"
          "FILENAME=MasterProfile.XML&VERSION=2.4.1.0&ALICE_09%3A05%3A07",
          "/app/QoCreateNewSubmServlet?REQTYPE=STARTWORKFLOW&SUBMISSIONNO=SUB000002&VERSION=2.4.1.0&"
          "ALICE_09%3A05%3A07"}},
        // An empty reply-to number still goes, before VERSION; LASTSUBNO before it.
        {"", 3, true, "",
         {"/QoCreateNewCorresServlet?REQTYPE=REQCORRESNO&PROJECTREFNO=P%201%26A&LASTSUBNO=SUB%3D1%23&"
          "XREFCORRESPONDENCENO=&VERSION=2.4.1.0&ALICE_09%3A05%3A07",
          "/QoCreateNewCorresServlet?REQTYPE=UPLOADFILE&PROJECTREFNO=P%201%26A&CORRESPONDENCENO=COR000001&"
          "FILETYPE=XMLFILE&FILENAME=MasterProfile.XML&VERSION=2.4.1.0&ALICE_09%3A05%3A07",
          "/QoCreateNewCorresServlet?REQTYPE=STARTWORKFLOW&PROJECTREFNO=P%201%26A&CORRESPONDENCENO=COR000001&"
          "VERSION=2.4.1.0&ALICE_09%3A05%3A07"}},
        {"app", 3, false, "COR 7",
         {"/app/QoCreateNewCorresServlet?REQTYPE=REQCORRESNO&LASTSUBNO=SUB%3D1%23&XREFCORRESPONDENCENO=COR%207&"
          "VERSION=2.4.1.0&ALICE_09%3A05%3A07",
          "/app/QoCreateNewCorresServlet?REQTYPE=UPLOADFILE&CORRESPONDENCENO=COR000002&FILETYPE=XMLFILE&"
          "FILENAME=MasterProfile.XML&VERSION=2.4.1.0&ALICE_09%3A05%3A07",
          "/app/QoCreateNewCorresServlet?REQTYPE=STARTWORKFLOW&CORRESPONDENCENO=COR000002&VERSION=2.4.1.0&"
          "ALICE_09%3A05%3A07"}},
    };
    // The local file has a name of its own: only FILENAME names the upload.
    const std::filesystem::path local = m_dir / "profiles" / "R1" / "local-copy.bin";
    // This content is read back from the service's folder at the end of each case, to show that
    // the body came from the local file.
    WriteFile(local, "<zuroot/>");
    // The double keeps the requests of earlier cases, so this marks where the current case begins:
    // 0, then 3, then 6, then 9.
    std::size_t nSeen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " type " + std::to_string(c.nType));
        // The prefix is set before the requester is built on the context, and the login uses the
        // same one.
        m_context.m_prefix = c.prefix;
        Login(c.prefix);
        CServletRequester requester(m_context);
        CSubmissionRequests requests(requester);
        CSubmissionTarget target;
        target.nType = c.nType;
        target.bProjectOn = c.bProjectOn;
        // "P 1&A" has to arrive as P%201%26A, since a bare ampersand would start a new query item.
        // With projects off the field is filled on purpose, so that sending it would show in the
        // compared target.
        target.strProjectRef = c.bProjectOn ? "P 1&A" : "must not be sent";
        // Goes out as SUB%3D1%23 in the number request of type 3. Type 1 ignores it, as its
        // expected targets show.
        target.strBaseRef = "SUB=1#";
        target.strReplyToNo = c.replyTo;
        std::string number;
        ASSERT_TRUE(requests.RequestSubmissionNo(target, number));
        // The reply's number is what the upload and the workflow start name, so it is stored in
        // the target before either is called.
        target.strNumber = number;
        ASSERT_TRUE(requests.UploadSubmissionFile(target, UPLOAD_XML_FILE, "MasterProfile.XML", local));
        ASSERT_TRUE(requests.RequestStartWorkflow(target));
        const std::vector<std::string> targets = SubmissionTargets();
        // The exact count comes first: the slice below relies on the list being at least nSeen
        // long.
        ASSERT_EQ(targets.size(), nSeen + 3);
        EXPECT_EQ(std::vector<std::string>(targets.begin() + static_cast<long>(nSeen), targets.end()), c.targets);
        nSeen = targets.size();
        // The targets alone don't prove the upload, so the double's own record and its stored file
        // are checked too. Both carry the name MasterProfile.XML and not local-copy.bin.
        const CSubmissionOutcome outcome = m_service.ReadOutcome(number);
        ASSERT_EQ(outcome.uploads.size(), 1U);
        EXPECT_EQ(outcome.uploads[0].name, "MasterProfile.XML");
        EXPECT_EQ(ReadFile(m_service.SubmissionFolder(number) / "files" / "MasterProfile.XML"), "<zuroot/>");
    }
    EXPECT_TRUE(m_context.m_messages.empty());
}

// From takes the type from the correspondence it is given and the number from its name. The two
// reference numbers are trimmed at both ends only: " COR 7 " becomes "COR 7", keeping the inner
// blank.
TEST(SubmissionTarget, TheProjectGoesOnlyWithProjectsAndACorrespondencesNumbersLoseTheirBlanks)
{
    CProject project(1, "Tower");
    project.m_strProjectRef = "PRJ000007";
    CCorrespondence correspondence;
    correspondence.m_strName = "COR000001";
    correspondence.m_strBaseRef = "  SUB000001\t";
    correspondence.m_strReplyToNo = " COR 7 ";

    CSubmissionTarget target = CSubmissionTarget::From(&project, correspondence, true);
    EXPECT_EQ(target.nType, SUBMISSION_TYPE_CORRESPONDENCE);
    EXPECT_EQ(target.strNumber, "COR000001");
    EXPECT_EQ(target.strProjectRef, "PRJ000007");
    EXPECT_EQ(target.strBaseRef, "SUB000001");
    EXPECT_EQ(target.strReplyToNo, "COR 7");

    // The same project is passed again, so it is the switch alone that empties the reference and
    // drops PROJECTREFNO from the items.
    target = CSubmissionTarget::From(&project, correspondence, false);
    EXPECT_FALSE(target.bProjectOn);
    EXPECT_EQ(target.strProjectRef, "");
    // These are the items before encoding and before VERSION and the time stamp are added, so the
    // blank in "COR 7" is still plain.
    EXPECT_EQ(SubmissionNoItems(target), (CQueryItems{{"REQTYPE", "REQCORRESNO"},
                                                      {"LASTSUBNO", "SUB000001"},
                                                      {"XREFCORRESPONDENCENO", "COR 7"}}));
}

// Type 2 is turned away by all three calls, quietly: each returns false, with no request and no
// message.
TEST_F(SubmissionRequestsTest, AResubmissionIsNeverSent)
{
    Login("");
    CServletRequester requester(m_context);
    CSubmissionRequests requests(requester);
    CSubmissionTarget target;
    target.nType = SUBMISSION_TYPE_RESUBMISSION;
    target.strNumber = "SUB000001";
    // A marker value, to show that a refused call leaves the caller's number alone.
    std::string number = "unchanged";
    EXPECT_FALSE(requests.RequestSubmissionNo(target, number));
    EXPECT_EQ(number, "unchanged");
    EXPECT_FALSE(requests.UploadSubmissionFile(target, UPLOAD_XML_FILE, "x.xml", m_dir / "x.xml"));
    EXPECT_FALSE(requests.RequestStartWorkflow(target));
    // The login did reach the service, but SubmissionTargets does not list it.
    EXPECT_TRUE(SubmissionTargets().empty());
    EXPECT_TRUE(m_context.m_messages.empty());
}

TEST_F(SubmissionRequestsTest, AnUploadWithoutItsSuccessMessageFailsNamingTheFile)
{
    Login("");
    CServletRequester requester(m_context);
    CSubmissionRequests requests(requester);
    CSubmissionTarget target;
    target.nType = SUBMISSION_TYPE_SUBMISSION;
    // The number is read straight into the target, so the uploads below belong to a submission the
    // service has issued.
    ASSERT_TRUE(requests.RequestSubmissionNo(target, target.strNumber));
    WriteFile(m_dir / "seg", "data");
    // The presence of the message element decides, so an empty one still means success, while
    // upper-case names do not match. An unreadable reply shows the reader's message first and the
    // upload's after it. An error from the service shows its own code and text, without E8900.
    const struct {
        const char* fault;
        bool bOk;
        std::vector<std::string> messages;
    } cases[] = {
        {"reply <zuroot><success><message></message></success></zuroot>", true, {}},
        {"reply <zuroot><done/></zuroot>", false, {"E8900 - Failed to upload file plan.zip.001 to server!"}},
        {"reply <ZUROOT><SUCCESS><MESSAGE>ok</MESSAGE></SUCCESS></ZUROOT>", false,
         {"E8900 - Failed to upload file plan.zip.001 to server!"}},
        {"malformed", false,
         {"E8053 - Failed to load ZU_Success.xml !", "E8900 - Failed to upload file plan.zip.001 to server!"}},
        {"error 200 17 Denied", false, {"17 - Denied"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // The context collects messages across calls, so without this a case would also see those
        // of the cases before it.
        m_context.m_messages.clear();
        ASSERT_TRUE(m_service.SetFaults(std::string("UPLOAD * ") + c.fault));
        EXPECT_EQ(requests.UploadSubmissionFile(target, UPLOAD_DATA_FILE, "plan.zip.001", m_dir / "seg"), c.bOk);
        EXPECT_EQ(m_context.m_messages, c.messages);
    }
}

// The type picks the element that is looked for under zuroot: submission_no for 1,
// correspondence_no for 3.
TEST(SubmissionReplyReaders, TheNumberReaderWalksAnyCaseAndTakesOnlyASafeNumber)
{
    // A well-formed reply with a missing or unusable number fails silently; only text that does
    // not parse gives a message, and the file it names depends on the type. The reference &#10;
    // becomes a line feed once parsed, so the check has to work on the decoded text.
    const struct {
        const char* reply;
        int nType;
        bool bOk;
        const char* number;   // when read
        const char* message;  // shown, if any
    } cases[] = {
        {"<zuroot><submission_no>SUB000042</submission_no></zuroot>", 1, true, "SUB000042", nullptr},
        {"<zuroot><correspondence_no>COR000042</correspondence_no></zuroot>", 3, true, "COR000042", nullptr},
        // Element names are compared without regard to case.
        {"<ZUROOT><Submission_No>SUB7</Submission_No></ZUROOT>", 1, true, "SUB7", nullptr},
        // The other type's element is not this type's number.
        {"<zuroot><correspondence_no>COR1</correspondence_no></zuroot>", 1, false, nullptr, nullptr},
        {"<zuroot><submission_no>SUB1</submission_no></zuroot>", 3, false, nullptr, nullptr},
        {"<zuroot/>", 1, false, nullptr, nullptr},
        {"<other><submission_no>SUB1</submission_no></other>", 1, false, nullptr, nullptr},
        // The number names a folder: nothing that is not one plain name.
        {"<zuroot><submission_no></submission_no></zuroot>", 1, false, nullptr, nullptr},
        {"<zuroot><submission_no>..</submission_no></zuroot>", 1, false, nullptr, nullptr},
        {"<zuroot><submission_no>../../etc</submission_no></zuroot>", 1, false, nullptr, nullptr},
        {"<zuroot><submission_no>SUB\\1</submission_no></zuroot>", 1, false, nullptr, nullptr},
        {"<zuroot><submission_no>C:SUB1</submission_no></zuroot>", 1, false, nullptr, nullptr},
        {"<zuroot><submission_no>SUB&#10;1</submission_no></zuroot>", 1, false, nullptr, nullptr},
        {"submission_no=SUB1", 1, false, nullptr, "E8053 - Failed to load ZU_GenerateSubmissionNo.xml !"},
        {"<zuroot><correspondence_no>", 3, false, nullptr, "E8053 - Failed to load ZU_GenerateCorresNo.xml !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        CRecordingContext messages;
        std::string number = "before";
        EXPECT_EQ(ReadSubmissionNoReply(c.reply, c.nType, number), c.bOk);
        // On failure the caller's value must survive, and the row's null number is never used.
        EXPECT_EQ(number, c.bOk ? c.number : "before");
        EXPECT_EQ(messages.m_messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

// Unlike the number reader, this one matches the case of zuroot, success and message exactly.
TEST(SubmissionReplyReaders, TheSuccessReaderSelectsItsExactPath)
{
    // An empty message element succeeds with empty text, and a missing one fails without a
    // message. Blanks around the text are kept as they are.
    const struct {
        const char* reply;
        bool bOk;
        const char* text;
        const char* message;
    } cases[] = {
        {"<zuroot><success><message>File uploaded</message></success></zuroot>", true, "File uploaded", nullptr},
        {"<zuroot><success><message/></success></zuroot>", true, "", nullptr},
        {"<zuroot><success><message>  kept  </message></success></zuroot>", true, "  kept  ", nullptr},
        {"<zuroot><success/></zuroot>", false, nullptr, nullptr},
        {"<zuroot><error><code>1</code><description>x</description></error></zuroot>", false, nullptr, nullptr},
        // The selection is exact: another case is another element.
        {"<Zuroot><success><message>ok</message></success></Zuroot>", false, nullptr, nullptr},
        {"<zuroot><Success><message>ok</message></Success></zuroot>", false, nullptr, nullptr},
        {"File uploaded", false, nullptr, "E8053 - Failed to load ZU_Success.xml !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        CRecordingContext messages;
        std::string text = "before";
        EXPECT_EQ(ReadSuccessReply(c.reply, text), c.bOk);
        // Starting from "before" tells a text that was read as empty from one that was never set.
        EXPECT_EQ(text, c.bOk ? c.text : "before");
        EXPECT_EQ(messages.m_messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

}  // namespace
