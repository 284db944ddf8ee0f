// The "Assign Checklist Item" and "Assign Files" dialogs on the running main
// window (offscreen), started through the workspace's entry as the Checklist
// command and the submission's preparation start them, worked with clicks
// and keys; with their pictures.
#include "FrameTestSupport.h"
#include "UserInput.h"
#include "WidgetPicture.h"
#include "dialogs/AssignChecklistItemDlg.h"
#include "dialogs/AssignFilesDlg.h"
#include "dialogs/ChecklistAssignModel.h"
#include "dialogs/ChecklistGridCells.h"
#include "widgets/ReadOnlyEdit.h"
#include "workarea/Checklist.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectManager.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

enum { kHeading = 0, kForm = 1, kPlans = 2, kNotes = 3 };

class AssignChecklistItemDlgTest : public CFrameTest {
protected:
    void SetUp() override
    {
        CFrameTest::SetUp();
        SetDialogRunner(&m_runner);
    }
    void TearDown() override
    {
        SetDialogRunner(nullptr);
        CFrameTest::TearDown();
    }

    // Project P1 with the fixed folder Plans (definition 50, checklists 7 and
    // 8) and its files, all marked for submission; then the program starts.
    void StartWith(int nLines)
    {
        CWorkAreaFixture rows(Folder());
        rows.Switch("Project_On", "1");
        rows.Switch("CHECKLIST_ON", "1");
        rows.Switch("Checklist_Item_Lines", std::to_string(nLines));
        rows.Switch("Checklist_Label_Color", "DarkCyan");
        rows.Project(1, "P1");
        rows.Folder(2, 1, "Plans");
        rows.Folder(9, 2, "Sub", false);
        rows.File(5, 9, "FORM.xfdl");
        rows.File(3, 2, "site.pdf");
        rows.File(4, 2, "form.xfdl");
        rows.File(6, 2, "notes.txt");
        rows.File(8, 2, "elevation.pdf");
        CDatabase& db = rows.Db();
        db.Execute("UPDATE ZU_WORKAREA SET SELECTED=1 WHERE NODE_TYPE='FL'");
        db.Execute("UPDATE ZU_WorkFolder SET ORIGINAL_NODEID=50 WHERE NODE_ID=2");
        db.Execute("INSERT INTO ZU_Folder_ChecklistAssign (CHECKLIST_ID, FOLDER_NODEID, TYPE, STATUS, SYNC_STATUS) "
                   "VALUES (7, 50, 0, 'A', 0), (8, 50, 0, 'A', 0)");
        db.Execute("INSERT INTO ZU_Checklist (CHECKLIST_ID, DESCRIPTION, SYNC_STATUS) VALUES "
                   "(7, 'Plans checklist', 0), (8, 'Other checklist', 0)");
        db.Execute("INSERT INTO ZU_Checklist_Item (CHECKLIST_ID, SEQUENCE, ITEM_ID, DESCRIPTION, FILENAME, "
                   "COMPULSORY, ALLOW_MULTIPLE, SYNC_STATUS) VALUES "
                   "(7, 1, 'H1', 'Drawings and forms', '', 0, 0, 0), "
                   "(7, 2, 'A1', 'Application form, signed by the qualified person who prepared the plans, with "
                   "the declaration of the owner and the consent of every co-owner of the land', 'form.xfdl', 1, 0, 0), "
                   "(7, 3, 'P1', 'Plans', '*.pdf', 1, 1, 0), "
                   "(7, 4, 'N1', 'Notes', '*.txt', 0, 0, 0), "
                   "(8, 1, 'O1', 'Anything', '*.*', 0, 1, 0)");
        ASSERT_NE(Start(), nullptr);
    }

    CProjectFolder* Plans()
    {
        return static_cast<CProjectFolder*>(Doc().m_pWorkArea->FindNode(2));
    }
    static void Show(QDialog& dlg)
    {
        dlg.show();
        ProcessEventsUntil([&dlg] { return dlg.isVisible(); });
        QCoreApplication::processEvents();
    }
    static QPoint CellCentre(QTableWidget* pGrid, int nRow, int nColumn)
    {
        return pGrid->visualRect(pGrid->model()->index(nRow, nColumn)).center();
    }
    static std::vector<int> Ids(const CChecklistItem& item)
    {
        std::vector<int> ids;
        for (const CProjectDoc* pFile : item.m_files)
            ids.push_back(pFile->m_nNodeId);
        return ids;
    }

    CScriptedDialogRunner m_runner;
};

TEST_F(AssignChecklistItemDlgTest, GridTakesChoicesFromDropDownAndAssignFiles)
{
    StartWith(1);
    m_runner.Then([this](QDialog& dlg) {
        Show(dlg);
        auto* pGrid = dlg.findChild<QTableWidget*>("1282");
        EXPECT_EQ(dlg.findChild<QLabel*>("1285")->text(), "P1/Plans");
        EXPECT_EQ(dlg.findChild<QComboBox*>("1210")->currentText(), "Plans checklist");
        EXPECT_EQ(pGrid->rowCount(), 4);
        EXPECT_EQ(pGrid->horizontalHeaderItem(2)->text(), "File Name ");
        // The heading is one cell over the three columns, in the label colour.
        EXPECT_EQ(pGrid->columnSpan(kHeading, 1), 3);
        EXPECT_EQ(pGrid->item(kHeading, 1)->background().color(), QColor(0, 128, 128));
        // The exact name was matched; the empty compulsory item is yellow.
        EXPECT_EQ(pGrid->item(kForm, 3)->text(), "FORM.xfdl");
        EXPECT_EQ(pGrid->item(kPlans, 3)->background().color(), QColor(255, 255, 0));
        EXPECT_EQ(pGrid->item(kNotes, 3)->background().color(), QColor(Qt::white));
        EXPECT_EQ(dlg.findChild<QLabel*>("1308")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        SaveWidgetPicture(dlg, "AssignChecklistItem");

        // A click opens the drop-down of the notes; Down takes its first option.
        QTest::mouseClick(pGrid->viewport(), Qt::LeftButton, {}, CellCentre(pGrid, kNotes, 3));
        QComboBox* pCombo = nullptr;
        EXPECT_TRUE(ProcessEventsUntil([&] {
            pCombo = dlg.findChild<QComboBox*>("CellCombo");
            return pCombo != nullptr && pCombo->view()->isVisible();
        }));
        if (pCombo != nullptr) {
            EXPECT_EQ(pCombo->count(), 2);
            EXPECT_EQ(pCombo->itemText(1), "None");
            SaveWidgetPicture(dlg, "AssignChecklistItemComboOpen");
            SaveWidgetPicture(*pCombo->view()->window(), "AssignChecklistItemComboList");
            pCombo->hidePopup();
            QTest::keyClick(pCombo, Qt::Key_Down);
        }
        EXPECT_EQ(static_cast<CChecklistGrid*>(pGrid)->ComboCells()->OpenEditor(), nullptr);
        EXPECT_EQ(pGrid->item(kNotes, 3)->text(), "notes.txt");
        const auto& checklistDlg = dynamic_cast<CAssignChecklistItemDlg&>(dlg);
        EXPECT_EQ(pGrid->item(kNotes, 0)->icon().cacheKey(), checklistDlg.TickImage(1).cacheKey());
        EXPECT_EQ(pGrid->item(kPlans, 0)->icon().cacheKey(), checklistDlg.TickImage(0).cacheKey());

        // A double click on the plans opens "Assign Files" (scripted next).
        QTest::mouseClick(pGrid->viewport(), Qt::LeftButton, {}, CellCentre(pGrid, kPlans, 3));
        QTest::mouseDClick(pGrid->viewport(), Qt::LeftButton, {}, CellCentre(pGrid, kPlans, 3));
        EXPECT_EQ(pGrid->item(kPlans, 3)->text(), "elevation.pdf\nsite.pdf");
        EXPECT_EQ(pGrid->item(kPlans, 3)->background().color(), QColor(Qt::white));
        EXPECT_GE(pGrid->rowHeight(kPlans), 2 * pGrid->fontMetrics().lineSpacing());
        SaveWidgetPicture(dlg, "AssignChecklistItemAssigned");

        // A click on the "..." face opens it too; its Cancel changes nothing.
        const QRect cell = pGrid->visualRect(pGrid->model()->index(kPlans, 3));
        QTest::mouseClick(pGrid->viewport(), Qt::LeftButton, {},
                          CGridCellButton::ButtonRect(cell, pGrid).center());
        EXPECT_EQ(pGrid->item(kPlans, 3)->text(), "elevation.pdf\nsite.pdf");

        dlg.findChild<QPushButton*>("1")->click();
        return dlg.result();
    });
    m_runner.Then([](QDialog& dlg) {
        auto& files = dynamic_cast<CAssignFilesDlg&>(dlg);
        Show(dlg);
        QListWidget* pList = files.List();
        EXPECT_EQ(pList->count(), 2);
        EXPECT_EQ(pList->item(0)->text(), "elevation.pdf");
        EXPECT_EQ(files.SelectAll()->checkState(), Qt::Unchecked);
        pList->item(1)->setCheckState(Qt::Checked);
        EXPECT_EQ(files.SelectAll()->checkState(), Qt::PartiallyChecked);
        SaveWidgetPicture(dlg, "AssignFiles");
        // From the indeterminate state a click clears every row, the next checks them.
        QTest::mouseClick(files.SelectAll(), Qt::LeftButton);
        EXPECT_EQ(files.SelectAll()->checkState(), Qt::Unchecked);
        EXPECT_EQ(pList->item(1)->checkState(), Qt::Unchecked);
        QTest::mouseClick(files.SelectAll(), Qt::LeftButton);
        EXPECT_EQ(files.SelectAll()->checkState(), Qt::Checked);
        EXPECT_EQ(pList->item(0)->checkState(), Qt::Checked);
        dlg.findChild<QPushButton*>("1")->click();
        return dlg.result();
    });
    m_runner.Then([](QDialog& dlg) {
        dlg.findChild<QPushButton*>("2")->click();
        return dlg.result();
    });

    CChecklist checklist;
    EXPECT_EQ(GetWorkspaceDialogs().RunAssignChecklistItemDlg(Plans(), 0, &checklist), IDOK);
    EXPECT_EQ(m_runner.Dialogs(), (std::vector<std::string>{"274", "278", "278"}));
    EXPECT_EQ(checklist.m_nChecklistId, 7);
    ASSERT_EQ(checklist.m_items.size(), 4u);
    EXPECT_EQ(Ids(*checklist.m_items[kForm]), (std::vector<int>{5}));
    EXPECT_EQ(Ids(*checklist.m_items[kPlans]), (std::vector<int>{8, 3}));
    EXPECT_EQ(Ids(*checklist.m_items[kNotes]), (std::vector<int>{6}));
    EXPECT_TRUE(m_prompter.Texts().empty());
}

// A single-file item's drop-down worked by a user's hands only: the list
// opens on a click, and a click on an entry, Down and Enter, Escape or a
// click outside the list each leave the cell and the item as the user meant.
TEST_F(AssignChecklistItemDlgTest, DropDownCellKeepsWhatTheMouseOrKeysChose)
{
    StartWith(1);
    m_runner.Then([this](QDialog& dlg) {
        Show(dlg);
        auto* pGrid = static_cast<CChecklistGrid*>(dlg.findChild<QTableWidget*>("1282"));
        const CChecklistAssignModel& model = dynamic_cast<CAssignChecklistItemDlg&>(dlg).Model();
        struct Case {
            const char* name;
            int nRow;
            std::function<bool(QComboBox*)> pick;
            const char* cell;  // the cell's text after the pick
            std::vector<int> files;  // the item's files
        };
        const Case cases[] = {
            {"a click on an entry", kNotes, [](QComboBox* p) { return hands::ClickDropDownEntry(p, "notes.txt"); },
             "notes.txt", {6}},
            // The form holds Sub\FORM.xfdl; the other file of its name comes first.
            {"a click on another file", kForm, [](QComboBox* p) { return hands::ClickDropDownEntry(p, "form.xfdl"); },
             "form.xfdl", {4}},
            // From the item's own file, Down is "None".
            {"Down and Enter", kForm, [](QComboBox* p) { return hands::ChooseDropDownWithKeys(p, 1); }, "", {}},
            // No file: the list starts on its first entry, Sub\\FORM.xfdl, and
            // Down goes to form.xfdl.
            {"Down and Enter from no file", kForm, [](QComboBox* p) { return hands::ChooseDropDownWithKeys(p, 1); },
             "form.xfdl", {4}},
            {"Escape", kForm, [](QComboBox* p) { return hands::ChooseDropDownWithKeys(p, 1, Qt::Key_Escape); },
             "form.xfdl", {4}},
            {"a click outside the list", kNotes, [](QComboBox* p) { return hands::ClickOutsideDropDown(p); }, "notes.txt",
             {6}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QTest::mouseClick(pGrid->viewport(), Qt::LeftButton, {}, CellCentre(pGrid, c.nRow, 3));
            QComboBox* pCombo = pGrid->ComboCells()->OpenEditor();
            EXPECT_TRUE(pCombo != nullptr && hands::WaitForDropDown(pCombo));
            if (pCombo != nullptr) {
                EXPECT_TRUE(c.pick(pCombo));
            }
            // A list closed without a choice leaves the box open in the cell:
            // a click on another cell ends it.
            if (pGrid->ComboCells()->OpenEditor() != nullptr)
                QTest::mouseClick(pGrid->viewport(), Qt::LeftButton, {}, CellCentre(pGrid, c.nRow, 1));
            EXPECT_TRUE(ProcessEventsUntil([&] { return pGrid->ComboCells()->OpenEditor() == nullptr; }, 2000));
            EXPECT_EQ(pGrid->item(c.nRow, 3)->text().toStdString(), c.cell);
            EXPECT_EQ(Ids(model.GetItem(c.nRow)), c.files);
            EXPECT_EQ(pGrid->item(c.nRow, 3)->background().color(),
                      c.files.empty() ? QColor(255, 255, 0) : QColor(Qt::white));
        }
        QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
        return dlg.result();
    });
    CChecklist checklist;
    EXPECT_EQ(GetWorkspaceDialogs().RunAssignChecklistItemDlg(Plans(), 0, &checklist), IDOK);
    ASSERT_EQ(checklist.m_items.size(), 4u);
    EXPECT_EQ(Ids(*checklist.m_items[kForm]), (std::vector<int>{4}));
    EXPECT_EQ(Ids(*checklist.m_items[kNotes]), (std::vector<int>{6}));
    EXPECT_TRUE(m_prompter.Texts().empty());
}

// The "Check List" drop-down by a user's hands: a click on the other
// checklist answered No keeps everything; Down and Enter answered Yes shows it.
TEST_F(AssignChecklistItemDlgTest, ChecklistDropDownTakesAClickOrDownAndEnter)
{
    StartWith(1);
    m_runner.Then([this](QDialog& dlg) {
        Show(dlg);
        auto* pGrid = dlg.findChild<QTableWidget*>("1282");
        auto* pChecklist = dlg.findChild<QComboBox*>("1210");
        m_prompter.Answer(IDNO);
        EXPECT_TRUE(hands::OpenDropDown(pChecklist));
        EXPECT_TRUE(hands::ClickDropDownEntry(pChecklist, "Other checklist"));
        EXPECT_TRUE(m_prompter.Saw("You will lose all the assignment if you change the Check List."));
        EXPECT_EQ(pChecklist->currentText(), "Plans checklist");
        EXPECT_EQ(pGrid->rowCount(), 4);

        m_prompter.Clear();
        m_prompter.Answer(IDYES);
        EXPECT_TRUE(hands::OpenDropDown(pChecklist));
        EXPECT_TRUE(hands::ChooseDropDownWithKeys(pChecklist, 1));
        EXPECT_EQ(m_prompter.Texts().size(), 1u);
        EXPECT_EQ(pChecklist->currentText(), "Other checklist");
        EXPECT_EQ(pGrid->rowCount(), 1);
        QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
        return dlg.result();
    });
    CChecklist checklist;
    EXPECT_EQ(GetWorkspaceDialogs().RunAssignChecklistItemDlg(Plans(), 0, &checklist), IDOK);
    EXPECT_EQ(checklist.m_nChecklistId, 8);
}

TEST_F(AssignChecklistItemDlgTest, StrictOkChangeAnsweredNoAndReset)
{
    StartWith(1);
    m_runner.Then([this](QDialog& dlg) {
        Show(dlg);
        auto* pGrid = dlg.findChild<QTableWidget*>("1282");
        // The other checklist, answered No: the drop-down and the grid stay.
        m_prompter.Answer(IDNO);
        auto* pChecklist = dlg.findChild<QComboBox*>("1210");
        QTest::keyClick(pChecklist, Qt::Key_Down);
        EXPECT_TRUE(m_prompter.Saw("You will lose all the assignment if you change the Check List."));
        EXPECT_EQ(pChecklist->currentIndex(), 0);
        EXPECT_EQ(pGrid->rowCount(), 4);
        EXPECT_EQ(pGrid->item(kForm, 3)->text(), "FORM.xfdl");

        // The plans are compulsory and empty: OK shows E8670 and stays.
        m_prompter.Clear();
        dlg.findChild<QPushButton*>("1")->click();
        EXPECT_EQ(m_prompter.Texts(),
                  (std::vector<std::string>{"E8670 - Checklist are not assigned correctly, please assign file(s) "
                                            "listed in the \"FIle Name\" column to yellow shaded field(s)!"}));
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_TRUE(dlg.isVisible());

        // Reset frees the form too; Cancel leaves.
        dlg.findChild<QPushButton*>("1000")->click();
        EXPECT_EQ(pGrid->item(kForm, 3)->text(), "");
        EXPECT_EQ(pGrid->item(kForm, 3)->background().color(), QColor(255, 255, 0));
        const auto& checklistDlg = dynamic_cast<CAssignChecklistItemDlg&>(dlg);
        EXPECT_EQ(pGrid->item(kForm, 0)->icon().cacheKey(), checklistDlg.TickImage(0).cacheKey());
        // Cancel while a drop-down is still open: the dialog goes with it.
        QTest::mouseClick(pGrid->viewport(), Qt::LeftButton, {}, CellCentre(pGrid, kForm, 3));
        EXPECT_NE(static_cast<CChecklistGrid*>(pGrid)->ComboCells()->OpenEditor(), nullptr);
        dlg.findChild<QPushButton*>("2")->click();
        return dlg.result();
    });
    CChecklist checklist;
    EXPECT_EQ(GetWorkspaceDialogs().RunAssignChecklistItemDlg(Plans(), 1, &checklist), IDCANCEL);
    EXPECT_TRUE(checklist.m_items.empty());
}

TEST_F(AssignChecklistItemDlgTest, SeveralLinesPerItemShowReadOnlyText)
{
    StartWith(3);
    m_runner.Then([](QDialog& dlg) {
        Show(dlg);
        auto* pGrid = dlg.findChild<QTableWidget*>("1282");
        auto* pHeading = qobject_cast<CReadOnlyEdit*>(pGrid->indexWidget(pGrid->model()->index(kHeading, 1)));
        auto* pForm = qobject_cast<CReadOnlyEdit*>(pGrid->indexWidget(pGrid->model()->index(kForm, 1)));
        EXPECT_NE(pHeading, nullptr);
        EXPECT_NE(pForm, nullptr);
        if (pHeading != nullptr && pForm != nullptr) {
            EXPECT_EQ(pHeading->toPlainText(), "Drawings and forms");
            EXPECT_EQ(pHeading->GetBkColor(), QColor(0, 128, 128));
            EXPECT_EQ(pHeading->GetTextColor(), QColor(Qt::white));
            // The heading spans the three columns.
            EXPECT_GT(pHeading->width(), pGrid->columnWidth(1) + pGrid->columnWidth(2));
            EXPECT_GE(pGrid->rowHeight(kForm), 3 * pGrid->fontMetrics().lineSpacing());
            // Typing into a description changes nothing.
            pForm->setFocus();
            QTest::keyClicks(pForm, "xyz");
            QTest::keyClick(pForm, Qt::Key_Backspace);
            EXPECT_TRUE(pForm->toPlainText().startsWith("Application form, signed"));
        }
        SaveWidgetPicture(dlg, "AssignChecklistItemLines");
        dlg.findChild<QPushButton*>("2")->click();
        return dlg.result();
    });
    CChecklist checklist;
    EXPECT_EQ(GetWorkspaceDialogs().RunAssignChecklistItemDlg(Plans(), 0, &checklist), IDCANCEL);
}

TEST_F(AssignChecklistItemDlgTest, FailedStartCancelsUnshown)
{
    StartWith(1);
    // A subfolder has no checklists of its own: the model's error, no dialog.
    CChecklist checklist;
    auto* pSub = static_cast<CProjectFolder*>(Doc().m_pWorkArea->FindNode(9));
    EXPECT_EQ(GetWorkspaceDialogs().RunAssignChecklistItemDlg(pSub, 0, &checklist), IDCANCEL);
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"Folder Error:This folder is not a fixed folder!"}));
    EXPECT_TRUE(m_runner.Dialogs().empty());
}

} // namespace
