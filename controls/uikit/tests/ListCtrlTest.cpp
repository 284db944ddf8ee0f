/*
 * Drives the list controls the way a page uses them: painting rows, keeping columns and header,
 * moving texts between cells and controls, exchanging rows with a record table, and editing cells
 * in place. CListPage serves the sortable list and the helper functions, which find their controls
 * by numeric ID; CRolesPage serves the editable list, where a click opens an edit or a combo. The
 * parameterised tests read their steps and expected results from case tables and build a fresh
 * page for each run. Editing is tested with events sent straight to the widgets and again through
 * the hands helpers; both let the editor close before they read the stored cell.
 */
#include "DropListCombo.h"
#include "EditableListCtrl.h"
#include "ListFunctions.h"
#include "ScriptedPrompter.h"
#include "SortListCtrl.h"
#include "UikitModule.h"
#include "UikitTestSupport.h"
#include "UserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A page with a sortable list 1061 of three rows, an edit, a check box, a combo
// and a drop-list combo.
struct CListPage {
    // The rows have to be in roads before the combo is given its source further down. The page is
    // shown last, with its controls in place, and must become active, or the focus the tests set
    // would not take effect.
    CListPage() : roads(MakeRoadRows({"BEACH ROAD", "MARINA BOULEVARD", "ORCHARD ROAD"})), source(&roads)
    {
        EnsureApplication();
        RegisterTestStrings();
        page = std::make_unique<QDialog>();
        page->setGeometry(100, 100, 460, 260);
        list = new CSortListCtrl(page.get());
        SetDlgCtrlID(list, 1061);
        list->setGeometry(10, 10, 300, 120);
        list->InsertColumn(0, QStringLiteral("Name"), LVCFMT_LEFT, 120);
        // Width 0 hides a column: its header section reports hidden, yet its cells can still be
        // written and read. The check box helpers use this column.
        list->InsertColumn(1, QStringLiteral("Flag"), LVCFMT_LEFT, 0);
        list->InsertColumn(2, QStringLiteral("Road"), LVCFMT_LEFT, 150);
        // The values serve the cases below: "n" is lower case, "marina" is only the beginning of a
        // road's name, and the last row has an empty flag and road.
        const char* rows[][3] = {{"TAN", "Y", "BEACH ROAD"}, {"LIM", "n", "marina"}, {"RAJ", "", ""}};
        for (const auto& r : rows) {
            // Inserting at the current count appends, and the returned row number is then used for
            // the other two columns.
            const int row = list->InsertItem(list->GetItemCount(), QString::fromLatin1(r[0]));
            list->SetItemText(row, 1, QString::fromLatin1(r[1]));
            list->SetItemText(row, 2, QString::fromLatin1(r[2]));
        }
        edit = new QLineEdit(page.get());
        SetDlgCtrlID(edit, 100);
        edit->setGeometry(320, 10, 120, 22);
        check = new QCheckBox(page.get());
        SetDlgCtrlID(check, 101);
        check->setGeometry(320, 40, 120, 22);
        combo = new QComboBox(page.get());
        SetDlgCtrlID(combo, 102);
        combo->addItems({QStringLiteral("Malaysia"), QStringLiteral("Singapore"), QStringLiteral("Sweden")});
        combo->setGeometry(320, 70, 120, 22);
        road = new CDropListCombo(page.get());
        SetDlgCtrlID(road, 103);
        road->SetListSource(&source);
        road->setGeometry(320, 100, 120, 22);
        // Has no ID because no helper addresses it; it is there to hold the focus away from the
        // list.
        other = new QLineEdit(page.get());
        other->setGeometry(320, 140, 120, 22);
        EXPECT_TRUE(ShowActive(*page));
    }

    // Renders the viewport anew, so the list's own painting runs, and reads one pixel at half the
    // row's height, 2 pixels from its left edge, to meet the background and not the text. The row
    // must exist, since its item is used without a check.
    QColor RowColour(int row)
    {
        const QImage image = list->viewport()->grab().toImage();
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        return image.pixelColor(r.x() + 2, r.center().y());
    }

    // The order of these three matters: source is given the address of roads, and the road combo
    // that of source. Members are destroyed in reverse order, so page and the widgets it owns go
    // before the data they were given.
    CQueryArray roads;
    CVariantRowSet source;
    std::unique_ptr<QDialog> page;
    // These widgets are children of page, which deletes them; the pointers are good only while
    // page lives.
    CSortListCtrl* list;
    QLineEdit* edit;
    QCheckBox* check;
    QComboBox* combo;
    CDropListCombo* road;
    QLineEdit* other;
};

TEST(SortListCtrl, RowColoursReadFromThePicture)
{
    CListPage p;
    const QColor grey(238, 238, 238);
    const QColor blue(0, 0, 255);
    // The expected colour comes from the palette's active group, since the list is compared while
    // it has the focus in the active window.
    const QColor highlight = p.list->palette().color(QPalette::Active, QPalette::Highlight);
    // Takes the focus from the list, because the colour of a current row depends on it.
    p.other->setFocus();

    // No current row: every row grey, a selection not shown.
    p.list->SetItemSelected(0, true);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(p.RowColour(row), grey) << row;

    // The current row is blue while the list has no focus, selected or not.
    p.list->SetCurrentRow(1);
    EXPECT_EQ(p.RowColour(1), blue);
    EXPECT_EQ(p.RowColour(0), grey);
    EXPECT_EQ(p.RowColour(2), grey);

    // With the focus, the selected current row shows the system highlight.
    p.list->clearSelection();
    // Row 1 must be current, selected and in a focused list for the highlight; the checks above
    // and below each leave out one of these conditions.
    p.list->SetItemSelected(1, true);
    p.list->setFocus();
    EXPECT_EQ(p.RowColour(1), highlight);
    // A selection elsewhere: the current row stays blue, the other grey.
    p.list->clearSelection();
    p.list->SetItemSelected(2, true);
    EXPECT_EQ(p.RowColour(1), blue);
    EXPECT_EQ(p.RowColour(2), grey);
    // Painting never changed the selection.
    EXPECT_TRUE(p.list->IsItemSelected(2));
    EXPECT_FALSE(p.list->IsItemSelected(1));
}

// Painting has a side effect: when nothing is selected and there is a current row, that row
// becomes selected. A caller that clears the selection therefore keeps it clear only until the
// next paint, unless it also sets the current row to -1.
TEST(SortListCtrl, ClearedSelectionComesBackToTheCurrentRowWhenPainted)
{
    CListPage p;
    p.list->SetCurrentRow(2);
    p.list->clearSelection();
    // Clearing alone selects nothing again; the row returns only with the grab that follows.
    EXPECT_EQ(p.list->GetNextSelectedItem(), -1);
    (void)p.list->viewport()->grab();
    EXPECT_EQ(p.list->GetNextSelectedItem(), 2);
    // Without a current row nothing is selected for it.
    p.list->SetCurrentRow(-1);
    p.list->clearSelection();
    (void)p.list->viewport()->grab();
    EXPECT_EQ(p.list->GetNextSelectedItem(), -1);
}

TEST(SortListCtrl, HiddenColumnsAndHeader)
{
    CListPage p;
    EXPECT_TRUE(p.list->header()->isSectionHidden(1));
    EXPECT_EQ(p.list->GetColumnWidth(1), 0);
    EXPECT_EQ(p.list->GetColumnWidth(2), 150);
    // A column inserted between keeps the others' texts and widths.
    p.list->InsertColumn(1, QStringLiteral("IC"), LVCFMT_RIGHT, 60);
    // The insertion at 1 moved the hidden flag column to 2 and the road column to 3, so "Y" is now
    // read from column 2, whose width is still 0.
    EXPECT_EQ(p.list->GetItemText(0, 2), QStringLiteral("Y"));
    EXPECT_EQ(p.list->GetItemText(0, 3), QStringLiteral("BEACH ROAD"));
    EXPECT_EQ(p.list->GetColumnWidth(2), 0);
    EXPECT_EQ(p.list->GetColumnWidth(3), 150);
    EXPECT_EQ(p.list->GetColumnFormat(1), LVCFMT_RIGHT);

    CSortHeaderCtrl& header = p.list->GetHeaderCtrl();
    header.SetSortImage(2, false);
    EXPECT_EQ(header.GetSortColumn(), 2);
    EXPECT_FALSE(header.IsSortAscending());
    EXPECT_EQ(header.sortIndicatorSection(), 2);
    // A click on a heading reaches the owner; the list does not sort itself.
    QList<int> clicked;
    QObject::connect(&header, &QHeaderView::sectionClicked, [&clicked](int section) { clicked << section; });
    // Ten pixels into the section keeps the click off its border, where a header view would start
    // a resize instead of reporting a click.
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                      QPoint(header.sectionViewportPosition(0) + 10, header.height() / 2));
    EXPECT_EQ(clicked, QList<int>({0}));
    EXPECT_EQ(p.list->GetItemText(0, 0), QStringLiteral("TAN"));

    // Widths saved and loaded; a different number of columns changes nothing.
    QByteArray saved;
    {
        QDataStream out(&saved, QIODevice::WriteOnly);
        header.Serialize(out, true);
    }
    // Four columns make 20 bytes. A change to the stored form shows up here, and widths saved
    // earlier would then no longer load.
    EXPECT_EQ(saved.size(), 4 * 5);
    // Another width is set first, so that finding 120 again proves the load and not just an
    // unchanged section.
    header.resizeSection(0, 33);
    {
        QDataStream in(saved);
        header.Serialize(in, false);
    }
    EXPECT_EQ(header.sectionSize(0), 120);
    // One column against the four in the saved data: the load must leave its width of 77 alone.
    CSortListCtrl narrower;
    narrower.InsertColumn(0, QStringLiteral("Only"), LVCFMT_LEFT, 77);
    {
        QDataStream in(saved);
        narrower.GetHeaderCtrl().Serialize(in, false);
    }
    EXPECT_EQ(narrower.GetHeaderCtrl().sectionSize(0), 77);
}

// One helper call and its outcome: call prepares the page and returns the helper's result, after
// looks at what the page holds then. Where call also checks something itself, it returns -1 on a
// mismatch, which differs from the expected result and so fails the case.
struct HelperCase {
    const char* name;
    std::function<int(CListPage&)> call;
    int result;
    std::function<bool(CListPage&)> after;
};

class ListHelpers : public ::testing::TestWithParam<HelperCase> {};

TEST_P(ListHelpers, MoveTextBetweenCellsAndControls)
{
    const HelperCase& c = GetParam();
    CListPage p;
    EXPECT_EQ(c.call(p), c.result);
    EXPECT_TRUE(c.after(p));
}

QWidget* Page(CListPage& p)
{
    return p.page.get();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListHelpers,
    ::testing::Values(
        HelperCase{"SetItemTextClears",
                   [](CListPage& p) {
                       QString text = QStringLiteral("NEW");
                       // After the text come row and column; the last argument asks for the source
                       // to be emptied once it is stored, which the next line checks on the
                       // caller's own string.
                       const int r = ListSetItemText(Page(p), 1061, text, 1, 0, true);
                       return text.isEmpty() ? r : -1;
                   },
                   1, [](CListPage& p) { return p.list->GetItemText(1, 0) == QStringLiteral("NEW"); }},
        HelperCase{"GetItemText",
                   [](CListPage& p) {
                       QString text;
                       const int r = ListGetItemText(Page(p), 1061, text, 0, 2);
                       return text == QStringLiteral("BEACH ROAD") ? r : -1;
                   },
                   1, [](CListPage&) { return true; }},
        HelperCase{"NoSuchList",
                   [](CListPage& p) {
                       QString text = QStringLiteral("x");
                       // The two failures are folded into one number: 0 from the set, -1 for no
                       // selected row, and 1 added give 0.
                       return ListSetItemText(Page(p), 999, text, 0, 0, true) + ListGetSelectedRow(Page(p), 999) + 1;
                   },
                   0, [](CListPage&) { return true; }},
        HelperCase{"EditToListClears",
                   [](CListPage& p) {
                       p.edit->setText(QStringLiteral("KOH"));
                       // The order is list ID, control ID, row, column, then whether to clear the
                       // control. The other helpers that copy from a control to the list take the
                       // same order.
                       return EditToList(Page(p), 1061, 100, 2, 0, true);
                   },
                   1,
                   [](CListPage& p) {
                       return p.list->GetItemText(2, 0) == QStringLiteral("KOH") && p.edit->text().isEmpty();
                   }},
        HelperCase{"EditToListWithoutEdit", [](CListPage& p) { return EditToList(Page(p), 1061, 555, 0, 0, false); },
                   0, [](CListPage& p) { return p.list->GetItemText(0, 0) == QStringLiteral("TAN"); }},
        HelperCase{"ListToEdit", [](CListPage& p) { return ListToEdit(Page(p), 1061, 100, 0, 2); }, 1,
                   [](CListPage& p) { return p.edit->text() == QStringLiteral("BEACH ROAD"); }},
        HelperCase{"CheckToListYesAndClear",
                   [](CListPage& p) {
                       p.check->setChecked(true);
                       // A checked box is stored as "Y" and an unchecked one as "N"; clearing
                       // unchecks the box after the cell is written.
                       return CheckToList(Page(p), 1061, 101, 2, 1, true);
                   },
                   1,
                   [](CListPage& p) { return p.list->GetItemText(2, 1) == QStringLiteral("Y") && !p.check->isChecked(); }},
        HelperCase{"CheckToListNo", [](CListPage& p) { return CheckToList(Page(p), 1061, 101, 0, 1, false); }, 1,
                   [](CListPage& p) { return p.list->GetItemText(0, 1) == QStringLiteral("N"); }},
        HelperCase{"ListToCheckLowerCaseY",
                   [](CListPage& p) {
                       p.list->SetItemText(1, 1, QStringLiteral("y"));
                       return ListToCheck(Page(p), 1061, 101, 1, 1);
                   },
                   1, [](CListPage& p) { return p.check->isChecked(); }},
        HelperCase{"ListToCheckOtherText",
                   [](CListPage& p) {
                       // Checked beforehand, so the "n" in the cell has to uncheck it; a helper
                       // that left the box alone would fail.
                       p.check->setChecked(true);
                       return ListToCheck(Page(p), 1061, 101, 1, 1);
                   },
                   1, [](CListPage& p) { return !p.check->isChecked(); }},
        HelperCase{"ComboToListClears",
                   [](CListPage& p) {
                       p.combo->setCurrentIndex(1);
                       // Clearing a combo means no current entry, index -1, and not a return to
                       // the first one.
                       return ComboToList(Page(p), 1061, 102, 0, 2, true);
                   },
                   1,
                   [](CListPage& p) {
                       return p.list->GetItemText(0, 2) == QStringLiteral("Singapore") && p.combo->currentIndex() == -1;
                   }},
        HelperCase{"DropComboToListClears",
                   [](CListPage& p) {
                       p.road->SetCurSel(2);
                       return ComboToList(Page(p), 1061, 103, 0, 2, true);
                   },
                   1,
                   [](CListPage& p) {
                       return p.list->GetItemText(0, 2) == QStringLiteral("ORCHARD ROAD") && p.road->GetCurSel() == -1;
                   }},
        // From the second item on, wrapping round, without regard to case.
        HelperCase{"ListToComboPrefix",
                   [](CListPage& p) {
                       p.list->SetItemText(0, 2, QStringLiteral("s"));
                       // The search starts at index 1, where "s" already fits Singapore, so Sweden
                       // after it is not reached.
                       return ListToCombo(Page(p), 1061, 102, 0, 2);
                   },
                   1, [](CListPage& p) { return p.combo->currentText() == QStringLiteral("Singapore"); }},
        HelperCase{"ListToComboWraps",
                   [](CListPage& p) {
                       p.list->SetItemText(0, 2, QStringLiteral("MAL"));
                       // "MAL" fits neither index 1 nor 2, so only a search that wraps round finds
                       // Malaysia at index 0.
                       return ListToCombo(Page(p), 1061, 102, 0, 2);
                   },
                   1, [](CListPage& p) { return p.combo->currentIndex() == 0; }},
        HelperCase{"ListToComboNothing",
                   [](CListPage& p) {
                       p.combo->setCurrentIndex(2);
                       // The cell holds "BEACH ROAD", which begins no entry. The plain combo then
                       // keeps its old selection, whereas the drop-list combo in the cases below
                       // is cleared.
                       return ListToCombo(Page(p), 1061, 102, 0, 2);
                   },
                   0, [](CListPage& p) { return p.combo->currentIndex() == 2; }},
        // A stored road by its whole name in any case; its beginning selects
        // nothing, and the previous road does not stay.
        HelperCase{"ListToDropComboWholeNameAnyCase",
                   [](CListPage& p) {
                       p.list->SetItemText(1, 2, QStringLiteral("marina boulevard"));
                       return ListToDropCombo(Page(p), 1061, 103, 1, 2);
                   },
                   1, [](CListPage& p) { return p.road->currentText() == QStringLiteral("MARINA BOULEVARD"); }},
        HelperCase{"ListToDropComboBeginningIsNotAName",
                   [](CListPage& p) {
                       p.road->SetCurSel(2);
                       // The cell holds "marina", which would find MARINA BOULEVARD by its
                       // beginning. Road 2 is selected first to show that a failed search clears
                       // it.
                       return ListToDropCombo(Page(p), 1061, 103, 1, 2);
                   },
                   0, [](CListPage& p) { return p.road->GetCurSel() == -1 && p.road->currentText().isEmpty(); }},
        HelperCase{"ListToDropComboNotFound",
                   [](CListPage& p) {
                       p.road->SetCurSel(0);
                       p.list->SetItemText(1, 2, QStringLiteral("NOWHERE"));
                       return ListToDropCombo(Page(p), 1061, 103, 1, 2);
                   },
                   0, [](CListPage& p) { return p.road->GetCurSel() == -1; }},
        HelperCase{"SelectedRow",
                   [](CListPage& p) {
                       p.list->SetItemSelected(2, true);
                       return ListGetSelectedRow(Page(p), 1061);
                   },
                   2, [](CListPage&) { return true; }},
        HelperCase{"NoSelectedRow", [](CListPage& p) { return ListGetSelectedRow(Page(p), 1061); }, -1,
                   [](CListPage&) { return true; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListHelpers, DeleteSelectedRowAsksFirst)
{
    CListPage p;
    // Stands in for the message box during the test: it hands out the answers given to it and
    // records each message asked.
    CScriptedPrompter prompter;
    // Nothing selected: nothing asked, nothing deleted.
    EXPECT_EQ(ListDeleteSelectedRow(p.page.get(), 1061, true), 0);
    EXPECT_TRUE(prompter.Messages().empty());

    p.list->SetItemSelected(1, true);
    // The answer has to be ready before the call, because the question is asked inside it.
    prompter.Answer(IDNO);
    EXPECT_EQ(ListDeleteSelectedRow(p.page.get(), 1061, true), 0);
    EXPECT_EQ(p.list->GetItemCount(), 3);
    EXPECT_TRUE(p.list->hasFocus());
    ASSERT_EQ(prompter.Messages().size(), 1u);
    EXPECT_EQ(prompter.Messages()[0].text, "Confirm delete selected record?");
    EXPECT_EQ(prompter.Messages()[0].caption, "Message");
    EXPECT_EQ(prompter.Messages()[0].type, MB_YESNO | MB_ICONQUESTION);

    prompter.Answer(IDYES);
    // The row stayed selected after the refusal, so the same call now deletes LIM, and RAJ moves
    // up from row 2 to row 1.
    EXPECT_EQ(ListDeleteSelectedRow(p.page.get(), 1061, true), 1);
    EXPECT_EQ(p.list->GetItemCount(), 2);
    EXPECT_EQ(p.list->GetItemText(1, 0), QStringLiteral("RAJ"));

    // Without confirmation: at once.
    p.list->SetItemSelected(0, true);
    EXPECT_EQ(ListDeleteSelectedRow(p.page.get(), 1061, false), 1);
    // Still two messages, from the refusal and the consent: the call without confirmation asked
    // nothing.
    EXPECT_EQ(prompter.Messages().size(), 2u);
    EXPECT_EQ(p.list->GetItemText(0, 0), QStringLiteral("RAJ"));
}

TEST(ListHelpers, ExchangeTableBothWaysWithValuesAndNestedTables)
{
    CListPage p;
    CRecordTable roles(2);
    roles.SetAt(roles.AddRow(), 0, "ARCHITECT");
    // Row 0 gets a number and a nested table besides its texts, so the exchange can be followed
    // for all three kinds of content.
    p.list->SetItemData(0, 42);
    p.list->SetItemTable(0, &roles);

    CRecordTable table(3);
    // This row must disappear: saving replaces the table's rows, so 3 are expected below and not
    // 4.
    table.SetAt(table.AddRow(), 0, "OLD");
    // True copies from the list into the table, false from the table into the list, as in the
    // second exchange.
    CDataExchange save(p.page.get(), true);
    EXPECT_EQ(ListExchangeTable(p.page.get(), 1061, &save, table), 1);
    ASSERT_EQ(table.GetRowCount(), 3);
    EXPECT_EQ(table.GetAt(0, 2), "BEACH ROAD");
    EXPECT_EQ(table.GetAt(1, 1), "n");
    EXPECT_EQ(table.GetRowTag(0), 42u);
    ASSERT_TRUE(table.HasRowTable(0));
    EXPECT_EQ(table.GetRowTable(0)->GetAt(0, 0), "ARCHITECT");
    EXPECT_FALSE(table.HasRowTable(1));

    // Sorted in the table, the nested table moves with its member, and back.
    table.Sort(0);
    CDataExchange load(p.page.get(), false);
    EXPECT_EQ(ListExchangeTable(p.page.get(), 1061, &load, table), 1);
    ASSERT_EQ(p.list->GetItemCount(), 3);
    EXPECT_EQ(p.list->GetItemText(2, 0), QStringLiteral("TAN"));
    EXPECT_EQ(p.list->GetItemData(2), 42u);
    CRecordTable back;
    ASSERT_TRUE(p.list->GetItemTable(2, back));
    EXPECT_EQ(back.GetAt(0, 0), "ARCHITECT");
    EXPECT_FALSE(p.list->HasItemTable(0));

    // An empty table empties the list, an empty list the table.
    CRecordTable empty(3);
    EXPECT_EQ(ListExchangeTable(p.page.get(), 1061, &load, empty), 1);
    EXPECT_EQ(p.list->GetItemCount(), 0);
    EXPECT_EQ(ListExchangeTable(p.page.get(), 1061, &save, table), 1);
    EXPECT_EQ(table.GetRowCount(), 0);
    // Emptying removes the rows only; the table keeps its three columns and can be filled again.
    EXPECT_EQ(table.GetColumnCount(), 3);
}

// Runs what the editors queued, their deletion included.
void Settle()
{
    // processEvents() does not carry out deletions requested with deleteLater() while no event
    // loop runs, so these are sent explicitly. Several rounds are made because handling one event
    // can queue another.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// An editable list of roles with a field beside it.
struct CRolesPage {
    CRolesPage()
    {
        EnsureApplication();
        page = std::make_unique<QDialog>();
        page->setGeometry(100, 100, 420, 220);
        list = new CEditableListCtrl(page.get());
        SetDlgCtrlID(list, 1060);
        list->setGeometry(10, 10, 300, 150);
        list->InsertColumn(0, QStringLiteral("Role"), LVCFMT_LEFT, 150);
        list->InsertColumn(1, QStringLiteral("Professional No."), LVCFMT_LEFT, 100);
        // GetChoices() gives access to the list's own entries, so what is streamed in here is what
        // the combo offers.
        list->GetChoices() << QStringLiteral("ARCHITECT") << QStringLiteral("PROFESSIONAL ENGINEER")
                           << QStringLiteral("REGISTERED SURVEYOR");
        // Kind 1 opens a combo in the cell and kind 0 an edit, so roles are chosen and
        // professional numbers typed.
        list->SetColumnKind([](int column) { return column == 0 ? 1 : 0; });
        // The middle role is empty on purpose, to test a combo over a cell that matches no choice.
        // The second column gets P0, P1 and P2, which identify the rows after a deletion.
        for (const char* role : {"ARCHITECT", "", "REGISTERED SURVEYOR"}) {
            const int row = list->InsertItem(list->GetItemCount(), QString::fromLatin1(role));
            list->SetItemText(row, 1, QStringLiteral("P%1").arg(row));
        }
        other = new QLineEdit(page.get());
        other->setGeometry(320, 10, 90, 22);
        EXPECT_TRUE(ShowActive(*page));
    }

    // Sends the click to the viewport, where an item view receives its mouse events, and returns
    // the editor it opened, or null if none did. The pointer must not be used once the editor has
    // closed.
    QWidget* Click(int row, int column)
    {
        const QRect cell = list->GetSubItemRect(row, column);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        return list->GetEditor();
    }

    std::unique_ptr<QDialog> page;
    CEditableListCtrl* list;
    QLineEdit* other;
};

enum class EEnd { Escape, Enter, ClickElsewhere };

struct EditCase {
    const char* name;
    EEnd end;
    const char* expected;
};

class EditableListEditing : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditableListEditing, InPlaceEdit)
{
    const EditCase& c = GetParam();
    CRolesPage r;
    QWidget* editor = r.Click(1, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName(), QStringLiteral("4660"));
    auto* edit = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->hasFocus());
    // The caret at the start, nothing selected.
    EXPECT_EQ(edit->text(), QStringLiteral("P1"));
    EXPECT_EQ(edit->cursorPosition(), 0);
    EXPECT_FALSE(edit->hasSelectedText());
    // Moves the caret behind "P1", so typing "23" gives "P123"; without it the digits would go in
    // front.
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("23"));
    switch (c.end) {
    case EEnd::Escape:
        QTest::keyClick(edit, Qt::Key_Escape);
        break;
    case EEnd::Enter:
        QTest::keyClick(edit, Qt::Key_Return);
        break;
    case EEnd::ClickElsewhere:
        // No click is sent: moving the focus away is enough to end the edit and store its text.
        r.other->setFocus(Qt::MouseFocusReason);
        break;
    }
    // The editor closes through queued events, so the cell and GetEditor() are read only after
    // these have run.
    Settle();
    EXPECT_EQ(r.list->GetItemText(1, 1).toStdString(), c.expected);
    EXPECT_EQ(r.list->GetEditor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditableListEditing,
                         ::testing::Values(EditCase{"EscapeKeepsTheCell", EEnd::Escape, "P1"},
                                           EditCase{"EnterStores", EEnd::Enter, "P123"},
                                           EditCase{"ClickElsewhereStores", EEnd::ClickElsewhere, "P123"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EditableList, ComboColumnChoosesFromThePagesChoices)
{
    CRolesPage r;
    auto* combo = qobject_cast<QComboBox*>(r.Click(0, 0));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->objectName(), QStringLiteral("4661"));
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("ARCHITECT"));
    // The drop-down opens by itself.
    EXPECT_TRUE(ProcessEventsUntil([&] { return combo->view()->isVisible(); }, 2000));
    // A selection the program moves is no choice of the user's: closing the
    // drop-down then keeps the cell (the choices by hand are below).
    combo->setCurrentIndex(2);
    combo->hidePopup();
    Settle();
    EXPECT_EQ(r.list->GetItemText(0, 0), QStringLiteral("ARCHITECT"));
    EXPECT_EQ(r.list->GetEditor(), nullptr);

    // Closed without a choice over an empty cell: the cell stays empty.
    combo = qobject_cast<QComboBox*>(r.Click(1, 0));
    ASSERT_NE(combo, nullptr);
    // The empty cell matches no entry, so none is current, and closing the drop-down must not
    // store the first one.
    EXPECT_EQ(combo->currentIndex(), -1);
    combo->hidePopup();
    Settle();
    EXPECT_EQ(r.list->GetItemText(1, 0), QString());

    // Esc in the combo leaves the cell as it was.
    combo = qobject_cast<QComboBox*>(r.Click(2, 0));
    ASSERT_NE(combo, nullptr);
    // Moves to another entry first, so that an Esc which stored the selection would be noticed.
    combo->setCurrentIndex(0);
    QTest::keyClick(combo, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(r.list->GetItemText(2, 0), QStringLiteral("REGISTERED SURVEYOR"));
}

// The role combo driven by hand: a click on the cell opens the drop-down, and
// the choice is made with the mouse or the keys, or not made. Every cell holds
// an older code under Qt::UserRole; a choice brings its entry's code, or no
// code when the page gave that entry none (the first nCodes entries have one).
enum class EHand { ClickEntry, DownDownEnter, ClickOutside, Escape };

struct HandCase {
    const char* name;
    EHand hand;
    int row;
    int nCodes;
    const char* text;  // the cell's text afterwards
    const char* code;  // its Qt::UserRole afterwards
};

class EditableListByHand : public ::testing::TestWithParam<HandCase> {};

TEST_P(EditableListByHand, RoleComboStoresOnlyAChoiceMade)
{
    const HandCase& c = GetParam();
    CRolesPage r;
    const QVariantList codes = {QStringLiteral("ARCH"), QStringLiteral("PE"), QStringLiteral("RS")};
    // Gives codes to the first nCodes entries only: with 2, ARCHITECT and PROFESSIONAL ENGINEER
    // have one and REGISTERED SURVEYOR has none; with 0, no entry has.
    r.list->GetChoiceData() = codes.mid(0, c.nCodes);
    for (int row = 0; row < r.list->GetItemCount(); ++row)
        r.list->topLevelItem(row)->setData(0, Qt::UserRole, QStringLiteral("OLD"));

    ASSERT_TRUE(hands::ClickCell(r.list, c.row, 0));
    auto* combo = qobject_cast<QComboBox*>(r.list->GetEditor());
    ASSERT_NE(combo, nullptr);
    // The keys and clicks that follow are meant for the drop-down, so it must be open before they
    // are sent.
    ASSERT_TRUE(hands::WaitFor([&] { return combo->view()->isVisible(); }, 3000));
    switch (c.hand) {
    case EHand::ClickEntry:
        ASSERT_TRUE(hands::ClickEntry(combo->view(), QStringLiteral("PROFESSIONAL ENGINEER")));
        break;
    case EHand::DownDownEnter:
        // From ARCHITECT at index 0, two steps down reach REGISTERED SURVEYOR at index 2, and
        // Enter chooses it.
        hands::Key(Qt::Key_Down);
        hands::Key(Qt::Key_Down);
        hands::Key(Qt::Key_Return);
        break;
    case EHand::ClickOutside:
        // Moves the highlight before closing, to show that a highlighted entry is not yet a
        // choice. The Escape case does the same.
        hands::Key(Qt::Key_Down);
        hands::Click(r.other);
        break;
    case EHand::Escape:
        hands::Key(Qt::Key_Down);
        hands::Key(Qt::Key_Escape);
        break;
    }
    EXPECT_TRUE(hands::WaitFor([&] { return r.list->GetEditor() == nullptr; }, 3000));
    EXPECT_EQ(r.list->GetItemText(c.row, 0).toStdString(), c.text);
    // Missing data converts to an empty string, so an expected "" means that the old code was
    // removed with the old text.
    EXPECT_EQ(r.list->topLevelItem(c.row)->data(0, Qt::UserRole).toString().toStdString(), c.code);
    // The other rows are as they were.
    EXPECT_EQ(r.list->GetItemText((c.row + 1) % 3, 0).isEmpty(), (c.row + 1) % 3 == 1);
    // After a click outside, the focus belongs to the field that was clicked, so that case is left
    // out.
    if (c.hand != EHand::ClickOutside) {
        // The keys go to the list again.
        EXPECT_EQ(hands::KeyboardWidget(), r.list);
    }
}

// Where a choice is made, "OLD" must give way to the entry's code or to none; where none is made,
// both the text and "OLD" must remain, even in the empty cell of row 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditableListByHand,
    ::testing::Values(
        HandCase{"ClickOnAnEntryStoresIt", EHand::ClickEntry, 1, 3, "PROFESSIONAL ENGINEER", "PE"},
        HandCase{"ClickOnAnEntryWithoutCodesTakesNoCode", EHand::ClickEntry, 0, 0, "PROFESSIONAL ENGINEER", ""},
        HandCase{"DownDownEnterStoresTheEntry", EHand::DownDownEnter, 0, 3, "REGISTERED SURVEYOR", "RS"},
        HandCase{"DownDownEnterOnAnEntryWithoutItsCodeTakesNoCode", EHand::DownDownEnter, 0, 2,
                 "REGISTERED SURVEYOR", ""},
        HandCase{"ClosedByAClickOutsideKeepsTheCell", EHand::ClickOutside, 2, 3, "REGISTERED SURVEYOR", "OLD"},
        HandCase{"ClosedByAClickOutsideKeepsAnEmptyCell", EHand::ClickOutside, 1, 3, "", "OLD"},
        HandCase{"EscapeKeepsTheCell", EHand::Escape, 0, 3, "ARCHITECT", "OLD"}),
    [](const auto& info) { return std::string(info.param.name); });

// The in-place edit by hand: a click on the cell opens it with the caret at
// the start; Enter, a click on another field or on another cell of the list
// stores what was typed, Esc leaves the cell.
enum class EEditEnd { Enter, ClickOnAnotherField, ClickOnAnotherCell, Escape };

struct EditHandCase {
    const char* name;
    EEditEnd end;
    const char* expected;
};

class EditableListEditByHand : public ::testing::TestWithParam<EditHandCase> {};

TEST_P(EditableListEditByHand, TypedTextIsStoredUnlessEscaped)
{
    const EditHandCase& c = GetParam();
    CRolesPage r;
    ASSERT_TRUE(hands::ClickCell(r.list, 1, 1));
    auto* edit = qobject_cast<QLineEdit*>(r.list->GetEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(hands::KeyboardWidget(), edit);
    // The caret is not moved here, so the digits go in front of "P1" and the stored text is
    // "23P1".
    hands::Type(QStringLiteral("23"));
    switch (c.end) {
    case EEditEnd::Enter:
        hands::Key(Qt::Key_Return);
        break;
    case EEditEnd::ClickOnAnotherField:
        hands::Click(r.other);
        EXPECT_EQ(hands::KeyboardWidget(), r.other);
        break;
    case EEditEnd::ClickOnAnotherCell:
        ASSERT_TRUE(hands::ClickCell(r.list, 2, 1));
        EXPECT_NE(r.list->GetEditor(), nullptr) << "the other cell's edit opens";
        // The click stored the first cell and opened an edit in row 2. That one must be closed
        // too, or the wait for no editor below would fail; Esc leaves its "P2" unchanged.
        hands::Key(Qt::Key_Escape);
        break;
    case EEditEnd::Escape:
        hands::Key(Qt::Key_Escape);
        break;
    }
    EXPECT_TRUE(hands::WaitFor([&] { return r.list->GetEditor() == nullptr; }, 3000));
    EXPECT_EQ(r.list->GetItemText(1, 1).toStdString(), c.expected);
    EXPECT_EQ(r.list->GetItemText(2, 1), QStringLiteral("P2"));
}

INSTANTIATE_TEST_SUITE_P(Cases, EditableListEditByHand,
                         ::testing::Values(EditHandCase{"EnterStores", EEditEnd::Enter, "23P1"},
                                           EditHandCase{"ClickOnAnotherFieldStores", EEditEnd::ClickOnAnotherField,
                                                        "23P1"},
                                           EditHandCase{"ClickOnAnotherCellStores", EEditEnd::ClickOnAnotherCell,
                                                        "23P1"},
                                           EditHandCase{"EscapeKeepsTheCell", EEditEnd::Escape, "P1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EditableList, DeleteRemovesTheMarkedRowAndBlankAreaOpensNothing)
{
    CRolesPage r;
    r.list->setFocus();
    // Delete acts on the current row, so row 1 is made current first; P2 then moves up into its
    // place.
    r.list->setCurrentItem(r.list->topLevelItem(1));
    QTest::keyClick(r.list, Qt::Key_Delete);
    ASSERT_EQ(r.list->GetItemCount(), 2);
    EXPECT_EQ(r.list->GetItemText(1, 1), QStringLiteral("P2"));

    const QRect last = r.list->GetSubItemRect(1, 1);
    // Sixty pixels below the centre of the last row lies in the empty part of the list, where a
    // click meets no cell.
    QTest::mouseClick(r.list->viewport(), Qt::LeftButton, Qt::NoModifier, last.center() + QPoint(0, 60));
    EXPECT_EQ(r.list->GetEditor(), nullptr);
}

TEST(EditableList, LongTextWidensTheEditUpToTheListsEdge)
{
    CRolesPage r;
    auto* edit = qobject_cast<QLineEdit*>(r.Click(0, 1));
    ASSERT_NE(edit, nullptr);
    // The width before typing is the measure: forty digits must widen the edit, but not beyond the
    // right edge of the viewport.
    const int start = edit->width();
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("1234567890123456789012345678901234567890"));
    EXPECT_GT(edit->width(), start);
    EXPECT_LE(edit->x() + edit->width(), r.list->viewport()->width());
}

}  // namespace
