// Writes the final submission manifest of a submission of 5,000 files and of
// one of 10,000 (100 files with a recipient each per folder, every file on
// disk). Twice the files should take at most 2.2 times as long.

#include "BenchAppFolder.h"
#include "Database.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionManager.h"
#include "workarea/ProjectFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Must divide the number of files evenly, since the folder count is a whole-number division: 5,000
// files give 50 folders, 10,000 give 100.
constexpr int kFilesPerFolder = 100;

// The two projects' node ranges do not meet.
int ProjectNodeId(int nThousands)
{
    // A project takes 101 ids per folder, one for the folder and 100 for its files. The smaller
    // project thus ends at 6050, well below 20000, and the larger one at 30100. Only 5 and 10 may
    // be passed, as every other value shares the second range.
    return nThousands == 5 ? 1000 : 20000;
}

// Project P<n> with n*10 folders of 100 files, and its submission (node n).
class CManifestBench {
public:
    // Both projects are written to the database before LoadAreas, so that the trees it loads hold
    // them when Write looks up their nodes.
    CManifestBench()
    {
        for (int nThousands : {5, 10})
            Fill(nThousands);
        m_app.Doc().LoadAreas();
    }

    // Finds the submission and the project by the ids Fill gave them and hands the project's
    // folders to the submission. Returns false if the submission is not found or the writing
    // fails. Gathering the folders is part of the time measured, but that is at most 100 pointers.
    bool Write(int nThousands)
    {
        auto& root = *static_cast<CSubmissionManager*>(m_app.Doc().m_pSubmittedArea);
        auto* pSubmission = static_cast<CSubmission*>(root.FindNode(nThousands));
        CWorkFolderList folders;
        // Fill puts nothing but folders directly under a project, which is what makes the cast
        // below valid.
        for (CNode* p = m_app.Doc().m_pWorkArea->FindNode(ProjectNodeId(nThousands))->m_pFirstChild; p != nullptr;
             p = p->m_pNextSibling)
            folders.push_back(static_cast<CProjectFolder*>(p));
        return pSubmission != nullptr &&
               pSubmission->WriteInfoXml((m_app.Root() / "ZU_Submission.xml").string(), folders, false);
    }

private:
    void Fill(int nThousands)
    {
        CDatabase& db = m_app.Doc().m_database;
        // One transaction for the whole project: with three rows per file, SQLite would otherwise
        // commit 15,000 times or more.
        CTransaction transaction(db);
        const int nProject = ProjectNodeId(nThousands);
        const std::string strRef = "P" + std::to_string(nThousands);
        // The submission's node id is the size in thousands, 5 or 10, and Write looks it up by the
        // same number.
        const int nSub = nThousands;
        db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?, 0, ?, 'PJ')",
                   {nProject, strRef});
        db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID) VALUES (?, ?)", {strRef, nProject});
        db.Execute("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SUBMITTED) VALUES (?, 0, ?, 'SM', 1)",
                   {nSub, "S" + strRef});
        db.Execute("INSERT INTO ZU_SUBMISSIONREF (NODE_ID, SUB_REF, SUB_TYPE, SUB_DATE, STATUS, LAST_SUB_USER) "
                   "VALUES (?, ?, 1, '2004-03-07 14:05:09', 'FAILED_1', 'ALICE')",
                   {nSub, "S" + strRef});
        const int nFolders = nThousands * 1000 / kFilesPerFolder;
        // Ids are given out folder by folder: in the smaller project folder 1001 has files 1002 to
        // 1101, and the next folder is 1102.
        int nId = nProject + 1;
        for (int f = 0; f < nFolders; ++f) {
            const int nFolder = nId++;
            const std::string strFolder = "Folder " + std::to_string(f);
            // CURRENT_SUB ties the folder to the submission; the files below get the same value.
            db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, CURRENT_SUB) "
                       "VALUES (?, ?, ?, 'FD', ?)",
                       {nFolder, nProject, strFolder, nSub});
            db.Execute("INSERT INTO ZU_WorkFolder (NODE_ID, ORIGINAL_NAME) VALUES (?, ?)", {nFolder, strFolder});
            // The path on disk repeats the names in the rows, for example DASTREL/work/P5/Folder
            // 0, so rows and files must be changed together.
            const fs::path folder = m_app.App() / "DASTREL/work" / strRef / strFolder;
            fs::create_directories(folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const int nFile = nId++;
                const std::string strFile = "file" + std::to_string(i) + ".pdf";
                db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, CURRENT_SUB) "
                           "VALUES (?, ?, ?, 'FL', ?)",
                           {nFile, nFolder, strFile, nSub});
                db.Execute("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME, REMARKS, ORG_FILENAME, ORG_FORM_TYPE) "
                           "VALUES (?, ?, 'remarks', 'BP1', 'XFDL')",
                           {nFile, strFile});
                db.Execute("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (?, 'A', 0)", {nFile});
                // Creates the file and writes nothing to it, so the files are there but empty.
                const int fd = ::open((folder / strFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd >= 0)
                    ::close(fd);
            }
        }
        transaction.Commit();
    }

    CBenchAppFolder m_app;
};

// Made at the first call and kept until the program ends, so the two sizes share one application
// folder and the long filling is done once.
CManifestBench& Bench()
{
    static CManifestBench bench;
    return bench;
}

void WriteManifest(benchmark::State& state)
{
    const int nThousands = static_cast<int>(state.range(0)) / 1000;
    // Fetched before the loop, which keeps the filling out of the measured time.
    CManifestBench& bench = Bench();
    for (auto _ : state)
        if (!bench.Write(nThousands)) {
            state.SkipWithError("the manifest was not written");
            break;
        }
    // Counts files, so the rates of the two sizes compare directly: taking 2.2 times as long for
    // twice the files means a rate of about 91 percent of the smaller one's.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// A fixed count makes both sizes write their manifest ten times, whatever a single write takes.
BENCHMARK(WriteManifest)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
