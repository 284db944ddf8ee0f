#pragma once
// A push button that draws itself: an icon beside (alignment 0) or above
// (alignment 1) its caption, an optional flat look in which the button shows an
// edge only while the mouse is over it, its own colours for the normal and the
// hover state, and an optional cursor. The system colours are the palette's
// (Button, ButtonText, Light, Midlight, Dark, Shadow); entering and leaving the
// button stand for the mouse capture of the hover tracking.

#include <QColor>
#include <QCursor>
#include <QIcon>
#include <QPushButton>
#include <optional>

// Where the parts of an icon button go inside its (framed) rectangle.
struct CIconButtonLayout {
    QRect rcIcon;    // empty without an icon
    QRect rcCaption; // the caption's rectangle (the text is centred in it)
};

class CIconButton : public QPushButton {
    Q_OBJECT
public:
    explicit CIconButton(QWidget* pParent = nullptr);
    // Takes the place of an ordinary button of a page: same parent, id
    // (objectName), caption, place, and click connections of the caller's own.
    static CIconButton* Replace(QPushButton* pButton);

    // The icons by picture id ("icons/<id>"); an out id of 0 uses the in icon.
    void SetIcon(int nIconIn, int nIconOut, int nWidth, int nHeight);
    void SetIcon(const QIcon& iconIn, const QIcon& iconOut, int nWidth, int nHeight);
    void SetFlat(bool bFlat);
    bool IsFlat() const { return m_bIsFlat; }
    void SetAlign(int nAlign);
    void SetShowText(bool bShow);
    void SetDrawBorder(bool bDraw);
    void SetFlatFocus(bool bFocus);
    void SetBtnCursor(const std::optional<QCursor>& cursor);

    void SetDefaultInactiveBgColor(bool bRepaint = false);
    void SetDefaultInactiveFgColor(bool bRepaint = false);
    void SetDefaultActiveBgColor(bool bRepaint = false);
    void SetDefaultActiveFgColor(bool bRepaint = false);
    QColor GetInactiveBgColor() const { return m_crInactiveBg; }
    QColor GetInactiveFgColor() const { return m_crInactiveFg; }
    QColor GetActiveBgColor() const { return m_crActiveBg; }
    QColor GetActiveFgColor() const { return m_crActiveFg; }

    bool IsMouseOver() const { return m_bMouseOver; }

    // The layout rule: icon 3 pixels from the left with the caption 3 pixels
    // after it (alignment 0), or centred above the caption (alignment 1), or
    // centred alone; pressed moves both 1 pixel right and down.
    static CIconButtonLayout ComputeLayout(const QRect& rc, const QSize& iconSize, bool bHasIcon, bool bHasCaption,
                                           int nAlign, bool bPressed);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void enterEvent(QEnterEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    void Redraw();

    int m_nAlign = 0;
    bool m_bShowText = true;
    bool m_bDrawBorder = true;
    bool m_bIsFlat = true;
    bool m_bMouseOver = false;
    bool m_bDrawFlatFocus = false;
    std::optional<QCursor> m_cursor;
    QIcon m_iconIn;
    QIcon m_iconOut;
    int m_nIconWidth = 0;
    int m_nIconHeight = 0;
    QColor m_crInactiveBg;
    QColor m_crInactiveFg;
    QColor m_crActiveBg;
    QColor m_crActiveFg;
};
