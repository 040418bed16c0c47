// The machine desktop's windows (Platform/ui/DesktopProtocol.h): what every
// process published of its top-level windows, the z-order across processes
// and the foreground window, the actions sent to the windows (forwarded to
// the process that owns each and answered once it has performed them), and
// the web addresses programs opened through the shell. Only a peer of the
// owner's own user lists, describes or acts on a window; an in-process peer
// is the service itself. DesktopService hands it the window requests.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "Platform/ipc/IpcHandler.h"
#include "Platform/ui/DesktopProtocol.h"

class DesktopWindows {
public:
    // nullopt for a malformed request, or one that shows the peer misbehaves.
    std::optional<std::vector<uint8_t>> HandleRequest(const IpcPeer& peer, DesktopRequest type,
                                                      std::span<const uint8_t> payload);
    static bool IsWindowRequest(uint16_t type);
    static bool MayBlock(uint16_t type);
    void CancelBlocked(const IpcPeer& peer);
    void OnDisconnect(const IpcPeer& peer);

    // The actions their owners took and have not answered yet; the wait
    // hub's mutex held. Its changes wake the waits on PendingKey().
    size_t ActionsTakenLocked() const;
    const void* PendingKey() const { return &m_pending; }
    // What the desktop shows changed (a window, or a tray the service
    // holds): waits for a change end. The wait hub's mutex held.
    void Changed();

    // Longest a tool may wait for a change, and for an owner to perform an action.
    static constexpr uint32_t kMaxChangeWaitMs = 30'000;
    static constexpr uint32_t kMaxActionMs = 60'000;
    // The opened web addresses kept, the newest.
    static constexpr size_t kMaxOpenedAddresses = 256;

private:
    struct Process {
        IpcPeer peer;
        std::u16string program;
        std::vector<WindowRecord> windows;
        std::deque<WindowAction> actions;  // sent, not taken yet
    };
    struct Pending {
        IpcConnectionId owner = 0;
        WindowActionKind kind = WindowActionKind::eStop;
        uint64_t window = 0;
        bool taken = false;
        bool done = false;
        WindowActionResult result;
    };
    struct Opened {
        uint32_t uid = 0;
        OpenedAddressRecord record;
    };
    struct Found {
        Process* process = nullptr;
        const WindowRecord* window = nullptr;
    };

    // Everything below is called with the wait hub's mutex held.
    std::optional<std::vector<uint8_t>> Publish(const IpcPeer& peer, PublishedWindows published);
    std::vector<uint8_t> List(const IpcPeer& peer);
    WindowActionResult Act(const IpcPeer& peer, WindowAction action, std::unique_lock<std::mutex>& lock);
    std::optional<std::vector<uint8_t>> Done(const IpcPeer& peer, WindowActionResult result);
    std::vector<uint8_t> NextAction(const IpcPeer& peer, std::unique_lock<std::mutex>& lock);
    uint64_t WaitForChange(const IpcPeer& peer, uint64_t seen, uint32_t waitMs, std::unique_lock<std::mutex>& lock);
    std::vector<uint8_t> ListOpened(const IpcPeer& peer);

    Found FindWindow(uint64_t handle);
    static bool MayUse(const IpcPeer& peer, const Process& owner);
    // Moves the windows a publish brought to the front to the top of the
    // z-order; the last one shown becomes the foreground window.
    void Restack(const std::vector<WindowRecord>& before, const std::vector<WindowRecord>& after);
    void DropWindows(Process& process);
    // The foreground window is a shown one: when it goes, the topmost shown window takes its place.
    void KeepForegroundShown();

    // Guarded by the wait hub's mutex.
    std::map<IpcConnectionId, Process> m_processes;
    std::vector<uint64_t> m_zorder;  // every published window, the top first
    uint64_t m_foreground = 0;
    uint64_t m_generation = 1;
    uint64_t m_nextSerial = 1;
    std::map<uint64_t, Pending> m_pending;  // actions sent, by serial
    std::set<IpcConnectionId> m_closing;    // connections whose blocked requests must return
    std::deque<Opened> m_opened;
};
