// The start of the "Assign Checklist Item" dialog on a fixed folder of 1,000
// and 10,000 work files marked for submission: the files offered, their rows
// read, the stored assignments restored (one file in twenty), the exact names
// matched, and the grid filled. The window is made offscreen and not shown.
#include "BenchAppFolder.h"
#include "dialogs/AssignChecklistItemDlg.h"
#include "dialogs/ChecklistAssignModel.h"
#include "workarea/ProjectManager.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "ChecklistDialogBench";
    static char* argv[] = {name, nullptr};
    static QApplication* pApp = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *pApp;
}

// Project P1 with the fixed folder Plans (id 2) holding the files (ids from
// 100): plans, notes, one application form; checklist 7 with a heading and
// four items.
void FillFolder(CDatabase& db, int nFiles)
{
    CTransaction transaction(db);
    db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (1,0,'P1','PJ'),"
               "(2,1,'Plans','FD')");
    db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID) VALUES ('P1',1)");
    db.Execute("INSERT INTO ZU_WorkFolder (NODE_ID, ORIGINAL_NODEID, \"FROM\", CHECKLIST_ID) VALUES (2,50,1,7)");
    db.Execute("WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k+1 FROM n WHERE k<?) "
               "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SELECTED) "
               "SELECT 100+k, 2, CASE WHEN k=0 THEN 'form.xfdl' WHEN k%10=1 THEN 'note'||k||'.txt' "
               "ELSE 'plan'||k||'.pdf' END, 'FL', 1 FROM n",
               {nFiles - 1});
    db.Execute("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME) SELECT NODE_ID, NAME FROM ZU_WORKAREA WHERE NODE_TYPE='FL'");
    db.Execute("INSERT INTO ZU_ChecklistAssign (ITEM_ID, NODE_ID) SELECT 'P1', NODE_ID FROM ZU_WORKAREA "
               "WHERE NODE_TYPE='FL' AND NAME LIKE '%.pdf' AND NODE_ID%20=0");
    db.Execute("INSERT INTO ZU_Folder_ChecklistAssign (CHECKLIST_ID, FOLDER_NODEID, TYPE, STATUS, SYNC_STATUS) "
               "VALUES (7,50,0,'A',0), (8,50,0,'A',0)");
    db.Execute("INSERT INTO ZU_Checklist (CHECKLIST_ID, DESCRIPTION, SYNC_STATUS) VALUES (7,'Plans checklist',0), "
               "(8,'Other checklist',0)");
    db.Execute("INSERT INTO ZU_Checklist_Item (CHECKLIST_ID, SEQUENCE, ITEM_ID, DESCRIPTION, FILENAME, COMPULSORY, "
               "ALLOW_MULTIPLE, SYNC_STATUS) VALUES (7,1,'H1','Forms and plans','',0,0,0), "
               "(7,2,'A1','Application form','form.xfdl',1,0,0), (7,3,'P1','Plans','*.pdf',1,1,0), "
               "(7,4,'N1','Notes','*.txt',0,0,0), (7,5,'D1','Drawings','*.dwg',0,1,0)");
    transaction.Commit();
}

void ChecklistDialogStart(benchmark::State& state)
{
    App();
    const int nFiles = static_cast<int>(state.range(0));
    CBenchAppFolder folder;
    FillFolder(folder.Doc().m_database, nFiles);
    auto* pRoot = static_cast<CProjectManager*>(folder.Doc().m_pWorkArea);
    pRoot->Refresh();
    auto* pPlans = static_cast<CProjectFolder*>(pRoot->FindNode(2));
    if (pPlans == nullptr) {
        state.SkipWithError("the folder was not loaded");
        return;
    }
    for (auto _ : state) {
        CAssignChecklistItemDlg dlg;
        dlg.m_pFolder = pPlans;
        if (!dlg.OnInitDialog()) {
            state.SkipWithError("the dialog did not start");
            break;
        }
        state.PauseTiming();
        // Every file went to an item or stays free.
        std::size_t nPlaced = dlg.Model().GetFreeFiles().size();
        for (int nRow = 0; nRow < dlg.Model().GetRowCount(); ++nRow)
            nPlaced += dlg.Model().GetItem(nRow).m_files.size();
        if (nPlaced != static_cast<std::size_t>(nFiles)) {
            state.SkipWithError("files were lost");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

} // namespace

BENCHMARK(ChecklistDialogStart)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
