// Reading the printer's received stream back.
#include "Machine/tool/ReceivedStream.h"

#include <algorithm>
#include <cstring>

#include "Platform/gdi/Gdi.h"
#include "Windows/RenderPlugin/JobStreamWire.h"

namespace {

// Suffix for parse errors: At(12) gives " at byte 12".
std::string At(size_t offset) { return " at byte " + std::to_string(offset); }

}  // namespace

// Each pass of the loop consumes either one end-of-document block of kRecord bytes or one whole
// copy: a page header, then three plane headers each followed by planeBytes bytes. Empty input
// yields a stream with no copies and no error.
std::optional<ReceivedStream> ParseReceivedStream(std::span<const uint8_t> bytes, std::string& error) {
    constexpr size_t kRecord = JobStream::kRecordSize;
    ReceivedStream stream;
    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < kRecord) {
            error = "a record cut short" + At(at);
            return std::nullopt;
        }
        const uint8_t* record = bytes.data() + at;
        // The end-of-document block is matched whole before the page-header checks, so it is
        // counted rather than refused as a bad header.
        if (std::memcmp(record, kEndDocBlock.data(), kRecord) == 0) {
            ++stream.endDocBlocks;
            at += kRecord;
            continue;
        }
        const bool restZero = std::all_of(record + 4, record + kRecord, [](uint8_t b) { return b == 0; });
        // A size mode for which PlaneBytesForSizeMode gives 0 is refused like a wrong tag. The
        // test's size mode 7 fails this way.
        const uint32_t planeBytes = JobStream::PlaneBytesForSizeMode(record[3]);
        if (record[0] != JobStream::kRecordTag || record[1] != JobStream::kPageHeaderKind || record[2] != 0 ||
            !restZero || planeBytes == 0) {
            error = "no page header" + At(at);
            return std::nullopt;
        }
        ReceivedCopy copy;
        copy.sizeMode = record[3];
        // Mode 0 gives a 1248 x 1856 page. Every other accepted mode gives 1100 x 1635.
        copy.width = copy.sizeMode == 0 ? 1248 : 1100;
        copy.height = copy.sizeMode == 0 ? 1856 : 1635;
        at += kRecord;
        for (uint8_t plane = 0; plane < 3; ++plane) {
            if (bytes.size() - at < kRecord) {
                error = "a plane header cut short" + At(at);
                return std::nullopt;
            }
            const uint8_t* h = bytes.data() + at;
            uint32_t size = 0;
            // The plane size sits in bytes 4 to 7 and is copied in host byte order. Byte 2 must
            // equal the loop's plane index, so planes must come in the order 0, 1, 2. The size
            // must match the page's mode.
            std::memcpy(&size, h + 4, 4);
            const bool tailZero = h[3] == 0 && h[8] == 0 && h[9] == 0 && h[10] == 0 && h[11] == 0;
            if (h[0] != JobStream::kRecordTag || h[1] != JobStream::kPlaneHeaderKind || h[2] != plane || !tailZero ||
                size != planeBytes) {
                error = "plane header " + std::to_string(plane) + " expected" + At(at);
                return std::nullopt;
            }
            at += kRecord;
            // The remaining length is checked before the plane is copied, so a truncated stream
            // reports the plane that is short rather than reading past the end.
            if (bytes.size() - at < planeBytes) {
                error = "plane " + std::to_string(plane) + " cut short" + At(at);
                return std::nullopt;
            }
            copy.planes[plane].assign(bytes.begin() + static_cast<ptrdiff_t>(at),
                                      bytes.begin() + static_cast<ptrdiff_t>(at + planeBytes));
            at += planeBytes;
        }
        stream.copies.push_back(std::move(copy));
    }
    return stream;
}

std::vector<uint8_t> CopyPicture(const ReceivedCopy& copy, CopyView view) {
    // A plane of any other length than width × height makes the copy unpicturable, and the result
    // is empty.
    const size_t pixels = size_t(copy.width) * size_t(copy.height);
    for (const auto& p : copy.planes)
        if (p.size() != pixels) return {};
    // 32-bit pixels, blue first, rows from the top: what CreateBitmap takes.
    // A page the driver turned by 180 degrees reads upright once turned
    // back: its last dot is the sheet's first.
    std::vector<uint8_t> bits(pixels * 4);
    const bool turnBack = view == CopyView::eOnPaperTurned180;
    for (size_t i = 0; i < pixels; ++i) {
        // The turned view reads the planes backwards, which reverses both the row order and the
        // dots within each row. For a 3 × 2 page, picture dot 0 comes from plane dot 5.
        const size_t from = turnBack ? pixels - 1 - i : i;
        // Each channel is white minus its ink. Yellow (plane 2) drives blue, so a yellow of 200
        // gives blue 55.
        bits[i * 4 + 0] = static_cast<uint8_t>(255 - copy.planes[2][from]);
        bits[i * 4 + 1] = static_cast<uint8_t>(255 - copy.planes[1][from]);
        bits[i * 4 + 2] = static_cast<uint8_t>(255 - copy.planes[0][from]);
        bits[i * 4 + 3] = 0;
    }
    return bits;
}

bool SaveCopyAsPng(const ReceivedCopy& copy, const std::filesystem::path& png, CopyView view) {
    const std::vector<uint8_t> bits = CopyPicture(copy, view);
    if (bits.empty()) return false;
    // One plane at 32 bits per pixel, built from the BGRX bytes that CopyPicture produced.
    HBITMAP bitmap = CreateBitmap(copy.width, copy.height, 1, 32, bits.data());
    if (!bitmap) return false;
    std::error_code ec;
    // Errors from creating the folder go into `ec` and are not checked; the result depends only on
    // SaveBitmapToPng.
    std::filesystem::create_directories(png.parent_path(), ec);
    const BOOL saved = SaveBitmapToPng(bitmap, png);
    // The bitmap is deleted whether or not saving succeeded.
    DeleteObject(bitmap);
    return saved != FALSE;
}
