// Full runs of two synchronisation kinds on a fresh application folder, each
// at two sizes ten times apart: the template areas (2,000 and 20,000 nodes, in
// folders of 50 forms, each with its folder or form attributes) and the
// checklists (500 and 5,000 checklists of 5 items). A small HTTP server on
// loopback serves the file as the service would; each iteration downloads it,
// reads it and applies it as a full run over the rows of the one before, in
// one transaction, and rebuilds the template trees.

#include "AppConfig.h"
#include "AppFolder.h"
#include "BenchAppFolder.h"
#include "PalodinDoc.h"
#include "sync/SyncKind.h"
#include "sync/SyncLog.h"
#include "workarea/ProjectNode.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Together with its folder node, a group takes 51 ids. 2,000 nodes therefore give 40 folders and
// 1,960 forms, the last folder (id 1990) holding only 10 forms.
constexpr int kFormsPerFolder = 50;
// Also a factor in the row count that ChecklistSync expects, so the file and the check stay in
// step when it changes.
constexpr int kItemsPerChecklist = 5;

// The text goes in unescaped, because callers also pass elements already built, to nest them. A
// plain value containing & or < would have to be escaped before the call.
std::string Element(const char* name, const std::string& text)
{
    return std::string("<") + name + ">" + text + "</" + name + ">";
}

// Folders 1, 52, 103, ... at the top, each followed by its 50 forms.
std::string TemplateFile(int nNodes)
{
    // One pass fills three strings, since the file keeps the nodes, the folder attributes and the
    // form attributes in separate groups.
    std::string nodes, folders, forms;
    // The 0 is not used as a form's parent: id 1 is a folder and sets this before the first form
    // is reached.
    int nFolder = 0;
    for (int id = 1; id <= nNodes; ++id) {
        // For id 52, 51 % 51 is 0, so it is a folder; ids 53 to 102 give 1 to 50 and become its
        // forms.
        const bool bFolder = (id - 1) % (kFormsPerFolder + 1) == 0;
        if (bFolder)
            nFolder = id;
        // Folders hang under parent 0 and forms under the last folder seen. The id doubles as the
        // sort order, so it rises through the whole file.
        nodes += "<node>" + Element("node_id", std::to_string(id)) + Element("action", "N") +
                 Element("name", (bFolder ? "Folder " : "Form ") + std::to_string(id)) +
                 Element("node_type", bFolder ? "0" : "1") +
                 Element("parent_node_id", bFolder ? "0" : std::to_string(nFolder)) + Element("status", "A") +
                 Element("last_update", "01/12/2025 10:00:00") + Element("sort_order", std::to_string(id)) + "</node>";
        // A node gets exactly one attribute record, in the folder group or the form group, tied to
        // it by the same id.
        if (bFolder)
            folders += "<folder>" + Element("folder_node_id", std::to_string(id)) +
                       Element("folder_name", "folder" + std::to_string(id)) + Element("dissovle_folder", "N") +
                       Element("allow_selection", "Y") + "</folder>";
        else
            forms += "<form>" + Element("form_node_id", std::to_string(id)) +
                     Element("form_name", "FORM" + std::to_string(id)) +
                     Element("file_name", "form" + std::to_string(id) + ".xfdl") + Element("descr", "A form") +
                     Element("form_type", "XFDL") + Element("status", "A") +
                     Element("last_update", "01/12/2025 10:00:00") + Element("urid", "3") + "</form>";
    }
    return "<?xml version=\"1.0\"?><zuroot>" + Element("synchronization_date", "25/12/2025 14:03:00") +
           Element("template_area_group", nodes) + Element("folder_profile_group", folders) +
           Element("form_item_group", forms) + "</zuroot>";
}

// Item ids run from I1 to I5 in each checklist, so an item is identified only together with the
// checklist that encloses it.
std::string ChecklistFile(int nChecklists)
{
    std::string checklists;
    for (int id = 1; id <= nChecklists; ++id) {
        std::string items;
        for (int i = 1; i <= kItemsPerChecklist; ++i)
            items += "<item>" + Element("id", "I" + std::to_string(i)) + Element("sequence", std::to_string(i)) +
                     Element("description", "Item " + std::to_string(i)) + Element("file_name", "*.xfdl") +
                     Element("compulsory", "Y") + Element("allow_multiple", "N") + "</item>";
        checklists += "<checklist>" + Element("id", std::to_string(id)) + Element("action", "N") +
                      Element("description", "Checklist " + std::to_string(id)) +
                      Element("checklist_item_group", items) + "</checklist>";
    }
    return "<?xml version=\"1.0\"?><zuroot>" + Element("synchronization_date", "25/12/2025 14:03:00") +
           Element("checklist_group", checklists) + "</zuroot>";
}

// The service's part: every synchronisation servlet sends the one file.
class CFileServer {
public:
    // Works in a fixed order: handler, port, thread, wait. When it returns, the port is known and
    // the server is answering, so Address() can be handed out at once.
    explicit CFileServer(std::string body) : m_body(std::move(body))
    {
        // Requests are answered on the server's own threads. They read m_body without a lock,
        // which holds only as long as nothing changes the string after construction.
        m_server.Get(R"(/.*SyncServlet)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(m_body, "application/octet-stream");
        });
        // The system picks a free port, so benchmarks running side by side do not compete for a
        // fixed one. Binding here rather than in the thread makes the number available before
        // anyone asks for the address.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // Thrown before the thread exists, so unwinding has nothing to join.
        if (m_port <= 0)
            throw std::runtime_error("no port for the file server");
        // listen_after_bind blocks until stop() is called, hence a thread of its own.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Without this wait the first download could come too early, and a quick destructor could
        // call stop() on a server that is not yet running.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    // stop() makes the listening call return, and only then can join() finish. Destroying a thread
    // that was not joined would end the program.
    ~CFileServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    std::string m_body;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

// nRows is what the table must hold after each iteration, not just the first. Later runs meet the
// rows of the run before, so a run that added its rows again instead of replacing them would fail
// the check.
void RunKind(benchmark::State& state, ESyncKind eKind, const std::string& file, const char* table, long long nRows)
{
    // mkdtemp replaces the six X characters in place, so the path has to be a writable string;
    // afterwards it holds the real folder name.
    std::string folder = (fs::temp_directory_path() / "varnel-syncbench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    {
        // Declared first in this block and so destroyed last, after the document and its
        // configuration. The application folder needs its address, so it must be running before
        // the folder is made.
        CFileServer server(file);
        const fs::path app = fs::path(folder) / "app";
        MakeBenchAppFolder(app, fs::path(folder) / "registry.ini", server.Address());
        CAppConfig config;
        config.m_strAppPath = app.string();
        CPalodinDoc doc(config);
        // Registered before the document opens, and taken back below while the document still
        // exists, so that the global pointer does not outlive it.
        SetWorkDocument(&doc);
        if (!doc.OnNewDocument())
            throw std::runtime_error("the document did not open");
        doc.m_strLoginUserId = "BENCH";
        for (auto _ : state) {
            // A new log for each run. Creating it falls within the measured time.
            CSyncLog log;
            log.Create(app / "DASTREL" / "Temp" / SYNC_LOG_FILE);
            // Every kind other than Templates takes the checklist path, so a new kind needs its
            // own branch here.
            const bool bDone = eKind == ESyncKind::Templates ? doc.SyncTemplates(log, false, false)
                                                             : doc.SyncChecklists(log, false);
            // The counting query is a check on the result and must not add to the time of the run.
            state.PauseTiming();
            // A failed run skips the query. The table name is joined into the text because SQL
            // parameters can stand for values but not for table names.
            if (!bDone || doc.m_database.QueryInt(std::string("SELECT count(*) FROM ") + table) != nRows) {
                // SkipWithError only marks the result as failed; the break is what leaves the
                // loop.
                state.SkipWithError("the run did not write the rows planned");
                break;
            }
            state.ResumeTiming();
        }
        SetWorkDocument(nullptr);
    }
    // Comes after the inner block, when the document and the server are gone and no longer use the
    // folder.
    fs::remove_all(folder);
    // The rate is in table rows: 5,000 checklists count as 25,000 items per run.
    state.SetItemsProcessed(state.iterations() * nRows);
}

void TemplateSync(benchmark::State& state)
{
    const int nNodes = static_cast<int>(state.range(0));
    // The file is built once, before the timed loop. Folders are nodes too, so the table must hold
    // nNodes rows in all.
    RunKind(state, ESyncKind::Templates, TemplateFile(nNodes), "ZU_TemplateArea", nNodes);
}

void ChecklistSync(benchmark::State& state)
{
    const int nChecklists = static_cast<int>(state.range(0));
    // Widened before multiplying, so the product is computed in the wider type.
    RunKind(state, ESyncKind::Checklists, ChecklistFile(nChecklists), "ZU_Checklist_Item",
            static_cast<long long>(nChecklists) * kItemsPerChecklist);
}

}  // namespace

// Each size calls the function anew, with its own folder and server. The three iterations are
// fixed, so the library does not choose a count by elapsed time.
BENCHMARK(TemplateSync)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ChecklistSync)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
