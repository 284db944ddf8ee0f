// Loads a Submitted Area of 50,000 nodes as the document does at start, and a
// Work Area of the same size from the same database, so that the two loads can
// be compared: the Submitted Area should take at most 1.5 times as long.
//
// Submitted Area: 50 projects of 10 submissions, each submission holding one
// fixed folder of 97 files, and 450 of the folders one file more (50 + 500 +
// 500 + 48,950 nodes); every project with its reference row, every submission
// with its reference row, every folder with its folder row, every file with its
// file row. Work Area: 50 projects of 10 folders, 450 folders of 99 files and 50 of 98
// (50 + 500 + 49,450 nodes), with their folder and file rows.

#include "AppDatabase.h"
#include "AppFolder.h"
#include "Database.h"
#include "submitted/SubmissionManager.h"
#include "workarea/ProjectManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr int kNodes = 50000;

void FillSubmittedArea(CDatabase& db)
{
    CTransaction transaction(db);
    // Projects 1..50; submission s of project p: 100 + (p-1)*10 + s; its folder
    // 1000 + (p-1)*10 + s; files from 2000 on, 100 ids per folder.
    db.Execute("WITH RECURSIVE p(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM p WHERE i<50) "
               "INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) SELECT i, 0, 'PRJ'||i, 'PJ' FROM p");
    db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, SUBMIT_NODE_ID) SELECT NAME, NODE_ID FROM ZU_SUBMITAREA");
    db.Execute("WITH RECURSIVE s(j) AS (SELECT 0 UNION ALL SELECT j+1 FROM s WHERE j<9) "
               "INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SUBMITTED) "
               "SELECT 100+(p.NODE_ID-1)*10+s.j, p.NODE_ID, 'S'||(100+(p.NODE_ID-1)*10+s.j), 'SM', 1 "
               "FROM ZU_SUBMITAREA p, s WHERE p.NODE_TYPE='PJ'");
    db.Execute("INSERT INTO ZU_SUBMISSIONREF (NODE_ID, SUB_REF, SUB_TYPE, SUB_DATE, STATUS) "
               "SELECT NODE_ID, NAME, 1, '2004-03-07 14:05:09', 'SUCCESS' FROM ZU_SUBMITAREA WHERE NODE_TYPE='SM'");
    db.Execute("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) "
               "SELECT NODE_ID+900, NODE_ID, 'Plans', 'FD' FROM ZU_SUBMITAREA WHERE NODE_TYPE='SM'");
    db.Execute("INSERT INTO ZU_SUBMITFOLDER (NODE_ID, ORIGINAL_NAME) SELECT NODE_ID, NAME FROM ZU_SUBMITAREA "
               "WHERE NODE_TYPE='FD'");
    db.Execute("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k<98) "
               "INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) "
               "SELECT 2000+(f.NODE_ID-1000)*100+n.k, f.NODE_ID, 'file'||n.k||'.pdf', 'FL' FROM ZU_SUBMITAREA f, n "
               "WHERE f.NODE_TYPE='FD' AND (n.k<98 OR f.NODE_ID-1000<450)");
    db.Execute("INSERT INTO ZU_SUBMITFILE (NODE_ID, FILENAME) SELECT NODE_ID, NAME FROM ZU_SUBMITAREA "
               "WHERE NODE_TYPE='FL'");
    transaction.Commit();
    if (db.QueryInt("SELECT count(*) FROM ZU_SUBMITAREA") != kNodes)
        throw std::runtime_error("the Submitted Area was not filled as planned");
}

void FillWorkArea(CDatabase& db)
{
    CTransaction transaction(db);
    db.Execute("WITH RECURSIVE p(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM p WHERE i<50) "
               "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) SELECT i, 0, 'WPRJ'||i, 'PJ' FROM p");
    db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID) SELECT NAME, NODE_ID FROM ZU_WORKAREA");
    db.Execute("WITH RECURSIVE f(j) AS (SELECT 0 UNION ALL SELECT j+1 FROM f WHERE j<9) "
               "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) "
               "SELECT 100+((p.NODE_ID-1)*10+f.j)*100, p.NODE_ID, 'Folder '||f.j, 'FD' FROM ZU_WORKAREA p, f");
    db.Execute("INSERT INTO ZU_WorkFolder (NODE_ID) SELECT NODE_ID FROM ZU_WORKAREA WHERE NODE_TYPE='FD'");
    db.Execute("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k<99) "
               "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) "
               "SELECT w.NODE_ID+n.k, w.NODE_ID, 'file'||n.k||'.pdf', 'FL' FROM ZU_WORKAREA w, n "
               "WHERE w.NODE_TYPE='FD' AND (n.k<99 OR (w.NODE_ID-100)/100<450)");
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

// One database with both areas, made once for the program.
class CBenchDatabase {
public:
    CBenchDatabase()
    {
        m_folder = (fs::temp_directory_path() / "varnel-bench-XXXXXX").string();
        if (mkdtemp(m_folder.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_db.Open(fs::path(m_folder) / "DASTREL_2000.mdb", true);
        m_db.ExecuteScript(AppFolderSchemaSql());
        m_db.ExecuteScript(AppFolderSeedSql());
        FillWorkArea(m_db);
        FillSubmittedArea(m_db);
    }
    ~CBenchDatabase()
    {
        m_db.Close();
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    CDatabase& Db() { return m_db; }

private:
    std::string m_folder;
    CDatabase m_db;
};

CBenchDatabase& Bench()
{
    static CBenchDatabase bench;
    return bench;
}

template <class TRoot>
void Load(benchmark::State& state, const char* pszName)
{
    SetDocDatabase(&Bench().Db());
    for (auto _ : state) {
        TRoot root(nullptr, 0, pszName);
        root.Refresh();
        state.PauseTiming();
        if (CountNodes(&root) != kNodes) {
            state.SkipWithError("not every node was loaded");
            break;
        }
        state.ResumeTiming();
    }
    SetDocDatabase(nullptr);
    state.SetItemsProcessed(state.iterations() * kNodes);
}

void LoadWorkArea(benchmark::State& state)
{
    Load<CProjectManager>(state, "Work Area");
}

void LoadSubmittedArea(benchmark::State& state)
{
    Load<CSubmissionManager>(state, "Submitted Area");
}

}  // namespace

BENCHMARK(LoadWorkArea)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LoadSubmittedArea)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
