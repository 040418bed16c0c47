// A program with one tray icon (a green square, its tip "Test tray") whose
// right click opens a menu (10 "&Show Status", 11 "About", 12 "Exit"). It
// writes a line to standard output for each thing that reaches it:
// "ready" once the icon is there, "left" / "double" for those clicks,
// "command N" for a chosen menu item, "dismissed" for a menu closed without
// a choice; "Exit" ends it.
#include <cstdio>
#include <vector>

#include "Platform/shell/NotifyIcon.h"
#include "Platform/ui/IconApi.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/MouseApi.h"
#include "Platform/ui/WinUser.h"

namespace {

constexpr UINT kCallback = WM_APP + 1;
constexpr UINT kIconId = 7;
constexpr UINT kExit = 12;

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

LRESULT CALLBACK TrayWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kCallback && wParam == kIconId) {
        if (lParam == WM_LBUTTONUP) Say("left");
        if (lParam == WM_LBUTTONDBLCLK) Say("double");
        if (lParam == WM_RBUTTONUP) {
            HMENU menu = CreatePopupMenu();
            AppendMenuW(menu, MF_STRING, 10, u"&Show Status");
            AppendMenuW(menu, MF_STRING, 11, u"About");
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(menu, MF_STRING, kExit, u"Exit");
            POINT at{};
            GetCursorPos(&at);
            const BOOL chosen = TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, hwnd, nullptr);
            DestroyMenu(menu);
            if (chosen) PostMessageW(hwnd, WM_COMMAND, static_cast<WPARAM>(chosen), 0);
            else Say("dismissed");
        }
        return 0;
    }
    if (message == WM_COMMAND) {
        const UINT id = LOWORD(static_cast<DWORD_PTR>(wParam));
        char line[32];
        std::snprintf(line, sizeof line, "command %u", id);
        Say(line);
        if (id == kExit) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int main() {
    HWND hwnd = CreateWindowWithProcW(0, &TrayWindow, u"tray owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                      nullptr);
    const std::vector<uint32_t> green(16 * 16, 0xFF00C000u);
    HICON icon = CreateIconFromArgb(16, 16, green);
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd;
    data.uID = kIconId;
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.uCallbackMessage = kCallback;
    data.hIcon = icon;
    const char16_t tip[] = u"Test tray";
    std::copy(std::begin(tip), std::end(tip), data.szTip);
    if (!Shell_NotifyIconW(NIM_ADD, &data)) return 1;
    Say("ready");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    Shell_NotifyIconW(NIM_DELETE, &data);
    DestroyIcon(icon);
    DestroyWindow(hwnd);
    return 0;
}
