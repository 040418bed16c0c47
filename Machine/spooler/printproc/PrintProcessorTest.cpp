// Spooled documents played through the print processor into the rendering
// plug-in, checked against the job stream's rules.
#include "Machine/spooler/printproc/PrintProcessor.h"

#include <gtest/gtest.h>

#include "Machine/spooler/drivercore/PrintTestMachine.h"
#include "Platform/gdi/Dib.h"
#include "Platform/print/DevmodeBytes.h"
#include "Platform/print/PrinterDescription.h"
#include "Platform/print/SpoolFile.h"

namespace {

using namespace PrintTesting;

// A draw call that puts `pixels` (the page's size) on the whole page.
DrawCall WholePage(const std::vector<uint32_t>& pixels, int width, int height) {
    // Builds one eSetDIBitsToDevice call whose destination size equals the bitmap's size; `pixels`
    // is row-major with `width` entries per row.
    DrawCall call;
    call.op = DrawOp::eSetDIBitsToDevice;
    call.width = width;
    call.height = height;
    DrawPixels& p = call.pixels;
    p.width = width;
    p.height = height;
    p.topDown = true;
    // All rows go in one scan, and with topDown set, row 0 of `pixels` is the page's top row.
    p.scanCount = uint32_t(height);
    // The buffer holds `height` rows spaced RowBytes() apart, and row y is packed as 24-bit pixels
    // at offset RowBytes() * y.
    p.rows.resize(p.RowBytes() * size_t(height));
    for (int y = 0; y < height; ++y)
        Dib::PackRow(pixels.data() + size_t(y) * size_t(width), width, 24, p.rows.data() + p.RowBytes() * size_t(y));
    return call;
}

// RECT's right and bottom are x + w and y + h, so Fill(127, 238, 994, 1618, ...) covers RECT{127,
// 238, 1121, 1856}.
DrawCall Fill(LONG x, LONG y, LONG w, LONG h, COLORREF color) {
    DrawCall call;
    call.op = DrawOp::eFillRect;
    call.rect = RECT{x, y, x + w, y + h};
    call.brushColor = color;
    return call;
}

// Writes spool bytes in the order the processor reads them. Construction writes the header and a
// document record carrying the starting devmode. Each Page() adds StartPage, one Draw record per
// call and EndPage, each Reset() adds a DevMode record, all in call order, and Done() adds EndDoc.
class SpoolBuilder {
public:
    explicit SpoolBuilder(std::vector<uint8_t> devmode) : m_bytes(SpoolFileHeader()) {
        SpoolRecord doc;
        doc.type = SpoolRecordType::eDocument;
        doc.docName = u"A photo";
        doc.devMode = std::move(devmode);
        Add(doc);
    }
    SpoolBuilder& Page(std::vector<DrawCall> calls) {
        Add(Simple(SpoolRecordType::eStartPage));
        for (auto& call : calls) {
            SpoolRecord r;
            r.type = SpoolRecordType::eDraw;
            r.draw = std::move(call);
            Add(r);
        }
        Add(Simple(SpoolRecordType::eEndPage));
        return *this;
    }
    // Placed between pages, this record carries the new settings the following pages print with.
    SpoolBuilder& Reset(std::vector<uint8_t> devmode) {
        SpoolRecord r;
        r.type = SpoolRecordType::eDevMode;
        r.devMode = std::move(devmode);
        Add(r);
        return *this;
    }
    // Appends EndDoc and returns a copy of everything written so far.
    std::vector<uint8_t> Done() {
        Add(Simple(SpoolRecordType::eEndDoc));
        return m_bytes;
    }

private:
    static SpoolRecord Simple(SpoolRecordType type) {
        SpoolRecord r;
        r.type = type;
        return r;
    }
    void Add(const SpoolRecord& r) {
        const auto bytes = EncodeSpoolRecord(r);
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> m_bytes;
};

class PrintProcessorTest : public ::testing::Test {
protected:
    struct Result {
        DWORD error = 0;
        std::vector<uint8_t> stream;
    };
    // Runs one PrintDocument as job 3 and keeps what the sink accepted. When `accept` is given, it
    // is told the write's index, counted from 0, and its byte count, and it returns how many bytes
    // to take. The value is capped at the count, and only the taken bytes reach `stream`.
    Result Print(const std::vector<uint8_t>& data, std::u16string_view printer = kPrinter,
                 std::function<DWORD(size_t, DWORD)> accept = nullptr, DriverCoreOptions options = {}) {
        Result result;
        size_t writes = 0;
        PrintProcessor processor(options);
        result.error = processor.PrintDocument(printer, 3, data, [&](const uint8_t* bytes, DWORD count) {
            const DWORD taken = accept ? std::min(count, accept(writes++, count)) : count;
            result.stream.insert(result.stream.end(), bytes, bytes + taken);
            // Returning fewer bytes than offered is how APageThatCannotBeWrittenEndsTheDocument
            // makes one write fail.
            return taken;
        });
        return result;
    }

    Machine m_machine;
};

}  // namespace

// The device ID picks the model, and every page is a distinct Pattern covering the whole page in
// that orientation. Expected pages repeat `copies` times in a row, so two copies of two pages
// expect page 0, page 0, page 1, page 1, which is 4 * kCopyBytes.
TEST_F(PrintProcessorTest, EveryOrientationCopiesAndPages) {
    struct Case {
        const char* what;
        SHORT orientation;
        SHORT copies;
        int pages;
        const char* model;
        bool flipped;
    };
    const Case cases[] = {
        {"portrait", DMORIENT_PORTRAIT, 1, 1, kOtherModel, false},
        {"landscape", DMORIENT_LANDSCAPE, 1, 1, kOtherModel, false},
        {"turned by the model", DMORIENT_PORTRAIT, 1, 1, kTurnedModel, true},
        {"landscape and turned", DMORIENT_LANDSCAPE, 1, 1, kTurnedModel, true},
        {"two copies of two pages", DMORIENT_PORTRAIT, 2, 2, kOtherModel, false},
    };
    for (const auto& c : cases) {
        m_machine.SetDeviceId(c.model);
        const SIZE size = PrinterPageSize(c.orientation);
        SpoolBuilder spool(Devmode(c.orientation, c.copies, nullptr));
        std::vector<uint8_t> expected;
        for (int page = 0; page < c.pages; ++page) {
            const auto px = Pattern(size.cx, size.cy, page);
            spool.Page({WholePage(px, size.cx, size.cy)});
            // Only the kTurnedModel cases set `flipped`, and landscape is passed separately, so
            // each of the four combinations is checked.
            const auto one = ExpectedPage(px, c.orientation == DMORIENT_LANDSCAPE, c.flipped, Correction::eNone);
            const auto copies = Repeat(one, c.copies);
            expected.insert(expected.end(), copies.begin(), copies.end());
        }
        const Result result = Print(spool.Done());
        EXPECT_EQ(result.error, DWORD(ERROR_SUCCESS)) << c.what;
        EXPECT_EQ(result.stream.size(), kCopyBytes * size_t(c.copies) * size_t(c.pages)) << c.what;
        EXPECT_TRUE(result.stream == expected) << c.what;
    }
}

TEST_F(PrintProcessorTest, TheDocumentsTableCorrectsItsPages) {
    // The devmode's private block names a table, and the expected page is the pattern with
    // Correction::eSwap applied instead of eNone.
    const PrivateDevmode block = Block("QRNDynCC.dll", kSwapTable, 0);
    const auto px = Pattern(kWidth, kHeight, 4);
    const Result result = Print(SpoolBuilder(Devmode(DMORIENT_PORTRAIT, 1, &block)).Page({WholePage(px, kWidth, kHeight)}).Done());
    EXPECT_EQ(result.error, DWORD(ERROR_SUCCESS));
    EXPECT_TRUE(result.stream == ExpectedPage(px, false, false, Correction::eSwap));
}

TEST_F(PrintProcessorTest, NewSettingsBetweenPagesStartTheDocumentOnTheNewPdev) {
    // Portrait, then the application resets the DC to landscape, then (as the
    // test page does) to the settings it already has.
    const auto portrait = Pattern(kWidth, kHeight, 0);
    // The landscape patterns are kHeight wide and kWidth high, the page turned.
    const auto landscape = Pattern(kHeight, kWidth, 1);
    const auto again = Pattern(kHeight, kWidth, 2);
    const auto data = SpoolBuilder(Devmode(DMORIENT_PORTRAIT, 1, nullptr))
                          .Page({WholePage(portrait, kWidth, kHeight)})
                          .Reset(Devmode(DMORIENT_LANDSCAPE, 1, nullptr))
                          .Page({WholePage(landscape, kHeight, kWidth)})
                          .Reset(Devmode(DMORIENT_LANDSCAPE, 1, nullptr))
                          .Page({WholePage(again, kHeight, kWidth)})
                          .Done();
    const Result result = Print(data);
    EXPECT_EQ(result.error, DWORD(ERROR_SUCCESS));
    // Each reset page, including the one whose settings did not change, must come out as its own
    // landscape page after the portrait one: three pages in all.
    auto expected = ExpectedPage(portrait, false, false, Correction::eNone);
    for (const auto* page : {&landscape, &again}) {
        const auto more = ExpectedPage(*page, true, false, Correction::eNone);
        expected.insert(expected.end(), more.begin(), more.end());
    }
    EXPECT_TRUE(result.stream == expected);
}

TEST_F(PrintProcessorTest, AShrunkPageAndDrawnRectangles) {
    const PrivateDevmode block = Block("", "", 1);
    // The test page's first rectangles: a light cyan band and the grey panel.
    const auto data = SpoolBuilder(Devmode(DMORIENT_PORTRAIT, 1, nullptr))
                          .Page({Fill(0, 0, 1248, 88, RGB(110, 255, 255)), Fill(127, 238, 994, 1618, RGB(160, 160, 160))})
                          .Done();
    const Result plain = Print(data);
    // One page and one copy give exactly kCopyBytes.
    ASSERT_EQ(plain.stream.size(), kCopyBytes);
    // The cyan plane starts 24 bytes in, one byte per pixel and kWidth bytes per row; the magenta
    // plane follows it after another 12 bytes.
    const uint8_t* cyan = plain.stream.data() + 24;
    const uint8_t* magenta = cyan + 12 + kPlaneBytes;
    // Cyan is 255 minus red, so the band's RGB(110, 255, 255) at (10, 10) gives 145, and its full
    // green gives magenta 0.
    EXPECT_EQ(cyan[10 * kWidth + 10], 255 - 110);
    EXPECT_EQ(magenta[10 * kWidth + 10], 0);
    // (500, 1000) lies inside the panel, which spans x 127 to 1121 and y 238 to 1856, so its grey
    // 160 gives cyan 95; (50, 1000) lies to the left of it.
    EXPECT_EQ(cyan[1000 * kWidth + 500], 255 - 160);
    EXPECT_EQ(cyan[1000 * kWidth + 50], 0);  // white outside the panel

    const Result shrunk = Print(SpoolBuilder(Devmode(DMORIENT_PORTRAIT, 1, &block))
                                    .Page({Fill(0, 0, 1248, 88, RGB(110, 255, 255))})
                                    .Done());
    ASSERT_EQ(shrunk.stream.size(), kCopyBytes);
    EXPECT_EQ(shrunk.stream[3], 0);
    // The band moved into the shrunk picture: the page's top rows are blank.
    EXPECT_EQ(shrunk.stream[24 + 10 * kWidth + 10], 0);
}

TEST_F(PrintProcessorTest, BadDataOrAnUnknownPrinterPrintsNothing) {
    // Three bytes cut off the end leave an incomplete spool file; both it and empty data fail as
    // ERROR_INVALID_DATA with nothing written.
    auto data = SpoolBuilder(Devmode(DMORIENT_PORTRAIT, 1, nullptr)).Page({Fill(0, 0, 10, 10, 0)}).Done();
    auto cut = data;
    cut.resize(cut.size() - 3);
    Result result = Print(cut);
    EXPECT_EQ(result.error, DWORD(ERROR_INVALID_DATA));
    EXPECT_TRUE(result.stream.empty());
    result = Print({});
    EXPECT_EQ(result.error, DWORD(ERROR_INVALID_DATA));
    // A printer name the machine does not know fails when the printer is opened.
    result = Print(data, u"No such printer");
    EXPECT_EQ(result.error, DWORD(ERROR_INVALID_PRINTER_NAME));
    EXPECT_TRUE(result.stream.empty());
    // When the plug-in file names a DLL that does not exist, the driver does not load:
    // ERROR_MOD_NOT_FOUND, and no bytes are written.
    DriverCoreOptions noPlugin;
    noPlugin.pluginFile = u"Missing.dll";
    result = Print(data, kPrinter, nullptr, noPlugin);
    EXPECT_EQ(result.error, DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_TRUE(result.stream.empty());
}

// The first page writes 12 bytes, 12 bytes, the cyan plane and 12 bytes, so write index 4, the one
// refused below, is its magenta plane.
TEST_F(PrintProcessorTest, APageThatCannotBeWrittenEndsTheDocument) {
    const auto data = SpoolBuilder(Devmode(DMORIENT_PORTRAIT, 1, nullptr))
                          .Page({Fill(0, 0, 10, 10, 0)})
                          .Page({Fill(0, 0, 10, 10, 0)})
                          .Done();
    // The spool stream refuses the magenta plane of the first page.
    const Result result = Print(data, kPrinter, [](size_t n, DWORD count) { return n == 4 ? 0 : count; });
    EXPECT_EQ(result.error, DWORD(ERROR_WRITE_FAULT));
    // The stream keeps only the four writes taken before the refusal, and the second page is never
    // written.
    EXPECT_EQ(result.stream.size(), 12 + 12 + kPlaneBytes + 12);
}
