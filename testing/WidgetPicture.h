#pragma once
#include <string>
#include <vector>

class QWidget;

// Saves a picture of the widget as <VARNEL_SCREENSHOTS>/<name>.png when that
// variable names a folder; does nothing otherwise. Returns true when saved.
bool SaveWidgetPicture(QWidget& widget, const std::string& name);

// The same for a dialog with the windows that stand over it (an info tip, a
// pop-up list), as the user sees them, on a plain background.
bool SaveCompositePicture(QWidget& dialog, const std::vector<QWidget*>& popups, const std::string& name);
