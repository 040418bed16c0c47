// Publishing this process's tray to the machine's desktop endpoint.
#include "Platform/shell/DesktopTray.h"

#include <mutex>
#include <thread>

#include "Platform/base/NoDestructor.h"
#include "Platform/base/WinError.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/shell/NotifyIcon.h"
#include "Platform/shell/TrayProtocol.h"
#include "Platform/ui/IconApi.h"
#include "Platform/ui/Menu.h"

namespace {

struct Desktop {
    std::mutex mutex;
    std::shared_ptr<IpcTransport> transport;  // guarded by mutex
    bool listening = false;                   // the action thread waits on the endpoint
};

Desktop& TheDesktop() {
    static NoDestructor<Desktop> desktop;
    return *desktop;
}

std::shared_ptr<IpcTransport> Transport() {
    Desktop& d = TheDesktop();
    std::lock_guard lock(d.mutex);
    if (!d.transport)
        d.transport = std::make_shared<IpcSocketClient>([] { return ServiceSocketPath(kDesktopServiceName); });
    return d.transport;
}

uint64_t Handle(const void* h) { return reinterpret_cast<uintptr_t>(h); }

TrayState CurrentTray() {
    TrayState state;
    for (const auto& icon : TrayIcons()) {
        TrayIconRecord r{Handle(icon.hwnd), icon.id, icon.tip, 0, 0, {}};
        int width = 0, height = 0;
        if (icon.icon && GetIconArgb(icon.icon, width, height, r.argb)) {
            r.width = static_cast<uint32_t>(width);
            r.height = static_cast<uint32_t>(height);
        }
        state.icons.push_back(std::move(r));
    }
    if (const auto menu = Automation::FindOpenMenu()) {
        state.menuOpen = true;
        state.menuOwner = Handle(menu->owner);
        for (const auto& item : MenuItems(menu->menu)) state.menuItems.push_back({item.id, item.flags, item.text});
    }
    return state;
}

void Perform(const TrayAction& action) {
    HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(action.owner));
    if (action.kind == TrayAction::eClick) Automation::ClickTrayIcon(owner, action.id, action.mouseMessage);
    else if (action.kind == TrayAction::eChoose) Automation::ChooseMenuItem(owner, action.id);
    else if (action.kind == TrayAction::eDismiss) Automation::DismissMenu(owner);
}

// Takes the actions sent to this tray until the endpoint says stop or goes
// away. Only on the connection the tray was published on: an endpoint that
// came back holds no tray of this process until it is published again.
void TakeActions(std::shared_ptr<IpcTransport> transport, IpcConnectionId connection) {
    for (;;) {
        std::vector<uint8_t> reply;
        TrayAction action;
        if (transport->Call(static_cast<uint16_t>(TrayRequest::eNextAction), {}, reply, connection) != ERROR_SUCCESS ||
            !DecodePayload(reply, action) || action.kind == TrayAction::eStop)
            break;
        Perform(action);
    }
    // The next publish that reaches an endpoint starts a new thread.
    Desktop& d = TheDesktop();
    std::lock_guard lock(d.mutex);
    d.listening = false;
}

void StartListening(const std::shared_ptr<IpcTransport>& transport, IpcConnectionId connection) {
    Desktop& d = TheDesktop();
    std::lock_guard lock(d.mutex);
    if (d.listening) return;
    d.listening = true;
    // It lives as long as the endpoint answers, which may be as long as the
    // process: nothing waits for it to end.
    std::thread(TakeActions, transport, connection).detach();
}

}  // namespace

void PublishTrayToDesktopIfLost() {
    {
        // The thread that takes the actions is connected to the endpoint
        // that holds what was published, on the connection it came by.
        Desktop& d = TheDesktop();
        std::lock_guard lock(d.mutex);
        if (d.listening) return;
    }
    PublishTrayToDesktop();
}

void PublishTrayToDesktop() {
    // The menu's opening and closing are news for the desktop too.
    static const bool observing = (SetPopupMenuObserver(&PublishTrayToDesktop), true);
    (void)observing;
    const auto transport = Transport();
    std::vector<uint8_t> reply;
    IpcConnectionId connection = 0;
    uint32_t status = ERROR_SUCCESS;
    // A tray the endpoint refused (over what a process may publish) is not held there.
    if (transport->Call(static_cast<uint16_t>(TrayRequest::ePublish), EncodePayload(CurrentTray()), reply, 0,
                        &connection) == ERROR_SUCCESS &&
        DecodeU32Payload(reply, status) && status == ERROR_SUCCESS)
        StartListening(transport, connection);
}
