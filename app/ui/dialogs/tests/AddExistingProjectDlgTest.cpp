// The Add Existing Project dialog: its grid, and OK only once a row is ticked.
#include "dialogs/AddExistingProjectDlg.h"
#include "ScriptedPrompter.h"
#include "UiTestSupport.h"
#include "UserInput.h"
#include "WidgetPicture.h"
#include "sync/ProjectList.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// GoogleTest constructs a new fixture for every test, so each has its own prompter. The
// application must exist before the first widget, which is why SetUp sees to it ahead of the test
// bodies.
class AddExistingProjectDlgTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
    CScriptedPrompter m_prompter;
};

TEST_F(AddExistingProjectDlgTest, AnEmptyListShowsTheHeaderAndOnlyCancelLeaves)
{
    // Declared before the dialog and so destroyed after it; the order matters because OK writes
    // its result into these entries.
    std::vector<ProjectListEntry> entries;
    CAddExistingProjectDlg dlg(entries);
    dlg.show();
    // Lets the events posted by show() run, so that the picture is taken of a window already laid
    // out.
    QCoreApplication::processEvents();
    SaveWidgetPicture(dlg, "AddExistingProjectDlg-empty");
    QTableWidget* pGrid = dlg.Grid();
    // ASSERT rather than EXPECT: the lines below dereference the grid, so the test has to stop
    // here if it is null.
    ASSERT_NE(pGrid, nullptr);
    EXPECT_EQ(pGrid->objectName(), "1307");
    EXPECT_EQ(dlg.windowTitle(), "Add Existing Project");
    EXPECT_EQ(pGrid->rowCount(), 0);
    EXPECT_EQ(pGrid->horizontalHeaderItem(0)->text(), "Project Reference No");
    EXPECT_EQ(pGrid->horizontalHeaderItem(1)->text(), "Type");
    // The buttons are found by object name, "1" for OK and "2" for Cancel. click() runs the
    // handler before it returns, so the message can be checked on the next line.
    dlg.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"Please select projects to import!"});
    EXPECT_TRUE(dlg.isVisible());
    dlg.findChild<QPushButton*>("2")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(AddExistingProjectDlgTest, OkMarksTheTickedEntriesOnly)
{
    // The second description contains markup on purpose: the cell must hold it character for
    // character, as checked below.
    std::vector<ProjectListEntry> entries = {{"PRJ-0001", 1, "Building plan", 0},
                                             {"PRJ-0002", 2, "Ancillary <b>works</b>", 0},
                                             {"PRJ-0003", 1, "Building plan", 0}};
    CAddExistingProjectDlg dlg(entries);
    dlg.resize(520, 320);
    dlg.show();
    QCoreApplication::processEvents();
    QTableWidget* pGrid = dlg.Grid();
    ASSERT_EQ(pGrid->rowCount(), 3);
    // Column 0 half the grid; rows a scroll bar's width and 4 pixels high.
    EXPECT_EQ(pGrid->columnWidth(0), pGrid->viewport()->width() / 2);
    // With a scroll bar 16 pixels wide, for example, a row is 20 high; reading the style's metric
    // keeps the test independent of the platform's look.
    EXPECT_EQ(pGrid->rowHeight(0), QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    EXPECT_EQ(pGrid->item(1, 0)->text(), "PRJ-0002");
    EXPECT_EQ(pGrid->item(1, 1)->text(), "Ancillary <b>works</b>");
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(pGrid->item(r, 0)->checkState(), Qt::Unchecked);
        EXPECT_TRUE(pGrid->item(r, 0)->flags() & Qt::ItemIsUserCheckable);
        EXPECT_FALSE(pGrid->item(r, 0)->flags() & Qt::ItemIsEditable);
        EXPECT_FALSE(pGrid->item(r, 1)->flags() & Qt::ItemIsEditable);
        EXPECT_FALSE(pGrid->item(r, 1)->flags() & Qt::ItemIsUserCheckable);
    }
    // Ticked and unticked again counts as not ticked.
    pGrid->item(0, 0)->setCheckState(Qt::Checked);
    pGrid->item(0, 0)->setCheckState(Qt::Unchecked);
    dlg.findChild<QPushButton*>("1")->click();
    // Compares the whole list, so a second message would fail the test as surely as a missing one.
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"Please select projects to import!"});
    EXPECT_TRUE(dlg.isVisible());

    // Two rows are touched but only index 1 is still ticked when OK is pressed. The entries must
    // then read 0, 1, 0, which shows that the final state counts and not the history of changes.
    pGrid->item(1, 0)->setCheckState(Qt::Checked);
    pGrid->item(2, 0)->setCheckState(Qt::Checked);
    pGrid->item(2, 0)->setCheckState(Qt::Unchecked);
    SaveWidgetPicture(dlg, "AddExistingProjectDlg-ticked");
    dlg.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(entries[0].m_nSelected, 0);
    EXPECT_EQ(entries[1].m_nSelected, 1);
    EXPECT_EQ(entries[2].m_nSelected, 0);
}

// The same with a user's hands: clicks on the rows' check boxes, then OK.
TEST_F(AddExistingProjectDlgTest, BoxesTickedWithTheMouseAreTheEntriesOkTakes)
{
    std::vector<ProjectListEntry> entries = {{"PRJ-0001", 1, "Building plan", 0},
                                             {"PRJ-0002", 2, "Ancillary works", 0},
                                             {"PRJ-0003", 1, "Building plan", 0}};
    CAddExistingProjectDlg dlg(entries);
    dlg.resize(520, 320);
    dlg.show();
    QCoreApplication::processEvents();
    QTableWidget* pGrid = dlg.Grid();
    // Row 3 ticked and unticked again; row 2 ticked.
    for (int nRow : {2, 1, 2})
        hands::ClickCheckBox(pGrid, pGrid->model()->index(nRow, 0));
    // Of the three clicks, index 2 received two and is back where it began, index 1 received one,
    // and index 0 none.
    EXPECT_EQ(pGrid->item(0, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(pGrid->item(1, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(pGrid->item(2, 0)->checkState(), Qt::Unchecked);
    QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // One row was still ticked, so OK went through without the request to select projects.
    EXPECT_TRUE(m_prompter.Texts().empty());
    EXPECT_EQ(entries[0].m_nSelected, 0);
    EXPECT_EQ(entries[1].m_nSelected, 1);
    EXPECT_EQ(entries[2].m_nSelected, 0);
}

}  // namespace
