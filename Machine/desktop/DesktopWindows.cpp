// The desktop endpoint's windows.
#include "Machine/desktop/DesktopWindows.h"

#include <algorithm>
#include <utility>

#include "Platform/base/WaitHub.h"
#include "Platform/base/WinError.h"

namespace {

// A window handle holds its process id in its upper half, so a process
// can publish no other's windows.
bool IsHandleOf(uint64_t handle, uint32_t pid) { return handle != 0 && handle >> 32 == pid; }

// An owner's answer carries what its kind of action answers, or nothing.
bool FitsAction(const WindowActionResult& result, WindowActionKind kind, uint64_t window) {
    if (result.status != ERROR_SUCCESS || (kind != WindowActionKind::eDescribe && kind != WindowActionKind::ePicture))
        return result.payload.empty();
    if (kind == WindowActionKind::ePicture) {
        WindowPicture picture;
        return DecodePayload(result.payload, picture);
    }
    WindowRecord record;
    return DecodePayload(result.payload, record) && record.handle == window;
}

std::vector<uint8_t> Empty() { return {}; }

}  // namespace

bool DesktopWindows::IsWindowRequest(uint16_t type) {
    return type >= static_cast<uint16_t>(DesktopRequest::ePublishWindows) &&
           type <= static_cast<uint16_t>(DesktopRequest::eListOpenedAddresses);
}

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
    std::unique_lock lock(WaitHubMutex());
    switch (type) {
    case DesktopRequest::ePublishWindows: {
        PublishedWindows published;
        if (!DecodePayload(payload, published)) return std::nullopt;
        return Publish(peer, std::move(published));
    }
    case DesktopRequest::eNextWindowAction:
        if (!payload.empty()) return std::nullopt;
        return NextAction(peer, lock);
    case DesktopRequest::eWindowActionDone: {
        WindowActionResult result;
        if (!DecodePayload(payload, result)) return std::nullopt;
        return Done(peer, std::move(result));
    }
    case DesktopRequest::eOpenedAddress: {
        IpcReader r(payload);
        OpenedAddressRecord record{peer.pid, {}};
        if (!r.String(record.address) || !r.Finish()) return std::nullopt;
        m_opened.push_back(Opened{peer.uid, std::move(record)});
        if (m_opened.size() > kMaxOpenedAddresses) m_opened.pop_front();
        Changed();
        return Empty();
    }
    case DesktopRequest::eListWindows:
        if (!payload.empty()) return std::nullopt;
        return List(peer);
    case DesktopRequest::eActOnWindow: {
        WindowAction action;
        if (!DecodePayload(payload, action) || action.kind == WindowActionKind::eStop) return std::nullopt;
        return EncodePayload(Act(peer, std::move(action), lock));
    }
    case DesktopRequest::eWaitForChange: {
        IpcReader r(payload);
        uint64_t seen = 0;
        uint32_t waitMs = 0;
        if (!r.U64(seen) || !r.U32(waitMs) || !r.Finish()) return std::nullopt;
        IpcWriter w;
        w.U64(WaitForChange(peer, seen, waitMs, lock));
        return w.Take();
    }
    case DesktopRequest::eListOpenedAddresses:
        if (!payload.empty()) return std::nullopt;
        return ListOpened(peer);
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> DesktopWindows::Publish(const IpcPeer& peer, PublishedWindows published) {
    std::set<uint64_t> handles;
    for (const auto& w : published.windows)
        if (!IsHandleOf(w.handle, peer.pid) || !handles.insert(w.handle).second) return std::nullopt;
    // A process that came back on a new connection takes its windows along.
    for (auto& [connection, other] : m_processes)
        if (connection != peer.connection && other.peer.pid == peer.pid) DropWindows(other);
    Process& process = m_processes[peer.connection];
    process.peer = peer;
    process.program = std::move(published.program);
    const std::vector<WindowRecord> before = std::exchange(process.windows, std::move(published.windows));
    Restack(before, process.windows);
    KeepForegroundShown();
    Changed();
    return Empty();
}

void DesktopWindows::Restack(const std::vector<WindowRecord>& before, const std::vector<WindowRecord>& after) {
    const auto was = [&](uint64_t handle) -> const WindowRecord* {
        for (const auto& w : before)
            if (w.handle == handle) return &w;
        return nullptr;
    };
    const auto toTop = [&](uint64_t handle) {
        m_zorder.erase(std::remove(m_zorder.begin(), m_zorder.end(), handle), m_zorder.end());
        m_zorder.insert(m_zorder.begin(), handle);
    };
    for (const auto& w : before)
        if (std::none_of(after.begin(), after.end(), [&](const WindowRecord& a) { return a.handle == w.handle; }))
            m_zorder.erase(std::remove(m_zorder.begin(), m_zorder.end(), w.handle), m_zorder.end());
    // New windows come up on top, in their process's order.
    for (auto it = after.rbegin(); it != after.rend(); ++it)
        if (!was(it->handle)) toTop(it->handle);
    std::vector<const WindowRecord*> brought;
    for (const auto& w : after) {
        const WindowRecord* old = was(w.handle);
        if (w.activated > (old ? old->activated : 0)) brought.push_back(&w);
    }
    std::sort(brought.begin(), brought.end(),
              [](const WindowRecord* a, const WindowRecord* b) { return a->activated < b->activated; });
    for (const WindowRecord* w : brought) {
        toTop(w->handle);
        if (w->shown) m_foreground = w->handle;
    }
}

void DesktopWindows::KeepForegroundShown() {
    const Found now = FindWindow(m_foreground);
    if (now.window && now.window->shown) return;
    m_foreground = 0;
    for (uint64_t handle : m_zorder)
        if (const Found f = FindWindow(handle); f.window && f.window->shown) {
            m_foreground = handle;
            return;
        }
}

void DesktopWindows::DropWindows(Process& process) {
    for (const auto& w : process.windows)
        m_zorder.erase(std::remove(m_zorder.begin(), m_zorder.end(), w.handle), m_zorder.end());
    process.windows.clear();
    KeepForegroundShown();
    Changed();
}

void DesktopWindows::Changed() {
    ++m_generation;
    WakeWaitsOn(&m_generation);
}

DesktopWindows::Found DesktopWindows::FindWindow(uint64_t handle) {
    if (handle == 0) return {};
    for (auto& [connection, process] : m_processes)
        for (const auto& w : process.windows)
            if (w.handle == handle) return Found{&process, &w};
    return {};
}

bool DesktopWindows::MayUse(const IpcPeer& peer, const Process& owner) {
    return peer.inProcess || peer.uid == owner.peer.uid;
}

std::vector<uint8_t> DesktopWindows::List(const IpcPeer& peer) {
    WindowListing listing;
    listing.generation = m_generation;
    for (uint64_t handle : m_zorder) {
        const Found f = FindWindow(handle);
        if (f.window && MayUse(peer, *f.process))
            listing.windows.push_back(ListedWindow{f.process->peer.pid, f.process->program, handle == m_foreground, *f.window});
    }
    return EncodePayload(listing);
}

WindowActionResult DesktopWindows::Act(const IpcPeer& peer, WindowAction action, std::unique_lock<std::mutex>& lock) {
    WindowActionResult result;
    // Key strokes for no window in particular go where the keyboard's go.
    const bool toForeground = action.kind == WindowActionKind::eKeys && action.window == 0;
    if (toForeground) action.window = m_foreground;
    const Found target = FindWindow(action.window);
    if (!target.window) {
        result.status = toForeground ? ERROR_NOT_FOUND : ERROR_INVALID_WINDOW_HANDLE;
        return result;
    }
    Process& owner = *target.process;
    if (!MayUse(peer, owner)) {
        result.status = ERROR_ACCESS_DENIED;
        return result;
    }
    // The owner may be gone by the time the answer is read.
    const uint32_t pid = owner.peer.pid;
    const std::u16string program = owner.program;
    action.serial = m_nextSerial++;
    const uint64_t serial = action.serial;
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
    if (!answered) pending.result.status = ERROR_TIMEOUT;
    else if (!pending.done) pending.result.status = ERROR_INVALID_WINDOW_HANDLE;  // the caller is going
    result = std::move(pending.result);
    if (result.status == ERROR_SUCCESS && pending.kind == WindowActionKind::eDescribe) {
        // The owner's record, with whose window it is.
        WindowRecord record;
        DecodePayload(result.payload, record);
        const bool foreground = record.handle == m_foreground;
        result.payload = EncodePayload(ListedWindow{pid, program, foreground, std::move(record)});
    }
    result.serial = 0;
    return result;
}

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

std::vector<uint8_t> DesktopWindows::NextAction(const IpcPeer& peer, std::unique_lock<std::mutex>& lock) {
    Process& process = m_processes[peer.connection];
    process.peer = peer;
    WaitOnHub(lock, INFINITE, {&process},
              [&] { return m_closing.count(peer.connection) != 0 || !process.actions.empty(); });
    WindowAction action;  // stop, when the connection is closing
    if (!m_closing.count(peer.connection)) {
        action = std::move(process.actions.front());
        process.actions.pop_front();
        if (auto it = m_pending.find(action.serial); it != m_pending.end()) it->second.taken = true;
        WakeWaitsOn(&m_pending);
    }
    return EncodePayload(action);
}

uint64_t DesktopWindows::WaitForChange(const IpcPeer& peer, uint64_t seen, uint32_t waitMs,
                                       std::unique_lock<std::mutex>& lock) {
    WaitOnHub(lock, std::min(waitMs, kMaxChangeWaitMs), {&m_generation},
              [&] { return m_generation != seen || m_closing.count(peer.connection) != 0; });
    return m_generation;
}

std::vector<uint8_t> DesktopWindows::ListOpened(const IpcPeer& peer) {
    std::vector<OpenedAddressRecord> listed;
    for (const Opened& o : m_opened)
        if (peer.inProcess || o.uid == peer.uid) listed.push_back(o.record);
    IpcWriter w;
    EncodeList(w, listed);
    return w.Take();
}

size_t DesktopWindows::ActionsTakenLocked() const {
    return static_cast<size_t>(std::count_if(m_pending.begin(), m_pending.end(),
                                             [](const auto& p) { return p.second.taken && !p.second.done; }));
}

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

void DesktopWindows::OnDisconnect(const IpcPeer& peer) {
    CancelBlocked(peer);
    std::lock_guard lock(WaitHubMutex());
    m_closing.erase(peer.connection);
    m_processes.erase(peer.connection);
}
