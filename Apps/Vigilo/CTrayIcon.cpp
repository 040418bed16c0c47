// The notification-area icon.
#include "Apps/Vigilo/CTrayIcon.h"

#include <algorithm>
#include <memory>
#include <type_traits>

#include "Common/Headers/ResourceDLL.h"
#include "Platform/module/Module.h"
#include "Platform/res/Resources.h"
#include "Platform/shell/DllVersion.h"
#include "Platform/ui/IconApi.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/MouseApi.h"

namespace {

// Shell32 5.0 in the (major << 16) | minor form that GetDllVersion returns; from it on, a tip may
// hold 128 characters.
constexpr DWORD kShellVersion5 = 0x50000;

// Copies `text` into the record's tip, cut to the tip length, terminated.
void CopyTip(NOTIFYICONDATAW& data, LPCWSTR text) {
    // The tip length is looked up on every copy, so the shell's version is read each time.
    const int capacity = CTrayIcon::TipLength();
    int n = 0;
    // At most capacity - 1 characters are copied: with 64, a 200-character text keeps 63, and the
    // terminator goes at index 63. A null text leaves an empty tip.
    for (; text && text[n] && n < capacity - 1; ++n) data.szTip[n] = text[n];
    data.szTip[n] = 0;
}

}  // namespace

// The module is loaded and freed on each call; for version 6.0 the result is 0x60000.
DWORD GetDllVersion(LPCWSTR dllName) {
    HMODULE module = LoadLibraryW(dllName);
    if (!module) return 0;
    DWORD version = 0;
    if (auto proc = reinterpret_cast<DLLGETVERSIONPROC>(GetProcAddress(module, "DllGetVersion"))) {
        DLLVERSIONINFO info{};
        info.cbSize = sizeof info;
        // A non-negative HRESULT counts as success; otherwise the version stays 0, which TipLength
        // takes as an old shell.
        if (proc(&info) >= 0) version = ((info.dwMajorVersion & 0xFFFF) << 16) | (info.dwMinorVersion & 0xFFFF);
    }
    FreeLibrary(module);
    return version;
}

int CTrayIcon::TipLength() { return GetDllVersion(u"Shell32.dll") < kShellVersion5 ? 64 : 128; }

CTrayIcon::CTrayIcon(UINT iconId) {
    m_data.cbSize = sizeof m_data;
    m_data.uID = iconId;
    // The buffer starts zeroed, so an icon id with no program string gives an empty tip. Nothing
    // is added to the tray until an icon is set.
    WCHAR tip[128] = {};
    LoadStringW(nullptr, iconId, tip, 128);
    CopyTip(m_data, tip);
}

// Removes the icon only if it is shown; otherwise no shell call is made.
CTrayIcon::~CTrayIcon() { SetIcon(0); }

void CTrayIcon::SetCallbackWindow(CWnd* window, UINT message) {
    // A null window stores a null handle, and SetIconAndTip then leaves out NIF_MESSAGE.
    m_data.hWnd = window ? window->GetSafeHwnd() : nullptr;
    m_data.uCallbackMessage = message;
}

BOOL CTrayIcon::SetIcon(UINT resourceId) {
    if (!resourceId) return SetIconAndTip(nullptr, nullptr);
    WCHAR tip[128] = {};
    LoadStringW(nullptr, resourceId, tip, 128);
    CopyTip(m_data, tip);
    // The tip is replaced first. If LoadIconW finds nothing, the null icon takes the removal path
    // of SetIconAndTip.
    return SetIconAndTip(LoadIconW(nullptr, MAKEINTRESOURCEW(resourceId)), nullptr);
}

BOOL CTrayIcon::SetIconAndTip(HICON icon, LPCWSTR tip) {
    // The flags are rebuilt on every call, so no flag is carried over from the previous message.
    m_data.uFlags = 0;
    DWORD message = NIM_ADD;
    if (icon) {
        // m_data.hIcon also marks whether the icon is shown: with no icon yet the call adds it,
        // and after that it changes it.
        message = m_data.hIcon ? NIM_MODIFY : NIM_ADD;
        m_data.hIcon = icon;
        m_data.uFlags |= NIF_ICON;
    } else {
        // Nothing shown means nothing to delete: the call returns TRUE without asking the shell.
        if (!m_data.hIcon) return TRUE;
        message = NIM_DELETE;
    }
    // A null tip keeps the tip from the last call.
    if (tip) CopyTip(m_data, tip);
    // An empty tip is left out of the flags, so on a change the shell keeps the tip it already
    // has.
    if (m_data.szTip[0]) m_data.uFlags |= NIF_TIP;
    if (m_data.uCallbackMessage && m_data.hWnd) m_data.uFlags |= NIF_MESSAGE;
    const BOOL ok = Shell_NotifyIconW(message, &m_data);
    // A failed add or change leaves the icon to be added afresh next time.
    if (message == NIM_DELETE || !ok) m_data.hIcon = nullptr;
    return ok;
}

LRESULT CTrayIcon::HandleNotification(WPARAM iconId, LPARAM mouseMessage) {
    // Any other icon id or mouse message returns 0 before a language pack or menu is loaded.
    if (iconId != m_data.uID || (mouseMessage != WM_RBUTTONUP && mouseMessage != WM_LBUTTONDBLCLK)) return 0;
    // The menu goes however the handling ends: what the window does with
    // the command may throw anything.
    std::unique_ptr<std::remove_pointer_t<HMENU>, BOOL (*)(HMENU)> menu(nullptr, &DestroyMenu);
    try {
        // The menu comes from the language pack on every click, under the icon's own id. If it
        // cannot be loaded, the click counts as unhandled.
        ResourceDLL language;
        language.Load();
        menu.reset(language.LoadMenu(m_data.uID));
        if (!menu) return 0;
        HMENU popup = GetSubMenu(menu.get(), 0);
        if (!popup) return 0;
        if (mouseMessage == WM_RBUTTONUP) {
            // The first item is shown bold because it is the command a double click sends.
            SetMenuDefaultItem(popup, 0, TRUE);
            POINT at{0, 0};
            GetCursorPos(&at);
            // The callback window is brought forward first, so the menu closes when the user
            // clicks outside it.
            SetForegroundWindow(m_data.hWnd);
            // Without a return flag, TrackPopupMenu hands the chosen item to the window as a
            // posted WM_COMMAND and returns once the menu closes.
            TrackPopupMenu(popup, 0, at.x, at.y, 0, m_data.hWnd, nullptr);
        } else {
            // The first item's command is sent synchronously, so anything the window's handler
            // throws lands in the catch below.
            SendMessageW(m_data.hWnd, WM_COMMAND, GetMenuItemID(popup, 0), 0);
        }
    } catch (...) {
    }
    // Reached after a thrown exception as well, so a click on this icon that got a menu reports 1
    // either way.
    return 1;
}
