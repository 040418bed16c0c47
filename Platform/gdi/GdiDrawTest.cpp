/*
 * Exercises the GDI drawing layer end to end: fills, viewport origin and clip, a DC over part of a
 * larger surface, BitBlt and StretchBlt with raster operations, alpha pixel blending, lines,
 * rectangles, ellipses, DIB sections, GetDIBits and PNG saving. Most tests draw on a fresh
 * TestCanvas and check single pixels through At or whole colours through Count and InkBox. Objects
 * a test creates and selects are selected back out before they are deleted.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/DeviceContext.h"
#include "Platform/gdi/GdiTestSupport.h"

namespace {

// Fresh canvases read as this colour wherever nothing was drawn.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
// Channels 0, 115 and 198 are 0x00, 0x73 and 0xC6, the value the PNG test expects in the saved
// pixels.
constexpr COLORREF kBlue = RGB(0, 115, 198);

// The brush is passed straight to FillRect, so it is never selected into the DC and can be deleted
// right after the call.
void Fill(HDC dc, RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

}  // namespace

TEST(GdiDraw, FillRectLeavesTheRightAndBottomEdges) {
    TestCanvas canvas(20, 20);
    // Right and bottom are exclusive: columns 2 to 6 and rows 3 to 8 are painted, 5 × 6 = 30
    // pixels, and InkBox reports the same exclusive edges.
    Fill(canvas.dc(), RECT{2, 3, 7, 9}, kBlue);
    EXPECT_EQ(canvas.InkBox(kBlue)->left, 2);
    EXPECT_EQ(canvas.InkBox(kBlue)->top, 3);
    EXPECT_EQ(canvas.InkBox(kBlue)->right, 7);
    EXPECT_EQ(canvas.InkBox(kBlue)->bottom, 9);
    EXPECT_EQ(canvas.Count(kBlue), 5u * 6u);
    // An inverted or empty rectangle draws nothing; a null brush neither.
    Fill(canvas.dc(), RECT{15, 15, 12, 18}, kRed);
    RECT r{0, 0, 20, 20};
    // The stock null brush counts as success and returns 1, yet changes no pixel, as the red and
    // blue counts below show.
    EXPECT_EQ(FillRect(canvas.dc(), &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 1);
    EXPECT_EQ(canvas.Count(kRed), 0u);
    EXPECT_EQ(canvas.Count(kBlue), 30u);
    // A null brush handle, unlike the stock null brush, makes FillRect fail with 0.
    EXPECT_EQ(FillRect(canvas.dc(), &r, nullptr), 0);
}

TEST(GdiDraw, ViewportOriginAndClipMoveAndLimitDrawing) {
    TestCanvas canvas(20, 20);
    // Logical (0, 0) now lands on device (5, 5), so the 2 × 2 fill covers device pixels 5 and 6 in
    // each direction.
    SetViewportOrgEx(canvas.dc(), 5, 5, nullptr);
    Fill(canvas.dc(), RECT{0, 0, 2, 2}, kRed);
    EXPECT_EQ(canvas.At(0, 0), kRed);  // GetPixel takes logical coordinates too
    // With the origin back at zero, At reads device coordinates and shows where the fill really
    // went.
    SetViewportOrgEx(canvas.dc(), 0, 0, nullptr);
    EXPECT_EQ(canvas.At(5, 5), kRed);
    EXPECT_EQ(canvas.At(4, 4), kWhite);

    // 2 is SIMPLEREGION: the clip becomes the single rectangle 10 to 11 in both directions, so the
    // full-canvas fill below paints only 4 pixels.
    EXPECT_EQ(IntersectClipRect(canvas.dc(), 10, 10, 12, 12), 2);
    Fill(canvas.dc(), RECT{0, 0, 20, 20}, kBlue);
    EXPECT_EQ(canvas.Count(kBlue), 4u);
    RECT box{};
    GetClipBox(canvas.dc(), &box);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.right, 12);
    // Reading outside the clip fails with CLR_INVALID instead of returning the white pixel there.
    EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), CLR_INVALID);  // outside the clip
}

TEST(GdiDraw, SurfaceDcDrawsOnlyInsideItsArea) {
    // A window DC: an area of a larger surface, shifted by its origin.
    auto surface = Surface::Create(40, 40);
    SurfaceDcOptions options;
    options.surface = surface;
    // Origin and clip are in surface pixels: logical (0, 0) maps to surface (10, 10), and drawing
    // is kept to surface 10 to 19.
    options.origin = POINT{10, 10};
    options.clip = RECT{10, 10, 20, 20};
    HDC dc = CreateSurfaceDC(options);
    // Shifted by the origin, the fill would span surface 5 to 109; the clip cuts it to the 10 × 10
    // area, so column 9 and pixel (20, 20) stay white.
    Fill(dc, RECT{-5, -5, 100, 100}, kRed);
    EXPECT_EQ(surface->GetPixelColor(10, 10), kRed);
    EXPECT_EQ(surface->GetPixelColor(19, 19), kRed);
    EXPECT_EQ(surface->GetPixelColor(20, 20), kWhite);
    EXPECT_EQ(surface->GetPixelColor(9, 15), kWhite);
    EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
    ReleaseSurfaceDC(dc);
}

TEST(GdiDraw, BitBltCopiesBetweenDcsAndOntoItself) {
    TestCanvas src(10, 10);
    TestCanvas dst(10, 10);
    Fill(src.dc(), RECT{0, 0, 3, 3}, kRed);
    Fill(src.dc(), RECT{3, 0, 6, 3}, kBlue);
    // The 6 × 3 block lands at x 4 to 9, y 5 to 7: dst (6, 7) comes from src (2, 2), red, and dst
    // (7, 5) from src (3, 0), blue, while row 8 lies below the block.
    EXPECT_TRUE(BitBlt(dst.dc(), 4, 5, 6, 3, src.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(dst.At(4, 5), kRed);
    EXPECT_EQ(dst.At(6, 7), kRed);
    EXPECT_EQ(dst.At(7, 5), kBlue);
    EXPECT_EQ(dst.At(9, 7), kBlue);
    EXPECT_EQ(dst.At(4, 8), kWhite);

    // Overlapping copy within one DC reads the source before writing.
    EXPECT_TRUE(BitBlt(src.dc(), 1, 0, 6, 3, src.dc(), 0, 0, SRCCOPY));
    // After the shift right by one, x 1 to 6 hold what x 0 to 5 held, so (4, 0) gets the old blue
    // from (3, 0); a copy reading pixels it had already written would have spread red across x 1
    // to 6.
    EXPECT_EQ(src.At(0, 0), kRed);
    EXPECT_EQ(src.At(3, 0), kRed);
    EXPECT_EQ(src.At(4, 0), kBlue);
    EXPECT_EQ(src.At(6, 0), kBlue);

    // Pixels from outside the source leave the destination alone.
    Fill(dst.dc(), RECT{0, 0, 10, 10}, kBlue);
    // The source block spans 8 to 11 on a 10 × 10 canvas: dst (1, 1) takes src (9, 9), white,
    // while dst (3, 3) would need src (11, 11), so it keeps its blue.
    EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 4, 4, src.dc(), 8, 8, SRCCOPY));
    EXPECT_EQ(dst.At(1, 1), kWhite);
    EXPECT_EQ(dst.At(3, 3), kBlue);

    // Clearing the error first shows that the code checked below comes from these failing calls.
    SetLastError(0);
    EXPECT_FALSE(BitBlt(dst.dc(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 0x00123456));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(GdiDraw, RasterOperationsCombineSourceDestinationAndPattern) {
    struct Case {
        DWORD rop;
        COLORREF expected;  // source 0x00F0F0 (as RGB(240, 240, 0)) over destination RGB(15, 255, 0), brush blue
    };
    // Per channel: SRCPAINT ORs 240|15 = 255 and 240|255 = 255; SRCAND gives 240&15 = 0 and
    // 240&255 = 240; SRCINVERT XORs to 255 and 15; NOTSRCCOPY inverts the source to 15, 15, 255;
    // DSTINVERT inverts the destination to 240, 0, 255.
    const Case cases[] = {
        {SRCCOPY, RGB(240, 240, 0)},   {SRCPAINT, RGB(255, 255, 0)}, {SRCAND, RGB(0, 240, 0)},
        {SRCINVERT, RGB(255, 15, 0)},  {NOTSRCCOPY, RGB(15, 15, 255)}, {DSTINVERT, RGB(240, 0, 255)},
        {PATCOPY, RGB(0, 0, 255)},     {BLACKNESS, RGB(0, 0, 0)},     {WHITENESS, RGB(255, 255, 255)},
    };
    for (const auto& c : cases) {
        TestCanvas src(2, 2);
        TestCanvas dst(2, 2);
        Fill(src.dc(), RECT{0, 0, 2, 2}, RGB(240, 240, 0));
        Fill(dst.dc(), RECT{0, 0, 2, 2}, RGB(15, 255, 0));
        // PATCOPY takes its pattern from the brush selected into the destination DC, so blue goes
        // there and not into the source.
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        HGDIOBJ old = SelectObject(dst.dc(), blue);
        // Streaming the raster operation in hex names the failing case in the test output.
        EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, c.rop)) << std::hex << c.rop;
        EXPECT_EQ(dst.At(1, 1), c.expected) << std::hex << c.rop;
        SelectObject(dst.dc(), old);
        DeleteObject(blue);
    }
}

TEST(GdiDraw, StretchBltScalesAndMirrors) {
    TestCanvas src(2, 1);
    Fill(src.dc(), RECT{0, 0, 1, 1}, kRed);
    Fill(src.dc(), RECT{1, 0, 2, 1}, kBlue);
    TestCanvas dst(4, 2);
    // Doubling both directions turns each source pixel into a 2 × 2 block: x 0 to 1 red, x 2 to 3
    // blue.
    EXPECT_TRUE(StretchBlt(dst.dc(), 0, 0, 4, 2, src.dc(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(dst.At(0, 0), kRed);
    EXPECT_EQ(dst.At(1, 1), kRed);
    EXPECT_EQ(dst.At(2, 0), kBlue);
    EXPECT_EQ(dst.At(3, 1), kBlue);
    // A negative destination width mirrors left to right.
    EXPECT_TRUE(StretchBlt(dst.dc(), 4, 0, -4, 2, src.dc(), 0, 0, 2, 1, SRCCOPY));
    // Starting at x 4 with width -4 covers x 0 to 3 in reverse, so blue now comes first and red
    // last.
    EXPECT_EQ(dst.At(0, 0), kBlue);
    EXPECT_EQ(dst.At(3, 0), kRed);

    // Halftone shrinking averages the pixels it covers.
    TestCanvas wide(2, 1);
    // The second pixel stays white, so the single output pixel averages 0 and 255: 127.5 becomes
    // 128.
    Fill(wide.dc(), RECT{0, 0, 1, 1}, RGB(0, 0, 0));
    TestCanvas one(1, 1);
    SetStretchBltMode(one.dc(), HALFTONE);
    EXPECT_TRUE(StretchBlt(one.dc(), 0, 0, 1, 1, wide.dc(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(one.At(0, 0), RGB(128, 128, 128));
}

TEST(GdiDraw, AlphaPixelsBlendOverWhatIsThereScaledAndClipped) {
    // 2 x 1: opaque red, then half-transparent blue; the column beyond stays clear.
    const uint32_t picture[] = {0xFFFF0000u, 0x800000FFu, 0x00000000u};
    TestCanvas canvas(8, 4);
    Fill(canvas.dc(), RECT{0, 0, 8, 4}, RGB(0, 255, 0));
    // Each of the 3 × 1 source pixels becomes 2 × 2 over x 1 to 6 and y 0 to 1: red at x 1 to 2,
    // blended blue at 3 to 4, transparent at 5 to 6.
    ASSERT_TRUE(DrawAlphaPixels(canvas.dc(), 1, 0, 6, 2, picture, 3, 1));
    EXPECT_EQ(canvas.At(0, 0), RGB(0, 255, 0));           // left of the picture
    EXPECT_EQ(canvas.At(1, 1), RGB(255, 0, 0));           // opaque: replaced, scaled to two rows
    // Alpha 0x80 is 128/255: blue 255 × 128/255 = 128 and green 255 × 127/255 = 127, the source
    // weighted by alpha over the destination weighted by the rest.
    EXPECT_EQ(canvas.At(3, 0), RGB(0, 127, 128));         // half over green
    EXPECT_EQ(canvas.At(5, 0), RGB(0, 255, 0));           // transparent: untouched
    EXPECT_EQ(canvas.At(1, 2), RGB(0, 255, 0));           // below the scaled height

    // The viewport origin moves it and the clip cuts it.
    const int saved = SaveDC(canvas.dc());
    // The clip is set while the origin is still zero, so it ends before device row 3.
    IntersectClipRect(canvas.dc(), 0, 0, 8, 3);
    // Logical rows 0 to 1 now fall on device rows 2 to 3, and the clip removes row 3, so only row
    // 2 is drawn.
    SetViewportOrgEx(canvas.dc(), 0, 2, nullptr);
    ASSERT_TRUE(DrawAlphaPixels(canvas.dc(), 1, 0, 2, 2, picture, 3, 1));
    // Restoring before the reads puts the origin back at zero, so the checks below use device
    // coordinates.
    RestoreDC(canvas.dc(), saved);
    EXPECT_EQ(canvas.At(1, 2), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(2, 2), RGB(0, 255, 0));
    EXPECT_EQ(canvas.At(1, 3), RGB(0, 255, 0));

    // Fewer pixels than the size says, or a negative size, is refused.
    SetLastError(0);
    // A 2 × 2 picture needs four values, but only three are given.
    EXPECT_FALSE(DrawAlphaPixels(canvas.dc(), 0, 0, 2, 2, picture, 2, 2));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(DrawAlphaPixels(canvas.dc(), 0, 0, -1, 2, picture, 3, 1));
    EXPECT_FALSE(DrawAlphaPixels(nullptr, 0, 0, 2, 2, picture, 3, 1));
}

TEST(GdiDraw, LinesLeaveOutTheirEndPoint) {
    TestCanvas canvas(10, 10);
    MoveToEx(canvas.dc(), 1, 1, nullptr);
    LineTo(canvas.dc(), 6, 1);
    // The default pen is black, and the line covers x 1 to 5, five pixels, leaving out (6, 1).
    EXPECT_EQ(canvas.Count(RGB(0, 0, 0)), 5u);
    EXPECT_EQ(canvas.At(6, 1), kWhite);
    // A red pen of 1 on a diagonal.
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ old = SelectObject(canvas.dc(), red);
    // Drawing from (6, 1), which the last line left white, covers y 1 to 5: five red pixels,
    // stopping before (6, 6).
    LineTo(canvas.dc(), 6, 6);  // from the current position (6, 1)
    EXPECT_EQ(canvas.Count(kRed), 5u);
    EXPECT_EQ(canvas.At(6, 5), kRed);
    // With the null pen the next line paints nothing, so the red count holds at 5.
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    LineTo(canvas.dc(), 0, 6);
    EXPECT_EQ(canvas.Count(kRed), 5u);
    SelectObject(canvas.dc(), old);
    DeleteObject(red);
}

TEST(GdiDraw, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    TestCanvas canvas(12, 12);
    HBRUSH blue = CreateSolidBrush(kBlue);
    HGDIOBJ old = SelectObject(canvas.dc(), blue);
    // The default black pen outlines x and y 1 to 5, and the brush fills 2 to 4 inside, 3 × 3 = 9
    // pixels; (6, 6) lies past the exclusive edge.
    Rectangle(canvas.dc(), 1, 1, 6, 6);
    EXPECT_EQ(canvas.At(1, 1), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(5, 5), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(6, 6), kWhite);
    EXPECT_EQ(canvas.Count(kBlue), 9u);  // the 3x3 inside
    // Without a pen the fill stops one pixel short.
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    // The fill covers 6 to 8, 9 more pixels, so (9, 9) stays white.
    Rectangle(canvas.dc(), 6, 6, 10, 10);
    EXPECT_EQ(canvas.Count(kBlue), 9u + 9u);
    EXPECT_EQ(canvas.At(9, 9), kWhite);
    SelectObject(canvas.dc(), old);
    DeleteObject(blue);

    RECT frame{0, 0, 12, 12};
    HBRUSH red = CreateSolidBrush(kRed);
    FrameRect(canvas.dc(), &frame, red);
    // A one-pixel border around the 12 × 12 canvas: 4 × 12 minus the 4 corners counted twice gives
    // 44.
    EXPECT_EQ(canvas.Count(kRed), 44u);
    DeleteObject(red);
}

TEST(GdiDraw, EllipseStaysInsideItsBox) {
    TestCanvas canvas(30, 30);
    HBRUSH red = CreateSolidBrush(kRed);
    HGDIOBJ old = SelectObject(canvas.dc(), red);
    // The red brush fills inside a black pen outline; the corner (5, 5) of the box lies outside
    // the curve.
    Ellipse(canvas.dc(), 5, 5, 25, 25);
    auto box = canvas.InkBox(kRed);
    ASSERT_TRUE(box);
    EXPECT_GE(box->left, 5);
    EXPECT_LE(box->right, 25);
    EXPECT_EQ(canvas.At(15, 15), kRed);
    EXPECT_EQ(canvas.At(5, 5), kWhite);
    SelectObject(canvas.dc(), old);
    DeleteObject(red);
}

TEST(GdiDraw, DibSectionBitsAndDrawingSeeEachOther) {
    // Of the four cases only 32-bit top-down lets the surface use the DIB memory directly; the
    // other three go through GdiBitmap's copies, so both paths are covered.
    for (const LONG height : {3L, -3L}) {
        for (const WORD bitCount : {WORD(24), WORD(32)}) {
            SCOPED_TRACE(testing::Message() << "height " << height << " bits " << bitCount);
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = 3;
            info.bmiHeader.biHeight = height;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = bitCount;
            void* raw = nullptr;
            HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
            ASSERT_NE(dib, nullptr);
            auto* bits = static_cast<uint8_t*>(raw);
            // Width 3 at 3 bytes is 9, padded to 12; at 4 bytes it is already 12, so one stride
            // fits both depths.
            const size_t stride = 12;  // 9 or 12 bytes, padded to 4
            const size_t step = bitCount / 8;
            // The top image row is the last stored row of a bottom-up DIB.
            const size_t topRow = height > 0 ? 2 : 0;
            uint8_t* p = bits + topRow * stride + 1 * step;
            p[0] = 0x30;  // blue
            p[1] = 0x20;  // green
            p[2] = 0x10;  // red
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, dib);
            // The write through the raw bits shows up in GetPixel with no call in between.
            EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0x10, 0x20, 0x30));
            EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));  // a new DIB section is black
            // Pixel (2, 2) is the bottom image row: stored row 0 when bottom-up, row 2 when
            // top-down.
            Fill(dc, RECT{2, 2, 3, 3}, RGB(0xAA, 0xBB, 0xCC));
            const size_t bottomRow = height > 0 ? 0 : 2;
            const uint8_t* q = bits + bottomRow * stride + 2 * step;
            EXPECT_EQ(q[0], 0xCC);
            EXPECT_EQ(q[1], 0xBB);
            EXPECT_EQ(q[2], 0xAA);
            SelectObject(dc, old);
            DeleteDC(dc);
            DeleteObject(dib);
        }
    }
}

TEST(GdiDraw, GetDibitsReadsRowsInEitherOrder) {
    TestCanvas canvas(2, 2);
    Fill(canvas.dc(), RECT{0, 0, 2, 1}, kRed);  // top row red
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // A format query fills the header.
    EXPECT_EQ(GetDIBits(canvas.dc(), canvas.bitmap(), 0, 2, nullptr, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(info.bmiHeader.biWidth, 2);
    // At 24 bits a 2-pixel row is 6 bytes, padded to 8, matching rows[2][8].
    info.bmiHeader.biBitCount = 24;
    uint8_t rows[2][8] = {};
    EXPECT_EQ(GetDIBits(canvas.dc(), canvas.bitmap(), 0, 2, rows, &info, DIB_RGB_COLORS), 2);
    // Bytes run blue, green, red, so index 2 is the red of the first pixel; the white bottom row
    // gives 0xFF at [0][1].
    EXPECT_EQ(rows[1][2], 0xFF);  // bottom-up: the red top row is stored last
    EXPECT_EQ(rows[1][1], 0x00);
    EXPECT_EQ(rows[0][1], 0xFF);
    // A negative height asks for top-down rows, so the red row now comes first.
    info.bmiHeader.biHeight = -2;
    EXPECT_EQ(GetDIBits(canvas.dc(), canvas.bitmap(), 0, 2, rows, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(rows[0][2], 0xFF);
    EXPECT_EQ(rows[0][1], 0x00);
}

TEST(GdiDraw, SavedPngHoldsThePixels) {
    TestCanvas canvas(6, 4);
    Fill(canvas.dc(), RECT{0, 0, 3, 4}, kBlue);
    const auto path = std::filesystem::temp_directory_path() / "platform_gdi_test_saved.png";
    ASSERT_TRUE(SaveDcToPng(canvas.dc(), path));
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 6);
    EXPECT_EQ(cairo_image_surface_get_height(png), 4);
    const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png));
    // Cairo's ARGB32 pixels keep red, green and blue in the low 24 bits, so masking off alpha
    // leaves 0x0073C6 for kBlue; px[5] is x 5 of the top row, past the blue left half.
    EXPECT_EQ(px[0] & 0xFFFFFF, 0x0073C6u);
    EXPECT_EQ(px[5] & 0xFFFFFF, 0xFFFFFFu);
    cairo_surface_destroy(png);
    std::filesystem::remove(path);
    EXPECT_TRUE(SaveBitmapToPng(canvas.bitmap(), path));
    std::filesystem::remove(path);
    EXPECT_FALSE(SaveDcToPng(canvas.dc(), "/nonexistent-folder/x.png"));
}
