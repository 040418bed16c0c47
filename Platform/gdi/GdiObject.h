// GDI objects behind HGDIOBJ handles: bitmaps, brushes, pens, fonts and device
// contexts share one process-wide table, so a stale or forged handle is
// refused, and so leak tests can count what is alive.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "Platform/gdi/GdiTypes.h"
#include "Platform/gdi/Surface.h"

enum class GdiKind { eBitmap, eBrush, ePen, eFont, eDc };

class GdiObject {
public:
    virtual ~GdiObject() = default;
    virtual GdiKind Kind() const = 0;
};

class DeviceContext;

class GdiBitmap final : public GdiObject {
public:
    // A device bitmap of the given size, white; null when the size is refused.
    static std::shared_ptr<GdiBitmap> Create(int width, int height, int bitsPixel);
    // A DIB section: pixels in memory laid out as `header` says (24 or 32 bits,
    // bottom-up or top-down), reachable by the caller through `bits`.
    static std::shared_ptr<GdiBitmap> CreateDibSection(const BITMAPINFOHEADER& header, void** bits);

    GdiKind Kind() const override { return GdiKind::eBitmap; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int BitsPixel() const { return m_bitsPixel; }
    bool IsDibSection() const { return m_dibHeader.biSize != 0; }
    const BITMAPINFOHEADER& DibHeader() const { return m_dibHeader; }
    void* DibBits() const { return m_dibBits; }

    // The pixels for drawing. For a DIB section whose memory layout is not the
    // surface's own, the caller's writes to the bits are taken in first, and
    // WroteSurface copies the surface's changes back out.
    Surface& Pixels();
    void WroteSurface();

    // The DC this bitmap is selected into (a bitmap is in at most one); guarded by GdiMutex.
    DeviceContext* m_selectedInto = nullptr;

private:
    GdiBitmap(int width, int height, int bitsPixel) : m_width(width), m_height(height), m_bitsPixel(bitsPixel) {}
    void DibToSurface();
    void SurfaceToDib();

    int m_width;
    int m_height;
    int m_bitsPixel;
    std::shared_ptr<Surface> m_surface;
    BITMAPINFOHEADER m_dibHeader{};
    void* m_dibBits = nullptr;
    std::unique_ptr<uint8_t[]> m_dibMemory;
    bool m_dibIsSurface = false;  // 32-bit top-down: the surface is the DIB memory
};

class GdiBrush final : public GdiObject {
public:
    GdiBrush(UINT style, COLORREF color) : m_style(style), m_color(color) {}
    GdiKind Kind() const override { return GdiKind::eBrush; }
    bool IsNull() const { return m_style == BS_NULL; }
    UINT m_style;
    COLORREF m_color;
};

class GdiPen final : public GdiObject {
public:
    GdiPen(int style, int width, COLORREF color) : m_style(style), m_width(width), m_color(color) {}
    GdiKind Kind() const override { return GdiKind::ePen; }
    bool IsNull() const { return m_style == PS_NULL; }
    int m_style;
    int m_width;
    COLORREF m_color;
};

class GdiFont final : public GdiObject {
public:
    explicit GdiFont(const LOGFONTW& font) : m_font(font) {}
    GdiKind Kind() const override { return GdiKind::eFont; }
    LOGFONTW m_font;
};

enum class GdiLifetime { eDeletable, eStock };

// Registers an object; the handle is never null and never reused.
HGDIOBJ RegisterGdiObject(std::shared_ptr<GdiObject> object, GdiLifetime lifetime = GdiLifetime::eDeletable);
std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> LookupGdiObjectAs(HGDIOBJ handle) {
    return std::dynamic_pointer_cast<T>(LookupGdiObject(handle));
}
bool IsStockGdiObject(HGDIOBJ handle);
// Drops the handle (stock objects stay); the object lives on while a DC holds it.
std::shared_ptr<GdiObject> UnregisterGdiObject(HGDIOBJ handle);

// Guards bitmap selection across DCs.
std::mutex& GdiMutex();
