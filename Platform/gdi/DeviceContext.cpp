// Device contexts: targets, coordinates and clipping.
#include "Platform/gdi/DeviceContext.h"

#include <algorithm>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"

namespace {

// The screen caps sit behind their own mutex, separate from the GDI mutex the destructor takes;
// ScreenCaps hands back a copy, so no caller holds a reference across a SetScreenCaps.
std::mutex& ScreenMutex() {
    static std::mutex m;
    return m;
}

// Built on first use with the DeviceCaps defaults, which stay in force until SetScreenCaps
// replaces them.
DeviceCaps& Screen() {
    static DeviceCaps caps;
    return caps;
}

// Disjoint rectangles give an empty rectangle instead of a negative one, collapsed at the larger
// left and top edges: {0,0,10,10} and {20,5,30,8} give {20,5,20,8}.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

}  // namespace

DeviceCaps ScreenCaps() {
    std::lock_guard lock(ScreenMutex());
    return Screen();
}

void SetScreenCaps(const DeviceCaps& caps) {
    std::lock_guard lock(ScreenMutex());
    Screen() = caps;
}

// The bitmap's back-pointer is cleared only while it still names this DC, under the GDI mutex, so
// a bitmap already pointing at another DC is left alone.
DeviceContext::~DeviceContext() {
    if (m_state.bitmap.object) {
        std::lock_guard lock(GdiMutex());
        if (m_state.bitmap.object->m_selectedInto == this) m_state.bitmap.object->m_selectedInto = nullptr;
    }
}

Surface* DeviceContext::Target() {
    if (m_type == Type::eSurface) return m_surface.get();
    return m_state.bitmap.object ? &m_state.bitmap.object->Pixels() : nullptr;
}

void DeviceContext::WroteTarget() {
    if (m_type == Type::eMemory && m_state.bitmap.object) m_state.bitmap.object->WroteSurface();
}

// Memory DCs draw straight into the bitmap, so only the viewport origin applies; surface DCs add
// their device origin too. Viewport (5,0), origin (100,50), point (1,2) give (106,52).
POINT DeviceContext::ToSurface(LONG x, LONG y) const {
    const POINT origin = m_type == Type::eSurface ? m_origin : POINT{0, 0};
    return POINT{x + m_state.viewportOrg.x + origin.x, y + m_state.viewportOrg.y + origin.y};
}

RECT DeviceContext::DeviceRect() {
    if (m_type == Type::eSurface) return m_visible;
    if (!m_state.bitmap.object) return RECT{0, 0, 0, 0};
    return RECT{0, 0, m_state.bitmap.object->Width(), m_state.bitmap.object->Height()};
}

// userClip is held in device coordinates, so it is shifted by the surface origin before being
// intersected with DeviceRect, which is already in surface coordinates.
RECT DeviceContext::ClipRect() {
    RECT r = DeviceRect();
    if (m_state.userClip) {
        const POINT origin = m_type == Type::eSurface ? m_origin : POINT{0, 0};
        RECT c = *m_state.userClip;
        c.left += origin.x;
        c.right += origin.x;
        c.top += origin.y;
        c.bottom += origin.y;
        r = Intersect(r, c);
    }
    return r;
}

std::shared_ptr<DeviceContext> LookupDc(HDC hdc) {
    auto dc = LookupGdiObjectAs<DeviceContext>(hdc);
    if (!dc) SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}
