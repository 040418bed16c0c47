// Messages: posting, sending across threads, retrieval in Windows' order
// (sent, posted, quit, paint, timer), dispatch, timers and CBT hooks.
#include <algorithm>
#include <atomic>
#include <optional>

#include "Platform/base/WaitHub.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/sync/Thread.h"
#include "Platform/sync/Wait.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/UiCore.h"
#include "Platform/ui/WinUser.h"

namespace {

// Passed as the window filter, this value selects only messages posted to the thread itself, with
// no window, as PassesWindowFilter's first test shows.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// Zero for both bounds means no range filter, so InRange(WM_TIMER, 0, 0) is true. Otherwise both
// bounds are inclusive: with min = max = WM_PAINT only WM_PAINT passes.
bool InRange(UINT message, UINT min, UINT max) { return (min == 0 && max == 0) || (message >= min && message <= max); }

// A message for `hwnd` passes the filter: no filter, the window itself or one
// of its descendants; thread messages only pass no filter and the -1 filter.
bool PassesWindowFilter(HWND hwnd, HWND filter) {
    if (filter == kThreadMessagesOnly) return hwnd == nullptr;
    if (!filter || hwnd == filter) return true;
    Window* w = UiCore::FindWindow(hwnd);
    // Climbs parent links only while the window is a child, so the owner of a top-level popup
    // never counts as its ancestor.
    while (w && w->IsChild()) {
        if (w->parent == filter) return true;
        w = UiCore::FindWindow(w->parent);
    }
    return false;
}

// The first window of the thread that wants painting: parents before their
// children, and among siblings the bottom of the z-order first, so that what
// lies on top is painted last.
HWND FindPaintIn(Window& w, DWORD thread, HWND filter) {
    if (!(w.style & WS_VISIBLE)) return nullptr;
    // The window's own update area is checked before its children are, which is how a parent comes
    // before its children.
    if (w.thread == thread && !IsRectEmpty(&w.update) && PassesWindowFilter(w.handle, filter)) return w.handle;
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it)
        if (Window* c = UiCore::FindWindow(*it))
            if (HWND h = FindPaintIn(*c, thread, filter)) return h;
    return nullptr;
}

HWND FindPaint(DWORD thread, HWND filter) {
    for (HWND top : UiCore::TopLevelWindows())
        if (Window* w = UiCore::FindWindow(top))
            if (HWND h = FindPaintIn(*w, thread, filter)) return h;
    return nullptr;
}

// Of all timers that are due now and pass the filter, picks the one due earliest. The pointer is
// into m_timers and is good only while the caller holds the lock and adds or removes no timer.
TimerEntry* DueTimer(MessageQueue& q, HWND filter, uint64_t now) {
    TimerEntry* best = nullptr;
    for (auto& t : q.m_timers)
        if (t.due <= now && PassesWindowFilter(t.hwnd, filter) && (!best || t.due < best->due)) best = &t;
    return best;
}

// Gives UINT64_MAX when no timer passes the filter, which PeekCore takes as "wait with no
// deadline".
uint64_t NextDue(MessageQueue& q, HWND filter) {
    uint64_t next = UINT64_MAX;
    for (auto& t : q.m_timers)
        if (PassesWindowFilter(t.hwnd, filter)) next = std::min(next, t.due);
    return next;
}

// The caller must hold WaitHubMutex. A pending quit request counts as a posted message, so a
// waiter that asks for QS_POSTMESSAGE wakes for PostQuitMessage too.
UINT QueueStatusLocked(MessageQueue& q) {
    UINT status = 0;
    if (!q.m_posted.empty() || q.m_quit) status |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (!q.m_sends.empty()) status |= QS_SENDMESSAGE;
    if (FindPaint(q.ThreadId(), nullptr)) status |= QS_PAINT;
    if (DueTimer(q, nullptr, CurrentClock().NowMs())) status |= QS_TIMER;
    return status;
}

void HandleSent(MessageQueue& q, const std::shared_ptr<SentMessage>& s) {
    // The depth stays above zero while the handler runs, which is what InSendMessage reports.
    // Nested sends raise it further.
    ++q.m_sendDepth;
    LRESULT result = 0;
    if (s->call) s->call();
    else result = UiCore::Deliver(s->hwnd, s->message, s->wParam, s->lParam);
    --q.m_sendDepth;
    // The handler runs without the lock and the result is published under it. Setting done and
    // waking the waiters keyed on this SentMessage releases the thread blocked in SendToThread or
    // RunOnWindowThread.
    std::lock_guard lock(WaitHubMutex());
    s->result = result;
    s->done = true;
    WakeWaitsOn(s.get());
    UiCore::Notify();
}

MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return MSG{hwnd, message, wParam, lParam, GetTickCount(), POINT{0, 0}};
}

// Retrieval: answers sent messages first, then the first message that passes
// the filters; waits for one when `wait` is set.
bool PeekCore(MSG* out, HWND filter, UINT min, UINT max, bool remove, bool wait) {
    // The queue is fetched before the lock is taken. Every check below then runs under
    // WaitHubMutex, apart from the sent-message handling.
    auto q = UiCore::CurrentQueue();
    std::unique_lock lock(WaitHubMutex());
    HubWaiter waiter;
    // The listener is keyed on the queue, so WakeQueue on this queue ends the wait. It is made
    // only once and kept across loop turns.
    std::optional<HubListening> listening;  // from the first time it waits
    for (;;) {
        if (!q->m_sends.empty()) {
            auto s = q->m_sends.front();
            q->m_sends.pop_front();
            // A sent message is handled with the lock released, because the window procedure may
            // post, send or peek on this queue itself. The loop then starts over, so every pending
            // send is answered before any posted message is looked at.
            lock.unlock();
            HandleSent(*q, s);
            lock.lock();
            continue;
        }
        for (auto it = q->m_posted.begin(); it != q->m_posted.end(); ++it) {
            // WM_QUIT passes every filter, as the quit request does.
            if (it->message != WM_QUIT && (!InRange(it->message, min, max) || !PassesWindowFilter(it->hwnd, filter)))
                continue;
            *out = *it;
            // Erasing ends the loop at once by returning, so the invalidated iterator is never
            // advanced.
            if (remove) q->m_posted.erase(it);
            q->m_messageTime = static_cast<LONG>(out->time);
            return true;
        }
        // The quit request is only seen once no posted message passes the filters, so messages
        // posted before or after PostQuitMessage are all retrieved first.
        if (q->m_quit) {
            *out = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(q->m_quitCode), 0);
            if (remove) q->m_quit = false;
            return true;
        }
        // WM_PAINT is never removed from any queue. It keeps being returned for the same window
        // until painting empties that window's update area.
        if (InRange(WM_PAINT, min, max))
            if (HWND h = FindPaint(q->ThreadId(), filter)) {
                *out = MakeMsg(h, WM_PAINT, 0, 0);
                return true;
            }
        const uint64_t now = CurrentClock().NowMs();
        if (InRange(WM_TIMER, min, max))
            if (TimerEntry* t = DueTimer(*q, filter, now)) {
                *out = MakeMsg(t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc));
                // Removing a timer message schedules the next one a full period after now, not
                // after the old due time. A timer that is late therefore yields one message, not
                // one for each period it missed.
                if (remove) t->due = now + t->period;
                q->m_messageTime = static_cast<LONG>(out->time);
                return true;
            }
        if (!wait) return false;
        // Only when timer messages can pass the range is the wait cut at the next due time,
        // because a timer falling due wakes nobody.
        const uint64_t deadline = InRange(WM_TIMER, min, max) ? NextDue(*q, filter) : UINT64_MAX;
        const WaitKey queueKey[] = {q.get()};
        if (!listening) listening.emplace(waiter, queueKey);
        // While the flag is set the thread counts as idle in its message wait, and Automation is
        // told of the change.
        q->m_waiting = true;
        Automation::NotifyChange();
        CurrentClock().WaitUntil(lock, waiter, deadline);
        q->m_waiting = false;
    }
}

// Messages whose parameters point at memory of the caller can only be sent.
bool CarriesPointer(UINT message) {
    switch (message) {
    case WM_SETTEXT: case WM_GETTEXT: case WM_CREATE: case WM_NCCREATE: case WM_DRAWITEM:
    case WM_MEASUREITEM: case WM_COPYDATA: case WM_WINDOWPOSCHANGED: case EM_GETSEL: case EM_REPLACESEL:
        return true;
    default:
        return false;
    }
}

std::atomic<uintptr_t> g_nextHook{0x1000};
std::atomic<UINT_PTR> g_nextThreadTimer{0x7000};

}  // namespace

namespace UiCore {

// The procedure is looked up under the lock but called without it. This lets it reenter the
// message functions. If the window no longer exists, the result is 0 and the procedure is not
// called.
LRESULT Deliver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard lock(WaitHubMutex());
        if (Window* w = FindWindow(hwnd)) proc = w->proc;
    }
    if (!proc) return 0;
    const LRESULT result = proc(hwnd, message, wParam, lParam);
    NotifyDelivered(hwnd, message, wParam, lParam);
    return result;
}

// Returns false without waiting when the owner thread has no queue. Otherwise it blocks until the
// receiver has set done, however long that takes.
bool SendToThread(DWORD owner, const std::shared_ptr<SentMessage>& sent) {
    auto self = CurrentQueue();
    std::unique_lock lock(WaitHubMutex());
    MessageQueue* target = QueueOf(owner);
    if (!target) return false;
    target->m_sends.push_back(sent);
    WakeQueue(target);
    HubWaiter waiter;
    // Waking on either key covers both events the loop handles: the answer arriving, or a message
    // being sent to this thread.
    const WaitKey keys[] = {self.get(), sent.get()};
    HubListening listening(waiter, keys);
    while (!sent->done) {
        if (!self->m_sends.empty()) {
            // A thread that waits for an answer still answers what is sent to it,
            // so two threads sending to each other do not block each other.
            auto incoming = self->m_sends.front();
            self->m_sends.pop_front();
            lock.unlock();
            HandleSent(*self, incoming);
            lock.lock();
            continue;
        }
        CurrentClock().WaitUntil(lock, waiter, UINT64_MAX);
    }
    return true;
}

// If the window belongs to the caller, the call runs inline. Otherwise the call is queued as a
// sent message and this waits up to realTimeout of real time, returning what WaitLocked reports.
// Shared ownership keeps the message alive in the target queue even if the wait gives up first.
bool RunOnWindowThread(HWND hwnd, std::function<void()> call, std::chrono::milliseconds realTimeout) {
    DWORD owner = 0;
    {
        std::lock_guard lock(WaitHubMutex());
        Window* w = FindWindow(hwnd);
        if (!w) return false;
        owner = w->thread;
    }
    if (owner == GetCurrentThreadId()) {
        call();
        return true;
    }
    auto sent = std::make_shared<SentMessage>();
    sent->call = std::move(call);
    std::unique_lock lock(WaitHubMutex());
    MessageQueue* target = QueueOf(owner);
    if (!target) return false;
    target->m_sends.push_back(sent);
    WakeQueue(target);
    return Automation::WaitLocked(lock, realTimeout, [&] { return sent->done; });
}

LRESULT CallCbtHooks(int code, WPARAM wParam, LPARAM lParam) {
    auto q = CurrentQueue();
    HOOKPROC newest = nullptr;
    {
        std::lock_guard lock(WaitHubMutex());
        // Only the most recently installed hook is called, and it is called without the lock.
        // Older hooks run only if it chains through CallNextHookEx. With no hooks the result is 0.
        if (!q->m_cbtHooks.empty()) newest = q->m_cbtHooks.back().proc;
    }
    return newest ? newest(code, wParam, lParam) : 0;
}

// The caller must hold WaitHubMutex. This drops every posted message and timer of the window, so
// none is retrieved after the window is gone, and it clears focus and activation that name it.
void ForgetWindowLocked(MessageQueue& queue, HWND hwnd) {
    auto& posted = queue.m_posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                 posted.end());
    auto& timers = queue.m_timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const TimerEntry& t) { return t.hwnd == hwnd; }),
                 timers.end());
    if (queue.m_focus == hwnd) queue.m_focus = nullptr;
    if (queue.m_active == hwnd) queue.m_active = nullptr;
}

}  // namespace UiCore

BOOL WINAPI PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    if (CarriesPointer(message)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    // Calling CurrentQueue here only for its effect makes sure a thread posting to itself has a
    // queue before QueueOf looks one up.
    if (threadId == GetCurrentThreadId()) UiCore::CurrentQueue();
    std::lock_guard lock(WaitHubMutex());
    MessageQueue* q = UiCore::QueueOf(threadId);
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    q->m_posted.push_back(MakeMsg(nullptr, message, wParam, lParam));
    UiCore::WakeQueue(q);
    return TRUE;
}

BOOL WINAPI PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window turns the post into a thread message to the calling thread.
    if (!hwnd) return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
    if (CarriesPointer(message)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    MessageQueue* q = w ? UiCore::QueueOf(w->thread) : nullptr;
    if (!q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    q->m_posted.push_back(MakeMsg(hwnd, message, wParam, lParam));
    UiCore::WakeQueue(q);
    return TRUE;
}

LRESULT WINAPI SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD owner = 0;
    {
        std::lock_guard lock(WaitHubMutex());
        Window* w = UiCore::FindWindow(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        owner = w->thread;
    }
    // A send to a window of the caller's own thread calls the procedure directly, with no queueing
    // and with the send depth unchanged.
    if (owner == GetCurrentThreadId()) return UiCore::Deliver(hwnd, message, wParam, lParam);
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    if (!UiCore::SendToThread(owner, sent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // This is read only after SendToThread has seen done, and HandleSent stored the result before
    // setting done.
    return sent->result;
}

BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // The -1 filter is let through, so only a real window handle is checked for existence. Both
    // failures return -1, unlike the FALSE that stands for WM_QUIT.
    if (hwnd && hwnd != kThreadMessagesOnly && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    // With waiting on, PeekCore always finds a message before returning, so its result needs no
    // check.
    PeekCore(msg, hwnd, filterMin, filterMax, true, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the PM_REMOVE bit of removeFlags is used.
    return PeekCore(msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    const WPARAM vk = msg->wParam;
    WCHAR c = 0;
    // Letters always become lower case, because shift state is not consulted. For example, vk 'Q'
    // (0x51) posts 'q'.
    if (vk >= 'A' && vk <= 'Z') c = static_cast<WCHAR>(vk - 'A' + 'a');
    else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE) c = static_cast<WCHAR>(vk);
    else if (vk == VK_RETURN) c = u'\r';
    else if (vk == VK_BACK) c = u'\b';
    else if (vk == VK_TAB) c = u'\t';
    else if (vk == VK_ESCAPE) c = 0x1B;
    if (!c) return FALSE;
    // The character goes to the same window with the key's lParam, and the result of the post is
    // returned. A null window makes it a thread message.
    return PostMessageW(msg->hwnd, WM_CHAR, c, msg->lParam);
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    // A timer message is dispatched only when it carries a callback, and then it goes to the
    // callback rather than to the window procedure.
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a callback that SetTimer registered is called, never an
        // address a posted message made up.
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        bool registered = false;
        {
            auto q = UiCore::CurrentQueue();
            std::lock_guard lock(WaitHubMutex());
            // The callback counts only if a timer of this thread has the same window, id and
            // callback.
            for (auto& t : q->m_timers) registered = registered || (t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc);
        }
        if (!registered) return 0;
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        UiCore::NotifyDelivered(msg->hwnd, msg->message, msg->wParam, msg->lParam);
        return 0;
    }
    // Thread messages that are not timer callbacks have no target and are not dispatched.
    if (!msg->hwnd) return 0;
    {
        std::lock_guard lock(WaitHubMutex());
        Window* w = UiCore::FindWindow(msg->hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return 0;
        }
    }
    return UiCore::Deliver(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void WINAPI PostQuitMessage(int exitCode) {
    auto q = UiCore::CurrentQueue();
    std::lock_guard lock(WaitHubMutex());
    // Only a flag and a code are kept, so a second call before retrieval replaces the exit code
    // rather than queueing another WM_QUIT.
    q->m_quit = true;
    q->m_quitCode = exitCode;
    UiCore::WakeQueue(q.get());
}

BOOL WINAPI WaitMessage() {
    MSG m;
    // This peeks without removing and with no filter, so it returns as soon as anything is
    // retrievable. Sent messages are answered while it waits.
    PeekCore(&m, nullptr, 0, 0, false, true);
    return TRUE;
}

DWORD WINAPI GetQueueStatus(UINT flags) {
    auto q = UiCore::CurrentQueue();
    std::lock_guard lock(WaitHubMutex());
    const UINT status = QueueStatusLocked(*q) & flags;
    // Both halves of the result carry the same bits, masked by flags.
    return MAKELONG(static_cast<WORD>(status), static_cast<WORD>(status));
}

LONG WINAPI GetMessageTime() { return UiCore::CurrentQueue()->m_messageTime; }

BOOL WINAPI InSendMessage() { return UiCore::CurrentQueue()->m_sendDepth > 0; }

DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                       DWORD wakeMask) {
    if (waitAll) {
        SetLastError(ERROR_INVALID_PARAMETER);  // FIXME: wait-all with input is not needed by anyone yet
        return WAIT_FAILED;
    }
    auto q = UiCore::CurrentQueue();
    // The readiness test reads the queue through QueueStatusLocked, so whatever calls it must hold
    // WaitHubMutex.
    const std::function<bool()> ready = [&] { return (QueueStatusLocked(*q) & wakeMask) != 0; };
    const uint64_t start = CurrentClock().NowMs();
    for (;;) {
        // A timer falling due wakes nobody, so with timers the wait is cut at the next due time.
        DWORD slice = milliseconds;
        if (wakeMask & QS_TIMER) {
            std::lock_guard lock(WaitHubMutex());
            const uint64_t due = NextDue(*q, nullptr);
            const uint64_t now = CurrentClock().NowMs();
            if (due != UINT64_MAX) {
                const uint64_t left = due > now ? due - now : 0;
                // Timer slice example: with milliseconds = 1000 and a timer due in 250, the slice
                // is 250. Capping at INFINITE - 1 keeps a far-off due time from turning the slice
                // into an endless wait.
                if (milliseconds == INFINITE || left < slice) slice = static_cast<DWORD>(std::min<uint64_t>(left, INFINITE - 1));
            }
        }
        const DWORD r = WaitForMultipleObjectsOr(count, handles, slice, ready, q.get());
        if (r != WAIT_TIMEOUT) return r;
        // A timeout of one slice only ends the call once the whole requested time has passed.
        // Otherwise the slice is computed again, now with the timer due.
        if (milliseconds != INFINITE && CurrentClock().NowMs() - start >= milliseconds) return WAIT_TIMEOUT;
    }
}

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    auto q = UiCore::CurrentQueue();
    // Elapse values below 10 are raised to 10, so SetTimer(h, 1, 0, nullptr) fires every 10 ms.
    elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
    std::lock_guard lock(WaitHubMutex());
    if (hwnd) {
        Window* w = UiCore::FindWindow(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (w->thread != q->ThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    } else {
        bool known = false;
        // An id without a window is kept only if a thread timer with that id already exists, which
        // replaces that timer. Zero or an unknown id gets a fresh one from the counter.
        for (auto& t : q->m_timers) known = known || (!t.hwnd && t.id == id);
        if (!id || !known) id = g_nextThreadTimer++;
    }
    const uint64_t due = CurrentClock().NowMs() + elapse;
    auto it = std::find_if(q->m_timers.begin(), q->m_timers.end(),
                           [&](const TimerEntry& t) { return t.hwnd == hwnd && t.id == id; });
    // Setting an existing timer again replaces its period and callback, and restarts its countdown
    // from now.
    if (it != q->m_timers.end()) *it = TimerEntry{hwnd, id, elapse, due, proc};
    else q->m_timers.push_back(TimerEntry{hwnd, id, elapse, due, proc});
    // Waking the queue lets a thread already blocked in PeekCore recompute its deadline for the
    // new timer.
    UiCore::WakeQueue(q.get());
    // For a window timer with id 0, the returned value is 1.
    return hwnd && id == 0 ? 1 : id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
    auto q = UiCore::CurrentQueue();
    std::lock_guard lock(WaitHubMutex());
    auto it = std::find_if(q->m_timers.begin(), q->m_timers.end(),
                           [&](const TimerEntry& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == q->m_timers.end()) {
        // The timer is looked up only in the calling thread's queue. The error code tells a handle
        // of a window that no longer exists apart from a pair that simply is not found.
        SetLastError(hwnd && !UiCore::FindWindow(hwnd) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    q->m_timers.erase(it);
    return TRUE;
}

HHOOK WINAPI SetWindowsHookExW(int type, HOOKPROC proc, HINSTANCE module, DWORD threadId) {
    (void)module;
    if (type != WH_CBT) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    if (!proc || threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_PARAMETER);  // only hooks of the calling thread exist here
        return nullptr;
    }
    auto q = UiCore::CurrentQueue();
    // Handles come from a process-wide counter that advances by 4, so no two hooks share a handle.
    HHOOK hook = reinterpret_cast<HHOOK>(g_nextHook.fetch_add(4));
    std::lock_guard lock(WaitHubMutex());
    // Hooks are stored oldest first, which is the order CallCbtHooks and CallNextHookEx rely on.
    q->m_cbtHooks.push_back(HookEntry{hook, proc});
    return hook;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hook) {
    auto q = UiCore::CurrentQueue();
    std::lock_guard lock(WaitHubMutex());
    auto& hooks = q->m_cbtHooks;
    auto it = std::find_if(hooks.begin(), hooks.end(), [&](const HookEntry& h) { return h.handle == hook; });
    if (it == hooks.end()) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    hooks.erase(it);
    return TRUE;
}

LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    auto q = UiCore::CurrentQueue();
    HOOKPROC next = nullptr;
    {
        std::lock_guard lock(WaitHubMutex());
        auto& hooks = q->m_cbtHooks;
        auto it = std::find_if(hooks.begin(), hooks.end(), [&](const HookEntry& h) { return h.handle == hook; });
        // The hook before this one in the list is the next older one. The oldest hook, or a handle
        // not found, yields 0 without a call.
        if (it != hooks.end() && it != hooks.begin()) next = std::prev(it)->proc;
    }
    return next ? next(code, wParam, lParam) : 0;
}
