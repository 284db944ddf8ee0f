// The program killed (SIGKILL) at every moment the run tells of: a child
// process runs a new submission and dies at the n-th event of its observer
// (a checkpoint, a commit, a disk step or request, a moment of the freeze).
// The folder is then opened afresh and the outstanding submission resumed (or,
// when nothing was kept before step 1's commit, a new run made); the end is
// the same whatever n was, and no STATUS is ever empty.
#include "SubmissionTestSupport.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The kills run in this many shards, so that they run side by side.
constexpr int kShards = 4;

class SubmissionKillTest : public SubmissionRunTest, public ::testing::WithParamInterface<int> {
protected:
    // Runs a new submission in a child that kills itself at event n; true
    // when it was killed, false when the run ended before event n.
    bool RunKilledAt(int n)
    {
        CloseDoc();
        const pid_t child = ::fork();
        if (child < 0)
            return false;
        if (child == 0) {
#ifdef __SANITIZE_ADDRESS__
            __lsan_disable();
#endif
            OpenDoc();
            int nEvent = 0;
            auto count = [&nEvent, n] {
                if (++nEvent == n)
                    ::raise(SIGKILL);
            };
            SetFreezeHook([&](EFreezeStep) { count(); });
            const CRunOutcome outcome = RunNew(1, {2, 8}, [&](const CRunEvent&) {
                count();
                return true;
            });
            ::_exit(outcome.bCompleted ? 0 : 1);
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child)
            return false;
        OpenDoc();  // the fresh start
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            return true;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's run failed";
        return false;
    }

    // A new Work Area and application folder; the double stays.
    void StartOver()
    {
        CloseDoc();
        m_app.reset();
        m_app = std::make_unique<CFreshAppFolder>(true, m_service->BaseUrl());
        m_config.m_strAppPath = m_app->Path().string();
        for (const auto& [item, value] : std::vector<std::pair<std::string, std::string>>{
                 {"XML_ZUSUBMISSION", kManifestName}, {"XML_ZUSUBMISSIONZIP", kZipName}})
            SetItem(item, value);
        m_files.clear();
        LayOutWorkArea();
        SetSwitch("SendProjectProfileInSubm_On", true);
        m_strSentManifest.clear();
    }
};

TEST_P(SubmissionKillTest, AKilledRunEndsTheSameWhenTheFolderIsOpenedAgain)
{
    int nKills = 0;
    for (int n = 1 + GetParam();; n += kShards) {
        SCOPED_TRACE("killed at event " + std::to_string(n));
        StartOver();
        if (!RunKilledAt(n))
            break;
        ++nKills;
        m_prompter.Clear();
        // Never a reference row without its status.
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMISSIONREF WHERE STATUS IS NULL OR STATUS=''"), 0);
        ASSERT_LE(Count("SELECT count(*) FROM ZU_SUBMISSIONREF"), 1);

        std::string strNumber;
        const auto done = m_pDoc->m_database.Query("SELECT SUB_REF FROM ZU_SUBMISSIONREF WHERE STATUS='SUCCESS'");
        if (!done.empty()) {
            // Killed after the freeze had committed: nothing is left to do.
            strNumber = done.front()[0].AsText();
            m_strSentManifest = ReadFile(m_service->SubmissionFolder(strNumber) / "files" / kManifestName);
        } else if (SubRoot().FindPendingSubmission() != nullptr) {
            // The manifest the child wrote, unless the resume writes and sends it again.
            if (std::filesystem::exists(TempFolder() / kManifestName))
                m_strSentManifest = ReadFile(TempFolder() / kManifestName);
            const CRunOutcome resumed = Resume();
            ASSERT_TRUE(resumed.bCompleted) << ::testing::PrintToString(m_prompter.Texts());
            strNumber = resumed.strNumber;
        } else {
            // Killed before step 1's commit: nothing was kept, a new run starts.
            EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE CURRENT_SUB<>0"), 0);
            const CRunOutcome again = RunNew(1, {2, 8});
            ASSERT_TRUE(again.bCompleted) << ::testing::PrintToString(m_prompter.Texts());
            strNumber = again.strNumber;
        }
        EXPECT_TRUE(m_prompter.Messages().empty()) << ::testing::PrintToString(m_prompter.Texts());
        // Killed after the manifest had left Temp: the service's copy is all there is.
        if (m_strSentManifest.empty())
            m_strSentManifest = ReadFile(m_service->SubmissionFolder(strNumber) / "files" / kManifestName);
        ExpectSubmitted(strNumber, true);
        // Nothing else below the project's folder but folders left empty by a
        // kill before step 1's commit.
        for (const auto& [path, content] : FilesBelow(SubmitFolder() / "P1"))
            EXPECT_EQ(path.rfind(strNumber + "/", 0), 0U) << path;
    }
    // The run tells of a good many moments; every shard saw some of them.
    EXPECT_GE(nKills, 10);
}

INSTANTIATE_TEST_SUITE_P(Shards, SubmissionKillTest, ::testing::Range(0, kShards));

}  // namespace
