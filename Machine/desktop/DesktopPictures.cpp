// Pictures of the machine's desktop.
#include "Machine/desktop/DesktopPictures.h"

#include "Platform/gdi/Gdi.h"
#include "Platform/shell/NotifyIcon.h"
#include "Platform/ui/IconApi.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/WinUser.h"

namespace {

constexpr int kTipPadding = 3;

// Draws `bitmap` whole onto `dc` at (x, y).
void Blit(HDC dc, HBITMAP bitmap, int x, int y) {
    BITMAP bm{};
    GetObjectW(bitmap, sizeof bm, &bm);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

// The frame and title bar around a window's client area, as the desktop draws them.
void DrawFrame(HDC dc, const Desktop::Window& w) {
    RECT frame = w.rect;
    if (EqualRect(&frame, &w.client)) return;
    FillRect(dc, &frame, GetSysColorBrush(COLOR_3DFACE));
    DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT | BF_ADJUST);
    RECT caption{frame.left, frame.top, frame.right, w.client.top - 1};
    if (caption.bottom - caption.top < 8) return;
    FillRect(dc, &caption, GetSysColorBrush(w.foreground ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(w.foreground ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT text = caption;
    text.left += 4;
    DrawTextW(dc, w.title.c_str(), static_cast<int>(w.title.size()), &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, oldFont);
}

// A tip box above the icon, as the shell shows it while the pointer rests there.
void DrawTip(HDC dc, const std::u16string& tip, const RECT& icon, int screenWidth) {
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32W(dc, tip.c_str(), static_cast<int>(tip.size()), &size);
    const int width = size.cx + 2 * kTipPadding, height = size.cy + 2 * kTipPadding;
    const int left = std::clamp<int>(icon.left, 0, std::max(0, screenWidth - width));
    RECT box{left, icon.top - height - 4, left + width, icon.top - 4};
    FillRect(dc, &box, GetSysColorBrush(COLOR_INFOBK));
    FrameRect(dc, &box, GetSysColorBrush(COLOR_INFOTEXT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    TextOutW(dc, box.left + kTipPadding, box.top + kTipPadding, tip.c_str(), static_cast<int>(tip.size()));
    SelectObject(dc, oldFont);
}

}  // namespace

std::vector<ShownIcon> AllIcons(const std::vector<TrayListing>& trays) {
    std::vector<ShownIcon> icons;
    for (const auto& tray : trays)
        for (const auto& icon : tray.state.icons) icons.push_back(ShownIcon{tray.pid, &icon});
    return icons;
}

const TrayListing* WithOpenMenu(const std::vector<TrayListing>& trays) {
    for (const auto& tray : trays)
        if (tray.state.menuOpen) return &tray;
    return nullptr;
}

HBITMAP DrawPublishedTray(const std::vector<TrayListing>& trays, std::vector<RECT>* iconBoxes) {
    // Stand-ins of this process for the icons and the menu of the others.
    std::vector<TrayIconView> icons;
    for (const auto& shown : AllIcons(trays)) {
        const TrayIconRecord& r = *shown.icon;
        HICON picture = r.width ? CreateIconFromArgb(static_cast<int>(r.width), static_cast<int>(r.height), r.argb)
                                : nullptr;
        icons.push_back(TrayIconView{nullptr, r.id, 0, picture, r.tip});
    }
    const TrayListing* open = WithOpenMenu(trays);
    HMENU menu = open ? Automation::StandInMenu(open->state.menuItems) : nullptr;
    HBITMAP picture = Automation::DrawTray(icons, menu, iconBoxes);
    if (menu) DestroyMenu(menu);
    for (const auto& icon : icons)
        if (icon.icon) DestroyIcon(icon.icon);
    return picture;
}

HBITMAP BitmapOf(const WindowPicture& picture) {
    if (picture.width == 0 || picture.height == 0) return nullptr;
    const int width = static_cast<int>(picture.width), height = static_cast<int>(picture.height);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DrawAlphaPixels(dc, 0, 0, width, height, picture.argb, width, height);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

HBITMAP DrawScreen(const std::vector<ScreenWindow>& windows, const std::vector<TrayListing>& trays) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP screen = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(dc, screen);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BACKGROUND));
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        DrawFrame(dc, it->window);
        // The picture is drawn after the listing: a window that changed its
        // size meanwhile shows no more than the client area listed.
        const RECT& client = it->window.client;
        const int cx = static_cast<int>(it->picture.width), cy = static_cast<int>(it->picture.height);
        if (cx <= 0 || cy <= 0) continue;
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
        DrawAlphaPixels(dc, client.left, client.top, cx, cy, it->picture.argb, cx, cy);
        RestoreDC(dc, saved);
    }
    // The tray sits on top of every window, at the bottom right of the screen.
    std::vector<RECT> boxes;
    HBITMAP tray = DrawPublishedTray(trays, &boxes);
    BITMAP bm{};
    GetObjectW(tray, sizeof bm, &bm);
    const int trayX = width - bm.bmWidth, trayY = height - bm.bmHeight;
    Blit(dc, tray, trayX, trayY);
    DeleteObject(tray);
    const auto icons = AllIcons(trays);
    if (!WithOpenMenu(trays))
        for (size_t i = 0; i < icons.size() && i < boxes.size(); ++i) {
            if (icons[i].icon->tip.empty()) continue;
            RECT box = boxes[i];
            OffsetRect(&box, trayX, trayY);
            DrawTip(dc, icons[i].icon->tip, box, width);
            break;
        }
    SelectObject(dc, old);
    DeleteDC(dc);
    return screen;
}
