// Windows: creation and destruction, text, visibility, geometry, window data,
// relations, focus and the default window procedure.
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "Platform/base/WaitHub.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/sync/Thread.h"
#include "Platform/ui/UiCore.h"
#include "Platform/ui/WinUser.h"
#include "Platform/ui/WindowPublishing.h"

namespace {

// The icon properties go through PropKey like any other property name, so they are stored
// upper-cased. Because they contain letters, they can never equal the "#<digits>" key that an atom
// name turns into.
constexpr char16_t kBigIconProp[] = u"#icon.big";
constexpr char16_t kSmallIconProp[] = u"#icon.small";

// These are used when the width is CW_USEDEFAULT. In that case both width and height are replaced,
// whatever height the caller passed.
constexpr int kDefaultWidth = 320;
constexpr int kDefaultHeight = 240;

// Holds the window that SetForegroundWindow last named. DestroyTree clears it when that window is
// removed, and GetForegroundWindow reads it for any thread.
HWND g_foreground = nullptr;  // guarded by the hub mutex

// The client area in its own coordinates, so the origin is always 0,0 and the size comes from
// ClientSize.
RECT WholeClient(const Window& w) {
    const SIZE s = w.ClientSize();
    return RECT{0, 0, s.cx, s.cy};
}

// The part of a parent under a child that went away or moved needs painting.
void InvalidateUnder(Window& child, const RECT& rect) {
    // Only a child has a parent to repaint, so a top-level window does nothing here. The caller
    // must hold the hub mutex. The rect is passed to the parent unchanged, since a child's rect is
    // kept in its parent's client coordinates (GetWindowRect adds the parent's client origin to
    // it).
    if (!child.IsChild()) return;
    if (Window* p = UiCore::FindWindow(child.parent)) UiCore::InvalidateLocked(*p, rect, true);
}

// Property names match without regard to case; an atom stands for "#<number>".
std::u16string PropKey(LPCWSTR name) {
    // Example: atom 42 gives digits "2", then "42", then stops at id 0, giving "#42". The "||
    // digits.empty()" part makes sure at least one digit is written.
    if (IS_INTRESOURCE(name)) {
        std::u16string digits;
        for (WORD id = RESOURCE_ID(name); id || digits.empty(); id /= 10) digits.insert(digits.begin(), char16_t(u'0' + id % 10));
        return u"#" + digits;
    }
    std::u16string key(WideView(name));
    for (auto& c : key) c = FoldUpper(c);
    return key;
}

// Destroys a window whose thread is the caller's, children and owned windows first as Windows does.
void DestroyTree(HWND hwnd) {
    // The hub mutex is released around each Deliver so the window procedure can call back into
    // functions that take it. WM_DESTROY reaches this window before its children are destroyed,
    // and WM_NCDESTROY reaches it after them.
    std::vector<HWND> children;
    {
        std::lock_guard lock(WaitHubMutex());
        Window* w = UiCore::FindWindow(hwnd);
        if (!w) return;
        // Once marked, a nested DestroyWindow on this handle returns TRUE at once, and FindWindowW
        // skips the window.
        w->destroying = true;
        UiCore::WindowsChangedLocked();
    }
    UiCore::Deliver(hwnd, WM_DESTROY, 0, 0);
    {
        std::lock_guard lock(WaitHubMutex());
        // The list is copied after WM_DESTROY, so children added or removed by that handler are
        // taken into account. The copy is used after the lock is released, because each recursive
        // DestroyTree takes the lock itself.
        if (Window* w = UiCore::FindWindow(hwnd)) children = w->children;
    }
    for (HWND c : children) DestroyTree(c);
    UiCore::Deliver(hwnd, WM_NCDESTROY, 0, 0);
    std::shared_ptr<Window> gone;
    {
        std::lock_guard lock(WaitHubMutex());
        Window* w = UiCore::FindWindow(hwnd);
        // The WM_NCDESTROY handler may already have caused the window to be removed.
        if (!w) return;
        if (MessageQueue* q = UiCore::QueueOf(w->thread)) UiCore::ForgetWindowLocked(*q, hwnd);
        if (g_foreground == hwnd) g_foreground = nullptr;
        gone = UiCore::RemoveWindow(hwnd);
        UiCore::Notify();
    }
    // The shared_ptr keeps the removed Window alive until this point. Its font is deleted outside
    // the lock, and only when the dialog owns it.
    if (gone && gone->dialog && gone->dialog->ownsFont) DeleteObject(gone->dialog->font);
}

}  // namespace

namespace UiCore {

// The window takes the calling thread's queue, so only this thread may later destroy it or give it
// focus. The record is registered under the lock before any message is sent. The CBT hook,
// WM_NCCREATE and WM_CREATE then run without the lock, and any of them can cancel the creation.
HWND CreateWindowCore(DWORD exStyle, std::u16string_view className, WNDPROC proc, LPCWSTR text, DWORD style, int x,
                      int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param,
                      bool dialog) {
    const bool child = (style & WS_CHILD) != 0;
    auto q = CurrentQueue();
    auto w = std::make_shared<Window>();
    w->thread = q->ThreadId();
    w->className = std::u16string(className);
    w->text = std::u16string(WideView(text));
    w->style = style;
    w->exStyle = exStyle;
    w->instance = instance;
    w->proc = proc;
    if (dialog) w->dialog = std::make_unique<DialogInfo>();
    // Example: x = CW_USEDEFAULT, y = 100, width = CW_USEDEFAULT, height = 50 gives the rect {0,
    // 0, 320, 240}.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    // A negative width or height is clamped to zero, so a width of -5 gives right equal to left.
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    HWND hwnd = nullptr;
    {
        std::lock_guard lock(WaitHubMutex());
        // A parent handle that no longer exists fails with ERROR_INVALID_WINDOW_HANDLE. WS_CHILD
        // with no parent at all fails with ERROR_TLW_WITH_WSCHILD.
        Window* p = parent ? FindWindow(parent) : nullptr;
        if (parent && !p) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (child && !p) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        if (child) {
            w->parent = parent;
            // For a child, the menu argument carries the control id that GWLP_ID later returns.
            w->id = reinterpret_cast<UINT_PTR>(menu);
        } else if (p) {
            // A top-level window given a parent is owned by whatever RootOf returns for that
            // parent, not by the parent handle itself.
            w->owner = RootOf(*p)->handle;
        }
        Window* raw = w.get();
        hwnd = AddWindow(std::move(w));
        if (child) p->children.push_back(hwnd);  // new children go to the bottom of the z-order
        SizeSurface(*raw);
    }
    // className is a string_view and may not be null-terminated. The owned copy supplies the
    // terminated pointer that CREATESTRUCTW needs.
    const std::u16string classCopy(className);
    // The fields follow CREATESTRUCTW's layout (params, instance, menu, parent, cy, cx, y, x,
    // ...). They carry the position and size after the CW_USEDEFAULT substitution.
    CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), text,
                     classCopy.c_str(), exStyle};
    CBT_CREATEWNDW cbt{&cs, HWND_TOP};
    // A nonzero CBT hook result, a FALSE from WM_NCCREATE or -1 from WM_CREATE cancels creation.
    // DestroyWindow then sends the destroy messages. The error is set after that call so nothing
    // in it can overwrite ERROR_CANCELLED.
    if (CallCbtHooks(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt)) ||
        !Deliver(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        Deliver(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_CANCELLED);
        return nullptr;
    }
    {
        std::lock_guard lock(WaitHubMutex());
        Window* made = FindWindow(hwnd);
        // The window may have destroyed itself during WM_CREATE.
        if (!made) return nullptr;
        // Only a window created with WS_VISIBLE is invalidated at once, and only a top-level one
        // is brought to the front.
        if (made->style & WS_VISIBLE) {
            InvalidateLocked(*made, WholeClient(*made), true);
            if (!child) BringToFrontLocked(*made);
        }
        Notify();
    }
    // Only the creation of a top-level window calls StartPublishingWindows.
    if (!child) StartPublishingWindows();
    return hwnd;
}

}  // namespace UiCore

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    // An atom class name or a null one is treated as the empty name, so only string class names
    // can name the dialog class or a registered control.
    const std::u16string_view name = className && !IS_INTRESOURCE(className) ? WideView(className) : u"";
    const bool dialog = EqualsNoCase(name, kDialogClass);
    WNDPROC proc = dialog ? &DefDlgProcW : UiCore::FindControlClass(name);
    if (!proc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return nullptr;
    }
    return UiCore::CreateWindowCore(exStyle, name, proc, windowName, style, x, y, width, height, parent, menu,
                                    instance, param, dialog);
}

// Creates a window with no class name, using the given procedure directly. The result is never a
// dialog.
HWND CreateWindowWithProcW(DWORD exStyle, WNDPROC proc, LPCWSTR windowName, DWORD style, int x, int y, int width,
                           int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return UiCore::CreateWindowCore(exStyle, u"", proc, windowName, style, x, y, width, height, parent, menu,
                                    instance, param, false);
}

// Must be called on the window's own thread. Top-level windows owned by this window on the same
// thread are destroyed first, each through a recursive DestroyWindow. Windows it owns on other
// threads are left alone.
BOOL WINAPI DestroyWindow(HWND hwnd) {
    std::vector<HWND> owned;
    {
        std::lock_guard lock(WaitHubMutex());
        Window* w = UiCore::FindWindow(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (w->destroying) return TRUE;
        // Owned windows are only collected here. They are destroyed after the lock is released,
        // because DestroyWindow takes the lock again and sends messages.
        for (HWND top : UiCore::TopLevelWindows())
            if (Window* o = UiCore::FindWindow(top); o && o->owner == hwnd && o->thread == w->thread)
                owned.push_back(top);
    }
    for (HWND o : owned) DestroyWindow(o);
    {
        // Hidden first, so that the parent repaints where it was.
        std::lock_guard lock(WaitHubMutex());
        Window* w = UiCore::FindWindow(hwnd);
        // Destroying an owned window may have destroyed this one too, which still counts as
        // success.
        if (!w) return TRUE;
        if (w->style & WS_VISIBLE) {
            InvalidateUnder(*w, w->rect);
            w->style &= ~WS_VISIBLE;
            UiCore::WindowsChangedLocked();
        }
        UiCore::Notify();
    }
    DestroyTree(hwnd);
    return TRUE;
}

// A window stays findable while it is being destroyed, until DestroyTree removes it after
// WM_NCDESTROY.
BOOL WINAPI IsWindow(HWND hwnd) {
    std::lock_guard lock(WaitHubMutex());
    return UiCore::FindWindow(hwnd) != nullptr;
}

int WINAPI GetClassNameW(HWND hwnd, LPWSTR name, int capacity) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    // An unknown window gives ERROR_INVALID_WINDOW_HANDLE. A null buffer or a capacity of zero or
    // less on a live window gives ERROR_INVALID_PARAMETER.
    if (!w || !name || capacity <= 0) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(CopyWide(name, size_t(capacity), w->className));
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null procedure is not called, and the result is 0.
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// Any message not listed below returns 0.
LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // CreateWindowCore cancels creation when WM_NCCREATE answers FALSE. So a procedure that
    // neither handles this message nor passes it here ends up destroying its own window.
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        std::lock_guard lock(WaitHubMutex());
        if (Window* w = UiCore::FindWindow(hwnd); w && cs) {
            w->text = std::u16string(WideView(cs->lpszName));
            UiCore::WindowsChangedLocked();
        }
        return TRUE;
    }
    case WM_SETTEXT: {
        std::lock_guard lock(WaitHubMutex());
        Window* w = UiCore::FindWindow(hwnd);
        if (!w) return FALSE;
        // A program that sets the same text again on every poll changes nothing the desktop shows.
        if (const std::u16string_view text = WideView(reinterpret_cast<LPCWSTR>(lParam)); w->text != text) {
            w->text = std::u16string(text);
            UiCore::WindowsChangedLocked();
        }
        // Notify is called even when the text is unchanged. Only WindowsChangedLocked is skipped.
        UiCore::Notify();
        return TRUE;
    }
    case WM_GETTEXT: {
        std::lock_guard lock(WaitHubMutex());
        Window* w = UiCore::FindWindow(hwnd);
        // A zero-length or null buffer returns 0 without touching the buffer.
        if (!w || wParam == 0 || !lParam) return 0;
        return static_cast<LRESULT>(CopyWide(reinterpret_cast<LPWSTR>(lParam), wParam, w->text));
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard lock(WaitHubMutex());
        Window* w = UiCore::FindWindow(hwnd);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    // A procedure that handles WM_CLOSE itself and does not pass it here keeps its window.
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    // The window's big and small icons (its caption and task button), kept
    // as properties of the window; each answer is the icon set before.
    case WM_SETICON: {
        // Any wParam other than ICON_BIG selects the small icon.
        const char16_t* name = wParam == ICON_BIG ? kBigIconProp : kSmallIconProp;
        // GetPropW and SetPropW take the hub mutex themselves, so this case takes no lock of its
        // own.
        const HANDLE previous = GetPropW(hwnd, name);
        SetPropW(hwnd, name, reinterpret_cast<HANDLE>(lParam));
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(GetPropW(hwnd, wParam == ICON_BIG ? kBigIconProp : kSmallIconProp));
    // Paints nothing. The BeginPaint and EndPaint pair is still made, as a Win32 WM_PAINT handler
    // does.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        // Edit and list box controls get window colours. Every other control kind gets the 3D face
        // colour for both the background and the returned brush.
        const bool window = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
        HDC hdc = reinterpret_cast<HDC>(wParam);
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(hdc, GetSysColor(window ? COLOR_WINDOW : COLOR_3DFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_3DFACE));
    }
    case WM_SYSCOMMAND:
        // The low four bits of a system command are masked off, so for example SC_CLOSE | 2 still
        // counts as SC_CLOSE. Other commands, such as maximize, do nothing.
        switch (wParam & 0xFFF0) {
        // WM_CLOSE is sent rather than destroying the window directly, so the procedure can still
        // refuse to close.
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    default:
        return 0;
    }
}

BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The result is whatever the procedure answers to WM_SETTEXT. A procedure that returns FALSE
    // makes the call fail.
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND hwnd, LPWSTR text, int capacity) {
    if (!text || capacity <= 0) return 0;
    // The buffer is emptied first, so a call that fails on the handle leaves an empty string.
    text[0] = 0;
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, WPARAM(capacity), reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

// Reads the stored text directly instead of sending WM_GETTEXT. A procedure that answers
// WM_GETTEXT differently does not affect the result, and no message is sent.
int WINAPI InternalGetWindowText(HWND hwnd, LPWSTR text, int capacity) {
    if (!text || capacity <= 0) return 0;
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    if (!w) {
        text[0] = 0;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(CopyWide(text, size_t(capacity), w->text));
}

// Returns whether the window was visible before the call. Example: SW_MINIMIZE on a visible
// top-level window leaves it visible but minimized. The client area is invalidated because the
// minimized state changed. The window is not brought to the front, because a minimized window does
// not activate. No WM_SHOWWINDOW is sent, because visibility did not change.
BOOL WINAPI ShowWindow(HWND hwnd, int command) {
    bool was = false;
    bool now = false;
    {
        std::lock_guard lock(WaitHubMutex());
        Window* w = UiCore::FindWindow(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        was = (w->style & WS_VISIBLE) != 0;
        const bool wasMinimized = w->minimized;
        if (command == SW_HIDE) {
            if (was) InvalidateUnder(*w, w->rect);
            w->style &= ~WS_VISIBLE;
        } else {
            w->style |= WS_VISIBLE;
            // Commands not listed here, such as SW_SHOW or SW_SHOWNA, keep the current minimized
            // state.
            if (command == SW_SHOWMINIMIZED || command == SW_MINIMIZE || command == SW_SHOWMINNOACTIVE)
                w->minimized = true;
            else if (command == SW_RESTORE || command == SW_SHOWNORMAL || command == SW_SHOWMAXIMIZED)
                w->minimized = false;
            if (!was || wasMinimized != w->minimized) UiCore::InvalidateLocked(*w, WholeClient(*w), true);
            // A window that comes up on the screen comes to the front, unless told not to.
            const bool activates = command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && !w->minimized;
            // Only a top-level window that has just appeared or come back from minimized moves to
            // the front. Showing an already visible window again does not reorder it.
            if (!w->IsChild() && activates && (!was || wasMinimized)) UiCore::BringToFrontLocked(*w);
        }
        now = (w->style & WS_VISIBLE) != 0;
        if (was != now || wasMinimized != w->minimized) UiCore::WindowsChangedLocked();
        UiCore::Notify();
    }
    // WM_SHOWWINDOW is sent after the lock is released, and only when visibility really changed.
    if (was != now) SendMessageW(hwnd, WM_SHOWWINDOW, now, 0);
    return was ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    return w && UiCore::IsVisibleLocked(*w);
}

// Returns whether the window was disabled before the call. Any nonzero enable value counts as
// TRUE.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled = false;
    bool changed = false;
    {
        std::lock_guard lock(WaitHubMutex());
        Window* w = UiCore::FindWindow(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // Example: enable = TRUE on a disabled window gives wasDisabled == true == bool(enable),
        // so changed is true.
        changed = wasDisabled == bool(enable);
        if (enable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
        if (changed) {
            UiCore::InvalidateLocked(*w, WholeClient(*w), true);
            UiCore::WindowsChangedLocked();
        }
        // Disabling the window that holds its thread's focus clears that focus without sending
        // WM_KILLFOCUS.
        if (!enable)
            if (MessageQueue* q = UiCore::QueueOf(w->thread); q && q->m_focus == hwnd) q->m_focus = nullptr;
        UiCore::Notify();
    }
    if (changed) SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL WINAPI IsIconic(HWND hwnd) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    // A hidden window whose minimized flag is set does not count as iconic.
    return w && w->minimized && (w->style & WS_VISIBLE);
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    if (!w || !rect) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = WholeClient(*w);
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    if (!w || !rect) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = w->rect;
    // A child's rect is stored relative to its parent's client area and is moved onto the screen
    // here. A top-level rect is returned as stored.
    if (w->IsChild())
        if (Window* p = UiCore::FindWindow(w->parent)) {
            const POINT o = UiCore::ClientOriginOnScreen(*p);
            OffsetRect(rect, o.x, o.y);
        }
    return TRUE;
}

// x and y are absolute. OffsetRect moves the rect by the difference, which keeps its size.
// Example: old rect {10,10,110,60} with x=20, y=30 and SWP_NOSIZE becomes {20,30,120,80}, so moved
// is true and sized is false. Messages are sent after the lock is released, in this order:
// WM_SHOWWINDOW, WM_MOVE, WM_SIZE.
BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    bool sized = false;
    bool moved = false;
    bool shown = false;
    bool hidden = false;
    SIZE client{};
    {
        std::lock_guard lock(WaitHubMutex());
        Window* w = UiCore::FindWindow(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        const RECT old = w->rect;
        RECT r = old;
        if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - old.left, y - old.top);
        if (!(flags & SWP_NOSIZE)) {
            r.right = r.left + std::max(cx, 0);
            r.bottom = r.top + std::max(cy, 0);
        }
        moved = r.left != old.left || r.top != old.top;
        sized = (r.right - r.left) != (old.right - old.left) || (r.bottom - r.top) != (old.bottom - old.top);
        w->rect = r;
        // Z-order changes only apply to children, by reordering the parent's children list, whose
        // front is the top. The order of top-level windows is not changed here.
        if (!(flags & SWP_NOZORDER) && w->IsChild())
            if (Window* p = UiCore::FindWindow(w->parent)) {
                auto& kids = p->children;
                kids.erase(std::remove(kids.begin(), kids.end(), hwnd), kids.end());
                if (insertAfter == HWND_TOP) kids.insert(kids.begin(), hwnd);
                else if (insertAfter == HWND_BOTTOM) kids.push_back(hwnd);
                else {
                    auto it = std::find(kids.begin(), kids.end(), insertAfter);
                    // An insertAfter that is not among the siblings puts the window at the end of
                    // the list, the same as HWND_BOTTOM.
                    kids.insert(it == kids.end() ? kids.end() : it + 1, hwnd);
                }
            }
        if (sized) UiCore::SizeSurface(*w);
        if (flags & SWP_SHOWWINDOW) {
            shown = !(w->style & WS_VISIBLE);
            w->style |= WS_VISIBLE;
            // A top-level window shown by this call moves to the front unless SWP_NOACTIVATE is
            // given.
            if (shown && !w->IsChild() && !(flags & SWP_NOACTIVATE)) UiCore::BringToFrontLocked(*w);
        }
        if (flags & SWP_HIDEWINDOW) {
            hidden = (w->style & WS_VISIBLE) != 0;
            if (hidden) InvalidateUnder(*w, old);
            w->style &= ~WS_VISIBLE;
        }
        // SWP_NOREDRAW suppresses repainting for a move or resize but not for showing. Both the
        // old and new places under a child are repainted in its parent.
        if (((moved || sized) && !(flags & SWP_NOREDRAW)) || shown) {
            InvalidateUnder(*w, old);
            InvalidateUnder(*w, r);
            UiCore::InvalidateLocked(*w, WholeClient(*w), true);
        }
        client = w->ClientSize();
        if (moved || sized || shown || hidden || (!(flags & SWP_NOZORDER) && w->IsChild()))
            UiCore::WindowsChangedLocked();
        UiCore::Notify();
    }
    if (shown || hidden) SendMessageW(hwnd, WM_SHOWWINDOW, shown, 0);
    if (moved) SendMessageW(hwnd, WM_MOVE, 0, 0);
    // The client width goes in the low word of lParam and the height in the high word.
    if (sized) SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(WORD(client.cx), WORD(client.cy)));
    return TRUE;
}

// MoveWindow never changes the z-order and never activates. A repaint value of FALSE becomes
// SWP_NOREDRAW.
BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    // Failure returns FALSE without setting a last error.
    if (!w || !point) return FALSE;
    const POINT o = UiCore::ClientOriginOnScreen(*w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    if (!w || !point) return FALSE;
    const POINT o = UiCore::ClientOriginOnScreen(*w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// A null handle stands for the screen, with origin 0,0. Example: from a client origin of (100,50)
// to one of (30,20) gives dx=70 and dy=30. Each point is shifted by that, and MAKELONG(70,30) is
// returned. The last error is cleared so a caller can tell a zero result (identical origins) from
// a failure.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT a{0, 0}, b{0, 0};
    {
        std::lock_guard lock(WaitHubMutex());
        Window* f = from ? UiCore::FindWindow(from) : nullptr;
        Window* t = to ? UiCore::FindWindow(to) : nullptr;
        if ((from && !f) || (to && !t)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (f) a = UiCore::ClientOriginOnScreen(*f);
        if (t) b = UiCore::ClientOriginOnScreen(*t);
    }
    const LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    SetLastError(0);
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// The standard indexes are checked first. The DWLP_ indexes only work on dialog windows. Any other
// index gives ERROR_INVALID_INDEX and 0.
LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // Returns the parent for a child and the owner (possibly null) for a top-level window.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->IsChild() ? w->parent : w->owner);
    case GWLP_ID: return static_cast<LONG_PTR>(w->id);
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: break;
    }
    if (w->dialog) {
        if (index == DWLP_MSGRESULT) return w->dialog->msgResult;
        if (index == DWLP_DLGPROC) return reinterpret_cast<LONG_PTR>(w->dialog->proc);
        if (index == DWLP_USER) return w->dialog->user;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The style and the id are part of what the desktop shows of the window.
    const auto shown = [](auto& field, auto replacement) {
        const auto old = std::exchange(field, replacement);
        if (old != field) UiCore::WindowsChangedLocked();
        return static_cast<LONG_PTR>(old);
    };
    switch (index) {
    // The procedure, instance and user data are swapped without WindowsChangedLocked, because the
    // desktop does not show them.
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(std::exchange(w->proc, reinterpret_cast<WNDPROC>(value)));
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(std::exchange(w->instance, reinterpret_cast<HINSTANCE>(value)));
    case GWLP_ID: return shown(w->id, static_cast<UINT_PTR>(value));
    case GWL_STYLE: return shown(w->style, static_cast<DWORD>(value));
    case GWL_EXSTYLE: return shown(w->exStyle, static_cast<DWORD>(value));
    case GWLP_USERDATA: return std::exchange(w->userData, value);
    default: break;
    }
    if (w->dialog) {
        if (index == DWLP_MSGRESULT) return std::exchange(w->dialog->msgResult, value);
        if (index == DWLP_DLGPROC)
            return reinterpret_cast<LONG_PTR>(std::exchange(w->dialog->proc, reinterpret_cast<DLGPROC>(value)));
        if (index == DWLP_USER) return std::exchange(w->dialog->user, value);
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

// The value is narrowed to LONG, so only the low 32 bits of a pointer-sized value come back.
LONG WINAPI GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }

LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

// The key is computed before the lock is taken. An existing key is overwritten in place, otherwise
// a new entry is appended. Lookups are linear over the list. A null name returns FALSE without a
// last error.
BOOL WINAPI SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
    if (!name) return FALSE;
    const std::u16string key = PropKey(name);
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    for (auto& [k, v] : w->props)
        if (k == key) {
            v = data;
            return TRUE;
        }
    w->props.emplace_back(key, data);
    return TRUE;
}

HANDLE WINAPI GetPropW(HWND hwnd, LPCWSTR name) {
    if (!name) return nullptr;
    const std::u16string key = PropKey(name);
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    if (!w) return nullptr;
    for (auto& [k, v] : w->props)
        if (k == key) return v;
    return nullptr;
}

HANDLE WINAPI RemovePropW(HWND hwnd, LPCWSTR name) {
    if (!name) return nullptr;
    const std::u16string key = PropKey(name);
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    if (!w) return nullptr;
    for (auto it = w->props.begin(); it != w->props.end(); ++it)
        if (it->first == key) {
            // A property stored with a null handle gives the same null result as a missing one.
            HANDLE data = it->second;
            w->props.erase(it);
            return data;
        }
    return nullptr;
}

HWND WINAPI GetParent(HWND hwnd) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return w->IsChild() ? w->parent : w->owner;
}

// Siblings come in the list's own order: the parent's children for a child, or TopLevelWindows for
// a top-level window. GW_HWNDFIRST returns that list's front.
HWND WINAPI GetWindow(HWND hwnd, UINT relation) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    // A child has no owner, so GW_OWNER returns null for it.
    if (relation == GW_OWNER) return w->IsChild() ? nullptr : w->owner;
    Window* p = w->IsChild() ? UiCore::FindWindow(w->parent) : nullptr;
    const std::vector<HWND>& siblings = p ? p->children : UiCore::TopLevelWindows();
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    // A window missing from its sibling list gives null, with no last error.
    if (it == siblings.end()) return nullptr;
    switch (relation) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return it + 1 == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == siblings.begin() ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

// Walks up parent links only, never owner links. A window is not a child of itself, and the walk
// stops at a top-level window or a parent that no longer exists.
BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    while (w && w->IsChild()) {
        if (w->parent == parent) return TRUE;
        w = UiCore::FindWindow(w->parent);
    }
    return FALSE;
}

namespace {

// Depth-first: each child is followed at once by its own descendants. The caller must hold the hub
// mutex.
void CollectDescendants(HWND hwnd, std::vector<HWND>& out) {
    Window* w = UiCore::FindWindow(hwnd);
    if (!w) return;
    for (HWND c : w->children) {
        out.push_back(c);
        CollectDescendants(c, out);
    }
}

}  // namespace

// A null parent enumerates every top-level window with all its descendants. The list is taken
// under the lock and the callback runs without it. Windows destroyed during the walk are skipped,
// and windows created during it are not visited. The result is TRUE even when the callback stops
// early.
BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) return FALSE;
    std::vector<HWND> all;
    {
        std::lock_guard lock(WaitHubMutex());
        if (parent) {
            CollectDescendants(parent, all);
        } else {
            for (HWND top : UiCore::TopLevelWindows()) {
                all.push_back(top);
                CollectDescendants(top, all);
            }
        }
    }
    for (HWND h : all)
        if (IsWindow(h) && !proc(h, lParam)) break;
    return TRUE;
}

BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) return FALSE;
    std::vector<HWND> tops;
    {
        std::lock_guard lock(WaitHubMutex());
        tops = UiCore::TopLevelWindows();
    }
    // The newest window is on top, and windows are listed from the top down.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (IsWindow(*it) && !proc(*it, lParam)) return FALSE;
    return TRUE;
}

// Searches top-level windows from the top down, skipping windows being destroyed. An atom class
// name is not compared, so it matches any class. A null class and a null name return the topmost
// window. Comparisons ignore case.
HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    std::lock_guard lock(WaitHubMutex());
    const auto& tops = UiCore::TopLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* w = UiCore::FindWindow(*it);
        if (!w || w->destroying) continue;
        if (className && !IS_INTRESOURCE(className) && !EqualsNoCase(w->className, WideView(className))) continue;
        if (windowName && !EqualsNoCase(w->text, WideView(windowName))) continue;
        return *it;
    }
    return nullptr;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Every window belongs to this process, so the process id is always getpid().
    if (processId) *processId = static_cast<DWORD>(getpid());
    return w->thread;
}

// Only a window of the calling thread can take focus, and null clears it. Focus is kept per queue.
// Setting the same window again sends no messages. Otherwise WM_KILLFOCUS reaches the old window,
// if it still exists, before WM_SETFOCUS reaches the new one.
HWND WINAPI SetFocus(HWND hwnd) {
    auto q = UiCore::CurrentQueue();
    HWND previous = nullptr;
    {
        std::lock_guard lock(WaitHubMutex());
        if (hwnd) {
            Window* w = UiCore::FindWindow(hwnd);
            if (!w || w->thread != q->ThreadId()) {
                SetLastError(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
        }
        previous = std::exchange(q->m_focus, hwnd);
    }
    if (previous == hwnd) return previous;
    if (previous && IsWindow(previous)) SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND WINAPI GetFocus() {
    auto q = UiCore::CurrentQueue();
    std::lock_guard lock(WaitHubMutex());
    return q->m_focus;
}

// The window need not belong to the calling thread. It moves to the front only when it is not
// already this queue's active window. Null clears the active window without reordering. No
// activation messages are sent.
HWND WINAPI SetActiveWindow(HWND hwnd) {
    auto q = UiCore::CurrentQueue();
    std::lock_guard lock(WaitHubMutex());
    Window* w = hwnd ? UiCore::FindWindow(hwnd) : nullptr;
    if (hwnd && !w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (w && q->m_active != hwnd) {
        UiCore::BringToFrontLocked(*w);
        UiCore::Notify();
    }
    return std::exchange(q->m_active, hwnd);
}

HWND WINAPI GetActiveWindow() {
    auto q = UiCore::CurrentQueue();
    std::lock_guard lock(WaitHubMutex());
    return q->m_active;
}

// Records the window for every thread and always brings it to the front, even when it is already
// the foreground. It does not change any queue's active window.
BOOL WINAPI SetForegroundWindow(HWND hwnd) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    if (!w) return FALSE;
    g_foreground = hwnd;
    UiCore::BringToFrontLocked(*w);
    UiCore::Notify();
    return TRUE;
}

HWND WINAPI GetForegroundWindow() {
    std::lock_guard lock(WaitHubMutex());
    return g_foreground;
}
