// The notification area of the simulated desktop.
#include "Platform/shell/NotifyIcon.h"

#include <algorithm>
#include <mutex>

#include "Platform/base/LastError.h"
#include "Platform/base/NoDestructor.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/shell/DesktopTray.h"
#include "Platform/ui/IconApi.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/MouseApi.h"
#include "Platform/ui/WinUser.h"

namespace {

// The tray of this process: icons are kept in the order they were added, which is also their order
// on the strip from left to right; failures counts the calls still to be refused.
struct Tray {
    std::mutex mutex;
    std::vector<TrayIconView> icons;
    int failures = 0;
};

// A function-local static, created on first use.
Tray& TheTray() {
    static NoDestructor<Tray> tray;
    return *tray;
}

// An icon is identified by the pair of window and id.
auto FindIcon(std::vector<TrayIconView>& icons, HWND hwnd, UINT id) {
    return std::find_if(icons.begin(), icons.end(), [&](const TrayIconView& v) { return v.hwnd == hwnd && v.id == id; });
}

// Whether the icon looks or answers any different now.
bool Take(TrayIconView& icon, const NOTIFYICONDATAW& data) {
    // The copy taken before the update is what the change test compares against.
    const TrayIconView before = icon;
    if (data.uFlags & NIF_MESSAGE) icon.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON) icon.icon = data.hIcon;
    if (data.uFlags & NIF_TIP) {
        // The tip is read up to its first zero, or to 127 characters when there is none.
        const WCHAR* end = std::find(data.szTip, data.szTip + 127, u'\0');
        icon.tip.assign(data.szTip, end);
    }
    // Fields whose flag is clear are left alone, and setting the same values again reports no
    // change.
    return icon.callbackMessage != before.callbackMessage || icon.icon != before.icon || icon.tip != before.tip;
}

constexpr int kTrayHeight = 30;
constexpr int kSlot = 24;
constexpr int kIconSize = 16;
constexpr int kMargin = 8;

}  // namespace

namespace {

BOOL ChangeTray(DWORD message, const NOTIFYICONDATAW& data, bool& changed) {
    // Starts true, so adding and deleting always count as changes; only NIM_MODIFY can report
    // none.
    changed = true;
    Tray& tray = TheTray();
    std::lock_guard lock(tray.mutex);
    // Injected failures are used up one per call, before any lookup, each with ERROR_TIMEOUT.
    if (tray.failures > 0) {
        --tray.failures;
        SetLastError(ERROR_TIMEOUT);
        return FALSE;
    }
    auto it = FindIcon(tray.icons, data.hWnd, data.uID);
    switch (message) {
    case NIM_ADD:
        // A duplicate window and id pair, or a handle that is not a window, breaks out to
        // ERROR_INVALID_PARAMETER.
        if (it != tray.icons.end() || !IsWindow(data.hWnd)) break;
        // A new icon starts with no callback, a null icon and an empty tip; Take then fills in the
        // fields that are flagged.
        tray.icons.push_back(TrayIconView{data.hWnd, data.uID, 0, nullptr, {}});
        Take(tray.icons.back(), data);
        return TRUE;
    case NIM_MODIFY:
        if (it == tray.icons.end()) break;
        changed = Take(*it, data);
        return TRUE;
    case NIM_DELETE:
        if (it == tray.icons.end()) break;
        tray.icons.erase(it);
        return TRUE;
    }
    // Reached from every case that breaks out.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

}  // namespace

BOOL WINAPI Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
    // Messages numbered above NIM_DELETE are refused, as is a structure smaller than
    // NOTIFYICONDATAW.
    if (!data || data->cbSize < sizeof(NOTIFYICONDATAW) || message > NIM_DELETE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool changed = false;
    if (!ChangeTray(message, *data, changed)) return FALSE;
    // Others on the machine see the tray as it is now. A program that sets
    // the same icon and tip again on every poll costs the desktop nothing.
    const DWORD error = GetLastError();
    if (changed) PublishTrayToDesktop();
    else PublishTrayToDesktopIfLost();
    SetLastError(error);
    return TRUE;
}

// The copy is made under the lock.
std::vector<TrayIconView> TrayIcons() {
    Tray& tray = TheTray();
    std::lock_guard lock(tray.mutex);
    return tray.icons;
}

// The count replaces any earlier count; it does not add to it.
void FailNextTrayCalls(int count) {
    Tray& tray = TheTray();
    std::lock_guard lock(tray.mutex);
    tray.failures = count;
}

// Clearing also cancels any failures still pending.
void ClearTray() {
    Tray& tray = TheTray();
    std::lock_guard lock(tray.mutex);
    tray.icons.clear();
    tray.failures = 0;
}

namespace Automation {

// Slots are anchored to the right edge; the nth icon from the right has its centre at screen width
// minus 8 minus 24n plus 12. With an 800-pixel screen and 3 icons, the first is at x 732, and y is
// the screen height minus 15. An icon that is not listed gives (-1, -1).
POINT TrayIconPosition(HWND hwnd, UINT id) {
    const auto icons = TrayIcons();
    for (size_t i = 0; i < icons.size(); ++i) {
        if (icons[i].hwnd != hwnd || icons[i].id != id) continue;
        const int fromRight = static_cast<int>(icons.size() - i);
        return POINT{GetSystemMetrics(SM_CXSCREEN) - kMargin - fromRight * kSlot + kSlot / 2,
                     GetSystemMetrics(SM_CYSCREEN) - kTrayHeight / 2};
    }
    return POINT{-1, -1};
}

BOOL ClickTrayIcon(HWND hwnd, UINT id, UINT mouseMessage) {
    // A callback of 0 means either no such icon or no message was set; both return FALSE.
    UINT callback = 0;
    for (const auto& icon : TrayIcons())
        if (icon.hwnd == hwnd && icon.id == id) callback = icon.callbackMessage;
    if (!callback) return FALSE;
    const POINT at = TrayIconPosition(hwnd, id);
    // The cursor is moved over the icon, where a real click would be, before the callback is
    // posted with the id and the mouse message.
    SetCursorPos(at.x, at.y);
    return PostMessageW(hwnd, callback, id, static_cast<LPARAM>(mouseMessage));
}

namespace {

// The box `menu` covers when drawn at (0, 0).
RECT MenuBox(HDC dc, HMENU menu) {
    // A 1 by 1 bitmap gives DrawPopupMenu a surface; only the box it returns is used.
    HBITMAP scratch = CreateCompatibleBitmap(dc, 1, 1);
    HGDIOBJ old = SelectObject(dc, scratch);
    const RECT box = DrawPopupMenu(dc, menu, 0, 0);
    SelectObject(dc, old);
    DeleteObject(scratch);
    return box;
}

}  // namespace

HMENU StandInMenu(const std::vector<TrayMenuItemRecord>& items) {
    HMENU menu = CreatePopupMenu();
    // MF_POPUP is cleared, so submenu entries become plain items carrying the recorded id.
    for (const auto& item : items) AppendMenuW(menu, item.flags & ~MF_POPUP, item.id, item.text.c_str());
    return menu;
}

RECT TrayMenuScreenRect(HMENU menu) {
    HDC dc = CreateCompatibleDC(nullptr);
    const RECT box = MenuBox(dc, menu);
    DeleteDC(dc);
    // DrawTray sets it above the strip, kMargin from the right edge.
    const int right = GetSystemMetrics(SM_CXSCREEN) - kMargin, bottom = GetSystemMetrics(SM_CYSCREEN) - kTrayHeight;
    return RECT{right - box.right, bottom - box.bottom, right, bottom};
}

HBITMAP DrawTray(const std::vector<TrayIconView>& icons, HMENU menu, std::vector<RECT>* iconBoxes) {
    HDC dc = CreateCompatibleDC(nullptr);
    // The menu opens above the tray, at the icon's left edge.
    const RECT menuBox = menu ? MenuBox(dc, menu) : RECT{0, 0, 0, 0};
    // The strip is at least 160 wide; otherwise it is two margins plus one slot per icon: 8 icons
    // give 208.
    const int stripWidth = std::max<int>(160, kMargin * 2 + static_cast<int>(icons.size()) * kSlot);
    const int width = std::max<int>(stripWidth, menuBox.right + kMargin);
    const int height = kTrayHeight + menuBox.bottom;
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BACKGROUND));
    RECT strip{0, menuBox.bottom, width, height};
    FillRect(dc, &strip, GetSysColorBrush(COLOR_3DFACE));
    RECT edge = strip;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    if (iconBoxes) iconBoxes->clear();
    for (size_t i = 0; i < icons.size(); ++i) {
        // These are the same right-anchored slots as in TrayIconPosition, shifted by 4 to centre a
        // 16-pixel icon in its 24-pixel slot.
        const int x = width - kMargin - static_cast<int>(icons.size() - i) * kSlot + (kSlot - kIconSize) / 2;
        const int y = static_cast<int>(menuBox.bottom) + (kTrayHeight - kIconSize) / 2;
        // The frame lies one pixel outside the icon.
        RECT slot{x - 1, y - 1, x + kIconSize + 1, y + kIconSize + 1};
        FrameRect(dc, &slot, GetSysColorBrush(COLOR_3DSHADOW));
        // An icon the shell cannot draw (never set, or destroyed) leaves its slot empty.
        if (icons[i].icon) DrawIconEx(dc, x, y, icons[i].icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
        // The boxes are in bitmap coordinates and follow the order of the icons.
        if (iconBoxes) iconBoxes->push_back(RECT{x, y, x + kIconSize, y + kIconSize});
    }
    // The menu's right edge lands kMargin from the bitmap's right edge, matching
    // TrayMenuScreenRect.
    if (menu) DrawPopupMenu(dc, menu, width - menuBox.right - kMargin, 0);
    // The bitmap is deselected before the DC is deleted; the caller owns it and must delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

BOOL SaveTrayToPng(const std::filesystem::path& path) {
    // An open menu, when there is one, is drawn together with the tray.
    const auto menu = FindOpenMenu();
    HBITMAP bitmap = DrawTray(TrayIcons(), menu ? menu->menu : nullptr);
    const BOOL ok = SaveBitmapToPng(bitmap, path);
    // The bitmap is deleted whether or not saving succeeded.
    DeleteObject(bitmap);
    return ok;
}

}  // namespace Automation
