// A run that fails at any point: at each step and at each upload, through the
// service (an error reply, a dropped connection, a reply lost after the work
// was done, a reply that is no XML) or locally (folders, table, manifest,
// zip, split, freeze). Each case checks the messages and what is left, then
// resumes (or, when nothing was kept, starts again) and checks the end: all
// sent once, frozen, nothing lost, no second number.
#include "SubmissionTestSupport.h"

#include "DbException.h"

namespace {

namespace fs = std::filesystem;

// Any message text (the connection's own, which names the server).
constexpr char kAny[] = "*";

struct CFailurePoint {
    std::string name;
    std::string faults;        // rules for the double
    std::string failStep;      // a file step the observer fails
    std::string tableFault;    // SQL (its start) the database refuses
    bool bFreezeFault = false; // the freeze's table refuses just before its commit
    std::vector<std::string> messages;
    const char* status;        // STATUS kept; nullptr: nothing kept
    bool bCompletes = false;   // the failure does not stop the run
};

std::vector<CFailurePoint> FailurePoints()
{
    std::vector<CFailurePoint> points;
    const std::string kNumber = "QoCreateNewSubmServlet:REQSUBMNO";
    const std::string kWorkflow = "QoCreateNewSubmServlet:STARTWORKFLOW";
    const char* const kE8118 = "E8118 - Unable to obtain a submission number.";
    const char* const kE8120 = "E8120 - Unable to package XML data.";
    const char* const kE8121 = "E8121 - Unable to upload files to server.";
    const char* const kE8122 = "E8122 - Unable to activate workflow on server.";
    const char* const kE8123 = "E8123 - Unable to freeze submission files.";
    const std::string kFaultText = "9999 - Fault set for this call";

    // The service, at each of its calls.
    for (const char* kind : {"error", "drop", "lost", "malformed"}) {
        const std::string k = kind;
        std::vector<std::string> numberMessages{k == "error" ? kFaultText : kAny, kE8118};
        if (k == "malformed")
            numberMessages.front() = "E8053 - Failed to load ZU_GenerateSubmissionNo.xml !";
        points.push_back({"number_" + k, kNumber + " 1 " + k, "", "", false, numberMessages, nullptr});
        // Uploads: manifest, profile, header, three segments.
        const char* const names[] = {"ZUSubmission.xml", "MasterProfile.XML", "ZUSubmission.zip.KPZ",
                                     "ZUSubmission.zip.001", "ZUSubmission.zip.002", "ZUSubmission.zip.003"};
        for (int n = 1; n <= 6; ++n) {
            std::vector<std::string> messages{k == "error" ? kFaultText : kAny, kE8121};
            if (k == "malformed")
                messages = {"E8053 - Failed to load ZU_Success.xml !",
                            std::string("E8900 - Failed to upload file ") + names[n - 1] + " to server!", kE8121};
            points.push_back({"upload" + std::to_string(n) + "_" + k, "UPLOAD " + std::to_string(n) + " " + k, "", "",
                              false, messages, "FAILED_3"});
        }
        // The workflow's reply is not read: one that is no XML is no failure.
        if (k == "malformed")
            points.push_back({"workflow_" + k, kWorkflow + " 1 " + k, "", "", false, {}, nullptr, true});
        else
            points.push_back({"workflow_" + k, kWorkflow + " 1 " + k, "", "", false,
                              {k == "error" ? kFaultText : kAny, kE8122}, "FAILED_4"});
    }

    // Locally.
    points.push_back({"project_folder", "", "project folder", "", false,
                      {std::string("E8111 - Unable to create project folder in the submitted area :\n") + kAny}, nullptr});
    points.push_back({"submission_folder", "", "submission folder", "", false,
                      {std::string("E8112 - Unable to create submission folder in the submitted area :\n") + kAny}, nullptr});
    points.push_back({"marks_table", "", "", "UPDATE ZU_WORKAREA SET CURRENT_SUB", false,
                      {"E8075 - Error accessing table: ZU_WORKAREA"}, nullptr});
    points.push_back({"reference_table", "", "", "UPDATE ZU_SUBMISSIONREF SET STATUS=?, TOTAL_PACKETS=1", false,
                      {"E8075 - Error accessing table: ZU_SubmissionRef"}, nullptr});
    points.push_back({"step1_commit", "", "commit", "", false, {}, nullptr});
    points.push_back({"layout", "", "layout", "", false, {kE8120}, "FAILED_0"});
    points.push_back({"manifest", "", "manifest", "", false, {"E8114 - Unable to create submission XML file.", kE8120},
                      "FAILED_0"});
    points.push_back({"zip_status", "", "", "UPDATE ZU_SUBMISSIONREF SET STATUS=? WHERE", false,
                      {"E8075 - Error accessing table: ZU_SubmissionRef", kE8120}, "FAILED_0"});
    points.push_back({"zip", "", "zip", "", false, {"E8115 - Unable to create zip file for submission.", kE8120},
                      "FAILED_1"});
    points.push_back({"split", "", "split", "", false, {"E8116 - Unable to package files for submission.", kE8120},
                      "FAILED_2"});
    points.push_back({"upload_step", "", "upload ZUSubmission.zip.002", "", false, {kE8121}, "FAILED_3"});
    points.push_back({"workflow_step", "", "workflow", "", false, {kE8122}, "FAILED_4"});
    points.push_back({"freeze_step", "", "freeze", "", false, {kE8123}, "FAILED_5"});
    points.push_back({"freeze_table", "", "", "", true, {"E8075 - Error accessing table: ZU_SubmissionRef", kE8123},
                      "FAILED_5"});
    return points;
}

bool MessagesMatch(const std::vector<std::string>& seen, const std::vector<std::string>& expected)
{
    if (seen.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const std::string& e = expected[i];
        const std::size_t star = e.find('*');
        if (star == std::string::npos ? seen[i] != e : seen[i].compare(0, star, e, 0, star) != 0)
            return false;
    }
    return true;
}

class SubmissionFailureTest : public SubmissionRunTest, public ::testing::WithParamInterface<CFailurePoint> {
protected:
    void TearDown() override
    {
        if (m_pDoc)
            m_pDoc->m_database.SetFaultHook({});
        SubmissionRunTest::TearDown();
    }

    // The submission's numbers that received anything.
    std::vector<std::string> NumbersWithUploads() const
    {
        std::vector<std::string> numbers;
        for (const std::string& number : m_service->Submissions())
            if (!m_service->ReadOutcome(number).uploads.empty())
                numbers.push_back(number);
        return numbers;
    }
};

TEST_P(SubmissionFailureTest, ARunThatFailsThereKeepsEverythingAndEndsWellWhenRunAgain)
{
    const CFailurePoint& point = GetParam();
    LayOutWorkArea();
    SetSwitch("SendProjectProfileInSubm_On", true);
    OpenDoc();
    const std::map<std::string, std::string> workBefore = FilesBelow(WorkFolder());

    if (!point.faults.empty()) {
        ASSERT_TRUE(m_service->SetFaults(point.faults));
    }
    if (!point.tableFault.empty()) {
        m_pDoc->m_database.SetFaultHook([&point](const std::string& sql) {
            if (sql.rfind(point.tableFault, 0) == 0)
                throw CDbException("disk I/O error", 10);
        });
    }
    if (point.bFreezeFault)
        SetFreezeHook([](EFreezeStep step) {
            if (step == EFreezeStep::BeforeCommit)
                throw CDbException("disk I/O error", 10);
        });
    const CRunOutcome failed = RunNew(1, {2, 8}, [&point](const CRunEvent& event) {
        return !(event.eKind == ERunEvent::FileStep && event.strWhat == point.failStep);
    });
    m_pDoc->m_database.SetFaultHook({});
    SetFreezeHook(nullptr);
    m_service->ClearFaults();

    if (point.bCompletes) {
        EXPECT_TRUE(failed.bCompleted);
        ExpectSubmitted(failed.strNumber, true);
        return;
    }
    ASSERT_FALSE(failed.bCompleted);
    EXPECT_TRUE(MessagesMatch(m_prompter.Texts(), point.messages)) << ::testing::PrintToString(m_prompter.Texts());
    EXPECT_EQ(failed.state.strStatus, "E8110 - Submission terminated.");
    EXPECT_TRUE(failed.state.bStopped);
    EXPECT_TRUE(failed.state.bCancelEnabled);

    // Nothing lost: every work file as it was.
    EXPECT_EQ(FilesBelow(WorkFolder()), workBefore);
    std::string strNumber;
    if (point.status == nullptr) {
        // Nothing was kept: no node, no row, no mark, no folder.
        EXPECT_EQ(failed.nNodeId, 0);
        EXPECT_EQ(SubRoot().m_pFirstChild, nullptr);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMISSIONREF"), 0);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMITAREA"), 0);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE CURRENT_SUB<>0"), 0);
        EXPECT_TRUE(fs::is_empty(SubmitFolder()));
        for (const CFixtureFile& file : m_files)
            EXPECT_TRUE(IsWritable(WorkFolder() / file.strDiskPath)) << file.strDiskPath;
        // The next run starts afresh.
        m_prompter.Clear();
        const CRunOutcome again = RunNew(1, {2, 8});
        ASSERT_TRUE(again.bCompleted) << ::testing::PrintToString(m_prompter.Texts());
        strNumber = again.strNumber;
    } else {
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMISSIONREF"), 1);
        EXPECT_EQ(m_pDoc->m_database.Query("SELECT STATUS FROM ZU_SUBMISSIONREF")[0][0].AsText(), point.status);
        for (const CFixtureFile& file : m_files)
            EXPECT_EQ(IsWritable(WorkFolder() / file.strDiskPath), !file.bSelected) << file.strDiskPath;
        // Resumed after a fresh start, with the folders that carry its marks.
        OpenDoc();
        m_prompter.Clear();
        const CRunOutcome resumed = Resume();
        ASSERT_NE(resumed.nNodeId, 0);
        EXPECT_EQ(resumed.strNumber, failed.strNumber);
        ASSERT_TRUE(resumed.bCompleted) << ::testing::PrintToString(m_prompter.Texts());
        EXPECT_TRUE(m_prompter.Messages().empty());
        strNumber = resumed.strNumber;
    }
    ExpectSubmitted(strNumber, true);
    // The files went to one number only.
    EXPECT_EQ(NumbersWithUploads(), std::vector<std::string>{strNumber});
}

INSTANTIATE_TEST_SUITE_P(Points, SubmissionFailureTest, ::testing::ValuesIn(FailurePoints()),
                         [](const ::testing::TestParamInfo<CFailurePoint>& info) { return info.param.name; });

}  // namespace
