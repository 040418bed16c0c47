// Object and DC calls: creation, selection, deletion, stock objects, attributes.
#include <algorithm>
#include <cstring>
#include <utility>

#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/DeviceContext.h"
#include "Platform/gdi/Dib.h"
#include "Platform/gdi/Gdi.h"

namespace {

// Sets only height, weight, DEFAULT_CHARSET and face; every other LOGFONTW field stays zero.
LOGFONTW MakeLogFont(LONG height, LONG weight, std::u16string_view face) {
    LOGFONTW f{};
    f.lfHeight = height;
    f.lfWeight = weight;
    f.lfCharSet = DEFAULT_CHARSET;
    CopyWide(f.lfFaceName, LF_FACESIZE, face);
    return f;
}

// Holds the stock objects indexed by their Win32 stock index. Indexes the constructor does not
// fill stay null, so GetStockObject returns null for them. Every entry is registered as
// GdiLifetime::eStock, which is what DeleteObject and SelectBitmap test with IsStockGdiObject.
struct StockObjects {
    HGDIOBJ objects[DEFAULT_GUI_FONT + 1] = {};
    HBITMAP defaultBitmap = nullptr;  // the 1x1 bitmap a new memory DC holds

    StockObjects() {
        auto brush = [&](int i, UINT style, COLORREF c) {
            objects[i] = RegisterGdiObject(std::make_shared<GdiBrush>(style, c), GdiLifetime::eStock);
        };
        auto pen = [&](int i, int style, COLORREF c) {
            objects[i] = RegisterGdiObject(std::make_shared<GdiPen>(style, 1, c), GdiLifetime::eStock);
        };
        auto font = [&](int i, LONG height, LONG weight, std::u16string_view face) {
            objects[i] = RegisterGdiObject(std::make_shared<GdiFont>(MakeLogFont(height, weight, face)),
                                           GdiLifetime::eStock);
        };
        brush(WHITE_BRUSH, BS_SOLID, RGB(255, 255, 255));
        brush(LTGRAY_BRUSH, BS_SOLID, RGB(192, 192, 192));
        brush(GRAY_BRUSH, BS_SOLID, RGB(128, 128, 128));
        brush(DKGRAY_BRUSH, BS_SOLID, RGB(64, 64, 64));
        brush(BLACK_BRUSH, BS_SOLID, RGB(0, 0, 0));
        brush(NULL_BRUSH, BS_NULL, RGB(0, 0, 0));
        pen(WHITE_PEN, PS_SOLID, RGB(255, 255, 255));
        pen(BLACK_PEN, PS_SOLID, RGB(0, 0, 0));
        pen(NULL_PEN, PS_NULL, RGB(0, 0, 0));
        font(OEM_FIXED_FONT, 12, FW_NORMAL, u"Terminal");
        font(ANSI_FIXED_FONT, 12, FW_NORMAL, u"Courier");
        font(ANSI_VAR_FONT, 12, FW_NORMAL, u"MS Sans Serif");
        font(SYSTEM_FONT, 16, FW_BOLD, u"System");
        font(DEVICE_DEFAULT_FONT, 16, FW_BOLD, u"System");
        font(SYSTEM_FIXED_FONT, 15, FW_NORMAL, u"Fixedsys");
        font(DEFAULT_GUI_FONT, -11, FW_NORMAL, u"MS Shell Dlg");
        // This 1x1, 1-bit bitmap is selected into each new memory DC and is returned for zero-size
        // bitmap requests.
        defaultBitmap = static_cast<HBITMAP>(RegisterGdiObject(GdiBitmap::Create(1, 1, 1), GdiLifetime::eStock));
    }
};

// The function-local static builds the table on first use, with C++ guaranteeing one
// initialisation even across threads.
StockObjects& Stock() {
    static StockObjects stock;
    return stock;
}

// The DC keeps both the handle and the object pointer, so drawing keeps working after the handle
// is deleted.
template <class T>
DeviceContext::Selected<T> SelectedStock(int index) {
    HGDIOBJ h = Stock().objects[index];
    return DeviceContext::Selected<T>{h, LookupGdiObjectAs<T>(h)};
}

// Sets the default brush, pen and font only. CreateCompatibleDC selects the default bitmap
// separately, and surface DCs get none.
void InitState(DeviceContext& dc) {
    dc.m_state.brush = SelectedStock<GdiBrush>(WHITE_BRUSH);
    dc.m_state.pen = SelectedStock<GdiPen>(BLACK_PEN);
    dc.m_state.font = SelectedStock<GdiFont>(SYSTEM_FONT);
}

// Makes `bitmap` the DC's bitmap; false when another DC holds it.
bool SelectBitmap(DeviceContext& dc, HGDIOBJ handle, std::shared_ptr<GdiBitmap> bitmap) {
    // Stock bitmaps skip owner tracking entirely, which lets the shared 1x1 bitmap sit in many DCs
    // at once.
    const bool stock = IsStockGdiObject(handle);
    std::lock_guard lock(GdiMutex());
    // Reselecting a bitmap into the DC that already holds it is allowed.
    if (!stock && bitmap->m_selectedInto && bitmap->m_selectedInto != &dc) return false;
    auto& old = dc.m_state.bitmap.object;
    // The old bitmap's owner is cleared only if it points at this DC; stock bitmaps never had one
    // set.
    if (old && old->m_selectedInto == &dc) old->m_selectedInto = nullptr;
    if (!stock) bitmap->m_selectedInto = &dc;
    dc.m_state.bitmap = {handle, std::move(bitmap)};
    return true;
}

}  // namespace

// The range check guards the array. In-range slots that were never filled return null.
HGDIOBJ WINAPI GetStockObject(int index) {
    if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
    return Stock().objects[index];
}

// A null hdc means screen caps. An unknown hdc makes the call fail with null. Every new memory DC
// starts with the stock defaults and the shared 1x1 bitmap.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
    DeviceCaps caps = ScreenCaps();
    if (hdc) {
        auto ref = LookupDc(hdc);
        if (!ref) return nullptr;
        caps = ref->m_caps;
    }
    auto dc = std::make_shared<DeviceContext>(DeviceContext::Type::eMemory, caps);
    InitState(*dc);
    HBITMAP def = Stock().defaultBitmap;
    SelectBitmap(*dc, def, LookupGdiObjectAs<GdiBitmap>(def));
    return static_cast<HDC>(RegisterGdiObject(dc));
}

HDC CreateSurfaceDC(SurfaceDcOptions options) {
    // A surface DC without a surface is refused with ERROR_INVALID_PARAMETER.
    if (!options.surface) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto dc = std::make_shared<DeviceContext>(DeviceContext::Type::eSurface, options.caps);
    InitState(*dc);
    const RECT bounds = options.surface->Bounds();
    // The clip is clamped into the surface bounds. On a 20x20 surface, {-5,-5,30,30} becomes
    // {0,0,20,20}.
    RECT visible = options.clip;
    visible.left = std::max(visible.left, bounds.left);
    visible.top = std::max(visible.top, bounds.top);
    // Right is clamped after left, so it never falls below left. For example, {25,0,30,10} on a
    // 20x20 surface becomes {25,0,25,10}, an empty rectangle rather than an inverted one.
    visible.right = std::max(visible.left, std::min(visible.right, bounds.right));
    visible.bottom = std::max(visible.top, std::min(visible.bottom, bounds.bottom));
    dc->m_surface = std::move(options.surface);
    dc->m_origin = options.origin;
    dc->m_visible = visible;
    dc->m_extension = std::move(options.extension);
    dc->m_release = options.release;
    return static_cast<HDC>(RegisterGdiObject(dc));
}

// Frees a surface DC whatever its release mode; memory DCs and unknown handles fail with
// ERROR_INVALID_HANDLE.
BOOL ReleaseSurfaceDC(HDC hdc) {
    auto dc = LookupDc(hdc);
    if (!dc || dc->m_type != DeviceContext::Type::eSurface) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    UnregisterGdiObject(hdc);
    return TRUE;
}

// Returns null for a handle that is not a DC or has no extension.
std::shared_ptr<DcExtension> GetDcExtension(HDC hdc) {
    auto dc = LookupGdiObjectAs<DeviceContext>(hdc);
    return dc ? dc->m_extension : nullptr;
}

BOOL WINAPI DeleteDC(HDC hdc) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    // DCs released by their owner must go through ReleaseSurfaceDC.
    if (dc->m_release == DcRelease::eByOwner) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    UnregisterGdiObject(hdc);
    return TRUE;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
    auto dc = LookupDc(hdc);
    if (!dc) return 0;
    const DeviceCaps& c = dc->m_caps;
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return c.technology;
    // The size in millimetres is res * 25.4 / dpi, done in integers as MulDiv(res, 254, dpi * 10).
    // For example, 1024 at 96 dpi gives 270.9, which rounds to 271. A zero dpi returns 0 instead
    // of dividing.
    case HORZSIZE: return c.logPixelsX ? MulDiv(c.horzRes, 254, c.logPixelsX * 10) : 0;
    case VERTSIZE: return c.logPixelsY ? MulDiv(c.vertRes, 254, c.logPixelsY * 10) : 0;
    case HORZRES: return c.horzRes;
    case VERTRES: return c.vertRes;
    case BITSPIXEL: return c.bitsPixel;
    case PLANES: return c.planes;
    // Depths of 8 bits or less report 2^bits colours (8 gives 256); deeper ones report -1.
    case NUMCOLORS: return c.bitsPixel > 8 ? -1 : 1 << c.bitsPixel;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX: return c.logPixelsX;
    case LOGPIXELSY: return c.logPixelsY;
    case PHYSICALWIDTH: return c.physicalWidth;
    case PHYSICALHEIGHT: return c.physicalHeight;
    case PHYSICALOFFSETX: return c.physicalOffsetX;
    case PHYSICALOFFSETY: return c.physicalOffsetY;
    default: return 0;
    }
}

// Pushes a full copy of the current state and returns the new depth, so the first save returns 1.
int WINAPI SaveDC(HDC hdc) {
    auto dc = LookupDc(hdc);
    if (!dc) return 0;
    dc->m_saved.push_back(dc->m_state);
    return static_cast<int>(dc->m_saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int saved) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    const int depth = static_cast<int>(dc->m_saved.size());
    // A negative value counts back from the top: at depth 2, -1 gives level 2 and -2 gives level
    // 1.
    const int level = saved < 0 ? depth + 1 + saved : saved;
    if (level < 1 || level > depth) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DeviceContext::State state = dc->m_saved[size_t(level - 1)];
    // Restoring a level drops that snapshot and every one above it.
    dc->m_saved.resize(size_t(level - 1));
    // A memory DC's bitmap cannot just be copied back, because ownership must stay consistent. It
    // goes through SelectBitmap, and whatever bitmap the DC ends up holding is kept in the
    // restored state.
    if (dc->m_type == DeviceContext::Type::eMemory) {
        // The saved bitmap comes back unless it was deleted or another DC took it meanwhile.
        auto& kept = state.bitmap;
        // SelectBitmap's result is not checked. If another DC now holds the bitmap, the current
        // one simply stays.
        if (kept.handle != dc->m_state.bitmap.handle && LookupGdiObject(kept.handle) == kept.object)
            SelectBitmap(*dc, kept.handle, kept.object);
        state.bitmap = dc->m_state.bitmap;
    }
    dc->m_state = std::move(state);
    return TRUE;
}

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    // The old origin is written out before it is overwritten.
    if (previous) *previous = dc->m_state.viewportOrg;
    dc->m_state.viewportOrg = POINT{x, y};
    return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT origin) {
    auto dc = LookupDc(hdc);
    if (!dc || !origin) return FALSE;
    *origin = dc->m_state.viewportOrg;
    return TRUE;
}

BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT previous) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->m_state.viewportOrg;
    dc->m_state.viewportOrg.x += dx;
    dc->m_state.viewportOrg.y += dy;
    return TRUE;
}

// Region results.
namespace {
// These values match Win32's ERROR, NULLREGION and SIMPLEREGION results.
constexpr int kRegionError = 0;
constexpr int kNullRegion = 1;
constexpr int kSimpleRegion = 2;
}  // namespace

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = LookupDc(hdc);
    if (!dc) return kRegionError;
    const POINT vp = dc->m_state.viewportOrg;
    // Logical coordinates are shifted into device space by the viewport origin. For example, with
    // origin (2,2), the rectangle (0,0,5,5) becomes (2,2,7,7).
    RECT r{left + vp.x, top + vp.y, right + vp.x, bottom + vp.y};
    // Intersecting with the existing clip means repeated calls only ever shrink it.
    if (dc->m_state.userClip) IntersectRect(&r, &r, &*dc->m_state.userClip);
    // Inverted input such as right < left collapses to an empty rectangle instead of being stored
    // inverted.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    dc->m_state.userClip = r;
    return IsRectEmpty(&r) ? kNullRegion : kSimpleRegion;
}

int WINAPI GetClipBox(HDC hdc, LPRECT rect) {
    auto dc = LookupDc(hdc);
    if (!dc || !rect) return kRegionError;
    RECT r = dc->ClipRect();
    // Moving back by the surface point of logical (0,0) puts the box in the caller's logical
    // coordinates.
    const POINT zero = dc->ToSurface(0, 0);
    OffsetRect(&r, -zero.x, -zero.y);
    *rect = r;
    return IsRectEmpty(&r) ? kNullRegion : kSimpleRegion;
}

// Returns the previous handle of the same kind. A DC handle, a bitmap on a non-memory DC, or a
// bitmap held by another DC fails with ERROR_INVALID_PARAMETER.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object) {
    auto dc = LookupDc(hdc);
    if (!dc) return nullptr;
    auto obj = LookupGdiObject(object);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto& s = dc->m_state;
    HGDIOBJ previous = nullptr;
    switch (obj->Kind()) {
    case GdiKind::eBrush:
        previous = s.brush.handle;
        s.brush = {object, std::static_pointer_cast<GdiBrush>(obj)};
        return previous;
    case GdiKind::ePen:
        previous = s.pen.handle;
        s.pen = {object, std::static_pointer_cast<GdiPen>(obj)};
        return previous;
    case GdiKind::eFont:
        previous = s.font.handle;
        s.font = {object, std::static_pointer_cast<GdiFont>(obj)};
        return previous;
    case GdiKind::eBitmap:
        // Only memory DCs hold bitmaps.
        if (dc->m_type != DeviceContext::Type::eMemory) break;
        previous = s.bitmap.handle;
        // The previous handle is read before SelectBitmap replaces the state.
        if (!SelectBitmap(*dc, object, std::static_pointer_cast<GdiBitmap>(obj))) break;
        return previous;
    case GdiKind::eDc:
        break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    auto obj = LookupGdiObject(object);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A stock object reports success while staying registered.
    if (IsStockGdiObject(object)) return TRUE;  // stock objects outlive every delete
    // DCs must be freed with DeleteDC.
    if (obj->Kind() == GdiKind::eDc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (obj->Kind() == GdiKind::eBitmap) {
        // A bitmap still selected into a DC can't go; pens, brushes and fonts
        // go at once and the DC keeps drawing with them until they are replaced.
        std::lock_guard lock(GdiMutex());
        // The selectedInto field is read under the same GdiMutex that SelectBitmap writes it
        // under.
        if (static_cast<GdiBitmap&>(*obj).m_selectedInto) {
            SetLastError(ERROR_BUSY);
            return FALSE;
        }
    }
    UnregisterGdiObject(object);
    return TRUE;
}

// The returned handle may already be deleted, as with a brush deleted while selected.
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    auto dc = LookupDc(hdc);
    if (!dc) return nullptr;
    switch (type) {
    case OBJ_PEN: return dc->m_state.pen.handle;
    case OBJ_BRUSH: return dc->m_state.brush.handle;
    case OBJ_FONT: return dc->m_state.font.handle;
    case OBJ_BITMAP: return dc->m_state.bitmap.handle;
    default: return nullptr;
    }
}

DWORD WINAPI GetObjectType(HGDIOBJ object) {
    auto obj = LookupGdiObject(object);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (obj->Kind()) {
    case GdiKind::eBitmap: return OBJ_BITMAP;
    case GdiKind::eBrush: return OBJ_BRUSH;
    case GdiKind::ePen: return OBJ_PEN;
    case GdiKind::eFont: return OBJ_FONT;
    case GdiKind::eDc:
        // Memory DCs report OBJ_MEMDC; surface DCs report OBJ_DC.
        return static_cast<DeviceContext&>(*obj).m_type == DeviceContext::Type::eMemory ? OBJ_MEMDC : OBJ_DC;
    }
    return 0;
}

namespace {

// A null buffer returns the full size. A size of zero or less returns 0. A short buffer receives
// only the leading bytes, and the byte count copied is returned.
template <class T>
int CopyOut(const T& value, int size, LPVOID out) {
    if (!out) return static_cast<int>(sizeof(T));
    if (size <= 0) return 0;
    const size_t n = std::min(sizeof(T), size_t(size));
    std::memcpy(out, &value, n);
    return static_cast<int>(n);
}

}  // namespace

int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID out) {
    auto obj = LookupGdiObject(object);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (obj->Kind()) {
    case GdiKind::eBitmap: {
        auto& b = static_cast<GdiBitmap&>(*obj);
        BITMAP bm{};
        bm.bmWidth = b.Width();
        bm.bmHeight = b.Height();
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(b.BitsPixel());
        // A DIB section fills a DIBSECTION when the buffer has room for one, and otherwise falls
        // back to a plain BITMAP.
        if (b.IsDibSection()) {
            bm.bmWidthBytes = static_cast<LONG>(Dib::RowBytes(b.Width(), b.BitsPixel()));
            bm.bmBits = b.DibBits();
            if (out && size >= static_cast<int>(sizeof(DIBSECTION))) {
                DIBSECTION ds{};
                ds.dsBm = bm;
                ds.dsBmih = b.DibHeader();
                return CopyOut(ds, size, out);
            }
        } else {
            // Device bitmap rows pad to 16 bits. For example, a 1-bit bitmap 10 pixels wide gives
            // ((10 + 15) / 16) * 2 = 2 bytes. bmBits stays null.
            bm.bmWidthBytes = ((b.Width() * b.BitsPixel() + 15) / 16) * 2;
        }
        return CopyOut(bm, size, out);
    }
    case GdiKind::eBrush: {
        auto& b = static_cast<GdiBrush&>(*obj);
        return CopyOut(LOGBRUSH{b.m_style, b.m_color, 0}, size, out);
    }
    case GdiKind::ePen: {
        auto& p = static_cast<GdiPen&>(*obj);
        return CopyOut(LOGPEN{UINT(p.m_style), POINT{p.m_width, 0}, p.m_color}, size, out);
    }
    case GdiKind::eFont:
        return CopyOut(static_cast<GdiFont&>(*obj).m_font, size, out);
    case GdiKind::eDc:
        // DCs have no object description, so they fail with ERROR_INVALID_HANDLE.
        break;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    // Masking to 0xFFFFFF drops the colour's high byte.
    return static_cast<HBRUSH>(RegisterGdiObject(std::make_shared<GdiBrush>(BS_SOLID, color & 0xFFFFFF)));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush) {
    // Only solid and null brushes can be made; lbHatch is ignored.
    if (!brush || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HBRUSH>(
        RegisterGdiObject(std::make_shared<GdiBrush>(brush->lbStyle, brush->lbColor & 0xFFFFFF)));
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HPEN>(
        RegisterGdiObject(std::make_shared<GdiPen>(style, std::max(width, 0), color & 0xFFFFFF)));
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LOGFONTW f = *font;
    // Forcing the last face character to NUL keeps the name terminated even when the caller filled
    // all LF_FACESIZE characters.
    f.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(RegisterGdiObject(std::make_shared<GdiFont>(f)));
}

HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName) {
    LOGFONTW f{};
    f.lfHeight = height;
    f.lfWidth = width;
    f.lfEscapement = escapement;
    f.lfOrientation = orientation;
    f.lfWeight = weight;
    // A nonzero flag becomes 1, and the other DWORD fields are truncated to BYTE.
    f.lfItalic = BYTE(italic != 0);
    f.lfUnderline = BYTE(underline != 0);
    f.lfStrikeOut = BYTE(strikeOut != 0);
    f.lfCharSet = BYTE(charSet);
    f.lfOutPrecision = BYTE(outPrecision);
    f.lfClipPrecision = BYTE(clipPrecision);
    f.lfQuality = BYTE(quality);
    f.lfPitchAndFamily = BYTE(pitchAndFamily);
    CopyWide(f.lfFaceName, LF_FACESIZE, WideView(faceName));
    return CreateFontIndirectW(&f);
}

namespace {

// A null bitmap from creation is treated as an allocation failure.
HBITMAP RegisterBitmap(std::shared_ptr<GdiBitmap> bitmap) {
    if (!bitmap) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return static_cast<HBITMAP>(RegisterGdiObject(std::move(bitmap)));
}

}  // namespace

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height) {
    auto dc = LookupDc(hdc);
    if (!dc) return nullptr;
    if (width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A zero width or height returns the shared, uncounted stock bitmap instead of creating one.
    // Otherwise the depth follows the DC's caps.
    if (width == 0 || height == 0) return Stock().defaultBitmap;
    return RegisterBitmap(GdiBitmap::Create(width, height, dc->m_caps.bitsPixel));
}

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    // Only one plane at 1, 24 or 32 bits per pixel is accepted.
    if (width < 0 || height < 0 || planes != 1 ||
        (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (width == 0 || height == 0) return Stock().defaultBitmap;
    auto bitmap = GdiBitmap::Create(width, height, static_cast<int>(bitsPerPixel));
    if (!bitmap) return RegisterBitmap(nullptr);
    if (bits) {
        // Device bitmap rows are top-down and padded to 16 bits; a set bit of a
        // monochrome bitmap is white.
        const auto* src = static_cast<const uint8_t*>(bits);
        // For example, width 3 at 24 bits gives ((72 + 15) / 16) * 2 = 10 bytes per row.
        const size_t rowBytes = ((size_t(width) * bitsPerPixel + 15) / 16) * 2;
        Surface& s = bitmap->Pixels();
        s.BeginRaw();
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = src + size_t(y) * rowBytes;
            uint32_t* out = s.Row(y);
            for (int x = 0; x < width; ++x) {
                if (bitsPerPixel == 1) {
                    // Pixels are packed most significant bit first. For example, pixel 9 is bit 6
                    // of byte 1.
                    out[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 0xFFFFFFu : 0;
                } else {
                    const uint8_t* p = row + size_t(x) * (bitsPerPixel / 8);
                    // p[2] goes to bits 16-23, p[1] to 8-15 and p[0] to 0-7; the fourth byte of
                    // 32-bit input is skipped.
                    out[x] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                }
            }
        }
        s.EndRaw();
    }
    return RegisterBitmap(std::move(bitmap));
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset) {
    (void)offset;
    // Clearing *bits first means every failure leaves it null.
    if (bits) *bits = nullptr;
    if (hdc && !LookupDc(hdc)) return nullptr;
    // Only DIB_RGB_COLORS is supported, and memory is never taken from a section handle; offset is
    // ignored.
    if (!info || usage != DIB_RGB_COLORS || section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bitmap = GdiBitmap::CreateDibSection(info->bmiHeader, bits);
    if (!bitmap) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HBITMAP>(RegisterGdiObject(std::move(bitmap)));
}

int WINAPI GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage) {
    if (!LookupDc(hdc)) return 0;
    auto b = LookupGdiObjectAs<GdiBitmap>(bitmap);
    if (!b || !info || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A null bits pointer is a format query. It fills the header with the bitmap's size at 32
    // bits, sets biSizeImage to RowBytes times height, and returns the height.
    if (!bits) {
        // Only the format is asked for: describe the bitmap as a 32-bit DIB.
        h.biWidth = b->Width();
        h.biHeight = b->Height();
        h.biPlanes = 1;
        h.biBitCount = 32;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(Dib::RowBytes(b->Width(), 32) * size_t(b->Height()));
        return b->Height();
    }
    // The width must match exactly; the height may be given with either sign.
    if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB || h.biWidth != b->Width() ||
        (h.biHeight != b->Height() && h.biHeight != -b->Height())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int height = b->Height();
    if (start >= UINT(height)) return 0;
    const UINT count = std::min<UINT>(lines, UINT(height) - start);
    const bool topDown = h.biHeight < 0;
    const size_t rowBytes = Dib::RowBytes(b->Width(), h.biBitCount);
    Surface& s = b->Pixels();
    s.BeginRaw();
    auto* out = static_cast<uint8_t*>(bits);
    for (UINT i = 0; i < count; ++i) {
        const UINT scan = start + i;
        const int row = topDown ? int(scan) : height - 1 - int(scan);
        Dib::PackRow(s.Row(row), b->Width(), h.biBitCount, out + size_t(i) * rowBytes);
    }
    return static_cast<int>(count);
}

// There is no batching to flush, so this always reports success.
BOOL WINAPI GdiFlush() { return TRUE; }

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    auto dc = LookupDc(hdc);
    if (!dc) return CLR_INVALID;
    // std::exchange stores the masked colour and returns the old one.
    return std::exchange(dc->m_state.bkColor, color & 0xFFFFFF);
}

COLORREF WINAPI GetBkColor(HDC hdc) {
    auto dc = LookupDc(hdc);
    return dc ? dc->m_state.bkColor : CLR_INVALID;
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    auto dc = LookupDc(hdc);
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->m_state.textColor, color & 0xFFFFFF);
}

COLORREF WINAPI GetTextColor(HDC hdc) {
    auto dc = LookupDc(hdc);
    return dc ? dc->m_state.textColor : CLR_INVALID;
}

int WINAPI SetBkMode(HDC hdc, int mode) {
    auto dc = LookupDc(hdc);
    if (!dc) return 0;
    // An invalid mode returns 0 and leaves the current mode unchanged.
    if (mode != TRANSPARENT && mode != OPAQUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return std::exchange(dc->m_state.bkMode, mode);
}

int WINAPI GetBkMode(HDC hdc) {
    auto dc = LookupDc(hdc);
    return dc ? dc->m_state.bkMode : 0;
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
    auto dc = LookupDc(hdc);
    if (!dc) return GDI_ERROR_UINT;
    return std::exchange(dc->m_state.textAlign, align);
}

UINT WINAPI GetTextAlign(HDC hdc) {
    auto dc = LookupDc(hdc);
    return dc ? dc->m_state.textAlign : GDI_ERROR_UINT;
}

int WINAPI SetStretchBltMode(HDC hdc, int mode) {
    auto dc = LookupDc(hdc);
    if (!dc) return 0;
    // Modes outside BLACKONWHITE..HALFTONE return 0 and change nothing.
    if (mode < BLACKONWHITE || mode > HALFTONE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return std::exchange(dc->m_state.stretchMode, mode);
}

int WINAPI GetStretchBltMode(HDC hdc) {
    auto dc = LookupDc(hdc);
    return dc ? dc->m_state.stretchMode : 0;
}

// Parses BMP bytes and copies each row into a new bitmap at screen depth. A parse failure sets
// ERROR_INVALID_DATA; a failed allocation sets ERROR_NOT_ENOUGH_MEMORY.
HBITMAP CreateBitmapFromBmp(std::span<const uint8_t> bytes) {
    auto dib = Dib::Parse(bytes);
    if (!dib) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto bitmap = GdiBitmap::Create(dib->Width(), dib->Height(), ScreenCaps().bitsPixel);
    if (!bitmap) return RegisterBitmap(nullptr);
    Surface& s = bitmap->Pixels();
    s.BeginRaw();
    for (int y = 0; y < dib->Height(); ++y) dib->ReadRow(y, 0, dib->Width(), s.Row(y));
    s.EndRaw();
    return RegisterBitmap(std::move(bitmap));
}

BOOL SaveDcToPng(HDC hdc, const std::filesystem::path& path) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    Surface* target = dc->Target();
    // A DC with no target surface, or a failed write, both report ERROR_WRITE_FAULT.
    if (!target || !target->SavePng(path, dc->DeviceRect())) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}

BOOL SaveBitmapToPng(HBITMAP bitmap, const std::filesystem::path& path) {
    auto b = LookupGdiObjectAs<GdiBitmap>(bitmap);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Surface& s = b->Pixels();
    // The whole bitmap is saved, using its own bounds.
    if (!s.SavePng(path, s.Bounds())) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}
