// The messages every control drawn by this layer answers alike: its font
// (WM_SETFONT repaints when asked to), a repaint when it is enabled or
// disabled, no separate erase of the background (the paint covers it), and
// WM_PAINT through the control's own painter. Other messages go to
// DefWindowProcW.
#pragma once

#include <functional>

#include "Platform/ui/WinUser.h"

using ControlPainter = std::function<void(HDC, const PAINTSTRUCT&)>;

LRESULT DrawnControlMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, HFONT& font,
                            const ControlPainter& paint);
