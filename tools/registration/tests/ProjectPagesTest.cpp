// The project pages under the offscreen platform, over a fresh application
// folder's code tables: the record-list editing of the land lots and address
// pages, the site description page's road list, and what the main dialog asks
// of the project information page before and after its window exists.
#include "DropListCombo.h"
#include "FilterEdit.h"
#include "HoverIconButton.h"
#include "InfoTipWnd.h"
#include "ListCtrl.h"
#include "RegistrationTestSupport.h"
#include "SortListCtrl.h"
#include "XLVSdk.h"
#include "XmlDoc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace brevant_test;

namespace {

// A wrong id and a control of another class both end as null from qobject_cast, and the failure
// names the id. The check is EXPECT because ASSERT cannot be used in a function that returns a
// value. The test goes on after it, and callers use the result at once, so an id must match its
// control's type.
template <class T>
T* Item(QWidget* page, int id)
{
    auto* control = qobject_cast<T*>(GetDlgItem(page, id));
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

// One record page as the tests drive it: its place, how its fields are filled
// and read, and records that show its rules.
struct CRecordPageCase {
    // Becomes the suffix of the test name, so it may hold only characters googletest accepts
    // there: letters, digits and underscores.
    const char* name;
    int nNested;
    // A function rather than a reference, because this table is static while the dialog owning the
    // pages is built anew for each test. It is called with the current dialog's page.
    CProjectRecordPage& (*page)(CPropPageProjectInfo&);
    void (*fill)(CProjectRecordPage&, const CRecordRow&);
    // Rows hold the shown columns in list order, without the code. The tests take the number of
    // shown columns from the size of this one, so it must be complete.
    CRecordRow first;
    CRecordRow second;
    // Equal to `first` in what the duplicate check compares.
    CRecordRow sameAsFirst;
    // This column and nEditControl must name the same field. For land lots column 2 is edit 1015,
    // for addresses column 5 is edit 1023, as the fill functions place them. The tests write
    // digits into it, so it has to be a field that accepts them.
    int nEditColumn;  // a column the tests change in an edit
    int nEditControl;
    // The whole text expected when nothing is filled in, one line per finding. nEmptyFocus is the
    // control of the first line, since focus goes there.
    const char* emptyMessage;
    int nEmptyFocus;
    // The code `first` is stored with, in the column after the shown ones.
    const char* firstCode;
};

void FillLandLot(CProjectRecordPage& page, const CRecordRow& row)
{
    // The entry is picked by its text. findText gives -1 for a text the combo lacks, which leaves
    // the combo without a selection, so rows must use descriptions from the code table.
    auto* combo = Item<QComboBox>(&page, 1018);
    combo->setCurrentIndex(combo->findText(QString::fromStdString(row[0])));
    Item<QLineEdit>(&page, 1013)->setText(QString::fromStdString(row[1]));
    Item<QLineEdit>(&page, 1015)->setText(QString::fromStdString(row[2]));
    Item<QCheckBox>(&page, 1016)->setChecked(row[3] == "Y");
}

void FillAddress(CProjectRecordPage& page, const CRecordRow& row)
{
    // Edit ids by column. The 0 at index 4 only keeps the positions aligned: column 4 is the road,
    // which is a combo and is set below, so the loop skips it.
    const int edits[] = {1014, 1052, 1017, 1022, 0, 1023};
    for (int column : {0, 1, 2, 3, 5})
        Item<QLineEdit>(&page, edits[column])->setText(QString::fromStdString(row[static_cast<std::size_t>(column)]));
    auto* road = Item<CDropListCombo>(&page, 1024);
    if (row[4].empty())
        road->SetCurSel(-1);
    else
        road->SelectString(0, row[4].c_str());
}

// For land lots sameAsFirst shares only "MUKIM 05" and lot "345" with first, while columns 1 and 3
// differ, so the duplicate check must compare columns 0 and 2 alone. The address record repeats
// all six columns. Each second record leaves some columns empty, which shows that those are
// optional.
const CRecordPageCase kRecordPages[] = {
    {"LandLots", CPropPageProjectInfo::PAGE_MUKIM_TS,
     [](CPropPageProjectInfo& info) -> CProjectRecordPage& { return info.m_mukimTS; }, FillLandLot,
     {"MUKIM 05", "12", "345", "Y"}, {"MUKIM 1", "", "77", "N"}, {"MUKIM 05", "99", "345", "N"}, 2, 1015,
     "Mukim/ TS is mandatory\nLot number is mandatory\n", 1018, "05"},
    {"Address", CPropPageProjectInfo::PAGE_ADDRESS,
     [](CPropPageProjectInfo& info) -> CProjectRecordPage& { return info.m_address; }, FillAddress,
     {"TOWER A", "10", "5", "12", "MAIN ROAD", "238801"}, {"", "22", "", "", "BEACH ROAD", "111111"},
     {"TOWER A", "10", "5", "12", "MAIN ROAD", "238801"}, 5, 1023,
     "Road name is mandatory\nPostal code is mandatory\n", 1024, "R01"},
};

// Runs each test once per entry of kRecordPages. The helpers hide which page is under test, so the
// test bodies speak only in rows of shown columns that can be compared with the records of the
// case.
class ProjectRecordPages : public ::testing::TestWithParam<CRecordPageCase>, protected CShownProjectPages {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running. The focus checks mean nothing
        // unless the window is active, and the field helpers need the controls of a created page.
        ASSERT_TRUE(m_bActive);
        ShowNested(GetParam().nNested);
        ASSERT_TRUE(Page().IsWindowCreated());
        // Drops whatever was asked while the pages came up, so that message counts in the tests
        // start at zero.
        m_tables.m_prompter.Clear();
    }
    // Looked up on each call and not kept, because the view-only test replaces m_dialog halfway
    // and a stored reference would then dangle.
    CProjectRecordPage& Page() { return GetParam().page(m_dialog->m_info); }
    void Fill(const CRecordRow& row) { GetParam().fill(Page(), row); }
    CSortListCtrl& List() { return *Page().GetList(); }
    // The shown columns; the code column after them is never shown.
    int CodeColumn() const { return static_cast<int>(GetParam().first.size()); }
    // Stops before the code column, so the result has the same size as the records of the case and
    // can be compared with them directly.
    CRecordRow ListRow(int nRow)
    {
        CRecordRow row;
        for (int c = 0; c < CodeColumn(); ++c)
            row.push_back(List().GetItemText(nRow, c).toStdString());
        return row;
    }
    CRecordRow TableRow(int nRow)
    {
        const CRecordTable& table = Table();
        CRecordRow row;
        for (int c = 0; c < CodeColumn(); ++c)
            row.push_back(table.GetAt(nRow, c));
        return row;
    }
    // The branch is needed because m_table is reached through the concrete page members and not
    // through the base class that Page() returns.
    const CRecordTable& Table()
    {
        CPropPageProjectInfo& info = m_dialog->m_info;
        return GetParam().nNested == CPropPageProjectInfo::PAGE_MUKIM_TS ? info.m_mukimTS.m_table : info.m_address.m_table;
    }
    // The fields as Update would store them.
    CRecordRow Fields()
    {
        // The order here has to mirror the fill functions, so that Fill(row) followed by Fields()
        // gives the same row back. In the address row the road combo 1024 comes fifth, before the
        // postal code edit 1023.
        CRecordRow row;
        if (GetParam().nNested == CPropPageProjectInfo::PAGE_MUKIM_TS) {
            row = {Item<QComboBox>(&Page(), 1018)->currentText().toStdString(),
                   Item<QLineEdit>(&Page(), 1013)->text().toStdString(),
                   Item<QLineEdit>(&Page(), 1015)->text().toStdString(),
                   Item<QCheckBox>(&Page(), 1016)->isChecked() ? "Y" : "N"};
        } else {
            row = {Item<QLineEdit>(&Page(), 1014)->text().toStdString(),
                   Item<QLineEdit>(&Page(), 1052)->text().toStdString(),
                   Item<QLineEdit>(&Page(), 1017)->text().toStdString(),
                   Item<QLineEdit>(&Page(), 1022)->text().toStdString(),
                   Item<QComboBox>(&Page(), 1024)->currentText().toStdString(),
                   Item<QLineEdit>(&Page(), 1023)->text().toStdString()};
        }
        return row;
    }
    CRecordRow EmptyFields()
    {
        // Starts with empty strings for the shown columns. The land lots row then gets "N" in
        // column 3, because a cleared check box reads as "N" and not as an empty text.
        CRecordRow row(GetParam().first.size());
        if (GetParam().nNested == CPropPageProjectInfo::PAGE_MUKIM_TS)
            row[3] = "N";
        return row;
    }
    // Stores the row as a new record.
    void Add(const CRecordRow& row)
    {
        Fill(row);
        // The handler is called directly. When it refuses the row, the fields keep their contents
        // and the list does not grow, which the duplicate test relies on.
        Page().OnSaveAsNew();
    }
    // Changes one field of the fields shown.
    void EditField(const std::string& text)
    {
        Item<QLineEdit>(&Page(), GetParam().nEditControl)->setText(QString::fromStdString(text));
    }
    CHoverIconButton& UpdateButton() { return *Page().GetUpdateButton(); }
};

// The lambda turns the case name into the suffix, giving names such as
// BothPages/ProjectRecordPages.<test>/LandLots.
INSTANTIATE_TEST_SUITE_P(BothPages, ProjectRecordPages, ::testing::ValuesIn(kRecordPages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ProjectRecordPages, SaveAsNewAddsAndUpdateOverwritesTheEditedRow)
{
    const CRecordPageCase& c = GetParam();
    EXPECT_EQ(UpdateButton().text(), QStringLiteral("Update"));
    EXPECT_FALSE(UpdateButton().isEnabled()) << "no row is edited";

    Add(c.first);
    Add(c.second);
    ASSERT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(ListRow(0), c.first);
    EXPECT_EQ(ListRow(1), c.second);
    // The row keeps the code of the entry chosen, in a column never shown.
    EXPECT_EQ(List().GetItemText(0, CodeColumn()).toStdString(), c.firstCode);
    EXPECT_EQ(List().GetColumnCount(), CodeColumn() + 1);
    EXPECT_EQ(List().GetColumnWidth(CodeColumn()), 0);
    EXPECT_EQ(Fields(), EmptyFields()) << "stored fields are cleared";
    // The table follows the list at once, so the main dialog counts right.
    EXPECT_EQ(Table().GetRowCount(), 2);
    // ListRow reads the control and TableRow the data behind it. Both are checked because a save
    // has to reach the two of them without a separate UpdateData call.
    EXPECT_EQ(TableRow(1), c.second);
    EXPECT_TRUE(m_tables.m_prompter.Messages().empty());

    // Clicking a row loads it into the fields and makes it the edited row. That is what enables
    // Update, which had no row to write to before.
    ClickRow(&List(), 0);
    EXPECT_EQ(Fields(), c.first);
    EXPECT_EQ(Page().GetEditedRow(), 0);
    EXPECT_EQ(UpdateButton().text(), QStringLiteral("Update"));
    EXPECT_TRUE(UpdateButton().isEnabled());
    // Starts as black, so a GetColor that wrote nothing would fail the comparison with blue.
    COLORREF color = 0;
    UpdateButton().GetColor(CHoverIconButton::BTNST_COLOR_FG_OUT, &color);
    EXPECT_EQ(color, RGB(0, 0, 255));

    EditField("999999");
    UpdateButton().click();
    // The expected row is the old one with a single column replaced, for land lots {"MUKIM 05",
    // "12", "999999", "Y"}. This also shows that Update writes the other columns back unchanged.
    CRecordRow changed = c.first;
    changed[static_cast<std::size_t>(c.nEditColumn)] = "999999";
    EXPECT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(ListRow(0), changed);
    EXPECT_EQ(TableRow(0), changed);
    // -1 stands for no edited row. Update ends the edit, so the button is disabled again until
    // another row is clicked.
    EXPECT_EQ(Page().GetEditedRow(), -1);
    EXPECT_FALSE(UpdateButton().isEnabled());

    // Save as New on a loaded row adds a copy once it differs from it.
    ClickRow(&List(), 1);
    EditField("222222");
    Page().OnSaveAsNew();
    EXPECT_EQ(List().GetItemCount(), 3);
    EXPECT_EQ(ListRow(1), c.second) << "the loaded row stays as it was";
    // The streamed text is evaluated only when the check fails, so front() is not reached while
    // the list of messages is empty.
    EXPECT_TRUE(m_tables.m_prompter.Messages().empty()) << m_tables.m_prompter.Texts().front();
}

TEST_P(ProjectRecordPages, ChecksListEveryFindingAndFocusTheFirst)
{
    const CRecordPageCase& c = GetParam();
    Page().OnSaveAsNew();
    // Two findings must arrive in one message box, not in two.
    ASSERT_EQ(m_tables.m_prompter.Messages().size(), 1u);
    const CScriptedPrompter::Message& empty = m_tables.m_prompter.Messages()[0];
    EXPECT_EQ(empty.text, c.emptyMessage);
    EXPECT_EQ(empty.caption, "Input Error");
    EXPECT_EQ(empty.type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(GetDlgCtrlID(QApplication::focusWidget()), c.nEmptyFocus);
    EXPECT_EQ(List().GetItemCount(), 0);

    Add(c.first);
    // Removes the message of the empty save above, so the count of one below belongs to the
    // duplicate alone.
    m_tables.m_prompter.Clear();
    Add(c.sameAsFirst);
    ASSERT_EQ(m_tables.m_prompter.Messages().size(), 1u);
    // The record number counts from one: the row it collides with is row 0 of the list.
    EXPECT_EQ(m_tables.m_prompter.Messages()[0].text,
              "Record number: 1\nDuplicate record detected. Please verify data\n");
    EXPECT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(Fields(), c.sameAsFirst) << "refused fields stay for correction";

    // The edited row itself is no duplicate: Update keeps it.
    Page().OnReset();
    ClickRow(&List(), 0);
    // Refused input still stands in the fields as unsaved, so the reset may have asked about it.
    // Clearing here lets the empty check below speak for Update alone.
    m_tables.m_prompter.Clear();
    // The unchanged fields equal row 0, so a duplicate check that did not leave out the edited row
    // would find the record colliding with itself.
    UpdateButton().click();
    EXPECT_TRUE(m_tables.m_prompter.Messages().empty());
    EXPECT_EQ(List().GetItemCount(), 1);
}

TEST_P(ProjectRecordPages, UnsavedInputIsAskedAboutBeforeAnotherRowLoads)
{
    const CRecordPageCase& c = GetParam();
    Add(c.first);
    Add(c.second);
    ClickRow(&List(), 0);
    EditField("555");
    // CheckFields turns false as soon as the fields differ from the row they were loaded from.
    // Here only one field was changed, to "555".
    EXPECT_FALSE(Page().CheckFields(true, false));

    // The answer has to be queued before the click, because the question is asked and answered
    // inside it.
    m_tables.m_prompter.Answer(IDNO);
    ClickRow(&List(), 1);
    ASSERT_EQ(m_tables.m_prompter.Messages().size(), 1u);
    EXPECT_EQ(m_tables.m_prompter.Messages()[0].text, "Data has been edited.\nDo you want to discard changes?");
    EXPECT_EQ(m_tables.m_prompter.Messages()[0].caption, "Alert");
    EXPECT_EQ(m_tables.m_prompter.Messages()[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(Page().GetEditedRow(), 0) << "No keeps the input and loads nothing";
    EXPECT_EQ(Item<QLineEdit>(&Page(), c.nEditControl)->text(), QStringLiteral("555"));
    EXPECT_EQ(UpdateButton().text(), QStringLiteral("Update"));

    m_tables.m_prompter.Answer(IDYES);
    ClickRow(&List(), 1);
    EXPECT_EQ(Page().GetEditedRow(), 1);
    EXPECT_EQ(Fields(), c.second);
    EXPECT_EQ(ListRow(0), c.first) << "the discarded input changed nothing";

    // Reset asks the same way and empties the fields on Yes.
    EditField("555");
    m_tables.m_prompter.Answer(IDYES);
    Page().OnReset();
    EXPECT_EQ(Fields(), EmptyFields());
    // After the reset there is neither an edited row nor input, which is the state in which
    // CheckFields passes again.
    EXPECT_EQ(Page().GetEditedRow(), -1);
    EXPECT_TRUE(Page().CheckFields(true, false));
    // New input without an edited row is unsaved input too.
    Fill(c.second);
    // These values already exist as row 1, but with no edited row to compare against, filled
    // fields count as input that would be lost.
    EXPECT_FALSE(Page().CheckFields(true, false));
}

TEST_P(ProjectRecordPages, DeleteKeepsTheFieldsBoundToTheirRecord)
{
    const CRecordPageCase& c = GetParam();
    // Differs from the second record in the edited column only, which is enough to get past the
    // duplicate check. For land lots it is {"MUKIM 1", "", "333333", "N"}.
    CRecordRow third = c.second;
    third[static_cast<std::size_t>(c.nEditColumn)] = "333333";
    Add(c.first);
    Add(c.second);
    Add(third);
    ClickRow(&List(), 2);
    ASSERT_EQ(Page().GetEditedRow(), 2);

    // No row selected but the edited one: select the first and delete it.
    List().SetItemSelected(0, true);
    m_tables.m_prompter.Answer(IDNO);
    Page().OnDelete();
    EXPECT_EQ(m_tables.m_prompter.Messages().back().text, "Confirm delete selected record?");
    EXPECT_EQ(m_tables.m_prompter.Messages().back().caption, "Message");
    EXPECT_EQ(List().GetItemCount(), 3) << "No deletes nothing";

    // Selected again so that this attempt does not depend on what the refused one left selected.
    List().SetItemSelected(0, true);
    m_tables.m_prompter.Answer(IDYES);
    Page().OnDelete();
    ASSERT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(Table().GetRowCount(), 2);
    // The rows were first, second, third at 0, 1, 2. Removing row 0 puts third at 1. If the edited
    // index stayed at 2, the Update below would aim past the end of a list of two rows.
    EXPECT_EQ(Page().GetEditedRow(), 1) << "the edited row moved up with its record";
    EditField("444444");
    UpdateButton().click();
    CRecordRow updated = third;
    updated[static_cast<std::size_t>(c.nEditColumn)] = "444444";
    EXPECT_EQ(ListRow(1), updated);
    EXPECT_EQ(ListRow(0), c.second);

    // Deleting the edited row empties the fields.
    ClickRow(&List(), 0);
    m_tables.m_prompter.Answer(IDYES);
    Page().OnDelete();
    EXPECT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(Page().GetEditedRow(), -1);
    EXPECT_EQ(Fields(), EmptyFields());
    EXPECT_FALSE(UpdateButton().isEnabled());

    // Without a selected row Delete does nothing.
    List().clearSelection();
    // Earlier questions are still recorded, so the count is compared before and after instead of
    // being expected to be zero.
    const std::size_t asked = m_tables.m_prompter.Messages().size();
    Page().OnDelete();
    EXPECT_EQ(m_tables.m_prompter.Messages().size(), asked);
    EXPECT_EQ(List().GetItemCount(), 1);
}

TEST_P(ProjectRecordPages, ViewOnlyShowsRowsButChangesNothing)
{
    const CRecordPageCase& c = GetParam();
    // The fixture has already built and shown a dialog in normal mode. It is destroyed first, so
    // that the new one is constructed and shown entirely within the view-only scope.
    m_dialog.reset();
    const CViewOnlyScope viewOnly(true);
    m_dialog = std::make_unique<CProjectHostDialog>(&m_tables.m_roads);
    CProjectRecordPage& page = GetParam().page(m_dialog->m_info);
    // Rows go straight into the table, since the page's own way to add them is what this mode
    // turns off. This happens before show(), so the list picks them up when the window is created.
    // The cast is allowed because m_table itself is not a const object.
    CRecordTable& table = const_cast<CRecordTable&>(Table());
    for (const CRecordRow& row : {c.first, c.second}) {
        const int r = table.AddRow();
        for (std::size_t col = 0; col < row.size(); ++col)
            table.SetAt(r, static_cast<int>(col), row[col]);
    }
    m_dialog->show();
    ShowNested(c.nNested);
    ASSERT_EQ(page.GetList()->GetItemCount(), 2);
    EXPECT_FALSE(page.GetUpdateButton()->isEnabled());
    for (int id : {1010, 1011, 1067})
        EXPECT_FALSE(GetDlgItem(&page, id)->isEnabled()) << id;
    EXPECT_TRUE(Item<QLineEdit>(&page, c.nEditControl)->isReadOnly());

    ClickRow(page.GetList(), 1);
    EXPECT_EQ(Fields(), c.second) << "a row can be looked at";
    // The caption differs from the normal mode, where a loaded row leaves it at "Update". The
    // button stays disabled all the same, so the caption does not tell whether the row can be
    // changed.
    EXPECT_EQ(page.GetUpdateButton()->text(), QStringLiteral("Modify"));
    EXPECT_FALSE(page.GetUpdateButton()->isEnabled());
    ClickRow(page.GetList(), 0);
    EXPECT_EQ(Fields(), c.first);
    EXPECT_TRUE(m_tables.m_prompter.Messages().empty());
}

// ---- the land lots page alone

class ProjectLandLots : public ::testing::Test, protected CShownProjectPages {
protected:
    // Returns the concrete type, which gives the tests m_table. They never call ShowNested, so
    // they rely on this page already having its window once the dialog is shown.
    CPropPageProjectMukimTS& Page() { return m_dialog->m_info.m_mukimTS; }
};

TEST_F(ProjectLandLots, ARowComesBackWithItsOwnMukimTS)
{
    ASSERT_TRUE(m_bActive);
    auto* combo = Item<QComboBox>(&Page(), 1018);
    // "MUKIM 1" is the beginning of "MUKIM 10", which sorts after it.
    ASSERT_GE(combo->findText(QStringLiteral("MUKIM 10")), 0);
    // The rows carry a description but no code, so a click has to find the combo entry by text.
    // The lot numbers "1", "2" and "3" keep the rows apart.
    for (const char* mukim : {"MUKIM 1", "MUKIM 10", "mukim 05"}) {
        const int row = Page().m_table.AddRow();
        Page().m_table.SetAt(row, 0, mukim);
        Page().m_table.SetAt(row, 2, std::to_string(row + 1));
        Page().m_table.SetAt(row, 3, "N");
    }
    // Writes the table into the list. Rows added directly to m_table would otherwise not be there
    // to click.
    Page().UpdateData(false);
    ClickRow(Page().GetList(), 0);
    EXPECT_EQ(combo->currentText(), QStringLiteral("MUKIM 1"));
    ClickRow(Page().GetList(), 1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("MUKIM 10"));
    ClickRow(Page().GetList(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("MUKIM 05")) << "a description is found in any case";
    EXPECT_TRUE(m_tables.m_prompter.Messages().empty());
}

TEST_F(ProjectLandLots, ALoadedTextLongerThanItsEditIsShownWholeAndRefused)
{
    ASSERT_TRUE(m_bActive);
    const int row = Page().m_table.AddRow();
    // The lot number in column 2 has 14 characters where its edit takes 10, which loaded data can
    // have although typing could not produce it.
    for (int c = 0; c < 4; ++c)
        Page().m_table.SetAt(row, c, std::vector<std::string>{"MUKIM 05", "", "12345678901234", "N"}[c]);
    Page().UpdateData(false);
    ClickRow(Page().GetList(), 0);
    // A QLineEdit with a maximum length of 10 cuts a text given to setText, and would show
    // "1234567890". The page has to show all 14 characters, or a later Update would store the
    // shortened number unnoticed.
    EXPECT_EQ(Item<QLineEdit>(&Page(), 1015)->text(), QStringLiteral("12345678901234"));
    Page().GetUpdateButton()->click();
    ASSERT_FALSE(m_tables.m_prompter.Messages().empty());
    EXPECT_EQ(m_tables.m_prompter.Messages().back().text, "Lot Number: Please enter no more than 10 characters.\n");
    EXPECT_EQ(Page().m_table.GetAt(0, 2), "12345678901234") << "nothing was cut";
}

// ---- the site description page

class ProjectSiteDesc : public ::testing::Test, protected CShownProjectPages {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bActive);
        ShowNested(CPropPageProjectInfo::PAGE_SITE_DESC);
        m_tables.m_prompter.Clear();
    }
    CPropPageProjectSiteDesc& Page() { return m_dialog->m_info.m_siteDesc; }
    CListCtrl& List() { return *Item<CListCtrl>(&Page(), 1059); }
    // ASSERT_GE returns from this helper only, before the button is clicked. An unknown road is
    // thus reported and not added, and the test goes on.
    void Add(const char* road)
    {
        auto* combo = Item<CDropListCombo>(&Page(), 1024);
        if (*road == '\0')
            combo->SetCurSel(-1);
        else
            ASSERT_GE(combo->SelectString(0, road), 0) << road;
        Item<QAbstractButton>(&Page(), 1026)->click();
    }
    // Gives an empty text when nothing was asked. Messages pile up until Clear, so after an
    // accepted road this still returns the older one.
    std::string LastMessage()
    {
        return m_tables.m_prompter.Messages().empty() ? std::string() : m_tables.m_prompter.Messages().back().text;
    }
};

TEST_F(ProjectSiteDesc, FourRoadsAtMostAndEachOnce)
{
    for (const char* road : {"MAIN ROAD", "BEACH ROAD", "NORTH ROAD"})
        Add(road);
    // Refused while three roads are listed, so this is the duplicate rule and not the limit. The
    // later count of 4 shows that neither this nor the empty attempt was added.
    Add("BEACH ROAD");
    EXPECT_EQ(LastMessage(), "Duplicate road selected.\n");
    EXPECT_EQ(m_tables.m_prompter.Messages().back().caption, "Input error");
    EXPECT_EQ(m_tables.m_prompter.Messages().back().type, MB_OK | MB_ICONSTOP);
    Add("");
    EXPECT_EQ(LastMessage(), "Road Name is mandatory. \n");
    Add("SOUTH ROAD");
    EXPECT_EQ(List().GetItemCount(), 4);
    EXPECT_EQ(Page().GetRoadCount(), 4) << "the table follows the list";
    EXPECT_EQ(Item<QComboBox>(&Page(), 1024)->currentIndex(), -1) << "an added road leaves the combo";
    Add("EAST ROAD");
    EXPECT_EQ(LastMessage(), "Maximum 4 road names.\n");
    // Breaks both rules at once: no road is chosen and the list is full. The findings share one
    // message, the mandatory one first.
    Add("");
    EXPECT_EQ(LastMessage(), "Road Name is mandatory. \nMaximum 4 road names.\n");
    EXPECT_EQ(List().GetItemCount(), 4);

    List().SetItemSelected(0, true);
    m_tables.m_prompter.Answer(IDYES);
    Item<QAbstractButton>(&Page(), 1011)->click();
    EXPECT_EQ(LastMessage(), "Confirm delete selected record?");
    EXPECT_EQ(Page().GetRoadCount(), 3);
    m_tables.m_prompter.Clear();
    Add("EAST ROAD");
    EXPECT_TRUE(m_tables.m_prompter.Messages().empty());
    // Deleting row 0 left BEACH, NORTH and SOUTH at 0 to 2, so the new road lands at index 3. The
    // limit follows the present count, not the number of roads ever added.
    EXPECT_EQ(List().GetItemText(3, 0), QStringLiteral("EAST ROAD"));
}

TEST_F(ProjectSiteDesc, FiveLoadedRoadsStayAndAFifthIsRefused)
{
    CXmlDocument* doc = CreateXMLDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->LoadMemory("<profile><site_descr>PLOT BESIDE CANAL</site_descr><road_group>"
                                "<road>R01</road><road>R02</road><road>R03</road><road>R04</road><road>R05</road>"
                                "</road_group></profile>",
                                CXmlDocument::kDropBlanks, "test"));
    // The page is already shown, so loading has to refresh the controls as well as the table. The
    // limit of four applies to adding: five loaded roads are all kept.
    Page().LoadFromXml(doc, doc->Root());
    EXPECT_EQ(Page().GetRoadCount(), 5);
    EXPECT_EQ(List().GetItemCount(), 5) << "a shown page shows what it loaded";
    EXPECT_EQ(Item<QPlainTextEdit>(&Page(), 1030)->toPlainText(), QStringLiteral("PLOT BESIDE CANAL"));
    Add("EAST ROAD");
    EXPECT_EQ(LastMessage(), "Maximum 4 road names.\n");
    EXPECT_EQ(Page().GetRoadCount(), 5);

    CXmlNode saved = doc->Root();
    // Takes the controls into the members first, as SaveToXml is meant to follow UpdateData. The
    // list must not add its five rows to those already in the table.
    Page().UpdateData(true);
    Page().SaveToXml(doc, saved);
    EXPECT_EQ(Page().GetLocationPart(), QStringLiteral("MAIN ROAD, BEACH ROAD, ORCHARD ROAD, NORTH ROAD, SOUTH ROAD"));
    // The node saved into is the one loaded from and already holds five road elements. Appending
    // to them would give ten.
    EXPECT_EQ(saved.FirstChildElement("road_group").ChildElements("road").size(), 5u) << "each row written once";
    // Releases the document, so it comes after the last use of doc and of the node taken from it.
    SaveXMLAndReleaseDoc(doc, "", 1);
}

TEST_F(ProjectSiteDesc, ALineBreakInTheDescriptionIsReportedOnLeaving)
{
    auto* text = Item<QPlainTextEdit>(&Page(), 1030);
    text->setFocus();
    // Real key events are used, so the text arrives the way a user would type it, with the line
    // break in the middle.
    QTest::keyClicks(text, QStringLiteral("NEAR CANAL"));
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("X"));
    // Leaving the edit is what starts the check. The focus is expected back in the edit once the
    // pending events have run.
    Item<QWidget>(&Page(), 1059)->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(text->hasFocus());
    ASSERT_NE(GetInfoTip(), nullptr);
    EXPECT_EQ(GetInfoTip()->GetText().trimmed(), QStringLiteral("Invalid Input"));
}

// ---- what the main dialog asks of the project information page

class ProjectInfoPage : public ::testing::Test {
protected:
    // Builds the dialog without showing it, so that tests can use the page before its window
    // exists and call Show when they need the controls.
    ProjectInfoPage() : m_dialog(std::make_unique<CProjectHostDialog>(&m_tables.m_roads)) {}
    CPropPageProjectInfo& Info() { return m_dialog->m_info; }
    bool Show()
    {
        m_dialog->show();
        m_dialog->activateWindow();
        // Waits for activation because focusWidget is only meaningful in an active window. False
        // means the wait timed out.
        return QTest::qWaitForWindowActive(m_dialog.get());
    }

    // Has to stay declared before m_dialog. The dialog's constructor is given the address of
    // m_roads, and members are destroyed in reverse order, so the dialog goes before the tables it
    // points to.
    CProjectTablesFixture m_tables;
    std::unique_ptr<CProjectHostDialog> m_dialog;
};

TEST_F(ProjectInfoPage, WorksBeforeItsWindowExistsAndAfter)
{
    CPropPageProjectInfo& info = Info();
    ASSERT_FALSE(info.IsWindowCreated());
    EXPECT_EQ(info.GetNestedSheet(), nullptr);
    // Without a window there are no fields that could hold unsaved input, so the check has to pass
    // instead of looking for controls.
    EXPECT_TRUE(info.m_mukimTS.CheckFields(true, false));
    EXPECT_TRUE(info.m_address.CheckFields(true, false));
    info.m_address.m_table.AddRow();
    EXPECT_EQ(info.m_address.GetRowCount(), 1);
    info.SetProfessionalNumber(QStringLiteral("E1234"));
    EXPECT_EQ(info.m_strProfNo, QStringLiteral("E1234"));
    // With no sheet to switch yet, the page index is only remembered. It is applied when the
    // window is created, as checked after Show.
    info.ShowNestedPage(CPropPageProjectInfo::PAGE_ADDRESS, 1012);
    EXPECT_EQ(info.GetNestedPageIndex(), CPropPageProjectInfo::PAGE_ADDRESS);

    ASSERT_TRUE(Show());
    ASSERT_NE(info.GetNestedSheet(), nullptr);
    EXPECT_EQ(info.GetNestedSheet()->GetActiveIndex(), CPropPageProjectInfo::PAGE_ADDRESS)
        << "the sheet opens on the page asked for";
    EXPECT_EQ(Item<QLineEdit>(&info, 1000)->text(), QStringLiteral("E1234"));
    EXPECT_EQ(info.m_address.GetList()->GetItemCount(), 1);
    // Still one: creating the window fills the list from the table and must neither lose the row
    // nor add it a second time.
    EXPECT_EQ(info.m_address.GetRowCount(), 1);
    EXPECT_EQ(info.m_mukimTS.GetRowCount(), 0);

    info.SetProfessionalNumber(QStringLiteral("A777"));
    EXPECT_EQ(Item<QLineEdit>(&info, 1000)->text(), QStringLiteral("A777"));
    EXPECT_EQ(info.m_strProfNo, QStringLiteral("A777"));

    info.ShowNestedPage(CPropPageProjectInfo::PAGE_MUKIM_TS, 1012);
    QCoreApplication::processEvents();
    EXPECT_EQ(info.GetNestedSheet()->GetActiveIndex(), CPropPageProjectInfo::PAGE_MUKIM_TS);
    info.ShowNestedPage(CPropPageProjectInfo::PAGE_MUKIM_TS, 1018);
    EXPECT_EQ(QApplication::focusWidget(), GetDlgItem(&info.m_mukimTS, 1018));
    // A control of the page itself.
    info.ShowNestedPage(-1, 1004);
    // Page -1 leaves the nested sheet where it is and looks for the control on the information
    // page itself.
    EXPECT_EQ(QApplication::focusWidget(), GetDlgItem(&info, 1004));
    EXPECT_EQ(info.GetNestedSheet()->GetActiveIndex(), CPropPageProjectInfo::PAGE_MUKIM_TS);

    // Unsaved input on a land page is seen by the dialog's check.
    Item<QLineEdit>(&info.m_mukimTS, 1015)->setText(QStringLiteral("12"));
    EXPECT_FALSE(info.m_mukimTS.CheckFields(true, false));
    EXPECT_TRUE(info.m_address.CheckFields(true, false));
}

TEST_F(ProjectInfoPage, FieldContentsAreCheckedAsTheEditsWould)
{
    CPropPageProjectInfo& info = Info();
    // Restores valid values in the five members that the cases change, so that one case cannot
    // affect the next.
    auto fresh = [&info] {
        info.m_strProfNo = QStringLiteral("A1234");
        info.m_strSerialNo = QStringLiteral("7");
        info.m_strYear = QStringLiteral("2026");
        info.m_strTitle = QStringLiteral("A TITLE ~ WITH PUNCTUATION!");
        info.m_siteDesc.m_strSiteDesc = QString();
    };
    struct {
        // An empty message means that the check passes. nPage is -1 for a control of the
        // information page itself, and nControl is 0 when there is nothing to focus. The length
        // cases are each one character over their limit: 1001, 36 and 256.
        const char* name;
        std::function<void()> change;
        const char* message;
        int nPage;
        int nControl;
    } const cases[] = {
        {"passes", [] {}, "", -1, 0},
        {"line break in the title", [&] { info.m_strTitle = QStringLiteral("TWO\nLINES"); }, "Title: Invalid Input\n",
         -1, 1004},
        {"loaded title too long", [&] { info.m_strTitle = QString(1001, QLatin1Char('T')); },
         "Title: Please enter no more than 1000 characters.\n", -1, 1004},
        {"serial with a letter", [&] { info.m_strSerialNo = QStringLiteral("12a"); },
         "Serial Number: Invalid Input\n", -1, 1001},
        {"professional number too long", [&] { info.m_strProfNo = QString(36, QLatin1Char('A')); },
         "Professional Number: Please enter no more than 35 characters.\n", -1, 1000},
        {"year with a hyphen", [&] { info.m_strYear = QStringLiteral("111-00007"); },
         "Year: Invalid Input\n", -1, 1002},
        {"site description too long", [&] { info.m_siteDesc.m_strSiteDesc = QString(256, QLatin1Char('S')); },
         "Site Description: Please enter no more than 255 characters.\n", CPropPageProjectInfo::PAGE_SITE_DESC,
         1030},
        {"several", [&] {
             // Both texts are short enough and fail by their characters, a space and a tab. The
             // message lists both findings, while page and control belong to the first, so the
             // result is -1 and 1002 and not the site description's edit.
             info.m_strYear = QStringLiteral("20 6");
             info.m_siteDesc.m_strSiteDesc = QStringLiteral("A\tB");
         },
         "Year: Invalid Input\nSite Description: Invalid Input\n", -1, 1002},
    };
    for (const auto& c : cases) {
        fresh();
        c.change();
        // The dialog is never shown in this test, so the check has to work on the members and not
        // on the controls.
        const CProjectFieldCheck check = info.CheckFieldContents();
        EXPECT_EQ(check.strMessage, c.message) << c.name;
        EXPECT_EQ(check.Passed(), *c.message == '\0') << c.name;
        EXPECT_EQ(check.nNestedPage, c.nPage) << c.name;
        EXPECT_EQ(check.nControl, c.nControl) << c.name;
    }
}

TEST_F(ProjectInfoPage, ShowsWhatWasLoadedAndTakesWhatWasTyped)
{
    CPropPageProjectInfo& info = Info();
    CXmlDocument* doc = CreateXMLDoc();
    // The commence date is day first and reads as 1 March 2026. The complete date has another
    // order and is the malformed one. LO9 is a code that the table does not contain.
    ASSERT_TRUE(doc->LoadMemory("<profile><title>OLD TITLE</title>"
                                "<commence_date>01/03/2026 09:30:00</commence_date>"
                                "<complete_date>2026-03-01</complete_date>"
                                "<category_code>CAT02</category_code><classification_code>CLS01</classification_code>"
                                "<land_ownership_code>LO9</land_ownership_code></profile>",
                                CXmlDocument::kDropBlanks, "test"));
    // Split at the hyphens when the page loads: "111" becomes the professional number, "00007" the
    // serial number with its zeros kept, and "2002" the year.
    info.m_strOldReference = QStringLiteral("111-00007-2002");
    // Taken before the load, so a completion time set to the current time during it cannot be
    // earlier.
    const std::time_t before = std::time(nullptr);
    info.LoadFromXml(doc, doc->Root());
    EXPECT_GE(info.m_complete, before) << "a malformed date reads as now";
    ASSERT_TRUE(Show());
    EXPECT_EQ(Item<QLineEdit>(&info, 1000)->text(), QStringLiteral("111"));
    EXPECT_EQ(Item<QLineEdit>(&info, 1001)->text(), QStringLiteral("00007"));
    EXPECT_EQ(Item<QLineEdit>(&info, 1002)->text(), QStringLiteral("2002"));
    EXPECT_EQ(Item<QComboBox>(&info, 1054)->currentText(), QStringLiteral("RESIDENTIAL"));
    EXPECT_EQ(Item<QComboBox>(&info, 1007)->currentText(), QStringLiteral("NEW ERECTION"));
    EXPECT_EQ(Item<QComboBox>(&info, 1008)->currentIndex(), -1) << "a code the table lacks shows nothing";
    EXPECT_EQ(Item<QDateTimeEdit>(&info, 1005)->date(), QDate(2026, 3, 1));
    EXPECT_EQ(Item<QDateTimeEdit>(&info, 1005)->displayFormat(), QStringLiteral("dd-MMM-yyyy"));
    EXPECT_EQ(Item<QDateTimeEdit>(&info, 1005)->text(), QStringLiteral("01-Mar-2026"));

    // The date picker keeps the time of day it was given.
    Item<QDateTimeEdit>(&info, 1005)->setDate(QDate(2026, 4, 2));
    Item<QComboBox>(&info, 1008)->setCurrentIndex(Item<QComboBox>(&info, 1008)->findText(QStringLiteral("STATE LAND")));
    Item<QLineEdit>(&info, 1001)->setText(QStringLiteral("8"));
    ASSERT_TRUE(info.UpdateData(true));
    // The first 19 characters are exactly the date and time, as in "02/04/2026 09:30:00". The day
    // is the newly picked one, while 09:30:00 still comes from the loaded date, although the
    // display format shows no time.
    EXPECT_EQ(FormatDate(info.m_commence).substr(0, 19), std::string("02/04/2026 09:30:00"));
    EXPECT_EQ(info.m_strLandOwnership, QStringLiteral("STATE LAND"));
    EXPECT_EQ(info.m_strSerialNo, QStringLiteral("8"));
    SaveXMLAndReleaseDoc(doc, "", 1);
}

TEST_F(ProjectInfoPage, TheTabsOfThePagesBeingEditedAreHighlighted)
{
    ASSERT_TRUE(Show());
    CToolTipPropertySheet* nested = Info().GetNestedSheet();
    // Two levels are marked at once: the tab of this page in the main sheet and the active tab of
    // the nested one. Switching the nested page has to move the mark from 0 to 2 and not leave
    // both marked.
    EXPECT_TRUE(m_dialog->m_pSheet->IsItemHighlighted(0));
    EXPECT_TRUE(nested->IsItemHighlighted(0));
    ASSERT_TRUE(nested->SetActivePage(2));
    EXPECT_FALSE(nested->IsItemHighlighted(0));
    EXPECT_TRUE(nested->IsItemHighlighted(2));
    // Tooltips are the program's strings of the control ids.
    EXPECT_EQ(GetDlgItem(&Info(), 1002)->toolTip(), QStringLiteral("Year of Project E.g. 2002 [MANDATORY. Must be 4 digit year]"));
    EXPECT_EQ(GetDlgItem(&Info().m_siteDesc, 1030)->toolTip(), QStringLiteral("OPTIONAL Max. 225 chars"));
}

}  // namespace
