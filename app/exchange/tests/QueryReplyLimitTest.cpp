// The queries whose reply is read in memory: each takes a reply no larger than
// what it carries, stops a larger one while it arrives with the connection's
// size message, and so no reply of up to 64 MB raises the program's peak
// memory by more than 300 MB.
#include "ExchangeTestSupport.h"
#include "TempDir.h"
#include "submission/SubmissionRequests.h"
#include "submitted/Submission.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// One answer that every reader of a query takes as a good one (a reference
// PRJ1 that exists, a status SUCCESS, the numbers, a message, a compatible
// version), with empty elements inside an element no reader looks at. The
// servlet whose name holds the padded text gets `padBytes` of them; every
// other gets the answer alone. The padding is made while it goes out, so the
// server itself holds none of it.
class CPaddedAnswerServer {
public:
    CPaddedAnswerServer()
    {
        const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            const std::size_t pad = req.path.find(m_padded) != std::string::npos ? m_padBytes.load() : 0;
            res.set_chunked_content_provider("text/xml", [this, pad](std::size_t offset, httplib::DataSink& sink) {
                return WritePiece(offset, pad, sink);
            });
        };
        m_server.Get(".*", handler);
        m_server.Post(".*", handler);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        for (int i = 0; i < 5000 && m_port > 0 && !m_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CPaddedAnswerServer()
    {
        m_server.stop();
        m_thread.join();
    }
    CPaddedAnswerServer(const CPaddedAnswerServer&) = delete;
    CPaddedAnswerServer& operator=(const CPaddedAnswerServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    void Pad(const std::string& servlet, std::size_t bytes)
    {
        m_padded = servlet;
        m_padBytes = bytes;
    }
    // The padding (whole elements) of the largest answer within `total` bytes,
    // and the size of an answer with that padding.
    static std::size_t PadWithin(std::size_t total) { return (total - AnswerBytes(0)) / 4 * 4; }
    static std::size_t AnswerBytes(std::size_t pad) { return kHead.size() + pad + kTail.size(); }

private:
    static inline const std::string kHead =
        "<?xml version=\"1.0\"?>\n<zuroot><project><projectrefno>PRJ1</projectrefno><exists>Y</exists>"
        "<status>SUCCESS</status><x>";
    static inline const std::string kTail =
        "</x></project><submission_no>SUB1</submission_no><correspondence_no>COR1</correspondence_no>"
        "<success><message>File uploaded</message></success><compatibility>Y</compatibility>"
        "<upgrade_flag>N</upgrade_flag></zuroot>\n";

    bool WritePiece(std::size_t offset, std::size_t pad, httplib::DataSink& sink)
    {
        if (offset == 0)
            return sink.write(kHead.data(), kHead.size());
        const std::size_t done = offset - kHead.size();
        if (done < pad) {
            static const std::string piece = [] {
                std::string s;
                for (int i = 0; i < 16384; ++i)
                    s += "<a/>";
                return s;
            }();
            return sink.write(piece.data(), std::min(piece.size(), pad - done));
        }
        if (done == pad) {
            if (!sink.write(kTail.data(), kTail.size()))
                return false;
        }
        sink.done();
        return true;
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::string m_padded = "none";
    std::atomic<std::size_t> m_padBytes{0};
};

class QueryReplyLimitTest : public ::testing::Test {
protected:
    struct CQuery {
        const char* name;
        const char* padded;  // the servlet whose answer is padded
        std::function<bool()> run;
    };

    void SetUp() override
    {
        m_context.m_server = m_server.Url();
        m_context.m_user = "ALICE";
        m_context.m_profileFolder = m_dir / "ProjectProfile";
        WriteFile(m_context.m_profileFolder / "P1" / "MasterProfile.XML", "<zuroot><project/></zuroot>\n");
        WriteFile(m_dir / "a.001", "segment");
        m_submission.nType = SUBMISSION_TYPE_SUBMISSION;
        m_submission.strNumber = "SUB1";
        m_correspondence.nType = SUBMISSION_TYPE_CORRESPONDENCE;
        m_correspondence.strNumber = "COR1";
        m_correspondence.strBaseRef = "SUB1";
    }

    // Every query of the program whose reply is kept in memory.
    std::vector<CQuery> Queries()
    {
        return {
            {"new project reference", "QoGenerateProjectRefNoServlet",
             [this] {
                 std::string ref;
                 return m_requester.GenerateProjectRefNo(ref);
             }},
            {"verify a project reference", "QoVerifyProjectRefNoServlet",
             [this] { return m_requester.RegisterProject("PRJ1", "P1"); }},
            {"register a project (upload)", "QoRegisterProjectServlet",
             [this] { return m_requester.RegisterProject("PRJ1", "P1"); }},
            {"submission number", SUBMISSION_SERVLET,
             [this] {
                 std::string number;
                 return m_submissions.RequestSubmissionNo(m_submission, number);
             }},
            {"correspondence number", CORRESPONDENCE_SERVLET,
             [this] {
                 std::string number;
                 return m_submissions.RequestSubmissionNo(m_correspondence, number);
             }},
            {"submission file (upload)", SUBMISSION_SERVLET,
             [this] { return m_submissions.UploadSubmissionFile(m_submission, UPLOAD_DATA_FILE, "a.001", m_dir / "a.001"); }},
            {"workflow start", CORRESPONDENCE_SERVLET,
             [this] { return m_submissions.RequestStartWorkflow(m_correspondence); }},
            {"application version", "QoApplicationVersionSyncServlet",
             [this] {
                 bool bCompatible = false;
                 bool bUpgrade = true;
                 return m_requester.RequestApplicationVersion(bCompatible, bUpgrade);
             }},
        };
    }

    std::string SizeMessage() const
    {
        return "Unable to get a reply from server \"" + m_server.Url() + "\": the reply is larger than 65536 bytes.";
    }

    CTempDir m_dir;
    CPaddedAnswerServer m_server;
    CRecordingContext m_context;
    CServletRequester m_requester{m_context};
    CSubmissionRequests m_submissions{m_requester};
    CSubmissionTarget m_submission;
    CSubmissionTarget m_correspondence;
};

} // namespace

// Each answer carries one value: a padded one is still taken up to the
// limit, and one past it fails the request with the connection's message
// (and nothing of the request's own, such as E8900 or E8692).
TEST_F(QueryReplyLimitTest, EachQueryTakesAReplyUpToItsLimitAndRefusesALargerOne)
{
    const std::size_t kFits = CPaddedAnswerServer::PadWithin(64 << 10);
    const struct {
        std::size_t pad;
        bool bTaken;
    } sizes[] = {{0, true}, {kFits, true}, {kFits + 4, false}, {1 << 20, false}};
    for (const CQuery& query : Queries()) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::string(query.name) + ", answer of " +
                         std::to_string(CPaddedAnswerServer::AnswerBytes(size.pad)) + " bytes");
            m_server.Pad(query.padded, size.pad);
            m_context.m_messages.clear();
            EXPECT_EQ(query.run(), size.bTaken);
            EXPECT_EQ(m_context.m_messages,
                      size.bTaken ? std::vector<std::string>{} : std::vector<std::string>{SizeMessage()});
        }
    }
}

// The answer a server padded with 40, 60 or 64 MB of empty elements: read
// whole into a tree it took over a gigabyte. The peak is measured afresh for
// each query from what the process held before it.
TEST_F(QueryReplyLimitTest, NoReplyOfUpTo64MBRaisesThePeakByMoreThan300MB)
{
    constexpr long kAllowedKiB = 300 * 1024;
    for (const CQuery& query : Queries()) {
        for (const std::size_t mb : {40, 60, 64}) {
            SCOPED_TRACE(std::string(query.name) + ", " + std::to_string(mb) + " MB");
            m_server.Pad(query.padded, CPaddedAnswerServer::PadWithin(mb << 20));
            const long nBefore = RestartPeakMemoryKiB();
            ASSERT_GT(nBefore, 0);
            m_context.m_messages.clear();
            EXPECT_FALSE(query.run());
            const long nPeak = ProcessStatusKiB("VmHWM");
            std::cout << "[ peak     ] " << query.name << ", " << mb << " MB: " << nBefore << " KiB before, peak "
                      << nPeak << " KiB" << std::endl;
            EXPECT_LE(nPeak - nBefore, kAllowedKiB);
            EXPECT_EQ(m_context.m_messages, std::vector<std::string>{SizeMessage()});
        }
    }
}
