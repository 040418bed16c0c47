// Bitmap bytes as language packs and program resources hold them: BMP files
// and packed DIBs, read into bitmaps and drawn.
#include <cstddef>
#include <cstdint>
#include <span>

#include "Platform/gdi/Gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HBITMAP bitmap = CreateBitmapFromBmp(std::span<const uint8_t>(data, size));
    if (!bitmap) return 0;
    HDC src = CreateCompatibleDC(nullptr);
    HDC dst = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(src, 16, 16);
    HGDIOBJ oldSrc = SelectObject(src, bitmap);
    HGDIOBJ oldDst = SelectObject(dst, target);
    StretchBlt(dst, 0, 0, 16, 16, src, 0, 0, 64, 64, SRCCOPY);
    SelectObject(src, oldSrc);
    SelectObject(dst, oldDst);
    DeleteObject(target);
    DeleteObject(bitmap);
    DeleteDC(src);
    DeleteDC(dst);
    return 0;
}
