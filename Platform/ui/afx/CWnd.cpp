// The framework's window and its message routing.
#include "Platform/ui/afx/CWnd.h"

#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/base/WideString.h"
#include "Platform/base/NoDestructor.h"
#include "Platform/sync/Thread.h"
#include "Platform/ui/afx/AfxTempMaps.h"
#include "Platform/ui/afx/CDataExchange.h"
#include "Platform/ui/afx/CWinApp.h"

namespace {

// Guards the permanent map, which FromHandlePermanent, Attach and Detach may touch from any
// thread.
std::mutex& MapMutex() {
    static std::mutex m;
    return m;
}

std::unordered_map<HWND, CWnd*>& Permanent() {
    // Maps each attached HWND to its CWnd. There is one map for the whole process, shared by every
    // thread under MapMutex.
    static NoDestructor<std::unordered_map<HWND, CWnd*>> map;
    return *map;
}

// Per-thread routing state: the stack lets Default() replay the innermost message, and the hook
// fields hold a pending creation attach.
struct ThreadState {
    std::vector<MSG> current;  // the messages being handled, innermost last
    // The CWnd waiting for the next window this thread creates; it is reset to null once that
    // window is subclassed.
    CWnd* hookTarget = nullptr;
    // Installed at most once per thread by AfxHookWindowCreate and kept until
    // AfxUnhookWindowCreate removes it.
    HHOOK hook = nullptr;
};

ThreadState& State() {
    thread_local ThreadState state;
    return state;
}

// Sets only m_hWnd, without Attach, so an object given its handle this way stays out of the
// permanent map.
void SetWnd(CWnd& wnd, HWND hwnd) { wnd.m_hWnd = hwnd; }

LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam) {
    auto& s = State();
    // HCBT_CREATEWND comes before WM_NCCREATE and WM_CREATE, so the object sees them. The exchange
    // means only the first window created after arming is attached.
    if (code == HCBT_CREATEWND && s.hookTarget) {
        CWnd* wnd = std::exchange(s.hookTarget, nullptr);
        wnd->SubclassWindow(reinterpret_cast<HWND>(wParam));
    }
    // Every CBT event, taken or not, is passed along the hook chain.
    return CallNextHookEx(s.hook, code, wParam, lParam);
}

}  // namespace

void AfxHookWindowCreate(CWnd* wnd) {
    auto& s = State();
    s.hookTarget = wnd;
    // A second call while the hook is installed only replaces the target.
    if (!s.hook) s.hook = SetWindowsHookExW(WH_CBT, &CreationHook, nullptr, GetCurrentThreadId());
}

bool AfxUnhookWindowCreate() {
    auto& s = State();
    if (s.hook) UnhookWindowsHookEx(std::exchange(s.hook, nullptr));
    // True when the target was already consumed, meaning a window was created and attached. False
    // means no window was created since the hook was armed.
    return std::exchange(s.hookTarget, nullptr) == nullptr;
}

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    // A window with no attached object, such as one detached during WM_NCDESTROY, still gets
    // default processing.
    if (!wnd) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    auto& s = State();
    AfxTemp::HandlerScope handling;
    // Pushed so that Default() inside any handler passes on this same message. Nested sends push
    // on top and pop first.
    s.current.push_back(MSG{hwnd, message, wParam, lParam, 0, POINT{0, 0}});
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);  // may delete wnd (PostNcDestroy)
    // Only thread state is touched after WindowProc, because wnd may already be deleted.
    s.current.pop_back();
    return result;
}

CWnd::~CWnd() {
    if (!m_hWnd) return;
    // Only the thread that owns the window may destroy it. On another thread, or when the window
    // is already gone, the object only detaches.
    if (::IsWindow(m_hWnd) && ::GetWindowThreadProcessId(m_hWnd, nullptr) == GetCurrentThreadId())
        ::DestroyWindow(m_hWnd);
    // Destroying normally detaches through WM_NCDESTROY and leaves m_hWnd null. This catches the
    // case where those messages did not pass through this object.
    if (m_hWnd) Detach();
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    if (CWnd* wnd = FromHandlePermanent(hwnd)) return wnd;
    return AfxTemp::MapFor<CWnd, HWND, &SetWnd>().Wrap(hwnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    std::lock_guard lock(MapMutex());
    auto it = Permanent().find(hwnd);
    return it == Permanent().end() ? nullptr : it->second;
}

BOOL CWnd::Attach(HWND hwnd) {
    // Fails on a null handle or when this object already has a window. A handle already mapped to
    // another CWnd is taken over by this one.
    if (!hwnd || m_hWnd) return FALSE;
    std::lock_guard lock(MapMutex());
    Permanent()[hwnd] = this;
    m_hWnd = hwnd;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hwnd = std::exchange(m_hWnd, nullptr);
    if (hwnd) {
        std::lock_guard lock(MapMutex());
        auto it = Permanent().find(hwnd);
        // Erases the entry only while it still points here, so detaching an object whose handle
        // another CWnd took over leaves that mapping alone.
        if (it != Permanent().end() && it->second == this) Permanent().erase(it);
    }
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!Attach(hwnd)) return FALSE;
    auto previous = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    // For a window already using AfxWndProc, m_pfnSuper stays null, so DefWindowProc falls to
    // DefWindowProcW instead of recursing into AfxWndProc.
    if (previous != &AfxWndProc) {
        m_pfnSuper = previous;
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    // A null parent or a missing child fails without touching this object.
    HWND control = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
    return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    // Restores the saved procedure before detaching. When none was saved, only the mapping is
    // dropped.
    if (m_pfnSuper) ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(std::exchange(m_pfnSuper, nullptr)));
    return Detach();
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    // Copied because WM_NCDESTROY handling inside ::DestroyWindow can set m_hWnd to null.
    HWND hwnd = m_hWnd;
    const BOOL ok = ::DestroyWindow(hwnd);
    // A window whose messages never came through this object is detached here.
    if (m_hWnd == hwnd && !::IsWindow(hwnd)) Detach();
    return ok;
}

void CWnd::SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }

int CWnd::GetWindowText(LPWSTR text, int capacity) const { return ::GetWindowTextW(m_hWnd, text, capacity); }

void CWnd::GetWindowText(CString& text) const {
    const int length = GetWindowTextLength();
    // GetBuffer(length) provides length+1 characters, and length+1 is the capacity passed so the
    // terminator fits. For a title "OK", length 2 gives a 3-character buffer holding "OK" and a
    // zero, and ReleaseBuffer cuts back to 2.
    LPWSTR buffer = text.GetBuffer(length);
    ::GetWindowTextW(m_hWnd, buffer, length + 1);
    text.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

void CWnd::SetDlgItemText(int id, LPCWSTR text) { ::SetDlgItemTextW(m_hWnd, id, text); }

int CWnd::GetDlgItemText(int id, CString& text) const {
    // Cleared first, so a missing control yields an empty string and 0.
    text.Empty();
    HWND control = ::GetDlgItem(m_hWnd, id);
    if (!control) return 0;
    CWnd::FromHandle(control)->GetWindowText(text);
    return text.GetLength();
}

BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }

BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }

BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }

BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }

BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }

void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }

void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }

void CWnd::ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }

// A RECT is two POINTs in a row, so mapping 2 points converts both corners.
void CWnd::ClientToScreen(LPRECT rect) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2); }

void CWnd::ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }

void CWnd::ScreenToClient(LPRECT rect) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2); }

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
    ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    // A null insertAfter passes a null HWND, which SetWindowPos takes as HWND_TOP.
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }

void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }

BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)); }

DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)); }

void CWnd::SetFont(CFont* font, BOOL redraw) {
    ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const {
    return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
}

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    try {
        // Only AfxDataExchangeFailure becomes FALSE; any other exception passes out of UpdateData.
        DoDataExchange(&dx);
    } catch (const AfxDataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Messages that OnWndMsg does not take go to DefWindowProc, meaning the previous procedure or
    // the system default.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT r = 0;
    switch (message) {
    case WM_COMMAND:
        // A command that OnCommand declines returns FALSE, so WindowProc hands it to
        // DefWindowProc.
        if (!OnCommand(wParam, lParam)) return FALSE;
        break;
    case WM_CREATE: r = OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam)); break;
    case WM_PAINT: OnPaint(); break;
    case WM_ERASEBKGND: r = OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam))); break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // The WM_CTLCOLOR messages run consecutively from WM_CTLCOLORMSGBOX, so the offset is the
        // CTLCOLOR_ code. For example, WM_CTLCOLORBTN minus WM_CTLCOLORMSGBOX is 3, which is
        // CTLCOLOR_BTN.
        r = reinterpret_cast<LRESULT>(OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)),
                                                 FromHandle(reinterpret_cast<HWND>(lParam)),
                                                 message - WM_CTLCOLORMSGBOX));
        break;
    case WM_TIMER: OnTimer(wParam); break;
    case WM_CLOSE: OnClose(); break;
    case WM_DESTROY: OnDestroy(); break;
    case WM_NCDESTROY: OnNcDestroy(); break;
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wParam), lParam); break;
    case WM_DRAWITEM:
        OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        // Answers TRUE, telling the system the item was drawn, whatever OnDrawItem did.
        r = TRUE;
        break;
    case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); break;
    case WM_SIZE:
        // Width is the low word and height the high word, so an lParam of 0x00C80140 gives cx 320
        // and cy 200.
        OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam)));
        break;
    case WM_QUERYDRAGICON: r = reinterpret_cast<LRESULT>(OnQueryDragIcon()); break;
    case WM_HELP: r = OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam)); break;
    case WM_COMMANDHELP: r = OnCommandHelp(wParam, lParam); break;
    // Unlisted messages return FALSE and leave *result unwritten.
    default: return FALSE;
    }
    *result = r;
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A subclassed window goes back to the procedure it had before; any other window gets the
    // system default.
    if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }

BOOL CWnd::OnHelpInfo(HELPINFO* info) {
    // A child passes the request up to the window it belongs to.
    if (::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CHILD)
        return static_cast<BOOL>(::SendMessageW(::GetParent(m_hWnd), WM_HELP, 0, reinterpret_cast<LPARAM>(info)));
    // The command reaches this window's own OnCommand. WM_HELP is answered TRUE whether or not
    // anything handled it.
    SendMessage(WM_COMMAND, ID_HELP, 0);
    return TRUE;
}

LRESULT CWnd::OnCommandHelp(WPARAM, LPARAM) { return FALSE; }

void CWnd::PostNcDestroy() {}

LRESULT CWnd::Default() {
    auto& s = State();
    // Outside AfxWndProc there is no message to pass on, so the result is 0.
    if (s.current.empty()) return 0;
    // Copied rather than referenced, because nested messages sent during DefWindowProc push onto
    // the vector and can move its elements.
    const MSG m = s.current.back();
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

int CWnd::OnCreate(LPCREATESTRUCTW) { return static_cast<int>(Default()); }

void CWnd::OnPaint() { Default(); }

BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }

HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }

void CWnd::OnTimer(UINT_PTR) { Default(); }

void CWnd::OnClose() { Default(); }

void CWnd::OnDestroy() { Default(); }

void CWnd::OnNcDestroy() {
    // Default comes first so the previous procedure still sees WM_NCDESTROY while the handle is
    // attached.
    Default();
    Detach();
    // Detaching and forgetting the old procedure before PostNcDestroy means nothing reaches this
    // object if PostNcDestroy deletes it.
    m_pfnSuper = nullptr;
    PostNcDestroy();  // may delete this object
}

void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }

void CWnd::OnShowWindow(BOOL, UINT) { Default(); }

void CWnd::OnSize(UINT, int, int) { Default(); }

HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }

BOOL CWnd::GrayCtlColor(HDC hdc, HWND hwnd, UINT ctlColor, HBRUSH brush, COLORREF textColor) {
    // A missing DC or brush leaves the colours to Default.
    if (!hdc || !brush) return FALSE;
    // Edits, message boxes and scroll bars keep the system's colours; so do
    // list boxes, except the list of a drop-down combo box.
    if (ctlColor == CTLCOLOR_EDIT || ctlColor == CTLCOLOR_MSGBOX || ctlColor == CTLCOLOR_SCROLLBAR) return FALSE;
    if (ctlColor == CTLCOLOR_LISTBOX) {
        HWND parent = ::GetParent(hwnd);
        WCHAR cls[16] = {};
        ::GetClassNameW(parent, cls, 16);
        constexpr DWORD kDropDown = 0x0002;
        // The low two bits of a combo box style give its type. Only the drop-down kind, 2, gets
        // the dialog colours for its list.
        if (!EqualsNoCase(WideView(cls), kComboBoxClass) || (::GetWindowLongW(parent, GWL_STYLE) & 3) != kDropDown)
            return FALSE;
    }
    LOGBRUSH lb{};
    ::GetObjectW(brush, sizeof(lb), &lb);
    ::SetBkColor(hdc, lb.lbColor);
    ::SetTextColor(hdc, textColor == CLR_INVALID ? ::GetSysColor(COLOR_WINDOWTEXT) : textColor);
    return TRUE;
}

HBRUSH CWnd::OnGrayCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    CWinApp* app = AfxGetApp();
    // Without SetDialogBkColor the application has no brush, and every control keeps the default
    // colours.
    HBRUSH brush = app ? app->m_hDlgBkBrush : nullptr;
    // When app is null the brush is null and the test short-circuits, so app->m_crDlgTextClr is
    // read only for a non-null app.
    if (!brush || !GrayCtlColor(dc ? dc->m_hDC : nullptr, wnd ? wnd->m_hWnd : nullptr, ctlColor, brush,
                                app->m_crDlgTextClr))
        return reinterpret_cast<HBRUSH>(Default());
    return brush;
}
