// A project of N files of 1 KB, 50 files to a folder, in the Work Area:
// exported into a zip (node layout), that zip imported into a fresh
// application folder, and a table-layout file of the same project imported.
// Each grows linearly: 10,000 files should take at most ten times 1,250.

#include "BenchAppFolder.h"
#include "Database.h"
#include "XmlDocument.h"
#include "transfer/ProjectExport.h"
#include "transfer/ProjectImport.h"

#include <benchmark/benchmark.h>

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Three benchmarks time the export and the import of one generated project. BuildProject puts that
// project into an application folder's database and onto its disk, both for the export and for the
// zip that the node-layout import reads, while WriteTableZip writes its zip directly, without a
// database. Both import benchmarks hand their zip to ImportInto, which makes a new target folder
// for each iteration, so that no import meets the rows of the one before. The input is prepared
// outside the timed loops.
constexpr int kFilesPerFolder = 50;
const std::string kData(1024, 'd');

void WriteData(const fs::path& path)
{
    std::ofstream(path, std::ios::binary) << kData;
}

// The project P1 with nFiles files in the Work Area of the folder's document.
void BuildProject(CBenchAppFolder& app, int nFiles)
{
    CDatabase& db = app.Doc().m_database;
    // One transaction holds all the inserts (two rows per file, so over 20,000 for 10,000 files),
    // which spares the set-up a commit per row.
    CTransaction transaction(db);
    db.Execute("UPDATE ZU_System SET ITEM_VALUE='1' WHERE ITEM='Project_On'");
    db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (1, 0, 'P1', 'PJ')");
    db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID) VALUES ('P1', 1)");
    const fs::path work = app.App() / "DASTREL/work/P1";
    fs::create_directories(app.App() / "DASTREL/ProjectProfile/P1");
    std::ofstream(app.App() / "DASTREL/ProjectProfile/P1/MasterProfile.XML") << "<zuroot/>";
    // The division drops a remainder: 1,250 files give 25 folders, and 1,270 would give the same
    // 25. Only multiples of 50 are built in full.
    for (int f = 0; f < nFiles / kFilesPerFolder; ++f) {
        const int nFolder = 2 + f;
        const std::string strFolder = "Folder" + std::to_string(f);
        db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?, 1, ?, 'FD')",
                   {nFolder, strFolder});
        db.Execute("INSERT INTO ZU_WorkFolder (NODE_ID) VALUES (?)", {nFolder});
        fs::create_directories(work / strFolder);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            // Folder ids start at 2 and file ids at 1000, so the two ranges stay apart up to 998
            // folders. With 10,000 files the folders take 2 to 201 and the files 1000 to 10999.
            const int nFile = 1000 + f * kFilesPerFolder + i;
            const std::string strFile = "file" + std::to_string(i) + ".pdf";
            db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?, ?, ?, 'FL')",
                       {nFile, nFolder, strFile});
            db.Execute("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME) VALUES (?, ?)", {nFile, strFile});
            WriteData(work / strFolder / strFile);
        }
    }
    transaction.Commit();
    // The rows went in by plain SQL, not through the document, so its areas are loaded once the
    // rows are committed.
    app.Doc().LoadAreas();
}

// The table layout of the same project, zipped with its data files.
void WriteTableZip(const fs::path& zipPath, const fs::path& scratch, int nFiles)
{
    // The text ends inside the work area table, which stays open for the records that row appends.
    std::string xml = "<?xml version=\"1.0\"?><zuroot><table_group><zu_projectref_table><rec_group>"
                      "<project_ref>P1</project_ref><formatted_name>One</formatted_name><register_date/>"
                      "<registered>0</registered></rec_group></zu_projectref_table><zu_workarea_table>";
    const auto row = [&](int id, int parent, const std::string& name, const char* type) {
        xml += "<rec_group><node_id>" + std::to_string(id) + "</node_id><parent_node_id>" + std::to_string(parent) +
               "</parent_node_id><name>" + name + "</name><node_type>" + type +
               "</node_type><checklist_id>0</checklist_id><selected>0</selected></rec_group>";
    };
    row(1, 0, "P1", "PJ");
    // The work file records belong to a second table that follows the first, so they gather in
    // their own string while one loop produces both.
    std::string files;
    fs::create_directories(scratch);
    int err = 0;
    zip_t* za = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (int f = 0; f < nFiles / kFilesPerFolder; ++f) {
        row(2 + f, 1, "Folder" + std::to_string(f), "FD");
        for (int i = 0; i < kFilesPerFolder; ++i) {
            const int nFile = 100000 + f * kFilesPerFolder + i;
            row(nFile, 2 + f, "file" + std::to_string(i) + ".pdf", "FL");
            files += "<rec_group><node_id>" + std::to_string(nFile) +
                     "</node_id><file_name>x</file_name><remarks/><current_sub>0</current_sub><org_file_name/>"
                     "<org_form_type/><org_last_update/><up_to_date>0</up_to_date></rec_group>";
            // The entry name carries the node id: the first file of the second folder is 100000 +
            // 1 * 50 + 0, so W100050.dat.
            const fs::path data = scratch / ("W" + std::to_string(nFile) + ".dat");
            WriteData(data);
            // libzip reads its sources in zip_close, so the data files must stay on disk until
            // then. The length -1 means up to the end of the file.
            zip_file_add(za, data.filename().c_str(), zip_source_file(za, data.c_str(), 0, -1), 0);
        }
    }
    xml += "</zu_workarea_table><zu_workfile_table>" + files +
           "</zu_workfile_table><zu_submitarea_table/><zu_submitfile_table/><zu_submissionref_table/>"
           "<zu_recipientassign_table/><zu_filedepend_table/><zu_bill_table/></table_group></zuroot>";
    // The temporary stream closes at the end of this statement, so the XML is complete on disk
    // before libzip reads it.
    std::ofstream(scratch / "PROJECT.XML") << xml;
    zip_file_add(za, "PROJECT.XML", zip_source_file(za, (scratch / "PROJECT.XML").c_str(), 0, -1), 0);
    zip_close(za);
}

// One import into a fresh folder; false when it failed (the benchmark is then
// skipped and its timer left paused).
bool ImportInto(benchmark::State& state, const fs::path& zip)
{
    // The timer runs on entry. It is stopped while the target folder and the import object are
    // made.
    state.PauseTiming();
    bool bImported = false;
    {
        CBenchAppFolder target;
        CProjectImport import;
        state.ResumeTiming();
        bImported = import.Open(zip.string()) && import.ImportProject();
        // Pausing inside the block keeps the destructors of the import and its target out of the
        // measured time.
        state.PauseTiming();
    }
    if (!bImported) {
        state.SkipWithError("the import failed");
        return false;
    }
    state.ResumeTiming();
    return true;
}

void BM_ExportProject(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    CBenchAppFolder app;
    BuildProject(app, nFiles);
    CProjectExport exporter;
    exporter.m_strProjectName = "P1";
    exporter.m_nAreaFlags = PROJECT_AREA_WORK;
    exporter.m_strExportFile = (app.Root() / "P1.ZIP").string();
    for (auto _ : state)
        if (!exporter.ExportProject()) {
            state.SkipWithError("the export failed");
            break;
        }
}

void BM_ImportProjectNodeLayout(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    CBenchAppFolder source;
    BuildProject(source, nFiles);
    CProjectExport exporter;
    exporter.m_strProjectName = "P1";
    exporter.m_nAreaFlags = PROJECT_AREA_WORK;
    // The file count in the name gives each size its own zip.
    const fs::path zip = fs::temp_directory_path() / ("varnel-bench-p" + std::to_string(nFiles) + ".zip");
    exporter.m_strExportFile = zip.string();
    if (!exporter.ExportProject()) {
        state.SkipWithError("the export failed");
        return;
    }
    for (auto _ : state)
        if (!ImportInto(state, zip))
            break;
    // A failed import leaves the loop by break, so the zip is removed in that case too.
    fs::remove(zip);
}

void BM_ImportProjectTableLayout(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    const fs::path scratch = fs::temp_directory_path() / ("varnel-bench-t" + std::to_string(nFiles));
    const fs::path zip = scratch.string() + ".zip";
    WriteTableZip(zip, scratch, nFiles);
    for (auto _ : state)
        if (!ImportInto(state, zip))
            break;
    fs::remove_all(scratch);
    fs::remove(zip);
}

}  // namespace

// With a fixed number of iterations the library does not call the function repeatedly to find a
// count, so the costly set-up before the loop runs once per size.
BENCHMARK(BM_ExportProject)->Arg(1250)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportProjectNodeLayout)->Arg(1250)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportProjectTableLayout)->Arg(1250)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
