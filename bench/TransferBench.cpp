// Exports one Work Area folder of 1,250 or 10,000 files of 16 KB (in
// subfolders of 250) into a zip, imports that zip into the emptied Work Area,
// and zips the same files with `zip -r`. The export and the import of 10,000
// files should take at most ten times those of 1,250; the export of 10,000 at
// most three times `zip -r` of the same files.

#include "BenchAppFolder.h"
#include "Database.h"
#include "Prompter.h"
#include "transfer/FolderExport.h"
#include "transfer/FolderImport.h"
#include "workarea/ProjectManager.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// 1,250 files make 5 subfolders and 10,000 make 40, all of them full.
constexpr int kFilesPerFolder = 250;
// The larger size comes to 163,840,000 bytes of content, the smaller to 20,480,000.
constexpr std::size_t kFileSize = 16 * 1024;

// Messages are counted, never shown.
class CQuietPrompter final : public CPrompter {
public:
    // Any question is answered with IDOK at once, so a run cannot stop to wait for a user.
    int Show(const std::string&, unsigned, const std::string&) override { return IDOK; }
};

// Holds one application folder that the three benchmarks share. The Work Area is refilled or
// emptied as each needs it, while the finished zips are kept, so no benchmark may rely on what an
// earlier one left in the Work Area.
class CTransferBench {
public:
    // All files get the same content. The letters follow (i * 7 + i / 13) % 26: byte 0 is 'a',
    // byte 1 'h', byte 13 'o' (92 % 26 = 14). The pattern repeats after 338 bytes, so it
    // compresses well.
    CTransferBench() : m_data(kFileSize, 'd')
    {
        SetPrompter(&m_prompter);
        // Varied bytes, so that the zip has something to compress.
        for (std::size_t i = 0; i < m_data.size(); ++i)
            m_data[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    }
    // Withdraws the prompter while the member still exists, so the global pointer is not left on a
    // destroyed object.
    ~CTransferBench() { SetPrompter(nullptr); }

    // The Work Area holds "Top" with nFiles files, and nothing else.
    void PrepareWorkArea(int nFiles)
    {
        // Ids start from 1 again below, so the old rows have to go first.
        ClearWorkArea();
        CDatabase& db = m_app.Doc().m_database;
        // One commit covers the whole fill, instead of one for each of more than 20,000 inserts at
        // the larger size.
        CTransaction transaction(db);
        db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (1, 0, 'Top', 'FD')");
        db.Execute("INSERT INTO ZU_WorkFolder (NODE_ID, ORIGINAL_NAME) VALUES (1, 'Top')");
        // Subfolders and files draw on one counter, as they share the node table. Part 0 gets 2
        // and its files 3 to 252, then Part 1 gets 253.
        int nId = 2;
        // With 1,250 files, f runs from 0 to 4, as 5 * 250 is no longer below 1,250. Zero files
        // would leave Top without subfolders.
        for (int f = 0; f * kFilesPerFolder < nFiles; ++f) {
            const int nFolder = nId++;
            const std::string strFolder = "Part " + std::to_string(f);
            db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?, 1, ?, 'SF')",
                       {nFolder, strFolder});
            db.Execute("INSERT INTO ZU_WorkFolder (NODE_ID) VALUES (?)", {nFolder});
            const fs::path folder = WorkFolder() / "Top" / strFolder;
            fs::create_directories(folder);
            // The second condition cuts the last subfolder short when nFiles is not a multiple of
            // 250.
            for (int i = 0; i < kFilesPerFolder && f * kFilesPerFolder + i < nFiles; ++i) {
                const int nFile = nId++;
                const std::string strFile = "file" + std::to_string(i) + ".pdf";
                db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?, ?, ?, 'FL')",
                           {nFile, nFolder, strFile});
                // The detail row carries the same id as the node row. Files() counts these rows,
                // so one is needed for each file.
                db.Execute("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME, REMARKS) VALUES (?, ?, 'bench')",
                           {nFile, strFile});
                WriteData(folder / strFile);
            }
        }
        transaction.Commit();
        // Follows the commit, so that the document loads its areas from the complete rows.
        m_app.Doc().LoadAreas();
    }

    // Rows, disk files and the document's loaded areas are cleared together, so that none
    // describes files the others lack. The work folder itself is made again, empty.
    void ClearWorkArea()
    {
        CDatabase& db = m_app.Doc().m_database;
        for (const char* sql : {"DELETE FROM ZU_WORKAREA", "DELETE FROM ZU_WORKFILE", "DELETE FROM ZU_WorkFolder"})
            db.Execute(sql);
        // Errors in the removal are ignored, but create_directories below throws if the folder
        // cannot be made.
        std::error_code ec;
        fs::remove_all(WorkFolder(), ec);
        fs::create_directories(WorkFolder());
        m_app.Doc().LoadAreas();
    }

    // LoadItems has to come before SelectAll, which marks the items it loaded. The previous zip is
    // removed first, so repeated runs to one path start from the same state.
    bool Export(const fs::path& zip)
    {
        CFolderExport exporter;
        exporter.LoadItems();
        CFolderExport::SelectAll(exporter.m_workItems);
        exporter.m_strExportFile = zip.string();
        std::error_code ec;
        fs::remove(zip, ec);
        return exporter.Export();
    }

    bool Import(const fs::path& zip)
    {
        CFolderImport importer;
        // Run is reached only if the zip could be opened; either failure gives false.
        return importer.Open(zip.string()) && importer.Run();
    }

    long long Files() { return m_app.Doc().m_database.QueryInt("SELECT count(*) FROM ZU_WORKFILE"); }

    // The zip of each size, made once.
    const fs::path& ZipOf(int nFiles)
    {
        // On the first call for a size this replaces the Work Area's contents; later calls only
        // look up the path. The returned reference stays valid, since a std::map does not move its
        // entries.
        auto it = m_zips.find(nFiles);
        if (it == m_zips.end()) {
            PrepareWorkArea(nFiles);
            const fs::path zip = m_app.Root() / ("export" + std::to_string(nFiles) + ".zip");
            if (!Export(zip))
                throw std::runtime_error("the export failed");
            // Stored only after a successful export, so a failed one leaves no entry behind.
            it = m_zips.emplace(nFiles, zip).first;
        }
        return it->second;
    }

    fs::path WorkFolder() const { return m_app.App() / "DASTREL/work"; }
    fs::path Root() const { return m_app.Root(); }

private:
    void WriteData(const fs::path& path)
    {
        // The whole content goes in one write call, and a short write counts as a failure like any
        // other.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::write(fd, m_data.data(), m_data.size()) != static_cast<ssize_t>(m_data.size()))
            throw std::runtime_error("cannot write " + path.string());
        ::close(fd);
    }

    // Declared before m_app, so it is still there while the application folder is built and
    // destroyed.
    CQuietPrompter m_prompter;
    CBenchAppFolder m_app;
    std::string m_data;
    std::map<int, fs::path> m_zips;
};

CTransferBench& Bench()
{
    // Built on first use and kept until the program exits, which lets the benchmarks share the
    // zips.
    static CTransferBench bench;
    return bench;
}

void ExportFolder(benchmark::State& state)
{
    CTransferBench& bench = Bench();
    const int nFiles = static_cast<int>(state.range(0));
    bench.PrepareWorkArea(nFiles);
    const fs::path zip = bench.Root() / "timed.zip";
    for (auto _ : state) {
        // Flushing outside the timed part keeps the disk writes left over from filling, or from
        // the previous zip, out of the next measurement.
        state.PauseTiming();
        ::sync();
        state.ResumeTiming();
        if (!bench.Export(zip)) {
            state.SkipWithError("the export failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

void ImportFolder(benchmark::State& state)
{
    CTransferBench& bench = Bench();
    const int nFiles = static_cast<int>(state.range(0));
    // Must come before the loop: making the zip fills the Work Area, which each iteration then
    // empties.
    const fs::path zip = bench.ZipOf(nFiles);
    for (auto _ : state) {
        state.PauseTiming();
        // Each import has to start from nothing; files left by the iteration before would add to
        // the count checked below.
        bench.ClearWorkArea();
        ::sync();
        state.ResumeTiming();
        const bool bImported = bench.Import(zip);
        state.PauseTiming();
        if (!bImported || bench.Files() != nFiles) {
            state.SkipWithError("the import did not import every file");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

void ZipR(benchmark::State& state)
{
    CTransferBench& bench = Bench();
    const int nFiles = static_cast<int>(state.range(0));
    bench.PrepareWorkArea(nFiles);
    const fs::path zip = bench.Root() / "zip-r.zip";
    // Changing into the work folder first makes the entry names start at Top. The single quotes
    // cover spaces in the paths, but not a quote character within them.
    const std::string command =
        "cd '" + bench.WorkFolder().string() + "' && zip -q -r '" + zip.string() + "' Top";
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        // zip updates an archive that already exists, so without this the later iterations would
        // measure an update instead of a fresh zip.
        fs::remove(zip, ec);
        ::sync();
        state.ResumeTiming();
        // Starting the shell and the zip program is part of the measured time. A missing zip
        // program also gives a non-zero result and ends up here.
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("zip -r failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

}  // namespace

// Real time is used because much of the work is waiting for the disk, which processor time leaves
// out.
BENCHMARK(ExportFolder)->Arg(1250)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ImportFolder)->Arg(1250)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// The work happens in a child process, so this process's own processor time would show almost
// nothing.
BENCHMARK(ZipR)->Arg(1250)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
