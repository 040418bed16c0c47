// The machine desktop's windows (Platform/ui/DesktopProtocol.h): what every
// process published of its top-level windows, the z-order and the foreground
// window, the actions sent to the windows (forwarded to the process that owns
// each and answered once it has performed them), and the web addresses
// programs opened through the shell. Each account (Unix user) has a screen of
// its own: its windows' z-order, its foreground window and its opened
// addresses, so that nothing one account does shows on, moves or evicts
// anything of another's. Only a peer of the owner's own account lists,
// describes or acts on a window; an in-process peer is the service itself and
// sees every account's. DesktopService hands it the window requests.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "Platform/ipc/IpcHandler.h"
#include "Platform/ui/DesktopProtocol.h"

// The popup menus open on the desktop beside the windows (the trays',
// DesktopService's). As on Windows, an account's open menu closes when a
// window of another process takes the foreground (its own process brings
// its window to the front as it opens the menu), on a click on one of its
// windows and on Escape; the listing of an account's windows shows its open
// menu on top. Every member is called with the wait hub's mutex held.
class DesktopMenus {
public:
    virtual ~DesktopMenus() = default;
    virtual bool IsMenuOpen(uint32_t account) const = 0;
    // Closes the account's open menu, unless it is one of process `spared`'s.
    virtual void CloseMenu(uint32_t account, const IpcPeer* spared = nullptr) = 0;
    // The open menus `peer` may see, as windows of class kMenuWindowClass.
    virtual std::vector<ListedWindow> ListedMenus(const IpcPeer& peer) const = 0;
};

class DesktopWindows {
public:
    // nullopt for a malformed request, or one that shows the peer misbehaves.
    std::optional<std::vector<uint8_t>> HandleRequest(const IpcPeer& peer, DesktopRequest type,
                                                      std::span<const uint8_t> payload);
    static bool IsWindowRequest(uint16_t type);
    static bool MayBlock(uint16_t type);
    void CancelBlocked(const IpcPeer& peer);
    void OnDisconnect(const IpcPeer& peer);
    // The menus to close and list beside the windows; null: none.
    void SetMenus(DesktopMenus* menus) { m_menus = menus; }

    // The actions their owners took and have not answered yet; the wait
    // hub's mutex held. Its changes wake the waits on PendingKey().
    size_t ActionsTakenLocked() const;
    const void* PendingKey() const { return &m_pending; }
    // The program file of the process `peer` is, as it published its
    // windows; empty when it published none. The wait hub's mutex held.
    std::u16string ProgramOfLocked(const IpcPeer& peer) const;
    // What the desktop shows changed (a window, or a tray the service
    // holds): waits for a change end. The wait hub's mutex held.
    void Changed();

    // Longest a tool may wait for a change, and for an owner to perform an action.
    static constexpr uint32_t kMaxChangeWaitMs = 30'000;
    static constexpr uint32_t kMaxActionMs = 60'000;
    // The opened web addresses kept of each account, the newest.
    static constexpr size_t kMaxOpenedAddresses = 256;

private:
    using Record = std::shared_ptr<const WindowRecord>;
    struct Process {
        IpcPeer peer;
        std::shared_ptr<const std::u16string> program = std::make_shared<const std::u16string>();
        std::vector<Record> windows;       // as published: the front one first
        std::deque<WindowAction> actions;  // sent, not taken yet
    };
    // A published window where the desktop keeps it.
    struct Placed {
        IpcConnectionId connection = 0;
        Record record;
        uint64_t stamp = 0;  // its place in its account's z-order: the higher, the nearer the top
    };
    struct Opened {
        uint64_t sequence = 0;  // across accounts, for the service's own list
        OpenedAddressRecord record;
    };
    // One account's screen.
    struct Screen {
        std::map<uint64_t, uint64_t> zorder;  // stamp -> handle of every window, the top last
        std::map<uint64_t, uint64_t> shown;   // the same of the shown ones
        uint64_t foreground = 0;
        std::deque<Opened> opened;
    };
    struct Pending {
        IpcConnectionId owner = 0;
        WindowActionKind kind = WindowActionKind::eStop;
        uint64_t window = 0;
        bool taken = false;
        bool done = false;
        WindowActionResult result;
    };
    struct Found {
        Process* process = nullptr;
        const WindowRecord* window = nullptr;
    };
    // A listed window, as the listing takes it from the desktop before encoding it.
    struct Listed {
        uint32_t pid = 0;
        std::shared_ptr<const std::u16string> program;
        bool foreground = false;
        Record record;
    };

    // Everything below is called with the wait hub's mutex held, but for
    // the requests that take it themselves.
    uint32_t Publish(const IpcPeer& peer, std::vector<Record> windows, std::u16string program,
                     std::vector<Record>& released);
    std::vector<uint8_t> List(const IpcPeer& peer);  // takes the mutex
    WindowActionResult Act(const IpcPeer& peer, WindowAction action, std::unique_lock<std::mutex>& lock);
    std::optional<std::vector<uint8_t>> Done(const IpcPeer& peer, WindowActionResult result);
    std::vector<uint8_t> NextAction(const IpcPeer& peer, std::unique_lock<std::mutex>& lock);
    uint64_t WaitForChange(const IpcPeer& peer, uint64_t seen, uint32_t waitMs, std::unique_lock<std::mutex>& lock);
    void AddOpened(const IpcPeer& peer, std::u16string address);
    std::vector<uint8_t> ListOpened(const IpcPeer& peer);

    Found FindWindow(uint64_t handle);
    static bool MayUse(const IpcPeer& peer, const Process& owner);
    // The screens `peer` sees: its own account's, or every one for the service itself.
    std::vector<const Screen*> ScreensOf(const IpcPeer& peer) const;
    // Puts the windows of a publish in the z-order of the process's account:
    // gone ones out, new ones on top in the process's order, those brought
    // to the front since on top; the last one shown becomes the foreground
    // window. Walks the process's own windows only.
    void Restack(Process& process, const std::vector<Record>& before);
    void ToTop(Screen& screen, Placed& placed);
    void Unplace(Screen& screen, uint64_t handle);
    void DropWindows(Process& process);
    // The foreground window is a shown one: when it goes, the topmost shown window takes its place.
    void KeepForegroundShown(Screen& screen);
    void CloseMenuOf(uint32_t account, const IpcPeer& spared);

    // Guarded by the wait hub's mutex.
    std::map<IpcConnectionId, Process> m_processes;
    std::unordered_map<uint64_t, Placed> m_windows;  // every published window, by handle
    std::map<uint32_t, Screen> m_screens;             // by account
    uint64_t m_nextStamp = 1;
    uint64_t m_nextOpened = 1;
    uint64_t m_generation = 1;
    uint64_t m_nextSerial = 1;
    std::map<uint64_t, Pending> m_pending;  // actions sent, by serial
    std::set<IpcConnectionId> m_closing;    // connections whose blocked requests must return
    DesktopMenus* m_menus = nullptr;
};
