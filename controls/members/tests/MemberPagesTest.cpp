// The three member pages of both hosts under the offscreen platform, over a
// fresh application folder's code tables.
#include "DropListCombo.h"
#include "EditableListCtrl.h"
#include "FilterEdit.h"
#include "GroupFrame.h"
#include "InfoTipWnd.h"
#include "MemberFields.h"
#include "MembersTestSupport.h"
#include "UikitModule.h"
#include "WidgetPicture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the pages by working on their controls and members directly, in both directions:
// UpdateData(false) shows the members in the controls, and UpdateData(true) takes the controls
// back into the members. Tests on MemberPages run once per host, while RegistrationGeneralPage
// reuses the same fixture for the registration host alone. A page other than the first gets its
// window when it is first shown, so tests call ShowPage before they look up its controls.
// CPolicyScope and CBeeps install a global hook and reset it at the end of their scope, which
// keeps it from reaching the next test.
struct CPolicyScope {
    explicit CPolicyScope(bool viewOnly) { SetViewOnlyPolicy(CViewOnlyPolicy{viewOnly, nullptr}); }
    // Sets a default policy, not the one in force before, so an inner scope would also end the
    // effect of an outer one.
    ~CPolicyScope() { SetViewOnlyPolicy(CViewOnlyPolicy()); }
};

// Counts the calls to the beep function during its lifetime, so that a test can tell how many
// characters were refused.
class CBeeps {
public:
    // The lambda holds this object's address, so the destructor must take the function away before
    // count is gone.
    CBeeps() { SetBeepFunction([this](unsigned) { ++count; }); }
    ~CBeeps() { SetBeepFunction(nullptr); }
    int count = 0;
};

class MemberPages : public ::testing::TestWithParam<EMemberVariant> {
protected:
    // The asserts are fatal: if the dialog does not come up, the test body is not run and never
    // meets a half-made fixture.
    void SetUp() override
    {
        RegisterMemberStrings();
        m_dialog = std::make_unique<CMemberHostDialog>(GetParam());
        ASSERT_TRUE(ShowActive(*m_dialog));
    }
    // Index 0 is General, 1 is Address and 2 is Contact. Waiting events are processed before
    // returning, so that the test sees the page after the switch has settled.
    void ShowPage(int index)
    {
        ASSERT_TRUE(m_dialog->m_pSheet->SetActivePage(index));
        QCoreApplication::processEvents();
    }
    CPropPageMemberGeneral& General() { return m_dialog->m_general; }
    CPropPageMemberAddress& Address() { return m_dialog->m_address; }
    CPropPageMemberContact& Contact() { return m_dialog->m_contact; }
    bool Registration() const { return GetParam() == EMemberVariant::Registration; }

    // Must stay above m_dialog: members are destroyed in reverse order, so the dialog goes while
    // its code tables still exist.
    CCodeTablesFixture m_tables;
    std::unique_ptr<CMemberHostDialog> m_dialog;
};

INSTANTIATE_TEST_SUITE_P(BothHosts, MemberPages,
                         ::testing::Values(EMemberVariant::Registration, EMemberVariant::Contacts),
                         [](const auto& info) {
                             // Gives the end of the test's name, such as
                             // BothHosts/MemberPages.ClearFields/Contacts, in place of a bare
                             // index.
                             return info.param == EMemberVariant::Registration ? "Registration" : "Contacts";
                         });

TEST_P(MemberPages, CaptionsIdsAndTooltips)
{
    const CMemberGeneralIds& id = General().Ids();
    EXPECT_EQ(m_dialog->m_pSheet->tabText(0), Registration() ? QStringLiteral("General *") : QStringLiteral("General"));
    EXPECT_EQ(m_dialog->m_pSheet->tabText(1), Registration() ? QStringLiteral("Address *") : QStringLiteral("Address"));
    EXPECT_EQ(m_dialog->m_pSheet->tabText(2), Registration() ? QStringLiteral("Contact *") : QStringLiteral("Contact"));
    // The same field has another control id in each host, so tests take ids from Ids() and not
    // from constants. Here the constants are written out to check that table.
    EXPECT_EQ(GetDlgCtrlID(GetDlgItem(&General(), id.name)), Registration() ? 1032 : 1026);
    // The role list (1060) and the co-ordinator box (1042) exist only in the registration host. On
    // the other, GetDlgItem must give null.
    EXPECT_EQ(GetDlgItem(&General(), 1060) != nullptr, Registration());
    EXPECT_EQ(GetDlgItem(&General(), 1042) != nullptr, Registration());
    // Tooltips are the host's strings of the control ids.
    EXPECT_EQ(PageItem<QRadioButton>(&General(), id.nricRadio)->toolTip(),
              Registration() ? QStringLiteral("Click to enter NRIC number") : QString());
    ShowPage(2);
    EXPECT_EQ(PageItem<QLineEdit>(&Contact(), Contact().Ids().tel)->toolTip(),
              QStringLiteral("Mandatory for Project Coordinator. Max. 12 digits"));
    // The tab of the page being edited is highlighted.
    EXPECT_TRUE(m_dialog->m_pSheet->IsItemHighlighted(2));
    // The highlight has to leave the first tab as well as reach the third.
    EXPECT_FALSE(m_dialog->m_pSheet->IsItemHighlighted(0));
}

// Walks from NRIC to passport, back to NRIC and on to others, checking at each step which edits
// are open, what happens to the country and which numbers are cleared.
TEST_P(MemberPages, IdentitySwitchingWithSingapore)
{
    const CMemberGeneralIds& id = General().Ids();
    auto* country = PageItem<QComboBox>(&General(), id.country);
    auto* nric = PageItem<QLineEdit>(&General(), id.nric);
    auto* passport = PageItem<QLineEdit>(&General(), id.passport);
    auto* other = PageItem<QLineEdit>(&General(), id.otherId);
    // Without this entry the page could not select Singapore, and the checks below would fail for
    // a reason that has nothing to do with switching.
    ASSERT_GE(country->findText(QStringLiteral("Singapore")), 0);

    EXPECT_TRUE(PageItem<QRadioButton>(&General(), id.nricRadio)->isChecked());
    EXPECT_EQ(country->currentText(), QStringLiteral("Singapore"));
    EXPECT_FALSE(country->isEnabled());

    PageItem<QRadioButton>(&General(), id.passportRadio)->click();
    EXPECT_EQ(General().m_strIdentityType, QStringLiteral("N"));
    EXPECT_EQ(country->currentIndex(), -1) << "a passport holder's country must be chosen";
    EXPECT_TRUE(country->isEnabled());
    EXPECT_TRUE(passport->isEnabled());
    EXPECT_FALSE(nric->isEnabled());
    // Sent as key presses, not with setText, so that the edit's own handling turns "e" into "E".
    QTest::keyClicks(passport, QStringLiteral("e1234567"));
    EXPECT_EQ(passport->text(), QStringLiteral("E1234567"));

    PageItem<QRadioButton>(&General(), id.nricRadio)->click();
    EXPECT_EQ(country->currentText(), QStringLiteral("Singapore"));
    EXPECT_FALSE(country->isEnabled());
    // The number typed for the passport must not stay behind in the closed edit.
    EXPECT_TRUE(passport->text().isEmpty());

    // Gives the switch something to clear, or the check for an empty NRIC edit would pass by
    // itself.
    nric->setText(QStringLiteral("1234567D"));
    PageItem<QRadioButton>(&General(), id.othersRadio)->click();
    EXPECT_EQ(General().m_strIdentityType, QStringLiteral("O"));
    EXPECT_TRUE(nric->text().isEmpty());
    EXPECT_TRUE(passport->text().isEmpty());
    // Unlike the passport choice, this one leaves Singapore selected.
    EXPECT_EQ(country->currentText(), QStringLiteral("Singapore"));
    EXPECT_TRUE(other->isEnabled());
    EXPECT_FALSE(PageItem<QComboBox>(&General(), id.prefix)->isEnabled());
}

// Sends one member the whole way round: CMemberFields to page members, to controls, back to
// members and out through GetMemberFields.
TEST_P(MemberPages, LoadedFieldsShowAndComeBack)
{
    CMemberFields in;
    in.name = "TAN AH KOW";
    in.identityType = "N";
    in.passport = "E1234567";
    in.country = "Malaysia";
    in.firm = "TAN & PARTNERS";
    // An unformatted address, yet it carries a road too. Both the free line and the road must be
    // shown, and the road must come back.
    in.formatted = false;
    in.lines[0] = "1 JALAN BESAR";
    in.road = "ORCHARD ROAD";
    in.email = "tan@example.my";
    in.designation = std::string(70, 'D');  // longer than its edit takes
    SetMemberFields(General(), Address(), Contact(), in);
    // The General page's window exists already, so its controls have to be refreshed by hand after
    // the members change.
    General().UpdateData(false);
    const CMemberGeneralIds& id = General().Ids();
    EXPECT_TRUE(PageItem<QRadioButton>(&General(), id.passportRadio)->isChecked());
    EXPECT_EQ(PageItem<QComboBox>(&General(), id.country)->currentText(), QStringLiteral("Malaysia"));
    EXPECT_EQ(PageItem<QLineEdit>(&General(), id.designation)->text().size(), 70) << "shown whole, not cut";
    // The over-long text is refused with the framework's message when saved.
    CScriptedPrompter& prompter = m_tables.m_prompter;
    // Drops earlier messages, so that Saw can only find one raised by the save below.
    prompter.Clear();
    // 70 characters against a limit of 66: the save reports failure, and the text stays for the
    // user to shorten.
    EXPECT_FALSE(General().UpdateData(true));
    EXPECT_TRUE(prompter.Saw("Please enter no more than 66 characters."));
    PageItem<QLineEdit>(&General(), id.designation)->setText(QStringLiteral("DIRECTOR"));
    EXPECT_TRUE(General().UpdateData(true));

    ShowPage(1);  // the address page's window is made now and shows the fields
    const CMemberAddressIds& a = Address().Ids();
    EXPECT_FALSE(PageItem<QCheckBox>(&Address(), a.formatted)->isChecked());
    EXPECT_EQ(PageItem<QComboBox>(&Address(), a.road)->currentText(), QStringLiteral("ORCHARD ROAD"));
    EXPECT_EQ(PageItem<QLineEdit>(&Address(), a.lines[0])->text(), QStringLiteral("1 JALAN BESAR"));
    ShowPage(2);
    const CMemberFields out = GetMemberFields(General(), Address(), Contact());
    // With identity type "N", IdentityText gives the passport number.
    EXPECT_EQ(out.IdentityText(), "E1234567");
    EXPECT_EQ(out.country, "Malaysia");
    EXPECT_EQ(out.designation, "DIRECTOR");
    EXPECT_EQ(out.road, "ORCHARD ROAD");
    EXPECT_FALSE(out.formatted);
}

// Each case loads one road, makes sure it is selected, then loads a second over it. A selection
// left over from the first member would therefore show up as a wrong road.
TEST_P(MemberPages, AStoredRoadIsSelectedByItsWholeName)
{
    // One member loaded after another, as the contacts list and the
    // registration program's member list load them; both lists hold
    // "BEACH ROAD" and "ORCHARD ROAD".
    const struct {
        const char* name;
        const char* before;
        const char* road;
        const char* selected;  // "": no selection
    } cases[] = {
        {"a road not in the list after another", "ORCHARD ROAD", "OLD TOWN LANE", ""},
        {"the beginning of a road's name", "ORCHARD ROAD", "BEACH", ""},
        {"the name in another case", "BEACH ROAD", "orchard road", "ORCHARD ROAD"},
        {"the exact name", "ORCHARD ROAD", "BEACH ROAD", "BEACH ROAD"},
        {"no road", "BEACH ROAD", "", ""},
    };
    ShowPage(1);
    auto* road = PageItem<CDropListCombo>(&Address(), Address().Ids().road);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMemberFields member;
        member.road = c.before;
        SetMemberFields(General(), Address(), Contact(), member);
        Address().UpdateData(false);
        // Fatal, because the case proves nothing unless the first road was really selected.
        ASSERT_EQ(road->currentText().toStdString(), c.before);

        member.road = c.road;
        SetMemberFields(General(), Address(), Contact(), member);
        Address().UpdateData(false);
        // "BEACH" must select nothing although "BEACH ROAD" begins with it, while "orchard road"
        // must find "ORCHARD ROAD": the whole name counts, its case does not.
        EXPECT_EQ(road->currentText().toStdString(), c.selected);
        // The right side is true when an entry is expected. The index is checked as well as the
        // text, so an unmatched road must leave no row selected.
        EXPECT_EQ(road->GetCurSel() >= 0, *c.selected != '\0');
        // What the member would be stored with.
        ASSERT_TRUE(Address().UpdateData(true));
        // The stored road is the list's own spelling: "orchard road" is saved as "ORCHARD ROAD",
        // and "OLD TOWN LANE", which is not in the list, is saved as empty.
        EXPECT_EQ(GetMemberFields(General(), Address(), Contact()).road, c.selected);
    }
}

// The checkbox decides whether the separate address fields or the free lines can be edited.
// Switching only opens and closes controls and must not lose what was entered.
TEST_P(MemberPages, FormattedSwitchKeepsContents)
{
    ShowPage(1);
    const CMemberAddressIds& a = Address().Ids();
    auto* formatted = PageItem<QCheckBox>(&Address(), a.formatted);
    auto* building = PageItem<QLineEdit>(&Address(), a.building);
    auto* line1 = PageItem<QLineEdit>(&Address(), a.lines[0]);
    EXPECT_TRUE(formatted->isChecked());
    EXPECT_TRUE(building->isEnabled());
    EXPECT_FALSE(line1->isEnabled());
    building->setText(QStringLiteral("TOWER ONE"));
    PageItem<QLineEdit>(&Address(), a.postal)->setText(QStringLiteral("238801"));

    formatted->click();
    for (int control : {a.building, a.block, a.level, a.unit, a.road, a.postal})
        EXPECT_FALSE(GetDlgItem(&Address(), control)->isEnabled()) << control;
    EXPECT_TRUE(line1->isEnabled());
    EXPECT_EQ(building->text(), QStringLiteral("TOWER ONE"));

    formatted->click();
    EXPECT_TRUE(building->isEnabled());
    EXPECT_EQ(building->text(), QStringLiteral("TOWER ONE"));
    EXPECT_EQ(PageItem<QLineEdit>(&Address(), a.postal)->text(), QStringLiteral("238801"));

    // Leaves Formatted off, so that ClearFields has to turn it on again.
    formatted->click();
    Address().ClearFields();
    EXPECT_TRUE(formatted->isChecked()) << "ClearFields checks Formatted again";
    EXPECT_TRUE(building->text().isEmpty());
    EXPECT_TRUE(building->isEnabled());
}

// Fills members and controls on several pages first, so that each empty value checked afterwards
// is the work of ClearFields.
TEST_P(MemberPages, ClearFields)
{
    const CMemberGeneralIds& id = General().Ids();
    PageItem<QRadioButton>(&General(), id.passportRadio)->click();
    PageItem<QLineEdit>(&General(), id.passport)->setText(QStringLiteral("E1"));
    PageItem<QLineEdit>(&General(), id.name)->setText(QStringLiteral("SOMEONE"));
    // Takes the typed values into the members, so that both the members and the controls have
    // something to lose.
    ASSERT_TRUE(General().UpdateData(true));
    ShowPage(2);
    PageItem<QLineEdit>(&Contact(), Contact().Ids().email)->setText(QStringLiteral("a@b.c"));
    ShowPage(0);
    if (Registration()) {
        // Set directly in the members, since only their reset is of interest here.
        General().m_roles.AddRow();
        General().m_bCoordinator = 1;
    }
    m_dialog->m_coordinator = "TAN AH KOW";

    Address().ClearFields();
    Contact().ClearFields();
    General().ClearFields();
    // The cleared state is not blank: identity type "Y" goes with the NRIC radio, and the prefix
    // is "S".
    EXPECT_EQ(General().m_strIdentityType, QStringLiteral("Y"));
    EXPECT_EQ(General().m_strPrefix, QStringLiteral("S"));
    EXPECT_TRUE(General().m_strName.isEmpty());
    EXPECT_TRUE(General().m_strPassport.isEmpty());
    EXPECT_EQ(General().m_roles.GetRowCount(), 0);
    EXPECT_EQ(General().m_bCoordinator, 0);
    EXPECT_TRUE(Contact().m_strEmail.isEmpty());
    // The controls must follow the members without a further UpdateData(false) from the caller.
    EXPECT_TRUE(PageItem<QRadioButton>(&General(), id.nricRadio)->isChecked());
    EXPECT_EQ(PageItem<QComboBox>(&General(), id.prefix)->currentText(), QStringLiteral("S"));
    EXPECT_TRUE(PageItem<QLineEdit>(&General(), id.name)->text().isEmpty());
    if (Registration()) {
        // Somebody is the co-ordinator: the box stays closed to a new member.
        EXPECT_FALSE(PageItem<QCheckBox>(&General(), 1042)->isEnabled());
        // At least one and not exactly one, as the page may ask at other moments too.
        EXPECT_GE(m_dialog->m_nFindCalls, 1);
        m_dialog->m_coordinator.clear();
        // The box is decided anew at each clearing: with no co-ordinator in the host, it opens.
        General().ClearFields();
        EXPECT_TRUE(PageItem<QCheckBox>(&General(), 1042)->isEnabled());
    } else {
        EXPECT_EQ(m_dialog->m_nFindCalls, 0) << "the contacts control has no co-ordinator";
    }
}

// A field with a wrong value takes the focus back when it is left and explains itself in the info
// tip. Each part tries to leave, then looks at who has the focus and what the tip says.
TEST_P(MemberPages, FieldChecksOnLeavingShowTheirInfoTip)
{
    const CMemberAddressIds& a = Address().Ids();
    ShowPage(1);
    auto* postal = PageItem<CFilterEdit>(&Address(), a.postal);
    auto* building = PageItem<QLineEdit>(&Address(), a.building);
    postal->setFocus();
    // Five digits, one fewer than the "238801" that is accepted below.
    QTest::keyClicks(postal, QStringLiteral("12345"));
    building->setFocus(Qt::TabFocusReason);
    ASSERT_NE(GetInfoTip(), nullptr);
    // The focus was asked for by the building edit but must end up in the postal code again.
    EXPECT_TRUE(postal->hasFocus());
    EXPECT_EQ(GetInfoTip()->GetText(), QStringLiteral(" Invalid postal code "));
    postal->setText(QStringLiteral("238801"));
    building->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(building->hasFocus());

    ShowPage(2);
    const CMemberContactIds& c = Contact().Ids();
    auto* email2 = PageItem<CFilterEdit>(&Contact(), c.email2);
    email2->setFocus();
    QTest::keyClicks(email2, QStringLiteral("tan.example"));
    PageItem<QLineEdit>(&Contact(), c.tel)->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(email2->hasFocus());
    EXPECT_EQ(GetInfoTip()->GetText(), QStringLiteral(" Invalid email address "));
    email2->clear();
    PageItem<QLineEdit>(&Contact(), c.tel)->setFocus(Qt::TabFocusReason);

    // Pasted text escapes the filter; only the registration program's edits
    // check the characters when they are left.
    ShowPage(0);
    auto* name = PageItem<CFilterEdit>(&General(), General().Ids().name);
    name->setFocus();
    // insert() puts the text in without key presses, so the ";" gets into the edit as pasted text
    // would.
    name->insert(QStringLiteral("TAN;"));
    PageItem<QLineEdit>(&General(), General().Ids().firm)->setFocus(Qt::TabFocusReason);
    // The expected result differs by host: registration keeps the focus in the name, contacts lets
    // it go.
    EXPECT_EQ(name->hasFocus(), Registration());
    if (Registration()) {
        EXPECT_EQ(GetInfoTip()->GetText(), QStringLiteral(" Invalid Input "));
    }
}

// Counts the times the info tip is shown.
class CTipShows : public QObject {
public:
    // Qt removes the filter by itself when this object is destroyed, so a counter on the stack can
    // watch a tip that outlives it.
    explicit CTipShows(QWidget* tip) { tip->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++count;
        // Lets the event pass on, so that counting does not change how the tip behaves.
        return false;
    }
};

// When the first edit takes the focus back, the second one loses it and is malformed too. Its
// check must not run then, or two messages would chase each other and the focus.
TEST_P(MemberPages, TwoMalformedAddressesGiveOneMessage)
{
    // As a contacts book with two malformed e-mail addresses loads a member.
    ShowPage(2);
    // Set through the members, because a loaded member arrives without any typing.
    Contact().m_strEmail = QStringLiteral("tan.example");
    Contact().m_strEmail2 = QStringLiteral("lee.example");
    Contact().UpdateData(false);
    const CMemberContactIds& c = Contact().Ids();
    auto* email = PageItem<CFilterEdit>(&Contact(), c.email);
    auto* email2 = PageItem<CFilterEdit>(&Contact(), c.email2);
    QTest::mouseClick(email, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(email->hasFocus());
    ASSERT_NE(GetInfoTip(), nullptr);
    // Made only now, since it needs an existing tip, and so it counts from zero for the clicks
    // below.
    CTipShows shows(GetInfoTip());

    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        QTest::mouseClick(email2, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_TRUE(email->hasFocus());
        // One more showing per attempt: 1 after the first click and 2 after the second. A message
        // from the second edit would raise the count further.
        EXPECT_EQ(shows.count, n);
        EXPECT_TRUE(GetInfoTip()->isVisible());
        EXPECT_EQ(GetInfoTip()->GetText(), QStringLiteral(" Invalid email address "));
        // Both edits use the same text, so the tip's position tells which one it belongs to.
        EXPECT_EQ(GetInfoTip()->GetDisplayRect().left(), email->mapToGlobal(QPoint(0, 0)).x());
        // The refused address is selected whole, ready to be typed over.
        EXPECT_EQ(email->selectedText(), QStringLiteral("tan.example"));
    }
    // Corrected, the first lets the focus go; the second is checked when left.
    email->setText(QStringLiteral("tan@example.sg"));
    QTest::mouseClick(email2, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(email2->hasFocus());
    QTest::mouseClick(email, Qt::LeftButton, {}, QPoint(4, 4));
    // Now "lee.example" is the one being left, so the second edit holds the focus.
    EXPECT_TRUE(email2->hasFocus());
    EXPECT_EQ(GetInfoTip()->GetDisplayRect().left(), email2->mapToGlobal(QPoint(0, 0)).x());
}

// Characters are refused one by one as they are typed, each with a beep, and every field has its
// own set.
TEST_P(MemberPages, TypingIsFilteredPerField)
{
    ShowPage(2);
    const CMemberContactIds& c = Contact().Ids();
    CBeeps beeps;
    auto* tel = PageItem<QLineEdit>(&Contact(), c.tel);
    tel->setFocus();
    QTest::keyClicks(tel, QStringLiteral("6a1"));
    EXPECT_EQ(tel->text(), QStringLiteral("61"));
    // "6a1" loses only its "a", so there is one beep.
    EXPECT_EQ(beeps.count, 1);
    auto* email = PageItem<QLineEdit>(&Contact(), c.email);
    email->setFocus();
    QTest::keyClicks(email, QStringLiteral("a;b,c"));
    EXPECT_EQ(email->text(), QStringLiteral("abc"));
    auto* email2 = PageItem<QLineEdit>(&Contact(), c.email2);
    email2->setFocus();
    QTest::keyClicks(email2, QStringLiteral("a;b,c"));
    // The second e-mail edit accepts the ";" and "," that the first one refuses.
    EXPECT_EQ(email2->text(), QStringLiteral("a;b,c"));
    // One beep from the telephone and two from the first e-mail make 3, so the second e-mail added
    // none.
    EXPECT_EQ(beeps.count, 3);
    // Names are written in capitals; the e-mail keeps the case typed.
    ShowPage(0);
    auto* name = PageItem<QLineEdit>(&General(), General().Ids().name);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("tan ah-kow."));
    EXPECT_EQ(name->text(), QStringLiteral("TAN AH-KOW."));
}

// Adds nothing to the fixture. A type of its own lets these tests be instantiated for one host, as
// they use controls the other does not have.
class RegistrationGeneralPage : public MemberPages {};
INSTANTIATE_TEST_SUITE_P(Registration, RegistrationGeneralPage, ::testing::Values(EMemberVariant::Registration));

// Add must not pile up empty rows: while the last row has no role, another click leaves the list
// at one row and keeps that row selected.
TEST_P(RegistrationGeneralPage, AddTwiceGivesOneEmptyRow)
{
    auto* roles = PageItem<CEditableListCtrl>(&General(), 1060);
    auto* add = PageItem<QAbstractButton>(&General(), 1069);
    add->click();
    add->click();
    EXPECT_EQ(roles->GetItemCount(), 1);
    EXPECT_TRUE(roles->IsItemSelected(0));
    // With a role in row 0, the next click may add row 1.
    roles->SetItemText(0, 0, QStringLiteral("ARCHITECT"));
    add->click();
    EXPECT_EQ(roles->GetItemCount(), 2);
    EXPECT_TRUE(roles->IsItemSelected(1));
}

TEST_P(RegistrationGeneralPage, AnEmptyLastRoleRowIsDroppedOnSaving)
{
    auto* roles = PageItem<CEditableListCtrl>(&General(), 1060);
    // The comparison includes the order, so the choices must also come in this sequence.
    EXPECT_EQ(roles->GetChoices(), QStringList({QStringLiteral("ARCHITECT"), QStringLiteral("DEVELOPER"),
                                                QStringLiteral("PROFESSIONAL ENGINEER")}));
    roles->InsertItem(0, QStringLiteral("ARCHITECT"));
    roles->SetItemText(0, 1, QStringLiteral("A1"));
    // Rows 1 and 3 are left empty: one between filled rows, one at the end.
    roles->InsertItem(1, QString());
    roles->InsertItem(2, QStringLiteral("DEVELOPER"));
    roles->InsertItem(3, QString());
    ASSERT_TRUE(General().UpdateData(true));
    // Four rows go in and three come out: only row 3 is dropped, and row 2 keeps its place.
    ASSERT_EQ(General().m_roles.GetRowCount(), 3) << "the empty row in the middle stays for the host's check";
    EXPECT_EQ(General().m_roles.GetAt(1, 0), "");
    EXPECT_EQ(General().m_roles.GetAt(2, 0), "DEVELOPER");
}

// The answer follows the rows in the list control at the time of the call: this test never calls
// UpdateData.
TEST_P(RegistrationGeneralPage, HasCoordinatorRoleOverSeededRoleCodes)
{
    auto* roles = PageItem<CEditableListCtrl>(&General(), 1060);
    EXPECT_EQ(General().HasCoordinatorRole(), 0);
    roles->InsertItem(0, QStringLiteral("DEVELOPER"));
    EXPECT_EQ(General().HasCoordinatorRole(), 0);
    // The engineer's role counts even though it is not in the first row, and the developer's role
    // above it does not spoil the answer.
    roles->InsertItem(1, QStringLiteral("PROFESSIONAL ENGINEER"));
    EXPECT_EQ(General().HasCoordinatorRole(), 1);
    // A text that is not among the role codes is treated as no co-ordinator role.
    roles->SetItemText(1, 0, QStringLiteral("NOT A ROLE"));
    EXPECT_EQ(General().HasCoordinatorRole(), 0);
}

TEST_P(RegistrationGeneralPage, ViewOnlyChangesNoControl)
{
    // A fresh dialog, locked as the program locks it when viewing a project.
    CPolicyScope viewOnly(true);
    auto dialog = std::make_unique<CMemberHostDialog>(EMemberVariant::Registration);
    ASSERT_TRUE(ShowActive(*dialog));
    CPropPageMemberGeneral& general = dialog->m_general;
    auto* nric = PageItem<QRadioButton>(&general, 1033);
    auto* passport = PageItem<QRadioButton>(&general, 1034);
    auto* coordinator = PageItem<QCheckBox>(&general, 1042);
    EXPECT_FALSE(passport->isEnabled());
    EXPECT_FALSE(coordinator->isEnabled());
    // The name is read-only, not disabled as the radio button and the box are.
    EXPECT_TRUE(PageItem<QLineEdit>(&general, 1032)->isReadOnly());

    // Loads a passport holder who is the co-ordinator, values that would change both controls if
    // the page were open for editing.
    general.m_strIdentityType = QStringLiteral("N");
    general.m_bCoordinator = 1;
    general.UpdateData(false);
    EXPECT_FALSE(passport->isChecked()) << "the identity controls stay as they were";
    EXPECT_FALSE(coordinator->isEnabled()) << "loading a co-ordinator does not open the box";
    EXPECT_TRUE(coordinator->isChecked());

    // Remembers the state instead of assuming it, as the point is only that the two calls below
    // leave it alone.
    const bool nricChecked = nric->isChecked();
    general.SelectIdentity(1035);
    general.ClearFields();
    EXPECT_EQ(nric->isChecked(), nricChecked);
    EXPECT_TRUE(coordinator->isChecked()) << "ClearFields touches no control";
    // The members are still reset, from "N" back to "Y", although the controls stay as they were.
    EXPECT_EQ(general.m_strIdentityType, QStringLiteral("Y"));
}

// Fills each page with plausible data and saves a picture of it for each host. The pictures are
// not compared with anything here.
TEST_P(MemberPages, Pictures)
{
    const CMemberGeneralIds& id = General().Ids();
    // Part of the picture's name, as in "members-contacts-general", so that the two hosts do not
    // overwrite each other's pictures.
    const std::string host = Registration() ? "registration" : "contacts";
    PageItem<QLineEdit>(&General(), id.name)->setText(QStringLiteral("TAN AH KOW"));
    PageItem<QLineEdit>(&General(), id.nric)->setText(QStringLiteral("1234567D"));
    PageItem<QLineEdit>(&General(), id.firm)->setText(QStringLiteral("TAN & PARTNERS ARCHITECTS"));
    PageItem<QLineEdit>(&General(), id.designation)->setText(QStringLiteral("DIRECTOR"));
    if (Registration()) {
        auto* roles = PageItem<CEditableListCtrl>(&General(), 1060);
        roles->InsertItem(0, QStringLiteral("ARCHITECT"));
        roles->SetItemText(0, 1, QStringLiteral("A1234"));
        PageItem<QCheckBox>(&General(), 1042)->setChecked(true);
    }
    SaveWidgetPicture(*m_dialog, "members-" + host + "-general");
    ShowPage(1);
    const CMemberAddressIds& a = Address().Ids();
    PageItem<QLineEdit>(&Address(), a.building)->setText(QStringLiteral("TOWER ONE"));
    PageItem<QLineEdit>(&Address(), a.block)->setText(QStringLiteral("391A"));
    PageItem<QLineEdit>(&Address(), a.level)->setText(QStringLiteral("05"));
    PageItem<QLineEdit>(&Address(), a.unit)->setText(QStringLiteral("12"));
    Address().m_strRoad = QStringLiteral("ORCHARD ROAD");
    Address().m_strBuilding = QStringLiteral("TOWER ONE");
    Address().m_strBlock = QStringLiteral("391A");
    Address().m_strLevel = QStringLiteral("05");
    Address().m_strUnit = QStringLiteral("12");
    Address().m_strPostal = QStringLiteral("238801");
    // Writes the members over the controls, which is why the values put into the edits above are
    // set again in the members first.
    Address().UpdateData(false);
    SaveWidgetPicture(*m_dialog, "members-" + host + "-address");
    ShowPage(2);
    Contact().m_strTel = QStringLiteral("61234567");
    Contact().m_strMobile = QStringLiteral("91234567");
    Contact().m_strEmail = QStringLiteral("tan@example.sg");
    Contact().UpdateData(false);
    SaveWidgetPicture(*m_dialog, "members-" + host + "-contact");
}

}  // namespace
