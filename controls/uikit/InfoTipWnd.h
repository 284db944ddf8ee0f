#pragma once
// CInfoTipWnd: the small coloured window that shows a message just above a
// control (a field that failed its check). A module has one at a time, made by
// CreateInfoTip for the owning dialog and reached through ShowInfoTip and
// HideInfoTip. It is shown without activation and lets the mouse through; it
// goes with its owner window.

#include "UikitModule.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class CInfoTipWnd : public QWidget {
    Q_OBJECT
public:
    // The alert colour (red 255, green 160, blue 160).
    static constexpr COLORREF AlertColor = 0x00A0A0FF;

    CInfoTipWnd();
    ~CInfoTipWnd() override;

    // Makes the (hidden, disabled) window, owned by the owner, whose font it uses.
    virtual bool Create(QWidget* pOwner);
    // Shows the text just above the control, left-aligned with it and kept on
    // the control's screen; nothing when no window of the program has the focus.
    void Show(QWidget* pControl, const QString& text);
    void Hide();

    void SetBackgroundColor(COLORREF color) { m_crBackground = color; }
    COLORREF GetBackgroundColor() const { return m_crBackground; }
    // Milliseconds until the tip hides itself; 0 or less keeps it.
    void SetDisplayTime(int ms) { m_nDisplayTime = ms; }
    int GetDisplayTime() const { return m_nDisplayTime; }
    QString GetText() const { return m_strText; }
    // The screen rectangle of the last Show.
    QRect GetDisplayRect() const { return m_rcDisplay; }
    bool IsTimerRunning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_pOwner;
    QRect m_rcDisplay;
    QString m_strText;
    int m_nHorzMargin = 2;
    int m_nVertMargin = 2;
    int m_nDisplayTime = 3000;
    QTimer m_timer;
    COLORREF m_crBackground = AlertColor;
    bool m_bCreated = false;
};

// Makes a new info tip for the owner and makes it the module's (replacing the
// pointer to an earlier one). Nothing for a null owner.
void CreateInfoTip(QWidget* pOwner);
// Shows the text above the control in the alert colour, or with bInfo set in
// the tooltip colour. Nothing without the module's info tip or a control.
void ShowInfoTip(QWidget* pControl, const QString& text, int bInfo);
void HideInfoTip();
// The module's info tip, or nullptr (before CreateInfoTip, or after its owner
// went).
CInfoTipWnd* GetInfoTip();
