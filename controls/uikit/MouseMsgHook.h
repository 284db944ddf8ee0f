#pragma once
// The module's mouse-message hook: the tooltip dialogs register as clients, and
// every mouse message of the application is relayed to the first registered
// client whose window exists. The first registration installs one application
// event filter; the last unregistration removes it.
//
// Qt shows a widget's tooltip from its own event loop, also inside a host
// program, so the dialogs' relay has nothing left to forward; the client set and
// its results are kept for the dialogs and sheets that rely on them.

#include <cstdint>

class QEvent;
class QObject;
class QWidget;

class CMouseMsgClient {
public:
    virtual ~CMouseMsgClient() = default;
    // One mouse message (move, press, release, double click) for its receiver.
    virtual void RelayEvent(QObject* pReceiver, QEvent* pEvent) = 0;
    // The client's window; nullptr when it is gone.
    virtual QWidget* GetHwnd() const = 0;
};

// Results of the hook's operations.
inline constexpr std::int32_t HOOK_OK = 0;
inline constexpr std::int32_t HOOK_NULL_CLIENT = -1;
inline constexpr std::int32_t HOOK_E_UNEXPECTED = static_cast<std::int32_t>(0x8000FFFFu);
inline constexpr std::int32_t HOOK_E_INVALIDARG = static_cast<std::int32_t>(0x80070057u);

class CMouseMsgHook {
public:
    // -1 for a null client; 0x8000FFFF (nothing added) when the hook cannot be
    // installed (no application object); else 0. A client is held once.
    static std::int32_t RegisterClient(CMouseMsgClient* pClient);
    // -1 for a null client; 0x80070057 when it was not registered (the hook
    // stays); else 0, and the hook goes with the last client.
    static std::int32_t UnregisterClient(CMouseMsgClient* pClient);

    static bool IsInstalled();
    static int GetClientCount();
};
