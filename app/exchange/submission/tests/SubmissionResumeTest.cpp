// Resuming an outstanding submission: what is refused before anything is
// sent, what is rebuilt when a piece is missing, and what the kept layout
// holds against switches changed in between.
#include "SubmissionTestSupport.h"

#include "submission/SubmissionLayout.h"

namespace {

namespace fs = std::filesystem;

// Fails the run at one file step.
RunObserver FailAt(const std::string& what)
{
    // Returning false makes the step fail. Only a FileStep with exactly this text is hit, such as
    // "upload ZUSubmission.zip.001"; commits and other steps go through.
    return [what](const CRunEvent& event) { return !(event.eKind == ERunEvent::FileStep && event.strWhat == what); };
}

// Each test breaks a first run with StopAt, changes something on disk or in the database, and then
// calls ResumeAfterStart. The two using lines make inherited members public because the case
// tables hold lambdas that take a SubmissionResumeTest&. TEST_F derives a further class, and from
// there protected members can't be reached through a reference to this one.
class SubmissionResumeTest : public SubmissionRunTest {
public:
    // For the tables of cases.
    using SubmissionRunTest::Exec;
    using SubmissionRunTest::TempFolder;

protected:
    // The base has to be set up first and the Work Area laid out before the document opens on it.
    // One test calls this again by hand for each of its cases.
    void SetUp() override
    {
        SubmissionRunTest::SetUp();
        LayOutWorkArea();
        OpenDoc();
    }
    // A run stopped at the file step; the number.
    std::string StopAt(const std::string& what)
    {
        // A stopped run must still have its node, since that is what a later resume picks up.
        const CRunOutcome outcome = RunNew(1, {2, 8}, FailAt(what));
        EXPECT_FALSE(outcome.bCompleted);
        EXPECT_NE(outcome.nNodeId, 0);
        // The deliberate failure leaves messages of its own, which would otherwise mix with those
        // a test expects from the resume.
        m_prompter.Clear();
        return outcome.strNumber;
    }
    // Reads the first row from the database, so it shows what was stored and not what a run holds
    // in memory.
    std::string Status() { return m_pDoc->m_database.Query("SELECT STATUS FROM ZU_SUBMISSIONREF")[0][0].AsText(); }
    // A fresh start, then the outstanding submission resumed.
    CRunOutcome ResumeAfterStart(RunObserver observer = {})
    {
        // Reopening comes before the resume, so that it starts from the stored state. The messages
        // are cleared in between, leaving only what the resume itself says.
        OpenDoc();
        m_prompter.Clear();
        return Resume(std::move(observer));
    }
};

// Each case edits the stored row of one and the same stopped run, and the resume must refuse it
// without a request and without losing the submission.
TEST_F(SubmissionResumeTest, AStateTheRunDidNotWriteIsRefusedBeforeAnythingIsSent)
{
    // Stopping here stores "FAILED_3" with a total of 5 packets, the figures that the messages
    // below quote.
    const std::string strNumber = StopAt("upload ZUSubmission.zip.001");
    // The status is matched exactly, so lower case and a number past the known steps are both
    // refused. The counters must fit it too: TOTAL_PACKETS+1 gives "6 of 5". The last two rows
    // keep a good status and counters and fail with the message for the submission number instead.
    const struct {
        const char* name;
        const char* sql;
        std::vector<std::string> messages;
    } cases[] = {
        {"empty status", "UPDATE ZU_SUBMISSIONREF SET STATUS=''",
         {"Unable to resume submission " + strNumber +
          ": its status \"\" was not written by a submission run.\nThe outstanding submission can only be removed."}},
        {"lower case", "UPDATE ZU_SUBMISSIONREF SET STATUS='failed_3'",
         {"Unable to resume submission " + strNumber +
          ": its status \"failed_3\" was not written by a submission run.\nThe outstanding submission can only be "
          "removed."}},
        {"unknown", "UPDATE ZU_SUBMISSIONREF SET STATUS='FAILED_6'",
         {"Unable to resume submission " + strNumber +
          ": its status \"FAILED_6\" was not written by a submission run.\nThe outstanding submission can only be "
          "removed."}},
        {"no packets", "UPDATE ZU_SUBMISSIONREF SET TOTAL_PACKETS=0, CURRENT_PACKET=0",
         {"Unable to resume submission " + strNumber +
          ": its status \"FAILED_3\" does not go with its packet counters (0 of 0).\nThe outstanding submission can "
          "only be removed."}},
        {"more sent than there are", "UPDATE ZU_SUBMISSIONREF SET CURRENT_PACKET=TOTAL_PACKETS+1",
         {"Unable to resume submission " + strNumber +
          ": its status \"FAILED_3\" does not go with its packet counters (6 of 5).\nThe outstanding submission can "
          "only be removed."}},
        {"negative count", "UPDATE ZU_SUBMISSIONREF SET CURRENT_PACKET=-1",
         {"Unable to resume submission " + strNumber +
          ": its status \"FAILED_3\" does not go with its packet counters (-1 of 5).\nThe outstanding submission can "
          "only be removed."}},
        // A resubmission has no servlet.
        {"type 2", "UPDATE ZU_SUBMISSIONREF SET SUB_TYPE=2", {"E8118 - Unable to obtain a submission number."}},
        // The number names the submission's folder.
        {"unsafe number", "UPDATE ZU_SUBMISSIONREF SET SUB_REF='a:b'",
         {"E8118 - Unable to obtain a submission number."}},
    };
    // The database is closed before its file is read, so that the saved bytes are complete.
    CloseDoc();
    const std::string strSaved = ReadFile(m_app->Database());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CloseDoc();
        WriteFile(m_app->Database(), strSaved);
        // SQLite would apply a leftover write-ahead log to the restored file, so the log and its
        // shared-memory index go with the old content.
        fs::remove(m_app->Database().string() + "-wal");
        fs::remove(m_app->Database().string() + "-shm");
        Exec(c.sql);
        // The log already holds the requests of the stopped run, so the case compares counts
        // before and after instead of expecting zero.
        const int nLogged = SubmissionRequestsLogged();
        const CRunOutcome outcome = ResumeAfterStart();
        // A node shows that the outstanding submission was found, so the refusal comes from its
        // state and not from having nothing to resume.
        ASSERT_NE(outcome.nNodeId, 0);
        EXPECT_FALSE(outcome.bCompleted);
        EXPECT_EQ(m_prompter.Texts(), c.messages);
        EXPECT_EQ(outcome.state.strStatus, "E8110 - Submission terminated.");
        EXPECT_EQ(SubmissionRequestsLogged(), nLogged);
        // A refusal must leave the submission in place, because removing it is the way out that
        // the messages offer.
        EXPECT_NE(SubRoot().FindPendingSubmission(), nullptr);
    }
    // Still outstanding, and it can be removed.
    CSubmission* pPending = SubRoot().FindPendingSubmission();
    ASSERT_NE(pPending, nullptr);
    EXPECT_TRUE(SubRoot().DeleteNode(pPending));
    EXPECT_EQ(SubRoot().FindPendingSubmission(), nullptr);
    // Removal also has to release the files: none may still be marked with a submission.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE CURRENT_SUB<>0"), 0);
}

// Bad settings are caught before a number is requested, so unlike a run stopped later, these leave
// no row, no folder and no request.
TEST_F(SubmissionResumeTest, ANewRunWithNamesOrASizeItCannotUseSendsNothing)
{
    // A manifest name may be neither empty nor contain a path separator. A zip name needs
    // something before ".zip" and no path. Split sizes 0 and 10241 are both refused. The row
    // without an item keeps good settings and fails on type 2 alone.
    const struct {
        const char* item;
        const char* value;
        int nType;
        const char* message;
    } cases[] = {
        {"XML_ZUSUBMISSION", "", 1, "E8114 - Unable to create submission XML file."},
        {"XML_ZUSUBMISSION", "../ZUSubmission.xml", 1, "E8114 - Unable to create submission XML file."},
        {"XML_ZUCORRESPONDENCE", "a\\b.xml", 3, "E8114 - Unable to create submission XML file."},
        {"XML_ZUSUBMISSIONZIP", "ZUSubmission.dat", 1, "E8115 - Unable to create zip file for submission."},
        {"XML_ZUSUBMISSIONZIP", ".zip", 1, "E8115 - Unable to create zip file for submission."},
        {"XML_ZUCORRESPONDENCEZIP", "x/y.zip", 3, "E8115 - Unable to create zip file for submission."},
        {"SPLIT_SIZE", "0", 1, "E8116 - Unable to package files for submission."},
        {"SPLIT_SIZE", "10241", 1, "E8116 - Unable to package files for submission."},
        {nullptr, nullptr, 2, "E8118 - Unable to obtain a submission number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item ? c.item : "type") + " " + (c.value ? c.value : "2"));
        CloseDoc();
        // Every item is set back to a usable value first, so the one changed below is the only
        // cause of the failure.
        SetItem("XML_ZUSUBMISSION", kManifestName);
        SetItem("XML_ZUSUBMISSIONZIP", kZipName);
        SetItem("XML_ZUCORRESPONDENCE", kCorrManifestName);
        SetItem("XML_ZUCORRESPONDENCEZIP", kCorrZipName);
        SetItem("SPLIT_SIZE", "10");
        if (c.item != nullptr)
            SetItem(c.item, c.value);
        OpenDoc();
        m_prompter.Clear();
        const CRunOutcome outcome = RunNew(c.nType, {2, 8});
        EXPECT_FALSE(outcome.bCompleted);
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(SubmissionRequestsLogged(), 0);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMISSIONREF"), 0);
        // Nothing may be left on disk either, not even an empty folder for the submission.
        EXPECT_TRUE(fs::is_empty(SubmitFolder()));
    }
    // Without compression the zip's name and the split size are not used.
    CloseDoc();
    SetItem("XML_ZUSUBMISSIONZIP", "");
    // The same 0 was refused above. With compression off nothing is split, so it must not stop the
    // run.
    SetItem("SPLIT_SIZE", "0");
    SetSwitch("COMPRESS_ON", false);
    OpenDoc();
    m_prompter.Clear();
    const CRunOutcome outcome = RunNew(1, {2, 8});
    EXPECT_TRUE(outcome.bCompleted) << ::testing::PrintToString(m_prompter.Texts());
    ExpectSubmitted(outcome.strNumber, false, false);
}

TEST_F(SubmissionResumeTest, ASplitSetOfAnEarlierAttemptGoesBeforeTheSplitByItsExactNames)
{
    // At this point the zip is already made but not yet split, hence "FAILED_2".
    const std::string strNumber = StopAt("split");
    EXPECT_EQ(Status(), "FAILED_2");
    const fs::path folder = SubmissionDir(strNumber);
    EXPECT_TRUE(fs::exists(folder / kZipName));
    // What a split that ended midway left, and files that only look like it.
    WriteFile(folder / "ZUSubmission.zip.kpz", "stale header");
    // A new split would overwrite .001, but the real set ends at .003, so .007 goes only if the
    // old set is deleted first.
    WriteFile(folder / "ZUSubmission.zip.001", "stale segment");
    WriteFile(folder / "ZUSubmission.zip.007", "stale segment");
    // Near misses of the pattern: four digits, another case, another extension and two digits. A
    // looser match would delete them.
    const std::map<std::string, std::string> others{{"ZUSubmission.zip.0001", "other"},
                                                    {"zusubmission.zip.002", "other"},
                                                    {"ZUSubmission.zip.bak", "other"},
                                                    {"ZUSubmission.zip.01", "other"}};
    for (const auto& [name, content] : others)
        WriteFile(folder / name, content);
    const CRunOutcome resumed = ResumeAfterStart();
    ASSERT_TRUE(resumed.bCompleted) << ::testing::PrintToString(m_prompter.Texts());
    // The double could put the upload together, so no stale segment was mixed into it.
    EXPECT_EQ(m_service->ReadOutcome(strNumber).status, "ASSEMBLED");
    for (const auto& [name, content] : others) {
        EXPECT_EQ(ReadFile(folder / name), content) << name;
        // Removed once checked, so that the closing check finds the folder without the test's own
        // additions.
        fs::remove(folder / name);
    }
    ExpectSubmitted(strNumber, false);
}

TEST_F(SubmissionResumeTest, MissingPiecesAreMadeAgainNeverSkipped)
{
    // Each row gives the step to stop at, the status this must leave, and the damage done before
    // the resume. The statuses follow the stages: "FAILED_1" at the zip, "FAILED_2" at the split,
    // "FAILED_3" at the uploads. The manifest is removed from the temporary folder, the zip and
    // its segments from the submission's own.
    const struct {
        const char* name;
        const char* stopAt;
        const char* status;
        std::function<void(SubmissionResumeTest&, const fs::path& folder)> damage;
    } cases[] = {
        {"zip gone before the split", "split", "FAILED_2",
         [](SubmissionResumeTest&, const fs::path& folder) { fs::remove(folder / kZipName); }},
        {"manifest gone before its upload", "upload ZUSubmission.xml", "FAILED_3",
         [](SubmissionResumeTest& t, const fs::path&) { fs::remove(t.TempFolder() / kManifestName); }},
        {"a segment still to send gone", "upload ZUSubmission.zip.002", "FAILED_3",
         [](SubmissionResumeTest&, const fs::path& folder) { fs::remove(folder / "ZUSubmission.zip.003"); }},
        {"the header still to send gone", "upload ZUSubmission.zip.KPZ", "FAILED_3",
         [](SubmissionResumeTest&, const fs::path& folder) { fs::remove(folder / "ZUSubmission.zip.kpz"); }},
        // Without its layout nothing tells what was sent: all of it again.
        {"layout gone", "upload ZUSubmission.zip.001", "FAILED_3",
         [](SubmissionResumeTest&, const fs::path& folder) { fs::remove(folder / SUBMISSION_LAYOUT_FILE); }},
        // A layout that names what no run writes, or a link standing at its name, counts as lost.
        {"layout damaged", "upload ZUSubmission.zip.001", "FAILED_3",
         [](SubmissionResumeTest&, const fs::path& folder) {
             // Both names lead out of the submission's folder, so using this layout would read or
             // write elsewhere. The run has to make the packaging again instead.
             WriteFile(folder / SUBMISSION_LAYOUT_FILE,
                       "compress=1\nprofile=0\nmanifest=../../Temp/x.xml\nzip=../y.zip\nsplit_kb=0\n");
         }},
        {"layout a link", "upload ZUSubmission.zip.001", "FAILED_3",
         [](SubmissionResumeTest& t, const fs::path& folder) {
             const fs::path elsewhere = t.TempFolder() / "layout.txt";
             // The content stays intact and readable through the link, so it is the link itself
             // that makes the layout count as lost.
             fs::rename(folder / SUBMISSION_LAYOUT_FILE, elsewhere);
             fs::create_symlink(elsewhere, folder / SUBMISSION_LAYOUT_FILE);
         }},
        // A file marked with the submission that a check would now refuse still goes.
        {"a file out of date", "zip", "FAILED_1",
         [](SubmissionResumeTest& t, const fs::path&) { t.Exec("UPDATE ZU_WORKFILE SET UPTODATE=0 WHERE NODE_ID=5"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Work Area and double for each case.
        TearDown();
        // gtest calls SetUp and TearDown once per test, so the loop repeats them by hand. The
        // members are emptied in between for SetUp to fill anew, and the fixture of the last case
        // is left for gtest to tear down.
        m_service.reset();
        m_app.reset();
        m_files.clear();
        SetUp();
        const std::string strNumber = StopAt(c.stopAt);
        // Confirms that the run stopped in the intended stage before the damage is done.
        EXPECT_EQ(Status(), c.status);
        c.damage(*this, SubmissionDir(strNumber));
        const CRunOutcome resumed = ResumeAfterStart();
        ASSERT_TRUE(resumed.bCompleted) << ::testing::PrintToString(m_prompter.Texts());
        // Making a piece again is not reported to the user.
        EXPECT_TRUE(m_prompter.Messages().empty());
        ExpectSubmitted(strNumber, false);
    }
}

TEST_F(SubmissionResumeTest, DataFilesCountedAsSentGoWhenTheRunIsResumed)
{
    // The count of the header and the first segment is stored, but their files stay.
    const CRunOutcome failed = RunNew(1, {2, 8}, [](const CRunEvent& event) {
        // Commits and other events must pass, or the packet count would not be stored.
        if (event.eKind != ERunEvent::FileStep)
            return true;
        // A refused deletion does not end the run, it only leaves the file behind. The run goes on
        // until the refused upload of .002, with the header and .001 already counted. The steps
        // spell the header .KPZ, while the file on disk ends in .kpz.
        return event.strWhat != "delete ZUSubmission.zip.KPZ" && event.strWhat != "delete ZUSubmission.zip.001" &&
               event.strWhat != "upload ZUSubmission.zip.002";
    });
    ASSERT_FALSE(failed.bCompleted);
    EXPECT_TRUE(fs::exists(SubmissionDir(failed.strNumber) / "ZUSubmission.zip.kpz"));
    EXPECT_TRUE(fs::exists(SubmissionDir(failed.strNumber) / "ZUSubmission.zip.001"));
    std::vector<std::string> uploads;
    const CRunOutcome resumed = ResumeAfterStart([&](const CRunEvent& event) {
        // Comparing at position 0 keeps only steps that begin with "upload", leaving out deletions
        // and the rest.
        if (event.eKind == ERunEvent::FileStep && event.strWhat.rfind("upload", 0) == 0)
            uploads.push_back(event.strWhat);
        return true;
    });
    ASSERT_TRUE(resumed.bCompleted);
    // The resume starts at the first packet not counted. The header and .001 are still on disk,
    // but a leftover file is no reason to send it again.
    EXPECT_EQ(uploads, (std::vector<std::string>{"upload ZUSubmission.zip.002", "upload ZUSubmission.zip.003"}));
    ExpectSubmitted(failed.strNumber, false);
}

TEST_F(SubmissionResumeTest, TheLayoutOfThePackagingHoldsAgainstSwitchesChangedSince)
{
    // The stop comes after the packaging, so the layout is already stored when the settings
    // change.
    const std::string strNumber = StopAt("upload ZUSubmission.zip.001");
    // A synchronisation in between turns the profile on, compression off and renames the files.
    SetSwitch("SendProjectProfileInSubm_On", true);
    // A resume that read the current settings would look for Other.xml and an uncompressed set,
    // neither of which matches what the first run has packaged and counted.
    SetSwitch("COMPRESS_ON", false);
    SetItem("XML_ZUSUBMISSION", "Other.xml");
    SetItem("XML_ZUSUBMISSIONZIP", "Other.zip");
    const CRunOutcome resumed = ResumeAfterStart();
    ASSERT_TRUE(resumed.bCompleted) << ::testing::PrintToString(m_prompter.Texts());
    // The check is the same as for a resume with unchanged settings.
    ExpectSubmitted(strNumber, false);
}

TEST_F(SubmissionResumeTest, AResumedRunPassesItsCheckpointsAndRewritesTheStepsItSkips)
{
    // Freezing comes after the uploads and the workflow start, so the resume has every earlier
    // step to skip.
    const std::string strNumber = StopAt("freeze");
    EXPECT_EQ(Status(), "FAILED_5");
    std::vector<std::string> events;
    // Commits get a prefix to tell them from file steps in the one list. Deletions are left out,
    // as the order of the clean-up is not the point here.
    const CRunOutcome resumed = ResumeAfterStart([&](const CRunEvent& event) {
        if (event.eKind == ERunEvent::Committed)
            events.push_back("commit " + event.strWhat);
        else if (event.eKind == ERunEvent::FileStep && event.strWhat.rfind("delete", 0) != 0)
            events.push_back(event.strWhat);
        return true;
    });
    // The stored status steps back for a while: "FAILED_5" is committed first, then 3, 4 and 5 in
    // turn, then the freeze and "SUCCESS". A stop in between would thus leave an earlier status
    // than the one resumed from.
    ASSERT_TRUE(resumed.bCompleted);
    // Nothing is sent again: the steps before only write their status once more.
    EXPECT_EQ(events, (std::vector<std::string>{"commit FAILED_5", "commit FAILED_3", "commit FAILED_4",
                                                "commit FAILED_5", "freeze", "commit SUCCESS"}));
    // Skipped steps must be marked as done as well, not just the one that ran.
    for (bool bMarked : resumed.state.bMarked)
        EXPECT_TRUE(bMarked);
    // The single start is the one from the stopped run; a second would start the workflow twice
    // for one submission.
    EXPECT_EQ(m_service->ReadOutcome(strNumber).workflowStarts, 1);
    ExpectSubmitted(strNumber, false);
}

TEST_F(SubmissionResumeTest, AStepDoneBeforeIsNotRunAgainWhateverItsCounters)
{
    // "FAILED_4" means that the uploads are complete and the workflow start is what remains.
    const std::string strNumber = StopAt("workflow");
    EXPECT_EQ(Status(), "FAILED_4");
    // Counters that a run never leaves with "FAILED_4": the uploads are done all the same.
    Exec("UPDATE ZU_SUBMISSIONREF SET CURRENT_PACKET=2");
    // Taken before the resume, so that one more upload would show. Had the counter of 2 been
    // believed, the later packets would have gone out again.
    const int nUploads = static_cast<int>(m_service->ReadOutcome(strNumber).uploads.size());
    const CRunOutcome resumed = ResumeAfterStart();
    ASSERT_TRUE(resumed.bCompleted);
    EXPECT_EQ(static_cast<int>(m_service->ReadOutcome(strNumber).uploads.size()), nUploads);
    // The assembled state shows that the resume went on to start the workflow instead of stopping
    // at the odd counter.
    EXPECT_EQ(m_service->ReadOutcome(strNumber).status, "ASSEMBLED");
}

}  // namespace
