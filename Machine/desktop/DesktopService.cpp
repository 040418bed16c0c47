// The desktop endpoint's trays.
#include "Machine/desktop/DesktopService.h"

#include <algorithm>
#include <mutex>

#include "Platform/base/WaitHub.h"
#include "Platform/base/WinError.h"
#include "Platform/shell/NotifyIcon.h"
#include "Platform/ui/Menu.h"

namespace {

std::vector<uint8_t> Status(uint32_t error) { return U32Payload(error); }

// Where a published open menu stands on the screen.
RECT MenuRect(const TrayState& state) {
    if (!state.menuOpen) return RECT{};
    HMENU menu = Automation::StandInMenu(state.menuItems);
    const RECT rect = Automation::TrayMenuScreenRect(menu);
    DestroyMenu(menu);
    return rect;
}

}  // namespace

std::optional<std::vector<uint8_t>> DesktopService::HandleRequest(const IpcPeer& peer, uint16_t type,
                                                                  std::span<const uint8_t> payload) {
    if (DesktopWindows::IsWindowRequest(type))
        return m_windows.HandleRequest(peer, static_cast<DesktopRequest>(type), payload);
    switch (static_cast<TrayRequest>(type)) {
    case TrayRequest::ePublish: {
        TrayState state;
        if (!DecodePayload(payload, state)) return std::nullopt;
        if (!WithinTrayLimits(state)) return Status(ERROR_NOT_ENOUGH_QUOTA);
        const RECT menuRect = MenuRect(state);
        std::lock_guard lock(WaitHubMutex());
        PublishedTray& tray = m_trays[peer.connection];
        tray.owner = peer;
        tray.state = std::move(state);
        tray.menuRect = menuRect;
        WakeWaitsOn(this);
        m_windows.Changed();  // a tip or a menu is news for whoever waits on the desktop
        return Status(ERROR_SUCCESS);
    }
    case TrayRequest::eNextAction:
        if (!payload.empty()) return std::nullopt;
        return NextAction(peer);
    case TrayRequest::eList:
        if (!payload.empty()) return std::nullopt;
        return List(peer);
    case TrayRequest::eClick: {
        TrayClick click;
        if (!DecodePayload(payload, click)) return std::nullopt;
        return Status(Click(peer, click));
    }
    case TrayRequest::eWaitMenu:
    case TrayRequest::eChoose: {
        IpcReader r(payload);
        uint32_t value = 0;
        if (!r.U32(value) || !r.Finish()) return std::nullopt;
        return Status(static_cast<TrayRequest>(type) == TrayRequest::eChoose ? Choose(peer, value)
                                                                               : WaitForMenu(peer, value));
    }
    }
    return std::nullopt;
}

bool DesktopService::MayBlock(uint16_t type) const {
    return type == static_cast<uint16_t>(TrayRequest::eNextAction) ||
           type == static_cast<uint16_t>(TrayRequest::eWaitMenu) || DesktopWindows::MayBlock(type);
}

bool DesktopService::Sees(const IpcPeer& peer, const PublishedTray& tray) {
    return peer.inProcess || peer.uid == tray.owner.uid;
}

std::vector<uint8_t> DesktopService::List(const IpcPeer& peer) {
    std::vector<TrayListing> listing;
    {
        std::lock_guard lock(WaitHubMutex());
        for (const auto& [connection, tray] : m_trays)
            if (Sees(peer, tray)) listing.push_back(TrayListing{tray.owner.pid, tray.state});
    }
    IpcWriter w;
    EncodeList(w, listing);
    return w.Take();
}

uint32_t DesktopService::Click(const IpcPeer& peer, const TrayClick& click) {
    std::lock_guard lock(WaitHubMutex());
    uint32_t status = ERROR_NOT_FOUND;
    for (auto& [connection, tray] : m_trays) {
        if (tray.owner.pid != click.pid) continue;
        const bool shown = std::any_of(tray.state.icons.begin(), tray.state.icons.end(), [&](const TrayIconRecord& i) {
            return i.owner == click.owner && i.id == click.id;
        });
        if (!shown) continue;
        // Another account's process of that pid may hold a tray too.
        if (!Sees(peer, tray)) {
            status = ERROR_ACCESS_DENIED;
            continue;
        }
        // A click on an icon lands outside the menu open on the screen.
        CloseMenu(tray.owner.uid, nullptr);
        tray.actions.push_back(TrayAction{TrayAction::eClick, click.owner, click.id, click.mouseMessage});
        WakeWaitsOn(this);
        return ERROR_SUCCESS;
    }
    return status;
}

uint32_t DesktopService::Choose(const IpcPeer& peer, uint32_t item) {
    std::lock_guard lock(WaitHubMutex());
    for (auto& [connection, tray] : m_trays) {
        if (!tray.state.menuOpen || !Sees(peer, tray)) continue;
        const auto& items = tray.state.menuItems;
        if (std::none_of(items.begin(), items.end(), [&](const TrayMenuItemRecord& i) { return i.id == item; }))
            return ERROR_NOT_FOUND;
        tray.actions.push_back(TrayAction{TrayAction::eChoose, tray.state.menuOwner, item, 0});
        // The choice closes the menu: nothing else reaches it from now on.
        MenuClosed(tray, false);
        return ERROR_SUCCESS;
    }
    return ERROR_NOT_FOUND;
}

uint32_t DesktopService::WaitForMenu(const IpcPeer& peer, uint32_t waitMs) {
    std::unique_lock lock(WaitHubMutex());
    m_cancelledWaits[peer.connection] = false;
    const bool open = WaitOnHub(lock, std::min(waitMs, kMaxMenuWaitMs), {this}, [&] {
        return m_cancelledWaits[peer.connection] || std::any_of(m_trays.begin(), m_trays.end(), [&](const auto& t) {
                   return t.second.state.menuOpen && Sees(peer, t.second);
               });
    });
    const bool cancelled = m_cancelledWaits[peer.connection];
    m_cancelledWaits.erase(peer.connection);
    return open && !cancelled ? ERROR_SUCCESS : WAIT_TIMEOUT;
}

std::optional<std::vector<uint8_t>> DesktopService::NextAction(const IpcPeer& peer) {
    std::unique_lock lock(WaitHubMutex());
    PublishedTray& tray = m_trays[peer.connection];
    tray.owner = peer;
    WaitOnHub(lock, INFINITE, {this}, [&] { return tray.cancelled || !tray.actions.empty(); });
    TrayAction action;  // stop, when the connection is closing
    if (!tray.cancelled) {
        action = tray.actions.front();
        tray.actions.pop_front();
    }
    return EncodePayload(action);
}

void DesktopService::MenuClosed(PublishedTray& tray, bool tellOwner) {
    if (tellOwner) tray.actions.push_back(TrayAction{TrayAction::eDismiss, tray.state.menuOwner, 0, 0});
    tray.state.menuOpen = false;
    tray.state.menuOwner = 0;
    tray.state.menuItems.clear();
    tray.menuRect = RECT{};
    WakeWaitsOn(this);
    m_windows.Changed();
}

bool DesktopService::IsMenuOpen(uint32_t account) const {
    return std::any_of(m_trays.begin(), m_trays.end(),
                       [&](const auto& t) { return t.second.state.menuOpen && t.second.owner.uid == account; });
}

void DesktopService::CloseMenu(uint32_t account, const IpcPeer* spared) {
    for (auto& [connection, tray] : m_trays)
        if (tray.state.menuOpen && tray.owner.uid == account && !(spared && spared->SameProcessAs(tray.owner)))
            MenuClosed(tray, true);
}

std::vector<ListedWindow> DesktopService::ListedMenus(const IpcPeer& peer) const {
    std::vector<ListedWindow> menus;
    for (const auto& [connection, tray] : m_trays) {
        if (!tray.state.menuOpen || !Sees(peer, tray)) continue;
        ListedWindow listed{tray.owner.pid, m_windows.ProgramOfLocked(tray.owner), false, {}};
        WindowRecord& menu = listed.window;
        menu.owner = tray.state.menuOwner;
        menu.className = kMenuWindowClass;
        menu.shown = menu.enabled = true;
        menu.rect = menu.client = tray.menuRect;
        for (const auto& item : tray.state.menuItems) {
            if (item.id == 0) continue;  // a separator
            ControlRecord c;
            c.id = static_cast<int32_t>(item.id);
            c.className = u"MenuItem";
            c.text = item.text;
            c.shown = true;
            c.enabled = (item.flags & (MF_GRAYED | MF_DISABLED)) == 0;
            c.check = (item.flags & MF_CHECKED) ? 1 : -1;
            menu.controls.push_back(std::move(c));
        }
        menus.push_back(std::move(listed));
    }
    return menus;
}

void DesktopService::CancelBlocked(const IpcPeer& peer) {
    m_windows.CancelBlocked(peer);
    std::lock_guard lock(WaitHubMutex());
    if (auto it = m_trays.find(peer.connection); it != m_trays.end()) it->second.cancelled = true;
    if (auto it = m_cancelledWaits.find(peer.connection); it != m_cancelledWaits.end()) it->second = true;
    WakeWaitsOn(this);
}

void DesktopService::OnDisconnect(const IpcPeer& peer) {
    m_windows.OnDisconnect(peer);
    std::lock_guard lock(WaitHubMutex());
    if (m_trays.erase(peer.connection)) m_windows.Changed();
    m_cancelledWaits.erase(peer.connection);
    WakeWaitsOn(this);
}
