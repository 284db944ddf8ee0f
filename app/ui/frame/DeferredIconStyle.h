#pragma once
// The application's style with the pictures of the menu bar's and toolbars'
// overflow buttons made when first drawn. Every menu bar and toolbar makes
// such a button at once, and the style would decode its pictures then (and
// load the image readers to do it), though the button shows only when a bar
// is too narrow for its items. Everything else is the style's own.

#include <QProxyStyle>

class CDeferredIconStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // Over a new instance of the style named (the application's own when empty).
    explicit CDeferredIconStyle(const QString& baseKey);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* pOption = nullptr,
                       const QWidget* pWidget = nullptr) const override;

    // Makes the application use it, over the style it has; once.
    static void Install();
};
