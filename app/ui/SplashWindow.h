#pragma once
// The splash window: the picture BIN/Palodin.bmp in the middle of the screen
// while the main frame is being made; it closes itself at its first timer tick
// once 750 ms have passed. There is at most one.

#include "widgets/DibImage.h"

#include <QTimer>
#include <QPointer>
#include <QWidget>
#include <functional>

class CSplashWindow : public QWidget {
    Q_OBJECT
public:
    // Milliseconds of a steady clock; replaceable so that tests move time.
    using Clock = std::function<qint64()>;

    static constexpr int kShowMs = 750;

    // Switches the splash window on or off for the run.
    static void EnableSplash(bool bEnable);
    // When enabled and none is shown: makes one over the parent and paints it at once.
    static void ShowSplash(QWidget* pParent);
    // The one splash window, or nullptr.
    static CSplashWindow* Current() { return s_pSplashWnd; }
    static void SetClock(Clock clock);

    // Loads the picture; "E8073 - Unable to find the splash bitmap file!" and
    // false when it cannot.
    bool Create(QWidget* pParent);
    // Closes the window (which deletes it) and repaints the main window at once.
    void HideSplash();
    // A tick of the window's timer: closes the window once its time is up.
    void OnTimer();
    // The window's timer: a precise one, so that its first tick does not
    // come early and leave the window up for a second period.
    const QTimer& Timer() const { return m_timer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CSplashWindow();
    ~CSplashWindow() override;

    CDibImage m_dib;
    QTimer m_timer;
    qint64 m_nShownAt = 0;
    QPointer<QWidget> m_pParent;

    static bool s_bShowSplashWnd;
    static CSplashWindow* s_pSplashWnd;
};
