// The codes of a profile through the whole program: a profile opened with
// EDIT_PROJ, looked at and saved with Ok keeps every code the user did not
// change as it came, also one the local code tables lack (a profile from the
// service before a synchronisation) and one whose description differs from
// another's only in case; a value the user chooses takes the code of the
// entry chosen.
#include "RegistrationTestSupport.h"

#include "BrevantApp.h"
#include "BrevantDlg.h"
#include "CodeRows.h"
#include "DropListCombo.h"
#include "EditableListCtrl.h"
#include "Golden.h"
#include "HoverIconButton.h"
#include "SortListCtrl.h"
#include "ToolTipPropertySheet.h"
#include "XLVSdk.h"
#include "XmlDoc.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace brevant_test;

namespace {

using CReplacements = std::vector<std::pair<std::string, std::string>>;

// The member's road in the golden file (the address's stands deeper).
const char* const kMemberRoad = "\n                <road_code>R01</road_code>";
// The newline at the front anchors the indentation. Without it the member's text, with 16 spaces,
// would also be found inside this line with 20, and the wrong road would be replaced.
const char* const kAddressRoad = "\n                    <road_code>R01</road_code>";
// The end of the co-ordinator's only role, where a second one is added.
const char* const kRoleEnd = "<professional_no>1234</professional_no>\n                    </member_role>";

// Builds the replacement for kRoleEnd. It starts with kRoleEnd itself, so the first role stays
// whole and the new one follows as its sibling, which the tests then read as member_role[2]. The
// texts are put in unescaped.
std::string SecondRole(const char* code, const char* description, const char* number)
{
    return std::string(kRoleEnd) + "\n                    <member_role>\n                        <member_role_code_desc>" +
           description + "</member_role_code_desc>\n                        <member_role_code>" + code +
           "</member_role_code>\n                        <professional_no>" + number +
           "</professional_no>\n                    </member_role>";
}

// The golden new project with texts replaced (each once, each present).
std::string GoldenWith(const CReplacements& replacements)
{
    std::string text = ReadFile(SourcePath("tools/registration/tests/golden/new.xml"));
    for (const auto& [from, to] : replacements) {
        // Only the first occurrence is replaced, and each pair works on the result of the pairs
        // before it. A text that is missing fails the test but leaves the rest to run, so a
        // changed golden file shows up here and not as a puzzling code further on.
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    }
    return text;
}

// Gives null both when the page has no such control and when it is of another class. The failure
// is recorded here, so callers only have to avoid using the null.
template <class T>
T* Control(CDialogCore& page, int id)
{
    T* control = qobject_cast<T*>(page.GetDlgItem(id));
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

void ClickButton(CDialogCore& page, int id)
{
    if (auto* button = Control<QAbstractButton>(page, id))
        QTest::mouseClick(button, Qt::LeftButton);
}

// Opens the combo's drop-down (F4, so that the click that follows is not
// taken for the end of the opening click) and clicks the entry of exactly that
// text.
void ChooseWithMouse(CDialogCore& page, int id, const QString& text)
{
    auto* combo = Control<QComboBox>(page, id);
    ASSERT_NE(combo, nullptr);
    // The match respects case because the lists hold pairs such as "INDUSTRIAL" and "industrial".
    // The index found here is also what the end of the function compares with.
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(combo, Qt::Key_F4);
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    // The combo's index is turned into an item of the drop-down's own model, in the column the
    // combo shows, since the click needs that item's rectangle.
    const QModelIndex item = view->model()->index(index, combo->modelColumn(), view->rootIndex());
    // An entry below the visible part has a rectangle outside the viewport, and a click there
    // would miss it.
    view->scrollTo(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    EXPECT_FALSE(view->window()->isVisible());
    // The index is compared and not the text, so that picking the wrong one of two similar entries
    // is noticed.
    EXPECT_EQ(combo->currentIndex(), index);
}

// Every page opened and the first row of each record list loaded into its
// fields with a click, as a user looks at a project before pressing OK.
void LookAtEveryPage(CBrevantDlg& dlg)
{
    // An ASSERT that fails in here ends only this function. EditAndOk still presses Ok afterwards,
    // so later failures of the same run may merely follow from the first.
    ASSERT_TRUE(ShowActive(dlg));
    CPropPageProjectInfo& info = dlg.m_projectInfo;
    CToolTipPropertySheet* nested = info.GetNestedSheet();
    ASSERT_NE(nested, nullptr);
    ASSERT_TRUE(nested->SetActivePage(CPropPageProjectInfo::PAGE_MUKIM_TS));
    // Loading a row makes the page look up its stored values in the combos. This is the moment at
    // which a code unknown to the tables, or one of two similar ones, could be swapped for
    // another.
    ClickRow(info.m_mukimTS.GetList(), 0);
    ASSERT_TRUE(nested->SetActivePage(CPropPageProjectInfo::PAGE_ADDRESS));
    ClickRow(info.m_address.GetList(), 0);
    ASSERT_TRUE(nested->SetActivePage(CPropPageProjectInfo::PAGE_SITE_DESC));

    ASSERT_TRUE(dlg.GetSheet()->SetActivePage(1));
    CPropPageMemberInfo& members = dlg.m_memberInfo;
    CToolTipPropertySheet* memberSheet = members.GetMemberSheet();
    ASSERT_NE(memberSheet, nullptr);
    // Counting down opens every page and leaves the first one active.
    for (int i = memberSheet->GetPageCount() - 1; i >= 0; --i)
        ASSERT_TRUE(memberSheet->SetActivePage(i));
    ClickRow(Control<CListCtrl>(members, 1061), 0);
    ASSERT_TRUE(dlg.GetSheet()->SetActivePage(0));
}

class ProfileCodes : public CBrevantTest {
protected:
    // The project's row is added once, before the test's body, and serves all the runs of the
    // program that the test makes.
    ProfileCodes() { AddProjectRow({"A1234-00007-2026", 5, 0}); }

    QString Profile() const { return QString::fromStdString(TempProfile().string()); }
    // EDIT_PROJ on the text: the step runs, then Ok; the program's exit code.
    int EditAndOk(const std::string& text, const std::function<void(CBrevantDlg&)>& step)
    {
        // The file is written anew for each run, so a loop over cases never starts from what the
        // case before has saved.
        WriteFile(TempProfile(), text);
        // Messages of an earlier run are dropped, so that ExpectNoMessage speaks of this run
        // alone.
        m_prompter.Clear();
        // The step is captured by reference, which holds because Run returns only after the dialog
        // is done with it.
        return Run({"EDIT_PROJ", Profile()}, {[&step](CBrevantDlg& dlg) {
                       step(dlg);
                       EXPECT_TRUE(dlg.OnOK());
                       return dlg.result();
                   }});
    }
    // A text of the file as saved ("<none>" when the path selects nothing).
    std::string Saved(const std::string& path) const
    {
        // Reads the file from disk again, so the tests judge what was written and not what the
        // dialog still holds.
        CXmlDocument* doc = LoadXMLDoc(TempProfile().c_str());
        if (doc == nullptr)
            return "<no file>";
        const std::string text = GetNodeTextXPath(doc, doc->DocumentNode(), path.c_str(), "<none>");
        SaveXMLAndReleaseDoc(doc, "", 1);
        return text;
    }
    void ExpectNoMessage()
    {
        // Each message becomes a failure of its own with its text, so the test's output tells what
        // the user would have seen.
        for (const auto& message : m_prompter.Messages())
            ADD_FAILURE() << "shown: " << message.text;
    }

    CFixedTimeZone m_zone;
};

// Both paths end in a slash, so a test appends the rest: kMember + "road_code" selects the road
// code of the member.
const std::string kProfile = "/zuroot/project/profile/";
const std::string kMember = "/zuroot/project/member_group/member/";

TEST_F(ProfileCodes, AnAddressWhoseRoadTheTableLacksIsLoadedAsNoChangeAndKeepsItsRoad)
{
    // The road is gone from the road table: the address shows no road. Loaded
    // into the fields it selects none (not the first road), so neither Ok nor
    // an Update without a change finds anything changed.
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "Update pressed" : "Ok at once");
        const int status = EditAndOk(GoldenWith({{kAddressRoad, "\n                    <road_code>R77</road_code>"}}),
                                     [update](CBrevantDlg& dlg) {
                                         ASSERT_TRUE(ShowActive(dlg));
                                         CPropPageProjectAddress& address = dlg.m_projectInfo.m_address;
                                         ASSERT_TRUE(dlg.m_projectInfo.GetNestedSheet()->SetActivePage(
                                             CPropPageProjectInfo::PAGE_ADDRESS));
                                         ClickRow(address.GetList(), 0);
                                         ASSERT_EQ(address.GetEditedRow(), 0);
                                         auto* road = Control<CDropListCombo>(address, 1024);
                                         // -1 means that no entry is selected. Had the combo
                                         // fallen back on entry 0, the address would silently have
                                         // moved to the first road of the table.
                                         EXPECT_EQ(road->GetCurSel(), -1);
                                         EXPECT_EQ(road->currentText(), QString());
                                         EXPECT_TRUE(address.CheckFields(true, false)) << "nothing was changed";
                                         // The second round presses Update on the unchanged row.
                                         // The road cell of the table, column 4, must then still
                                         // be empty, as it was when the unknown code was loaded.
                                         if (update)
                                             ClickButton(address, CProjectRecordPage::IDC_UPDATE);
                                         EXPECT_EQ(address.m_table.GetAt(0, 4), "");
                                     });
        EXPECT_EQ(status, BREVANT_EXIT_OK);
        ExpectNoMessage();
        // The code survives although its description is empty, and the postal code shows that the
        // rest of the address was kept with it.
        EXPECT_EQ(Saved(kProfile + "address_group/address/road_code"), "R77");
        EXPECT_EQ(Saved(kProfile + "address_group/address/road_code_desc"), "");
        EXPECT_EQ(Saved(kProfile + "address_group/address/postal_code"), "238801");
    }
}

TEST_F(ProfileCodes, UntouchedCodesAreSavedAsTheyCame)
{
    // Each case changes one place of the golden profile and names the path at which the same code
    // must be found after saving. A new kind of code needs only one more entry.
    struct CCase {
        const char* name;
        CReplacements replacements;
        std::string path;  // of the code in the file
        const char* code;
    };
    // The codes that contain 77, 78 or 79 are not in the tables. The last four cases use codes
    // that are there in another case, such as new for NEW: the lookup finds them, yet the file
    // must keep the spelling it came with.
    const CCase cases[] = {
        {"category", {{"<category_code>NEW<", "<category_code>CAT77<"}}, kProfile + "category_code", "CAT77"},
        {"classification", {{"<classification_code>RES<", "<classification_code>CLS77<"}},
         kProfile + "classification_code", "CLS77"},
        {"land ownership", {{"<land_ownership_code>PTE<", "<land_ownership_code>LO77<"}},
         kProfile + "land_ownership_code", "LO77"},
        {"Mukim/TS of a land lot", {{"<mk_ts_code>MK01<", "<mk_ts_code>MK77<"}},
         kProfile + "lotmkts_group/lotmkts/mk_ts_code", "MK77"},
        {"road of an address", {{kAddressRoad, "\n                    <road_code>R77</road_code>"}},
         kProfile + "address_group/address/road_code", "R77"},
        {"road of the site", {{"<road>R02</road>", "<road>R78</road>"}}, kProfile + "road_group/road", "R78"},
        {"member role", {{kRoleEnd, SecondRole("QS77", "QUANTITY SURVEYOR", "77")}},
         kMember + "member_role_group/member_role[2]/member_role_code", "QS77"},
        {"road of a member", {{kMemberRoad, "\n                <road_code>R79</road_code>"}}, kMember + "road_code",
         "R79"},
        // Codes the tables hold in another case: found, and left as they are.
        {"category in another case", {{"<category_code>NEW<", "<category_code>new<"}}, kProfile + "category_code",
         "new"},
        {"Mukim/TS in another case", {{"<mk_ts_code>MK01<", "<mk_ts_code>mk01<"}},
         kProfile + "lotmkts_group/lotmkts/mk_ts_code", "mk01"},
        {"road of an address in another case", {{kAddressRoad, "\n                    <road_code>r01</road_code>"}},
         kProfile + "address_group/address/road_code", "r01"},
        {"role in another case", {{"<member_role_code>ARCH<", "<member_role_code>arch<"}},
         kMember + "member_role_group/member_role[1]/member_role_code", "arch"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every page is opened even though a case touches one code only, since any page could
        // rewrite what it has loaded.
        const int status = EditAndOk(GoldenWith(c.replacements), LookAtEveryPage);
        EXPECT_EQ(status, BREVANT_EXIT_OK);
        ExpectNoMessage();
        EXPECT_EQ(Saved(c.path), c.code);
        // A value next to the codes, the same in every case, shows that the lot's row was not lost
        // or emptied on the way.
        EXPECT_EQ(Saved(kProfile + "lotmkts_group/lotmkts/lot_no"), "345");
    }
}

// Beside each code of the test's tables, one whose description differs only
// in case.
class ProfileCodesInTwoCases : public ProfileCodes {
protected:
    ProfileCodesInTwoCases()
    {
        // For category, Mukim and road both entries of a pair are added here. The role ARCX has
        // its partner in the ARCH that is already there.
        AddCodes(App().Database(), {{"CATEGORY_CODE", "CAT1", "INDUSTRIAL"},
                                    {"CATEGORY_CODE", "CAT2", "industrial"},
                                    {"MK_TS_CODE", "MKA", "MUKIM A"},
                                    {"MK_TS_CODE", "MKB", "mukim a"},
                                    {"MEMBER_ROLE_CODE", "ARCX", "architect"}});
        AddRoads(App().Database(), {{"RA", "MAIN ROAD"}, {"RB", "Main Road"}});
    }
};

TEST_F(ProfileCodesInTwoCases, AProfileNamingTheSecondKeepsTheSecond)
{
    // No expected code is listed: it is taken from the replacement text of the case.
    struct CCase {
        const char* name;
        CReplacements replacements;
        std::string path;
    };
    const CCase cases[] = {
        {"category", {{"<category_code>NEW<", "<category_code>CAT2<"}}, kProfile + "category_code"},
        {"Mukim/TS of a land lot", {{"<mk_ts_code>MK01<", "<mk_ts_code>MKB<"}},
         kProfile + "lotmkts_group/lotmkts/mk_ts_code"},
        {"road of an address", {{kAddressRoad, "\n                    <road_code>RB</road_code>"}},
         kProfile + "address_group/address/road_code"},
        {"road of the site", {{"<road>R02</road>", "<road>RB</road>"}}, kProfile + "road_group/road"},
        {"member role", {{kRoleEnd, SecondRole("ARCX", "architect", "99")}},
         kMember + "member_role_group/member_role[2]/member_role_code"},
        {"road of a member", {{kMemberRoad, "\n                <road_code>RB</road_code>"}}, kMember + "road_code"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string code = c.replacements.front().second;
        const int status = EditAndOk(GoldenWith(c.replacements), LookAtEveryPage);
        EXPECT_EQ(status, BREVANT_EXIT_OK);
        ExpectNoMessage();
        const std::string saved = Saved(c.path);
        // The saved code is looked for between its angle brackets in the text that was put in. For
        // the category that text is "<category_code>CAT2<": a saved CAT2 gives ">CAT2<", which is
        // found, while CAT1, the entry with the other spelling, gives ">CAT1<" and fails.
        EXPECT_NE(code.find(">" + saved + "<"), std::string::npos) << "saved " << saved;
    }
    // The description shown is the second's own.
    EditAndOk(GoldenWith({{"<category_code>NEW<", "<category_code>CAT2<"}}), [](CBrevantDlg& dlg) {
        ASSERT_TRUE(ShowActive(dlg));
        // The code alone does not show which entry the user sees, so the combo's text is compared
        // as well, and after Ok the description in the file.
        EXPECT_EQ(Control<QComboBox>(dlg.m_projectInfo, CPropPageProjectInfo::IDC_CATEGORY)->currentText(),
                  QStringLiteral("industrial"));
    });
    EXPECT_EQ(Saved(kProfile + "category_code_desc"), "industrial");
}

TEST_F(ProfileCodesInTwoCases, AValueChosenTakesTheCodeOfTheEntryChosen)
{
    // The profile is the golden one unchanged, so each code that differs afterwards comes from a
    // choice made in this step.
    const int status = EditAndOk(GoldenWith({}), [](CBrevantDlg& dlg) {
        ASSERT_TRUE(ShowActive(dlg));
        CPropPageProjectInfo& info = dlg.m_projectInfo;
        ChooseWithMouse(info, CPropPageProjectInfo::IDC_CATEGORY, QStringLiteral("industrial"));

        CToolTipPropertySheet* nested = info.GetNestedSheet();
        ASSERT_TRUE(nested->SetActivePage(CPropPageProjectInfo::PAGE_MUKIM_TS));
        ClickRow(info.m_mukimTS.GetList(), 0);
        ChooseWithMouse(info.m_mukimTS, CPropPageProjectMukimTS::IDC_MUKIM_TS, QStringLiteral("mukim a"));
        // The choice stands only in the fields until Update stores it in the row; the table is
        // read next to see that it arrived with its own spelling.
        ClickButton(info.m_mukimTS, CProjectRecordPage::IDC_UPDATE);
        EXPECT_EQ(info.m_mukimTS.m_table.GetAt(0, 0), "mukim a");

        ASSERT_TRUE(nested->SetActivePage(CPropPageProjectInfo::PAGE_ADDRESS));
        ClickRow(info.m_address.GetList(), 0);
        auto* road = Control<CDropListCombo>(info.m_address, CPropPageProjectAddress::IDC_ROAD);
        // A negative result means that the text was not found. Here the entry is selected
        // directly, without the mouse.
        ASSERT_GE(road->SelectStringExact(0, "Main Road"), 0);
        ClickButton(info.m_address, CProjectRecordPage::IDC_UPDATE);
        EXPECT_EQ(info.m_address.m_table.GetAt(0, 4), "Main Road");

        ASSERT_TRUE(nested->SetActivePage(CPropPageProjectInfo::PAGE_SITE_DESC));
        auto* siteRoad = Control<CDropListCombo>(info.m_siteDesc, CPropPageProjectSiteDesc::IDC_ROAD);
        ASSERT_GE(siteRoad->SelectStringExact(0, "Main Road"), 0);
        ClickButton(info.m_siteDesc, CPropPageProjectSiteDesc::IDC_ADD);
        // The site already had one road, R02. The new one is added behind it, which is why the
        // saved file is asked for road[2].
        ASSERT_EQ(info.m_siteDesc.GetRoadCount(), 2);

        // The member: a second role and another road, then Update.
        ASSERT_TRUE(dlg.GetSheet()->SetActivePage(1));
        CPropPageMemberInfo& members = dlg.m_memberInfo;
        CToolTipPropertySheet* memberSheet = members.GetMemberSheet();
        // Ends on the general page, where the button that adds a role and the role list are.
        for (int i = memberSheet->GetPageCount() - 1; i >= 0; --i)
            ASSERT_TRUE(memberSheet->SetActivePage(i));
        ClickRow(Control<CListCtrl>(members, 1061), 0);
        ClickButton(members.m_general, 1069);  // Add
        auto* roles = Control<CEditableListCtrl>(members.m_general, 1060);
        // One role came with the profile and the button has added an empty second row, index 1,
        // which is filled in below.
        ASSERT_EQ(roles->GetItemCount(), 2);
        // What the role list does with the choice picked from its combo: the
        // cell takes the choice's text and, as its data, the choice's code.
        const int choice = roles->GetChoices().indexOf(QStringLiteral("architect"));
        ASSERT_GE(choice, 0);
        // Choices and their codes are two lists that belong together by position, so equal lengths
        // are required before the code is taken at the index of the text.
        ASSERT_EQ(roles->GetChoiceData().size(), roles->GetChoices().size());
        EXPECT_EQ(roles->GetChoiceData().at(choice).toString(), QStringLiteral("ARCX"));
        roles->topLevelItem(1)->setText(0, roles->GetChoices().at(choice));
        // The code has to travel with the text: with ARCH and ARCX described alike but for case,
        // the cell's data says which of the two was meant.
        roles->topLevelItem(1)->setData(0, Qt::UserRole, roles->GetChoiceData().at(choice));
        ASSERT_TRUE(memberSheet->SetActivePage(MEMBER_PAGE_ADDRESS));
        auto* memberRoad = Control<CDropListCombo>(members.m_memberAddress, 1024);
        ASSERT_GE(memberRoad->SelectStringExact(0, "Main Road"), 0);
        ClickButton(members, 1012);  // Update
        // Still one member: Update has replaced the row and not added another.
        EXPECT_EQ(members.GetMemberCount(), 1);
        ASSERT_NE(members.m_table.GetRowTable(0), nullptr);
        // The roles of a member are a table nested in its row. Two rows there show that the new
        // role was stored too.
        EXPECT_EQ(members.m_table.GetRowTable(0)->GetRowCount(), 2) << "the member was stored";
    });
    EXPECT_EQ(status, BREVANT_EXIT_OK);
    ExpectNoMessage();
    EXPECT_EQ(Saved(kProfile + "category_code"), "CAT2");
    EXPECT_EQ(Saved(kProfile + "lotmkts_group/lotmkts/mk_ts_code"), "MKB");
    EXPECT_EQ(Saved(kProfile + "address_group/address/road_code"), "RB");
    EXPECT_EQ(Saved(kProfile + "road_group/road[2]"), "RB");
    // The role that was not touched keeps ARCH even though the second one beside it now has a
    // description that differs only in case.
    EXPECT_EQ(Saved(kMember + "member_role_group/member_role[1]/member_role_code"), "ARCH");
    EXPECT_EQ(Saved(kMember + "member_role_group/member_role[2]/member_role_code"), "ARCX");
    EXPECT_EQ(Saved(kMember + "road_code"), "RB");
    EXPECT_EQ(Saved(kMember + "road_code_desc"), "Main Road");
}

}  // namespace
