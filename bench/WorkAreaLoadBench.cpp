// Loads a Work Area of 50,000 nodes as the document does at start: 50 projects
// of 10 folders, each folder holding 99 files (50 + 500 + 49,450 nodes), every
// file with its file row and every folder with its folder row.

#include "AppDatabase.h"
#include "AppFolder.h"
#include "Database.h"
#include "workarea/ProjectManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr int kProjects = 50;
constexpr int kFoldersPerProject = 10;
constexpr int kFilesPerFolder = 99;
constexpr int kNodes = kProjects + kProjects * kFoldersPerProject * (1 + kFilesPerFolder);

// Projects get ids 1..50; folder f of project p id 100 + (p*10+f)*100, its
// files the 99 ids after it.
void FillWorkArea(CDatabase& db)
{
    CTransaction transaction(db);
    db.Execute("WITH RECURSIVE p(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM p WHERE i<?) "
               "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) SELECT i, 0, 'PRJ'||i, 'PJ' FROM p",
               {kProjects});
    db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID) SELECT NAME, NODE_ID FROM ZU_WORKAREA");
    db.Execute("WITH RECURSIVE f(j) AS (SELECT 0 UNION ALL SELECT j+1 FROM f WHERE j<?) "
               "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) "
               "SELECT 100+((p.NODE_ID-1)*?+f.j)*100, p.NODE_ID, 'Folder '||f.j, 'FD' FROM ZU_WORKAREA p, f",
               {kFoldersPerProject - 1, kFoldersPerProject});
    db.Execute("INSERT INTO ZU_WorkFolder (NODE_ID) SELECT NODE_ID FROM ZU_WORKAREA WHERE NODE_TYPE='FD'");
    db.Execute("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k<?) "
               "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) "
               "SELECT w.NODE_ID+n.k, w.NODE_ID, 'file'||n.k||'.pdf', 'FL' FROM ZU_WORKAREA w, n WHERE w.NODE_TYPE='FD'",
               {kFilesPerFolder});
    db.Execute("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME) SELECT NODE_ID, NAME FROM ZU_WORKAREA WHERE NODE_TYPE='FL'");
    transaction.Commit();
    if (db.QueryInt("SELECT count(*) FROM ZU_WORKAREA") != kNodes)
        throw std::runtime_error("the Work Area was not filled as planned");
}

int CountNodes(const CNode* pNode)
{
    int n = 0;
    for (const CNode* p = pNode->m_pFirstChild; p != nullptr; p = p->m_pNextSibling)
        n += 1 + CountNodes(p);
    return n;
}

void LoadWorkArea(benchmark::State& state)
{
    std::string folder = (fs::temp_directory_path() / "varnel-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    {
        CDatabase db;
        db.Open(fs::path(folder) / "DASTREL_2000.mdb", true);
        db.ExecuteScript(AppFolderSchemaSql());
        db.ExecuteScript(AppFolderSeedSql());
        FillWorkArea(db);
        SetDocDatabase(&db);
        for (auto _ : state) {
            CProjectManager root(nullptr, 0, "Work Area");
            root.Refresh();
            state.PauseTiming();
            if (CountNodes(&root) != kNodes)
                state.SkipWithError("not every node was loaded");
            state.ResumeTiming();
        }
        SetDocDatabase(nullptr);
    }
    fs::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * kNodes);
}

}  // namespace

BENCHMARK(LoadWorkArea)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
