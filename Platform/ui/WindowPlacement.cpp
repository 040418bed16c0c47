// Keeping the windows the platform places inside the screen.
#include "Platform/ui/WindowPlacement.h"

#include <algorithm>

#include "Platform/ui/WinUser.h"

RECT InsideScreen(const RECT& window, const RECT& screen) {
    const LONG width = window.right - window.left, height = window.bottom - window.top;
    // The right edge is clamped first and the left edge last, so a window wider than the screen
    // starts at screen.left: a 2000-wide window on a 1920-wide screen gets min(x, -80) and then
    // max(0, …) = 0.
    const LONG left = std::max(screen.left, std::min(window.left, screen.right - width));
    const LONG top = std::max(screen.top, std::min(window.top, screen.bottom - height));
    return RECT{left, top, left + width, top + height};
}

namespace UiCore {

void KeepInsideScreen(HWND window) {
    if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) return;
    RECT now{};
    if (!GetWindowRect(window, &now)) return;
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const RECT inside = InsideScreen(now, screen);
    // Only a changed position calls SetWindowPos; the size is kept.
    if (inside.left != now.left || inside.top != now.top)
        SetWindowPos(window, nullptr, inside.left, inside.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace UiCore
