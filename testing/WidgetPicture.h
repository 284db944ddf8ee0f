#pragma once
#include <string>

class QWidget;

// Saves a picture of the widget as <VARNEL_SCREENSHOTS>/<name>.png when that
// variable names a folder; does nothing otherwise. Returns true when saved.
bool SaveWidgetPicture(QWidget& widget, const std::string& name);
