/*
 * Shows a bitmap in a frameless top-most window that closes itself after a set time. ShowSplash
 * does nothing until EnableSplash(true) has been called; it has Create load the picture and show
 * the window, and only then publishes the window in the static pointer. Create notes the time and
 * starts the timer, whose ticks go to OnTimer, and HideSplash closes the window once kShowMs has
 * passed. Time is read through Now, so a clock given to SetClock decides when that is.
 */
#include "SplashWindow.h"

#include "AppConfig.h"
#include "CodeFile.h"
#include "PalodinApp.h"
#include "Prompter.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

bool CSplashWindow::s_bShowSplashWnd = false;
CSplashWindow* CSplashWindow::s_pSplashWnd = nullptr;

namespace {

CSplashWindow::Clock& TheClock()
{
    static CSplashWindow::Clock clock;
    return clock;
}

qint64 Now()
{
    if (TheClock())
        return TheClock()();
    static QElapsedTimer steady;
    if (!steady.isValid())
        steady.start();
    return steady.elapsed();
}

} // namespace

void CSplashWindow::EnableSplash(bool bEnable)
{
    s_bShowSplashWnd = bEnable;
}

void CSplashWindow::SetClock(Clock clock)
{
    TheClock() = std::move(clock);
}

void CSplashWindow::ShowSplash(QWidget* pParent)
{
    if (!s_bShowSplashWnd || s_pSplashWnd != nullptr)
        return;
    auto* pSplash = new CSplashWindow;
    // A failed Create returns before show() and before the static pointer is set, so a plain
    // delete is enough and a later call can try again.
    if (!pSplash->Create(pParent)) {
        delete pSplash;
        return;
    }
    s_pSplashWnd = pSplash;
    pSplash->repaint();
}

CSplashWindow::CSplashWindow() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("SplashWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    // A coarse timer may tick a little before 750 ms; the window would then
    // wait for the next tick and stay up for about twice its time.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CSplashWindow::OnTimer);
}

CSplashWindow::~CSplashWindow()
{
    // Covers a close that did not go through HideSplash; WA_DeleteOnClose destroys the window then
    // too, and Current() must not dangle.
    if (s_pSplashWnd == this)
        s_pSplashWnd = nullptr;
}

bool CSplashWindow::Create(QWidget* pParent)
{
    const CPalodinApp* pApp = GetPalodinApp();
    const std::string appPath = pApp != nullptr && pApp->m_pConfig != nullptr ? pApp->m_pConfig->m_strAppPath : "";
    if (!m_dib.LoadFile(appPath + "/" + APP_BIN_FOLDER + "/Palodin.bmp")) {
        ShowMessage("E8073 - Unable to find the splash bitmap file!");
        return false;
    }
    m_pParent = pParent;
    resize(m_dib.Width(), m_dib.Height());
    // Centred on the screen.
    if (const QScreen* pScreen = QGuiApplication::primaryScreen())
        move(pScreen->availableGeometry().center() - rect().center());
    show();
    m_nShownAt = Now();
    m_timer.start(kShowMs);
    return true;
}

void CSplashWindow::HideSplash()
{
    m_timer.stop();
    // m_pParent is a QPointer, so a parent destroyed in the meantime reads as null here.
    QWidget* pMain = m_pParent.isNull() ? nullptr : m_pParent->window();
    if (s_pSplashWnd == this)
        s_pSplashWnd = nullptr;
    close();
    if (pMain != nullptr && pMain->isVisible())
        pMain->repaint();
}

void CSplashWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_dib.RealizePalette(painter);
    m_dib.Draw(painter, 0, 0);
}

void CSplashWindow::OnTimer()
{
    if (Now() - m_nShownAt >= kShowMs)
        HideSplash();
}
