// The validation before signing on fresh application folders: the report of a
// set of forms against golden files, the three checks case by case, the bill
// rows, and the result dialog's modes and Save.

#include "FormsTestSupport.h"

#include "Golden.h"
#include "StringUtil.h"

#include <QDialog>
#include <QFileDialog>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The fixture offers two ways in: Validate drives the whole of PEFormValidate and answers its
// dialogs from queued handlers, while MandatoryFindings runs one check on a loaded form. Complete
// supplies a form without mandatory findings, so a case needs to change only the text it is about.
class Validation : public CFormsTest {
protected:
    struct CShown {
        bool shown = false;
        std::string title;
        bool continueShown = false;
        std::string report;  // as Save wrote it, the application path as <APP>
    };

    // Runs the validation; a result dialog saves its report and ends with `answer`.
    int Validate(std::vector<std::string>& paths, CShown& shown, int answer = QDialog::Rejected)
    {
        const fs::path saved = m_tmp / "shown.txt";
        // The handler must be queued before PEFormValidate is called, because the result dialog
        // runs inside that call. It records what the dialog looks like, saves the report and only
        // then gives the answer that ends the dialog.
        m_runner.Then([&, answer, saved](QDialog& dialog) {
            shown.shown = true;
            shown.title = dialog.windowTitle().toStdString();
            shown.continueShown = !dialog.findChild<QPushButton*>("1")->isHidden();
            // This nested handler serves the file dialog that the click on "4003" opens. That
            // dialog runs while click() has not yet returned, so its handler has to be waiting
            // beforehand.
            m_runner.Then([saved](QDialog& files) {
                static_cast<QFileDialog&>(files).selectFile(QString::fromStdString(saved.string()));
                return static_cast<int>(QDialog::Accepted);
            });
            dialog.findChild<QPushButton*>("4003")->click();
            return answer;
        });
        const int result = PEFormValidate(&paths);
        // Without a dialog no file was saved, so the report stays empty. The path is searched in
        // upper case, as the report spells it, and replaced so that golden files don't depend on
        // where the test's folder lies.
        if (shown.shown)
            shown.report = ReplaceAll(ReadFile(saved), ToUpper(m_app->Path().string()), "<APP>");
        return result;
    }

    // The fixture with its two mandatory fields filled in.
    std::string Complete()
    {
        std::string text = ReadFile(FormFixture("Application.xfd"));
        // The pattern includes the line break and the indentation of the fixture, which ties the
        // replacement to this field and not to some other empty value. Reformatting the fixture
        // means changing these patterns too.
        text = ReplaceOnce(text, "<field sid=\"Name_Applicant10\">\n         <value></value>",
                           "<field sid=\"Name_Applicant10\">\n         <value>Lee</value>");
        // The second mandatory item is a check box that is off; the MandatoryMsg that follows its
        // value tells it from other boxes that are off.
        return ReplaceOnce(text, "<value>off</value>\n         <MandatoryMsg>", "<value>on</value>\n         <MandatoryMsg>");
    }

    // Runs only the mandatory check, on a form object of its own, and returns the number of
    // findings. The checks use EXPECT because Google Test's ASSERT macros can't be used in a
    // function that returns a value.
    int MandatoryFindings(const std::string& path, std::string* report = nullptr)
    {
        CZefFormManage form;
        EXPECT_EQ(form.LoadForm(path.c_str(), 0), 0);
        std::string text;
        EXPECT_EQ(form.PEMandFields(path.c_str(), text), 0);
        if (report != nullptr)
            *report = text;
        // The counter holds the number the next entry would get, starting at 1. The plain fixture
        // with its two empty fields leaves it at 3, which gives 2 findings; a complete form leaves
        // it at 1, which gives 0.
        return form.m_nFindingCount - 1;
    }

    CTempDir m_tmp;
};

} // namespace

// Mixes the kinds of path one call can meet: a name with blanks around it, an upper-case
// extension, an .xfdl file, a .txt file and a form that isn't there. The golden file fixes what
// each contributes to the single report.
TEST_F(Validation, ReportOfASetOfForms)
{
    const std::string a = AddWorkFileFrom("a.xfd", "Application.xfd");
    const std::string b = AddWorkFile("B.XFD", Complete());
    AddWorkFileFrom("c.xfdl", "Application.xfd");
    AssignRecipients("a.xfd", {"SLA02"});
    // The addressee in the fixture is SLA02, so this form, complete in its fields, fails on its
    // recipient, while a.xfd has the right recipient and fails on its empty fields.
    AssignRecipients("B.XFD", {"BCA01"});
    const std::string folder = fs::path(a).parent_path().string();
    std::vector<std::string> paths = {" " + a + " ", b, folder + "/c.xfdl", folder + "/d.txt", folder + "/Missing.xfd"};

    CShown shown;
    EXPECT_EQ(Validate(paths, shown), -1);
    // The array is emptied even though the validation failed, so a caller that needs the paths
    // afterwards must keep a copy.
    EXPECT_TRUE(paths.empty());
    ASSERT_TRUE(shown.shown);
    EXPECT_EQ(shown.title, "Validation Checks Failed");
    EXPECT_FALSE(shown.continueShown);
    EXPECT_TRUE(MatchesGolden(shown.report, GoldenFile("ReportOfASet.txt")));
    // The payment of both forms, whatever was found.
    EXPECT_EQ(Bill("a.xfd"), std::make_pair(100.0, std::string("GIRO")));
    EXPECT_EQ(Bill("B.XFD"), std::make_pair(100.0, std::string("GIRO")));
}

TEST_F(Validation, OneMissingFileAndNothingElse)
{
    // The folder holds another form, so it is the named file alone that is missing, and the report
    // must not mention the form that wasn't asked for.
    AddWorkFileFrom("a.xfd", "Application.xfd");
    std::vector<std::string> paths = {(m_app->DataRoot() / "work" / "Prj1" / "None.xfd").string()};
    CShown shown;
    // The result follows the way the dialog ended: Accepted gives 0 although an error was found,
    // and Rejected, tried below, gives -1. What holds the user back is the hidden button.
    EXPECT_EQ(Validate(paths, shown, QDialog::Accepted), 0);  // only a script could press the hidden button
    ASSERT_TRUE(shown.shown);
    EXPECT_FALSE(shown.continueShown);
    EXPECT_TRUE(MatchesGolden(shown.report, GoldenFile("ReportMissingFile.txt")));
    EXPECT_TRUE(paths.empty());

    // The array has to be filled again because the first call emptied it.
    paths = {(m_app->DataRoot() / "work" / "Prj1" / "None.xfd").string()};
    CShown closed;
    EXPECT_EQ(Validate(paths, closed, QDialog::Rejected), -1);
}

TEST_F(Validation, OnlyAWarningOffersContinue)
{
    AddWorkFile("W.xfd", Complete());
    // SLA02 matches the addressee and BCA01 doesn't. One match among several recipients counts as
    // a warning and not as an error, which is what brings up the other title and the visible
    // button.
    AssignRecipients("W.xfd", {"BCA01", "SLA02"});
    std::vector<std::string> paths = {(m_app->DataRoot() / "work" / "Prj1" / "W.xfd").string()};
    CShown shown;
    EXPECT_EQ(Validate(paths, shown, QDialog::Accepted), 0);
    ASSERT_TRUE(shown.shown);
    EXPECT_EQ(shown.title, "Validation Checks Warning");
    EXPECT_TRUE(shown.continueShown);
    EXPECT_TRUE(MatchesGolden(shown.report, GoldenFile("ReportWarning.txt")));
    EXPECT_TRUE(paths.empty());
}

TEST_F(Validation, AnUnreadableFormIsAnError)
{
    const std::string bad = AddWorkFile("Bad.xfd", "this is no form");
    std::vector<std::string> paths = {bad};
    CShown shown;
    // The form can't be loaded, yet this is reported in the dialog like other errors, and closing
    // it gives -1.
    EXPECT_EQ(Validate(paths, shown), -1);
    EXPECT_FALSE(shown.continueShown);
    EXPECT_TRUE(MatchesGolden(shown.report, GoldenFile("ReportUnreadable.txt")));
}

TEST_F(Validation, NoFindingsNoDialogButThePaymentIsWritten)
{
    const std::string clean = AddWorkFile("Clean.xfd", Complete());
    AssignRecipients("Clean.xfd", {"SLA02"});
    std::vector<std::string> paths = {clean};
    CShown shown;
    // Validate would answer a dialog with Rejected, which gives -1, so the 0 here can only come
    // from a run that asked nothing.
    EXPECT_EQ(Validate(paths, shown), 0);
    EXPECT_FALSE(shown.shown);
    EXPECT_TRUE(m_runner.Dialogs().empty());
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(Bill("Clean.xfd"), std::make_pair(100.0, std::string("GIRO")));

    std::vector<std::string> none;
    // An empty array and a null pointer are both refused with -1: having nothing to validate is
    // not a success.
    EXPECT_EQ(PEFormValidate(&none), -1);
    EXPECT_EQ(PEFormValidate(nullptr), -1);
}

TEST_F(Validation, MandatoryValues)
{
    // The cases fit one rule: a value counts as not filled in when it is a leading part of "off",
    // ignoring case. The empty text, "o" and "OFF" are such parts; "on" departs at its second
    // letter and "offer" is longer than "off".
    const struct {
        const char* value;
        bool reported;
    } cases[] = {{"", true}, {"OFF", true}, {"o", true}, {"off", true}, {"on", false}, {"offer", false}, {"x", false}};
    const std::string complete = Complete();
    for (const auto& c : cases) {
        const std::string text = ReplaceOnce(complete, "<value>Lee</value>", std::string("<value>") + c.value + "</value>");
        // The other mandatory item stays filled in, so the altered name field alone decides
        // between 1 finding and 0.
        EXPECT_EQ(MandatoryFindings(AddWorkFile("m.xfd", text)), c.reported ? 1 : 0) << "'" << c.value << "'";
    }
}

TEST_F(Validation, LabelsAndSections)
{
    // The fixed part of the entry for the field added below; the cases differ only in the message
    // after it.
    const std::string entry = "No.      \t\t: 1\r\nPage No  \t\t: PAGE2\r\nItem ID  \t\t: Name_Applicant12\r\n"
                              "Item Type\t\t: Text Box\r\nMessage    \t: ";
    // The labels are looked up by shortening the item's name. For Name_Applicant12 the first case
    // finds "lblName_Applican10" for the item and "lblName10" for its section, before the bare
    // "lbl10" gets a turn. In the second the item's own text "Appl" gives way to "This item". The
    // fourth shows a longer stem winning over "lbl10", and the last that a finding without labels
    // is still reported, with an error text as its message.
    const struct {
        const char* labels;  // label items added to PAGE2
        const char* message;
    } cases[] = {
        {"<label sid=\"lblName10\"><value> Applicant </value></label>"
         "<label sid=\"lblName_Applican10\"><value> Name </value></label>"
         "<label sid=\"lbl10\"><value>Never reached</value></label>",
         "Name under Applicant is a Mandatory field. Please update the form accordingly."},
        {"<label sid=\"lblName10\"><value>Applicant</value></label>"
         "<label sid=\"lblName_Applicant12\"><value>Appl</value></label>",
         "This item under Applicant is a Mandatory field. Please update the form accordingly."},
        {"<label sid=\"lbl12\"><value>Last stem</value></label>",
         "Last stem is a Mandatory field. Please update the form accordingly."},
        {"<label sid=\"lblNa10\"><value>Short stem</value></label><label sid=\"lbl10\"><value>Last</value></label>",
         "Short stem is a Mandatory field. Please update the form accordingly."},
        {"", "Internal Error found. Failed to find the Label and Section Value!"},
    };
    for (const auto& c : cases) {
        std::string text = Complete();
        // The labels and an empty mandatory field go in front of an existing label, which places
        // them on PAGE2. As the rest of the form is complete, this field is the one finding.
        text = ReplaceOnce(text, "<label sid=\"lblDecl10\">",
                           std::string(c.labels) +
                               "<field sid=\"Name_Applicant12\"><value/><format><ae>mandatory</ae></format></field>"
                               "<label sid=\"lblDecl10\">");
        std::string report;
        EXPECT_EQ(MandatoryFindings(AddWorkFile("l.xfd", text), &report), 1) << c.message;
        EXPECT_EQ(report, entry + c.message + "\r\n\r\n");
    }

    // The agency addressee has a label of its own.
    std::string text = ReplaceOnce(Complete(), "<value>CELL2</value>", "<value></value>");
    // Emptying CELL2 takes away the choice in the popup Addr10, which is itself a mandatory item.
    // The message names it by a fixed text instead of a label from the form.
    std::string report;
    EXPECT_EQ(MandatoryFindings(AddWorkFile("addr.xfd", text), &report), 1);
    EXPECT_EQ(report, "No.      \t\t: 1\r\nPage No  \t\t: PAGE1\r\nItem ID  \t\t: Addr10\r\nItem Type\t\t: Drop Down List\r\n"
                      "Message    \t: Agency Address Field is a Mandatory field. Please update the form accordingly.\r\n\r\n");
}

TEST_F(Validation, StaleTextsGiveNoFinding)
{
    const std::string path = AddWorkFileFrom("Stale.xfd", "StaleText.xfd");
    // A form with findings first, so that anything kept from it would show.
    EXPECT_EQ(MandatoryFindings(AddWorkFileFrom("First.xfd", "Application.xfd")), 2);
    // The two calls use separate form objects, so a finding here could also reveal something kept
    // outside the object, such as a static buffer.
    EXPECT_EQ(MandatoryFindings(path), 0);
}

// The results tell the outcomes apart: 0 for a match, 1 for an addressee without a value, 2 for a
// failure, 3 for recipients that don't fit and 5 for a warning.
TEST_F(Validation, AddresseeAgainstRecipients)
{
    // The comparison is not symmetrical. The addressee "bca" matches the recipient BCA01 because
    // it is a leading part of it, but BCA012 is longer than BCA01 and doesn't match. A missing
    // addressee item is a warning, while an item without a value is an error.
    const struct {
        const char* what;
        std::vector<std::string> recipients;
        const char* from;  // a text of the complete form, replaced by `to`
        const char* to;
        int result;
        const char* entry;  // after the head "No.      \t\t: 1"
    } cases[] = {
        {"one recipient that matches", {"SLA02"}, "", "", 0, nullptr},
        {"a code that is a leading part, case ignored", {"BCA01"}, "<odbc_value>SLA02", "<odbc_value>bca", 0, nullptr},
        {"a longer code", {"BCA01"}, "<odbc_value>SLA02", "<odbc_value>BCA012", 3,
         "\r\nItem     \t\t: Recipient\r\nItem Type\t\t: Check Box\r\nMessage    \t: The recipient BCA01 does not "
         "match with the addressee BCA012.\r\n\r\n"},
        {"no recipient", {}, "", "", 3,
         "\r\nItem     \t\t: Recipient\r\nItem Type\t\t: Check Box\r\nMessage    \t: Form's Recipient not found.\r\n"
         "\t\t  Please set the form's recipient accordingly.\r\n\r\n"},
        {"several, none matches", {"BCA01", "URA03"}, "", "", 3,
         "\r\nAddressee  \t: SLA02\r\nRecipients \t: BCA01, URA03\r\nMessage    \t: The recipients do not match with "
         "the addressee.\r\n\r\n"},
        // The empty choice is also a mandatory finding, so the entry is the second.
        {"no addressee chosen", {"SLA02"}, "<value>CELL2</value>", "<value></value>", 1,
         "\r\nPage No  \t\t: PAGE1\r\nItem     \t\t: Agency Addresee field\r\nItem Type\t\t: Drop Down List\r\n"
         "Message    \t: Form's Agency Addressee value not found.\r\n\t\t  Please update the form accordingly.\r\n\r\n"},
        {"an empty code", {"SLA02"}, "<odbc_value>SLA02</odbc_value>", "<odbc_value></odbc_value>", 1,
         "\r\nPage No  \t\t: PAGE1\r\nItem     \t\t: Agency Addresee field\r\nItem Type\t\t: Drop Down List\r\n"
         "Message    \t: Form's Agency Addressee value not found.\r\n\t\t  Please update the form accordingly.\r\n\r\n"},
        {"no addressee item", {"SLA02"}, "<popup sid=\"Addr10\">", "<popup sid=\"Addr11\">", 5,
         "\r\nPage No  \t\t: PAGE1\r\nItem     \t\t: Agency Addresee field\r\nItem Type\t\t: Drop Down List\r\n"
         "Message    \t: This is a warning message.\r\n\t\t  Form's Agency Addressee value not found.\r\n"
         "\t\t  You may choose to ignore this or check the form if necessary.\r\n\r\n"},
    };
    int file = 0;
    for (const auto& c : cases) {
        // Recipients are assigned by file name, so each case gets a file of its own (r1.xfd,
        // r2.xfd and so on) and can't inherit those of the case before.
        const std::string name = "r" + std::to_string(++file) + ".xfd";
        std::string text = Complete();
        if (*c.from != '\0')
            text = ReplaceOnce(text, c.from, c.to);
        const std::string path = AddWorkFile(name, text);
        AssignRecipients(name, c.recipients);
        CZefFormManage form;
        ASSERT_EQ(form.LoadForm(path.c_str(), 0), 0);
        std::string report;
        // The mandatory check has to run first, since it sets the counter from which the addressee
        // entry takes its number. Its text is then cleared so that the addressee entry can be
        // compared alone.
        form.PEMandFields(path.c_str(), report);
        report.clear();
        EXPECT_EQ(form.PEAddressee(path.c_str(), report), c.result) << c.what;
        // The addressee check leaves the counter at the number of its own entry. With no addressee
        // chosen, the mandatory finding is number 1, the counter stands at 2 and the entry begins
        // with 2.
        const std::string head = StrFormat("No.      \t\t: %d", form.m_nFindingCount);
        EXPECT_EQ(report, c.entry != nullptr ? head + c.entry : "") << c.what;
    }

    // A form outside the application's areas has no recipients to read.
    const fs::path outside = m_tmp / "Outside.xfd";
    WriteFile(outside, Complete());
    CZefFormManage form;
    ASSERT_EQ(form.LoadForm(outside.c_str(), 0), 0);
    std::string report;
    form.PEMandFields(outside.c_str(), report);
    EXPECT_EQ(form.PEAddressee(outside.c_str(), report), 2);
    EXPECT_EQ(report, "No.      \t\t: 1\r\nMessage    \t: System error! Please contact administrator.\r\n\r\n");
}

TEST_F(Validation, AReportBufferThatCannotHoldTheFindingsIsAFailure)
{
    // Two mandatory fields left empty, and an addressee that only one of two
    // recipients matches (a warning).
    const std::string path = AddWorkFileFrom("a.xfd", "Application.xfd");
    AssignRecipients("a.xfd", {"SLA02", "BCA01"});
    CZefFormManage form;
    ASSERT_EQ(form.LoadForm(path.c_str(), 0), 0);
    std::string mandatory;
    std::string addressee;
    ASSERT_EQ(form.PEMandFields(path.c_str(), mandatory), 0);
    const int count = form.m_nFindingCount;
    // Two findings leave the counter at 3, so the addressee warning is entry number 3.
    ASSERT_EQ(count, 3);
    ASSERT_EQ(form.PEAddressee(path.c_str(), addressee), 5);
    ASSERT_FALSE(addressee.empty());

    // Result 1 means that the mandatory entries didn't fit, and 2 the same for the addressee
    // entry. In the second case the mandatory entries fit whole and half of the addressee entry
    // follows; in the third the mandatory entries use up the room, so nothing is left for the
    // addressee.
    const struct {
        const char* what;
        std::size_t room;  // free bytes of the buffer, its NUL included
        int mandatoryResult;
        int addresseeResult;
    } cases[] = {
        {"room for both", mandatory.size() + addressee.size() + 1, 0, 5},
        {"room for the mandatory entries only", mandatory.size() + 1 + addressee.size() / 2, 0, 2},
        {"room for part of the mandatory entries", mandatory.size() / 2, 1, 2},
        {"room for the ending NUL alone", 1, 1, 2},
    };
    // The overloads that fill a plain buffer take the path as a writable char pointer, so they get
    // a copy that isn't const.
    std::string path2 = path;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A report that already holds the entries of earlier forms.
        std::vector<char> report(FORMARIS_REPORT_SIZE, 'x');
        // The text in the buffer ends where exactly c.room bytes remain. With a room of 1 the NUL
        // sits in the last byte, and not one character can be added.
        const std::size_t used = FORMARIS_REPORT_SIZE - c.room;
        report[used] = '\0';
        EXPECT_EQ(form.PEMandFields(path2.data(), report.data()), c.mandatoryResult);
        // The same form object is checked again in each round and the counter still ends at 3, so
        // a run starts counting afresh and also counts entries that were cut off.
        EXPECT_EQ(form.m_nFindingCount, count) << "the count is that of the findings";
        EXPECT_EQ(form.PEAddressee(path2.data(), report.data()), c.addresseeResult);
        // What fits is kept; the earlier text is untouched.
        const std::string kept(report.data(), ::strnlen(report.data(), FORMARIS_REPORT_SIZE));
        // A length below the buffer size proves that a NUL is still inside the buffer after the
        // text was cut.
        ASSERT_LT(kept.size(), FORMARIS_REPORT_SIZE);
        ASSERT_GE(kept.size(), used);
        // The old text is all 'x' and an entry starts with "No.", so the first other character
        // must stand at the old end. If nothing was added there is no such character.
        EXPECT_EQ(kept.find_first_not_of('x'), kept.size() > used ? used : std::string::npos);
        // One byte of the room is kept for the NUL, so the added text is the first room - 1
        // characters of both reports joined.
        EXPECT_EQ(kept.substr(used), (mandatory + addressee).substr(0, c.room - 1));
    }
    // A buffer without an end takes nothing and is not written past.
    std::vector<char> full(FORMARIS_REPORT_SIZE + 1, 'x');
    // The extra byte lies just behind the size the functions work with and serves as a sentinel
    // for a write past the end.
    full.back() = '#';
    EXPECT_EQ(form.PEMandFields(path2.data(), full.data()), 1);
    EXPECT_EQ(form.PEAddressee(path2.data(), full.data()), 2);
    EXPECT_EQ(full.back(), '#');
    // Counting the 'x' bytes also rules out a write inside the buffer, such as a NUL forced into
    // its last byte.
    EXPECT_EQ(std::count(full.begin(), full.end() - 1, 'x'), static_cast<std::ptrdiff_t>(FORMARIS_REPORT_SIZE));
}

// A leading "$" or "S$", blanks and thousands commas are dropped: "S$1,200.50" becomes 1200.5 and
// " 2 500 " becomes 2500. A currency sign between digits, a second point, a minus sign or no
// digits at all gives 1, and no row is written.
TEST_F(Validation, PaymentAmounts)
{
    const struct {
        const char* amount;
        int result;
        std::optional<double> written;
    } cases[] = {
        {"$100", 0, 100.0},
        {"S$1,200.50", 0, 1200.50},
        {" 2 500 ", 0, 2500.0},
        {"75.25", 0, 75.25},
        {"abc", 1, std::nullopt},
        {"$", 1, std::nullopt},
        {"12$5", 1, std::nullopt},
        {"1.2.3", 1, std::nullopt},
        {"-5", 1, std::nullopt},
    };
    int file = 0;
    for (const auto& c : cases) {
        // A file name of its own keeps the cases apart, so that a row written for an earlier
        // amount can't be taken for the result of this one.
        const std::string name = "p" + std::to_string(++file) + ".xfd";
        const std::string path =
            AddWorkFile(name, ReplaceOnce(Complete(), "<value>$100</value>", std::string("<value>") + c.amount + "</value>"));
        CZefFormManage form;
        ASSERT_EQ(form.LoadForm(path.c_str(), 0), 0);
        std::string writable = path;
        EXPECT_EQ(form.PEUpdFees(writable.data()), c.result) << c.amount;
        if (c.written) {
            EXPECT_EQ(Bill(name), std::make_pair(*c.written, std::string("GIRO"))) << c.amount;
        } else {
            EXPECT_EQ(Bill(name), std::nullopt) << c.amount;
        }
    }

    // No mode checked, or no amount: nothing is written.
    const std::string unchecked =
        AddWorkFile("u.xfd", ReplaceOnce(Complete(), "<value>on</value>\n      </check>\n      <field sid=\"PaymMode_Paym10\">",
                                         "<value>off</value>\n      </check>\n      <field sid=\"PaymMode_Paym10\">"));
    // Here the mode stays checked and the amount is empty, so each of the two forms lacks exactly
    // one part of the payment.
    const std::string noAmount = AddWorkFile("n.xfd", ReplaceOnce(Complete(), "<value>$100</value>", "<value/>"));
    for (const std::string& path : {unchecked, noAmount}) {
        CZefFormManage form;
        ASSERT_EQ(form.LoadForm(path.c_str(), 0), 0);
        std::string writable = path;
        EXPECT_EQ(form.PEUpdFees(writable.data()), 1) << path;
    }
    EXPECT_EQ(Bill("u.xfd"), std::nullopt);
    EXPECT_EQ(Bill("n.xfd"), std::nullopt);
}

TEST_F(Validation, SaveAddsTxtOnlyWithoutAnExtension)
{
    // A form that can't be read brings up the result dialog on each run, which is needed to reach
    // its Save button.
    const std::string bad = AddWorkFile("Bad.xfd", "no form");
    for (const char* name : {"report", "report.log"}) {
        std::vector<std::string> paths = {bad};
        const fs::path target = m_tmp / name;
        // One result dialog is used for two saves, the first to a good target and the second to a
        // bad one. This also shows that the dialog stays usable after a save.
        m_runner.Then([&](QDialog& dialog) {
            m_runner.Then([&](QDialog& files) {
                static_cast<QFileDialog&>(files).selectFile(QString::fromStdString(target.string()));
                return static_cast<int>(QDialog::Accepted);
            });
            dialog.findChild<QPushButton*>("4003")->click();
            // A folder that does not exist cannot take the report.
            m_runner.Then([&](QDialog& files) {
                static_cast<QFileDialog&>(files).selectFile(QString::fromStdString((m_tmp / "no" / "r.txt").string()));
                return static_cast<int>(QDialog::Accepted);
            });
            dialog.findChild<QPushButton*>("4003")->click();
            return static_cast<int>(QDialog::Rejected);
        });
        EXPECT_EQ(PEFormValidate(&paths), -1);
    }
    EXPECT_TRUE(fs::exists(m_tmp / "report.txt"));
    EXPECT_TRUE(fs::exists(m_tmp / "report.log"));
    EXPECT_FALSE(fs::exists(m_tmp / "report"));
    // The chosen name has no influence on the content: both rounds validate the same form and must
    // save the same text.
    EXPECT_EQ(ReadFile(m_tmp / "report.txt"), ReadFile(m_tmp / "report.log"));
    // There is one message for each of the two rounds, from the save into the missing folder. The
    // successful saves before it ask and report nothing.
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"Error creating error log file!",
                                                            "Error creating error log file!"}));

    // A file that is there is replaced only when the user agrees.
    WriteFile(m_tmp / "report.txt", "old");
    // No comes first on purpose: it leaves "old" in place, so the round with Yes still starts from
    // a file whose replacement can be seen.
    for (const int answer : {IDNO, IDYES}) {
        m_prompter.Clear();
        m_prompter.Answer(answer);
        std::vector<std::string> paths = {bad};
        m_runner.Then([&](QDialog& dialog) {
            m_runner.Then([&](QDialog& files) {
                // The name is chosen without its extension, yet the question names report.txt. The
                // extension is therefore added before the check for an existing file.
                static_cast<QFileDialog&>(files).selectFile(QString::fromStdString((m_tmp / "report").string()));
                return static_cast<int>(QDialog::Accepted);
            });
            dialog.findChild<QPushButton*>("4003")->click();
            return static_cast<int>(QDialog::Rejected);
        });
        PEFormValidate(&paths);
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"report.txt already exists.\nDo you want to replace it?"});
        // The old text must survive exactly when the answer was No; either answer handled the
        // wrong way fails here.
        EXPECT_EQ(ReadFile(m_tmp / "report.txt") == "old", answer == IDNO);
    }
}
