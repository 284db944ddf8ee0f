// Recipient on a folder of 1,000 and 10,000 work files: the outstanding
// check, the shared states read, the dialog (answered at once) and the one
// transaction that adds or removes a recipient on every file. Every tenth
// file is in a dependency group of two, so the groups are looked up too.
#include "Database.h"
#include "FreshAppFolder.h"
#include "IniFile.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "SplashWindow.h"
#include "Workspace.h"
#include "dialogs/RecipientDlgs.h"
#include "Node.h"
#include "frame/CommandIds.h"
#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "workarea/WorkTree.h"
#include "workarea/WorkTreeView.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The one QApplication is built on the first call and kept until the process ends. The argument
// count and array are static because Qt holds on to them for as long as the application object
// lives.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "WorkRecipientBench";
    static char* argv[] = {name, nullptr};
    static QApplication* pApp = [] {
        // Both variables must be set before the constructor below, which reads the platform name.
        // The platform is forced, while a VARNEL_STAGE_BIN that the caller has already set is kept
        // (last argument 0).
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("VARNEL_STAGE_BIN", VARNEL_BENCH_STAGE_BIN, 0);
        return new QApplication(argc, argv);
    }();
    return *pApp;
}

// Project P1 with fixed folder Plans (2) holding the files (ids from 100);
// recipients R1 to R3; every other file has R1.
struct CRun {
    // The database is filled and committed before InitInstance, so the program starts on the
    // finished data. Afterwards the folder with node 2 gets the focus, which is where the command
    // takes its folder from.
    explicit CRun(int nFiles)
    {
        CIniFile(folder.IniFile()).WriteString("Application", "NextSyncRemind_DateTime", "01-Jan-2099 00:00:00");
        fs::create_directories(folder.DataRoot() / "work/P1/Plans");
        CDatabase db;
        db.Open(folder.Database());
        // One transaction spans all the inserts, so that 10,000 files do not cost a commit per
        // statement.
        CTransaction transaction(db);
        db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (1,0,'P1','PJ'),"
                   "(2,1,'Plans','FD')");
        db.Execute("INSERT INTO ZU_WorkFolder (NODE_ID) VALUES (2)");
        db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID) VALUES ('P1',1)");
        db.Execute("UPDATE ZU_System SET ITEM_VALUE='1' WHERE ITEM='Recipient_On'");
        db.Execute("DELETE FROM ZU_Recipient");
        db.Execute("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('R1','One','A'), ('R2','Two','A'), "
                   "('R3','Three','A')");
        // The recursion stops at the bound value: for 1,000 files it is 999, so k runs from 0 to
        // 999 and the ids from 100 to 1099.
        db.Execute("WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k+1 FROM n WHERE k<?) "
                   "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) "
                   "SELECT 100+k, 2, 'file'||k||'.pdf', 'FL' FROM n",
                   {nFiles - 1});
        db.Execute("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME) SELECT NODE_ID, NAME FROM ZU_WORKAREA WHERE NODE_TYPE='FL'");
        db.Execute("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) "
                   "SELECT NODE_ID, 'R1', 0 FROM ZU_WORKAREA WHERE NODE_TYPE='FL' AND NODE_ID%2=0");
        // With 10,000 files the highest quotient is 499 (id 10091), so the limit of 8000 leaves
        // none of them out.
        db.Execute("INSERT INTO ZU_FileDepend (DEPEND_ID, NODE_ID, AREA) "
                   "SELECT 1+(NODE_ID-100)/20, NODE_ID, 0 FROM ZU_WORKAREA WHERE NODE_TYPE='FL' AND NODE_ID%10 IN (0,1) "
                   "AND (NODE_ID-100)/20 < 8000");
        transaction.Commit();
        InstallWorkspace(app);
        if (!app.InitInstance())
            throw std::runtime_error("the program did not start");
        auto* pFrame = dynamic_cast<CMainFrame*>(app.GetMainFrame());
        pView = static_cast<CWorkTreeView*>(pFrame->GetView(AREA_WORK));
        pFrame->SetActiveView(pView);
        // Lets the events posted during the start arrive before the tree is used.
        QCoreApplication::processEvents();
        CWorkTree* pTree = pView->GetWorkTree();
        CNode* pFolder = app.GetDocument()->m_pWorkArea->FindNode(2);
        pTree->EnsureNodeVisible(pFolder);
        pTree->FocusItem(pTree->FindItem(2));
        emit pTree->SelectionStateChanged();
    }
    // No event loop runs here, so objects given to deleteLater would stay alive into the next run.
    // The last line delivers those deletions by hand, after the frame and the program have ended.
    ~CRun()
    {
        if (auto* pFrame = dynamic_cast<CMainFrame*>(app.GetMainFrame()))
            pFrame->close();
        app.ExitInstance();
        if (CSplashWindow* pSplash = CSplashWindow::Current())
            pSplash->HideSplash();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared first and therefore destroyed last: the program and its database are gone before
    // the folder is.
    CFreshAppFolder folder{true};
    CScriptedPrompter prompter;
    CScriptedDialogRunner runner;
    CPalodinApp app;
    CWorkTreeView* pView = nullptr;
};

// App() comes first because the widgets need a QApplication. The run is set up outside the loop,
// so filling the database and starting the program are not timed.
void BM_FolderRecipient(benchmark::State& state)
{
    App();
    CRun run(static_cast<int>(state.range(0)));
    auto* pFrame = dynamic_cast<CMainFrame*>(run.app.GetMainFrame());
    for (auto _ : state) {
        // R2 goes to every file, or from every file: a write per file each time.
        run.runner.Then([](QDialog& dlg) {
            auto& recipients = static_cast<CSetRecipientsDlg&>(dlg);
            QListWidgetItem* pItem = recipients.List()->item(1);
            // The signal is emitted by hand, since no mouse clicks the row under the offscreen
            // platform.
            emit recipients.List()->itemClicked(pItem);
            recipients.findChild<QPushButton*>("1")->click();
            return dlg.result();
        });
        // A message caught by the prompter counts as a failure too, even when the command itself
        // reports success.
        if (!pFrame->Commands().Run(ID_SET_FOLDER_RECIPIENT) || !run.prompter.Messages().empty()) {
            state.SkipWithError("the command failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// No file has R2 at the start, so of the four fixed passes the first and third add it and the
// second and fourth remove it. Both directions weigh the same in the mean.
BENCHMARK(BM_FolderRecipient)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
