/*
 * Passes the application's mouse events to one client out of a shared set, through a single event
 * filter on the application object. The set and the filter live in one static state: registering
 * creates the filter when there is none, and removing the last client deletes it.
 */
#include "MouseMsgHook.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

#include <set>

namespace {

class CMouseFilter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

struct CHookState {
    // Ordered by identity; each client once.
    std::set<CMouseMsgClient*> clients;
    // The application object owns the filter as its parent and may delete it first; the pointer
    // then reads null, so no second delete happens.
    QPointer<CMouseFilter> filter;

    ~CHookState()
    {
        // The module goes: its filter must not outlive its code.
        clients.clear();
        delete filter.data();
    }
};

CHookState& State()
{
    static CHookState state;
    return state;
}

bool IsMouseMessage(QEvent::Type type)
{
    return type == QEvent::MouseMove || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
}

bool CMouseFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (IsMouseMessage(event->type())) {
        // One client per message: the first whose window still exists.
        for (CMouseMsgClient* client : State().clients) {
            // The set is ordered by address, so the order of registration does not decide who is
            // served. A client without a window is passed over but stays registered.
            if (client->GetHwnd() != nullptr) {
                client->RelayEvent(watched, event);
                break;
            }
        }
    }
    // The event is never consumed, so its receiver still gets it.
    return false;
}

}  // namespace

std::int32_t CMouseMsgHook::RegisterClient(CMouseMsgClient* pClient)
{
    if (pClient == nullptr)
        return HOOK_NULL_CLIENT;
    CHookState& state = State();
    if (state.filter.isNull()) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr)
            return HOOK_E_UNEXPECTED;
        state.filter = new CMouseFilter;
        state.filter->setParent(app);
        app->installEventFilter(state.filter);
    }
    state.clients.insert(pClient);
    return HOOK_OK;
}

std::int32_t CMouseMsgHook::UnregisterClient(CMouseMsgClient* pClient)
{
    if (pClient == nullptr)
        return HOOK_NULL_CLIENT;
    CHookState& state = State();
    // A client registered twice is held once, so a second removal ends here.
    if (state.clients.erase(pClient) == 0)
        return HOOK_E_INVALIDARG;
    if (!state.clients.empty())
        return HOOK_OK;
    // Destroying the filter also detaches it from the application and nulls the pointer, so a
    // later registration installs a new one.
    delete state.filter.data();
    return HOOK_OK;
}

bool CMouseMsgHook::IsInstalled()
{
    return !State().filter.isNull();
}

int CMouseMsgHook::GetClientCount()
{
    return static_cast<int>(State().clients.size());
}
