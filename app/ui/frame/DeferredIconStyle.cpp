/*
 * Wraps the application's style and swaps two of its standard icons for ones whose picture is
 * fetched from the base style on demand. Install puts the wrapper in place, and standardIcon
 * passes other requests straight through.
 */
#include "DeferredIconStyle.h"

#include "Pictures.h"

#include <QApplication>
#include <QPointer>
#include <QStyleOption>

CDeferredIconStyle::CDeferredIconStyle(const QString& baseKey) : QProxyStyle(baseKey)
{
}

QIcon CDeferredIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* pOption,
                                       const QWidget* pWidget) const
{
    if (standardIcon != SP_ToolBarHorizontalExtensionButton && standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, pOption, pWidget);
    // The picture depends only on the direction; the widget may be gone when
    // the icon is first drawn.
    const Qt::LayoutDirection direction = pOption != nullptr ? pOption->direction
                                          : pWidget != nullptr ? pWidget->layoutDirection()
                                                               : QGuiApplication::layoutDirection();
    // The icon can outlive the style it came from, so the base is held through a QPointer and a
    // destroyed one gives an empty icon.
    const QPointer<QStyle> pBase(baseStyle());
    return DeferredIcon([pBase, standardIcon, direction] {
        if (pBase.isNull())
            return QIcon();
        QStyleOption option;
        option.direction = direction;
        return pBase->standardIcon(standardIcon, &option, nullptr);
    });
}

void CDeferredIconStyle::Install()
{
    if (qobject_cast<CDeferredIconStyle*>(QApplication::style()) != nullptr)
        return;
    // Built from the style's name, not its pointer, because setStyle deletes the style it
    // replaces.
    QApplication::setStyle(new CDeferredIconStyle(QApplication::style()->name()));
}
