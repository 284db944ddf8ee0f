/*
 * Filters what is typed into a single-line or multi-line field and checks the text when the field
 * is left. Both fields ask the shared CFilterRules about a key press before the widget sees it;
 * the answer inserts the character, drops it or moves the focus on, and an insertion may be
 * followed by the sign move and then the automatic advance. Text from an input method is tested
 * against the allowed set alone. Losing the focus runs the validator, writes back text it changed
 * and, on failure, takes the focus back inside a CFocusBackScope, so that the field losing it in
 * turn skips its own check.
 */
#include "FilterEdit.h"

#include "InfoTipWnd.h"
#include "UikitModule.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstring>

namespace {

bool HasSign(const QString& text)
{
    return text.contains(QLatin1Char('+')) || text.contains(QLatin1Char('-'));
}

// The one character a key press types, or 0 when it types none or several.
char32_t TypedChar(const QKeyEvent* event)
{
    // Counted in code points: a character outside the BMP is a surrogate pair in the QString but
    // one entry here.
    const QList<uint> ucs4 = event->text().toUcs4();
    return ucs4.size() == 1 ? static_cast<char32_t>(ucs4.front()) : 0;
}

bool IsPrintable(char32_t ch)
{
    return QChar::isPrint(ch);
}

// Leaving for another window or a context menu is not leaving the field.
bool LeavesField(const QFocusEvent* event, const QWidget* field)
{
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason &&
           field->isVisible();
}

enum class ELeave { Passed, Failed, NotChecked };

// Steps of leaving a field that the two kinds share. The text is read and may
// be changed by the check; a failed check gives its padded message.
ELeave CheckOnLeave(const CFilterRules& rules, int id, std::string& text, QString& message)
{
    // Qt has already switched its focus widget when the focus-out event arrives, so this is the
    // widget that gains the focus.
    const QWidget* next = QApplication::focusWidget();
    if (next != nullptr && GetDlgCtrlID(next) == IDC_UIKIT_CANCEL)
        return ELeave::NotChecked;  // the user can always cancel
    // An empty field may be left without a message, whatever its validator demands.
    if (rules.m_pValidator == nullptr || text.empty())
        return ELeave::NotChecked;
    const std::string result = rules.Check(id, text);
    if (result.empty())
        return ELeave::Passed;
    message = QStringLiteral(" %1 ").arg(QString::fromStdString(result));
    return ELeave::Failed;
}

// The input method's text through the filter: refused text beeps and is
// dropped, as typed characters are.
bool FilterCommit(const CFilterRules& rules, QInputMethodEvent* event)
{
    // The preedit string is not tested, so a composition can pass through characters outside the
    // set; what counts is the text finally committed.
    if (!rules.m_allowed || event->commitString().isEmpty())
        return true;
    for (const uint ch : event->commitString().toUcs4()) {
        // One refused character drops the whole commit, with a single beep: with the set
        // "0123456789", committing "12a" inserts nothing, not "12".
        if (!rules.IsAllowed(static_cast<char32_t>(ch))) {
            MessageBeep(0xFFFFFFFF);
            return false;
        }
    }
    return true;
}

}  // namespace

CFieldValidator::~CFieldValidator() = default;

std::string CFieldValidator::ValidateChars(int, const std::string&, int, const std::string&)
{
    return std::string();
}

// strchr compares as char and also finds the terminating NUL, hence both bounds: without the upper
// one U+0141 would be narrowed to 0x41 and pass as 'A'.
bool CFilterRules::IsAllowed(char32_t ch) const
{
    if (!m_allowed)
        return true;
    // The sets are ASCII; NUL is never part of one.
    return ch != 0 && ch < 0x80 && std::strchr(m_allowed->c_str(), static_cast<int>(ch)) != nullptr;
}

CFilterRules::EAction CFilterRules::BeforeChar(char32_t ch, const QString& text, int selStart, int selEnd,
                                               int unselected) const
{
    // Tested before the set, so the advance character moves the focus whether or not the set
    // contains it.
    if (ch == m_nAdvanceChar)
        return EAction::Advance;
    // Control characters such as Backspace (8) are outside the usual sets but must still reach the
    // widget, or the field could not be edited. Default passes them on and skips the sign move and
    // the automatic advance.
    if (m_allowed && !IsAllowed(ch))
        return IsPrintable(ch) ? EAction::Refuse : EAction::Default;
    if ((ch == U'-' || ch == U'+') && m_bSignRule && HasSign(text)) {
        // The selection must start at 0 and end no earlier than the number of unselected
        // characters. In "-12", with the caret at the end, selStart is 3 and a further sign is
        // refused; with "-" selected, 1 < 2 refuses it as well; with everything selected, 3 >= 0
        // lets the sign replace the text.
        if (selStart != 0 || selEnd < unselected)
            return EAction::Refuse;
    }
    return EAction::Insert;
}

QString CFilterRules::MoveSignToFront(const QString& text)
{
    if (!HasSign(text))
        return text;
    // The blank reserves the first place for the sign. "1-2" becomes " 1-2" and then "-12"; with
    // several signs the last one wins, so "+1-" ends as "-1".
    QString result = QLatin1Char(' ') + text;
    for (int i = 1; i < result.size();) {
        if (result[i] == QLatin1Char('+') || result[i] == QLatin1Char('-')) {
            result[0] = result[i];
            // The index stays put after a removal, because the next character has moved into this
            // place; advancing would skip the second of two adjacent signs.
            result.remove(i, 1);
        } else {
            ++i;
        }
    }
    return result;
}

std::string CFilterRules::Check(int nID, std::string& text) const
{
    if (m_pValidator == nullptr)
        return std::string();
    // ValidateText may rewrite the text, and ValidateChars then sees the rewritten form. Its
    // message takes precedence: the character check runs only when there is none.
    std::string message = m_pValidator->ValidateText(text);
    if (m_allowed && message.empty())
        message = m_pValidator->ValidateChars(nID, *m_allowed, m_nAdvanceLength, text);
    return message;
}

CFilterEdit::CFilterEdit(QWidget* parent) : QLineEdit(parent)
{
    // textChanged also fires for pasted and programmatically set text, which keyPressEvent does
    // not see; that is how the capitals reach all of it.
    connect(this, &QLineEdit::textChanged, this, &CFilterEdit::OnTextChanged);
}

// nullptr lifts the filter, whereas a set without characters is still a set and refuses every
// printable character.
void CFilterEdit::SetAllowedChars(const char* chars)
{
    if (chars == nullptr)
        m_rules.m_allowed.reset();
    else
        m_rules.m_allowed = std::string(chars);
}

void CFilterEdit::SetUpperCase(bool on)
{
    m_bUpperCase = on;
    // Text already in the field is converted at once; switching off leaves it as it is.
    if (on)
        OnTextChanged(text());
}

void CFilterEdit::OnTextChanged(const QString& current)
{
    if (!m_bUpperCase)
        return;
    QString upper = current;
    // Letter by letter, so the length and with it the caret stay as they were.
    for (QChar& c : upper)
        c = c.toUpper();
    if (upper == current)
        return;
    // setText moves the caret to the end and drops the selection, so both are saved first and
    // restored below.
    const int cursor = cursorPosition();
    const int selStart = selectionStart();
    const int selLength = selectedText().size();
    const bool cursorAtStart = selStart >= 0 && cursor == selStart;
    // Without the block, setText would emit textChanged and enter this slot again.
    const QSignalBlocker block(this);
    setText(upper);
    if (selStart >= 0 && selLength > 0) {
        // A negative length puts the caret back at the left end of the selection: 2 to 5 with the
        // caret at 2 is restored as setSelection(5, -3).
        if (cursorAtStart)
            setSelection(selStart + selLength, -selLength);
        else
            setSelection(selStart, selLength);
    } else {
        setCursorPosition(cursor);
    }
}

int CFilterEdit::UnselectedCount() const
{
    return static_cast<int>(text().size() - selectedText().size());
}

void CFilterEdit::keyPressEvent(QKeyEvent* event)
{
    const char32_t ch = TypedChar(event);
    // Arrow keys, function keys and the like type no text and go to the widget unfiltered.
    if (ch == 0) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Without a selection selectionStart() is -1, so the caret stands in as an empty selection.
    const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const int selEnd = hasSelectedText() ? selectionEnd() : selStart;
    switch (m_rules.BeforeChar(ch, text(), selStart, selEnd, UnselectedCount())) {
    case CFilterRules::EAction::Advance:
        // Moving the focus triggers focusOutEvent, so the field is checked here as on any other
        // way out.
        focusNextChild();
        return;
    case CFilterRules::EAction::Refuse:
        MessageBeep(0xFFFFFFFF);
        return;
    case CFilterRules::EAction::Default:
        QLineEdit::keyPressEvent(event);
        return;
    case CFilterRules::EAction::Insert:
        break;
    }
    QLineEdit::keyPressEvent(event);
    // Runs after the insertion, since the sign just typed must already be in the text.
    if (m_rules.m_bSignToFront) {
        const QString moved = CFilterRules::MoveSignToFront(text());
        // When the sign is already in front the text is left alone, which keeps the caret where
        // the user is typing; setText would move it and clear the undo history.
        if (moved != text()) {
            setText(moved);
            setCursorPosition(static_cast<int>(text().size()));
        }
    }
    // Measured after the sign move. With a length of 4, the fourth character typed moves the focus
    // on.
    if (m_rules.m_nAdvanceLength != -1 && UnselectedCount() >= m_rules.m_nAdvanceLength)
        focusNextChild();
}

void CFilterEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (FilterCommit(m_rules, event)) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // The preedit text and its attributes are still delivered, so the widget's view of the
    // composition stays in step; just the commit is left out.
    QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&withoutCommit);
}

void CFilterEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // While another field is taking the focus back, this loss of focus is its doing and not the
    // user's, so no check runs.
    if (!LeavesField(event, this) || IsTakingFocusBack())
        return;
    std::string value = text().toStdString();
    QString message;
    const ELeave result = CheckOnLeave(m_rules, GetDlgCtrlID(this), value, message);
    if (result != ELeave::NotChecked) {
        // The check may have changed the text.
        const QString changed = QString::fromStdString(value);
        // Writing back equal text would needlessly reset the caret and emit signals.
        if (changed != text())
            setText(changed);
    }
    if (result != ELeave::Failed) {
        HideInfoTip();
        return;
    }
    {
        // setFocus takes the focus from the widget that has just received it. If that is a filter
        // field, its focusOutEvent runs inside this scope and returns early; otherwise two failing
        // fields could pull the focus back and forth.
        const CFocusBackScope takingBack;
        setFocus(Qt::OtherFocusReason);
    }
    // With everything selected, the next key typed replaces the rejected text.
    selectAll();
    HideInfoTip();
    ShowInfoTip(this, message, 0);
}

CFilterTextEdit::CFilterTextEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    // The document emits contentsChange before the edit's textChanged, so m_nLastChangeEnd is up
    // to date when OnTextChanged trims. The connection belongs to the present document; a later
    // setDocument would have to renew it.
    connect(document(), &QTextDocument::contentsChange, this, &CFilterTextEdit::OnContentsChange);
    connect(this, &QPlainTextEdit::textChanged, this, &CFilterTextEdit::OnTextChanged);
}

void CFilterTextEdit::SetAllowedChars(const char* chars)
{
    if (chars == nullptr)
        m_rules.m_allowed.reset();
    else
        m_rules.m_allowed = std::string(chars);
}

// Counts on the lines the selection touches, not in the whole text; a block's length includes its
// separator, hence the -1. For "abc" and "de" with 1 to 5 selected, the lines hold 4 + 3 - 1 - 0 =
// 6 characters, and 6 - 4 leaves 2.
int CFilterTextEdit::UnselectedCount() const
{
    const QTextCursor cursor = textCursor();
    const QTextBlock first = document()->findBlock(cursor.selectionStart());
    const QTextBlock last = document()->findBlock(cursor.selectionEnd());
    const int lines = last.position() + last.length() - 1 - first.position();
    return lines - (cursor.selectionEnd() - cursor.selectionStart());
}

void CFilterTextEdit::OnContentsChange(int position, int, int added)
{
    m_nLastChangeEnd = position + added;
}

void CFilterTextEdit::OnTextChanged()
{
    // Text beyond the limit is not taken, as the single-line field does: the
    // end of what came in last is cut.
    if (m_bTrimming || m_nLimit < 0)
        return;
    // characterCount includes the final paragraph separator, which is not part of the text.
    const int length = document()->characterCount() - 1;
    if (length <= m_nLimit)
        return;
    const int end = std::clamp(m_nLastChangeEnd, 0, length);
    // With a limit of 10 and 8 characters present, pasting 5 at position 3 gives length 13 and end
    // 8; 5 to 8 is cut, so the first 2 pasted characters and all the older text remain.
    const int start = std::max(0, end - (length - m_nLimit));
    // Removing the surplus changes the document and calls this slot again; the flag makes that
    // inner call return.
    m_bTrimming = true;
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_bTrimming = false;
}

void CFilterTextEdit::keyPressEvent(QKeyEvent* event)
{
    const char32_t ch = TypedChar(event);
    if (ch == 0) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const QTextCursor cursor = textCursor();
    switch (m_rules.BeforeChar(ch, toPlainText(), cursor.selectionStart(), cursor.selectionEnd(), UnselectedCount())) {
    case CFilterRules::EAction::Advance:
        MoveFocusOn();
        return;
    case CFilterRules::EAction::Refuse:
        MessageBeep(0xFFFFFFFF);
        return;
    case CFilterRules::EAction::Default:
        QPlainTextEdit::keyPressEvent(event);
        return;
    case CFilterRules::EAction::Insert:
        break;
    }
    QPlainTextEdit::keyPressEvent(event);
    if (m_rules.m_bSignToFront) {
        // The whole text is treated as one: a sign typed on a later line goes to the front of the
        // first line.
        const QString moved = CFilterRules::MoveSignToFront(toPlainText());
        if (moved != toPlainText()) {
            setPlainText(moved);
            moveCursor(QTextCursor::End);
        }
    }
    // Here the length is that of the caret's line, not of the whole text.
    if (m_rules.m_nAdvanceLength != -1 && UnselectedCount() >= m_rules.m_nAdvanceLength)
        MoveFocusOn();
}

// The qualified call bypasses QPlainTextEdit's override, which declines to move the focus while
// the text is editable and tabChangesFocus is off.
void CFilterTextEdit::MoveFocusOn()
{
    // A multi-line field keeps Tab for itself; the dialog's order decides.
    QAbstractScrollArea::focusNextPrevChild(true);
}

void CFilterTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (FilterCommit(m_rules, event)) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&withoutCommit);
}

void CFilterTextEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (!LeavesField(event, this) || IsTakingFocusBack())
        return;
    std::string value = toPlainText().toStdString();
    QString message;
    const ELeave result = CheckOnLeave(m_rules, GetDlgCtrlID(this), value, message);
    if (result != ELeave::NotChecked) {
        const QString changed = QString::fromStdString(value);
        if (changed != toPlainText())
            setPlainText(changed);
    }
    if (result != ELeave::Failed) {
        HideInfoTip();
        return;
    }
    {
        const CFocusBackScope takingBack;
        setFocus(Qt::OtherFocusReason);
    }
    selectAll();
    // selectAll leaves the caret at the end of the text, which may be scrolled out of view.
    ensureCursorVisible();
    HideInfoTip();
    ShowInfoTip(this, message, 0);
}
