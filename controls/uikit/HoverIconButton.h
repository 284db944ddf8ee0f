#pragma once
// CHoverIconButton: the push button of the contacts dialog and the registration
// program's pages, with an icon left of its caption, drawn flat and raised only
// while the mouse is over it, and six colours that the dialogs change to draw
// attention to a button. A checkable button toggles on each click and stays
// drawn pressed while checked.

#include "UikitModule.h"

#include <QIcon>
#include <QPushButton>

class CHoverIconButton : public QPushButton {
    Q_OBJECT
public:
    // Colour indexes: background and text while the mouse is on the button or
    // it is pressed, otherwise, and while it has the focus.
    enum { BTNST_COLOR_BK_IN, BTNST_COLOR_FG_IN, BTNST_COLOR_BK_OUT, BTNST_COLOR_FG_OUT, BTNST_COLOR_BK_FOCUS,
           BTNST_COLOR_FG_FOCUS, BTNST_MAX_COLORS };
    // Results.
    enum { BTNST_OK = 0, BTNST_INVALIDRESOURCE = 1, BTNST_INVALIDINDEX = 3 };

    explicit CHoverIconButton(QWidget* parent = nullptr);
    CHoverIconButton(const QString& text, QWidget* parent = nullptr);

    // The icons by resource id (the module's icon loader): the normal one and
    // the one shown while the mouse is away (0: none). 1 (and no icon at all)
    // when an id has no icon.
    int SetIcon(int nIconIn, int nIconOut = 0);
    int SetIcon(const QIcon& iconIn, const QIcon& iconOut = QIcon());
    void SetFlat(bool bFlat = true, bool bRepaint = true);
    bool GetFlat() const { return m_bIsFlat; }
    // One colour; an index of 6 or more changes nothing and gives 3.
    int SetColor(int nIndex, COLORREF crColor, bool bRepaint = true);
    int GetColor(int nIndex, COLORREF* pcrColor) const;
    void SetDefaultColors(bool bRepaint = true);
    // A checkable button: 1 or 2 check it, 0 clears it; others stay 0.
    void SetCheck(int nCheck, bool bRepaint = true);
    int GetCheck() const;

    bool IsMouseOnButton() const { return m_bMouseOnButton; }
    bool IsCheckBox() const { return isCheckable(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Init();
    void CancelHover();
    void OnClicked();

    bool m_bIsFlat = false;
    bool m_bMouseOnButton = false;
    bool m_bDrawBorder = true;
    bool m_bDrawFlatFocus = false;
    bool m_bAlwaysTrack = true;
    QPoint m_ptImageOrg{3, 3};
    QPoint m_ptPressedOffset{1, 1};
    QIcon m_iconIn;
    QIcon m_iconOut;
    QSize m_sizeIn;
    QSize m_sizeOut;
    COLORREF m_crColors[BTNST_MAX_COLORS] = {};
};
