// FreeImage behind the camera's picture facts and thumbnails.
#include "Machine/devices/camera/Thumbnailer.h"

#include <FreeImage.h>

#include <memory>

namespace Camera {

namespace {

// Deleters, so that every early return below frees what FreeImage allocated.
struct MemoryCloser {
    void operator()(FIMEMORY* m) const { FreeImage_CloseMemory(m); }
};
struct BitmapUnloader {
    void operator()(FIBITMAP* b) const { FreeImage_Unload(b); }
};
using Memory = std::unique_ptr<FIMEMORY, MemoryCloser>;
using Bitmap = std::unique_ptr<FIBITMAP, BitmapUnloader>;

// FreeImage reads from memory it is handed as writable; it does not write it.
Memory OpenMemory(std::span<const uint8_t> bytes) {
    return Memory(FreeImage_OpenMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())));
}

// Converts to 24-bit RGB first, the form the JPEG saver takes, then encodes at quality 85 into a
// memory stream.
std::optional<std::vector<uint8_t>> SaveJpeg(FIBITMAP* bitmap) {
    Bitmap rgb(FreeImage_ConvertTo24Bits(bitmap));
    if (!rgb) return std::nullopt;
    Memory out(FreeImage_OpenMemory());
    if (!out || !FreeImage_SaveToMemory(FIF_JPEG, rgb.get(), out.get(), 85)) return std::nullopt;
    BYTE* data = nullptr;
    DWORD size = 0;
    // The acquired bytes belong to `out`, which is closed on return, so they are copied out first.
    if (!FreeImage_AcquireMemory(out.get(), &data, &size)) return std::nullopt;
    return std::vector<uint8_t>(data, data + size);
}

}  // namespace

std::optional<ImageFacts> ProbeImage(std::span<const uint8_t> bytes) {
    // Empty input is refused before FreeImage sees it.
    if (bytes.empty()) return std::nullopt;
    Memory memory = OpenMemory(bytes);
    if (!memory) return std::nullopt;
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory.get(), 0);
    if (format == FIF_UNKNOWN) return std::nullopt;
    // Where the format allows it, only the header is loaded; width, height and bits per pixel need
    // no pixels.
    const int flags = FreeImage_FIFSupportsNoPixels(format) ? FIF_LOAD_NOPIXELS : 0;
    Bitmap bitmap(FreeImage_LoadFromMemory(format, memory.get(), flags));
    if (!bitmap) return std::nullopt;
    return ImageFacts{FreeImage_GetWidth(bitmap.get()), FreeImage_GetHeight(bitmap.get()),
                      FreeImage_GetBPP(bitmap.get())};
}

std::optional<Thumbnail> MakeThumbnail(std::span<const uint8_t> bytes, uint32_t maxSide) {
    // A maxSide of 0 could hold no picture, so it is refused.
    if (bytes.empty() || maxSide == 0) return std::nullopt;
    Memory memory = OpenMemory(bytes);
    if (!memory) return std::nullopt;
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory.get(), 0);
    if (format == FIF_UNKNOWN) return std::nullopt;
    // A JPEG decodes straight to about the size asked for, not to full size.
    const int flags = format == FIF_JPEG ? static_cast<int>(maxSide << 16) : 0;
    Bitmap picture(FreeImage_LoadFromMemory(format, memory.get(), flags));
    if (!picture) return std::nullopt;
    // Scales the picture so that its longer side is maxSide and keeps the aspect ratio: 4000×3000
    // with maxSide 160 gives 160×120. TRUE first converts pixel types that are not standard.
    Bitmap small(FreeImage_MakeThumbnail(picture.get(), static_cast<int>(maxSide), TRUE));
    if (!small) return std::nullopt;
    auto jpeg = SaveJpeg(small.get());
    if (!jpeg) return std::nullopt;
    // The reported size is that of the scaled bitmap that was encoded.
    return Thumbnail{std::move(*jpeg), FreeImage_GetWidth(small.get()), FreeImage_GetHeight(small.get())};
}

// A synthetic picture for tests: red rises across the picture, green rises down it, and blue mixes
// the seed with x XOR y, so different seeds give different bytes.
std::vector<uint8_t> MakeTestJpeg(uint32_t width, uint32_t height, uint8_t seed) {
    Bitmap bitmap(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 24));
    if (!bitmap) return {};
    for (uint32_t y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), static_cast<int>(y));
        for (uint32_t x = 0; x < width; ++x) {
            // The cast to BYTE wraps, so the seed shifts red modulo 256: with width 256, x 255 and
            // seed 10, 255*255/256 = 254, plus 10 gives 264, stored as 8.
            row[3 * x + FI_RGBA_RED] = static_cast<BYTE>(x * 255 / (width ? width : 1) + seed);
            row[3 * x + FI_RGBA_GREEN] = static_cast<BYTE>(y * 255 / (height ? height : 1));
            // The FI_RGBA offsets place each channel in FreeImage's pixel order.
            row[3 * x + FI_RGBA_BLUE] = static_cast<BYTE>(seed * 7 + (x ^ y));
        }
    }
    // A failed allocation or a failed encoding yields an empty vector.
    return SaveJpeg(bitmap.get()).value_or(std::vector<uint8_t>{});
}

}  // namespace Camera
