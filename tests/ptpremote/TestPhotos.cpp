// Test photos through FreeImage.
#include "TestPhotos.h"

#include <FreeImage.h>

#include <memory>

namespace PtpRemote {

namespace {

// Deleters let every early return below release the FreeImage bitmap and memory stream without
// explicit cleanup.
struct BitmapDeleter {
    void operator()(FIBITMAP* b) const { FreeImage_Unload(b); }
};
struct MemoryDeleter {
    void operator()(FIMEMORY* m) const { FreeImage_CloseMemory(m); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;
using Memory = std::unique_ptr<FIMEMORY, MemoryDeleter>;

}  // namespace

std::vector<uint8_t> MakeNoiseJpeg(unsigned width, unsigned height, unsigned seed) {
    // At 24 bits per pixel each scanline holds width * 3 bytes of pixels; a failed allocation
    // yields an empty vector.
    Bitmap bitmap(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 24));
    if (!bitmap) return {};
    // Each byte is the top eight bits of a 32-bit linear congruential state that wraps in
    // uint32_t; seed 0 starts at 1, steps to 1015568748, and gives a first byte of 60.
    uint32_t state = seed * 2654435761u + 1;
    for (unsigned y = 0; y < height; ++y) {
        BYTE* line = FreeImage_GetScanLine(bitmap.get(), static_cast<int>(y));
        for (unsigned x = 0; x < width * 3; ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = static_cast<BYTE>(state >> 24);
        }
    }
    Memory memory(FreeImage_OpenMemory());
    if (!memory || !FreeImage_SaveToMemory(FIF_JPEG, bitmap.get(), memory.get(), JPEG_QUALITYGOOD)) return {};
    BYTE* data = nullptr;
    DWORD size = 0;
    // The buffer belongs to the memory stream, so it is copied out before the stream closes on
    // return.
    if (!FreeImage_AcquireMemory(memory.get(), &data, &size)) return {};
    return std::vector<uint8_t>(data, data + size);
}

std::optional<PictureSize> DecodeJpeg(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    // FreeImage reads the buffer only, whatever its signature says.
    Memory memory(FreeImage_OpenMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())));
    // The type comes from the content, so bytes that are not a JPEG are refused before any decode.
    if (!memory || FreeImage_GetFileTypeFromMemory(memory.get(), 0) != FIF_JPEG) return std::nullopt;
    Bitmap bitmap(FreeImage_LoadFromMemory(FIF_JPEG, memory.get(), 0));
    if (!bitmap) return std::nullopt;
    return PictureSize{FreeImage_GetWidth(bitmap.get()), FreeImage_GetHeight(bitmap.get())};
}

}  // namespace PtpRemote
