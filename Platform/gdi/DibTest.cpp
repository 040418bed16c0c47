/*
 * Exercises DIB reading through SetDIBitsToDevice, StretchDIBits and CreateBitmapFromBmp, and
 * through Dib's own parser. Fixtures are packed DIBs from MakePackedDib whose info header takes
 * the first 40 bytes, so each call passes the bits at the offset past header and table. Results
 * are drawn on TestCanvas surfaces and read back with At or GetPixel. The cases cover row order
 * (bottom-up, top-down, a single supplied band), every bit depth, alpha, stretching and flipping,
 * BMP file headers, and malformed bytes that must fail with ERROR_INVALID_DATA without leaving GDI
 * objects.
 */
#include <gtest/gtest.h>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/Dib.h"
#include "Platform/gdi/GdiTestSupport.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A 2 x 2 image, 24 bits: top row red, green; bottom row blue, white.
std::vector<uint8_t> TwoByTwo24(bool topDown) {
    // Pixels are stored as blue, green, red, so {0, 0, 255} is red; each 6-byte row is padded to 8
    // bytes.
    const std::vector<uint8_t> top = {0, 0, 255, 0, 255, 0, 0, 0};        // red, green, pad
    const std::vector<uint8_t> bottom = {255, 0, 0, 255, 255, 255, 0, 0};  // blue, white, pad
    // A bottom-up DIB stores its bottom row first.
    std::vector<uint8_t> rows = topDown ? top : bottom;
    const auto& second = topDown ? bottom : top;
    rows.insert(rows.end(), second.begin(), second.end());
    // A negative height makes the DIB top-down.
    return MakePackedDib(2, topDown ? -2 : 2, 24, {}, rows);
}

// A packed DIB begins with its BITMAPINFOHEADER, so its bytes can be read as the header followed
// by the colour table.
const BITMAPINFO* Info(const std::vector<uint8_t>& packed) { return reinterpret_cast<const BITMAPINFO*>(packed.data()); }

void ExpectTwoByTwo(const TestCanvas& c, int x, int y) {
    EXPECT_EQ(c.At(x, y), kRed);
    EXPECT_EQ(c.At(x + 1, y), kGreen);
    EXPECT_EQ(c.At(x, y + 1), kBlue);
    EXPECT_EQ(c.At(x + 1, y + 1), kWhite);
}

}  // namespace

TEST(Dib, SetDIBitsToDeviceDrawsBottomUpAndTopDownTheRightWayUp) {
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        auto packed = TwoByTwo24(topDown);
        TestCanvas canvas(6, 6);
        RECT all{0, 0, 6, 6};
        // The black fill lets the test tell pixels that were not drawn from drawn white ones.
        FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // Destination (3,2) at 2x2, source (0,0), scans 0 and 1, with bits just past the 40-byte
        // header.
        const int lines = SetDIBitsToDevice(canvas.dc(), 3, 2, 2, 2, 0, 0, 0, 2, packed.data() + 40, Info(packed),
                                            DIB_RGB_COLORS);
        EXPECT_EQ(lines, 2);
        ExpectTwoByTwo(canvas, 3, 2);
        EXPECT_EQ(canvas.At(2, 2), RGB(0, 0, 0));
    }
}

TEST(Dib, SetDIBitsToDeviceTakesSourceRowsFromTheBottomOfABottomUpDib) {
    auto packed = TwoByTwo24(false);
    TestCanvas canvas(4, 4);
    // One row from source y = 0: in a bottom-up DIB that is the bottom row (blue, white).
    SetDIBitsToDevice(canvas.dc(), 0, 0, 2, 1, 0, 0, 0, 2, packed.data() + 40, Info(packed), DIB_RGB_COLORS);
    EXPECT_EQ(canvas.At(0, 0), kBlue);
    // Only scan line 1 supplied (the top row): the band of a banded transfer.
    const uint8_t topRow[] = {0, 0, 255, 0, 255, 0, 0, 0};
    TestCanvas band(4, 4);
    // startScan 1 with 1 line: the bits hold only that scan line, the top row of this bottom-up
    // DIB, and the call returns the one line drawn.
    EXPECT_EQ(SetDIBitsToDevice(band.dc(), 0, 0, 2, 2, 0, 0, 1, 1, topRow, Info(packed), DIB_RGB_COLORS), 1);
    EXPECT_EQ(band.At(0, 0), kRed);
    EXPECT_EQ(band.At(0, 1), kWhite);  // scan 0 was not supplied: untouched
}

TEST(Dib, PalettedPixelsOfThePackedResourceLayout) {
    // A 256-colour packed DIB: 40-byte header, 1,024-byte colour table, pixels at byte 1,064.
    std::vector<RGBQUAD> table(256, RGBQUAD{0, 0, 0, 0});
    table[1] = RGBQUAD{0, 0, 255, 0};  // red
    table[2] = RGBQUAD{255, 0, 0, 0};  // blue
    // Bottom row first: indices 2 (blue), then 1 (red); 3 one-byte pixels plus 1 pad byte per row.
    const std::vector<uint8_t> pixels = {2, 2, 2, 0, 1, 1, 1, 0};  // 3 pixels + pad per row, bottom-up
    auto packed = MakePackedDib(3, 2, 8, table, pixels);
    // The 1,064 bytes of header and table plus two 4-byte rows.
    ASSERT_EQ(packed.size(), 1064u + 8u);
    TestCanvas canvas(5, 5);
    // The top row (red) lands at y = 1 and the bottom row (blue) at y = 2; x = 4 lies right of the
    // 3-wide image, so it keeps the canvas's white.
    SetDIBitsToDevice(canvas.dc(), 1, 1, 3, 2, 0, 0, 0, 2, packed.data() + 1064, Info(packed), DIB_RGB_COLORS);
    EXPECT_EQ(canvas.At(1, 1), kRed);
    EXPECT_EQ(canvas.At(3, 1), kRed);
    EXPECT_EQ(canvas.At(1, 2), kBlue);
    EXPECT_EQ(canvas.At(4, 2), kWhite);

    // The same bytes as a bitmap: its row 0 is the image's top row, so GetPixel(0, 0) is red.
    HBITMAP bitmap = CreateBitmapFromBmp(packed);
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm{};
    GetObjectW(bitmap, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
    EXPECT_EQ(GetPixel(dc, 2, 1), kBlue);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST(Dib, EveryBitDepthDecodes) {
    struct Case {
        const char* name;
        int bitCount;
        std::vector<RGBQUAD> table;
        std::vector<uint8_t> row;  // one row, 2 pixels
        DWORD compression;
        COLORREF first;
        COLORREF second;
    };
    const std::vector<RGBQUAD> mono = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    std::vector<RGBQUAD> sixteen(16, RGBQUAD{0, 0, 0, 0});
    sixteen[3] = RGBQUAD{0, 255, 0, 0};
    sixteen[12] = RGBQUAD{255, 0, 0, 0};
    // Each RGBQUAD here is the little-endian bytes of one mask: 0xF800 for red, 0x07E0 for green,
    // 0x001F for blue.
    const std::vector<RGBQUAD> masks565 = {RGBQUAD{0x00, 0xF8, 0, 0}, RGBQUAD{0xE0, 0x07, 0, 0},
                                           RGBQUAD{0x1F, 0x00, 0, 0}};
    // The masks read as 0xFF000000 for red, 0x00FF0000 for green and 0x0000FF00 for blue.
    const std::vector<RGBQUAD> masks32 = {RGBQUAD{0, 0, 0, 0xFF}, RGBQUAD{0, 0, 0xFF, 0}, RGBQUAD{0, 0xFF, 0, 0}};
    // Worked values: byte 0x40 gives indices 0 and 1; 0x3C gives indices 3 (green) and 12 (blue);
    // 0x7C00 and 0x001F are full red and blue in 5-5-5; 0x07E0 and 0xF800 are full green and red
    // in 5-6-5.
    const Case cases[] = {
        {"1 bit", 1, mono, {0x40, 0, 0, 0}, BI_RGB, RGB(0, 0, 0), kWhite},
        {"4 bits", 4, sixteen, {0x3C, 0, 0, 0}, BI_RGB, kGreen, kBlue},
        {"16 bits 555", 16, {}, {0x00, 0x7C, 0x1F, 0x00}, BI_RGB, kRed, kBlue},
        {"16 bits 565", 16, masks565, {0xE0, 0x07, 0x00, 0xF8}, BI_BITFIELDS, kGreen, kRed},
        {"32 bits", 32, {}, {0xFF, 0, 0, 0, 0, 0xFF, 0, 0}, BI_RGB, kBlue, kGreen},
        // Masks that put red in the top byte (R, G, B, unused).
        {"32 bits masked", 32, masks32, {0, 0, 0, 0xFF, 0, 0, 0xFF, 0}, BI_BITFIELDS, kRed, kGreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto packed = MakePackedDib(2, 1, c.bitCount, c.table, c.row, c.compression);
        auto dib = Dib::ParsePacked(packed);
        ASSERT_TRUE(dib);
        uint32_t px[2];
        dib->ReadRow(0, 0, 2, px);
        // COLORREF keeps red in its low byte, so the expected colour is rebuilt as 0x00RRGGBB to
        // match ReadRow.
        EXPECT_EQ(px[0], uint32_t(GetRValue(c.first)) << 16 | uint32_t(GetGValue(c.first)) << 8 | GetBValue(c.first));
        EXPECT_EQ(px[1],
                  uint32_t(GetRValue(c.second)) << 16 | uint32_t(GetGValue(c.second)) << 8 | GetBValue(c.second));
    }
}

TEST(Dib, OnlyAThirtyTwoBitDibWithAFreeTopByteCarriesAlpha) {
    struct Case {
        const char* name;
        int bitCount;
        std::vector<RGBQUAD> masks;
        std::vector<uint8_t> row;  // one row, 1 pixel
        DWORD compression;
        uint32_t argb;
    };
    const std::vector<RGBQUAD> redOnTop = {RGBQUAD{0, 0, 0, 0xFF}, RGBQUAD{0, 0, 0xFF, 0}, RGBQUAD{0, 0xFF, 0, 0}};
    // The BI_RGB pixel keeps its fourth byte 0x40 as alpha; red in the top byte leaves no alpha,
    // so the pixel is opaque red; a 24-bit pixel is always opaque.
    const Case cases[] = {
        {"32 bits, alpha byte", 32, {}, {0x10, 0x20, 0x30, 0x40}, BI_RGB, 0x40302010u},
        {"32 bits, red in the top byte", 32, redOnTop, {0, 0, 0, 0xFF}, BI_BITFIELDS, 0xFFFF0000u},
        {"24 bits", 24, {}, {0x10, 0x20, 0x30, 0}, BI_RGB, 0xFF302010u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto packed = MakePackedDib(1, 1, c.bitCount, c.masks, c.row, c.compression);
        auto dib = Dib::ParsePacked(packed);
        ASSERT_TRUE(dib);
        uint32_t px = 0;
        dib->ReadRowWithAlpha(0, 0, 1, &px);
        EXPECT_EQ(px, c.argb);
    }
}

TEST(Dib, StretchDIBitsScalesABottomUpImage) {
    auto packed = TwoByTwo24(false);
    TestCanvas canvas(8, 8);
    // Scaling 2x2 to 4x4 gives each source pixel a 2x2 block; the call returns the 2 source scan
    // lines.
    EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 4, 4, 0, 0, 2, 2, packed.data() + 40, Info(packed), DIB_RGB_COLORS,
                            SRCCOPY),
              2);
    EXPECT_EQ(canvas.At(0, 0), kRed);
    EXPECT_EQ(canvas.At(1, 1), kRed);
    EXPECT_EQ(canvas.At(3, 0), kGreen);
    EXPECT_EQ(canvas.At(0, 3), kBlue);
    EXPECT_EQ(canvas.At(3, 3), kWhite);
    // A negative destination height turns the image upside down.
    TestCanvas flipped(8, 8);
    // Destination y 2 with height -2 draws rows 1 and 0 upward, so the image's bottom row (blue)
    // ends up at y = 0.
    StretchDIBits(flipped.dc(), 0, 2, 2, -2, 0, 0, 2, 2, packed.data() + 40, Info(packed), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(flipped.At(0, 0), kBlue);
    EXPECT_EQ(flipped.At(0, 1), kRed);
}

TEST(Dib, BmpFilesAreReadWithTheirFileHeader) {
    auto packed = TwoByTwo24(false);
    for (const bool zeroOffset : {false, true}) {
        std::vector<uint8_t> file(14, 0);
        file[0] = 'B';
        file[1] = 'M';
        const uint32_t size = uint32_t(14 + packed.size());
        std::memcpy(&file[2], &size, 4);
        // A 24-bit DIB has no table, so its pixels follow the 40-byte info header directly; with
        // an offset of 0 the parser computes the same 54.
        const uint32_t offset = zeroOffset ? 0 : 14 + 40;  // some writers leave the offset at 0
        std::memcpy(&file[10], &offset, 4);
        file.insert(file.end(), packed.begin(), packed.end());
        HBITMAP bitmap = CreateBitmapFromBmp(file);
        ASSERT_NE(bitmap, nullptr);
        TestCanvas canvas(2, 2);
        HDC src = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(src, bitmap);
        BitBlt(canvas.dc(), 0, 0, 2, 2, src, 0, 0, SRCCOPY);
        ExpectTwoByTwo(canvas, 0, 0);
        SelectObject(src, old);
        DeleteDC(src);
        DeleteObject(bitmap);
    }
}

TEST(Dib, MalformedBitmapsAreRefusedWithoutLeaking) {
    auto good = TwoByTwo24(false);
    // Returns a copy of the good DIB with `bytes` written over it at offset `at`.
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        auto b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(at));
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    // bfOffBits is 0xFFFF, far past the end of the file.
    std::vector<uint8_t> badFile = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0};
    badFile.insert(badFile.end(), good.begin(), good.end());
    // Worked values: header size 0xFF exceeds the 56 bytes present; width 0x10000 is over 32767;
    // the truncated copy lacks the last pad byte of its 16 bytes of rows; clrUsed 257 exceeds the
    // 256 entries of an 8-bit table.
    const Case cases[] = {
        {"empty", {}},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"header size too small", with(0, {12, 0, 0, 0})},
        {"header size past the end", with(0, {0xFF, 0, 0, 0})},
        {"zero width", with(4, {0, 0, 0, 0})},
        {"negative width", with(4, {0xFE, 0xFF, 0xFF, 0xFF})},
        {"zero height", with(8, {0, 0, 0, 0})},
        {"wider than any surface", with(4, {0, 0, 1, 0})},
        {"two planes", with(12, {2, 0})},
        {"odd bit count", with(14, {7, 0})},
        {"run-length", with(16, {BI_RLE8, 0, 0, 0})},
        {"bit fields on 24 bits", with(16, {BI_BITFIELDS, 0, 0, 0})},
        {"pixels cut short", truncated},
        {"pixel offset past the end", badFile},
        {"8-bit table bigger than 256", MakePackedDib(1, 1, 8, std::vector<RGBQUAD>(257), {0, 0, 0, 0}, BI_RGB, 257)},
    };
    // Comparing GDI object counts shows that no refused bitmap leaves an object behind.
    const size_t before = GdiObjectCount();
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(CreateBitmapFromBmp(c.bytes), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.name;
    }
    EXPECT_EQ(GdiObjectCount(), before);
    // The same header refused by the drawing calls.
    TestCanvas canvas(2, 2);
    // Bit count 7, which ReadLayout refuses.
    auto bad = with(14, {7, 0});
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 2, 2, 0, 0, 0, 2, bad.data() + 40, Info(bad), DIB_RGB_COLORS), 0);
    // DIB_PAL_COLORS together with the bad header: FromInfo refuses on either ground.
    EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 2, 2, 0, 0, 2, 2, bad.data() + 40, Info(bad), DIB_PAL_COLORS, SRCCOPY),
              0);
    // The refused calls leave the canvas untouched.
    EXPECT_EQ(canvas.At(0, 0), kWhite);
}
