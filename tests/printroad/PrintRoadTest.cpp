// The whole print road in one process: an application draws pages on a
// printer DC; at the end of the document the spooler's print processor plays
// them into the rendering plug-in QRNgdi.dll (with the colour filter
// QRNDynCC.dll); the monitor host prints the job stream through QRNLM.dll
// and the USB port to the simulated printer, which reads it record by
// record. What the printer received is compared with the stream the job
// stream's rules give for what was drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "Common/Headers/PrinterData.h"
#include "Machine/devices/printer/TestPages.h"
#include "Machine/spooler/PrintPathFixture.h"
#include "Machine/spooler/drivercore/PrintTestMachine.h"
#include "Machine/spooler/printproc/JobPrintProcessor.h"
#include "Platform/base/LastError.h"
#include "Platform/gdi/DeviceContext.h"
#include "Platform/gdi/Dib.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/print/PrintDc.h"
#include "Platform/print/PrinterDescription.h"
#include "Platform/print/SpoolFile.h"

namespace {

using PrintTesting::Correction;
using PrintTesting::Pattern;
constexpr int kW = PrintTesting::kWidth;
constexpr int kH = PrintTesting::kHeight;

// Draws `pixels` (the page's size) over the whole page, as a photo print does.
void DrawPhoto(HDC hdc, const std::vector<uint32_t>& pixels, int width, int height) {
    std::vector<uint8_t> bits(Dib::RowBytes(width, 24) * size_t(height));
    for (int y = 0; y < height; ++y)
        Dib::PackRow(pixels.data() + size_t(y) * size_t(width), width, 24,
                     bits.data() + Dib::RowBytes(width, 24) * size_t(y));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    ASSERT_EQ(StretchDIBits(hdc, 0, 0, width, height, 0, 0, width, height, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY),
              height);
}

// What the printer DC drew on its own page.
std::vector<uint32_t> DrawnPage(HDC hdc) { return PrintTesting::SurfacePixels(*LookupDc(hdc)->m_surface); }

Printer::ReceivedPage Received(const std::vector<uint8_t>& copy) { return Printer::ExpectedPage(copy); }

struct PrintRoadTest : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(m->attachError, 0u);
        const auto system = m->root.drive() / "WINDOWS" / "system32";
        std::filesystem::copy_file(QRN_GDI_PATH, system / "QRNgdi.dll");
        std::filesystem::copy_file(QRN_DYNCC_PATH, system / "QRNDynCC.dll");
        for (const char* file : {"QRN.xml", "QRNIDs.xml"})
            std::filesystem::copy_file(std::filesystem::path(QRN_DATA_DIR) / file, system / file);
        std::ofstream(system / PrintTesting::kSwapTable, std::ios::binary) << PrintTesting::SwapTable();
        m->jobs->SetDocumentProcessor(SpoolFile::kDatatype,
                                      [](const JobRecord& job, std::span<const uint8_t> document,
                                         std::vector<uint8_t>& output) {
                                          return ProcessPageRecords(job, document, output);
                                      });
    }

    // Prints the pages on a fresh printer DC and waits for the printer to
    // have taken the pages it is expected to; answers the job id.
    DWORD PrintPhotos(const std::vector<uint8_t>& devmode, int pages, std::vector<std::vector<uint32_t>>& drawn) {
        HDC dc = CreateDCW(nullptr, PrintPath::kPrinterName, nullptr,
                           devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data()));
        EXPECT_NE(dc, nullptr);
        if (!dc) return 0;
        DOCINFOW info{sizeof info, u"Photos", nullptr, nullptr, 0};
        const int job = StartDocW(dc, &info);
        EXPECT_GT(job, 0);
        const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
        for (int page = 0; page < pages; ++page) {
            EXPECT_GT(StartPage(dc), 0);
            DrawPhoto(dc, Pattern(width, height, page), width, height);
            drawn.push_back(DrawnPage(dc));
            EXPECT_GT(EndPage(dc), 0);
        }
        EXPECT_GT(EndDoc(dc), 0);
        EXPECT_TRUE(DeleteDC(dc));
        return DWORD(job);
    }

    bool Printed(DWORD job) {
        auto v = m->Job(job);
        return !v || (v->status & JOB_STATUS_PRINTED);
    }

    // The pages the printer took after the first `from`, without the
    // document count (which only ends of unfinished documents move).
    std::vector<Printer::ReceivedPage> PagesFrom(size_t from) {
        auto pages = m->printer->Pages();
        std::vector<Printer::ReceivedPage> out(pages.begin() + ptrdiff_t(std::min(from, pages.size())), pages.end());
        for (auto& p : out) p.document = 0;
        return out;
    }

    std::unique_ptr<PrintPath::Machine> m = std::make_unique<PrintPath::Machine>();
};

}  // namespace

TEST_F(PrintRoadTest, PhotosReachThePrinterAsTheExactJobStream) {
    // The simulated printer is the model whose pages go out turned by 180
    // degrees: every page is flipped.
    struct Case {
        const char* what;
        SHORT orientation;
        SHORT copies;
        int pages;
        DWORD shrink;
    };
    const Case cases[] = {
        {"portrait", DMORIENT_PORTRAIT, 1, 1, 0},
        {"landscape, two copies of two pages", DMORIENT_LANDSCAPE, 2, 2, 0},
        {"shrunk", DMORIENT_PORTRAIT, 1, 1, 1},
    };
    for (const auto& c : cases) {
        const size_t before = m->printer->Pages().size();
        const PrivateDevmode block = PrintTesting::Block("", "", c.shrink);
        std::vector<std::vector<uint32_t>> drawn;
        const DWORD job = PrintPhotos(PrintTesting::Devmode(c.orientation, c.copies, &block), c.pages, drawn);
        ASSERT_NE(job, 0u) << c.what;
        ASSERT_TRUE(m->RunUntil([&] { return Printed(job); })) << c.what;
        std::vector<Printer::ReceivedPage> expected;
        for (const auto& page : drawn) {
            // The drawing reached the printer DC's page as drawn.
            const SIZE size = PrinterPageSize(c.orientation);
            ASSERT_TRUE(page == Pattern(size.cx, size.cy, int(expected.size() / size_t(c.copies)))) << c.what;
            auto copy = PrintTesting::ExpectedPage(page, c.orientation == DMORIENT_LANDSCAPE, true, Correction::eNone);
            if (c.shrink) copy = PrintTesting::ShrinkPage(copy);
            for (int i = 0; i < c.copies; ++i) expected.push_back(Received(copy));
        }
        EXPECT_EQ(PagesFrom(before), expected) << c.what;
        EXPECT_TRUE(m->printer->Rejections().empty()) << c.what;
        const auto record = m->Job(job);
        if (record) {
            EXPECT_EQ(record->totalPages, DWORD(c.pages)) << c.what;
        }
    }
    EXPECT_EQ(m->printer->BytesTaken(), 6 * PrintTesting::kCopyBytes);  // 1 + 2 x 2 + 1 copies
}

TEST_F(PrintRoadTest, TheTestPagesWayOfPrintingPrintsItsPage) {
    // Reset inside the document with the settings it has, then rectangles,
    // text on the grey panel and a palette bitmap.
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(PrintPath::kPrinterName, &printer, nullptr));
    DWORD needed = 0;
    GetPrinterW(printer, 8, nullptr, 0, &needed);
    std::vector<BYTE> buffer(std::max<DWORD>(needed, 2048));
    ASSERT_TRUE(GetPrinterW(printer, 8, buffer.data(), DWORD(buffer.size()), &needed));
    ClosePrinter(printer);
    DEVMODEW* devmode = reinterpret_cast<PRINTER_INFO_8W*>(buffer.data())->pDevMode;
    ASSERT_NE(devmode, nullptr);
    devmode->dmFields = DM_ORIENTATION;
    devmode->dmCopies = 1;
    devmode->dmOrientation = DMORIENT_PORTRAIT;

    HDC dc = CreateDCW(nullptr, PrintPath::kPrinterName, nullptr, devmode);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), kW);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), kH);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
    DOCINFOW info{sizeof info, u"Varnel Photo Printer 770 Test Print", nullptr, nullptr, 0};
    const int job = StartDocW(dc, &info);
    ASSERT_GT(job, 0);
    ASSERT_EQ(ResetDCW(dc, devmode), dc);
    ASSERT_GT(StartPage(dc), 0);
    auto fill = [&](int x, int y, int w, int h, COLORREF color) {
        HBRUSH brush = CreateSolidBrush(color);
        RECT r{x, y, x + w, y + h};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    };
    fill(0, 0, 1248, 88, RGB(110, 255, 255));
    fill(127, 238, 994, 1618, RGB(160, 160, 160));
    fill(513, 284, 74, 75, RGB(255, 255, 0));
    fill(587, 284, 75, 75, RGB(255, 0, 255));
    SetBkColor(dc, RGB(160, 160, 160));
    const std::u16string line = u"Varnel Photo Printer 770";
    TextOutW(dc, 140, 1552, line.c_str(), int(line.size()));
    std::vector<uint8_t> dib(40 + 1024 + 64 * 32);
    BITMAPINFOHEADER header{40, 64, 32, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &header, sizeof header);
    for (int i = 0; i < 256; ++i) dib[40 + 4 * size_t(i) + 2] = uint8_t(i);
    for (size_t i = 1064; i < dib.size(); ++i) dib[i] = uint8_t(i);
    SetDIBitsToDevice(dc, 422, 650, 64, 32, 0, 0, 0, 32, dib.data() + 1064,
                      reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS);
    const auto drawn = DrawnPage(dc);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    ASSERT_TRUE(m->RunUntil([&] { return Printed(DWORD(job)); }));
    const auto expected = PrintTesting::ExpectedPage(drawn, false, true, Correction::eNone);
    EXPECT_EQ(PagesFrom(0), std::vector<Printer::ReceivedPage>{Received(expected)});
    // The yellow patch inks yellow only: no cyan, no magenta, full yellow
    // (the page is turned, so it lies mirrored at the other corner).
    const size_t at = size_t(kH - 1 - 300) * kW + size_t(kW - 1 - 520);
    const size_t plane = 12 + PrintTesting::kPlaneBytes;
    EXPECT_EQ(expected[24 + at], 0);
    EXPECT_EQ(expected[24 + plane + at], 0);
    EXPECT_EQ(expected[24 + 2 * plane + at], 255);
}

TEST_F(PrintRoadTest, ThePrintersColourChoiceCorrectsADocumentWithoutOne) {
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(PrintPath::kPrinterName, &admin, &all));
    PrinterData data(admin);
    ASSERT_EQ(data.SetCcFilter("QRNDynCC.dll"), 0);
    ASSERT_EQ(data.SetCcFilterData(PrintTesting::kSwapTable), 0);
    ClosePrinter(admin);
    std::vector<std::vector<uint32_t>> drawn;
    const DWORD job = PrintPhotos({}, 1, drawn);
    ASSERT_TRUE(m->RunUntil([&] { return Printed(job); }));
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(PagesFrom(0), std::vector<Printer::ReceivedPage>{
                                Received(PrintTesting::ExpectedPage(drawn[0], false, true, Correction::eSwap))});
}

TEST_F(PrintRoadTest, AbortedOrAbandonedDocumentsPrintNothing) {
    HDC dc = CreateDCW(nullptr, PrintPath::kPrinterName, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof info, u"Gone", nullptr, nullptr, 0};
    const int aborted = StartDocW(dc, &info);
    ASSERT_GT(aborted, 0);
    StartPage(dc);
    EndPage(dc);
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_FALSE(m->Job(DWORD(aborted)));
    // Deleted in the middle of a document: the job goes with the DC.
    const int abandoned = StartDocW(dc, &info);
    ASSERT_GT(abandoned, 0);
    StartPage(dc);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(m->Job(DWORD(abandoned)));

    // Out of order calls are refused.
    dc = CreateDCW(nullptr, PrintPath::kPrinterName, nullptr, nullptr);
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    ASSERT_GT(StartDocW(dc, &info), 0);
    EXPECT_EQ(StartDocW(dc, &info), SP_ERROR);
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(ResetDCW(dc, nullptr), nullptr);
    EXPECT_GT(AbortDoc(dc), 0);
    DeleteDC(dc);
    DOCINFOW toFile{sizeof toFile, u"x", u"C:\\out.prn", nullptr, 0};
    dc = CreateDCW(nullptr, PrintPath::kPrinterName, nullptr, nullptr);
    EXPECT_EQ(StartDocW(dc, &toFile), SP_ERROR);
    DeleteDC(dc);
    EXPECT_EQ(CreateDCW(nullptr, u"No such printer", nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateDCW(nullptr, nullptr, nullptr, nullptr), nullptr);

    EXPECT_TRUE(m->printer->Pages().empty());
}

TEST_F(PrintRoadTest, ADamagedDocumentIsRefusedAtItsEnd) {
    // A client that writes page records of its own making, cut short.
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(PrintPath::kPrinterName, &printer, nullptr));
    std::u16string name = u"Damaged", type = SpoolFile::kDatatype;
    DOC_INFO_1W doc{name.data(), nullptr, type.data()};
    const DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(job, 0u);
    std::vector<uint8_t> bytes = SpoolFileHeader();
    bytes.push_back(1);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer, bytes.data(), DWORD(bytes.size()), &written));
    EXPECT_FALSE(EndDocPrinter(printer));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    EXPECT_FALSE(m->Job(job));
    ClosePrinter(printer);
    EXPECT_TRUE(m->printer->Pages().empty());
}
