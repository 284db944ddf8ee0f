#pragma once
// CFilterEdit: the single-line text field of the member and project pages, and
// CFilterTextEdit, the same filter over a multi-line field. Typing a character
// outside the field's allowed set beeps and inserts nothing; a field can move
// the focus on by itself; when the focus leaves, the field's check runs and a
// failed check keeps the focus in the field, with its message in the info tip
// just above it. Only one check fails at a time: a field that loses the focus
// to a field taking it back is not checked.
//
// Pasted text is not filtered and a field is checked only when it is left; the
// pages check their fields again when they store them. The allowed sets are
// ASCII and compared byte-wise: any other character is refused where a set is
// given. The focus leaving with the window (another window activated) or to a
// context menu is not leaving the field.

#include <QLineEdit>
#include <QPlainTextEdit>

#include <optional>
#include <string>

// The check a page runs when a field is left. One validator may serve several
// fields; the page owns it, and it must outlive the fields.
class CFieldValidator {
public:
    virtual ~CFieldValidator();
    // The characters of the text against the field's allowed set (run only for
    // a field with a set, after ValidateText passed). A message, "" when the
    // text passes; the base passes every text.
    virtual std::string ValidateChars(int nID, const std::string& allowed, int nAdvanceLength,
                                      const std::string& text);
    // The text (which the check may change in place); a message, "" when it passes.
    virtual std::string ValidateText(std::string& text) = 0;
};

// The filter's settings and rules, shared by the two fields.
class CFilterRules {
public:
    enum class EAction { Default, Insert, Refuse, Advance };

    // The character typed at the selection [selStart, selEnd) of the text;
    // unselected is the number of unselected characters on the lines of the
    // selection.
    EAction BeforeChar(char32_t ch, const QString& text, int selStart, int selEnd, int unselected) const;
    // The text with one sign moved to its front (a blank put before it, every
    // '+' or '-' written over the first place and removed where it stood);
    // unchanged without a sign.
    static QString MoveSignToFront(const QString& text);
    // The field's check on leaving: ValidateText, then, with a set, ValidateChars.
    std::string Check(int nID, std::string& text) const;
    bool IsAllowed(char32_t ch) const;

    unsigned m_nAdvanceChar = 9;
    int m_nAdvanceLength = -1;
    std::optional<std::string> m_allowed;
    bool m_bSignRule = false;
    bool m_bSignToFront = false;
    CFieldValidator* m_pValidator = nullptr;
};

class CFilterEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CFilterEdit(QWidget* parent = nullptr);

    // The character that moves the focus on instead of being inserted (Tab).
    void SetAdvanceChar(unsigned ch) { m_rules.m_nAdvanceChar = ch; }
    unsigned GetAdvanceChar() const { return m_rules.m_nAdvanceChar; }
    // A typed character that brings the text to this length moves the focus
    // on; -1 is off.
    void SetAdvanceLength(int length) { m_rules.m_nAdvanceLength = length; }
    int GetAdvanceLength() const { return m_rules.m_nAdvanceLength; }
    // A copy of the characters that may be typed; nullptr allows every one.
    void SetAllowedChars(const char* chars);
    const char* GetAllowedChars() const { return m_rules.m_allowed ? m_rules.m_allowed->c_str() : nullptr; }
    // While the text holds a sign, a further sign only replaces a selection
    // from the start (in practice, the whole text).
    void SetSignRule(bool on) { m_rules.m_bSignRule = on; }
    // After each typed character a sign anywhere goes to the front.
    void SetSignToFront(bool on) { m_rules.m_bSignToFront = on; }
    void SetFieldValidator(CFieldValidator* pValidator) { m_rules.m_pValidator = pValidator; }
    CFieldValidator* GetFieldValidator() const { return m_rules.m_pValidator; }
    // Everything the field takes is written in capitals (typed, pasted or set).
    void SetUpperCase(bool on);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void OnTextChanged(const QString& text);
    int UnselectedCount() const;

    CFilterRules m_rules;
    bool m_bUpperCase = false;
};

class CFilterTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CFilterTextEdit(QWidget* parent = nullptr);

    void SetAdvanceChar(unsigned ch) { m_rules.m_nAdvanceChar = ch; }
    unsigned GetAdvanceChar() const { return m_rules.m_nAdvanceChar; }
    void SetAdvanceLength(int length) { m_rules.m_nAdvanceLength = length; }
    int GetAdvanceLength() const { return m_rules.m_nAdvanceLength; }
    void SetAllowedChars(const char* chars);
    const char* GetAllowedChars() const { return m_rules.m_allowed ? m_rules.m_allowed->c_str() : nullptr; }
    void SetSignRule(bool on) { m_rules.m_bSignRule = on; }
    void SetSignToFront(bool on) { m_rules.m_bSignToFront = on; }
    void SetFieldValidator(CFieldValidator* pValidator) { m_rules.m_pValidator = pValidator; }
    CFieldValidator* GetFieldValidator() const { return m_rules.m_pValidator; }
    // The limit of the text's length (the line field's maxLength); -1 none.
    void SetLimitText(int nChars) { m_nLimit = nChars; }
    int GetLimitText() const { return m_nLimit; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int UnselectedCount() const;
    void OnContentsChange(int position, int removed, int added);
    void OnTextChanged();
    void MoveFocusOn();

    CFilterRules m_rules;
    int m_nLimit = -1;
    int m_nLastChangeEnd = 0;
    bool m_bTrimming = false;
};
