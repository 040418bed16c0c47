// The machine's desktop endpoint: the trays the machine's processes publish
// (Platform/shell/TrayProtocol.h), and the clicks and menu choices sent to
// them, handed to the process that owns the tray when it next asks. Each
// account (Unix user) sees only its own trays and its own open menu: only a
// peer of the tray owner's own user lists them, clicks its icons or chooses
// from its menu, and another account's open menu never stands in the way.
// An open menu closes, as on Windows, on Escape, on a click outside it and
// when a window of another process takes the foreground. The windows of the machine's
// processes (Platform/ui/DesktopProtocol.h) are DesktopWindows', which it
// hands their requests.
#pragma once

#include <deque>
#include <map>

#include "Machine/desktop/DesktopWindows.h"
#include "Platform/ipc/IpcHandler.h"
#include "Platform/shell/TrayProtocol.h"

class DesktopService final : public IpcHandler, private DesktopMenus {
public:
    DesktopService() { m_windows.SetMenus(this); }
    DesktopService(const DesktopService&) = delete;
    DesktopService& operator=(const DesktopService&) = delete;

    std::optional<std::vector<uint8_t>> HandleRequest(const IpcPeer& peer, uint16_t type,
                                                      std::span<const uint8_t> payload) override;
    bool MayBlock(uint16_t type) const override;
    void CancelBlocked(const IpcPeer& peer) override;
    void OnDisconnect(const IpcPeer& peer) override;

    // How many processes have a tray here; the caller holds the wait hub's
    // mutex, on which every change is announced.
    size_t TrayCountLocked() const { return m_trays.size(); }
    const DesktopWindows& Windows() const { return m_windows; }

    // Longest a tool may wait for a menu to open.
    static constexpr uint32_t kMaxMenuWaitMs = 30'000;

private:
    struct PublishedTray {
        IpcPeer owner;
        TrayState state;
        RECT menuRect{};  // where the open menu stands on the screen
        std::deque<TrayAction> actions;
        bool cancelled = false;
    };

    // Whether `peer` sees the tray: its own account's, or any for the service itself.
    static bool Sees(const IpcPeer& peer, const PublishedTray& tray);
    std::vector<uint8_t> List(const IpcPeer& peer);
    uint32_t Click(const IpcPeer& peer, const TrayClick& click);
    uint32_t Choose(const IpcPeer& peer, uint32_t item);
    uint32_t WaitForMenu(const IpcPeer& peer, uint32_t waitMs);
    std::optional<std::vector<uint8_t>> NextAction(const IpcPeer& peer);
    // The open menu of `tray` is closed, as far as the desktop shows it;
    // its owner is told to close it unless it chose already.
    void MenuClosed(PublishedTray& tray, bool tellOwner);

    // DesktopMenus, the wait hub's mutex held.
    bool IsMenuOpen(uint32_t account) const override;
    void CloseMenu(uint32_t account, const IpcPeer* spared) override;
    std::vector<ListedWindow> ListedMenus(const IpcPeer& peer) const override;

    // Guarded by the wait hub's mutex, which the blocking requests wait on;
    // by connection, in the order the trays were first published.
    std::map<IpcConnectionId, PublishedTray> m_trays;
    std::map<IpcConnectionId, bool> m_cancelledWaits;  // tools whose menu wait must end
    DesktopWindows m_windows;
};
