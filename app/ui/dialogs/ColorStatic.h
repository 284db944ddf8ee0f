#pragma once
// A label in a colour of its own on the dialog's background (the red warning
// of the checklist dialog). Plain text only.

#include <QColor>
#include <QLabel>

class CColorStatic : public QLabel {
    Q_OBJECT
public:
    explicit CColorStatic(QWidget* pParent = nullptr);

    void SetTextColor(const QColor& color);
    QColor GetTextColor() const { return m_textColor; }

private:
    QColor m_textColor = Qt::black;
};
