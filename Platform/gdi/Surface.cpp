// Pixel surfaces on cairo image surfaces.
#include "Platform/gdi/Surface.h"

#include <cairo.h>

#include <algorithm>

std::shared_ptr<Surface> Surface::Create(int width, int height) {
    // The product is taken in 64 bits so it cannot overflow int: 65536 by 65536 gives 2^32, which
    // is above kMaxPixels and is refused.
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxPixels) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    std::shared_ptr<Surface> surface(new Surface(s, width, height));
    // The new image is filled with white (0x00FFFFFF in this layout) through direct writes, placed
    // between BeginRaw and EndRaw.
    surface->BeginRaw();
    for (int y = 0; y < height; ++y) std::fill_n(surface->Row(y), width, 0x00FFFFFFu);
    surface->EndRaw();
    return surface;
}

std::shared_ptr<Surface> Surface::Wrap(uint32_t* pixels, int width, int height, int stride) {
    if (!pixels || width <= 0 || height <= 0 || int64_t(width) * height > kMaxPixels) return nullptr;
    // Only the stride that cairo computes for this width is accepted, so a buffer with any other
    // row padding is refused.
    if (stride != cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width)) return nullptr;
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, width,
                                            height, stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // There is no fill, so the caller's pixels stay as they are. The destructor releases only the
    // cairo surface, not the caller's buffer.
    return std::shared_ptr<Surface>(new Surface(s, width, height));
}

Surface::Surface(cairo_surface_t* surface, int width, int height)
    : m_surface(surface), m_width(width), m_height(height) {}

Surface::~Surface() { cairo_surface_destroy(m_surface); }

void Surface::BeginRaw() { cairo_surface_flush(m_surface); }

void Surface::EndRaw() { cairo_surface_mark_dirty(m_surface); }

uint32_t* Surface::Row(int y) {
    unsigned char* data = cairo_image_surface_get_data(m_surface);
    // There is no bounds check, so y must be in [0, Height()). The offset is computed in size_t so
    // that y times a large stride cannot overflow int.
    return reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(cairo_image_surface_get_stride(m_surface)));
}

const uint32_t* Surface::Row(int y) const {
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    return reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(cairo_image_surface_get_stride(m_surface)));
}

COLORREF Surface::GetPixelColor(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return CLR_INVALID;
    // The flush makes drawing that cairo still holds reach the buffer before the read; it goes
    // through the stored pointer, which is why a const method can call it.
    cairo_surface_flush(m_surface);
    // Red and blue trade places: pixel 0x00112233 becomes RGB(0x11, 0x22, 0x33), which is COLORREF
    // 0x00332211.
    return ColorFromPixel(Row(y)[x]);
}

bool Surface::SavePng(const std::filesystem::path& path, const RECT& area) {
    // The area is clipped to the surface: {-10, -10, 50, 50} on a 40 by 30 surface becomes {0, 0,
    // 40, 30}. An area wholly outside ends up with right <= left or bottom <= top and returns
    // false.
    RECT r{std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0), std::min<LONG>(area.right, m_width),
           std::min<LONG>(area.bottom, m_height)};
    if (r.right <= r.left || r.bottom <= r.top) return false;
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(out);
        return false;
    }
    cairo_surface_flush(m_surface);
    cairo_surface_flush(out);
    unsigned char* data = cairo_image_surface_get_data(out);
    const int stride = cairo_image_surface_get_stride(out);
    for (int y = 0; y < h; ++y) {
        const uint32_t* src = Row(r.top + y) + r.left;
        auto* dst = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        std::copy_n(src, w, dst);
    }
    // The rows were copied around cairo, so the new surface must be marked dirty before cairo
    // reads it to write the PNG.
    cairo_surface_mark_dirty(out);
    const bool ok = cairo_surface_write_to_png(out, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(out);
    return ok;
}
