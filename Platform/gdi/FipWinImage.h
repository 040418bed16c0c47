// fipWinImage: FreeImagePlus's picture class with drawing into a device
// context. FreeImagePlus builds it only for Windows; here it is a fipImage
// whose drawEx copies the pixels into any DC of this layer.
#pragma once

#include "Platform/gdi/FreeImageHeaders.h"

class fipWinImage : public fipImage {
public:
    explicit fipWinImage(FREE_IMAGE_TYPE imageType = FIT_BITMAP, unsigned width = 0, unsigned height = 0,
                         unsigned bpp = 0)
        : fipImage(imageType, width, height, bpp) {}
    fipWinImage(const fipWinImage& other) : fipImage(other) {}
    using fipImage::operator=;
    fipWinImage& operator=(const fipWinImage& other) {
        fipImage::operator=(other);
        return *this;
    }

    // Draws the picture into `rect` of `hdc`: stretched to fill it, or at its
    // own size from the rectangle's top left corner. The picture is drawn as
    // 24-bit colour; a transparent picture is put on `appBkColor` (white when
    // none is given). Background images are not supported and are ignored.
    // FALSE when there is no picture or the DC refuses the pixels.
    BOOL drawEx(HDC hdc, const RECT& rect, BOOL stretch = FALSE, const RGBQUAD* appBkColor = nullptr,
                FIBITMAP* bg = nullptr) const;
    void draw(HDC hdc, const RECT& rect) const { drawEx(hdc, rect, TRUE); }
};
