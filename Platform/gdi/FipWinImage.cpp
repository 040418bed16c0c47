// fipWinImage::drawEx over the DIB calls of this layer.
#include "Platform/gdi/FipWinImage.h"

#include <memory>

#include "Platform/gdi/Gdi.h"

namespace {

struct DibDeleter {
    void operator()(FIBITMAP* dib) const { FreeImage_Unload(dib); }
};
using OwnedDib = std::unique_ptr<FIBITMAP, DibDeleter>;

// A 24-bit copy of the picture, composited on `background` when it has alpha.
OwnedDib As24Bit(FIBITMAP* source, const RGBQUAD* background) {
    if (FreeImage_GetBPP(source) == 32 && FreeImage_GetImageType(source) == FIT_BITMAP) {
        RGBQUAD white{255, 255, 255, 0};
        return OwnedDib(FreeImage_Composite(source, FALSE, const_cast<RGBQUAD*>(background ? background : &white)));
    }
    return OwnedDib(FreeImage_ConvertTo24Bits(source));
}

}  // namespace

BOOL fipWinImage::drawEx(HDC hdc, const RECT& rect, BOOL stretch, const RGBQUAD* appBkColor, FIBITMAP*) const {
    // fipImage hands its bitmap out only through a non-const conversion; nothing is changed here.
    FIBITMAP* source = static_cast<FIBITMAP*>(const_cast<fipWinImage&>(*this));
    if (!source) return FALSE;
    OwnedDib pixels = As24Bit(source, appBkColor);
    if (!pixels) return FALSE;
    const int width = static_cast<int>(FreeImage_GetWidth(pixels.get()));
    const int height = static_cast<int>(FreeImage_GetHeight(pixels.get()));
    // FreeImage keeps its rows bottom-up and 4-byte aligned in B, G, R order:
    // the layout of a bottom-up DIB, so the header can be handed on as it is.
    const auto* info = reinterpret_cast<const BITMAPINFO*>(FreeImage_GetInfo(pixels.get()));
    const void* bits = FreeImage_GetBits(pixels.get());
    if (stretch) {
        return StretchDIBits(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, width,
                             height, bits, info, DIB_RGB_COLORS, SRCCOPY) != 0;
    }
    return SetDIBitsToDevice(hdc, rect.left, rect.top, DWORD(width), DWORD(height), 0, 0, 0, UINT(height), bits,
                             info, DIB_RGB_COLORS) != 0;
}
