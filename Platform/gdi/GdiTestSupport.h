// Test fixtures for drawing: a memory DC over a white bitmap, and probes that
// find where a colour landed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "Platform/gdi/Gdi.h"

// TestCanvas owns a memory DC with its own bitmap selected into it, painted white at construction.
// The destructor puts the DC's original object back before deleting the bitmap and the DC. Copying
// is deleted so that each handle is freed exactly once.
class TestCanvas {
public:
    TestCanvas(int width, int height, HDC reference = nullptr)
        : m_dc(CreateCompatibleDC(reference)), m_width(width), m_height(height) {
        // The bitmap is made from a temporary DC that is deleted straight away. The reference
        // argument only affects m_dc itself.
        HDC screen = CreateCompatibleDC(nullptr);
        m_bitmap = CreateCompatibleBitmap(screen, width, height);
        DeleteDC(screen);
        // The object that SelectObject displaced is kept so the destructor can reselect it.
        m_old = SelectObject(m_dc, m_bitmap);
        RECT all{0, 0, width, height};
        // A known white background lets the probes below count only pixels that drawing changed.
        FillRect(m_dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~TestCanvas() {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    TestCanvas(const TestCanvas&) = delete;
    TestCanvas& operator=(const TestCanvas&) = delete;

    HDC dc() const { return m_dc; }
    HBITMAP bitmap() const { return m_bitmap; }
    // At reads through GetPixel, so x and y are in the DC's logical coordinates.
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }

    // The smallest rectangle holding every pixel of `color`, or nullopt.
    std::optional<RECT> InkBox(COLORREF color) const {
        std::optional<RECT> box;
        // Scans every pixel with one GetPixel call each: width × height calls per probe.
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                if (GetPixel(m_dc, x, y) != color) continue;
                // The first match seeds a one-pixel box. Right and bottom are exclusive, so a
                // single hit at (3,4) yields {3,4,4,5}.
                if (!box) box = RECT{x, y, x + 1, y + 1};
                box->left = std::min<LONG>(box->left, x);
                box->top = std::min<LONG>(box->top, y);
                box->right = std::max<LONG>(box->right, x + 1);
                box->bottom = std::max<LONG>(box->bottom, y + 1);
            }
        return box;
    }
    size_t Count(COLORREF color) const {
        size_t n = 0;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) n += GetPixel(m_dc, x, y) == color;
        return n;
    }

private:
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
    int m_width;
    int m_height;
};

// A packed DIB in memory: header, colour table, pixel rows.
inline std::vector<uint8_t> MakePackedDib(int width, int height, int bitCount, const std::vector<RGBQUAD>& table,
                                          const std::vector<uint8_t>& pixels, DWORD compression = BI_RGB,
                                          DWORD clrUsed = 0) {
    BITMAPINFOHEADER h{};
    // biSize comes from sizeof, so a reader finds the colour table directly after the header.
    h.biSize = sizeof(h);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biCompression = compression;
    h.biClrUsed = clrUsed;
    // The layout follows the vectors' sizes and ignores clrUsed and compression. A caller can
    // therefore build a header whose fields disagree with the bytes that follow.
    const size_t tableBytes = table.size() * sizeof(RGBQUAD);
    // The layout is header, then table, then pixels, with no padding in between. Any row padding
    // must already be in `pixels`.
    std::vector<uint8_t> out(sizeof(h) + tableBytes + pixels.size());
    std::memcpy(out.data(), &h, sizeof(h));
    // The copies are skipped for empty vectors, whose data() may be null.
    if (tableBytes) std::memcpy(out.data() + sizeof(h), table.data(), tableBytes);
    if (!pixels.empty()) std::memcpy(out.data() + sizeof(h) + tableBytes, pixels.data(), pixels.size());
    return out;
}
