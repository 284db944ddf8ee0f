// The program end to end on a fresh application folder with code rows, driven
// as a user drives it: NEW_PROJ on the Temp profile with every page filled,
// then Ok; EDIT_PROJ on it with a new serial number; VIEW_PROJ. The files are
// compared with golden files written by hand from the profile's format.
#include "RegistrationTestSupport.h"

#include "BrevantApp.h"
#include "BrevantDlg.h"
#include "DropListCombo.h"
#include "Golden.h"
#include "MemberFields.h"
#include "ToolTipPropertySheet.h"
#include "VarnelContactsCtrl.h"
#include "WidgetPicture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <ctime>

#include <sys/stat.h>

using namespace brevant_test;
namespace fs = std::filesystem;

namespace {

// A missing control, or one of another class, is reported but does not stop the test. Type, Choose
// and Click then do nothing; a direct use of the result relies on the control being there.
template <typename T>
T* Item(CDialogCore& page, int id)
{
    T* item = qobject_cast<T*>(page.GetDlgItem(id));
    EXPECT_NE(item, nullptr) << "control " << id;
    return item;
}

// Replaces the whole text at once. Qt emits textChanged for this but not textEdited, so a test
// that needs real typing sends key events instead.
void Type(CDialogCore& page, int id, const char* text)
{
    if (auto* edit = Item<QLineEdit>(page, id))
        edit->setText(QString::fromUtf8(text));
}

// findText gives -1 for a text that is not in the list. The failure is reported, and setting index
// -1 then leaves the box without a choice.
void Choose(CDialogCore& page, int id, const char* text)
{
    if (auto* combo = Item<QComboBox>(page, id)) {
        const int index = combo->findText(QString::fromUtf8(text));
        EXPECT_GE(index, 0) << text;
        combo->setCurrentIndex(index);
    }
}

// Qt ignores click() on a disabled button, so a locked control cannot be pressed this way.
void Click(CDialogCore& page, int id)
{
    if (auto* button = Item<QAbstractButton>(page, id))
        button->click();
}

// The tm fields count years from 1900 and months from 0, so March 2026 becomes 126 and 2. With
// tm_isdst at -1 mktime works out summer time itself.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// What a user enters on the pages of a new project.
void FillEveryPage(CBrevantDlg& dlg)
{
    CPropPageProjectInfo& info = dlg.m_projectInfo;
    info.m_commence = LocalTime(2026, 3, 1, 9, 30, 0);
    info.m_complete = LocalTime(2027, 11, 30, 18, 0, 5);
    // Moves the two dates from the members to their controls. It comes before the typing so that
    // it cannot put older member values over what is typed below.
    info.UpdateData(false);
    Type(info, 1001, "7");
    Type(info, 1002, "2026");
    if (auto* title = Item<QPlainTextEdit>(info, 1004))
        title->setPlainText(QStringLiteral("TWO SEMI-DETACHED HOUSES"));
    Choose(info, 1054, "NEW ERECTION");
    Choose(info, 1007, "RESIDENTIAL");
    Choose(info, 1008, "PRIVATE LAND");

    CToolTipPropertySheet* nested = info.GetNestedSheet();
    // A failed ASSERT leaves this helper and not the test that called it, so the caller goes on
    // with a partly filled dialog.
    ASSERT_NE(nested, nullptr);
    // Each nested page is made active before its controls are used, and its record is then stored
    // by its own button. Values typed without that press would remain a pending edit, which Ok
    // questions.
    ASSERT_TRUE(nested->SetActivePage(0));
    Choose(info.m_mukimTS, 1018, "MUKIM 01");
    Type(info.m_mukimTS, 1013, "12");
    Type(info.m_mukimTS, 1015, "345");
    Item<QCheckBox>(info.m_mukimTS, 1016)->setChecked(true);
    Click(info.m_mukimTS, 1067);

    ASSERT_TRUE(nested->SetActivePage(1));
    Type(info.m_address, 1014, "TOWER ONE");
    Type(info.m_address, 1052, "391A");
    Type(info.m_address, 1017, "05");
    Type(info.m_address, 1022, "12");
    // SelectString returns the index of the entry it chose, so a result below 0 means the code
    // rows lack this road.
    ASSERT_GE(Item<CDropListCombo>(info.m_address, 1024)->SelectString(0, "ORCHARD ROAD"), 0);
    Type(info.m_address, 1023, "238801");
    Click(info.m_address, 1067);

    ASSERT_TRUE(nested->SetActivePage(2));
    if (auto* site = Item<QPlainTextEdit>(info.m_siteDesc, 1030))
        site->setPlainText(QStringLiteral("CORNER PLOT BESIDE THE PARK"));
    ASSERT_GE(Item<CDropListCombo>(info.m_siteDesc, 1024)->SelectString(0, "BEACH ROAD"), 0);
    Click(info.m_siteDesc, 1026);

    ASSERT_TRUE(dlg.GetSheet()->SetActivePage(1));
    CPropPageMemberInfo& members = dlg.m_memberInfo;
    CToolTipPropertySheet* memberSheet = members.GetMemberSheet();
    ASSERT_NE(memberSheet, nullptr);
    // Visits the member pages from last to first, so that each one has been made before its
    // controls are filled and page 0 ends up in front.
    for (int i = memberSheet->GetPageCount() - 1; i >= 0; --i)
        ASSERT_TRUE(memberSheet->SetActivePage(i));
    CMemberFields tan = ValidMember("TAN AH KOW", "1234567D");
    tan.mobile = "91234567";
    // Sets the member variables of the three pages; the UpdateData(false) calls then carry them
    // into the controls, which the button reads.
    SetMemberFields(members.m_general, members.m_memberAddress, members.m_contact, tan);
    members.m_general.UpdateData(false);
    members.m_memberAddress.UpdateData(false);
    members.m_contact.UpdateData(false);
    Click(members, 1067);
    // A member refused for a bad field would leave the count at 0. Stopping here points at the
    // cause, where a later golden comparison would only show a missing element.
    ASSERT_EQ(members.GetMemberCount(), 1);
    ASSERT_TRUE(dlg.GetSheet()->SetActivePage(0));
}

}  // namespace

class EndToEndRegistration : public CBrevantTest {
protected:
    QString Profile() const { return QString::fromStdString(TempProfile().string()); }
    // Pins the time zone while the test runs. LocalTime and the dates written to the profile both
    // depend on it, so the golden files would otherwise match in one zone only.
    CFixedTimeZone m_zone;
};

// The three runs share one folder, one profile and one table, and each starts from what the run
// before left. The first failing status therefore ends the test.
TEST_F(EndToEndRegistration, NewEditAndViewAProject)
{
    // New project: every page filled, then Ok.
    int status = Run({"NEW_PROJ", Profile()}, {[](CBrevantDlg& dlg) {
                         FillEveryPage(dlg);
                         SaveWidgetPicture(dlg, "brevant-new-project");
                         // Calls the handler directly instead of pressing the button, then returns
                         // the dialog's own result as the outcome of the run.
                         EXPECT_TRUE(dlg.OnOK());
                         return dlg.result();
                     }});
    ASSERT_EQ(status, BREVANT_EXIT_OK) << m_prompter.Texts().size();
    // The text after << is evaluated on failure only, so front() is not called on an empty list.
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Messages().front().text;
    EXPECT_TRUE(MatchesGolden(ReadFile(TempProfile()), SourcePath("tools/registration/tests/golden/new.xml")));
    // The serial typed as 7 is padded to five digits: 7 and 2026 give A1234-00007-2026. The new
    // row has node 0 until something places it.
    EXPECT_EQ(ProjectRows(), (std::vector<CProjectRow>{{"A1234-00007-2026", 0, 0}}));
    std::string lint;
    // A second opinion on the file: xmllint checks that it is well formed, independently of the
    // golden text.
    EXPECT_EQ(RunCommand({"xmllint", "--noout", TempProfile().string()}, &lint), 0) << lint;

    // The main program places it; an edit with a new serial number renames it.
    Execute("UPDATE ZU_ProjectRef SET WORK_NODE_ID=5");
    status = Run({"EDIT_PROJ", Profile()}, {[](CBrevantDlg& dlg) {
                     Type(dlg.m_projectInfo, 1001, "8");
                     EXPECT_TRUE(dlg.OnOK());
                     return dlg.result();
                 }});
    ASSERT_EQ(status, BREVANT_EXIT_OK);
    EXPECT_TRUE(MatchesGolden(ReadFile(TempProfile()), SourcePath("tools/registration/tests/golden/edited.xml")));
    // The rename from 00007 to 00008 keeps node 5, which was set between the runs.
    EXPECT_EQ(ProjectRows(), (std::vector<CProjectRow>{{"A1234-00008-2026", 5, 0}}));

    // Viewing locks the pages and its Ok changes nothing.
    const std::string edited = ReadFile(TempProfile());
    Execute("UPDATE ZU_ProjectRef SET REGISTERED=1");
    status = Run({"VIEW_PROJ", Profile()}, {[](CBrevantDlg& dlg) {
                     CPropPageProjectInfo& info = dlg.m_projectInfo;
                     EXPECT_TRUE(Item<QLineEdit>(info, 1001)->isReadOnly());
                     EXPECT_TRUE(Item<QPlainTextEdit>(info, 1004)->isReadOnly());
                     // Text boxes turn read-only while combo boxes and date boxes are disabled, so
                     // the two kinds need different checks.
                     EXPECT_FALSE(Item<QComboBox>(info, 1054)->isEnabled());
                     EXPECT_FALSE(Item<QDateTimeEdit>(info, 1005)->isEnabled());
                     EXPECT_FALSE(dlg.GetDlgItem(1055)->isEnabled());
                     EXPECT_TRUE(dlg.GetDlgItem(1056)->isEnabled());
                     // The page has to be made before its buttons are looked up, because the
                     // pointers returned below are used without a check.
                     EXPECT_TRUE(info.GetNestedSheet()->SetActivePage(2));
                     EXPECT_FALSE(info.m_siteDesc.GetDlgItem(1059)->isEnabled());
                     EXPECT_FALSE(info.m_siteDesc.GetDlgItem(1026)->isEnabled());
                     EXPECT_TRUE(dlg.GetSheet()->SetActivePage(1));
                     CToolTipPropertySheet* memberSheet = dlg.m_memberInfo.GetMemberSheet();
                     EXPECT_TRUE(memberSheet->SetActivePage(0));
                     EXPECT_FALSE(dlg.m_memberInfo.m_general.GetDlgItem(1060)->isEnabled());
                     EXPECT_EQ(dlg.m_memberInfo.GetMemberCount(), 1);
                     SaveWidgetPicture(dlg, "brevant-view-only-members");
                     // Every page made, then every button the user could press,
                     // the address book's among them: only Cancel is enabled.
                     for (int i = memberSheet->GetPageCount() - 1; i >= 0; --i)
                         EXPECT_TRUE(memberSheet->SetActivePage(i));
                     EXPECT_TRUE(dlg.GetSheet()->SetActivePage(0));
                     for (int i = info.GetNestedSheet()->GetPageCount() - 1; i >= 0; --i)
                         EXPECT_TRUE(info.GetNestedSheet()->SetActivePage(i));
                     std::vector<int> pressable;
                     // Control ids are kept as object names. Qt's own inner widgets have names
                     // that are not numbers, so toInt fails and they drop out. isEnabled does not
                     // depend on visibility, so buttons on pages behind the front one are counted
                     // as well.
                     for (QWidget* control : dlg.findChildren<QWidget*>()) {
                         bool bId = false;
                         const int id = control->objectName().toInt(&bId);
                         if (bId && id > 0 && control->isEnabled() &&
                             (qobject_cast<QAbstractButton*>(control) != nullptr ||
                              qobject_cast<CVarnelContactsCtrl*>(control) != nullptr))
                             pressable.push_back(id);
                     }
                     EXPECT_EQ(pressable, std::vector<int>{1056});
                     // Ok is disabled, yet its handler is called directly: it must accept the
                     // dialog and still leave the file and the row alone.
                     EXPECT_TRUE(dlg.OnOK());
                     return dlg.result();
                 }});
    EXPECT_EQ(status, BREVANT_EXIT_OK);
    EXPECT_EQ(ReadFile(TempProfile()), edited);
    EXPECT_EQ(ProjectRows(), (std::vector<CProjectRow>{{"A1234-00008-2026", 5, 0}}));
}

TEST_F(EndToEndRegistration, RefusedOkShowsThePageAndFocusesTheControlOfTheFirstFinding)
{
    // The cases run one after another on the same dialog. Each repair has to bring back a valid
    // state, or the next case would meet the previous finding first.
    struct CCase {
        const char* name;
        std::function<void(CBrevantDlg&)> spoil;
        std::function<void(CBrevantDlg&)> repair;
        const char* caption;
        const char* message;  // the start of the text shown
        int nMainPage;
        // A plain function pointer is enough because the two lambdas below capture nothing. The
        // page is looked up in the dialog at the time of the check.
        CDialogCore& (*page)(CBrevantDlg&);
        int nFocus;
    };
    auto info = [](CBrevantDlg& dlg) -> CDialogCore& { return dlg.m_projectInfo; };
    auto lots = [](CBrevantDlg& dlg) -> CDialogCore& { return dlg.m_projectInfo.m_mukimTS; };
    const CCase cases[] = {
        {"line break in the title",
         [](CBrevantDlg& dlg) {
             // The expected text of this case is empty, which matches the start of anything, so
             // here only the caption, the page and the focus are checked.
             Item<QPlainTextEdit>(dlg.m_projectInfo, 1004)->setPlainText(QStringLiteral("TWO\nHOUSES"));
         },
         [](CBrevantDlg& dlg) {
             Item<QPlainTextEdit>(dlg.m_projectInfo, 1004)->setPlainText(QStringLiteral("TWO HOUSES"));
         },
         "Input Error", "", 0, info, 1004},
        {"no classification", [](CBrevantDlg& dlg) { Item<QComboBox>(dlg.m_projectInfo, 1007)->setCurrentIndex(-1); },
         [](CBrevantDlg& dlg) { Choose(dlg.m_projectInfo, 1007, "RESIDENTIAL"); }, "Input Error",
         "Project classification is mandatory\n", 0, info, 1007},
        {"no land ownership and no category",
         [](CBrevantDlg& dlg) {
             // Ownership is cleared first, yet the message names the category first and the focus
             // goes to 1054. The order of the findings comes from the check, not from the order of
             // the edits.
             Item<QComboBox>(dlg.m_projectInfo, 1008)->setCurrentIndex(-1);
             Item<QComboBox>(dlg.m_projectInfo, 1054)->setCurrentIndex(-1);
         },
         [](CBrevantDlg& dlg) {
             Choose(dlg.m_projectInfo, 1008, "PRIVATE LAND");
             Choose(dlg.m_projectInfo, 1054, "NEW ERECTION");
         },
         "Input Error", "Project category is mandatory\nProject land ownership is mandatory\n", 0, info, 1054},
        {"completion before commencement",
         [](CBrevantDlg& dlg) {
             auto* complete = Item<QDateTimeEdit>(dlg.m_projectInfo, 1006);
             // 28 February 2026 lies before the commencement on 1 March 2026. Only the date part
             // changes; the time of day stays.
             complete->setDate(QDate(2026, 2, 28));
         },
         [](CBrevantDlg& dlg) { Item<QDateTimeEdit>(dlg.m_projectInfo, 1006)->setDate(QDate(2027, 11, 30)); },
         "Input Error", "Project completion date must be later than the commencement date\n", 0, info, 1006},
        {"a land lot typed but not stored",
         [](CBrevantDlg& dlg) {
             // The stored lot is opened and changed, and Update not pressed.
             dlg.m_projectInfo.GetNestedSheet()->SetActivePage(0);
             auto* list = Item<QTreeWidget>(dlg.m_projectInfo.m_mukimTS, 1020);
             // A real click and real keys take the path a user's input takes, so the page sees a
             // loaded record being edited and not a value set from code.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                               list->visualItemRect(list->topLevelItem(0)).center());
             QTest::keyClicks(Item<QLineEdit>(dlg.m_projectInfo.m_mukimTS, 1013), QStringLiteral("9"));
         },
         [](CBrevantDlg& dlg) { Click(dlg.m_projectInfo.m_mukimTS, 1010); }, "Alert",
         "Project Mukim/TS record has been modified and not saved\n", 0, lots, 1012},
    };
    Run({"NEW_PROJ", Profile()}, {[&](CBrevantDlg& dlg) {
            FillEveryPage(dlg);
            // Qt reports a focus widget only for an active window, so the dialog must be shown and
            // active before any focus is compared.
            EXPECT_TRUE(ShowActive(dlg));
            for (const CCase& c : cases) {
                SCOPED_TRACE(c.name);
                // Without clearing, front() would return the message of an earlier case.
                m_prompter.Clear();
                m_prompter.Answer(IDNO);  // a question about unsaved records keeps the dialog
                c.spoil(dlg);
                // Each finding belongs to main page 0. Starting from page 1 shows that Ok itself
                // switched the page.
                dlg.GetSheet()->SetActivePage(1);
                EXPECT_FALSE(dlg.OnOK());
                EXPECT_EQ(dlg.GetSheet()->GetActiveIndex(), c.nMainPage);
                QWidget* focused = QApplication::focusWidget();
                QWidget* expected = c.page(dlg).GetDlgItem(c.nFocus);
                EXPECT_EQ(focused, expected) << (focused != nullptr ? focused->objectName().toStdString() : "none");
                if (!m_prompter.Messages().empty()) {
                    EXPECT_EQ(m_prompter.Messages().front().caption, c.caption);
                    // rfind with position 0 can match at the start only, which makes this a test
                    // for a prefix.
                    EXPECT_EQ(m_prompter.Messages().front().text.rfind(c.message, 0), 0u)
                        << m_prompter.Messages().front().text;
                } else {
                    ADD_FAILURE() << "nothing was shown";
                }
                c.repair(dlg);
            }
            // A refused Ok must write nothing, so after all the cases there is still no profile,
            // and below no row.
            EXPECT_FALSE(fs::exists(TempProfile()));
            // The dialog ends as if cancelled, so the run itself adds neither a file nor a row.
            return static_cast<int>(QDialog::Rejected);
        }});
    EXPECT_TRUE(ProjectRows().empty());
}

TEST_F(EndToEndRegistration, HeadlessScriptMakesANewProjectWithoutAUser)
{
    // What the main program's tests do: the staged program, a script of field
    // values, Ok pressed by the program itself.
    const std::string golden = ReadFile(SourcePath("tools/registration/tests/golden/new.xml"));
    const CTempDir scripts;
    // The golden profile serves as the source of field values, so the expected result is that same
    // text with another serial number.
    const fs::path source = scripts.Path() / "source.xml";
    WriteFile(source, golden);
    const fs::path script = scripts.Path() / "new-project";
    WriteFile(script, "#brevant-headless 1\nload=" + source.string() + "\nserial=9\n");
    ::chmod(script.c_str(), 0600);
    // The program runs as a separate process and finds its script through this inherited variable;
    // the guard limits it to this test.
    CScopedEnv headless("VARNEL_BREVANT_HEADLESS", script.string());
    CScopedEnv messages("VARNEL_MESSAGES", std::string("stderr"));
    std::string output;
    ASSERT_EQ(RunCommand({(App().Bin() / "Project").string(), "NEW_PROJ", TempProfile().string()}, &output), 0)
        << output << LogText("Project");
    std::string expected = golden;
    // The 16 is the length of A1234-00007-2026. Only the first occurrence is exchanged, so the
    // reference must be the one place where the two profiles differ.
    expected.replace(expected.find("A1234-00007-2026"), 16, "A1234-00009-2026");
    EXPECT_EQ(ReadFile(TempProfile()), expected);
    EXPECT_EQ(ProjectRows(), (std::vector<CProjectRow>{{"A1234-00009-2026", 0, 0}}));
}

TEST_F(EndToEndRegistration, DateThatIsNoDateIsLoggedWithItsElement)
{
    struct CCase {
        const char* text;
        bool bLogged;
    };
    // The accepted form is day/month/year and time. 31/02 has that form but names no real day,
    // 2026-03-01 has another form, and an empty element counts as no date given and is not logged.
    for (const CCase& c : {CCase{"31/02/2026 10:00:00", true}, CCase{"2026-03-01", true}, CCase{"", false},
                           CCase{"28/02/2026 10:00:00", false}}) {
        SCOPED_TRACE(c.text);
        // The log is emptied for each case, so a line from an earlier text cannot decide a later
        // one.
        WriteFile(LogFile(), "");
        WriteFile(TempProfile(), std::string("<zuroot><project><profile><commence_date>") + c.text +
                                     "</commence_date></profile></project></zuroot>");
        // No callback is passed: opening the profile is enough to have the date read and logged.
        Run({"EDIT_PROJ", Profile()});
        EXPECT_EQ(LogText().find(": Date of commence_date is not a date (\"" + std::string(c.text) + "\")") !=
                      std::string::npos,
                  c.bLogged)
            << LogText();
    }
}

TEST_F(EndToEndRegistration, OkRebuildsOnlyTheProjectElement)
{
    // A profile written elsewhere: no authority, an element after the project
    // and one inside it that no page writes.
    const std::string golden = ReadFile(SourcePath("tools/registration/tests/golden/new.xml"));
    std::string text = golden;
    // Must match the golden file to the space. If it were not found, erase would be given npos and
    // throw.
    const std::string authority = "    <authority>\n        <id>KTRW</id>\n    </authority>\n";
    text.erase(text.find(authority), authority.size());
    text.insert(text.find("    </project>\n"), "        <unknown>dropped</unknown>\n");
    text.insert(text.find("</zuroot>"), "    <note>kept</note>\n");
    WriteFile(TempProfile(), text);
    // The row carries the profile's own reference, and the serial number is left alone, so this Ok
    // renames nothing.
    AddProjectRow({"A1234-00007-2026", 5, 0});
    ASSERT_EQ(Run({"EDIT_PROJ", Profile()}, {[](CBrevantDlg& dlg) {
                  EXPECT_TRUE(dlg.OnOK());
                  return dlg.result();
              }}),
              BREVANT_EXIT_OK);
    // The authority is appended when the file is opened, the note stays, and
    // the rebuilt project element comes last, without what no page writes.
    std::string expected = golden;
    // Runs from the project's opening line up to the closing root tag, which takes in the whole
    // element because project comes last in the golden file.
    const std::string project = expected.substr(expected.find("    <project>\n"),
                                                expected.find("</zuroot>") - expected.find("    <project>\n"));
    // Authority and project stand next to each other in the golden file, so one erase of their
    // summed lengths removes both. They go back in after the note, giving note, authority,
    // project.
    expected.erase(expected.find("    <authority>\n"), authority.size() + project.size());
    expected.insert(expected.find("</zuroot>"), "    <note>kept</note>\n" + authority + project);
    EXPECT_EQ(ReadFile(TempProfile()), expected);
}
