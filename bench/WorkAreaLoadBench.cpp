// Loads a Work Area of 51,051 nodes as the document does at start: 51 projects
// of 10 folders, each folder holding 99 files (51 + 510 + 50,490 nodes), every
// file with its file row and every folder with its folder row.

#include "AppDatabase.h"
#include "AppFolder.h"
#include "WorkAreaFill.h"
#include "Database.h"
#include "workarea/ProjectManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

using workarea_fill::FillWorkArea;
using workarea_fill::kNodes;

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
            if (CountNodes(&root) != kNodes) {
                state.SkipWithError("not every node was loaded");
                break;
            }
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
