// The road combo over code-table rows: a prefix search (FindString) and the
// opening and closing of its drop list, over 1,000 and 100,000 roads.
#include "DropListCombo.h"
#include "ListSearch.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Road rows as the query gives them: (code, name), in name order.
CQueryArray MakeRoads(int n)
{
    CQueryArray rows(2, n);
    for (int i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "ROAD %07d", i);
        rows.Cell(0, i) = std::string(name + 5);
        rows.Cell(1, i) = std::string(name);
    }
    return rows;
}

// Prefixes spread over the whole list, typed in lower case.
std::vector<std::string> Prefixes(int n)
{
    std::vector<std::string> prefixes;
    for (int k = 0; k < 64; ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "road %07d", static_cast<int>((static_cast<long long>(n) * k) / 64));
        prefixes.emplace_back(text);
    }
    return prefixes;
}

void BM_FindString(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const CQueryArray rows = MakeRoads(n);
    CVariantRowSet roads(&rows);
    const std::vector<std::string> prefixes = Prefixes(n);
    size_t k = 0;
    for (auto _ : state) {
        const std::string& prefix = prefixes[k++ % prefixes.size()];
        benchmark::DoNotOptimize(roads.FindString(static_cast<int>(k % 7), prefix.c_str()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindString)->Arg(1000)->Arg(100000);

void BM_OpenDropList(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const CQueryArray rows = MakeRoads(n);
    CVariantRowSet roads(&rows);
    QWidget page;
    page.setGeometry(100, 100, 300, 60);
    auto* combo = new CDropListCombo(&page);
    combo->setGeometry(10, 10, 200, 24);
    combo->SetListSource(&roads);
    page.show();
    combo->setFocus();
    combo->SetCurSel(n / 2);
    QCoreApplication::processEvents();
    CComboDropList& list = combo->GetDropList();
    for (auto _ : state) {
        combo->showPopup();
        if (!list.IsDropped()) {
            state.SkipWithError("the list did not open");
            break;
        }
        combo->hidePopup();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenDropList)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The offscreen platform's notes on what it cannot do are not results.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg && type != QtWarningMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
