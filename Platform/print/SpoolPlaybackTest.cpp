// What a recording DC keeps, through the spool file, plays back to the same
// pixels on a DC in another place.
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/gdi/DcRecorder.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/print/PrinterDescription.h"
#include "Platform/print/SpoolFile.h"

namespace {

// Keeps every call the recording DC hands to Record, in order, so the test can spool them and
// count what playback adds.
class TestRecorder final : public DcRecorder {
public:
    std::vector<DrawCall> calls;

protected:
    void Record(DrawCall call) override { calls.push_back(std::move(call)); }
};

// The surface is held beside the DC so its pixels can be read after drawing. The destructor
// deletes the DC while the surface member is still alive, because members are destroyed after the
// destructor body runs.
struct PageDc {
    HDC hdc = nullptr;
    std::shared_ptr<Surface> surface;
    ~PageDc() {
        if (hdc) DeleteDC(hdc);
    }
};

// Makes a surface DC with portrait printer capabilities and the whole surface as its clip. Passing
// a recorder as the extension gives the recording page; passing nullptr gives a plain target for
// playback.
std::unique_ptr<PageDc> MakePage(int width, int height, std::shared_ptr<DcExtension> extension) {
    auto page = std::make_unique<PageDc>();
    page->surface = Surface::Create(width, height);
    SurfaceDcOptions options;
    options.surface = page->surface;
    options.clip = RECT{0, 0, width, height};
    options.caps = PrinterDeviceCaps(DMORIENT_PORTRAIT);
    options.extension = std::move(extension);
    options.release = DcRelease::eByDeleteDC;
    page->hdc = CreateSurfaceDC(options);
    return page;
}

void Fill(HDC hdc, int x, int y, int w, int h, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    RECT r{x, y, x + w, y + h};
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

// An 8-bit bottom-up DIB with a grey ramp palette, as a bitmap resource holds one.
std::vector<uint8_t> PackedDib(int width, int height) {
    // The DIB is a 40-byte header, 256 four-byte palette entries, then the rows, so the bits start
    // at 40 + 1024 = 1064, the offset DrawPage passes.
    std::vector<uint8_t> dib(40 + 256 * 4 + Dib::RowBytes(width, 8) * size_t(height));
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 8;
    std::memcpy(dib.data(), &h, sizeof h);
    for (int i = 0; i < 256; ++i) {
        dib[40 + 4 * size_t(i)] = uint8_t(i);
        dib[40 + 4 * size_t(i) + 1] = uint8_t(255 - i);
        dib[40 + 4 * size_t(i) + 2] = uint8_t(i / 2);
    }
    // Pixel bytes are the low 8 bits of i*7, so neighbouring pixels pick different palette
    // entries.
    for (size_t i = 40 + 1024; i < dib.size(); ++i) dib[i] = uint8_t(i * 7);
    return dib;
}

// Draws a little of everything a printed page uses.
void DrawPage(HDC hdc) {
    Fill(hdc, 0, 0, 300, 40, RGB(110, 255, 255));
    Fill(hdc, 20, 30, 100, 200, RGB(160, 160, 160));
    SetBkColor(hdc, RGB(160, 160, 160));
    TextOutW(hdc, 24, 60, u"Firmware Version: 1.2", 21);
    SetTextColor(hdc, RGB(200, 0, 0));
    SetBkMode(hdc, TRANSPARENT);
    RECT box{130, 10, 290, 120};
    DrawTextW(hdc, u"Unit Code: 00000000 and more words", -1, &box, DT_WORDBREAK | DT_CENTER);
    const auto dib = PackedDib(37, 23);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    SetDIBitsToDevice(hdc, 40, 150, 37, 23, 0, 0, 0, 23, dib.data() + 1064, info, DIB_RGB_COLORS);
    SetStretchBltMode(hdc, HALFTONE);
    // HALFTONE is set just before this call, so the 37-by-23 bits are scaled to 80 by 50 in that
    // mode.
    StretchDIBits(hdc, 150, 150, 80, 50, 0, 0, 37, 23, dib.data() + 1064, info, DIB_RGB_COLORS, SRCCOPY);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, 5, 250, nullptr);
    LineTo(hdc, 290, 280);
    Ellipse(hdc, 200, 200, 260, 240);
    SelectObject(hdc, old);
    DeleteObject(pen);
    // With the viewport origin at (10, 5), the clip rectangle lands at device x 10 to 130 and y 5
    // to 285. It stays in force after the origin is reset, which puts (30, 30) inside it.
    SetViewportOrgEx(hdc, 10, 5, nullptr);
    IntersectClipRect(hdc, 0, 0, 120, 280);
    Rectangle(hdc, 100, 240, 180, 290);
    PatBlt(hdc, 0, 285, 200, 6, BLACKNESS);
    SetViewportOrgEx(hdc, 0, 0, nullptr);
    InvertRect(hdc, &box);
    SetPixel(hdc, 30, 30, RGB(1, 2, 3));  // inside the clip left in force
    // A transfer from a memory DC.
    HDC memory = CreateCompatibleDC(hdc);
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, 30, 20);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    Fill(memory, 0, 0, 15, 20, RGB(255, 0, 255));
    // The negative destination width mirrors the source horizontally across x 210 to 250; only the
    // left half of the memory bitmap was filled.
    StretchBlt(hdc, 250, 10, -40, 30, memory, 0, 0, 30, 20, SRCCOPY);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

}  // namespace

TEST(SpoolPlayback, RecordedCallsThroughTheSpoolFileDrawTheSamePixels) {
    constexpr int kWidth = 300;
    constexpr int kHeight = 300;
    auto recorder = std::make_shared<TestRecorder>();
    auto original = MakePage(kWidth, kHeight, recorder);
    DrawPage(original->hdc);
    // DrawPage makes thirteen drawing calls on the page DC, from the first fill to the StretchBlt,
    // so at least that many recorded calls are expected.
    ASSERT_GE(recorder->calls.size(), 13u);

    std::vector<uint8_t> file = SpoolFileHeader();
    auto add = [&](const SpoolRecord& r) {
        auto bytes = EncodeSpoolRecord(r);
        file.insert(file.end(), bytes.begin(), bytes.end());
    };
    SpoolRecord doc;
    doc.type = SpoolRecordType::eDocument;
    doc.devMode = DevmodeToBytes(SplitDevmode{DefaultPrinterDevmode(), {}});
    add(doc);
    // Aggregate order is type, docName, devMode, draw, so only the type is set here.
    add(SpoolRecord{SpoolRecordType::eStartPage, {}, {}, {}});
    for (const auto& call : recorder->calls) add(SpoolRecord{SpoolRecordType::eDraw, {}, {}, call});
    add(SpoolRecord{SpoolRecordType::eEndPage, {}, {}, {}});
    add(SpoolRecord{SpoolRecordType::eEndDoc, {}, {}, {}});
    auto spooled = ReadSpoolDocument(file);
    ASSERT_TRUE(spooled);
    ASSERT_EQ(spooled->pages.size(), 1u);

    // The copy has no extension, so it records nothing and starts from the same blank surface and
    // clip as the original.
    auto copy = MakePage(kWidth, kHeight, nullptr);
    for (const auto& call : spooled->pages[0].calls) PlayDrawCall(copy->hdc, call);
    size_t differ = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            differ += original->surface->GetPixelColor(x, y) != copy->surface->GetPixelColor(x, y);
    // Every pixel must match, not just most of them.
    EXPECT_EQ(differ, 0u);
    // Something was drawn at all.
    EXPECT_EQ(copy->surface->GetPixelColor(30, 30), RGB(1, 2, 3));
}

// PlayDrawCall draws with the call's own state (text colour 9,9,9, origin 4,4) and then restores
// the DC's state. Text colour 1,1,1 and origin x 0 remain, and the recorder sees nothing from
// playback. The TextOutW afterwards is recorded, which shows the recorder is still attached, so
// the empty list is not due to a detached recorder.
TEST(SpoolPlayback, PlayingLeavesTheTargetsStateAndRecordsNothing) {
    auto recorder = std::make_shared<TestRecorder>();
    auto page = MakePage(50, 50, recorder);
    DrawCall call;
    call.op = DrawOp::eTextOut;
    call.text = u"x";
    call.state.textColor = RGB(9, 9, 9);
    call.state.viewportOrg = POINT{4, 4};
    SetTextColor(page->hdc, RGB(1, 1, 1));
    EXPECT_TRUE(PlayDrawCall(page->hdc, call));
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(GetTextColor(page->hdc), RGB(1, 1, 1));
    POINT origin{};
    GetViewportOrgEx(page->hdc, &origin);
    EXPECT_EQ(origin.x, 0);
    TextOutW(page->hdc, 0, 0, u"y", 1);
    EXPECT_EQ(recorder->calls.size(), 1u);
}
