#pragma once
// A text field that only shows text: its own text and background colours, no
// caret and no editing key, so a long text can be read and scrolled in a grid
// cell without looking or acting like an input field. The mouse still selects
// and the scroll bar still scrolls; Tab, Escape and Enter still reach the
// dialog, so the focus is never trapped.

#include <QColor>
#include <QPlainTextEdit>

class CReadOnlyEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CReadOnlyEdit(QWidget* pParent = nullptr);

    // Set by the creator before the field is shown.
    void SetBkColor(const QColor& color);
    void SetTextColor(const QColor& color);
    QColor GetBkColor() const { return m_bkColor; }
    QColor GetTextColor() const { return m_textColor; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QColor m_textColor = Qt::black;
    QColor m_bkColor = Qt::white;
};
