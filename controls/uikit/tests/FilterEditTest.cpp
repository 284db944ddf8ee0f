/*
 * Drives a filtering line edit and its multi-line counterpart with key, mouse and focus events
 * inside a small real dialog. Typed keys pass through the character filter, which refuses with a
 * beep, while text set by the program skips the allowed set, so the leaving tests use it to plant
 * text that typing would refuse. Moving the focus away then runs the field's validator; a failure
 * puts its message in the info tip and the focus back in the field. Each test builds a fresh
 * dialog, which also creates the tip that the tests reach through GetInfoTip(). The typing,
 * leaving and two-field tests are driven by tables, the others are written out singly.
 */
#include "FilterEdit.h"
#include "InfoTipWnd.h"
#include "UikitModule.h"
#include "UikitTestSupport.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace {

// A field under test, the next field, and the Cancel button (1056), in a
// dialog that owns the module's info tip.
struct CFieldDialog {
    // The order the fields are created in is also their tab order: the line edit, the multi-line
    // field, the next field, then Cancel. Options and validators are left to each test.
    CFieldDialog()
    {
        // Qt needs its application object before the first widget is made.
        EnsureApplication();
        dialog = std::make_unique<QDialog>();
        dialog->setGeometry(200, 200, 320, 120);
        edit = new CFilterEdit(dialog.get());
        edit->setGeometry(10, 40, 120, 22);
        SetDlgCtrlID(edit, 1023);
        text = new CFilterTextEdit(dialog.get());
        text->setGeometry(10, 70, 200, 44);
        SetDlgCtrlID(text, 1030);
        next = new CFilterEdit(dialog.get());
        next->setGeometry(140, 40, 80, 22);
        SetDlgCtrlID(next, 1047);
        cancel = new QPushButton(QStringLiteral("Cancel"), dialog.get());
        cancel->setGeometry(230, 40, 70, 22);
        SetDlgCtrlID(cancel, IDC_UIKIT_CANCEL);
        CreateInfoTip(dialog.get());
        // A field can only hold the focus in an active window, so the tests depend on this. It is
        // an EXPECT because the ASSERT macros return from the function, which a constructor does
        // not allow; a failure here is recorded and the test runs on.
        EXPECT_TRUE(ShowActive(*dialog));
    }

    // Owns the dialog and, through Qt's parent and child tree, the four widgets below; the plain
    // pointers are valid only as long as it lives.
    std::unique_ptr<QDialog> dialog;
    CFilterEdit* edit;
    CFilterTextEdit* text;
    CFilterEdit* next;
    QPushButton* cancel;
};

// The contacts control's checks: only the text is judged.
class CTextOnlyValidator : public CFieldValidator {
public:
    // An empty result means the text passes, anything else is the message to show. The tip shows
    // it with a space on either side, which is why the expected tips read " Invalid email address
    // ".
    std::string ValidateText(std::string& text) override
    {
        ++calls;
        return text.find('!') != std::string::npos ? "Invalid email address" : "";
    }
    // Lets a test tell a check that ran once from one that ran again when the focus was put back.
    int calls = 0;
};

// A check that tidies the text it is given.
class CTrimValidator : public CFieldValidator {
public:
    // The text is passed by reference, so the trimmed form goes back to the caller, and the check
    // itself passes whatever it gets. For "  ABC " first is 2 and last is 4, so substr(2, 3) gives
    // "ABC". A text of blanks alone has no first position and becomes empty instead of reaching
    // substr with npos. Only spaces are trimmed, not tabs.
    std::string ValidateText(std::string& text) override
    {
        const size_t first = text.find_first_not_of(' ');
        const size_t last = text.find_last_not_of(' ');
        text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        return "";
    }
};

struct TypingCase {
    const char* name;
    const char* allowed;  // nullptr: every character
    // Refuses a second sign while the text has one, unless the typing replaces the selection that
    // holds it.
    bool signRule;
    // A typed sign goes before the text wherever the caret stands.
    bool signToFront;
    const char* initial;
    int selStart;  // -1: caret at the end
    int selLength;
    // The character 0x08 stands for the Backspace key; the rest are typed as they are.
    QString keys;
    const char* expected;
    int beeps;
};

class FilterEditTyping : public ::testing::TestWithParam<TypingCase> {};

// Sets the options, the starting text and the caret, then sends the keys one at a time, so that a
// refused key does not stop those after it. For "12a3" in a digits field the "a" beeps once and
// the 3 still arrives, leaving "123".
TEST_P(FilterEditTyping, FiltersWhatIsTyped)
{
    const TypingCase& c = GetParam();
    CFieldDialog f;
    CBeepCounter beeps;
    f.edit->SetAllowedChars(c.allowed);
    f.edit->SetSignRule(c.signRule);
    f.edit->SetSignToFront(c.signToFront);
    f.edit->setText(QString::fromUtf8(c.initial));
    f.edit->setFocus();
    // A length of 0 selects nothing and only places the caret, as the case with the caret in the
    // middle needs.
    if (c.selStart >= 0)
        f.edit->setSelection(c.selStart, c.selLength);
    else
        f.edit->end(false);
    for (const QChar ch : c.keys) {
        if (ch == QChar(0x08))
            QTest::keyClick(f.edit, Qt::Key_Backspace);
        else if (ch.unicode() >= 0x80)
            QTest::sendKeyEvent(QTest::Click, f.edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        else
            QTest::keyClicks(f.edit, QString(ch));
    }
    EXPECT_EQ(f.edit->text().toStdString(), c.expected);
    EXPECT_EQ(beeps.Count(), c.beeps);
}

// The sign cases differ in small ways. "-12" already has a sign, so another beeps at the end and
// in the middle alike, but with all three characters selected the old sign goes and "+" is left.
// "12" has none, so the sign rule lets "-" in at the caret as "12-". With sign to front, "-3"
// typed after "12" gives "-12", and the 3 then lands at the end as "-123".
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterEditTyping,
    ::testing::Values(
        TypingCase{"LetterInDigitsBeeps", "0123456789", false, false, "", -1, 0, QStringLiteral("12a3"), "123", 1},
        TypingCase{"EverythingWithoutASet", nullptr, false, false, "", -1, 0, QStringLiteral("a1!"), "a1!", 0},
        TypingCase{"BackspaceIsNotFiltered", "0123456789", false, false, "12", -1, 0, QString(QChar(0x08)), "1", 0},
        TypingCase{"OtherScriptsRefusedWhereASetIsGiven", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqurstuvwxyz",
                   false, false, "", -1, 0, QStringLiteral("ca\u00e9b"), "cab", 1},
        TypingCase{"SignRuleCaretAtEndBeeps", nullptr, true, false, "-12", -1, 0, QStringLiteral("+"), "-12", 1},
        TypingCase{"SignRuleCaretInMiddleBeeps", nullptr, true, false, "-12", 1, 0, QStringLiteral("-"), "-12", 1},
        TypingCase{"SignRuleWholeTextSelectedReplaces", nullptr, true, false, "-12", 0, 3, QStringLiteral("+"), "+", 0},
        TypingCase{"SignRuleOffAppends", nullptr, false, false, "-12", -1, 0, QStringLiteral("+"), "-12+", 0},
        TypingCase{"SignRuleFirstSignIsFree", nullptr, true, false, "12", -1, 0, QStringLiteral("-"), "12-", 0},
        TypingCase{"SignGoesToTheFront", "0123456789+-", false, true, "12", -1, 0, QStringLiteral("-3"), "-123", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The caret starts after the 4 of "450". An ordinary insertion would leave it just after the new
// character; here it must end at 4, behind the whole of "+450", so that typing goes on after the
// digits.
TEST(FilterEdit, SignToFrontPutsTheCaretAtTheEnd)
{
    CFieldDialog f;
    f.edit->SetSignToFront(true);
    f.edit->setText(QStringLiteral("450"));
    f.edit->setFocus();
    f.edit->setCursorPosition(1);
    QTest::keyClicks(f.edit, QStringLiteral("+"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("+450"));
    EXPECT_EQ(f.edit->cursorPosition(), 4);
}

// Tab is not in the digits set, yet it must not be held back as a refused character: it moves the
// focus and leaves the text as it was.
TEST(FilterEdit, TabMovesOnAndIsNeverInserted)
{
    CFieldDialog f;
    f.edit->SetAllowedChars("0123456789");
    f.edit->setFocus();
    QTest::keyClick(f.edit, Qt::Key_Tab);
    EXPECT_TRUE(f.edit->text().isEmpty());
    EXPECT_FALSE(f.edit->hasFocus());

    // The multi-line field would take a tab; the filter moves on instead.
    f.text->setFocus();
    QTest::keyClicks(f.text, QStringLiteral("ab"));
    QTest::keyClick(f.text, Qt::Key_Tab);
    EXPECT_EQ(f.text->toPlainText(), QStringLiteral("ab"));
    EXPECT_FALSE(f.text->hasFocus());
}

// The third character is inserted first and the focus moves after it, so the field keeps "123".
// Two characters must not move it, and moving on is no refusal, hence no beep.
TEST(FilterEdit, AdvanceLengthMovesTheFocusOn)
{
    CFieldDialog f;
    CBeepCounter beeps;
    f.edit->SetAllowedChars("0123456789");
    f.edit->SetAdvanceLength(3);
    f.edit->setFocus();
    QTest::keyClicks(f.edit, QStringLiteral("12"));
    EXPECT_TRUE(f.edit->hasFocus());
    QTest::keyClicks(f.edit, QStringLiteral("3"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("123"));
    EXPECT_FALSE(f.edit->hasFocus());
    EXPECT_EQ(beeps.Count(), 0);
}

// Replacing the text of a line edit puts the caret at its end. Typing "x" after the T of "TAN"
// must give "TXAN" with the caret at 2, not 4, or the next letter would land in the wrong place.
// Text set by the program is raised to upper case as well.
TEST(FilterEdit, UpperCaseKeepsTheCaret)
{
    CFieldDialog f;
    f.edit->SetUpperCase(true);
    f.edit->setFocus();
    QTest::keyClicks(f.edit, QStringLiteral("tan"));
    f.edit->setCursorPosition(1);
    QTest::keyClicks(f.edit, QStringLiteral("x"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("TXAN"));
    EXPECT_EQ(f.edit->cursorPosition(), 2);
    f.edit->setText(QStringLiteral("lim"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("LIM"));
}

enum class ELeaveTo { Next, Cancel };
// The values index the validators array in ChecksOnLeaving, so both must keep the same order; None
// picks its null entry.
enum class ECheck { Page, Postal, TextOnly, Trim, None };

struct LeaveCase {
    const char* name;
    ECheck check;
    const char* allowed;
    const char* text;
    ELeaveTo to;
    bool staysInField;
    const char* tip;  // nullptr: no tip shown
    // The text in the field once the focus has moved or come back; it differs from the starting
    // text only where the validator rewrites it.
    const char* after;
};

class FilterEditLeaving : public ::testing::TestWithParam<LeaveCase> {};

// Plants the text, moves the focus once and reads the result at once. No events are processed in
// between, so the check, the tip and the return of the focus must all be done by the time setFocus
// returns.
TEST_P(FilterEditLeaving, ChecksOnLeaving)
{
    const LeaveCase& c = GetParam();
    CFieldDialog f;
    CPageValidator page;
    CPostalValidator postal;
    CTextOnlyValidator textOnly;
    CTrimValidator trim;
    CFieldValidator* validators[] = {&page, &postal, &textOnly, &trim, nullptr};
    f.edit->SetAllowedChars(c.allowed);
    f.edit->SetFieldValidator(validators[static_cast<int>(c.check)]);
    f.edit->setFocus();
    // As if pasted: the filter only sees what is typed.
    f.edit->setText(QString::fromUtf8(c.text));
    // The focus reasons match what a user would do: a mouse click on Cancel, the Tab key to the
    // next field.
    if (c.to == ELeaveTo::Cancel)
        f.cancel->setFocus(Qt::MouseFocusReason);
    else
        f.next->setFocus(Qt::TabFocusReason);

    EXPECT_EQ(f.edit->hasFocus(), c.staysInField);
    CInfoTipWnd* tip = GetInfoTip();
    ASSERT_NE(tip, nullptr);
    if (c.tip != nullptr) {
        EXPECT_TRUE(tip->isVisible());
        EXPECT_EQ(tip->GetText().toStdString(), c.tip);
        EXPECT_EQ(tip->GetBackgroundColor(), CInfoTipWnd::AlertColor);
        // The text is kept and selected for correction.
        EXPECT_EQ(f.edit->selectedText(), f.edit->text());
    } else {
        EXPECT_FALSE(tip->isVisible());
    }
    EXPECT_EQ(f.edit->text().toStdString(), c.after);
}

// Two cases with the same text "12#4" fix the order of the checks: with the page validator the
// character outside the digits gives " Invalid Input ", but with the postal one the message is the
// postal code's, so the text is judged before its characters. The empty field passes the postal
// check only because it is not run, and leaving for Cancel lets even "12345" go.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterEditLeaving,
    ::testing::Values(
        LeaveCase{"FailedCheckKeepsFocus", ECheck::Postal, "0123456789", "12345", ELeaveTo::Next, true,
                  " Invalid postal code ", "12345"},
        LeaveCase{"TowardsCancelNeverChecks", ECheck::Postal, "0123456789", "12345", ELeaveTo::Cancel, false,
                  nullptr, "12345"},
        LeaveCase{"EmptyFieldNeverChecked", ECheck::Postal, "0123456789", "", ELeaveTo::Next, false, nullptr, ""},
        LeaveCase{"PassingCheck", ECheck::Postal, "0123456789", "123456", ELeaveTo::Next, false, nullptr, "123456"},
        LeaveCase{"PastedCharacterOutsideTheSet", ECheck::Page, "0123456789", "12#4", ELeaveTo::Next, true,
                  " Invalid Input ", "12#4"},
        LeaveCase{"TextCheckFirst", ECheck::Postal, "0123456789", "12#4", ELeaveTo::Next, true,
                  " Invalid postal code ", "12#4"},
        // The contacts control's checks leave the characters alone.
        LeaveCase{"CharactersNotCheckedByTextOnlyValidator", ECheck::TextOnly, "0123456789", "12#4",
                  ELeaveTo::Next, false, nullptr, "12#4"},
        LeaveCase{"TextOnlyValidatorRefuses", ECheck::TextOnly, nullptr, "tan!", ELeaveTo::Next, true,
                  " Invalid email address ", "tan!"},
        LeaveCase{"NoSetNoCharacterCheck", ECheck::Page, nullptr, "12#4", ELeaveTo::Next, false, nullptr, "12#4"},
        LeaveCase{"NoValidatorNoCheck", ECheck::None, "0123456789", "12#4", ELeaveTo::Next, false, nullptr, "12#4"},
        LeaveCase{"CheckedTextWrittenBack", ECheck::Trim, nullptr, "  ABC ", ELeaveTo::Next, false, nullptr, "ABC"}),
    [](const auto& info) { return std::string(info.param.name); });

// The refusal moves the focus twice, out of the field and back into it, and must still count as
// one check. The second leaving, with the text put right, makes it two and takes the tip down.
TEST(FilterEdit, EveryCheckRunsOnceAndAPassingFieldHidesTheTip)
{
    CFieldDialog f;
    CTextOnlyValidator check;
    f.edit->SetFieldValidator(&check);
    f.edit->setFocus();
    f.edit->setText(QStringLiteral("a!"));
    f.next->setFocus();
    EXPECT_EQ(check.calls, 1);
    ASSERT_TRUE(GetInfoTip()->isVisible());
    EXPECT_TRUE(f.edit->hasFocus());
    f.edit->setText(QStringLiteral("a"));
    f.next->setFocus();
    EXPECT_EQ(check.calls, 2);
    EXPECT_FALSE(GetInfoTip()->isVisible());
    EXPECT_TRUE(f.next->hasFocus());
}

// Counts the times the info tip is shown.
class CTipShows : public QObject {
public:
    // Watches the tip from outside as an event filter; Qt drops the filter by itself when this
    // object is destroyed.
    explicit CTipShows(QWidget* tip) { tip->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++count;
        // False lets the event go on to the tip, which would otherwise miss its own show event.
        return false;
    }
};

// Both fields hold a text their check refuses; the focus goes by mouse from
// the first to the second, single-line or multi-line.
struct TwoFailingCase {
    const char* name;
    bool fromMultiLine;
};

class FilterEditTwoFailing : public ::testing::TestWithParam<TwoFailingCase> {};

// Taking the focus back makes the second field lose it in turn. If that counted as leaving, its
// own text would be refused too and the two fields would contend for the focus and the tip.
TEST_P(FilterEditTwoFailing, OneMessageAndTheFocusInTheFirst)
{
    CFieldDialog f;
    CTextOnlyValidator firstCheck;
    CTextOnlyValidator secondCheck;
    f.edit->setText(QStringLiteral("tan!"));
    f.text->setPlainText(QStringLiteral("lee!"));
    QWidget* first = f.edit;
    QWidget* second = f.text;
    if (GetParam().fromMultiLine)
        std::swap(first, second);
    // The setter is reached through each class separately, so a field that is not a CFilterEdit is
    // taken to be a CFilterTextEdit; only these two may be passed in.
    auto validate = [](QWidget* field, CFieldValidator* check) {
        if (auto* line = qobject_cast<CFilterEdit*>(field))
            line->SetFieldValidator(check);
        else
            static_cast<CFilterTextEdit*>(field)->SetFieldValidator(check);
    };
    // A multi-line field takes its clicks in its viewport.
    auto click = [](QWidget* field) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(field))
            field = area->viewport();
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, 4));
    };
    // The validators are set only after the first field has the focus. Set earlier, this click
    // could itself make a field be checked on leaving and upset the counts below.
    click(first);
    ASSERT_TRUE(first->hasFocus());
    validate(first, &firstCheck);
    validate(second, &secondCheck);
    ASSERT_NE(GetInfoTip(), nullptr);
    CTipShows shows(GetInfoTip());

    // The second round shows that a refusal leaves nothing behind: the same click runs the check
    // once more and shows the tip afresh, so both counts equal n.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        click(second);
        EXPECT_TRUE(first->hasFocus());
        EXPECT_EQ(firstCheck.calls, n);
        EXPECT_EQ(secondCheck.calls, 0) << "the field the focus was taken from is not checked";
        EXPECT_EQ(shows.count, n);
        EXPECT_TRUE(GetInfoTip()->isVisible());
        EXPECT_EQ(GetInfoTip()->GetText(), QStringLiteral(" Invalid email address "));
        // The tip lines up with the left edge of the field at fault, not of the one clicked.
        EXPECT_EQ(GetInfoTip()->GetDisplayRect().left(), first->mapToGlobal(QPoint(0, 0)).x());
    }
    // Put right, the first field lets the focus go; the second is checked
    // when it is left in its turn.
    if (auto* line = qobject_cast<CFilterEdit*>(first))
        line->setText(QStringLiteral("tan"));
    else
        static_cast<CFilterTextEdit*>(first)->setPlainText(QStringLiteral("tan"));
    click(second);
    EXPECT_TRUE(second->hasFocus());
    // The second field still holds its refused text, so now that it is left by the user its check
    // runs for the first time and keeps the focus there.
    f.next->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(secondCheck.calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FilterEditTwoFailing,
                         ::testing::Values(TwoFailingCase{"FromSingleLine", false},
                                           TwoFailingCase{"FromMultiLine", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Return is let through while typing although the set has no line break, so the single beep comes
// from the 1. The page validator then finds the break on leaving and refuses the text.
TEST(FilterEdit, LineBreakInTheMultiLineFieldFailsOnLeaving)
{
    CFieldDialog f;
    CBeepCounter beeps;
    CPageValidator page;
    f.text->SetAllowedChars("ABCDEFGHIJKLMNOPQRSTUVWXYZ ");
    f.text->SetFieldValidator(&page);
    f.text->setFocus();
    QTest::keyClicks(f.text, QStringLiteral("AB"));
    QTest::keyClick(f.text, Qt::Key_Return);
    QTest::keyClicks(f.text, QStringLiteral("C1"));
    EXPECT_EQ(f.text->toPlainText(), QStringLiteral("AB\nC"));
    EXPECT_EQ(beeps.Count(), 1);
    f.next->setFocus();
    EXPECT_TRUE(f.text->hasFocus());
    EXPECT_EQ(GetInfoTip()->GetText(), QStringLiteral(" Invalid Input "));
    // Only the lengths are compared, since a text cursor gives a line break as the paragraph
    // separator U+2029 while toPlainText gives "\n".
    EXPECT_EQ(f.text->textCursor().selectedText().size(), f.text->toPlainText().size());
}

// The limit holds for typing and for text set by the program, which is cut to its first five
// characters and not refused.
TEST(FilterEdit, MultiLineFieldKeepsItsLimit)
{
    CFieldDialog f;
    f.text->SetLimitText(5);
    f.text->setFocus();
    QTest::keyClicks(f.text, QStringLiteral("ABCDEFG"));
    EXPECT_EQ(f.text->toPlainText(), QStringLiteral("ABCDE"));
    f.text->setPlainText(QStringLiteral("0123456789"));
    EXPECT_EQ(f.text->toPlainText(), QStringLiteral("01234"));
}

// Activating another window also takes the focus from the field, but the user has not moved on
// within the dialog. The hidden tip shows that no check refused the text, and the field has the
// focus again when the dialog is activated.
TEST(FilterEdit, LeavingWithTheWindowIsNotLeavingTheField)
{
    CFieldDialog f;
    CPostalValidator postal;
    f.edit->SetFieldValidator(&postal);
    f.edit->setFocus();
    f.edit->setText(QStringLiteral("1"));
    QWidget other;
    other.setGeometry(10, 10, 50, 50);
    ASSERT_TRUE(ShowActive(other));
    EXPECT_FALSE(GetInfoTip()->isVisible());
    // Back in the dialog the field still has the focus, unchecked.
    ASSERT_TRUE(ShowActive(*f.dialog));
    EXPECT_TRUE(f.edit->hasFocus());
}

}  // namespace
