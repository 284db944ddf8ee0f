// The members page's commands: storing, loading and changing members, the
// question about pending edits, deleting, the member checks and the main
// dialog's way into the page.
#include "HoverIconButton.h"
#include "Prompter.h"
#include "RegistrationTestSupport.h"
#include "SortListCtrl.h"
#include "XLVSdk.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace brevant_test {
namespace {

// Compared as a whole with the question shown, so the line break and the punctuation count.
const char* const kDiscard = "Data has been edited.\nDo you want to discard changes?";

// Adds helpers to the shared fixture. They use ASSERT, which leaves only the helper: the calling
// test goes on after a failure.
class MemberInfoPage : public MemberInfoTest {
protected:
    // Two members stored: a co-ordinator and a passport holder.
    void AddTwo()
    {
        Add(ValidMember("TAN AH KOW", "1234567D"));
        CMemberFields lim = ValidMember("LIM SIEW LING", "");
        // Switched off because ValidMember gives a co-ordinator, and TAN AH KOW already is the
        // one.
        lim.coordinator = false;
        lim.identityType = "N";
        lim.passport = "E1234567";
        lim.country = "Malaysia";
        SetRoles(lim, {{"DEVELOPER", ""}});
        Add(lim);
        // Messages pile up until they are cleared, so this also fails on one left from before the
        // call.
        ASSERT_TRUE(m_prompter.Messages().empty()) << m_prompter.Messages().back().text;
        ASSERT_EQ(Page().GetMemberCount(), 2);
    }
    // Sets the text through the control without key presses. Qt then sends textChanged but not
    // textEdited, so a page listening only to the latter would not notice.
    void TypeInto(CToolTipPropertyPage& page, int id, const QString& text)
    {
        auto* edit = qobject_cast<QLineEdit*>(page.GetDlgItem(id));
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(text);
    }
    std::string UpdateCaption() { return Button(1012)->text().toStdString(); }
    // The table and the list hold the same members, the table without the mark.
    void ExpectInStep()
    {
        // The counts must agree first, since the loop reads both sides by the same row number.
        ASSERT_EQ(Page().GetMemberCount(), List()->GetItemCount());
        for (int row = 0; row < Page().GetMemberCount(); ++row) {
            const std::string shown = List()->GetItemText(row, 0).toStdString();
            const std::string kept = Page().m_table.GetAt(row, 0);
            // Accepts a row with or without the mark; which row carries it is left to the checks
            // on ListNames.
            EXPECT_EQ(shown == kept || shown == "* " + kept, true) << shown << " / " << kept;
            EXPECT_EQ(kept.find('*'), std::string::npos);
        }
    }
};

// Follows the Update button through its states: disabled with nothing loaded, enabled by a click
// on a row, and disabled again once the change is stored and the sheet is emptied.
TEST_F(MemberInfoPage, SaveAsNewAppendsAndUpdateChangesTheLoadedMember)
{
    Show();
    EXPECT_TRUE(m_host->m_pSheet->IsItemHighlighted(1));
    EXPECT_EQ(UpdateCaption(), "Update");
    EXPECT_FALSE(Button(1012)->isEnabled());
    // Two stores write the professional number twice, both times A1234. The second member is only
    // a developer, so the number comes from the co-ordinator and not from the member just stored.
    AddTwo();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"* TAN AH KOW", "LIM SIEW LING"}));
    EXPECT_EQ(List()->GetItemText(0, 7).toStdString(), "ARCHITECT");
    EXPECT_EQ(List()->GetItemText(1, 2).toStdString(), "E1234567");
    EXPECT_EQ(List()->GetItemText(0, 2).toStdString(), "S1234567D");
    EXPECT_EQ(CurrentRow(), -1);
    ExpectInStep();
    // Storing the co-ordinator set the reference's professional number.
    EXPECT_EQ(m_host->m_professionalNumbers, (std::vector<std::string>{"A1234", "A1234"}));

    ClickRow(1);
    ASSERT_EQ(CurrentRow(), 1);
    EXPECT_EQ(UpdateCaption(), "Update");
    EXPECT_TRUE(Button(1012)->isEnabled());
    EXPECT_EQ(Page().m_general.m_strPassport.toStdString(), "E1234567");
    EXPECT_EQ(Page().m_general.m_strIdentityType.toStdString(), "N");
    // Control 1040 is the designation, which the table keeps in column 6.
    TypeInto(Page().m_general, 1040, QStringLiteral("PARTNER"));
    Click(1012);
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_EQ(Page().m_table.GetAt(1, 6), "PARTNER");
    EXPECT_EQ(CurrentRow(), -1);
    EXPECT_FALSE(Button(1012)->isEnabled());
    EXPECT_EQ(PageFields().name, "") << "the sheet is empty again";
    ExpectInStep();
}

// Loading the row again would overwrite the typed text, and treating the click as a move would
// raise the question. Neither may happen.
TEST_F(MemberInfoPage, ActivatingTheLoadedRowAgainDoesNothing)
{
    Show();
    AddTwo();
    ClickRow(0);
    TypeInto(Page().m_general, 1040, QStringLiteral("CHANGED"));
    ClickRow(0);
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_EQ(PageFields().designation, "CHANGED");
    EXPECT_EQ(CurrentRow(), 0);
}

// A way of leaving an edited member, the answer to the question and the state expected afterwards.
struct CPendingCase {
    const char* what;
    // Takes the fixture as an argument, because the table of cases is built from lambdas without
    // captures.
    std::function<void(MemberInfoTest&)> act;
    int answer;
    // What the sheet holds afterwards (designation) and the current row.
    const char* designation;
    int current;
};

TEST_F(MemberInfoPage, APendingEditIsDiscardedOnlyOnYes)
{
    const std::vector<CPendingCase> cases = {
        {"Reset, No", [](MemberInfoTest& t) { t.Button(1010)->click(); }, IDNO, "CHANGED", 0},
        {"Reset, Yes", [](MemberInfoTest& t) { t.Button(1010)->click(); }, IDYES, "", -1},
        {"another row, No", [](MemberInfoTest& t) { t.ClickRow(1); }, IDNO, "CHANGED", 0},
        {"another row, Yes", [](MemberInfoTest& t) { t.ClickRow(1); }, IDYES, "DIRECTOR", 1},
    };
    Show();
    AddTwo();
    for (const CPendingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one page, and an answer of No leaves row 0 loaded with its edit.
        // Messages raised by this preparation are cleared below, before the one that is counted.
        Click(1010);
        ClickRow(0);
        ASSERT_EQ(CurrentRow(), 0);
        TypeInto(Page().m_general, 1040, QStringLiteral("CHANGED"));
        m_prompter.Clear();
        // The answer must be in place before the action, because the question comes up during it.
        m_prompter.Answer(c.answer);
        c.act(*this);
        // Lets posted events run first, so that a selection put right afterwards is seen in its
        // final state.
        QCoreApplication::processEvents();
        ASSERT_EQ(m_prompter.Messages().size(), 1u);
        EXPECT_EQ(m_prompter.Messages()[0].text, kDiscard);
        EXPECT_EQ(m_prompter.Messages()[0].caption, "Alert");
        EXPECT_EQ(m_prompter.Messages()[0].type, MB_YESNO | MB_ICONQUESTION);
        EXPECT_EQ(PageFields().designation, c.designation);
        EXPECT_EQ(CurrentRow(), c.current);
        // Only the loaded row stays selected, so that Delete takes that one.
        EXPECT_EQ(List()->GetNextSelectedItem(-1), c.current);
        // The search goes on after the loaded row and must find no second one. With no current
        // row, both searches start at -1 and show that nothing is selected.
        EXPECT_EQ(List()->GetNextSelectedItem(c.current), -1);
        EXPECT_EQ(UpdateCaption(), "Update");
        // The stored members never change by the question.
        EXPECT_EQ(Page().m_table.GetAt(0, 6), "DIRECTOR");
        ExpectInStep();
    }
}

// A change made to an otherwise empty sheet, and whether it counts as an edit.
struct CNewMemberCase {
    const char* what;
    std::function<void(CMemberFields&)> change;
    bool pending;
};

// With true and false, ResetDetails only answers: true means that nothing is pending, and no
// message is shown. With false and true it empties the sheet without asking.
TEST_F(MemberInfoPage, ResetDetailsTellsTheMainDialogWhetherAnEditIsPending)
{
    EXPECT_TRUE(Page().ResetDetails(true, false)) << "the page was never opened";
    Show();
    const std::vector<CNewMemberCase> cases = {
        {"an empty sheet", [](CMemberFields&) {}, false},
        {"the address form alone", [](CMemberFields& f) { f.formatted = false; }, false},
        {"a name", [](CMemberFields& f) { f.name = "A"; }, true},
        {"a passport holder of another country",
         [](CMemberFields& f) {
             f.identityType = "N";
             f.country = "Malaysia";
         },
         true},
        {"a role", [](CMemberFields& f) { SetRoles(f, {{"DEVELOPER", ""}}); }, true},
        {"the co-ordinator box", [](CMemberFields& f) { f.coordinator = true; }, true},
        {"an address line", [](CMemberFields& f) { f.lines[2] = "X"; }, true},
        {"a pager number", [](CMemberFields& f) { f.pager = "8"; }, true},
    };
    for (const CNewMemberCase& c : cases) {
        SCOPED_TRACE(c.what);
        CMemberFields f;
        // An empty sheet already shows this country, so it has to be filled in for the first case
        // to count as unedited.
        f.country = "Singapore";
        c.change(f);
        Fill(f);
        EXPECT_EQ(Page().ResetDetails(true, false), !c.pending);
        EXPECT_TRUE(m_prompter.Messages().empty());
        // Each case must begin with an empty sheet, or the edit before it would still be pending.
        ASSERT_TRUE(Page().ResetDetails(false, true));
    }

    AddTwo();
    ClickRow(0);
    EXPECT_TRUE(Page().ResetDetails(true, false)) << "a member loaded and not changed";
    CMemberFields f = PageFields();
    // The role stays the same and only its number differs, so the comparison has to reach into the
    // rows of the role table.
    SetRoles(f, {{"ARCHITECT", "9999"}});
    Fill(f);
    EXPECT_FALSE(Page().ResetDetails(true, false)) << "a professional number changed";
}

// The loaded row and the deleted row are separate, since Delete works on the selection and not on
// the sheet.
struct CDeleteCase {
    const char* what;
    int loaded;     // the row loaded first, -1 for none
    int deleted;    // the row selected and deleted
    int answer;
    std::vector<std::string> names;
    int current;    // afterwards
    const char* sheet;  // the name the sheet holds afterwards
};

TEST_F(MemberInfoPage, DeleteKeepsTheLoadedMemberWhereverItMoves)
{
    // Rows start as TAN 0, LIM 1 and ONG 2. With row 2 loaded, deleting row 0 moves ONG to row 1,
    // and the current row must follow it there. Deleting the loaded row empties the sheet instead.
    const std::vector<CDeleteCase> cases = {
        {"the row above the loaded one", 2, 0, IDYES, {"LIM SIEW LING", "ONG BENG"}, 1, "ONG BENG"},
        {"the loaded row", 1, 1, IDYES, {"* TAN AH KOW", "ONG BENG"}, -1, ""},
        {"the row below the loaded one", 0, 2, IDYES, {"* TAN AH KOW", "LIM SIEW LING"}, 0, "TAN AH KOW"},
        {"No to the question", 0, 1, IDNO, {"* TAN AH KOW", "LIM SIEW LING", "ONG BENG"}, 0, "TAN AH KOW"},
    };
    for (const CDeleteCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_prompter.Clear();
        // Each case needs its three members back, so it gets a new dialog. The new one is built
        // before the old one is destroyed.
        m_host = std::make_unique<CHostDialog>();
        // The new page knows nothing of the source given to the old one, and ValidMember's address
        // names a road.
        Page().m_memberAddress.SetRoadSource(m_roads.get());
        Show();
        AddTwo();
        CMemberFields ong = ValidMember("ONG BENG", "");
        ong.coordinator = false;
        ong.identityType = "O";
        ong.otherId = "WP-1";
        Add(ong);
        ASSERT_EQ(Page().GetMemberCount(), 3);
        if (c.loaded >= 0)
            ClickRow(c.loaded);
        // The row to delete is selected without loading it (the arrow keys).
        List()->clearSelection();
        // Selecting alone must not load the row, otherwise the loaded member would change before
        // Delete is clicked.
        List()->SetItemSelected(c.deleted, true);
        m_prompter.Clear();
        m_prompter.Answer(c.answer);
        Click(1011);
        ASSERT_EQ(m_prompter.Messages().size(), 1u);
        EXPECT_EQ(m_prompter.Messages()[0].text, "Confirm delete selected record?");
        EXPECT_EQ(ListNames(), c.names);
        EXPECT_EQ(CurrentRow(), c.current);
        // The sheet holds the plain name; the mark belongs to the list.
        EXPECT_EQ(PageFields().name, c.sheet);
        ExpectInStep();
    }
}

// Not even the question may appear, because there is no record it could be about.
TEST_F(MemberInfoPage, DeleteWithoutASelectionDoesNothing)
{
    Show();
    AddTwo();
    List()->clearSelection();
    Click(1011);
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_EQ(Page().GetMemberCount(), 2);
}

// Three fields fail, on two member pages. Their texts are joined into one message, a line for
// each, and the first of them decides which page and control come to the front.
TEST_F(MemberInfoPage, FailingChecksShowOneMessageFocusTheFirstAndStoreNothing)
{
    // The window has to be active here: QApplication::focusWidget() gives null while no window of
    // the program has the focus.
    ASSERT_TRUE(ShowActive());
    CMemberFields f = ValidMember("TAN AH KOW", "1234567D");
    f.road.clear();
    f.postal = "12345";
    f.email.clear();
    Add(f);
    ASSERT_EQ(m_prompter.Messages().size(), 1u);
    EXPECT_EQ(m_prompter.Messages()[0].text,
              "Road name is mandatory for formatted address\nInvalid postal code\nInvalid email address\n");
    EXPECT_EQ(m_prompter.Messages()[0].caption, "Input Error");
    EXPECT_EQ(m_prompter.Messages()[0].type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(Page().GetMemberSheet()->GetActiveIndex(), MEMBER_PAGE_ADDRESS);
    EXPECT_EQ(GetDlgCtrlID(QApplication::focusWidget()), 1024);
    EXPECT_EQ(Page().GetMemberCount(), 0);
    EXPECT_EQ(PageFields().postal, "12345") << "the sheet keeps what was typed";
}

// The message counts records from 1, so record 2 is LIM SIEW LING in row 1. The different name
// does not help: only identity and country are compared.
TEST_F(MemberInfoPage, TheSameIdentityAndCountryTwiceIsRefused)
{
    Show();
    AddTwo();
    CMemberFields again = ValidMember("LIM AGAIN", "");
    again.coordinator = false;
    again.identityType = "N";
    again.passport = "E1234567";
    again.country = "Malaysia";
    Add(again);
    ASSERT_EQ(m_prompter.Messages().size(), 1u);
    EXPECT_EQ(m_prompter.Messages()[0].text,
              "Record number: 2\nNRIC No./ Passport No. and Country must be unique to each member\n");
    EXPECT_EQ(Page().GetMemberCount(), 2);

    // Another country is another person.
    m_prompter.Clear();
    // Only the country changes, which shows that the identity number alone does not make a
    // duplicate.
    again.country = "Brunei";
    Add(again);
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_EQ(Page().GetMemberCount(), 3);
}

TEST_F(MemberInfoPage, ShowMemberPageBringsTheMainDialogToTheControl)
{
    ASSERT_TRUE(ShowActive());
    // Leaves the members tab first, so that the call has to bring back the tab as well as the
    // inner page and the control.
    ASSERT_TRUE(m_host->m_pSheet->SetActivePage(0));
    Page().ShowMemberPage(MEMBER_PAGE_CONTACT, 1047);
    // The focus may move through posted events, so these are run before it is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_host->m_pSheet->GetActivePage(), &Page());
    EXPECT_EQ(Page().GetMemberSheet()->GetActiveIndex(), MEMBER_PAGE_CONTACT);
    EXPECT_EQ(GetDlgCtrlID(QApplication::focusWidget()), 1047);
    // A control of the page itself.
    Page().ShowMemberPage(-1, 1010);
    QCoreApplication::processEvents();
    EXPECT_EQ(GetDlgCtrlID(QApplication::focusWidget()), 1010);
}

TEST_F(MemberInfoPage, TheProgramsTableHoldsEveryTextThePagesAskFor)
{
    // The member pages' questions and checks, the page's own messages and the
    // tooltips of the page's controls.
    const unsigned ids[] = {113, 122, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 147,
                            154, 155, 156, 158, 159, 160, 161, 162, 163, 177, 1010, 1011, 1012, 1061, 1066, 1067};
    // Uses EXPECT so that one run names every id without a text.
    for (const unsigned id : ids)
        EXPECT_NE(GetRCString(id), "") << id;
    // The tooltips are read from live controls, so the page has to be opened first.
    Show();
    EXPECT_EQ(List()->toolTip().toStdString(),
              "List of members added (Name with asterisk * indicate Project Coordinator). Click on record to edit/copy");
    EXPECT_EQ(Page().GetDlgItem(1066)->toolTip().toStdString(), "Click to copy contact's data to member details.");
    EXPECT_EQ(Page().m_general.GetDlgItem(1042)->toolTip().toStdString(),
              "Tick if member is project coordinator. Must be a PE/Arch/RS");
}

}  // namespace
}  // namespace brevant_test
