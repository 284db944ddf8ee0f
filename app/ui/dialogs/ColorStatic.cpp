/*
 * Keeps a label's text colour in a member and writes it into the palette for the active, inactive
 * and disabled groups alike, so the colour does not change with the window's focus or the label's
 * state.
 */
#include "ColorStatic.h"

CColorStatic::CColorStatic(QWidget* pParent) : QLabel(pParent)
{
    setTextFormat(Qt::PlainText);
    // The dialog's own background shows through.
    setAutoFillBackground(false);
    SetTextColor(m_textColor);
}

void CColorStatic::SetTextColor(const QColor& color)
{
    m_textColor = color;
    QPalette pal = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::WindowText, color);
    setPalette(pal);
}
