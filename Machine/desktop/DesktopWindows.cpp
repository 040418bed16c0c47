// The desktop endpoint's windows.
#include "Machine/desktop/DesktopWindows.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "Platform/base/WaitHub.h"
#include "Platform/base/WinError.h"
#include "Platform/ui/UiTypes.h"

namespace {

// A window handle holds its process id in its upper half, so a process
// can publish no other's windows.
bool IsHandleOf(uint64_t handle, uint32_t pid) { return handle != 0 && handle >> 32 == pid; }

// An owner's answer carries what its kind of action answers, or nothing.
bool FitsAction(const WindowActionResult& result, WindowActionKind kind, uint64_t window) {
    // A failed action, or any kind other than describe or picture, must carry no payload at all. A
    // picture only has to decode.
    if (result.status != ERROR_SUCCESS || (kind != WindowActionKind::eDescribe && kind != WindowActionKind::ePicture))
        return result.payload.empty();
    if (kind == WindowActionKind::ePicture) {
        WindowPicture picture;
        return DecodePayload(result.payload, picture);
    }
    // A description must decode and name the very window it was asked about. Otherwise an owner
    // could answer for some other window.
    WindowRecord record;
    return DecodePayload(result.payload, record) && record.handle == window;
}

// Actions a person gives with the mouse: they land outside any open menu.
bool IsClick(WindowActionKind kind) {
    // These kinds close an open menu but still go on to the window. Key strokes close the menu
    // only when they press Escape.
    return kind == WindowActionKind::eClick || kind == WindowActionKind::eChoose ||
           kind == WindowActionKind::eCheck || kind == WindowActionKind::eClose;
}

// Only a key-down Escape counts; a lone key-up does not.
bool PressesEscape(const WindowAction& action) {
    return std::any_of(action.keys.begin(), action.keys.end(),
                       [](const KeyStroke& k) { return k.virtualKey == VK_ESCAPE && !k.up; });
}

// An empty reply, which is not the same as nullopt: nullopt closes the connection.
std::vector<uint8_t> Empty() { return {}; }

}  // namespace

// A type counts as a window request only when its value lies in this range. New window requests
// must therefore keep their values between ePublishWindows and eListOpenedAddresses.
bool DesktopWindows::IsWindowRequest(uint16_t type) {
    return type >= static_cast<uint16_t>(DesktopRequest::ePublishWindows) &&
           type <= static_cast<uint16_t>(DesktopRequest::eListOpenedAddresses);
}

// These three requests wait on the hub, possibly for a long time, and are the only ones reported
// as blocking.
bool DesktopWindows::MayBlock(uint16_t type) {
    switch (static_cast<DesktopRequest>(type)) {
    case DesktopRequest::eNextWindowAction:
    case DesktopRequest::eActOnWindow:
    case DesktopRequest::eWaitForChange: return true;
    default: return false;
    }
}

std::optional<std::vector<uint8_t>> DesktopWindows::HandleRequest(const IpcPeer& peer, DesktopRequest type,
                                                                  std::span<const uint8_t> payload) {
    // What a request brings is read and checked before the hub mutex is
    // taken, which every thread of the service (the simulated printer's too) waits on.
    switch (type) {
    // A handle with another pid in its upper half, or a handle listed twice, closes the
    // connection. Going over the publish limits answers a quota status instead.
    case DesktopRequest::ePublishWindows: {
        PublishedWindows published;
        if (!DecodePayload(payload, published)) return std::nullopt;
        std::set<uint64_t> handles;
        for (const auto& w : published.windows)
            if (!IsHandleOf(w.handle, peer.pid) || !handles.insert(w.handle).second) return std::nullopt;
        if (!WithinPublishLimits(published)) return U32Payload(ERROR_NOT_ENOUGH_QUOTA);
        std::vector<Record> windows;
        windows.reserve(published.windows.size());
        // Records are shared and const, so a listing can keep them past the mutex while a later
        // publish replaces them.
        for (auto& w : published.windows) windows.push_back(std::make_shared<const WindowRecord>(std::move(w)));
        // What the process published before goes once the mutex is let go.
        std::vector<Record> released;
        uint32_t status = ERROR_SUCCESS;
        {
            std::lock_guard lock(WaitHubMutex());
            status = Publish(peer, std::move(windows), std::move(published.program), released);
        }
        return U32Payload(status);
    }
    // An owner's request for its next action. It blocks until an action is queued or its
    // connection closes.
    case DesktopRequest::eNextWindowAction: {
        if (!payload.empty()) return std::nullopt;
        std::unique_lock lock(WaitHubMutex());
        return NextAction(peer, lock);
    }
    // An owner's answer to a numbered action; Done decides whether to accept it.
    case DesktopRequest::eWindowActionDone: {
        WindowActionResult result;
        if (!DecodePayload(payload, result)) return std::nullopt;
        std::lock_guard lock(WaitHubMutex());
        return Done(peer, std::move(result));
    }
    // An address longer than the limit answers with a quota status, and the connection stays open.
    case DesktopRequest::eOpenedAddress: {
        IpcReader r(payload);
        std::u16string address;
        if (!r.String(address) || !r.Finish()) return std::nullopt;
        if (address.size() > kMaxOpenedAddressLength) return U32Payload(ERROR_NOT_ENOUGH_QUOTA);
        std::lock_guard lock(WaitHubMutex());
        AddOpened(peer, std::move(address));
        return U32Payload(ERROR_SUCCESS);
    }
    // No lock is taken here, because List takes the hub mutex itself and encodes its answer
    // without holding it.
    case DesktopRequest::eListWindows:
        if (!payload.empty()) return std::nullopt;
        return List(peer);
    // A caller may not ask for eStop. A default WindowAction is the stop that NextAction hands to
    // an owner whose connection is closing.
    case DesktopRequest::eActOnWindow: {
        WindowAction action;
        if (!DecodePayload(payload, action) || action.kind == WindowActionKind::eStop) return std::nullopt;
        WindowActionResult result;
        {
            std::unique_lock lock(WaitHubMutex());
            result = Act(peer, std::move(action), lock);
        }
        return EncodePayload(result);
    }
    // The payload is the seen generation and then the wait in milliseconds. The reply is the
    // generation as it stands when the wait ends.
    case DesktopRequest::eWaitForChange: {
        IpcReader r(payload);
        uint64_t seen = 0;
        uint32_t waitMs = 0;
        if (!r.U64(seen) || !r.U32(waitMs) || !r.Finish()) return std::nullopt;
        IpcWriter w;
        std::unique_lock lock(WaitHubMutex());
        w.U64(WaitForChange(peer, seen, waitMs, lock));
        return w.Take();
    }
    case DesktopRequest::eListOpenedAddresses: {
        if (!payload.empty()) return std::nullopt;
        std::lock_guard lock(WaitHubMutex());
        return ListOpened(peer);
    }
    }
    // Any type outside the handled cases closes the connection.
    return std::nullopt;
}

// Checks every handle before changing anything, so a refusal leaves all state as it was. For
// example, if pid 42 is reused, the old connection still holds handle 42<<32|1, and the new
// process gets ERROR_ALREADY_EXISTS.
uint32_t DesktopWindows::Publish(const IpcPeer& peer, std::vector<Record> windows, std::u16string program,
                                 std::vector<Record>& released) {
    // A handle stays with the process that holds it: another process with
    // the same pid (the pid reused) publishes none of its windows.
    for (const Record& w : windows)
        if (auto it = m_windows.find(w->handle); it != m_windows.end() && it->second.connection != peer.connection)
            if (auto holder = m_processes.find(it->second.connection);
                holder != m_processes.end() && !holder->second.peer.SameProcessAs(peer))
                return ERROR_ALREADY_EXISTS;
    // A process that came back on a new connection takes its windows along.
    for (auto& [connection, other] : m_processes)
        if (connection != peer.connection && other.peer.SameProcessAs(peer) && !other.windows.empty())
            DropWindows(other);
    // Creates the entry on the process's first publish.
    Process& process = m_processes[peer.connection];
    process.peer = peer;
    // The program name is replaced only when its text differs, so listings that already share the
    // old pointer keep it.
    if (*process.program != program) process.program = std::make_shared<const std::u16string>(std::move(program));
    // The previous records come back through `released`. Restack compares them with the new ones.
    released = std::exchange(process.windows, std::move(windows));
    Restack(process, released);
    Changed();
    return ERROR_SUCCESS;
}

// Stamps only ever grow, so a larger stamp stands higher. A stamp of 0 means the window is not on
// the screen yet. The shown map holds only windows that are shown.
void DesktopWindows::ToTop(Screen& screen, Placed& placed) {
    const uint64_t handle = placed.record->handle;
    if (placed.stamp) {
        screen.zorder.erase(placed.stamp);
        screen.shown.erase(placed.stamp);
    }
    placed.stamp = m_nextStamp++;
    screen.zorder.emplace(placed.stamp, handle);
    if (placed.record->shown) screen.shown.emplace(placed.stamp, handle);
}

// A handle that was never placed is ignored.
void DesktopWindows::Unplace(Screen& screen, uint64_t handle) {
    auto it = m_windows.find(handle);
    if (it == m_windows.end()) return;
    screen.zorder.erase(it->second.stamp);
    screen.shown.erase(it->second.stamp);
    m_windows.erase(it);
}

// Each account has its own screen. Windows the process no longer lists are taken off first.
void DesktopWindows::Restack(Process& process, const std::vector<Record>& before) {
    Screen& screen = m_screens[process.peer.uid];
    std::unordered_map<uint64_t, const WindowRecord*> was;
    for (const Record& w : before) was.emplace(w->handle, w.get());
    std::unordered_set<uint64_t> now;
    for (const Record& w : process.windows) now.insert(w->handle);
    for (const Record& w : before)
        if (!now.count(w->handle)) Unplace(screen, w->handle);
    // New windows come up on top, in their process's order; the others keep their place.
    for (auto it = process.windows.rbegin(); it != process.windows.rend(); ++it) {
        auto [slot, added] = m_windows.try_emplace((*it)->handle);
        Placed& placed = slot->second;
        placed.connection = process.peer.connection;
        placed.record = *it;
        if (added) {
            ToTop(screen, placed);
        } else if (placed.record->shown) {
            screen.shown.emplace(placed.stamp, placed.record->handle);
        } else {
            screen.shown.erase(placed.stamp);
        }
    }
    // A window is brought forward when its activation is higher than before, where a new window
    // counts as 0. Sorting by activation puts the most recent on top. For example, A going from 1
    // to 3 and a new B at 2 raise B and then A, and A ends as foreground if it is shown.
    std::vector<const WindowRecord*> brought;
    for (const Record& w : process.windows) {
        const auto old = was.find(w->handle);
        if (w->activated > (old == was.end() ? 0 : old->second->activated)) brought.push_back(w.get());
    }
    std::sort(brought.begin(), brought.end(),
              [](const WindowRecord* a, const WindowRecord* b) { return a->activated < b->activated; });
    bool tookForeground = false;
    for (const WindowRecord* w : brought) {
        ToTop(screen, m_windows.at(w->handle));
        if (w->shown) {
            tookForeground = true;
            screen.foreground = w->handle;
        }
    }
    KeepForegroundShown(screen);
    // A window that takes the foreground closes the menu open on that screen
    // (the menu held it, even over the window that had it before), unless
    // its own process opened the menu.
    if (tookForeground) CloseMenuOf(process.peer.uid, process.peer);
}

// The foreground stays as long as it still exists and is shown. Otherwise it passes to the highest
// shown window, or to 0 when none is shown.
void DesktopWindows::KeepForegroundShown(Screen& screen) {
    if (auto it = m_windows.find(screen.foreground); it != m_windows.end() && it->second.record->shown) return;
    screen.foreground = screen.shown.empty() ? 0 : screen.shown.rbegin()->second;
}

// Removes every window of the process from its screen and moves the foreground if needed. It then
// announces the change.
void DesktopWindows::DropWindows(Process& process) {
    Screen& screen = m_screens[process.peer.uid];
    for (const Record& w : process.windows) Unplace(screen, w->handle);
    process.windows.clear();
    KeepForegroundShown(screen);
    Changed();
}

// Does nothing until a menus hook is set. `spared`, here the process whose window took the
// foreground, goes to CloseMenu along with the account.
void DesktopWindows::CloseMenuOf(uint32_t account, const IpcPeer& spared) {
    if (m_menus && m_menus->IsMenuOpen(account)) m_menus->CloseMenu(account, &spared);
}

// Each change raises the generation and wakes every WaitForChange.
void DesktopWindows::Changed() {
    ++m_generation;
    WakeWaitsOn(&m_generation);
}

// Answers an empty Found when the handle is unknown, or when the connection holding it has no
// process entry.
DesktopWindows::Found DesktopWindows::FindWindow(uint64_t handle) {
    const auto placed = m_windows.find(handle);
    if (placed == m_windows.end()) return {};
    const auto process = m_processes.find(placed->second.connection);
    if (process == m_processes.end()) return {};
    return Found{&process->second, placed->second.record.get()};
}

// The service's own peer may use any window; any other peer only the windows of its own account.
bool DesktopWindows::MayUse(const IpcPeer& peer, const Process& owner) {
    return peer.inProcess || peer.uid == owner.peer.uid;
}

// An in-process peer sees every account's screen. Any other peer sees only its own, or none when
// its account has published nothing yet.
std::vector<const DesktopWindows::Screen*> DesktopWindows::ScreensOf(const IpcPeer& peer) const {
    std::vector<const Screen*> screens;
    if (peer.inProcess) {
        for (const auto& [account, screen] : m_screens) screens.push_back(&screen);
    } else if (auto it = m_screens.find(peer.uid); it != m_screens.end()) {
        screens.push_back(&it->second);
    }
    return screens;
}

// Lays out the generation, the count, the menus, and then every window from the top of the stack
// down, hidden ones included.
std::vector<uint8_t> DesktopWindows::List(const IpcPeer& peer) {
    // Taken under the mutex as shared records, encoded without it.
    uint64_t generation = 0;
    std::vector<ListedWindow> menus;
    std::vector<Listed> listed;
    {
        std::lock_guard lock(WaitHubMutex());
        generation = m_generation;
        if (m_menus) menus = m_menus->ListedMenus(peer);
        for (const Screen* screen : ScreensOf(peer))
            for (auto it = screen->zorder.rbegin(); it != screen->zorder.rend(); ++it) {
                const Placed& placed = m_windows.at(it->second);
                const Process& owner = m_processes.at(placed.connection);
                listed.push_back(Listed{owner.peer.pid, owner.program, it->second == screen->foreground, placed.record});
            }
    }
    IpcWriter w;
    w.U64(generation);
    w.U32(static_cast<uint32_t>(menus.size() + listed.size()));
    // An open menu stands above every window.
    for (const ListedWindow& menu : menus) Encode(w, menu);
    for (const Listed& l : listed) EncodeListedWindow(w, l.pid, *l.program, l.foreground, *l.record);
    return w.Take();
}

WindowActionResult DesktopWindows::Act(const IpcPeer& peer, WindowAction action, std::unique_lock<std::mutex>& lock) {
    WindowActionResult result;
    // Key strokes for no window in particular go to the foreground window of the caller's screen.
    const bool toForeground = action.kind == WindowActionKind::eKeys && action.window == 0;
    if (toForeground) {
        // Escape closes the menu open on the caller's screen, and goes no further.
        if (m_menus && m_menus->IsMenuOpen(peer.uid) && PressesEscape(action)) {
            m_menus->CloseMenu(peer.uid);
            return result;
        }
        const auto screen = m_screens.find(peer.uid);
        // When the caller has no screen, the window is 0. That finds nothing, and the answer is
        // ERROR_NOT_FOUND.
        action.window = screen == m_screens.end() ? 0 : screen->second.foreground;
    }
    const Found target = FindWindow(action.window);
    if (!target.window) {
        result.status = toForeground ? ERROR_NOT_FOUND : ERROR_INVALID_WINDOW_HANDLE;
        return result;
    }
    Process& owner = *target.process;
    // Access is checked before the menu, so another account can never close a menu through a
    // window it cannot use.
    if (!MayUse(peer, owner)) {
        result.status = ERROR_ACCESS_DENIED;
        return result;
    }
    // A click on a window lands outside the menu open on its screen, and
    // Escape, wherever it is sent, closes the menu: either closes it.
    const uint32_t account = owner.peer.uid;
    // A click closes the menu and goes on to the window. Escape sent to a window closes the menu
    // and stops there.
    if (m_menus && m_menus->IsMenuOpen(account)) {
        if (IsClick(action.kind)) {
            m_menus->CloseMenu(account);
        } else if (action.kind == WindowActionKind::eKeys && PressesEscape(action)) {
            m_menus->CloseMenu(account);
            return result;
        }
    }
    // The owner may be gone by the time the answer is read.
    const uint32_t pid = owner.peer.pid;
    const auto program = owner.program;
    action.serial = m_nextSerial++;
    const uint64_t serial = action.serial;
    // Registers the pending answer and queues the action for its owner. The call then waits up to
    // kMaxActionMs for the answer, or until the caller's own connection closes.
    m_pending[serial] = Pending{owner.peer.connection, action.kind, action.window, false, false, {}};
    owner.actions.push_back(std::move(action));
    WakeWaitsOn(&owner);
    const bool answered = WaitOnHub(lock, kMaxActionMs, {&m_pending}, [&] {
        return m_pending[serial].done || m_closing.count(peer.connection) != 0;
    });
    Pending pending = std::move(m_pending[serial]);
    m_pending.erase(serial);
    // An action its caller no longer waits for is not performed later.
    if (auto it = m_processes.find(pending.owner); it != m_processes.end() && !pending.taken) {
        auto& queued = it->second.actions;
        queued.erase(std::remove_if(queued.begin(), queued.end(), [&](const WindowAction& a) { return a.serial == serial; }),
                     queued.end());
    }
    // If the wait timed out, the answer is a timeout. If it ended with no answer, the caller's own
    // connection was closing.
    if (!answered) pending.result.status = ERROR_TIMEOUT;
    else if (!pending.done) pending.result.status = ERROR_INVALID_WINDOW_HANDLE;  // the caller is going
    result = std::move(pending.result);
    // FitsAction has already checked that a successful description decodes. Here it gains the
    // owner's pid, its program, and whether the window is in the foreground.
    if (result.status == ERROR_SUCCESS && pending.kind == WindowActionKind::eDescribe) {
        // The owner's record, with whose window it is.
        WindowRecord record;
        DecodePayload(result.payload, record);
        const auto screen = m_screens.find(account);
        const bool foreground = screen != m_screens.end() && record.handle == screen->second.foreground;
        result.payload = EncodePayload(ListedWindow{pid, *program, foreground, std::move(record)});
    }
    // The serial is internal and is never shown to the caller.
    result.serial = 0;
    return result;
}

// An unknown serial gets an empty reply. An answer from the wrong connection, a second answer, or
// one that does not fit the action closes the connection.
std::optional<std::vector<uint8_t>> DesktopWindows::Done(const IpcPeer& peer, WindowActionResult result) {
    auto it = m_pending.find(result.serial);
    // The caller may have stopped waiting; an answer to nobody is no fault.
    if (it == m_pending.end()) return Empty();
    Pending& pending = it->second;
    if (pending.owner != peer.connection || pending.done || !FitsAction(result, pending.kind, pending.window))
        return std::nullopt;
    pending.done = true;
    pending.result = std::move(result);
    WakeWaitsOn(&m_pending);
    return Empty();
}

// A process that has only ever asked for actions still gets an entry here. It waits without a time
// limit until an action is queued or its connection closes.
std::vector<uint8_t> DesktopWindows::NextAction(const IpcPeer& peer, std::unique_lock<std::mutex>& lock) {
    Process& process = m_processes[peer.connection];
    process.peer = peer;
    WaitOnHub(lock, INFINITE, {&process},
              [&] { return m_closing.count(peer.connection) != 0 || !process.actions.empty(); });
    WindowAction action;  // stop, when the connection is closing
    if (!m_closing.count(peer.connection)) {
        action = std::move(process.actions.front());
        process.actions.pop_front();
        // Once an action is marked taken, Act no longer pulls it from the queue. Its caller waits
        // for the answer instead.
        if (auto it = m_pending.find(action.serial); it != m_pending.end()) it->second.taken = true;
        WakeWaitsOn(&m_pending);
    }
    return EncodePayload(action);
}

uint64_t DesktopWindows::WaitForChange(const IpcPeer& peer, uint64_t seen, uint32_t waitMs,
                                       std::unique_lock<std::mutex>& lock) {
    // The wait is capped at kMaxChangeWaitMs. It returns at once when the generation already
    // differs from `seen`.
    WaitOnHub(lock, std::min(waitMs, kMaxChangeWaitMs), {&m_generation},
              [&] { return m_generation != seen || m_closing.count(peer.connection) != 0; });
    return m_generation;
}

// Each account keeps only the last kMaxOpenedAddresses addresses; the oldest one drops off first.
void DesktopWindows::AddOpened(const IpcPeer& peer, std::u16string address) {
    auto& opened = m_screens[peer.uid].opened;
    opened.push_back(Opened{m_nextOpened++, OpenedAddressRecord{peer.pid, std::move(address)}});
    if (opened.size() > kMaxOpenedAddresses) opened.pop_front();
    Changed();
}

// Sorting by the global sequence puts addresses from several screens back in the order they
// arrived.
std::vector<uint8_t> DesktopWindows::ListOpened(const IpcPeer& peer) {
    std::vector<const Opened*> all;
    for (const Screen* screen : ScreensOf(peer))
        for (const Opened& o : screen->opened) all.push_back(&o);
    // Several screens (the service's own list) interleave as the addresses came.
    std::sort(all.begin(), all.end(), [](const Opened* a, const Opened* b) { return a->sequence < b->sequence; });
    IpcWriter w;
    w.U32(static_cast<uint32_t>(all.size()));
    for (const Opened* o : all) Encode(w, o->record);
    return w.Take();
}

// Answers the first non-empty program name among the connections of the same process, or an empty
// string when there is none.
std::u16string DesktopWindows::ProgramOfLocked(const IpcPeer& peer) const {
    for (const auto& [connection, process] : m_processes)
        if (process.peer.SameProcessAs(peer) && !process.program->empty()) return *process.program;
    return {};
}

// Counts the actions an owner has taken but not yet answered.
size_t DesktopWindows::ActionsTakenLocked() const {
    return static_cast<size_t>(std::count_if(m_pending.begin(), m_pending.end(),
                                             [](const auto& p) { return p.second.taken && !p.second.done; }));
}

// Marks the connection as closing, takes down its windows and its queue, and fails every answer it
// still owes. Then it wakes every kind of wait so each one sees this.
void DesktopWindows::CancelBlocked(const IpcPeer& peer) {
    std::lock_guard lock(WaitHubMutex());
    m_closing.insert(peer.connection);
    // The windows of a process that goes are gone, and so is every answer it owed.
    if (auto it = m_processes.find(peer.connection); it != m_processes.end()) {
        DropWindows(it->second);
        it->second.actions.clear();
        WakeWaitsOn(&it->second);
    }
    for (auto& [serial, pending] : m_pending)
        if (pending.owner == peer.connection && !pending.done) {
            pending.done = true;
            pending.result.status = ERROR_INVALID_WINDOW_HANDLE;
        }
    WakeWaitsOn(&m_pending);
    WakeWaitsOn(&m_generation);
}

// Removes the closing mark and the process entry only after CancelBlocked has ended every wait
// that involves them.
void DesktopWindows::OnDisconnect(const IpcPeer& peer) {
    CancelBlocked(peer);
    std::lock_guard lock(WaitHubMutex());
    m_closing.erase(peer.connection);
    m_processes.erase(peer.connection);
}
