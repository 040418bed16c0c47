// A pixel surface: a cairo RGB24 image surface (32 bits per pixel, 0x00RRGGBB
// in native order, rows top-down). Bitmaps and window backing stores are
// surfaces; device contexts draw on them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "Platform/gdi/GdiTypes.h"

using cairo_surface_t = struct _cairo_surface;

class Surface {
public:
    // A new white surface, or null when the size is not positive or too large.
    static std::shared_ptr<Surface> Create(int width, int height);
    // A surface over pixels owned by the caller, which must outlive it; the
    // rows are `stride` bytes apart and hold 0x00RRGGBB words.
    static std::shared_ptr<Surface> Wrap(uint32_t* pixels, int width, int height, int stride);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    RECT Bounds() const { return RECT{0, 0, m_width, m_height}; }
    cairo_surface_t* Cairo() const { return m_surface; }

    // Direct pixel access; call BeginRaw before and EndRaw after, so cairo's
    // own drawing and direct writes see each other.
    void BeginRaw();
    void EndRaw();
    uint32_t* Row(int y);
    const uint32_t* Row(int y) const;

    COLORREF GetPixelColor(int x, int y) const;

    bool SavePng(const std::filesystem::path& path, const RECT& area);

    // The largest surface made: 64 M pixels (256 MB).
    static constexpr int64_t kMaxPixels = int64_t(1) << 26;

private:
    Surface(cairo_surface_t* surface, int width, int height);
    cairo_surface_t* m_surface;
    int m_width;
    int m_height;
};

constexpr uint32_t PixelFromColor(COLORREF c) {
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
constexpr COLORREF ColorFromPixel(uint32_t p) { return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p)); }
