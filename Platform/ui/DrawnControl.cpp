// The messages the drawn controls share.
#include "Platform/ui/DrawnControl.h"

LRESULT DrawnControlMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, HFONT& font,
                            const ControlPainter& paint) {
    switch (message) {
    case WM_SETFONT:
        font = reinterpret_cast<HFONT>(wParam);
        // The low word of lParam is the redraw flag. When it is zero the new font is stored but
        // shows only at the next paint that happens for another reason.
        if (LOWORD(static_cast<DWORD_PTR>(lParam))) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font);
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        // Returning nonzero tells the system the background is already handled, so only the
        // painter draws the client area.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // EndPaint runs even when BeginPaint gives no DC, so the painter is skipped but the paint
        // still ends.
        if (HDC dc = BeginPaint(hwnd, &ps)) paint(dc, ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}
