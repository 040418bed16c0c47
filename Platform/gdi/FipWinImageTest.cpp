// fipWinImage::drawEx: a picture lands in the DC at its own size, top row on
// top, in its own colours, or stretched over the rectangle.
#include "Platform/gdi/FipWinImage.h"

#include <gtest/gtest.h>

#include "Platform/gdi/GdiTestSupport.h"

#include <string>

namespace {

std::string Box(std::optional<RECT> r) {
    if (!r) return "none";
    return std::to_string(r->left) + "," + std::to_string(r->top) + "-" + std::to_string(r->right) + "," +
           std::to_string(r->bottom);
}

// A 4 x 2 picture: top row red, bottom row blue, at `bpp` bits.
fipWinImage TwoRows(unsigned bpp) {
    fipWinImage image(FIT_BITMAP, 4, 2, 24);
    RGBQUAD red{0, 0, 255, 0}, blue{255, 0, 0, 0};
    for (unsigned x = 0; x < 4; ++x) {
        // FreeImage counts rows from the bottom.
        FreeImage_SetPixelColor(static_cast<FIBITMAP*>(image), x, 1, &red);
        FreeImage_SetPixelColor(static_cast<FIBITMAP*>(image), x, 0, &blue);
    }
    if (bpp == 32) image.convertTo32Bits();
    if (bpp == 8) image.convertToGrayscale();
    return image;
}

TEST(FipWinImage, DrawsAtItsOwnSizeWithTheTopRowOnTop) {
    for (unsigned bpp : {24u, 32u}) {
        SCOPED_TRACE(bpp);
        TestCanvas canvas(10, 10);
        fipWinImage image = TwoRows(bpp);
        ASSERT_TRUE(image.drawEx(canvas.dc(), RECT{3, 5, 10, 10}));
        EXPECT_EQ(Box(canvas.InkBox(RGB(255, 0, 0))), "3,5-7,6");
        EXPECT_EQ(Box(canvas.InkBox(RGB(0, 0, 255))), "3,6-7,7");
        EXPECT_EQ(canvas.At(7, 5), RGB(255, 255, 255));
    }
}

TEST(FipWinImage, StretchesOverTheRectangle) {
    TestCanvas canvas(10, 10);
    fipWinImage image = TwoRows(24);
    ASSERT_TRUE(image.drawEx(canvas.dc(), RECT{0, 0, 8, 8}, TRUE));
    EXPECT_EQ(Box(canvas.InkBox(RGB(255, 0, 0))), "0,0-8,4");
    EXPECT_EQ(Box(canvas.InkBox(RGB(0, 0, 255))), "0,4-8,8");
}

TEST(FipWinImage, GreyPicturesKeepTheirShades) {
    TestCanvas canvas(4, 4);
    fipWinImage image = TwoRows(8);
    ASSERT_TRUE(image.drawEx(canvas.dc(), RECT{0, 0, 4, 4}));
    const COLORREF top = canvas.At(0, 0);
    EXPECT_EQ(GetRValue(top), GetGValue(top));
    EXPECT_EQ(GetGValue(top), GetBValue(top));
    EXPECT_NE(top, canvas.At(0, 1));
}

TEST(FipWinImage, NothingToDrawIsRefused) {
    TestCanvas canvas(4, 4);
    fipWinImage empty;
    EXPECT_FALSE(empty.drawEx(canvas.dc(), RECT{0, 0, 4, 4}));
    EXPECT_EQ(Box(canvas.InkBox(RGB(255, 255, 255))), "0,0-4,4");
}

}  // namespace
