// Whole runs against the service double: submissions and correspondence with
// 0-byte, 1-byte and multi-segment files, with and without projects, the
// project profile and compression; what arrives, what is frozen, what is left.
#include "SubmissionTestSupport.h"

#include "IniFile.h"
#include "submission/SubmissionLayout.h"

namespace {

namespace fs = std::filesystem;

// One row of the case table. nBigBytes decides nSegments: the big file's bytes do not shrink in
// the zip, so with split_kb=10 in the layout file, 30000 bytes pass two pieces and need a third,
// while 100 bytes fit in one.
struct CRunCase {
    const char* name;
    int nType;
    bool bProjectOn;
    bool bProfile;
    bool bCompress;
    std::size_t nBigBytes;
    int nSegments;  // of the split set (0 without compression)
};

class SubmissionRunCases : public SubmissionRunTest, public ::testing::WithParamInterface<CRunCase> {};

TEST_P(SubmissionRunCases, ARunCarriesTheMarkedFilesToTheServiceAndFreezesThem)
{
    const CRunCase& c = GetParam();
    LayOutWorkArea(c.bProjectOn, c.nBigBytes);
    SetSwitch("SendProjectProfileInSubm_On", c.bProfile);
    SetSwitch("COMPRESS_ON", c.bCompress);
    OpenDoc();

    std::vector<std::string> committed;
    // TOTAL_PACKETS is read from inside the observer, while the run is at FAILED_3, because by the
    // end of the run the row can no longer show when the total was first stored.
    std::vector<long long> totals;
    const CRunOutcome outcome = RunNew(c.nType, {2, 8}, [&](const CRunEvent& event) {
        if (event.eKind == ERunEvent::Committed) {
            committed.push_back(event.strWhat);
            if (event.strWhat == "FAILED_3")
                totals.push_back(Count("SELECT TOTAL_PACKETS FROM ZU_SUBMISSIONREF"));
        }
        return true;
    });
    // This stops the test on an unfinished run, since the checks below need a number and a
    // finished row. The prompter's texts are printed because they tell why the run ended.
    ASSERT_TRUE(outcome.bCompleted) << ::testing::PrintToString(m_prompter.Texts());
    EXPECT_TRUE(m_prompter.Messages().empty()) << ::testing::PrintToString(m_prompter.Texts());
    ExpectSubmitted(outcome.strNumber, c.bProfile, c.bCompress, c.nType);
    EXPECT_EQ(m_service->ReadOutcome(outcome.strNumber).segments, c.nSegments);

    // The STATUS went forward one value after the other.
    committed.erase(std::unique(committed.begin(), committed.end()), committed.end());
    // Repeated commits of one status were folded above. std::unique joins adjacent repeats only,
    // so a status that fell back to an earlier value would still stand in the list and fail the
    // comparison.
    std::vector<std::string> order{"FAILED_0", "FAILED_1", "FAILED_2", "FAILED_3", "FAILED_4", "FAILED_5", "SUCCESS"};
    // The erased range is half-open and takes out FAILED_1 and FAILED_2, so an uncompressed run is
    // expected to go from FAILED_0 straight to FAILED_3.
    if (!c.bCompress)
        order.erase(order.begin() + 1, order.begin() + 3);
    EXPECT_EQ(committed, order);
    ASSERT_FALSE(totals.empty());
    // With compression the total is the segments plus the manifest and the KPZ file: 3 segments
    // give 5, or 6 with the profile. Without compression only the manifest counts, so it is 1, or
    // 2 with the profile.
    const long long nFiles = (c.bCompress ? c.nSegments + 2 : 1) + (c.bProfile ? 1 : 0);
    EXPECT_EQ(totals.front(), nFiles);

    // What the dialog shows at the end.
    for (bool bMarked : outcome.state.bMarked)
        EXPECT_TRUE(bMarked);
    EXPECT_EQ(outcome.state.strNumber, outcome.strNumber);
    EXPECT_EQ(outcome.state.nProgress, 100);
    EXPECT_EQ(outcome.state.strPercent, "( 100% )");
    const std::string strKind = c.nType == SUBMISSION_TYPE_CORRESPONDENCE ? "Correspondence" : "Submission";
    const std::string strWhat = c.nType == SUBMISSION_TYPE_CORRESPONDENCE ? "correspondence" : "submission";
    EXPECT_EQ(outcome.state.strStatus, strKind + " files have been dispatched to " + m_service->BaseUrl() +
                                           " . An email will be sent to you when the " + strWhat +
                                           " is successfully registered.");

    // The reference row: number, type, sender, a correspondence's numbers.
    const auto rows = m_pDoc->m_database.Query(
        "SELECT SUB_REF, SUB_TYPE, LAST_SUB_USER, LAST_SUB_REF, CORR_REPLY_NO FROM ZU_SUBMISSIONREF");
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0][1].AsInteger(), c.nType);
    EXPECT_EQ(rows[0][2].AsText(), kRunUser);
    // RunNew types this number with a blank on either side, so an exact match here also proves
    // that the blanks were removed before the row was written.
    EXPECT_EQ(rows[0][3].AsText(), c.nType == SUBMISSION_TYPE_CORRESPONDENCE ? "SUB000001" : "");
    const CSubmissionOutcome sent = m_service->ReadOutcome(outcome.strNumber);
    if (c.nType == SUBMISSION_TYPE_CORRESPONDENCE) {
        EXPECT_EQ(sent.lastSubNo, "SUB000001");
        EXPECT_EQ(sent.xrefNo, "");
    }
    // The Submitted Area, as the next start loads it.
    OpenDoc();
    // The node is looked up again because OpenDoc destroyed the earlier document and its tree. The
    // outcome's number is a string of its own and outlives that. Without projects the submission
    // hangs directly under the root.
    CNode* pParent = c.bProjectOn ? SubRoot().FindChild("P1") : &SubRoot();
    ASSERT_NE(pParent, nullptr);
    auto* pSubmission = dynamic_cast<CSubmission*>(pParent->FindChild(outcome.strNumber));
    ASSERT_NE(pSubmission, nullptr);
    EXPECT_EQ(pSubmission->GetStatus(), "SUCCESS");
    EXPECT_NE(pSubmission->FindChild("Plans"), nullptr);
    EXPECT_NE(pSubmission->FindChild("Forms"), nullptr);
    if (c.bProjectOn) {
        // The project's row must point to its node in the Submitted Area, which has a different id
        // from its Work Area node 1.
        EXPECT_EQ(Count("SELECT SUBMIT_NODE_ID FROM ZU_ProjectRef WHERE PROJECT_REF='P1'"), pParent->m_nNodeId);
    }
}

// The lambda turns the case's name into part of the test's name, so names must be unique and hold
// only letters and digits, or GoogleTest rejects them. A case with bProfile needs bProjectOn as
// well, because LayOutWorkArea writes a MasterProfile.XML only for project P1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubmissionRunCases,
    ::testing::Values(CRunCase{"Submission", 1, true, false, true, 30000, 3},
                      CRunCase{"SubmissionWithProfile", 1, true, true, true, 30000, 3},
                      CRunCase{"OneSegment", 1, true, false, true, 100, 1},
                      CRunCase{"OneSegmentWithProfile", 1, true, true, true, 100, 1},
                      CRunCase{"Correspondence", 3, true, true, true, 30000, 3},
                      CRunCase{"WithoutProjects", 1, false, false, true, 30000, 3},
                      CRunCase{"CorrespondenceWithoutProjects", 3, false, false, true, 100, 1},
                      CRunCase{"Uncompressed", 1, true, false, false, 30000, 0},
                      CRunCase{"UncompressedWithProfile", 1, true, true, false, 30000, 0}),
    [](const ::testing::TestParamInfo<CRunCase>& info) { return std::string(info.param.name); });

TEST_F(SubmissionRunTest, TheUploadsOfASplitSetAreOneFilePerCallCountedBeforeTheirFileGoes)
{
    LayOutWorkArea();
    OpenDoc();
    // At each upload: the files of the split set still on disk, and the count stored.
    std::vector<std::string> steps;
    // The number is caught at the first commit, because the later steps need the submission's
    // folder while RunNew is still running and has not returned it.
    std::string strNumber;
    RunNew(1, {2, 8}, [&](const CRunEvent& event) {
        if (event.eKind == ERunEvent::Committed && event.strWhat == "FAILED_0")
            strNumber = static_cast<CSubmission*>(SubRoot().FindPendingSubmission())->m_strName;
        // A find with rfind at position 0 is a test for a prefix. "delete ZU" keeps deletions of
        // other files out of the list, and the run goes on normally for events that are passed
        // over.
        if (event.eKind != ERunEvent::FileStep || (event.strWhat.rfind("upload", 0) != 0 && event.strWhat.rfind("delete ZU", 0) != 0))
            return true;
        std::string files;
        // FilesBelow gives relative paths, so a name with a slash lies in Plans or Forms and is
        // left out. The map sorts by byte value, which puts "001" before "kpz" and "~" after "Z"
        // and fixes the order of the expected text.
        for (const auto& [name, content] : FilesBelow(SubmissionDir(strNumber)))
            if (name.find('/') == std::string::npos)
                files += name + " ";
        steps.push_back(event.strWhat + ": " + std::to_string(Count("SELECT CURRENT_PACKET FROM ZU_SUBMISSIONREF")) +
                        " | " + files);
        return true;
    });
    // An event comes before its step is carried out: "delete ZUSubmission.zip.001" still lists
    // that file, and the next upload no longer does. The count moves between the two, from 2 at
    // the upload to 3 at the deletion, so an interruption there finds the file already counted.
    // The manifest has no deletion among these steps.
    const std::vector<std::string> expected{
        "upload ZUSubmission.xml: 0 | ZUSubmission.zip.001 ZUSubmission.zip.002 ZUSubmission.zip.003 "
        "ZUSubmission.zip.kpz ~SubmissionRun.txt ",
        "upload ZUSubmission.zip.KPZ: 1 | ZUSubmission.zip.001 ZUSubmission.zip.002 ZUSubmission.zip.003 "
        "ZUSubmission.zip.kpz ~SubmissionRun.txt ",
        "delete ZUSubmission.zip.KPZ: 2 | ZUSubmission.zip.001 ZUSubmission.zip.002 ZUSubmission.zip.003 "
        "ZUSubmission.zip.kpz ~SubmissionRun.txt ",
        "upload ZUSubmission.zip.001: 2 | ZUSubmission.zip.001 ZUSubmission.zip.002 ZUSubmission.zip.003 "
        "~SubmissionRun.txt ",
        "delete ZUSubmission.zip.001: 3 | ZUSubmission.zip.001 ZUSubmission.zip.002 ZUSubmission.zip.003 "
        "~SubmissionRun.txt ",
        "upload ZUSubmission.zip.002: 3 | ZUSubmission.zip.002 ZUSubmission.zip.003 ~SubmissionRun.txt ",
        "delete ZUSubmission.zip.002: 4 | ZUSubmission.zip.002 ZUSubmission.zip.003 ~SubmissionRun.txt ",
        "upload ZUSubmission.zip.003: 4 | ZUSubmission.zip.003 ~SubmissionRun.txt ",
        "delete ZUSubmission.zip.003: 5 | ZUSubmission.zip.003 ~SubmissionRun.txt ",
    };
    EXPECT_EQ(steps, expected);
    ExpectSubmitted(strNumber, false);
}

TEST_F(SubmissionRunTest, TheLayoutFileKeepsWhatThePackagingDecided)
{
    LayOutWorkArea();
    SetSwitch("SendProjectProfileInSubm_On", true);
    OpenDoc();
    // The layout is read during the run, at the workflow step, because ExpectSubmitted below
    // requires that the finished folder holds nothing but the work files.
    std::string strLayout;
    std::string strNumber;
    RunNew(1, {2, 8}, [&](const CRunEvent& event) {
        if (event.eKind == ERunEvent::Committed && event.strWhat == "FAILED_0")
            strNumber = SubRoot().FindPendingSubmission()->m_strName;
        if (event.eKind == ERunEvent::FileStep && event.strWhat == "workflow")
            strLayout = ReadFile(SubmissionDir(strNumber) / SUBMISSION_LAYOUT_FILE);
        return true;
    });
    EXPECT_EQ(strLayout, "compress=1\nprofile=1\nmanifest=ZUSubmission.xml\nzip=ZUSubmission.zip\nsplit_kb=10\n");
    ExpectSubmitted(strNumber, true);
}

TEST_F(SubmissionRunTest, AKeptManifestCopyLiesInTheSubmissionAndAFailedCopyOnlyWarns)
{
    LayOutWorkArea();
    OpenDoc();
    CIniFile(m_app->IniFile()).WriteString("DEBUG", "KeepSubmissionXMLFile", "1");
    // ExpectSubmitted cannot be used in this test: the kept manifest is an extra file in the
    // submission's folder, and the second round adds a second row to ZU_SUBMISSIONREF.
    CRunOutcome outcome = RunNew(1, {2, 8});
    ASSERT_TRUE(outcome.bCompleted);
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_EQ(ReadFile(SubmissionDir(outcome.strNumber) / kManifestName), m_strSentManifest);
    EXPECT_FALSE(fs::exists(TempFolder() / kManifestName));

    // A frozen folder takes the copy's name: the copy fails after "SUCCESS",
    // is told as a warning, and the manifest stays in Temp.
    CloseDoc();
    // The second round lays out the same node ids again, so the old rows and files must go first.
    // ZU_SUBMISSIONREF keeps the first submission. With the document closed, Exec works on a
    // connection of its own.
    fs::remove_all(m_app->DataRoot() / "work");
    Exec("DELETE FROM ZU_WORKAREA");
    Exec("DELETE FROM ZU_WORKFILE");
    Exec("DELETE FROM ZU_WorkFolder");
    Exec("DELETE FROM ZU_ProjectRef");
    LayOutWorkArea();
    // The folder's new name has to agree in both tables, on disk and in m_files. LayOutWorkArea
    // has just filled m_files afresh, so the loop below moves the paths of form.xfdl and draft.txt
    // from "P1/Forms/" to the new folder.
    Exec("UPDATE ZU_WORKAREA SET NAME=? WHERE NODE_ID=8", {kManifestName});
    Exec("UPDATE ZU_WorkFolder SET ORIGINAL_NAME=? WHERE NODE_ID=8", {kManifestName});
    fs::rename(WorkFolder() / "P1/Forms", WorkFolder() / "P1" / kManifestName);
    for (CFixtureFile& file : m_files)
        if (file.nParent == 8)
            file.strDiskPath = "P1/" + std::string(kManifestName) + "/" + file.strName;
    OpenDoc();
    outcome = RunNew(1, {2, 8});
    EXPECT_TRUE(outcome.bCompleted);
    // Exactly one text is expected, since the first round was checked to have left the prompter
    // empty.
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8535 - Failed to copy file."});
    EXPECT_EQ(m_prompter.Messages().back().type, MB_OK | MB_ICONWARNING);
    EXPECT_TRUE(fs::is_directory(SubmissionDir(outcome.strNumber) / kManifestName));
    EXPECT_EQ(ReadFile(TempFolder() / kManifestName), m_strSentManifest);
    // The row is picked by node id because the table now holds two submissions.
    EXPECT_EQ(m_pDoc->m_database.Query("SELECT STATUS FROM ZU_SUBMISSIONREF WHERE NODE_ID=?", {outcome.nNodeId})[0][0].AsText(),
              "SUCCESS");
}

// The double gives its numbers again from the first, as if it had never seen them.
void ForgetServiceNumbers(CServiceDouble& service)
{
    // The records go together with the counters. With submission=0 the next number given is
    // SUB000001 again, which is what makes the client meet a number it already holds.
    fs::remove_all(service.StateDir() / "submissions");
    WriteFile(service.StateDir() / "counters.txt", "submission=0\ncorrespondence=0\nproject=0\n");
}

TEST_F(SubmissionRunTest, TheOverwriteQuestionKeepsOrReplacesASubmissionOfTheSameNumber)
{
    auto ForgetNumbers = [this] { ForgetServiceNumbers(*m_service); };
    LayOutWorkArea();
    OpenDoc();
    // The double will give SUB000001: a submission of that number is there already.
    CRunOutcome first = RunNew(1, {2});
    ASSERT_TRUE(first.bCompleted);
    ASSERT_EQ(first.strNumber, "SUB000001");
    ForgetNumbers();
    // The local files are recorded so that a declined overwrite can be compared byte for byte with
    // the state before it.
    const std::map<std::string, std::string> before = FilesBelow(SubmissionDir("SUB000001"));
    m_prompter.Clear();

    // The answer is queued before the run, because RunNew returns only after the question has been
    // asked and answered.
    m_prompter.Answer(IDCANCEL);
    CRunOutcome declined = RunNew(1, {8});
    EXPECT_FALSE(declined.bCompleted);
    // Id 0 means the new node got no place in the tree. RunNew has deleted it by now, so only the
    // copied values in the outcome may be read.
    EXPECT_EQ(declined.nNodeId, 0);
    EXPECT_EQ(m_prompter.Texts(),
              (std::vector<std::string>{
                  "The same submission number already exists.\n Do you want to overwrite the existing submission?"}));
    EXPECT_EQ(m_prompter.Messages().front().type, MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(declined.state.strStatus, "E8110 - Submission terminated.");
    EXPECT_EQ(FilesBelow(SubmissionDir("SUB000001")), before);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMISSIONREF"), 1);
    // No mark may stay behind in the Work Area. form.xfdl is thus free to be submitted by the next
    // run.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE CURRENT_SUB<>0"), 0);

    m_prompter.Clear();
    // The declined run took SUB000001 from the double, so the numbers have to be reset once more
    // or the next run would get another one and no question.
    ForgetNumbers();
    m_prompter.Answer(IDOK);
    CRunOutcome replaced = RunNew(1, {8});
    EXPECT_TRUE(replaced.bCompleted);
    // The whole map is compared: the Plans files of the first submission must be gone and not
    // mixed with the new ones, and draft.txt is missing because it was not selected.
    EXPECT_EQ(FilesBelow(SubmissionDir("SUB000001")),
              (std::map<std::string, std::string>{{"Forms/form.xfdl", "<XFDL version=\"7.5\"/>\n"}}));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMISSIONREF"), 1);
}

}  // namespace
