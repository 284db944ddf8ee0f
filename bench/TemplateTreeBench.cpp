// Rebuilds the template tree of the form template page (every item with its
// picture, check box and colour, and the stored expand states) for template
// areas of 2,000 and 20,000 forms: ten times the forms may take at most twelve
// times as long.
//
// The area: folders of 100 forms each under the root, every other folder
// expanded; every third form has a local copy (a row; the file is not needed
// for drawing), every seventh of the others is marked for download.

#include "BenchAppFolder.h"
#include "Database.h"
#include "templates/TemplateArea.h"
#include "templates/TemplateTree.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <map>

namespace {

constexpr int kFormsPerFolder = 100;

void FillTemplateArea(CDatabase& db, int nForms)
{
    const int nFolders = nForms / kFormsPerFolder;
    CTransaction transaction(db);
    db.Execute("WITH RECURSIVE f(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM f WHERE i<?) "
               "INSERT INTO ZU_TemplateArea (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SORT_ORDER, STATUS) "
               "SELECT i, 0, 'Folder '||i, 'FD', i, 'A' FROM f",
               {nFolders});
    db.Execute("INSERT INTO ZU_TemplateFolder (NODE_ID, FOLDER_NAME, CREATABLE, EXPAND) "
               "SELECT NODE_ID, 'folder'||NODE_ID, NODE_ID % 3 <> 0, NODE_ID % 2 FROM ZU_TemplateArea");
    db.Execute("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k<?) "
               "INSERT INTO ZU_TemplateArea (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SORT_ORDER, STATUS) "
               "SELECT 100000+f.NODE_ID*1000+n.k, f.NODE_ID, 'Form '||n.k, 'FL', n.k, 'A' "
               "FROM ZU_TemplateArea f, n WHERE f.NODE_TYPE='FD'",
               {kFormsPerFolder});
    db.Execute("INSERT INTO ZU_Form (FORM_NODEID, FORM_NAME, FILENAME, URI, SELECTED, DESCRIPTION) "
               "SELECT NODE_ID, 'F'||NODE_ID, 'f'||NODE_ID||'.xfdl', 2, NODE_ID % 7 = 0, 'Form number '||NODE_ID "
               "FROM ZU_TemplateArea WHERE NODE_TYPE='FL'");
    db.Execute("INSERT INTO ZU_LOCAL_FORM (FORM_NODEID, FILENAME, URI) "
               "SELECT FORM_NODEID, FILENAME, 1 + FORM_NODEID % 2 FROM ZU_Form WHERE FORM_NODEID % 3 = 0");
    transaction.Commit();
}

struct CBench {
    explicit CBench(int nForms)
    {
        FillTemplateArea(folder.Doc().m_database, nForms);
        folder.Doc().m_pTemplateArea->LoadTrees();
        tree = std::make_unique<CTemplateTree>(folder.Doc());
    }
    CBenchAppFolder folder;
    std::unique_ptr<CTemplateTree> tree;
};

CBench& BenchFor(int nForms)
{
    static std::map<int, std::unique_ptr<CBench>> benches;
    auto& pBench = benches[nForms];
    if (!pBench)
        pBench = std::make_unique<CBench>(nForms);
    return *pBench;
}

void RebuildTemplateTree(benchmark::State& state)
{
    const int nForms = static_cast<int>(state.range(0));
    CBench& bench = BenchFor(nForms);
    SetWorkDocument(&bench.folder.Doc());
    for (auto _ : state) {
        bench.tree->Rebuild();
        state.PauseTiming();
        if (bench.tree->ItemCount() != 1 + nForms / kFormsPerFolder + nForms) {
            state.SkipWithError("not every node has its item");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * nForms);
}

}  // namespace

BENCHMARK(RebuildTemplateTree)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
