// Shell_NotifyIconW and the notification area ("tray") of the simulated
// desktop. The desktop keeps every icon a program adds, by its window and
// id, with its picture, tip and callback message; a test (or the machine's
// tools) reads the icons, clicks one, which posts the icon's callback
// message to its window as the shell does (wParam the icon id, lParam the
// mouse message), and renders the tray area, with a popup menu that is
// open at the time, to a PNG file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/base/WinTypes.h"
#include "Platform/shell/TrayProtocol.h"
#include "Platform/ui/UiTypes.h"

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;

constexpr UINT NIF_MESSAGE = 0x01;
constexpr UINT NIF_ICON = 0x02;
constexpr UINT NIF_TIP = 0x04;

// The shell 5.0 record; cbSize is its size in this build.
struct NOTIFYICONDATAW {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    WCHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    WCHAR szInfo[256];
    UINT uTimeout;
    WCHAR szInfoTitle[64];
    DWORD dwInfoFlags;
};
using PNOTIFYICONDATAW = NOTIFYICONDATAW*;

// NIM_ADD fails for an icon that is there already or a window that does not
// exist; NIM_MODIFY and NIM_DELETE for one that is not there. The fields
// that uFlags names are taken (the tip up to its terminator, at most 127
// characters). FALSE with ERROR_INVALID_PARAMETER for a record shorter
// than the shell 5.0 one or an unknown message.
BOOL WINAPI Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);

// One icon of the tray, in the order they were added.
struct TrayIconView {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT callbackMessage = 0;
    HICON icon = nullptr;
    std::u16string tip;
};
std::vector<TrayIconView> TrayIcons();

// The next `count` Shell_NotifyIconW calls fail (FALSE, nothing changes), as
// the shell's do while it is not running.
void FailNextTrayCalls(int count);
// Removes every icon: the shell started afresh.
void ClearTray();

namespace Automation {

// Posts the icon's callback message with `mouseMessage` (WM_RBUTTONUP,
// WM_LBUTTONDBLCLK, ...); FALSE when there is no such icon or it has no
// callback message. The pointer moves onto the icon first, as it would.
BOOL ClickTrayIcon(HWND hwnd, UINT id, UINT mouseMessage);
// The screen point of the icon's middle (the tray lies along the bottom of
// the screen, icons from the right); {-1, -1} when it is not there.
POINT TrayIconPosition(HWND hwnd, UINT id);
// Draws the tray area with `icons`, each its picture at 16 x 16 in its slot,
// and `menu` (if any) open above it, into a new bitmap the caller deletes;
// `iconBoxes` receives where each icon stands in it.
HBITMAP DrawTray(const std::vector<TrayIconView>& icons, HMENU menu, std::vector<RECT>* iconBoxes = nullptr);
// A menu of this process with the items another process published of its
// open menu, to draw or measure it here; the caller destroys it. A submenu
// is shown as its title: its items are not published.
HMENU StandInMenu(const std::vector<TrayMenuItemRecord>& items);
// Where DrawTray puts `menu` on the screen when the tray stands at the
// screen's bottom right, as the desktop's screen pictures show it.
RECT TrayMenuScreenRect(HMENU menu);
// Paints this process's tray area (and the popup menu open above it, if any) to a PNG file.
BOOL SaveTrayToPng(const std::filesystem::path& path);

}  // namespace Automation
