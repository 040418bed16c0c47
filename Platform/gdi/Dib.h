// A device-independent bitmap read in place: its header, colour table and
// pixel rows. Bytes from outside (BMP files, bitmap resources) go through the
// checked parsers; a header and bits handed to an API call are trusted for
// the size their header gives, as the Win32 calls do.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Platform/gdi/GdiTypes.h"

class Dib {
public:
    // A packed DIB: header, colour table (or bit masks), pixels.
    static std::optional<Dib> ParsePacked(std::span<const uint8_t> bytes);
    // A BMP file: file header, then a packed DIB whose pixels start at bfOffBits.
    static std::optional<Dib> ParseFile(std::span<const uint8_t> bytes);
    // Either of the above, told apart by the "BM" signature.
    static std::optional<Dib> Parse(std::span<const uint8_t> bytes);
    // An API caller's DIB: `lines` scan lines from `startScan` on (scan 0 is the
    // bottom row of a bottom-up DIB, the top row of a top-down one).
    static std::optional<Dib> FromInfo(const BITMAPINFO* info, const void* bits, UINT usage, UINT startScan,
                                       UINT lines);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool TopDown() const { return m_topDown; }
    int BitCount() const { return m_bitCount; }
    // Whether row `rowFromTop` is among the scan lines present.
    bool HasRow(int rowFromTop) const;
    // Unpacks `count` pixels of a present row from column `x` on to 0x00RRGGBB.
    void ReadRow(int rowFromTop, int x, int count, uint32_t* out) const;
    // The same as 0xAARRGGBB: a 32-bit DIB's fourth byte is its alpha (when
    // the colour masks leave it free); every other DIB is opaque.
    void ReadRowWithAlpha(int rowFromTop, int x, int count, uint32_t* out) const;

    // Bytes per stored row: rows are padded to 4 bytes.
    static size_t RowBytes(int width, int bitCount);
    // Packs 0x00RRGGBB pixels into a 24- or 32-bit DIB row (B, G, R[, 0]).
    static void PackRow(const uint32_t* pixels, int width, int bitCount, uint8_t* out);

    // The largest DIB read, in pixels, matching the largest surface.
    static constexpr int kMaxDimension = 32767;

private:
    static std::optional<Dib> FromHeader(std::span<const uint8_t> header, size_t headerAvailable,
                                         const uint8_t* bits, size_t bitsAvailable, bool checked, UINT startScan,
                                         UINT lines);
    uint32_t Decode(const uint8_t* row, int x) const;

    int m_width = 0;
    int m_height = 0;
    bool m_topDown = false;
    int m_bitCount = 0;
    size_t m_rowBytes = 0;
    std::vector<uint32_t> m_palette;  // 0x00RRGGBB
    uint32_t m_masks[3] = {0, 0, 0};  // red, green, blue for 16 and 32 bits
    int m_shifts[3] = {0, 0, 0};
    int m_widths[3] = {0, 0, 0};
    const uint8_t* m_bits = nullptr;
    UINT m_firstScan = 0;
    UINT m_scanCount = 0;
};
