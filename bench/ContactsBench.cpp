// The contacts control opening a book of 5,000 and of 50,000 contacts (read,
// parse, roads looked up, list filled) and sorting it by name, as the user
// does with a click on the heading. Runs offscreen in a fresh application
// folder whose road table holds 500 roads.

#include "AppDB.h"
#include "AppFolder.h"
#include "Database.h"
#include "VarnelContactsCtrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// The road codes in the book and the rows of the road table both come from this number, so each
// contact's road is there to be found.
constexpr int kRoads = 500;

QApplication& Application()
{
    // QApplication keeps references to argc and argv, so they are static and live as long as the
    // application, which is never deleted.
    static int argc = 1;
    static char name[] = "ContactsBench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // The last argument 0 lets a platform already set in the environment win. It has to be set
        // before the QApplication is constructed, which reads it.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A fresh application folder and data folder for the run, removed at the end.
class CBenchFolders {
public:
    // Builds the folder first, then points the environment at it, then fills the road table.
    // OpenAndSort makes this object before it first calls CAppDB::GetAppDB or creates a control,
    // so both start with these settings.
    CBenchFolders()
    {
        // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds
        // the real folder name.
        std::string pattern = (fs::temp_directory_path() / "varnel-contacts-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_root = pattern;
        CAppFolderOptions options;
        options.binSource = VARNEL_BENCH_STAGE_BIN;
        options.registryFile = m_root / "registry.ini";
        std::string error;
        if (!CreateAppFolder(m_root / "app", options, &error))
            throw std::runtime_error(error);
        // Here the last argument is 1: a value the user has set is replaced for the run.
        setenv("VARNEL_REGISTRY", options.registryFile.c_str(), 1);
        // The process id keeps the segment names of two runs at the same time apart.
        setenv("VARNEL_LVSDK_SHM", ("/VARNEL.LVSDK_SH.contacts-bench-" + std::to_string(getpid())).c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
        CDatabase db;
        db.Open(m_root / "app" / "DASTREL" / "Data" / "DASTREL_2000.mdb");
        // The recursive part counts while i is below the bound value, giving 1 to 500, or R0001 to
        // R0500.
        db.Execute("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM r WHERE i<?) "
                   "INSERT INTO UD_ROAD (ROAD_CODE, ROAD_NAME, STATUS_CODE) "
                   "SELECT printf('R%04d', i), printf('ROAD %04d', i), 'A' FROM r",
                   {kRoads});
    }
    ~CBenchFolders()
    {
        // The shared database object is reset while its folder still exists; the deletion comes
        // after.
        CAppDB::GetAppDB().Reset();
        std::error_code ec;
        // The overload with an error code does not throw for a file it cannot remove; an exception
        // leaving a destructor would end the program.
        fs::remove_all(m_root, ec);
    }
    // Lies under the folder given as XDG_DATA_HOME. WriteBook must write exactly here, or the
    // control would not show the n contacts expected.
    fs::path Book() const { return m_root / "data" / "VARNEL" / "Contacts.xml"; }

private:
    fs::path m_root;
};

// A book of n contacts whose names are not in order.
void WriteBook(const fs::path& file, int n)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/html\" href=\"Contacts.xsl\"?>\n"
           "<?filetype type=\"Contacts\"?>\n<zuroot>\n    <members>\n";
    for (int i = 0; i < n; ++i) {
        char name[32];
        // 7919 is a prime that divides neither book size, so each number from 0 to n-1 comes up
        // once. With n = 5000 the first names are 0, 2919 and 838. The long long product keeps
        // larger books from overflowing an int, which would begin at i = 271,182.
        std::snprintf(name, sizeof name, "MEMBER %07d", static_cast<int>((i * 7919LL) % n));
        char road[16];
        // Runs through R0001 to R0500 and starts again: i = 499 gives R0500, i = 500 gives R0001.
        std::snprintf(road, sizeof road, "R%04d", i % kRoads + 1);
        out << "        <member>\n"
            << "            <member_name>" << name << "</member_name>\n"
            << "            <ic_flag>Y</ic_flag>\n            <ic_passport_no>S1234567D</ic_passport_no>\n"
            << "            <country>Singapore</country>\n            <firm_name>FIRM " << i % 97 << "</firm_name>\n"
            << "            <designation>DIRECTOR</designation>\n"
            << "            <address_type_flag>F</address_type_flag>\n            <building_name/>\n"
            << "            <house_block_no>" << i % 300 << "</house_block_no>\n            <level_no/>\n"
            << "            <unit_no/>\n            <road_code>" << road << "</road_code>\n"
            << "            <postal_code>238801</postal_code>\n            <address1/>\n            <address2/>\n"
            << "            <address3/>\n            <address4/>\n            <tel_no>61234567</tel_no>\n"
            << "            <tel_ext_no/>\n            <mobile_no/>\n            <pager_no/>\n            <fax_no/>\n"
            << "            <email_address1>member" << i << "@example.sg</email_address1>\n"
            << "            <email_address2/>\n        </member>\n";
    }
    out << "    </members>\n</zuroot>\n";
}

// Searches the visible top-level windows of the whole application by object name, so one control
// at a time may be open. Null means that either the window or the list directly inside it was not
// found.
QTreeWidget* ListOf(const CVarnelContactsCtrl& control)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("130") && w->isVisible())
            return w->findChild<QTreeWidget*>(QStringLiteral("1059"), Qt::FindDirectChildrenOnly);
    }
    (void)control;
    return nullptr;
}

void OpenAndSort(benchmark::State& state)
{
    Application();
    const int n = static_cast<int>(state.range(0));
    CBenchFolders folders;
    WriteBook(folders.Book(), n);
    // Called before the loop, so that the first access to the shared database is not timed.
    CAppDB::GetAppDB();
    for (auto _ : state) {
        auto control = std::make_unique<CVarnelContactsCtrl>();
        control->OpenContacts();
        QTreeWidget* list = ListOf(*control);
        if (list == nullptr || list->topLevelItemCount() != n) {
            state.SkipWithError("the book was not shown whole");
            break;
        }
        // Emits the header's own signal for column 0, which runs whatever is connected to it
        // without a mouse event or a window on screen.
        emit list->header()->sectionClicked(0);
        state.PauseTiming();
        if (list->topLevelItem(0)->text(0) != QStringLiteral("MEMBER 0000000")) {
            state.SkipWithError("the book was not sorted");
            break;
        }
        // Closing is not timed, but it must be done before the next round, or ListOf could find
        // the old window.
        control.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

// Medians of five runs each: the machine is shared.
BENCHMARK(OpenAndSort)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
