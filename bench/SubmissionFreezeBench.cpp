// Freezes a submission of 2,000 work files of 100 KB in 20 folders of one
// project (copies, rows, the removal from the Work Area, one transaction), and
// copies the same files with `cp -a`. The freeze should take at most twice as
// long as the plain copy. The second run of the freeze gives every work file a
// second name outside the Work Area, so that each is copied byte by byte
// rather than given a second name itself.

#include "BenchAppFolder.h"
#include "Database.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionManager.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectManager.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Times the freeze of one submission against a plain copy of the same files. Both measures share
// one fixture whose project and submission rows stay, while work folders, files and frozen copies
// are thrown away and made anew. A freeze round clears, refills and syncs with the timer paused,
// times Freeze() alone, then counts the frozen rows off the clock. The copy measure fills the work
// folder once. ClearSubmitted() must come before PrepareWorkArea(), which inserts the same node
// ids every time.
constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 100;
constexpr std::size_t kFileSize = 100 * 1024;

class CFreezeBench {
public:
    // Writes the rows that outlast the rounds: work node 1, submitted project 1 and submission 2.
    // ClearSubmitted() spares exactly these by its id limits, so another lasting node needs those
    // limits changed too.
    CFreezeBench() : m_data(kFileSize, 'd')
    {
        CDatabase& db = m_app.Doc().m_database;
        CTransaction transaction(db);
        db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (1, 0, 'P1', 'PJ')");
        db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID, SUBMIT_NODE_ID) VALUES ('P1', 1, 1)");
        db.Execute("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SUBMITTED) VALUES "
                   "(1, 0, 'P1', 'PJ', 0), (2, 1, 'S1', 'SM', 1)");
        db.Execute("INSERT INTO ZU_SUBMISSIONREF (NODE_ID, SUB_REF, SUB_TYPE, SUB_DATE, STATUS, LAST_SUB_USER) "
                   "VALUES (2, 'S1', 1, '2004-03-07 14:05:09', 'FAILED_5', 'ALICE')");
        transaction.Commit();
        fs::create_directories(m_app.App() / "DASTREL/submit/P1/S1");
    }

    // The marked work folders and files, on disk and in the tables, loaded.
    void PrepareWorkArea(bool bSecondNames = false)
    {
        CDatabase& db = m_app.Doc().m_database;
        CTransaction transaction(db);
        for (int f = 0; f < kFolders; ++f) {
            // Node ids follow from the position: folders take 2 to 21 and files 100 to 2099, so
            // file 7 of folder 3 is 100 + 3 * 100 + 7 = 407. More than 98 folders would run into
            // the file ids.
            const int nFolder = 2 + f;
            const std::string strName = "Folder " + std::to_string(f);
            db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, CURRENT_SUB) "
                       "VALUES (?, 1, ?, 'FD', 2)",
                       {nFolder, strName});
            db.Execute("INSERT INTO ZU_WorkFolder (NODE_ID, ORIGINAL_NAME) VALUES (?, ?)", {nFolder, strName});
            const fs::path folder = WorkFolder() / strName;
            fs::create_directories(folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const int nFile = 100 + f * kFilesPerFolder + i;
                const std::string strFile = "file" + std::to_string(i) + ".pdf";
                db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, CURRENT_SUB) "
                           "VALUES (?, ?, ?, 'FL', 2)",
                           {nFile, nFolder, strFile});
                db.Execute("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME) VALUES (?, ?)", {nFile, strFile});
                WriteData(folder / strFile);
                // The node id names the link because file0.pdf occurs in every folder. A link
                // already there under that name would make the call throw, so Outside() has to be
                // empty here.
                if (bSecondNames)
                    fs::create_hard_link(folder / strFile, Outside() / (std::to_string(nFile) + ".pdf"));
            }
        }
        // Sets the status back to the constructor's value, so that a round does not start from
        // whatever the last freeze left.
        db.Execute("UPDATE ZU_SUBMISSIONREF SET STATUS='FAILED_5' WHERE NODE_ID=2");
        transaction.Commit();
        // Comes after the commit, because Freeze() finds the submission and the folders through
        // the nodes in memory, not through the rows just written.
        m_app.Doc().LoadAreas();
    }

    // Takes the frozen copies away again.
    void ClearSubmitted()
    {
        CDatabase& db = m_app.Doc().m_database;
        for (const char* sql : {"DELETE FROM ZU_SUBMITFOLDER", "DELETE FROM ZU_SUBMITFILE",
                                "DELETE FROM ZU_SUBMITAREA WHERE NODE_ID > 2", "DELETE FROM ZU_WORKAREA WHERE NODE_ID > 1",
                                "DELETE FROM ZU_WORKFILE", "DELETE FROM ZU_WorkFolder"})
            db.Execute(sql);
        RemoveBelow(m_app.App() / "DASTREL/submit/P1/S1");
        RemoveBelow(WorkFolder());
        // On the first call neither the work folder nor the outside folder exists yet; the
        // removals then do nothing and these calls create both.
        fs::create_directories(WorkFolder());
        std::error_code ec;
        fs::remove_all(Outside(), ec);
        fs::create_directories(Outside());
    }

    bool Freeze()
    {
        auto& root = *static_cast<CSubmissionManager*>(m_app.Doc().m_pSubmittedArea);
        auto* pSubmission = static_cast<CSubmission*>(root.FindNode(2));
        CWorkFolderList folders;
        // The cast is unchecked. It holds because PrepareWorkArea() puts nothing but folders
        // directly under the project.
        for (CNode* p = WorkProject()->m_pFirstChild; p != nullptr; p = p->m_pNextSibling)
            folders.push_back(static_cast<CProjectFolder*>(p));
        return pSubmission != nullptr && root.FreezeSubmission(pSubmission, folders);
    }

    long long FrozenFiles() { return m_app.Doc().m_database.QueryInt("SELECT count(*) FROM ZU_SUBMITFILE"); }

    fs::path WorkFolder() const { return m_app.App() / "DASTREL/work/P1"; }
    fs::path Scratch() const { return m_app.Root() / "copy"; }
    fs::path Outside() const { return m_app.Root() / "outside"; }

private:
    CNode* WorkProject() { return m_app.Doc().m_pWorkArea->FindNode(1); }

    void WriteData(const fs::path& path)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::write(fd, m_data.data(), m_data.size()) != static_cast<ssize_t>(m_data.size()))
            throw std::runtime_error("cannot write " + path.string());
        ::close(fd);
    }

    static void RemoveBelow(const fs::path& folder)
    {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            // Frozen copies are read-only.
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
            // Rights are added from the top down: the iterator enters a directory only on its next
            // step, after the loop body has opened it, and remove_all needs write access to each
            // directory it empties.
            for (const auto& inner : fs::recursive_directory_iterator(entry.path(), ec))
                fs::permissions(inner.path(), fs::perms::owner_all, fs::perm_options::add, ec);
            fs::remove_all(entry.path(), ec);
        }
    }

    CBenchAppFolder m_app;
    std::string m_data;
};

CFreezeBench& Bench()
{
    static CFreezeBench bench;
    return bench;
}

void FreezeSubmission(benchmark::State& state)
{
    CFreezeBench& bench = Bench();
    for (auto _ : state) {
        state.PauseTiming();
        bench.ClearSubmitted();
        bench.PrepareWorkArea(state.range(0) != 0);
        ::sync();
        state.ResumeTiming();
        const bool bFrozen = bench.Freeze();
        state.PauseTiming();
        if (!bFrozen || bench.FrozenFiles() != kFolders * kFilesPerFolder) {
            state.SkipWithError("the freeze did not freeze every file");
            break;
        }
        // The next round's PauseTiming() expects a running timer. The error path leaves the loop
        // before this line, because a skipped run must not resume it.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
    state.SetBytesProcessed(state.iterations() * kFolders * kFilesPerFolder * static_cast<long long>(kFileSize));
}

void CopyWithCpA(benchmark::State& state)
{
    CFreezeBench& bench = Bench();
    bench.ClearSubmitted();
    bench.PrepareWorkArea();
    const std::string command = "cp -a '" + bench.WorkFolder().string() + "' '" + bench.Scratch().string() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        // The target must be gone before each round: given an existing directory, cp would put the
        // source inside it as copy/P1 instead of making the same fresh copy again.
        fs::remove_all(bench.Scratch(), ec);
        ::sync();
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cp -a failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
    state.SetBytesProcessed(state.iterations() * kFolders * kFilesPerFolder * static_cast<long long>(kFileSize));
}

}  // namespace

BENCHMARK(FreezeSubmission)->Arg(0)->Arg(1)->ArgName("copied")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// cp works in a child process, whose effort is not in the benchmark's own CPU time, so wall time
// is the figure to compare.
BENCHMARK(CopyWithCpA)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK_MAIN();
