#pragma once
// The main window's status bar: the message pane (the idle prompt, or the
// prompt of the command under the mouse) and pane 59142, drawn by the bar
// itself: while its text is "An outstanding submission exists." it shows
// bitmap 245 in a square of the pane's height at its left edge and the text
// 10 pixels to the right of it; with any other text it stays blank.

#include <QStatusBar>
#include <QWidget>

class QLabel;

// Pane 59142.
class COutstandingPane : public QWidget {
    Q_OBJECT
public:
    explicit COutstandingPane(QWidget* pParent = nullptr);
    void SetText(const QString& text);
    QString Text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QString m_text;
    int m_nWidth;
};

class CBitmapStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CBitmapStatusBar(QWidget* pParent = nullptr);
    QLabel* MessagePane() const { return m_pMessage; }
    COutstandingPane* OutstandingPane() const { return m_pOutstanding; }

private:
    QLabel* m_pMessage;
    COutstandingPane* m_pOutstanding;
};

inline constexpr char OUTSTANDING_TEXT[] = "An outstanding submission exists.";
inline constexpr char NO_OUTSTANDING_TEXT[] = "No outstanding submission";
// The pane's width comes from this text (its resource string).
inline constexpr char NO_OUTSTANDING_WIDTH_TEXT[] = "No outstanding submission.";
// The message pane's idle prompt.
inline constexpr char IDLE_PROMPT_TEXT[] = "Welcome to Varnel, the Morvik Dastrel submission workspace";
