// Reading device-independent bitmaps.
#include "Platform/gdi/Dib.h"

#include <bit>
#include <cstring>

namespace {

// Caps width times height; the per-dimension limit alone would let 32767 x 32767 through.
constexpr int64_t kMaxPixels = int64_t(1) << 26;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kFileHeaderSize = 14;

// The test is written as size - at so that at + 4 cannot overflow; any read reaching past the end
// gives nullopt.
std::optional<uint32_t> ReadLe32(std::span<const uint8_t> b, size_t at) {
    if (at > b.size() || b.size() - at < 4) return std::nullopt;
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

std::optional<uint16_t> ReadLe16(std::span<const uint8_t> b, size_t at) {
    if (at > b.size() || b.size() - at < 2) return std::nullopt;
    return uint16_t(b[at] | (b[at + 1] << 8));
}

// The layout a header describes, before any pixel is looked at.
struct Layout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    DWORD compression = BI_RGB;
    size_t headerSize = 0;
    size_t maskBytes = 0;     // bit masks stored after a 40-byte header
    size_t tableEntries = 0;  // colour table entries stored
    uint32_t masks[3] = {0, 0, 0};
    size_t TableOffset() const { return headerSize + maskBytes; }
    size_t PixelOffset() const { return headerSize + maskBytes + tableEntries * 4; }
};

// Reads the header fields from `h`, which holds at least the header itself.
std::optional<Layout> ReadLayout(std::span<const uint8_t> h) {
    Layout l;
    auto size = ReadLe32(h, 0);
    // The size must be at least the 40-byte info header, at most 1024 and within `h`, so the
    // unchecked dereferences below, at offsets up to 35, stay inside `h`.
    if (!size || *size < kInfoHeaderSize || *size > 1024 || *size > h.size()) return std::nullopt;
    l.headerSize = *size;
    const auto width = static_cast<int32_t>(*ReadLe32(h, 4));
    const auto height = static_cast<int32_t>(*ReadLe32(h, 8));
    const uint16_t planes = *ReadLe16(h, 12);
    const uint16_t bitCount = *ReadLe16(h, 14);
    l.compression = *ReadLe32(h, 16);
    const uint32_t clrUsed = *ReadLe32(h, 32);
    // A negative height marks a top-down DIB: -2 gives height 2 with topDown set. Zero and
    // out-of-range values in either sign are refused.
    if (planes != 1 || width <= 0 || width > Dib::kMaxDimension || height == 0) return std::nullopt;
    if (height < -Dib::kMaxDimension || height > Dib::kMaxDimension) return std::nullopt;
    l.width = width;
    l.height = height < 0 ? -height : height;
    l.topDown = height < 0;
    // Computed in 64 bits; two dimensions that each pass the limit can still overflow int.
    if (int64_t(l.width) * l.height > kMaxPixels) return std::nullopt;
    l.bitCount = bitCount;
    switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return std::nullopt;
    }
    if (l.compression == BI_BITFIELDS) {
        if (bitCount != 16 && bitCount != 32) return std::nullopt;
        // A header of 52 or more bytes holds the three masks at bytes 40 to 51; a 40-byte header
        // is followed by 12 mask bytes, which FromHeader reads later.
        if (l.headerSize >= 52) {
            for (int i = 0; i < 3; ++i) l.masks[i] = *ReadLe32(h, 40 + 4 * size_t(i));
        } else {
            l.maskBytes = 12;
        }
    } else if (l.compression == BI_RGB) {
        // BI_RGB implies fixed masks: 5-5-5 for 16 bits, and 8-8-8 with the top byte free for 32
        // bits.
        if (bitCount == 16) {
            l.masks[0] = 0x7C00; l.masks[1] = 0x03E0; l.masks[2] = 0x001F;
        } else if (bitCount == 32) {
            l.masks[0] = 0xFF0000; l.masks[1] = 0xFF00; l.masks[2] = 0xFF;
        }
    } else {
        return std::nullopt;  // run-length and embedded JPEG/PNG bitmaps are not read
    }
    // An indexed DIB with clrUsed 0 stores the full table: 8 bits give 256 entries, so pixels
    // start at 40 + 1024 = 1064.
    if (bitCount <= 8) {
        const uint32_t max = 1u << bitCount;
        if (clrUsed > max) return std::nullopt;
        l.tableEntries = clrUsed ? clrUsed : max;
    } else {
        // A colour table beside true-colour pixels is only a display hint; it is skipped.
        if (clrUsed > 65536) return std::nullopt;
        l.tableEntries = clrUsed;
    }
    return l;
}

// For 0x07E0 MaskShift gives 5, and MaskWidth counts the set bits of 0x3F, giving 6.
int MaskShift(uint32_t mask) { return mask ? std::countr_zero(mask) : 0; }
int MaskWidth(uint32_t mask) { return mask ? std::popcount(mask >> MaskShift(mask)) : 0; }

}  // namespace

// Rounds the bit count up to a multiple of 32: width 3 at 24 bits is 72 bits, giving 96 bits or 12
// bytes.
size_t Dib::RowBytes(int width, int bitCount) {
    return ((size_t(width) * size_t(bitCount) + 31) / 32) * 4;
}

std::optional<Dib> Dib::FromHeader(std::span<const uint8_t> header, size_t headerAvailable, const uint8_t* bits,
                                   size_t bitsAvailable, bool checked, UINT startScan, UINT lines) {
    // headerAvailable can be smaller than the span: the parsers pass only the bytes that lie
    // before the pixels.
    auto layout = ReadLayout(header.first(std::min(header.size(), headerAvailable)));
    if (!layout) return std::nullopt;
    Dib d;
    d.m_width = layout->width;
    d.m_height = layout->height;
    d.m_topDown = layout->topDown;
    d.m_bitCount = layout->bitCount;
    d.m_rowBytes = RowBytes(d.m_width, d.m_bitCount);

    if (layout->maskBytes) {
        // Only a 40-byte BI_BITFIELDS header sets maskBytes; checked callers must actually hold
        // the 12 mask bytes after it.
        if (checked && headerAvailable < layout->TableOffset()) return std::nullopt;
        for (int i = 0; i < 3; ++i) {
            uint32_t v;
            std::memcpy(&v, header.data() + layout->headerSize + 4 * size_t(i), 4);
            layout->masks[i] = v;  // little-endian host
        }
    }
    for (int i = 0; i < 3; ++i) {
        d.m_masks[i] = layout->masks[i];
        d.m_shifts[i] = MaskShift(layout->masks[i]);
        d.m_widths[i] = MaskWidth(layout->masks[i]);
    }
    if (d.m_bitCount <= 8) {
        if (checked && headerAvailable < layout->PixelOffset()) return std::nullopt;
        // The table is stored as blue, green, red, reserved, and is converted here to 0x00RRGGBB.
        d.m_palette.resize(size_t(1) << d.m_bitCount, 0);  // indices past the table are black
        const uint8_t* table = header.data() + layout->TableOffset();
        for (size_t i = 0; i < layout->tableEntries; ++i) {
            const uint8_t* q = table + 4 * i;  // blue, green, red, reserved
            d.m_palette[i] = (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
        }
    }

    if (startScan >= UINT(d.m_height)) return std::nullopt;
    d.m_firstScan = startScan;
    d.m_scanCount = std::min<UINT>(lines, UINT(d.m_height) - startScan);
    // Only the checked parsers measure the bits; FromInfo passes SIZE_MAX with checking off.
    if (checked && d.m_rowBytes * d.m_scanCount > bitsAvailable) return std::nullopt;
    d.m_bits = bits;
    return d;
}

std::optional<Dib> Dib::ParsePacked(std::span<const uint8_t> bytes) {
    auto layout = ReadLayout(bytes);
    if (!layout) return std::nullopt;
    // Pixels follow the header, masks and table directly, so FromHeader is given the header bytes
    // up to that offset and every scan line.
    const size_t offset = layout->PixelOffset();
    if (offset > bytes.size()) return std::nullopt;
    return FromHeader(bytes, offset, bytes.data() + offset, bytes.size() - offset, true, 0,
                      UINT(layout->height));
}

std::optional<Dib> Dib::ParseFile(std::span<const uint8_t> bytes) {
    // Reading bfOffBits at byte 10 needs at least 14 bytes, so the info header subspan at 14 is in
    // range whenever this check passes.
    auto type = ReadLe16(bytes, 0);
    auto offBits = ReadLe32(bytes, 10);
    if (!type || *type != kBitmapFileType || !offBits) return std::nullopt;
    auto info = bytes.subspan(kFileHeaderSize);
    auto layout = ReadLayout(info);
    if (!layout) return std::nullopt;
    // Some writers leave bfOffBits at 0; the pixels then follow the colour table.
    size_t offset = *offBits ? *offBits : kFileHeaderSize + layout->PixelOffset();
    // An explicit offset may leave a gap after the table, but it may not point into the headers or
    // past the end.
    if (offset < kFileHeaderSize + layout->PixelOffset() || offset > bytes.size()) return std::nullopt;
    return FromHeader(info, offset - kFileHeaderSize, bytes.data() + offset, bytes.size() - offset, true, 0,
                      UINT(layout->height));
}

std::optional<Dib> Dib::Parse(std::span<const uint8_t> bytes) {
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return ParseFile(bytes);
    return ParsePacked(bytes);
}

std::optional<Dib> Dib::FromInfo(const BITMAPINFO* info, const void* bits, UINT usage, UINT startScan, UINT lines) {
    // Only DIB_RGB_COLORS is accepted, so a palette-index usage is refused before the header is
    // read.
    if (!info || !bits || usage != DIB_RGB_COLORS) return std::nullopt;
    const auto* base = reinterpret_cast<const uint8_t*>(info);
    const DWORD size = info->bmiHeader.biSize;
    if (size < kInfoHeaderSize || size > 1024) return std::nullopt;
    // The caller's header is trusted to hold its header, masks and colour table.
    auto layout = ReadLayout(std::span<const uint8_t>(base, size));
    if (!layout) return std::nullopt;
    // The pixels get no length check; their size follows from the header alone.
    return FromHeader(std::span<const uint8_t>(base, layout->PixelOffset()), layout->PixelOffset(),
                      static_cast<const uint8_t*>(bits), SIZE_MAX, false, startScan, lines);
}

bool Dib::HasRow(int rowFromTop) const {
    if (rowFromTop < 0 || rowFromTop >= m_height) return false;
    // Converts a row counted from the top into a scan line: in a bottom-up DIB of height 2, row 0
    // is scan 1.
    const UINT scan = m_topDown ? UINT(rowFromTop) : UINT(m_height - 1 - rowFromTop);
    return scan >= m_firstScan && scan < m_firstScan + m_scanCount;
}

uint32_t Dib::Decode(const uint8_t* row, int x) const {
    switch (m_bitCount) {
    // 1-bit pixels are packed most significant bit first: pixel 1 of byte 0x40 is bit 6, index 1.
    // 4-bit pixels take the high nibble first.
    case 1: return m_palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
    case 4: return m_palette[(x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4)];
    case 8: return m_palette[row[x]];
    case 24: {
        const uint8_t* p = row + 3 * size_t(x);
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    default: break;
    }
    uint32_t v;
    if (m_bitCount == 16) {
        v = uint32_t(row[2 * size_t(x)]) | (uint32_t(row[2 * size_t(x) + 1]) << 8);
    } else {
        const uint8_t* p = row + 4 * size_t(x);
        v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        uint32_t c = 0;
        if (m_masks[i]) {
            c = (v & m_masks[i]) >> m_shifts[i];
            const int w = m_widths[i];
            // Channels of 8 bits or more keep their top 8 bits; narrower ones are scaled to
            // 0..255: 5-bit 31 gives 255, and 6-bit 32 gives 32*255/63 = 129.
            c = w >= 8 ? c >> (w - 8) : (c * 255) / ((1u << w) - 1);
        }
        // Channel 0 lands in bits 16..23, channel 1 in 8..15 and channel 2 in 0..7, giving
        // 0x00RRGGBB.
        out |= (c & 0xFF) << (16 - 8 * i);
    }
    return out;
}

void Dib::ReadRow(int rowFromTop, int x, int count, uint32_t* out) const {
    const UINT scan = m_topDown ? UINT(rowFromTop) : UINT(m_height - 1 - rowFromTop);
    // There is no check here: the row must pass HasRow, otherwise the offset falls outside the
    // bits supplied.
    const uint8_t* row = m_bits + size_t(scan - m_firstScan) * m_rowBytes;
    for (int i = 0; i < count; ++i) out[i] = Decode(row, x + i);
}

void Dib::ReadRowWithAlpha(int rowFromTop, int x, int count, uint32_t* out) const {
    ReadRow(rowFromTop, x, count, out);
    // With BI_RGB 32-bit masks the top byte is free, so the fourth byte becomes alpha; masks that
    // use the top byte make every pixel opaque.
    const bool hasAlpha = m_bitCount == 32 && ((m_masks[0] | m_masks[1] | m_masks[2]) & 0xFF000000u) == 0;
    if (!hasAlpha) {
        for (int i = 0; i < count; ++i) out[i] |= 0xFF000000u;
        return;
    }
    const UINT scan = m_topDown ? UINT(rowFromTop) : UINT(m_height - 1 - rowFromTop);
    const uint8_t* row = m_bits + size_t(scan - m_firstScan) * m_rowBytes;
    for (int i = 0; i < count; ++i) out[i] |= uint32_t(row[4 * size_t(x + i) + 3]) << 24;
}

// Writes RowBytes(width, bitCount) bytes, padding zeroed, so `out` must hold a whole padded row.
// Any bitCount other than 32 packs 3 bytes per pixel.
void Dib::PackRow(const uint32_t* pixels, int width, int bitCount, uint8_t* out) {
    const size_t step = bitCount == 32 ? 4 : 3;
    for (int x = 0; x < width; ++x) {
        const uint32_t p = pixels[x];
        uint8_t* q = out + step * size_t(x);
        q[0] = uint8_t(p);
        q[1] = uint8_t(p >> 8);
        q[2] = uint8_t(p >> 16);
        if (step == 4) q[3] = 0;
    }
    const size_t used = step * size_t(width);
    const size_t padded = RowBytes(width, bitCount);
    if (padded > used) std::memset(out + used, 0, padded - used);
}
