// The Checklist command of the Work Area in the running program: when it is
// offered, what it refuses, a withdrawn checklist cleared whatever the
// dialog's end, and the dialog's OK stored in one transaction; the dialog's
// main road by a user's hands.
#include "UserInput.h"
#include "WorkAssignSupport.h"
#include "dialogs/AssignFilesDlg.h"
#include "dialogs/ChecklistGridCells.h"

#include <QComboBox>
#include <QTableWidget>

#include <algorithm>

namespace {

using Strings = std::vector<std::string>;

class WorkChecklistTest : public WorkAssignTest {
protected:
    // Plans (2) comes from definition 100, which may take checklist 7; the
    // checklist's items: I1 any drawings, I2 one "d.dwg".
    void ChecklistLayout(int nCurrentChecklist)
    {
        AssignLayout();
        SetSwitch("CHECKLIST_ON", "1");
        Exec("UPDATE ZU_WorkFolder SET \"FROM\"=1, ORIGINAL_NODEID=100, CHECKLIST_ID=? WHERE NODE_ID=2",
             {nCurrentChecklist});
        Exec("INSERT INTO ZU_Folder_ChecklistAssign (CHECKLIST_ID, FOLDER_NODEID, TYPE, STATUS, SYNC_STATUS) "
             "VALUES (7, 100, 0, 'A', 0)");
        Exec("INSERT INTO ZU_Checklist (CHECKLIST_ID, DESCRIPTION, SYNC_STATUS) VALUES (7, 'Plans', 0), "
             "(9, 'Withdrawn', 0)");
        Exec("INSERT INTO ZU_Checklist_Item (CHECKLIST_ID, SEQUENCE, ITEM_ID, DESCRIPTION, FILENAME, COMPULSORY, "
             "ALLOW_MULTIPLE, SYNC_STATUS) VALUES (7, 1, 'I1', 'Drawings', '*.dwg', 0, 1, 0), "
             "(7, 2, 'I2', 'Details', 'd.dwg', 1, 0, 0)");
    }
    // The dialog's answer: checklist 7 with a.dwg and b.dwg on I1, d.dwg on I2.
    void AnswerOK()
    {
        m_checklistDialogs.m_step = [this](CProjectFolder*, int, CChecklist* pChecklist) {
            pChecklist->m_nChecklistId = 7;
            pChecklist->LoadItems();
            pChecklist->FindItem("I1")->m_files = {File(4), File(5)};
            pChecklist->FindItem("I2")->m_files = {File(9)};
            return IDOK;
        };
    }
    CProjectDoc* File(int nId) const { return static_cast<CProjectDoc*>(Node(nId)); }
    void StartScripted()
    {
        Start();
        SetWorkspaceDialogs(&m_checklistDialogs);
    }
    std::string Assignments()
    {
        std::string text;
        for (const CDbRow& r :
             m_pDoc->m_database.Query("SELECT NODE_ID, ITEM_ID FROM ZU_ChecklistAssign ORDER BY NODE_ID, ITEM_ID"))
            text += r[0].AsText() + "=" + r[1].AsText() + " ";
        return text;
    }
    long long FolderChecklist() { return Count("SELECT CHECKLIST_ID FROM ZU_WorkFolder WHERE NODE_ID=2"); }
};

TEST_F(WorkChecklistTest, OfferedOnFoldersThatHaveOrMayTakeAChecklist)
{
    ChecklistLayout(0);
    // Docs (6) keeps a checklist of its own that it may no longer take.
    Exec("UPDATE ZU_WorkFolder SET CHECKLIST_ID=9 WHERE NODE_ID=6");
    StartScripted();
    struct Case {
        int nNodeId;
        bool bEnabled;
    };
    const Case cases[] = {{2, true}, {6, true}, {3, false}, {7, false}, {1, false}, {4, false}};
    for (const Case& c : cases) {
        Select({c.nNodeId});
        EXPECT_EQ(Enabled(ID_CHECKLIST), c.bEnabled) << c.nNodeId;
    }
    SetSwitch("CHECKLIST_ON", "0");
    Select({2});
    EXPECT_FALSE(Enabled(ID_CHECKLIST));
}

TEST_F(WorkChecklistTest, OKStoresTheChecklistAndSelectsTheAssignedFiles)
{
    ChecklistLayout(7);
    Exec("INSERT INTO ZU_ChecklistAssign (ITEM_ID, NODE_ID) VALUES ('I1', 8)");
    Group(3, {5, 10});
    StartScripted();
    AnswerOK();
    Select({2});
    ASSERT_TRUE(Run(ID_CHECKLIST));
    EXPECT_EQ(m_checklistDialogs.m_nRuns, 1);
    // The free mode: no check of compulsory items on OK.
    EXPECT_EQ(m_checklistDialogs.m_nMode, CHECKLIST_ASSIGN_FREE);
    EXPECT_EQ(FolderChecklist(), 7);
    EXPECT_EQ(Assignments(), "4=I1 5=I1 9=I2 ");
    // The assigned files are marked, and b.dwg's group with it.
    for (int nId : {4, 5, 9, 10}) {
        EXPECT_EQ(Count("SELECT SELECTED FROM ZU_WORKAREA WHERE NODE_ID=?", {nId}), 1) << nId;
        EXPECT_TRUE(File(nId)->m_bSelected) << nId;
    }
    EXPECT_EQ(Count("SELECT SELECTED FROM ZU_WORKAREA WHERE NODE_ID=8"), 0);
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(WorkChecklistTest, WithdrawnChecklistIsClearedEvenOnCancel)
{
    ChecklistLayout(9);
    Exec("INSERT INTO ZU_ChecklistAssign (ITEM_ID, NODE_ID) VALUES ('X1', 4), ('X2', 10)");
    StartScripted();
    Select({2});
    ASSERT_TRUE(Run(ID_CHECKLIST));
    EXPECT_EQ(m_checklistDialogs.m_nRuns, 1);
    EXPECT_EQ(FolderChecklist(), 0);
    EXPECT_EQ(Assignments(), "");

    // Without any checklist left to take, the clearing is followed by E8672.
    Exec("UPDATE ZU_WorkFolder SET CHECKLIST_ID=9 WHERE NODE_ID=2");
    Exec("INSERT INTO ZU_ChecklistAssign (ITEM_ID, NODE_ID) VALUES ('X1', 4)");
    Exec("UPDATE ZU_Folder_ChecklistAssign SET STATUS='D'");
    ASSERT_TRUE(Run(ID_CHECKLIST));
    EXPECT_EQ(m_prompter.Texts(), Strings{WORK_E8672_TEXT});
    EXPECT_EQ(FolderChecklist(), 0);
    EXPECT_EQ(Assignments(), "");
    EXPECT_EQ(m_checklistDialogs.m_nRuns, 1);
}

TEST_F(WorkChecklistTest, OutstandingFolderIsRefused)
{
    ChecklistLayout(9);
    MarkOutstanding(2);
    Exec("INSERT INTO ZU_ChecklistAssign (ITEM_ID, NODE_ID) VALUES ('X1', 4)");
    StartScripted();
    AnswerOK();
    Select({2});
    ASSERT_TRUE(Run(ID_CHECKLIST));
    EXPECT_EQ(m_prompter.Texts(), Strings{WORK_E8671_TEXT});
    EXPECT_EQ(m_checklistDialogs.m_nRuns, 0);
    // Not even a withdrawn checklist is touched.
    EXPECT_EQ(FolderChecklist(), 9);
    EXPECT_EQ(Assignments(), "4=X1 ");
}

TEST_F(WorkChecklistTest, WriteFailingInAnyStepLeavesRowsAndMarksAsBefore)
{
    ChecklistLayout(7);
    Exec("INSERT INTO ZU_ChecklistAssign (ITEM_ID, NODE_ID) VALUES ('I1', 8)");
    Group(3, {5, 10});
    StartScripted();
    AnswerOK();
    const auto run = [&] {
        Select({2});
        ASSERT_TRUE(Run(ID_CHECKLIST));
    };
    const std::string before = Snapshot();
    const std::string memory = MemorySnapshot();
    const std::vector<std::string> writes = WritesOf(run);
    // Clearing, the folder's id, the assignments and the marks.
    ASSERT_GE(writes.size(), 8u);
    ASSERT_NE(Snapshot(), before);
    // Back to the start.
    Exec("DELETE FROM ZU_ChecklistAssign");
    Exec("INSERT INTO ZU_ChecklistAssign (ITEM_ID, NODE_ID) VALUES ('I1', 8)");
    Exec("UPDATE ZU_WORKAREA SET SELECTED=0");
    for (int nId : {4, 5, 9, 10})
        File(nId)->m_bSelected = false;
    ASSERT_EQ(Snapshot(), before);
    for (std::size_t n = 0; n < writes.size(); ++n) {
        m_prompter.Clear();
        FailWrite(n, run);
        EXPECT_EQ(Snapshot(), before) << writes[n];
        EXPECT_EQ(MemorySnapshot(), memory) << writes[n];
        EXPECT_FALSE(m_prompter.Messages().empty()) << writes[n];
    }
}

// The Checklist command's dialog worked only with clicks and keys, on a
// folder whose files are ticked for submission, not ticked, or deleted: the
// unticked ones are offered too, and OK ticks every file it assigned.
TEST_F(WorkChecklistTest, UntickedFilesAreOfferedAndAssigningOneTicksIt)
{
    ChecklistLayout(0);
    // The single-file item takes any "d" drawing, so nothing is matched for the user.
    Exec("UPDATE ZU_Checklist_Item SET FILENAME='d*.dwg' WHERE ITEM_ID='I2'");
    Exec("UPDATE ZU_WORKAREA SET SELECTED=1 WHERE NODE_ID=4");
    AddFile(11, 2, "d-old.dwg", "P1/Plans/d-old.dwg");
    Exec("UPDATE ZU_WORKAREA SET DELETED=1 WHERE NODE_ID=11");
    Start();
    m_runner.Then([](QDialog& dlg) {
        auto* pGrid = static_cast<CChecklistGrid*>(dlg.findChild<QTableWidget*>("1282"));
        const auto centre = [pGrid](int nRow) { return pGrid->visualRect(pGrid->model()->index(nRow, 3)).center(); };
        // Details (row 1): its drop-down offers the unticked d.dwg.
        QTest::mouseClick(pGrid->viewport(), Qt::LeftButton, {}, centre(1));
        QComboBox* pCombo = pGrid->ComboCells()->OpenEditor();
        EXPECT_TRUE(pCombo != nullptr && hands::WaitForDropDown(pCombo));
        if (pCombo != nullptr) {
            QStringList options;
            for (int i = 0; i < pCombo->count(); ++i)
                options << pCombo->itemText(i);
            EXPECT_EQ(options, (QStringList{"d.dwg", "None"}));
            EXPECT_TRUE(hands::ClickDropDownEntry(pCombo, "d.dwg"));
        }
        EXPECT_EQ(pGrid->item(1, 3)->text(), "d.dwg");
        // Drawings (row 0): a double click (a click, then the second press)
        // opens "Assign Files" (next step).
        QTest::mouseClick(pGrid->viewport(), Qt::LeftButton, {}, centre(0));
        QTest::mouseDClick(pGrid->viewport(), Qt::LeftButton, {}, centre(0));
        EXPECT_EQ(pGrid->item(0, 3)->text(), "c.dwg");
        QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
        return dlg.result();
    });
    m_runner.Then([](QDialog& dlg) {
        QListWidget* pList = dynamic_cast<CAssignFilesDlg&>(dlg).List();
        // Every live drawing below the folder but the one Details holds, ticked or not.
        std::vector<std::string> names = Names(pList);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Other\\e.dwg", "Sub\\b.dwg", "a.dwg", "c.dwg"}));
        const QList<QListWidgetItem*> found = pList->findItems("c.dwg", Qt::MatchExactly);
        if (found.size() != 1) {
            ADD_FAILURE() << "c.dwg is not offered once";
            return int(QDialog::Rejected);
        }
        hands::ClickCheckBox(pList, pList->model()->index(pList->row(found.front()), 0));
        for (int i = 0; i < pList->count(); ++i)
            EXPECT_EQ(pList->item(i)->checkState(), pList->item(i) == found.front() ? Qt::Checked : Qt::Unchecked) << i;
        QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
        return dlg.result();
    });
    Select({2});
    ASSERT_TRUE(Run(ID_CHECKLIST));
    EXPECT_EQ(m_runner.Dialogs(), (std::vector<std::string>{"274", "278"}));
    EXPECT_EQ(FolderChecklist(), 7);
    EXPECT_EQ(Assignments(), "8=I1 9=I2 ");
    // The assigned files are ticked now, in the rows and in the tree; the others stay as they were.
    for (const auto& [nId, bTicked] : std::vector<std::pair<int, bool>>{{4, true}, {5, false}, {8, true}, {9, true},
                                                                      {10, false}}) {
        EXPECT_EQ(Count("SELECT SELECTED FROM ZU_WORKAREA WHERE NODE_ID=?", {nId}), bTicked ? 1 : 0) << nId;
        EXPECT_EQ(File(nId)->m_bSelected, bTicked) << nId;
        QTreeWidgetItem* pItem = Item(nId);
        ASSERT_NE(pItem, nullptr) << nId;
        EXPECT_EQ(pItem->checkState(0), bTicked ? Qt::Checked : Qt::Unchecked) << nId;
    }
    EXPECT_TRUE(m_prompter.Messages().empty());
}

}  // namespace
