#pragma once
// The program's own pictures (data/pictures, built into the program): icons,
// the shortcut bar's images, the toolbars' images and the status-bar bitmap,
// each an SVG drawing named by its folder and resource ("icons/133").

#include <QIcon>
#include <QPixmap>
#include <functional>
#include <string>

// The picture as an icon (drawn at whatever size it is shown); a null icon
// when there is no such picture.
QIcon LoadPicture(const std::string& name);
// The picture drawn at a size; a null pixmap when there is none.
QPixmap RenderPicture(const std::string& name, const QSize& size);
// An icon that asks the maker for its pictures only when it is first drawn or
// measured (icons of buttons that are seldom shown).
QIcon DeferredIcon(std::function<QIcon()> make);
