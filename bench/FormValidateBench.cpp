// Validates one work file of a fresh application folder, a form of N items on
// ten pages, through PEFormValidate as the main program does before signing:
// the mandatory-field walk (a third of the items mandatory, three of them left
// empty, so that labels are searched), the addressee against the file's
// recipient and the payment written into its bill row. The result dialog is
// closed at once by the dialog runner. Beside it, `xmllint --noout` on the
// same file: the parse alone, as a yardstick.

#include "AppFolder.h"
#include "Database.h"
#include "DialogRunner.h"
#include "Formaris.h"

#include <QApplication>
#include <QDialog>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 10;

class CClosingRunner final : public CDialogRunner {
public:
    int Run(QDialog&) override { return QDialog::Accepted; }
};

const fs::path& AppFolder()
{
    static const fs::path app = [] {
        std::string folder = (fs::temp_directory_path() / "formbench-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        const fs::path root(folder);
        setenv("VARNEL_REGISTRY", (root / "VERSION_2.ini").c_str(), 1);
        CAppFolderOptions options;
        options.binSource = VARNEL_BENCH_STAGE_BIN;
        options.registryFile = root / "VERSION_2.ini";
        std::string error;
        if (!CreateAppFolder(root / "app", options, &error))
            throw std::runtime_error(error);
        CDatabase db;
        db.Open(root / "app" / "DASTREL" / "Data" / "DASTREL_2000.mdb");
        db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (1, 0, 'PRJ1', 'PJ')");
        db.Execute("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('SLA02', 'Land Office', 'A')");
        return root / "app";
    }();
    return app;
}

std::string Item(int page, int i)
{
    const std::string n = std::to_string(page * 100000 + i);
    if (i % 10 == 0)
        return "      <label sid=\"lblSection" + n + "10\">\n         <value>Section " + n + "</value>\n      </label>\n";
    if (i % 3 == 0) {
        // Three mandatory fields of the form are left empty.
        const bool empty = page == 0 && i < 10;
        return "      <field sid=\"Section" + n + "_Item10\">\n         <value>" + (empty ? "" : "filled") +
               "</value>\n         <format content=\"array\">\n            <ae>string</ae>\n"
               "            <ae>mandatory</ae>\n         </format>\n      </field>\n";
    }
    return "      <field sid=\"Other" + n + "10\">\n         <value>text " + n +
           "</value>\n         <size>\n            <ae>20</ae>\n            <ae>1</ae>\n         </size>\n      </field>\n";
}

// The form of `items` items as a work file with its rows; its path.
std::string Form(int items)
{
    const fs::path path = AppFolder() / "DASTREL" / "work" / "PRJ1" / ("Form" + std::to_string(items) + ".xfd");
    if (fs::exists(path))
        return path.string();
    fs::create_directories(path.parent_path());
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XFDL xmlns=\"urn:varnel:bench\" version=\"4.0.1\">\n"
           "   <globalpage sid=\"global\">\n      <global sid=\"global\">\n         <vfd_date>01/02/2026</vfd_date>\n"
           "      </global>\n   </globalpage>\n";
    for (int page = 0; page < kPages; ++page) {
        out << "   <page sid=\"PAGE" << page + 1 << "\">\n";
        if (page == 0)
            out << "      <popup sid=\"Addr10\">\n         <value>CELL2</value>\n      </popup>\n"
                   "      <cell sid=\"CELL2\">\n         <value>Land Office</value>\n"
                   "         <odbc_value>SLA02</odbc_value>\n      </cell>\n"
                   "      <check sid=\"PaymMode_Giro10\">\n         <value>on</value>\n      </check>\n"
                   "      <field sid=\"PaymMode_Paym10\">\n         <value>S$1,200.50</value>\n      </field>\n";
        for (int i = 0; i < items / kPages; ++i)
            out << Item(page, i);
        out << "   </page>\n";
    }
    out << "</XFDL>\n";
    out.close();
    CDatabase db;
    db.Open(AppFolder() / "DASTREL" / "Data" / "DASTREL_2000.mdb");
    db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?, 1, ?, 'FL')",
               {items, path.filename().string()});
    db.Execute("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (?, 'SLA02', 0)", {items});
    return path.string();
}

void BM_ValidateForm(benchmark::State& state)
{
    const std::string form = Form(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> paths = {form};
        // The three empty fields are found and the user goes on.
        if (PEFormValidate(&paths) != 0 || !paths.empty()) {
            state.SkipWithError("the validation did not end as planned");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(form));
}

void BM_XmllintNoout(benchmark::State& state)
{
    const std::string form = Form(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        char* argv[] = {const_cast<char*>("xmllint"), const_cast<char*>("--noout"), const_cast<char*>(form.c_str()),
                        nullptr};
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "xmllint", nullptr, nullptr, argv, environ) != 0 || ::waitpid(pid, &status, 0) < 0 ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("xmllint failed");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_ValidateForm)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XmllintNoout)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string segment = "/VARNEL.LVSDK_SH.formbench-" + std::to_string(::getpid());
    setenv("VARNEL_LVSDK_SHM", segment.c_str(), 1);
    QApplication app(argc, argv);
    CClosingRunner runner;
    SetDialogRunner(&runner);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetDialogRunner(nullptr);
    ::shm_unlink(segment.c_str());
    fs::remove_all(AppFolder().parent_path());
    return 0;
}
