// Headless automation.
#include "Platform/ui/Automation.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>

#include "Platform/base/WaitHub.h"
#include "Platform/base/WideString.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/base/NoDestructor.h"
#include "Platform/ui/ComboBox.h"
#include "Platform/ui/UiCore.h"
#include "Platform/ui/WinUser.h"

namespace {

// Notified by NotifyChange. Every wait on it uses the hub mutex. NoDestructor keeps it from being
// destroyed at exit.
std::condition_variable& Changed() {
    static NoDestructor<std::condition_variable> cv;
    return *cv;
}

// Guarded by the hub mutex; the count lets deliveries skip the lock when nobody watches.
std::vector<Automation::MessageSpy*>& Spies() {
    // Holds pointers only. Each MessageSpy adds itself when constructed and removes itself when
    // destroyed.
    static NoDestructor<std::vector<Automation::MessageSpy*>> spies;
    return *spies;
}
// Changed only under the hub mutex, in the spy constructor and destructor, but read without it in
// NotifyDelivered.
std::atomic<size_t> g_spyCount{0};
// Counts changes; written with the hub mutex held, like every change it counts.
uint64_t g_generation = 0;

// Caller holds the hub mutex. Walks the top-level list from its end, so the last matching entry
// wins. Skips windows being destroyed, needs an exact title match, and with visibleOnly also needs
// WS_VISIBLE.
Window* FindTopLocked(std::u16string_view title, bool visibleOnly) {
    const auto& tops = UiCore::TopLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* w = UiCore::FindWindow(*it);
        if (w && !w->destroying && w->text == title && (!visibleOnly || (w->style & WS_VISIBLE))) return w;
    }
    return nullptr;
}

// Checks direct children first and then searches each child's subtree depth-first, so a shallow
// match wins over a deeper one. The id goes through UINT first, so it is zero-extended: -1 matches
// an id that holds 4294967295, not a sign-extended value.
HWND FindControlLocked(HWND window, int id) {
    Window* w = UiCore::FindWindow(window);
    if (!w) return nullptr;
    for (HWND c : w->children) {
        Window* cw = UiCore::FindWindow(c);
        if (cw && cw->id == static_cast<UINT_PTR>(static_cast<UINT>(id))) return c;
    }
    for (HWND c : w->children)
        if (HWND found = FindControlLocked(c, id)) return found;
    return nullptr;
}

// Caller holds the hub mutex. A queue is idle only if its thread is blocked waiting and has
// nothing posted, sent or quitting. No timer may be due by the injected clock, and no visible
// window of that thread may have a pending update region.
bool IdleLocked(MessageQueue& q) {
    if (!q.m_waiting || !q.m_posted.empty() || !q.m_sends.empty() || q.m_quit) return false;
    const uint64_t now = CurrentClock().NowMs();
    for (auto& t : q.m_timers)
        if (t.due <= now) return false;
    for (HWND h : UiCore::AllWindows()) {
        Window* w = UiCore::FindWindow(h);
        if (w && w->thread == q.ThreadId() && !IsRectEmpty(&w->update) && UiCore::IsVisibleLocked(*w)) return false;
    }
    return true;
}

}  // namespace

namespace UiCore {

// Returns without locking when no spy is registered. A spy with a null window matches the message
// on any window. NotifyChange runs with the lock held, as the generation counter requires.
void NotifyDelivered(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_spyCount.load() == 0) return;
    std::lock_guard lock(WaitHubMutex());
    for (Automation::MessageSpy* spy : Spies())
        if ((!spy->m_hwnd || spy->m_hwnd == hwnd) && spy->m_message == message)
            spy->m_seen.push_back(MSG{hwnd, message, wParam, lParam, 0, POINT{0, 0}});
    Automation::NotifyChange();
}

}  // namespace UiCore

namespace Automation {

// Caller must hold the hub mutex.
void NotifyChange() {
    ++g_generation;
    Changed().notify_all();
}

// The condition runs unlocked, so it may take the hub mutex itself or send messages. The deadline
// uses real steady_clock time, not the injected clock. When the deadline passes, the condition
// gets one last look.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds realTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + realTimeout;
    std::unique_lock lock(WaitHubMutex());
    for (;;) {
        // Read before unlocking. Any change made while the condition runs then moves the
        // generation past this value.
        const uint64_t seen = g_generation;
        lock.unlock();
        if (condition()) return true;
        lock.lock();
        // A change between the look and this wait shows in the counter, so none is missed.
        if (!Changed().wait_until(lock, deadline, [&] { return g_generation != seen; })) {
            lock.unlock();
            return condition();
        }
    }
}

// Caller holds the lock. ready is tested with the lock held after each NotifyChange, and its last
// answer is returned.
bool WaitLocked(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds realTimeout,
                const std::function<bool()>& ready) {
    return Changed().wait_for(lock, realTimeout, ready);
}

HWND FindTopWindow(std::u16string_view title) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = FindTopLocked(title, false);
    return w ? w->handle : nullptr;
}

// Unlike FindTopWindow, this needs the window visible. found is rewritten on each test, so after a
// time-out it is null.
HWND WaitForTopWindow(std::u16string_view title, std::chrono::milliseconds realTimeout) {
    std::unique_lock lock(WaitHubMutex());
    HWND found = nullptr;
    WaitLocked(lock, realTimeout, [&] {
        Window* w = FindTopLocked(title, true);
        found = w ? w->handle : nullptr;
        return found != nullptr;
    });
    return found;
}

HWND FindControl(HWND window, int id) {
    std::lock_guard lock(WaitHubMutex());
    return FindControlLocked(window, id);
}

std::u16string Text(HWND hwnd) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    return w ? w->text : std::u16string();
}

std::u16string ControlText(HWND window, int id) { return Text(FindControl(window, id)); }

// A negative length means no such item. The buffer has one extra unit for the terminator. A
// negative copy count gives an empty string, and a larger one is clipped to the length. For
// example, length 5 gives a 6-unit buffer that is cut back to 5.
std::u16string ComboItemText(HWND combo, int index) {
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return {};
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    const LRESULT copied =
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied < 0 ? 0 : std::min(static_cast<size_t>(copied), static_cast<size_t>(length)));
    return text;
}

std::vector<std::u16string> ComboItems(HWND combo) {
    std::vector<std::u16string> items;
    // A negative count skips the loop and gives an empty list.
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) items.push_back(ComboItemText(combo, static_cast<int>(i)));
    return items;
}

bool IsShown(HWND hwnd) { return IsWindowVisible(hwnd) != FALSE; }

bool IsEnabled(HWND hwnd) { return IsWindowEnabled(hwnd) != FALSE; }

// Refuses hidden or disabled controls. The message is posted, so TRUE means it was queued, not
// handled.
BOOL Click(HWND control) {
    if (!IsWindowVisible(control) || !IsWindowEnabled(control)) return FALSE;
    std::u16string cls(16, u'\0');
    cls.resize(static_cast<size_t>(GetClassNameW(control, cls.data(), static_cast<int>(cls.size()))));
    // A button clicks itself (and tells its parent); anything else hears the mouse.
    return PostMessageW(control, EqualsNoCase(cls, kButtonClass) ? BM_CLICK : WM_LBUTTONUP, 0, 0);
}

BOOL ClickControl(HWND window, int id) { return Click(FindControl(window, id)); }

BOOL PressKey(HWND hwnd, WORD virtualKey) {
    // lParam 1 is a repeat count of one.
    if (!PostMessageW(hwnd, WM_KEYDOWN, virtualKey, 1)) return FALSE;
    // The key going down may already have closed the window (Escape on a
    // box that cancels) before it comes up: the key was pressed all the same.
    PostMessageW(hwnd, WM_KEYUP, virtualKey, 1);
    return TRUE;
}

BOOL PressCloseBox(HWND hwnd) { return PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); }

// Sends one WM_CHAR per UTF-16 unit, so a surrogate pair becomes two messages. It stops at the
// first post that fails, and characters already posted stay queued.
BOOL TypeText(HWND control, std::u16string_view text) {
    if (!IsWindowVisible(control) || !IsWindowEnabled(control)) return FALSE;
    for (char16_t c : text)
        if (!PostMessageW(control, WM_CHAR, c, 1)) return FALSE;
    return TRUE;
}

// Returns false on a time-out, and also when the window is gone. It watches the queue of the
// window's own thread.
bool WaitForIdle(HWND hwnd, std::chrono::milliseconds realTimeout) {
    std::unique_lock lock(WaitHubMutex());
    bool gone = false;
    const bool idle = WaitLocked(lock, realTimeout, [&] {
        Window* w = UiCore::FindWindow(hwnd);
        // A window destroyed meanwhile will never be idle: no use waiting on.
        gone = w == nullptr;
        MessageQueue* q = w ? UiCore::QueueOf(w->thread) : nullptr;
        return gone || (q && IdleLocked(*q));
    });
    return idle && !gone;
}

// Registers under the hub mutex, so NotifyDelivered never sees the vector while it changes.
MessageSpy::MessageSpy(HWND hwnd, UINT message) : m_hwnd(hwnd), m_message(message) {
    std::lock_guard lock(WaitHubMutex());
    Spies().push_back(this);
    ++g_spyCount;
}

MessageSpy::~MessageSpy() {
    std::lock_guard lock(WaitHubMutex());
    auto& spies = Spies();
    spies.erase(std::remove(spies.begin(), spies.end(), this), spies.end());
    --g_spyCount;
}

size_t MessageSpy::Count() const {
    std::lock_guard lock(WaitHubMutex());
    return m_seen.size();
}

std::vector<MSG> MessageSpy::Seen() const {
    std::lock_guard lock(WaitHubMutex());
    return m_seen;
}

// m_seen grows under the hub mutex in NotifyDelivered, whose NotifyChange wakes this wait to count
// again.
bool MessageSpy::WaitFor(size_t count, std::chrono::milliseconds realTimeout) {
    std::unique_lock lock(WaitHubMutex());
    return WaitLocked(lock, realTimeout, [&] { return m_seen.size() >= count; });
}

HBITMAP Render(HWND hwnd, std::chrono::milliseconds realTimeout) {
    // The result is shared with the call, which may finish after a time-out.
    auto result = std::make_shared<std::atomic<HBITMAP>>(nullptr);
    // Runs on the window's own thread. It answers null if the call did not run in time, or if the
    // window was gone when it ran.
    const bool ran = UiCore::RunOnWindowThread(
        hwnd,
        [hwnd, result] {
            if (!IsWindow(hwnd)) return;
            UiCore::PaintTreeNow(hwnd);
            RECT rc{};
            GetClientRect(hwnd, &rc);
            HDC source = GetDC(hwnd);
            HDC memory = CreateCompatibleDC(source);
            // At least 1 by 1, so an empty client area still yields a bitmap. The caller owns it
            // and must delete it.
            HBITMAP bitmap = CreateCompatibleBitmap(source, std::max<LONG>(rc.right, 1), std::max<LONG>(rc.bottom, 1));
            HGDIOBJ old = SelectObject(memory, bitmap);
            BitBlt(memory, 0, 0, rc.right, rc.bottom, source, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
            ReleaseDC(hwnd, source);
            result->store(bitmap);
        },
        realTimeout);
    return ran ? result->load() : nullptr;
}

BOOL RenderTo(HWND hwnd, HDC target, int x, int y) {
    // The whole rendered bitmap is copied at (x, y) and then deleted.
    HBITMAP bitmap = Render(hwnd);
    if (!bitmap) return FALSE;
    BITMAP bm{};
    GetObjectW(bitmap, sizeof(bm), &bm);
    HDC source = CreateCompatibleDC(target);
    HGDIOBJ old = SelectObject(source, bitmap);
    const BOOL ok = BitBlt(target, x, y, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
    return ok;
}

BOOL SaveToPng(HWND hwnd, const std::filesystem::path& path) {
    HBITMAP bitmap = Render(hwnd);
    if (!bitmap) return FALSE;
    const BOOL ok = SaveBitmapToPng(bitmap, path);
    DeleteObject(bitmap);
    return ok;
}

}  // namespace Automation
