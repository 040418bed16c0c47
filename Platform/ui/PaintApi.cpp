// Painting: update regions, WM_PAINT and WM_ERASEBKGND through BeginPaint,
// window DCs on the top-level window's surface, and the frames of controls.
#include <algorithm>
#include <functional>

#include "Platform/base/WaitHub.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/DeviceContext.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/base/NoDestructor.h"
#include "Platform/ui/UiCore.h"
#include "Platform/ui/WinUser.h"

namespace {

// Ties a window DC to its window, so ReleaseDC takes back only its own DCs.
class WindowDc final : public DcExtension {
public:
    // ReleaseDC compares m_hwnd with its window argument; null marks a screen DC.
    explicit WindowDc(HWND hwnd) : m_hwnd(hwnd) {}
    HWND m_hwnd;
};

// The surface, the client origin on it, and the visible part of the client in surface coordinates.
struct Placement {
    std::shared_ptr<Surface> surface;
    POINT origin{0, 0};
    RECT visible{0, 0, 0, 0};
};

// Where a window's client area lies on its top-level window's surface; hub mutex held.
Placement PlaceLocked(Window& w) {
    Placement p;
    p.surface = UiCore::RootOf(w)->surface;
    p.origin = UiCore::ClientOriginOnSurface(w);
    p.visible = UiCore::VisibleClientOnSurface(w);
    return p;
}

// Each DC gets its own WindowDc naming hwnd, which is what lets ReleaseDC accept it later.
HDC MakeDc(HWND hwnd, const Placement& p, const RECT& clip) {
    SurfaceDcOptions options;
    options.surface = p.surface;
    options.origin = p.origin;
    options.clip = clip;
    options.caps = ScreenCaps();
    options.extension = std::make_shared<WindowDc>(hwnd);
    return CreateSurfaceDC(std::move(options));
}

// The intersection, clamped so that a disjoint pair gives an empty rectangle: {0,0,10,10} and
// {20,0,30,10} give {20,0,20,10}.
RECT Cut(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// One pixel of frame just inside `r`, on the sides `flags` names, then `r` shrinks by it.
void EdgeLine(HDC dc, RECT& r, COLORREF topLeft, COLORREF bottomRight, UINT flags) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    // LineTo leaves out its end point, so this line covers rows bottom-1 up to top, and the top
    // line covers columns left to right-1.
    if (flags & BF_LEFT) Line(dc, r.left, r.bottom - 1, r.left, r.top - 1, topLeft);
    if (flags & BF_TOP) Line(dc, r.left, r.top, r.right, r.top, topLeft);
    if (flags & BF_RIGHT) Line(dc, r.right - 1, r.top, r.right - 1, r.bottom, bottomRight);
    if (flags & BF_BOTTOM) Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, bottomRight);
    // The rectangle shrinks only after every side is drawn, so all lines use the same outer ring
    // and the next call draws one ring further in.
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_RIGHT) --r.right;
    if (flags & BF_BOTTOM) --r.bottom;
}

// A control's frame lies outside its client area, on its parent's part of the surface.
void PaintFrame(HWND hwnd) {
    Placement p;
    RECT area{};
    DWORD style = 0, exStyle = 0;
    {
        std::lock_guard lock(WaitHubMutex());
        Window* w = UiCore::FindWindow(hwnd);
        // Only child windows with a left inset and a parent that is still there get a frame; any
        // other case returns without drawing.
        if (!w || !w->IsChild()) return;
        const RECT in = w->Insets();
        if (in.left == 0) return;
        Window* parent = UiCore::FindWindow(w->parent);
        if (!parent) return;
        p.surface = UiCore::RootOf(*w)->surface;
        // The window's rect is drawn from the parent's client origin, and the clip is the visible
        // window, not its client, so the frame outside the client area is not cut away.
        p.origin = UiCore::ClientOriginOnSurface(*parent);
        area = w->rect;
        p.visible = UiCore::VisibleWindowOnSurface(*w);
        style = w->style;
        exStyle = w->exStyle;
    }
    HDC dc = MakeDc(hwnd, p, p.visible);
    // With BF_ADJUST each frame shrinks area, so a static edge or border lies inside a client edge
    // drawn before it.
    if (exStyle & WS_EX_CLIENTEDGE) DrawEdge(dc, &area, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (exStyle & WS_EX_STATICEDGE) DrawEdge(dc, &area, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    if (style & WS_BORDER) EdgeLine(dc, area, frame, frame, BF_RECT);
    // Released straight through the surface call, because this DC is not handed out to any caller.
    ReleaseSurfaceDC(dc);
}

// The screen: what GetDC(NULL) draws on, never shown.
std::shared_ptr<Surface> ScreenSurface() {
    // Made once, sized from the screen caps.
    static NoDestructor<std::shared_ptr<Surface>> screen(
        Surface::Create(ScreenCaps().horzRes, ScreenCaps().vertRes));
    return *screen;
}

void UpdateTree(HWND hwnd) {
    bool paint = false;
    std::vector<HWND> children;
    {
        std::lock_guard lock(WaitHubMutex());
        Window* w = UiCore::FindWindow(hwnd);
        if (!w || !UiCore::IsVisibleLocked(*w)) return;
        paint = !IsRectEmpty(&w->update);
        // The window's state is copied under the mutex and the mutex is let go before WM_PAINT is
        // sent, so window procedures run without it; a hidden window is skipped together with its
        // whole subtree.
        children.assign(w->children.rbegin(), w->children.rend());
    }
    if (paint) SendMessageW(hwnd, WM_PAINT, 0, 0);
    for (HWND c : children) UpdateTree(c);
}

}  // namespace

namespace UiCore {

void PaintTreeNow(HWND root) {
    std::vector<HWND> order;
    {
        std::lock_guard lock(WaitHubMutex());
        // The root is taken even when it is hidden, but a hidden child is skipped together with
        // its subtree; every window taken gets its whole client invalid, with erase.
        std::function<void(HWND, bool)> collect = [&](HWND h, bool isRoot) {
            Window* w = FindWindow(h);
            if (!w || (!isRoot && !(w->style & WS_VISIBLE))) return;
            order.push_back(h);
            const SIZE s = w->ClientSize();
            w->update = RECT{0, 0, s.cx, s.cy};
            w->erase = true;
            for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) collect(*it, false);
        };
        collect(root, true);
    }
    // WM_PAINT goes out after the mutex is let go, parents before their children.
    for (HWND h : order) SendMessageW(h, WM_PAINT, 0, 0);
}

}  // namespace UiCore

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    std::lock_guard lock(WaitHubMutex());
    std::vector<HWND> targets;
    if (hwnd) targets.push_back(hwnd);
    else targets = UiCore::TopLevelWindows();
    for (HWND h : targets) {
        Window* w = UiCore::FindWindow(h);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            // An unknown window ends the call: the windows already handled stay invalid and Notify
            // is not called.
            return FALSE;
        }
        const SIZE s = w->ClientSize();
        UiCore::InvalidateLocked(*w, rect && hwnd ? *rect : RECT{0, 0, s.cx, s.cy}, erase != FALSE);
    }
    // Notify follows the change, and the tests expect a thread waiting for input to be woken by a
    // paint of its window.
    UiCore::Notify();
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The update region is kept as one rectangle: it goes when the validated part covers it.
    RECT covered{};
    // Example: with update {0,0,50,50}, validating {0,0,100,100} gives a union equal to the rect,
    // so the update is cleared; validating {0,0,20,20} gives the union {0,0,50,50}, so the whole
    // update stays.
    if (!rect || (UnionRect(&covered, rect, &w->update) && EqualRect(&covered, rect))) {
        w->update = RECT{0, 0, 0, 0};
        w->erase = false;
    }
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    (void)erase;
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    // An unknown window answers FALSE without setting an error.
    if (!w) return FALSE;
    if (rect) *rect = w->update;
    return !IsRectEmpty(&w->update);
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Paints at once through sent WM_PAINT messages, not through the queue.
    UpdateTree(hwnd);
    return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
    (void)region;
    // Invalidation comes before validation, so a call with both flags ends with the rectangle
    // validated.
    if (flags & RDW_INVALIDATE) InvalidateRect(hwnd, rect, (flags & RDW_ERASE) ? TRUE : FALSE);
    if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) return UpdateWindow(hwnd);
    return IsWindow(hwnd);
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    if (!paint) return nullptr;
    *paint = PAINTSTRUCT{};
    Placement p;
    RECT update{};
    bool erase = false;
    bool framed = false;
    {
        std::lock_guard lock(WaitHubMutex());
        Window* w = UiCore::FindWindow(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        update = w->update;
        erase = w->erase;
        // The update and erase flag are taken and cleared under the mutex, so the window no longer
        // counts as needing paint once this returns.
        w->update = RECT{0, 0, 0, 0};
        w->erase = false;
        p = PlaceLocked(*w);
        framed = w->IsChild() && w->Insets().left > 0;
        UiCore::Notify();
    }
    // With no surface the update is already cleared and null is answered without setting an error.
    if (!p.surface) return nullptr;
    // The frame is drawn only on a paint that asked for erasing.
    if (framed && erase) PaintFrame(hwnd);
    RECT clip = update;
    // The clip moves from client to surface coordinates and is cut to the visible part: update
    // {0,0,40,20} at origin (10,30) becomes {10,30,50,50}.
    OffsetRect(&clip, p.origin.x, p.origin.y);
    clip = Cut(clip, p.visible);
    HDC dc = MakeDc(hwnd, p, clip);
    paint->hdc = dc;
    paint->rcPaint = update;
    // fErase is TRUE when WM_ERASEBKGND answers 0, meaning that the background was not erased.
    if (erase) paint->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (!paint || !paint->hdc) return FALSE;
    // Going through ReleaseDC means only a DC made for this window is let go.
    return ReleaseDC(hwnd, paint->hdc) ? TRUE : FALSE;
}

BOOL WINAPI DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
    if (!rect) return FALSE;
    // Works on a copy; the caller's rectangle changes only with BF_ADJUST.
    RECT r = *rect;
    // Outer line first, then the inner one, as the classic look draws them.
    if (edge & BDR_RAISEDOUTER) EdgeLine(hdc, r, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW), flags);
    else if (edge & BDR_SUNKENOUTER) EdgeLine(hdc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT), flags);
    // When both the raised and the sunken bit are set for a line, the raised colours win.
    if (edge & BDR_RAISEDINNER) EdgeLine(hdc, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW), flags);
    else if (edge & BDR_SUNKENINNER) EdgeLine(hdc, r, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT), flags);
    // BF_MIDDLE fills what is left inside the lines drawn.
    if (flags & BF_MIDDLE) FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
    if (!hwnd) {
        SurfaceDcOptions options;
        options.surface = ScreenSurface();
        if (!options.surface) return nullptr;
        options.clip = options.surface->Bounds();
        options.caps = ScreenCaps();
        // A WindowDc with a null window lets ReleaseDC(nullptr, dc) accept this screen DC.
        options.extension = std::make_shared<WindowDc>(nullptr);
        return CreateSurfaceDC(std::move(options));
    }
    Placement p;
    {
        std::lock_guard lock(WaitHubMutex());
        Window* w = UiCore::FindWindow(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        p = PlaceLocked(*w);
    }
    // A window DC is clipped to the visible part of the client area.
    return p.surface ? MakeDc(hwnd, p, p.visible) : nullptr;
}

int WINAPI ReleaseDC(HWND hwnd, HDC hdc) {
    auto owner = std::dynamic_pointer_cast<WindowDc>(GetDcExtension(hdc));
    // A DC that was not made here, or that was made for another window, answers 0 and is left
    // alone.
    if (!owner || owner->m_hwnd != hwnd) return 0;
    return ReleaseSurfaceDC(hdc) ? 1 : 0;
}
