// The framework's window: a C++ object attached to an HWND whose messages it
// handles. Message maps are virtual handlers: WindowProc hands each message
// to OnWndMsg, which calls the On... handler for it; a handler that a class
// does not override calls Default(), the window's previous procedure. A class
// that handles messages without a handler here (commands, user messages)
// overrides OnCommand or WindowProc and passes on what it leaves alone.
#pragma once

#include "Platform/ui/HelpApi.h"
#include "Platform/ui/WinUser.h"
#include "Platform/ui/afx/CDC.h"
#include "Platform/ui/afx/CGdiObject.h"
#include "Platform/ui/afx/CString.h"

class CDataExchange;

// The nCtlColor codes of OnCtlColor.
constexpr UINT CTLCOLOR_MSGBOX = 0;
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_SCROLLBAR = 5;
constexpr UINT CTLCOLOR_STATIC = 6;

// The help command, and the message that asks a window to open the help of
// its context (a dialog's: HID_BASE_RESOURCE + its template number).
constexpr UINT ID_HELP = 0xE146;
constexpr UINT WM_COMMANDHELP = 0x0365;
constexpr DWORD HID_BASE_RESOURCE = 0x00020000;

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The object attached to `hwnd`, or a wrapper that lives until the
    // thread's next idle moment; null for null.
    static CWnd* FromHandle(HWND hwnd);
    // The object attached to `hwnd`, or null.
    static CWnd* FromHandlePermanent(HWND hwnd);

    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Attaches and routes the window's messages through this object.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();
    virtual BOOL DestroyWindow();

    void SetWindowText(LPCWSTR text);
    int GetWindowText(LPWSTR text, int capacity) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    void SetDlgItemText(int id, LPCWSTR text);
    int GetDlgItemText(int id, CString& text) const;
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void UpdateWindow();
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);
    CWnd* GetParent() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    CWnd* SetFocus();

    // Dialog data exchange: TRUE reads the controls into the members.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx);

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void PostNcDestroy();
    // The message being handled, passed to the previous procedure.
    LRESULT Default();

    // The message map.
    virtual int OnCreate(LPCREATESTRUCTW cs);
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnClose();
    virtual void OnDestroy();
    virtual void OnNcDestroy();
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    virtual void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual HCURSOR OnQueryDragIcon();
    // WM_HELP: a top-level window turns it into the help command (ID_HELP),
    // which the framework routes to the application's help handler.
    virtual BOOL OnHelpInfo(HELPINFO* info);
    // WM_COMMANDHELP: open the help for this window's context; TRUE when done.
    virtual LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);

    // The application's dialog colours (CWinApp::SetDialogBkColor) for dialogs,
    // statics and buttons; the default colours for anything else.
    HBRUSH OnGrayCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    static BOOL GrayCtlColor(HDC hdc, HWND hwnd, UINT ctlColor, HBRUSH brush, COLORREF textColor);

    HWND m_hWnd = nullptr;

protected:
    WNDPROC m_pfnSuper = nullptr;
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
};

// The window procedure of every window a CWnd handles.
LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Attaches `wnd` to the next window the calling thread creates, before that
// window's first message (the framework's creation hook).
void AfxHookWindowCreate(CWnd* wnd);
bool AfxUnhookWindowCreate();
