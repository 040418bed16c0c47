// The desktop endpoint's trays.
#include "Machine/desktop/DesktopService.h"

#include <algorithm>
#include <mutex>

#include "Platform/base/WaitHub.h"
#include "Platform/base/WinError.h"

namespace {

std::vector<uint8_t> Status(uint32_t error) { return U32Payload(error); }

}  // namespace

std::optional<std::vector<uint8_t>> DesktopService::HandleRequest(const IpcPeer& peer, uint16_t type,
                                                                  std::span<const uint8_t> payload) {
    if (DesktopWindows::IsWindowRequest(type))
        return m_windows.HandleRequest(peer, static_cast<DesktopRequest>(type), payload);
    switch (static_cast<TrayRequest>(type)) {
    case TrayRequest::ePublish: {
        TrayState state;
        if (!DecodePayload(payload, state)) return std::nullopt;
        std::lock_guard lock(WaitHubMutex());
        PublishedTray& tray = m_trays[peer.connection];
        tray.owner = peer;
        tray.state = std::move(state);
        WakeWaitsOn(this);
        m_windows.Changed();  // a tip or a menu is news for whoever waits on the desktop
        return std::vector<uint8_t>{};
    }
    case TrayRequest::eNextAction:
        if (!payload.empty()) return std::nullopt;
        return NextAction(peer);
    case TrayRequest::eList:
        if (!payload.empty()) return std::nullopt;
        return List();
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

std::vector<uint8_t> DesktopService::List() {
    std::vector<TrayListing> listing;
    {
        std::lock_guard lock(WaitHubMutex());
        for (const auto& [connection, tray] : m_trays) listing.push_back(TrayListing{tray.owner.pid, tray.state});
    }
    IpcWriter w;
    EncodeList(w, listing);
    return w.Take();
}

uint32_t DesktopService::Click(const IpcPeer& peer, const TrayClick& click) {
    std::lock_guard lock(WaitHubMutex());
    for (auto& [connection, tray] : m_trays) {
        if (tray.owner.pid != click.pid) continue;
        const bool shown = std::any_of(tray.state.icons.begin(), tray.state.icons.end(), [&](const TrayIconRecord& i) {
            return i.owner == click.owner && i.id == click.id;
        });
        if (!shown) continue;
        if (!peer.inProcess && peer.uid != tray.owner.uid) return ERROR_ACCESS_DENIED;
        tray.actions.push_back(TrayAction{TrayAction::eClick, click.owner, click.id, click.mouseMessage});
        WakeWaitsOn(this);
        return ERROR_SUCCESS;
    }
    return ERROR_NOT_FOUND;
}

uint32_t DesktopService::Choose(const IpcPeer& peer, uint32_t item) {
    std::lock_guard lock(WaitHubMutex());
    for (auto& [connection, tray] : m_trays) {
        if (!tray.state.menuOpen) continue;
        const auto& items = tray.state.menuItems;
        if (std::none_of(items.begin(), items.end(), [&](const TrayMenuItemRecord& i) { return i.id == item; }))
            return ERROR_NOT_FOUND;
        if (!peer.inProcess && peer.uid != tray.owner.uid) return ERROR_ACCESS_DENIED;
        tray.actions.push_back(TrayAction{TrayAction::eChoose, tray.state.menuOwner, item, 0});
        WakeWaitsOn(this);
        return ERROR_SUCCESS;
    }
    return ERROR_NOT_FOUND;
}

uint32_t DesktopService::WaitForMenu(const IpcPeer& peer, uint32_t waitMs) {
    std::unique_lock lock(WaitHubMutex());
    m_cancelledWaits[peer.connection] = false;
    const bool open = WaitOnHub(lock, std::min(waitMs, kMaxMenuWaitMs), {this}, [&] {
        return m_cancelledWaits[peer.connection] ||
               std::any_of(m_trays.begin(), m_trays.end(), [](const auto& t) { return t.second.state.menuOpen; });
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
