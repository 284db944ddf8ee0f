#pragma once
// The wait popup: a borderless panel with a looping animation and one line of
// text that the main frame shows over itself while a long operation runs.

#include <QBasicTimer>
#include <QFrame>
#include <QIcon>

class QLabel;

// The popup's looping animation: a ring of dots, one frame every 90 ms. Every
// show starts it again from the first frame.
class CWaitAnimation : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrames = 12;
    explicit CWaitAnimation(QWidget* pParent);

    int Frame() const { return m_nFrame; }
    void Play();
    void Stop();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer m_timer;
    int m_nFrame = 0;
};

class CWaitDlg : public QFrame {
    Q_OBJECT
public:
    // A hidden child of the frame (dialog 234: 287 x 48 dialog units).
    CWaitDlg(QWidget* pParent, const QIcon& icon);

    // Sets the text, shows the popup centred in its parent and paints it at once.
    void ShowMessage(const QString& text);
    void HideMessage();

    QString Message() const { return m_strMessage; }
    CWaitAnimation* Animation() const { return m_pAnimation; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString m_strMessage;
    QLabel* m_pText = nullptr;
    CWaitAnimation* m_pAnimation = nullptr;
};

// Pixels of a rectangle given in dialog units of the font.
QRect DialogUnitsToPixels(const QFont& font, int x, int y, int width, int height);
