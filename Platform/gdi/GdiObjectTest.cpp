/*
 * Drives the GDI object and device-context layer through its Win32-style calls with gtest. It
 * covers stock objects, counting of created objects, selection rules, which DC holds a bitmap,
 * device caps, SaveDC/RestoreDC, attribute setters, and the rect and MulDiv helpers. Tests check
 * both return values and the last-error code. Where a test calls SetLastError(0) before a call,
 * the later check proves that call set the code. Counting tests take a GdiObjectCount baseline and
 * compare against it, so objects left by other tests do not matter.
 */
#include <gtest/gtest.h>

#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/DeviceContext.h"
#include "Platform/gdi/GdiTestSupport.h"

// The stock table is a lazily built static, so the first GetStockObject may register every stock
// object after the baseline. An unchanged count therefore shows stock registration is not counted.
// DeleteObject reports success but leaves the brush readable through GetObjectW.
TEST(GdiObject, StockObjectsSurviveDeleteAndAreNotCounted) {
    const size_t before = GdiObjectCount();
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(GetObjectType(white), OBJ_BRUSH);
    EXPECT_TRUE(DeleteObject(white));
    LOGBRUSH lb{};
    ASSERT_EQ(GetObjectW(white, sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
    EXPECT_EQ(lb.lbColor, RGB(255, 255, 255));
    EXPECT_EQ(GetObjectType(GetStockObject(NULL_PEN)), OBJ_PEN);
    EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), OBJ_FONT);
    // Index -1 fails the range check in GetStockObject and yields null.
    EXPECT_EQ(GetStockObject(-1), nullptr);
    EXPECT_EQ(GdiObjectCount(), before);
}

// The brush, pen, font and memory DC each add one to the count, hence before + 4.
TEST(GdiObject, CreatedObjectsAreCountedUntilDeleted) {
    const size_t before = GdiObjectCount();
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(4, 5, 6));
    LOGFONTW lf{};
    lf.lfHeight = -11;
    lf.lfWeight = FW_BOLD;
    CopyWide(lf.lfFaceName, LF_FACESIZE, u"MS Sans Serif");
    HFONT font = CreateFontIndirectW(&lf);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GdiObjectCount(), before + 4);

    LOGPEN lp{};
    ASSERT_GT(GetObjectW(pen, sizeof(lp), &lp), 0);
    EXPECT_EQ(lp.lopnWidth.x, 2);
    EXPECT_EQ(lp.lopnColor, RGB(4, 5, 6));
    LOGFONTW back{};
    ASSERT_EQ(GetObjectW(font, sizeof(back), &back), static_cast<int>(sizeof(back)));
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_EQ(std::u16string(back.lfFaceName), u"MS Sans Serif");
    // A null buffer is a size query: CopyOut returns sizeof(LOGFONTW) without copying.
    EXPECT_EQ(GetObjectW(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTW)));

    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(dc));  // a DC goes with DeleteDC
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(GdiObjectCount(), before);

    // The brush handle was already unregistered above, so the second delete must fail and set
    // ERROR_INVALID_HANDLE.
    SetLastError(0);
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetObjectType(brush), 0u);
}

// A new memory DC starts with WHITE_BRUSH, BLACK_PEN and SYSTEM_FONT. Selecting the first handle
// back returns red, showing the previous handle of the same kind is what comes back.
TEST(GdiObject, SelectObjectReturnsThePreviousObjectOfItsKind) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ first = SelectObject(dc, red);
    EXPECT_EQ(first, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), red);
    EXPECT_EQ(SelectObject(dc, first), red);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));

    SetLastError(0);
    // A handle that was never registered fails the lookup and sets ERROR_INVALID_HANDLE; an
    // unknown DC also yields null.
    EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(0x1234)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(0x1234), red), nullptr);
    DeleteObject(red);
    DeleteDC(dc);
}

// While the bitmap sits in DC a, selecting it into b returns null and deleting it sets ERROR_BUSY.
// Once a gets its old bitmap back, the bitmap is free for b.
TEST(GdiObject, ABitmapIsInOneDcAtATimeAndCantBeDeletedThere) {
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(a, 8, 8);
    HGDIOBJ oldA = SelectObject(a, bitmap);
    ASSERT_NE(oldA, nullptr);
    EXPECT_EQ(GetObjectType(oldA), OBJ_BITMAP);  // the 1x1 bitmap a memory DC starts with
    EXPECT_EQ(SelectObject(b, bitmap), nullptr);
    SetLastError(0);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(GetLastError(), ERROR_BUSY);

    EXPECT_EQ(SelectObject(a, oldA), bitmap);
    EXPECT_NE(SelectObject(b, bitmap), nullptr);  // free again
    // oldA is the shared stock 1x1 bitmap, which SelectBitmap lets sit in several DCs at once, so
    // it can go into b while a still has it.
    SelectObject(b, oldA);
    EXPECT_TRUE(DeleteObject(bitmap));
    DeleteDC(a);
    DeleteDC(b);
}

// The test expects DeleteDC to clear the bitmap's selection; otherwise DeleteObject would fail
// with ERROR_BUSY.
TEST(GdiObject, DeletingABitmapsDcReleasesTheBitmap) {
    HDC a = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(a, 4, 4);
    SelectObject(a, bitmap);
    DeleteDC(a);
    EXPECT_TRUE(DeleteObject(bitmap));
}

// DeleteObject unregisters the brush handle at once, but the DC's state still holds the brush
// object and keeps filling with it. NULL_PEN leaves no outline over the checked pixel (2,2).
TEST(GdiObject, ASelectedBrushDeletedStillDrawsUntilReplaced) {
    TestCanvas canvas(10, 10);
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    HGDIOBJ old = SelectObject(canvas.dc(), green);
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    EXPECT_TRUE(DeleteObject(green));
    EXPECT_EQ(GetObjectType(green), 0u);
    Rectangle(canvas.dc(), 0, 0, 5, 5);
    EXPECT_EQ(canvas.At(2, 2), RGB(0, 200, 0));
    // The stale handle value comes back from SelectObject even though it no longer resolves.
    EXPECT_EQ(SelectObject(canvas.dc(), old), green);
}

// A bitmap made from a memory DC takes the screen's 32 bits per pixel, and a non-DIB bitmap
// reports no bits pointer.
TEST(GdiObject, BitmapsDescribeThemselves) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP ddb = CreateCompatibleBitmap(dc, 60, 31);
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(ddb, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 60);
    EXPECT_EQ(bm.bmHeight, 31);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmBits, nullptr);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 5;
    info.bmiHeader.biHeight = 3;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectW(dib, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    // With 5 pixels at 3 bytes each, a row is 15 bytes and pads to 16. With 3 rows the image is 16
    // * 3 = 48 bytes.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 16);  // 15 bytes padded to 4
    EXPECT_EQ(ds.dsBmih.biSizeImage, 48u);

    // An empty size gives the shared 1x1 bitmap, as a DC's own, uncounted.
    const size_t before = GdiObjectCount();
    HBITMAP empty = CreateCompatibleBitmap(dc, 0, 5);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GdiObjectCount(), before);
    SetLastError(0);
    // A negative size is rejected before any allocation.
    EXPECT_EQ(CreateCompatibleBitmap(dc, -1, 5), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Creating a 100000 x 100000 bitmap fails, and RegisterBitmap turns the null result into
    // ERROR_NOT_ENOUGH_MEMORY, overwriting the previous code.
    EXPECT_EQ(CreateCompatibleBitmap(dc, 100000, 100000), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    DeleteObject(ddb);
    DeleteObject(dib);
    DeleteDC(dc);
}

// A DC made from null takes ScreenCaps: 1024x768 at 96 dpi and 32 bits. A DC made from another DC
// copies that DC's m_caps.
TEST(GdiObject, DeviceCapsComeFromTheReferenceDevice) {
    HDC screen = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 768);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);

    // A printer page: a memory DC made from it answers with the printer's caps.
    DeviceCaps printer;
    printer.horzRes = 1248;
    printer.vertRes = 1856;
    printer.logPixelsX = printer.logPixelsY = 300;
    printer.bitsPixel = 24;
    printer.technology = DT_RASPRINTER;
    SurfaceDcOptions options;
    options.surface = Surface::Create(1248, 1856);
    options.clip = RECT{0, 0, 1248, 1856};
    options.caps = printer;
    // eByDeleteDC is what lets DeleteDC(page) succeed below.
    options.release = DcRelease::eByDeleteDC;
    HDC page = CreateSurfaceDC(options);
    HDC compatible = CreateCompatibleDC(page);
    EXPECT_EQ(GetDeviceCaps(compatible, HORZRES), 1248);
    EXPECT_EQ(GetDeviceCaps(compatible, LOGPIXELSY), 300);
    // HORZSIZE is MulDiv(1248, 254, 300 * 10) = 316992 / 3000 = 105.66, which rounds to 106.
    EXPECT_EQ(GetDeviceCaps(compatible, HORZSIZE), 106);  // 1248 px at 300 dpi = 105.7 mm
    EXPECT_EQ(GetDeviceCaps(page, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetObjectType(page), OBJ_DC);
    EXPECT_EQ(GetObjectType(compatible), OBJ_MEMDC);
    EXPECT_TRUE(DeleteDC(page));
    DeleteDC(compatible);
    DeleteDC(screen);
    // The handle was unregistered by DeleteDC, so the lookup fails and GetDeviceCaps returns 0.
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 0);
}

// With release left at its default, DeleteDC refuses the DC and only ReleaseSurfaceDC frees it. A
// second release fails because the handle is gone, and options without a surface give null.
TEST(GdiObject, SurfaceDcsOfAWindowAreReleasedByTheirOwner) {
    SurfaceDcOptions options;
    options.surface = Surface::Create(20, 20);
    options.clip = RECT{0, 0, 20, 20};
    HDC dc = CreateSurfaceDC(options);
    ASSERT_NE(dc, nullptr);
    SetLastError(0);
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_TRUE(ReleaseSurfaceDC(dc));
    EXPECT_FALSE(ReleaseSurfaceDC(dc));
    EXPECT_EQ(CreateSurfaceDC(SurfaceDcOptions{}), nullptr);
}

// SaveDC returns the new stack depth. RestoreDC(-1) pops to depth 2's snapshot, where the text
// color was 9. RestoreDC(level) then goes back to the state before the first save and empties the
// stack.
TEST(GdiObject, SaveAndRestoreBringBackAttributesAndObjects) {
    TestCanvas canvas(4, 4);
    HDC dc = canvas.dc();
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    SetTextColor(dc, RGB(1, 1, 1));
    const int level = SaveDC(dc);
    EXPECT_EQ(level, 1);
    SelectObject(dc, blue);
    SetTextColor(dc, RGB(9, 9, 9));
    SetBkMode(dc, TRANSPARENT);
    SetViewportOrgEx(dc, 2, 2, nullptr);
    EXPECT_EQ(SaveDC(dc), 2);
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), RGB(9, 9, 9));
    EXPECT_TRUE(RestoreDC(dc, level));
    EXPECT_EQ(GetTextColor(dc), RGB(1, 1, 1));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    POINT org{};
    GetViewportOrgEx(dc, &org);
    EXPECT_EQ(org.x, 0);
    EXPECT_FALSE(RestoreDC(dc, 1));  // nothing saved any more
    // The bitmap stays selected across a restore.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), canvas.bitmap());
    DeleteObject(blue);
}

// A new DC starts with a white background, black text, OPAQUE, TA_LEFT | TA_TOP and BLACKONWHITE.
// Mode 7 is rejected with 0 and leaves TRANSPARENT in place.
TEST(GdiObject, AttributeSettersReturnThePreviousValue) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(0, 0, 0));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(SetTextAlign(dc, TA_CENTER), TA_LEFT | TA_TOP);
    EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), BLACKONWHITE);
    DeleteDC(dc);
    // Once the DC is deleted, setters return their error values.
    EXPECT_EQ(SetBkColor(dc, 0), CLR_INVALID);
    EXPECT_EQ(SetBkMode(dc, OPAQUE), 0);
}

// Rectangles exclude their right and bottom edges, so (10,5) is outside a, and a and c only touch.
// MulDiv rounds: 8 * 96 / 72 = 10.67 gives 11, and 1.5 gives 2. A zero divisor gives -1.
TEST(GdiRect, HelpersFollowWin32) {
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, out{};
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    const RECT overlap{5, 5, 10, 10};
    EXPECT_TRUE(EqualRect(&out, &overlap));
    RECT c{10, 0, 20, 10};
    EXPECT_FALSE(IntersectRect(&out, &a, &c));  // touching edges do not overlap
    EXPECT_TRUE(IsRectEmpty(&out));
    EXPECT_TRUE(UnionRect(&out, &a, &c));
    EXPECT_EQ(out.right, 20);
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
    EXPECT_EQ(MulDiv(8, 96, 72), 11);   // 8 points at 96 dpi
    EXPECT_EQ(MulDiv(-8, 96, 72), -11);
    EXPECT_EQ(MulDiv(3, 1, 2), 2);      // rounds half away from zero
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}
