// Pictures of the machine's desktop, drawn by another process from what the
// programs published there: the tray, one window, the whole screen.
#pragma once

#include <vector>

#include "Machine/desktop/DesktopClient.h"
#include "Platform/shell/TrayProtocol.h"
#include "Platform/ui/DesktopProtocol.h"
#include "Platform/ui/UiTypes.h"

// Every published icon, left to right, with its process.
struct ShownIcon {
    uint32_t pid;
    const TrayIconRecord* icon;
};
std::vector<ShownIcon> AllIcons(const std::vector<TrayListing>& trays);
// The tray with a menu open in it; null when none has.
const TrayListing* WithOpenMenu(const std::vector<TrayListing>& trays);

// The published trays: every icon with its picture, and the menu open in
// one of them above the tray. `iconBoxes` receives where each icon stands.
// The caller deletes the bitmap.
HBITMAP DrawPublishedTray(const std::vector<TrayListing>& trays, std::vector<RECT>* iconBoxes = nullptr);

// A window's picture as a bitmap of its size; null for an empty picture.
HBITMAP BitmapOf(const WindowPicture& picture);

// A shown window and the picture its process drew of its client area (empty
// when it could not draw one).
struct ScreenWindow {
    Desktop::Window window;
    WindowPicture picture;
};

// The screen as a person at it sees it: each window at its place with a
// frame and a title bar (the foreground window's lit), the top of the
// z-order (the first) drawn last, then the tray at the bottom right with
// the tip of its first icon, or the menu open in it.
HBITMAP DrawScreen(const std::vector<ScreenWindow>& windows, const std::vector<TrayListing>& trays);
