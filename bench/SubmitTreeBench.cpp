// The Submitted Area view rebuilt after hint 1025, for areas of 500 and
// 50,000 nodes: the larger may take at most 1.5 times as long.
//
// Both areas hold 50 projects, each with its reference row. 500 nodes: one
// submission per project with one fixed folder of 7 files. 50,000 nodes: 10
// submissions per project, each with one fixed folder of 97 files, 450 of
// the folders one file more. A second measure also opens the path to the
// last file of the area, as a hint that shows a node does.

#include "BenchAppFolder.h"
#include "Database.h"
#include "PalodinDoc.h"
#include "submitted/SubmissionManager.h"
#include "submitted/SubmitTree.h"
#include "submitted/SubmitTreeView.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <map>
#include <stdexcept>

namespace {

// Measures whether rebuilding the Submitted Area view stays nearly independent of the size of the
// area. SQL fills a database level by level, the nodes are loaded from it, and a view is built on
// the document; this happens once per size, and both measures reuse the result. Each round then
// sends the view the update hint, one measure checking the top levels off the clock, the other
// also timing the way to a deep node.
void FillSubmittedArea(CDatabase& db, int nNodes)
{
    const bool bLarge = nNodes > 500;
    const int nSubmissions = bLarge ? 10 : 1;
    CTransaction transaction(db);
    db.Execute("WITH RECURSIVE p(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM p WHERE i<50) "
               "INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) SELECT i, 0, 'PRJ'||i, 'PJ' FROM p");
    // Has no type filter, so it must run while the table holds nothing but the projects.
    db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, SUBMIT_NODE_ID, TYPE) SELECT NAME, NODE_ID, NODE_ID % 2 "
               "FROM ZU_SUBMITAREA");
    // The bound is the last index, so 0 still yields one submission per project. Project 3 with j
    // = 4 gets id 100 + 2 * 10 + 4 = 124, and its folder below gets 124 + 900 = 1024.
    db.Execute("WITH RECURSIVE s(j) AS (SELECT 0 UNION ALL SELECT j+1 FROM s WHERE j<?) "
               "INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SUBMITTED) "
               "SELECT 100+(p.NODE_ID-1)*10+s.j, p.NODE_ID, 'S'||(100+(p.NODE_ID-1)*10+s.j), 'SM', 1 "
               "FROM ZU_SUBMITAREA p, s WHERE p.NODE_TYPE='PJ'",
               {nSubmissions - 1});
    db.Execute("INSERT INTO ZU_SUBMISSIONREF (NODE_ID, SUB_REF, SUB_TYPE, SUB_DATE, STATUS) "
               "SELECT NODE_ID, NAME, 1, '2004-03-07 14:05:09', 'SUCCESS' FROM ZU_SUBMITAREA WHERE NODE_TYPE='SM'");
    db.Execute("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) "
               "SELECT NODE_ID+900, NODE_ID, 'Plans', 'FD' FROM ZU_SUBMITAREA WHERE NODE_TYPE='SM'");
    db.Execute("INSERT INTO ZU_SUBMITFOLDER (NODE_ID, ORIGINAL_NAME) SELECT NODE_ID, NAME FROM ZU_SUBMITAREA "
               "WHERE NODE_TYPE='FD'");
    // Every folder owns a block of 100 ids, and k stays below 100, so blocks never overlap: file 5
    // of folder 1024 is 2000 + 24 * 100 + 5 = 4405. The large area gets 500 * 97 + 450 = 48,950
    // files, the small one 50 * 7 = 350.
    db.Execute("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k<98) "
               "INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) "
               "SELECT 2000+(f.NODE_ID-1000)*100+n.k, f.NODE_ID, 'file'||n.k||'.pdf', 'FL' FROM ZU_SUBMITAREA f, n "
               "WHERE f.NODE_TYPE='FD' AND (CASE WHEN ? THEN n.k<98 OR f.NODE_ID-1000<450 ELSE n.k<=7 END)",
               {bLarge ? 1 : 0});
    db.Execute("INSERT INTO ZU_SUBMITFILE (NODE_ID, FILENAME) SELECT NODE_ID, NAME FROM ZU_SUBMITAREA "
               "WHERE NODE_TYPE='FL'");
    transaction.Commit();
    if (db.QueryInt("SELECT count(*) FROM ZU_SUBMITAREA") != nNodes)
        throw std::runtime_error("the Submitted Area was not filled as planned");
}

struct CBench {
    explicit CBench(int nNodes)
    {
        FillSubmittedArea(folder.Doc().m_database, nNodes);
        // The document already exists when the rows go in, so the nodes have to be read again
        // before the view is built on them.
        static_cast<CSubmissionManager*>(folder.Doc().m_pSubmittedArea)->Refresh();
        view = std::make_unique<CSubmitTreeView>(folder.Doc());
    }
    CBenchAppFolder folder;
    std::unique_ptr<CSubmitTreeView> view;
};

CBench& BenchFor(int nNodes)
{
    static std::map<int, std::unique_ptr<CBench>> benches;
    // A new key starts as a null pointer. If the constructor throws, the entry stays null and the
    // next call tries again.
    auto& pBench = benches[nNodes];
    if (!pBench)
        pBench = std::make_unique<CBench>(nNodes);
    return *pBench;
}

CNode* LastFile(CNode* pRoot)
{
    CNode* pNode = pRoot;
    while (pNode->m_pFirstChild != nullptr)
        pNode = pNode->GetLastChild(true);
    return pNode;
}

void RebuildSubmitTree(benchmark::State& state)
{
    const int nNodes = static_cast<int>(state.range(0));
    CBench& bench = BenchFor(nNodes);
    // Each size has a document of its own, so the current one is set before the view is updated.
    SetWorkDocument(&bench.folder.Doc());
    for (auto _ : state) {
        bench.view->OnUpdate(1025, nullptr);
        state.PauseTiming();
        if (bench.view->GetSubmitTree()->topLevelItemCount() != 1 ||
            bench.view->GetSubmitTree()->topLevelItem(0)->childCount() != 50) {
            state.SkipWithError("the root and its projects are not shown");
            break;
        }
        state.ResumeTiming();
    }
}

void RebuildAndShowLastFile(benchmark::State& state)
{
    const int nNodes = static_cast<int>(state.range(0));
    CBench& bench = BenchFor(nNodes);
    SetWorkDocument(&bench.folder.Doc());
    // Looked up once, off the clock. Reusing the pointer relies on the update rebuilding the
    // view's items while the document's nodes stay in place.
    CNode* pLast = LastFile(bench.folder.Doc().m_pSubmittedArea);
    for (auto _ : state) {
        bench.view->OnUpdate(1025, nullptr);
        if (!bench.view->GetSubmitTree()->EnsureNodeVisible(pLast)) {
            state.SkipWithError("the last file has no item");
            break;
        }
    }
}

}  // namespace

BENCHMARK(RebuildSubmitTree)->Arg(500)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(RebuildAndShowLastFile)->Arg(500)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when constructed. The final 0 keeps
    // a value the caller has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
