// The progress bar control.
#include "Platform/ui/ProgressBar.h"

#include <algorithm>

#include "Platform/gdi/Gdi.h"
#include "Platform/ui/ControlClasses.h"
#include "Platform/ui/UiCore.h"
#include "Platform/ui/WinUser.h"

namespace {

// Per-window state: the range low..high, 0..100 by default, and a position that Clamp keeps inside
// it.
class ProgressData final : public ControlData {
public:
    int m_low = 0;
    int m_high = 100;
    int m_position = 0;
};

// The upper bound is max(low, high), so an inverted range stays legal for std::clamp: with low 50
// and high 10, every position becomes 50.
int Clamp(const ProgressData& d, int position) { return std::clamp(position, d.m_low, std::max(d.m_low, d.m_high)); }

LRESULT SetPosition(HWND hwnd, ProgressData& d, int position) {
    const int old = d.m_position;
    d.m_position = Clamp(d, position);
    // Repaints only when the clamped position actually moved; the old position is answered either
    // way.
    if (d.m_position != old) InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

void Paint(HWND hwnd, HDC dc, const ProgressData& d) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_3DFACE));
    RECT inside = rc;
    DrawEdge(dc, &inside, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    const int span = d.m_high - d.m_low;
    if (span <= 0) return;
    const long width = inside.right - inside.left;
    RECT filled = inside;
    // Width is proportional to position within the range: an inner width of 100, range 0..200 and
    // position 50 give 100 * 50 / 200 = 25 pixels. Only the frame is drawn when the span is zero
    // or less.
    filled.right = inside.left + static_cast<LONG>(width * (d.m_position - d.m_low) / span);
    FillRect(dc, &filled, GetSysColorBrush(COLOR_HIGHLIGHT));
}

struct Registration {
    Registration() { RegisterControlClass(kProgressClass, &ProgressBarProc); }
};
const Registration g_registration;

}  // namespace

LRESULT CALLBACK ProgressBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto d = UiCore::ControlState<ProgressData>(hwnd);
    if (!d) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case PBM_SETRANGE: {
        const LRESULT old = MAKELRESULT(static_cast<WORD>(d->m_low), static_cast<WORD>(d->m_high));
        // LOWORD and HIWORD give unsigned 16-bit ends, 0 to 65535. The old range is answered cut
        // to 16 bits per end, here and for PBM_SETRANGE32 alike.
        d->m_low = LOWORD(static_cast<DWORD_PTR>(lParam));
        d->m_high = HIWORD(static_cast<DWORD_PTR>(lParam));
        d->m_position = Clamp(*d, d->m_position);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case PBM_SETRANGE32: {
        const LRESULT old = MAKELRESULT(static_cast<WORD>(d->m_low), static_cast<WORD>(d->m_high));
        d->m_low = static_cast<int>(wParam);
        d->m_high = static_cast<int>(lParam);
        d->m_position = Clamp(*d, d->m_position);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case PBM_GETRANGE: return wParam ? d->m_low : d->m_high;
    case PBM_SETPOS: return SetPosition(hwnd, *d, static_cast<int>(wParam));
    case PBM_DELTAPOS: return SetPosition(hwnd, *d, d->m_position + static_cast<int>(wParam));
    case PBM_GETPOS: return d->m_position;
    // The background is not erased, because Paint fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(hwnd, &ps)) Paint(hwnd, dc, *d);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}
