// The submission preparation from its file checks to its summary: the four
// tests of every marked file, the check manifest written and checked by the
// outside library before and after, and the summary's rows, for 1,000 and
// 10,000 marked files (100 per folder, each with a recipient and on disk).
// Ten times the files should take at most twelve times as long.

#include "BenchAppFolder.h"
#include "Database.h"
#include "submission/SubmissionPreparation.h"
#include "submission/SubmissionSummary.h"
#include "submitted/Submission.h"
#include "workarea/ProjectFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Measures how the cost of preparing a submission grows with the number of marked files. One
// database holds both project sizes, filled once and then loaded into the document, so the two
// measures run against the same tables and differ only in the project they pick. Each round builds
// its own submission, preparation and summary and runs the steps in order, all of it on the clock.
constexpr int kFilesPerFolder = 100;

// Gives each size an id range of its own. The small project uses 1000 to 2010 (itself, 10 folders,
// 1,000 files), the large one 20000 to 30100. Any size other than 1000 gets 20000, so a third size
// needs a new base here.
int ProjectNodeId(int nFiles)
{
    return nFiles == 1000 ? 1000 : 20000;
}

class CPrepBench {
public:
    CPrepBench()
    {
        CDatabase& db = m_app.Doc().m_database;
        for (const char* pszSwitch : {"Recipient_On", "CallExPreLVSubmChk_On", "CallExPostLVSubmChk_On"})
            db.Execute("UPDATE ZU_System SET ITEM_VALUE='1' WHERE ITEM=?", {pszSwitch});
        db.Execute("UPDATE ZU_System SET ITEM_VALUE='ZUSubmission.xml' WHERE ITEM='XML_ZUSUBMISSION'");
        db.Execute("INSERT INTO ZU_FILETYPE (EXTENSION, STATUS) VALUES ('pdf', 'A')");
        db.Execute("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('A', 'Building Authority', 'A')");
        for (int nFiles : {1000, 10000})
            Fill(nFiles);
        // Must follow both fills: Run() takes its folders from the loaded nodes, and rows added
        // later would not be among them.
        m_app.Doc().LoadAreas();
        m_app.Doc().m_strLoginUserId = "ALICE";
    }

    bool Run(int nFiles)
    {
        CWorkFolderList folders;
        for (CNode* p = m_app.Doc().m_pWorkArea->FindNode(ProjectNodeId(nFiles))->m_pFirstChild; p != nullptr;
             p = p->m_pNextSibling)
            folders.push_back(static_cast<CProjectFolder*>(p));
        // Declared before the preparation, which is handed its address, and so destroyed after it.
        CSubmission submission;
        CSubmissionPreparation preparation(m_app.Doc(), folders, false, false, &submission);
        CSubmissionSummary summary;
        // The chain stops at the first step that fails. The row count at the end also catches a
        // summary that was built but left out files.
        return preparation.CheckFiles() && preparation.RunPreCheck() && preparation.RunPostCheck() &&
               summary.Build(m_app.Doc(), folders, submission) &&
               summary.m_rows.size() == static_cast<std::size_t>(nFiles);
    }

private:
    void Fill(int nFiles)
    {
        CDatabase& db = m_app.Doc().m_database;
        CTransaction transaction(db);
        const int nProject = ProjectNodeId(nFiles);
        const std::string strRef = "P" + std::to_string(nFiles);
        db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?, 0, ?, 'PJ')",
                   {nProject, strRef});
        db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID) VALUES (?, ?)", {strRef, nProject});
        // Ids are handed out in the order of creation: for 1,000 files the project is 1000, its
        // first folder 1001, that folder's files 1002 to 1101, and the next folder 1102.
        int nId = nProject + 1;
        for (int f = 0; f < nFiles / kFilesPerFolder; ++f) {
            const int nFolder = nId++;
            const std::string strFolder = "Folder " + std::to_string(f);
            db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?, ?, ?, 'FD')",
                       {nFolder, nProject, strFolder});
            db.Execute("INSERT INTO ZU_WorkFolder (NODE_ID, ORIGINAL_NAME) VALUES (?, ?)", {nFolder, strFolder});
            const fs::path folder = m_app.App() / "DASTREL/work" / strRef / strFolder;
            fs::create_directories(folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const int nFile = nId++;
                const std::string strFile = "file" + std::to_string(i) + ".pdf";
                db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SELECTED) "
                           "VALUES (?, ?, ?, 'FL', 1)",
                           {nFile, nFolder, strFile});
                db.Execute("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME, UPTODATE) VALUES (?, ?, 1)", {nFile, strFile});
                db.Execute("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (?, 'A', 0)", {nFile});
                // The files are created empty, so the measured time reflects the work per file
                // rather than the amount of data.
                const int fd = ::open((folder / strFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd >= 0)
                    ::close(fd);
            }
        }
        transaction.Commit();
    }

    CBenchAppFolder m_app;
};

CPrepBench& Bench()
{
    static CPrepBench bench;
    return bench;
}

void PrepareSubmission(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    CPrepBench& bench = Bench();
    for (auto _ : state)
        if (!bench.Run(nFiles))
            state.SkipWithError("a step of the preparation failed");
    // The rate makes the two sizes comparable: if ten times the files take twelve times as long,
    // the items per second drop to 10/12, about 83 percent.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(PrepareSubmission)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
