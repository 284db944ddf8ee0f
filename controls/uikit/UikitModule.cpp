/*
 * Keeps the module's replaceable services in one shared state, next to the helpers for ids and
 * colours. The beep and the icon loader are looked up at each call, with Qt's beep and the
 * resource paths used when none is set. Control ids live in objectName as decimal text, which the
 * id functions write, read and search.
 */
#include "UikitModule.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

namespace {

struct CModuleState {
    CViewOnlyPolicy viewOnly;
    CBeepFunction beep;
    CIconLoader iconLoader;
    int nTakingFocusBack = 0;
};

CModuleState& State()
{
    // Built on first use, so it is ready even for a call made while static objects elsewhere are
    // being constructed.
    static CModuleState state;
    return state;
}

QIcon DefaultIcon(int id)
{
    for (const char* suffix : {".svg", ".png"}) {
        const QString path = QStringLiteral(":/icons/%1%2").arg(id).arg(QLatin1String(suffix));
        if (QFile::exists(path))
            return QIcon(path);
    }
    return QIcon();
}

}  // namespace

QColor ColorFromRef(COLORREF color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

COLORREF RefFromColor(const QColor& color)
{
    return RGB(color.red(), color.green(), color.blue());
}

void SetViewOnlyPolicy(CViewOnlyPolicy policy)
{
    State().viewOnly = std::move(policy);
}

const CViewOnlyPolicy& GetViewOnlyPolicy()
{
    return State().viewOnly;
}

bool IsViewOnlyMode()
{
    return State().viewOnly.bViewOnly;
}

CBeepFunction SetBeepFunction(CBeepFunction beep)
{
    CBeepFunction previous = std::move(State().beep);
    State().beep = std::move(beep);
    return previous;
}

void MessageBeep(unsigned type)
{
    if (State().beep) {
        State().beep(type);
        return;
    }
    // QApplication::beep needs a QApplication; with none, or with only a QCoreApplication, the
    // call stays silent.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        QApplication::beep();
}

CIconLoader SetIconLoader(CIconLoader loader)
{
    CIconLoader previous = std::move(State().iconLoader);
    State().iconLoader = std::move(loader);
    return previous;
}

QIcon LoadIconResource(int id)
{
    if (State().iconLoader)
        return State().iconLoader(id);
    return DefaultIcon(id);
}

CFocusBackScope::CFocusBackScope()
{
    // A count and not a flag: when two scopes are nested, the end of the inner one leaves 1 and
    // the outer one still holds.
    ++State().nTakingFocusBack;
}

CFocusBackScope::~CFocusBackScope()
{
    --State().nTakingFocusBack;
}

bool IsTakingFocusBack()
{
    return State().nTakingFocusBack > 0;
}

int GetDlgCtrlID(const QWidget* control)
{
    if (control == nullptr)
        return 0;
    bool ok = false;
    const int id = control->objectName().toInt(&ok);
    return ok ? id : 0;
}

void SetDlgCtrlID(QWidget* control, int id)
{
    if (control != nullptr)
        control->setObjectName(QString::number(id));
}

QWidget* GetDlgItem(const QWidget* window, int id)
{
    if (window == nullptr)
        return nullptr;
    // The names are compared as text: a control named "007" has the id 7 for GetDlgCtrlID but is
    // not found here under 7.
    return window->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}
