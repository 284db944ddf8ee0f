#pragma once
// What the control library keeps per module (the program or the control that
// links it): the view-only policy, the beep, the icons by resource id, the field
// that is taking the focus back, and the helpers for control ids and colour
// values shared by the controls.
//
// The library is linked statically with hidden symbols, so the registration
// program and the contacts control each have their own copy of this state.

#include <QColor>
#include <QIcon>

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

// A colour as the dialogs give it: 0x00BBGGRR (0xFF0000 is blue).
using COLORREF = std::uint32_t;
constexpr COLORREF RGB(int red, int green, int blue)
{
    return static_cast<COLORREF>(red & 0xFF) | (static_cast<COLORREF>(green & 0xFF) << 8) |
           (static_cast<COLORREF>(blue & 0xFF) << 16);
}
QColor ColorFromRef(COLORREF color);
COLORREF RefFromColor(const QColor& color);

// View-only mode: only the registration program installs a policy (its
// view-only flag and its log). Without one the mode is off and nothing is logged.
struct CViewOnlyPolicy {
    bool bViewOnly = false;
    std::function<void(const std::string&)> logLine;
};
void SetViewOnlyPolicy(CViewOnlyPolicy policy);
const CViewOnlyPolicy& GetViewOnlyPolicy();
bool IsViewOnlyMode();

// The system beep. Replaceable, so that tests count beeps; returns the previous
// function. Without one, QApplication::beep().
using CBeepFunction = std::function<void(unsigned type)>;
CBeepFunction SetBeepFunction(CBeepFunction beep);
void MessageBeep(unsigned type);

// Icons by resource id. The module's loader gives the icon of an id, a null
// icon when there is none; the default looks for ":/icons/<id>.svg" and
// ":/icons/<id>.png". Returns the previous loader.
using CIconLoader = std::function<QIcon(int id)>;
CIconLoader SetIconLoader(CIconLoader loader);
QIcon LoadIconResource(int id);

// A field whose check failed takes the focus back. While it does, the field
// that loses the focus to it is not checked: two fields whose checks fail would
// otherwise hand the focus to each other until the stack runs out. So one check
// fails at a time, and the focus stays in the first failing field.
class CFocusBackScope {
public:
    CFocusBackScope();
    ~CFocusBackScope();
    CFocusBackScope(const CFocusBackScope&) = delete;
    CFocusBackScope& operator=(const CFocusBackScope&) = delete;
};
bool IsTakingFocusBack();

// A control's id is its objectName ("1056"); 0 when it has none or it is not a
// number.
int GetDlgCtrlID(const QWidget* control);
void SetDlgCtrlID(QWidget* control, int id);
// The direct child of the window that has the id; nullptr when there is none.
QWidget* GetDlgItem(const QWidget* window, int id);
// The id of the Cancel button of the dialogs that use the filtered edit.
inline constexpr int IDC_UIKIT_CANCEL = 1056;
