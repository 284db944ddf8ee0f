// Allocates node ids of the Work Area one after another, each followed by the
// insertion of its row, as new nodes are made. The time for 64,000 ids should
// grow about linearly from the time for 8,000 (at most 12 times).

#include "AppFolder.h"
#include "NodeIdAllocator.h"
#include "Recordsets.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

void AllocateNodeIds(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string schema = AppFolderSchemaSql();
    for (auto _ : state) {
        state.PauseTiming();
        const char* error = nullptr;
        std::string folder = (fs::temp_directory_path() / "varnel-bench-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        {
            CDatabase db;
            db.Open(fs::path(folder) / "DASTREL_2000.mdb", true);
            db.ExecuteScript(schema);
            state.ResumeTiming();

            bool bFailed = false;
            for (int i = 0; i < count; ++i) {
                const int id = FindFreeWorkareaNodeId(&db);
                if (id == 0) {
                    bFailed = true;
                    break;
                }
                CWorkareaDaoRecordset rs(&db);
                rs.SetFilter("NODE_ID=?", id);
                rs.Open();
                rs.AddNew();
                rs.m_NODE_ID = id;
                rs.m_PARENT_NODEID = id > 1 ? id / 2 : 0;
                rs.m_NAME = "Node " + std::to_string(id);
                rs.m_NODE_TYPE = "FL";
                rs.Update();
            }

            state.PauseTiming();
            if (bFailed)
                error = "no free node id";
            else if (db.QueryInt("SELECT max(NODE_ID) FROM ZU_WORKAREA") != count)
                error = "ids were not handed out in order";
        }
        fs::remove_all(folder);
        if (error != nullptr) {
            // The timer stays paused: a skipped run may not resume it.
            state.SkipWithError(error);
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

BENCHMARK(AllocateNodeIds)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
