// Paste of 500 and 5,000 files of 4 KB into an empty folder of the Work Area,
// with the main window shown (offscreen): by a Work Area Copy of a folder's
// files, and by a list of files of another program on the clipboard.
#include "Database.h"
#include "FreshAppFolder.h"
#include "IniFile.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "ScriptedPrompter.h"
#include "SplashWindow.h"
#include "Workspace.h"
#include "frame/MainFrame.h"
#include "workarea/ProjectNode.h"
#include "workarea/WorkEditing.h"
#include "workarea/WorkTree.h"
#include "workarea/WorkTreeCommands.h"
#include "workarea/WorkTreeView.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Creates the one QApplication on the first call and returns the same one afterwards. argc and
// argv are static because QApplication keeps referring to them as long as it lives.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "WorkPasteBench";
    static char* argv[] = {name, nullptr};
    static QApplication* pApp = [] {
        // Both variables must be set before the QApplication is constructed, as Qt picks its
        // platform then. The 1 overrides a platform set outside; the 0 keeps a stage path that is
        // already set.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("VARNEL_STAGE_BIN", VARNEL_BENCH_STAGE_BIN, 0);
        return new QApplication(argc, argv);
    }();
    return *pApp;
}

// One installation with project P1: fixed folder Src holding the files (ids
// from 100), empty fixed folder Dst (id 3), and the same files outside.
struct CRun {
    // Rows and files are all in place before InitInstance, so the program starts with a filled
    // Work Area rather than being told of changes afterwards.
    explicit CRun(int nFiles)
    {
        // Set far ahead before the program starts, since a message shown during the run makes the
        // benchmark report a failure.
        CIniFile(folder.IniFile()).WriteString("Application", "NextSyncRemind_DateTime", "01-Jan-2099 00:00:00");
        const fs::path work = folder.DataRoot() / "work";
        fs::create_directories(work / "P1/Src");
        fs::create_directories(work / "P1/Dst");
        fs::create_directories(folder.Path() / "outside");
        const std::string content(4096, 'x');
        CDatabase db;
        db.Open(folder.Database());
        // One transaction for all rows; committing after every insert would make the setup for
        // 5,000 files far slower.
        db.Execute("BEGIN");
        // Ids 1 to 3 are fixed, and the benchmarks look up 2 as the source and 3 as the target.
        // File ids start at 100 and so stay clear of them.
        db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (1,0,'P1','PJ'),"
                   "(2,1,'Src','FD'),(3,1,'Dst','FD')");
        db.Execute("INSERT INTO ZU_WorkFolder (NODE_ID) VALUES (2),(3)");
        db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID) VALUES ('P1',1)");
        for (int i = 0; i < nFiles; ++i) {
            const std::string name = "file" + std::to_string(i) + ".pdf";
            db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?,2,?,'FL')",
                       {100 + i, name});
            db.Execute("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME) VALUES (?,?)", {100 + i, name});
            // The temporary stream is closed at the end of the statement, so the file is complete
            // before the next line runs.
            std::ofstream(work / "P1/Src" / name, std::ios::binary) << content;
            std::ofstream(folder.Path() / "outside" / name, std::ios::binary) << content;
            urls << QUrl::fromLocalFile(QString::fromStdString((folder.Path() / "outside" / name).string()));
        }
        // Must precede InitInstance: the program could not see uncommitted rows through a
        // connection of its own.
        db.Execute("COMMIT");
        InstallWorkspace(app);
        if (!app.InitInstance())
            throw std::runtime_error("the program did not start");
        auto* pFrame = dynamic_cast<CMainFrame*>(app.GetMainFrame());
        pView = static_cast<CWorkTreeView*>(pFrame->GetView(AREA_WORK));
        pFrame->SetActiveView(pView);
        // Handles the events that start-up and showing the view have queued, so they do not run
        // inside the timed paste.
        QCoreApplication::processEvents();
    }
    // Takes the program down in steps, so that the next CRun can start another one in the same
    // process and under the same QApplication.
    ~CRun()
    {
        if (auto* pFrame = dynamic_cast<CMainFrame*>(app.GetMainFrame()))
            pFrame->close();
        app.ExitInstance();
        if (CSplashWindow* pSplash = CSplashWindow::Current())
            pSplash->HideSplash();
        // The clipboard belongs to the process and not to the run, so it would otherwise still
        // hold this run's file list.
        QGuiApplication::clipboard()->clear();
        // No event loop is running here, so objects waiting in deleteLater are deleted by this
        // explicit call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The cast is unchecked and callers use the result directly, so pass only ids that exist.
    // Looking the node up at each use avoids keeping a pointer across a paste.
    CProjectNode* Node(int id) { return static_cast<CProjectNode*>(app.GetDocument()->m_pWorkArea->FindNode(id)); }

    // Members are destroyed in reverse order, so the folder and the prompter outlive the program
    // that uses them.
    CFreshAppFolder folder{true};
    CScriptedPrompter prompter;
    CPalodinApp app;
    CWorkTreeView* pView = nullptr;
    QList<QUrl> urls;
};

// The measured part is the copy, the paste and the handling of the events they queue. A new
// installation for each iteration keeps the target folder empty at the start.
void BM_PasteWorkAreaCopy(benchmark::State& state)
{
    App();
    for (auto _ : state) {
        state.PauseTiming();
        auto pRun = std::make_unique<CRun>(static_cast<int>(state.range(0)));
        CWorkEditing& editing = pRun->pView->GetCommands()->Editing();
        std::vector<CNode*> files;
        // The pointers are collected untimed and belong to the document's tree; the vector only
        // refers to them.
        for (CNode* p = pRun->Node(2)->m_pFirstChild; p != nullptr; p = p->m_pNextSibling)
            files.push_back(p);
        state.ResumeTiming();
        editing.Clipboard().CopySelection(files, false);
        editing.Paste().Paste(pRun->Node(3));
        // Timed on purpose: work that the paste leaves in the event queue is part of its cost.
        QCoreApplication::processEvents();
        state.PauseTiming();
        // The run passes if no message was shown and the target has a first child.
        if (pRun->prompter.Messages().size() != 0 || pRun->Node(3)->m_pFirstChild == nullptr) {
            state.SkipWithError("the paste failed");
            break;
        }
        // Left to the end of the loop body, the teardown would run after ResumeTiming and be
        // measured as part of the paste.
        pRun.reset();
        state.ResumeTiming();
    }
}

void BM_PasteForeignList(benchmark::State& state)
{
    App();
    for (auto _ : state) {
        state.PauseTiming();
        auto pRun = std::make_unique<CRun>(static_cast<int>(state.range(0)));
        CWorkEditing& editing = pRun->pView->GetCommands()->Editing();
        state.ResumeTiming();
        // A new object each time, because the clipboard takes ownership in setMimeData and deletes
        // it later.
        auto* pData = new QMimeData;
        pData->setUrls(pRun->urls);
        QGuiApplication::clipboard()->setMimeData(pData);
        // The same paste call as in the other benchmark; here its source is the list of URLs,
        // which name the copies in the outside folder.
        editing.Paste().Paste(pRun->Node(3));
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (pRun->prompter.Messages().size() != 0 || pRun->Node(3)->m_pFirstChild == nullptr) {
            state.SkipWithError("the paste failed");
            break;
        }
        pRun.reset();
        state.ResumeTiming();
    }
}

}  // namespace

// Three iterations mean three complete program starts per size, all of them outside the timed
// part.
BENCHMARK(BM_PasteWorkAreaCopy)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PasteForeignList)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
