// The test page against the spooler in this process: what PrintTestPage
// hands the spooler (the spooled drawing calls), what they draw, and what
// it leaves behind.
#include "Apps/QRNTPA/testpage/PrintTestPage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <filesystem>
#include <fstream>

#include "Apps/QRNTPA/testpage/SuppliesHost.h"
#include "Apps/QRNTPA/testpage/TestPageLayout.h"
#include "Common/Headers/InstallPaths.h"
#include "Machine/spooler/JobQueue.h"
#include "Machine/spooler/JobServer.h"
#include "Machine/spooler/SpoolerServer.h"
#include "Machine/spooler/SpoolerService.h"
#include "Platform/base/LastError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/gdi/DcRecorder.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ipc/IpcInProcessTransport.h"
#include "Platform/print/DevmodeBytes.h"
#include "Platform/print/SpoolFile.h"
#include "Platform/registry/Registry.h"
#include "Platform/res/ResourcePackWriter.h"
#include "Platform/shell/UserLocale.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/Winspool.h"

namespace {

// Name under which SetUp adds the queue; every test but the two-copies one prints to it.
constexpr char16_t kPrinter[] = u"Varnel Photo Printer 770";
// Size of the bitmap the recorded page is played on; every probe point lies inside it.
constexpr int kPageWidth = 1248;
constexpr int kPageHeight = 1856;

// A 256-colour packed DIB of the logo's form: colour index = (x + y) % 4.
std::vector<uint8_t> LogoDib(int width, int height, int bits = 8) {
    // Rows are padded to 4 bytes: width 40 at 8 bits gives 40, width 41 gives 44, and 24 bits at
    // width 40 gives (120 + 3) / 4 * 4 = 120.
    const size_t row = (size_t(width) * bits / 8 + 3) / 4 * 4;
    // Only 8 bits get a colour table; any other depth leaves the pixels zero, and the header's bit
    // count alone makes DrawLogo reject it, since 40 + 120 * 30 = 3640 bytes pass its size check.
    const size_t colours = bits == 8 ? 256 : 0;
    std::vector<uint8_t> dib(40 + colours * 4 + row * height, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(dib.data() + at, &v, 4); };
    // Header offsets: size 0, width 4, height 8 (positive, so bottom-up), planes 12, bit count 14;
    // compression and colours-used stay 0, which DrawLogo accepts as BI_RGB with a full table.
    put32(0, 40);
    put32(4, static_cast<uint32_t>(width));
    put32(8, static_cast<uint32_t>(height));
    dib[12] = 1;
    dib[14] = static_cast<uint8_t>(bits);
    const uint8_t palette[4][3] = {{10, 20, 30}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}};  // R, G, B
    for (size_t i = 0; i < colours; ++i) {
        const auto& c = palette[i % 4];
        // Colour table entries are stored blue, green, red, reserved, hence the reversed copy.
        dib[40 + i * 4 + 0] = c[2];
        dib[40 + i * 4 + 1] = c[1];
        dib[40 + i * 4 + 2] = c[0];
    }
    if (bits == 8)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) dib[40 + colours * 4 + y * row + x] = static_cast<uint8_t>((x + y) % 4);
    return dib;
}

class PrintTestPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetStandardUser(false);
        SetUserDefaultLCID(0x0409);
        m_server.SetJobHandler(&m_jobServer);
        // Spooled pages are kept as they came, instead of being rendered.
        m_jobs.SetDocumentProcessor(SpoolFile::kDatatype,
                                    [this](const JobRecord& job, std::span<const uint8_t> document,
                                           std::vector<uint8_t>& output) -> DWORD {
                                        // m_mutex is shared with TakeDocument and
                                        // DocumentsSpooled, which read m_documents.
                                        std::lock_guard lock(m_mutex);
                                        // A nonzero m_refusal fails the job with that error and
                                        // records nothing; APageTheSpoolerRefusesIsNotPrinted
                                        // relies on it.
                                        if (m_refusal) return m_refusal;
                                        m_documents.push_back({job.document, {document.begin(), document.end()}});
                                        output.assign({0});
                                        return ERROR_SUCCESS;
                                    });
        SetSpoolerTransport(std::make_shared<IpcInProcessTransport>(m_server));
        std::u16string name = kPrinter, port = u"USB001", driver = u"Varnel Photo Printer 770";
        PRINTER_INFO_2W info{};
        info.pPrinterName = name.data();
        info.pPortName = port.data();
        info.pDriverName = driver.data();
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(h, nullptr) << GetLastError();
        ClosePrinter(h);
        // The serial number has 13 characters, within the 16 that fit, so it prints in full.
        SetDeviceId(u"MFG:Varnel;MDL:Photo Printer 770;VER:1.02;SER:VPP7700001234;");
        // 40 by 30 at 8 bits is 1064 header and table bytes plus 1200 pixel bytes, enough for
        // DrawLogo to draw it.
        InstallPack(LogoDib(40, 30));
    }
    void TearDown() override {
        // Clears the transport that points at this fixture's server before the members are
        // destroyed.
        SetSpoolerTransport(nullptr);
        SetUserDefaultLCID(0);
    }

    static HANDLE OpenAdmin() {
        // Full access for writing printer data; a failed open returns null, which the callers
        // assert on.
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        OpenPrinterW(kPrinter, &h, &defaults);
        return h;
    }
    static void SetDeviceId(std::u16string_view id) {
        HANDLE h = OpenAdmin();
        ASSERT_NE(h, nullptr);
        // An empty id deletes the value, so ReadDeviceTexts gets an empty string that does not
        // parse and both labels stand alone.
        if (id.empty()) DeletePrinterDataW(h, u"DEVICE_ID");
        else
            ASSERT_EQ(SetPrinterDataW(h, u"DEVICE_ID", REG_SZ, reinterpret_cast<const BYTE*>(id.data()),
                                      static_cast<DWORD>(id.size() * 2)),
                      ERROR_SUCCESS);
        ClosePrinter(h);
    }
    // The English pack, with or without a logo.
    static void InstallPack(std::optional<std::vector<uint8_t>> logo) {
        ResourcePackWriter w;
        w.AddString(800, u"Varnel Photo Printer 770");
        // Resource type 2 is RT_BITMAP, the type DrawLogo loads; without a logo the pack holds
        // only string 800.
        if (logo) w.AddRaw(2, TestPageLayout::kLogoBitmap, *logo);
        // Each call rewrites the pack file in place, so a test can swap the logo between prints.
        const auto host = *MapWindowsPath(InstalledFilePath(u"QRNR_Enu.DLL"));
        std::filesystem::create_directories(host.parent_path());
        const auto bytes = *w.Build();
        std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }

    // The document spooled last, read and checked.
    SpoolDocument TakeDocument() {
        std::lock_guard lock(m_mutex);
        EXPECT_FALSE(m_documents.empty());
        // With nothing spooled the test has already failed above; an empty SpoolDocument with no
        // pages lets later asserts fail instead of reading past the vector.
        if (m_documents.empty()) return {};
        // Only the last document counts and all are cleared, so each TakeDocument sees just the
        // prints since the previous one.
        const auto [name, bytes] = m_documents.back();
        m_documents.clear();
        EXPECT_EQ(name, TestPageLayout::kDocumentName);
        auto doc = ReadSpoolDocument(bytes);
        EXPECT_TRUE(doc);
        return doc.value_or(SpoolDocument{});
    }
    size_t DocumentsSpooled() {
        std::lock_guard lock(m_mutex);
        return m_documents.size();
    }
    static std::vector<DrawCall> CallsOf(const SpoolDocument& doc, DrawOp op) {
        std::vector<DrawCall> calls;
        // Gathers the calls of one kind over all pages, in spooled order.
        for (const auto& page : doc.pages)
            for (const auto& c : page.calls)
                if (c.op == op) calls.push_back(c);
        return calls;
    }

    // Members are built in this order: the machine root before the service, and the queue and
    // servers after what they reference; destruction runs in reverse.
    ScopedMachineRoot m_root;
    SpoolerService m_service;
    JobQueue m_jobs{m_service};
    JobServer m_jobServer{m_jobs};
    SpoolerServer m_server{m_service};
    std::mutex m_mutex;
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> m_documents;
    DWORD m_refusal = ERROR_SUCCESS;
};

TEST_F(PrintTestPageTest, OnePortraitPageOfFiftyRectanglesFourLinesAndTheLogo) {
    ASSERT_EQ(PrintTestPage(kPrinter), 1);
    const SpoolDocument doc = TakeDocument();
    EXPECT_EQ(doc.docName, TestPageLayout::kDocumentName);
    ASSERT_EQ(doc.pages.size(), 1u);
    const auto devmode = ParseDevmode(doc.pages[0].devMode);
    ASSERT_TRUE(devmode);
    EXPECT_EQ(devmode->publicPart.dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(devmode->publicPart.dmCopies, 1);

    const auto& calls = doc.pages[0].calls;
    // 50 FillRect calls in kRects order, the four text lines, then the logo, in the order DrawPage
    // issues them; any extra drawing call shifts every index below.
    ASSERT_EQ(calls.size(), 50u + 4u + 1u);
    for (size_t i = 0; i < 50; ++i) {
        const auto& r = TestPageLayout::kRects[i];
        EXPECT_EQ(calls[i].op, DrawOp::eFillRect) << i;
        // FillColorRect turns width and height into right and bottom edges: x + width and y +
        // height.
        const RECT want{r.x, r.y, r.x + r.width, r.y + r.height};
        EXPECT_TRUE(EqualRect(&calls[i].rect, &want)) << i;
        EXPECT_EQ(calls[i].brushColor, RGB(r.red, r.green, r.blue)) << i;
    }
    const struct {
        TestPageLayout::Point at;
        std::u16string text;
    } lines[] = {
        {TestPageLayout::kProductLine, u"Varnel Photo Printer 770"},
        {TestPageLayout::kFirmwareLine, u"Firmware Version: 1.02"},
        {TestPageLayout::kUnitCodeLine, u"Unit Code: VPP7700001234"},
        {TestPageLayout::kSuppliesLine, u"supplies.varnel.example/supplies"},
    };
    for (size_t i = 0; i < 4; ++i) {
        const auto& c = calls[50 + i];
        EXPECT_EQ(c.op, DrawOp::eTextOut);
        EXPECT_EQ(c.x, lines[i].at.x);
        EXPECT_EQ(c.y, lines[i].at.y);
        EXPECT_EQ(c.text, lines[i].text);
        // The panel's grey behind the text; colour and mode the DC's own.
        EXPECT_EQ(c.state.bkColor, RGB(160, 160, 160));
        EXPECT_EQ(c.state.textColor, RGB(0, 0, 0));
        EXPECT_EQ(c.state.bkMode, OPAQUE);
    }
    const auto& logo = calls[54];
    ASSERT_EQ(logo.op, DrawOp::eSetDIBitsToDevice);
    // The logo lands at kLogoOrigin and takes its size from the DIB header, 40 by 30 as built in
    // SetUp.
    EXPECT_EQ(logo.x, 422);
    EXPECT_EQ(logo.y, 650);
    EXPECT_EQ(logo.width, 40);
    EXPECT_EQ(logo.height, 30);
}

TEST_F(PrintTestPageTest, ThePageDrawsTheBarsWhereTheyBelong) {
    ASSERT_EQ(PrintTestPage(kPrinter), 1);
    const SpoolDocument doc = TakeDocument();
    ASSERT_EQ(doc.pages.size(), 1u);
    // Played on a white page of the printer's size.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP page = CreateBitmap(kPageWidth, kPageHeight, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, page);
    const RECT all{0, 0, kPageWidth, kPageHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Replays each recorded call in order; a call the player cannot replay fails here.
    for (const auto& c : doc.pages[0].calls) EXPECT_TRUE(PlayDrawCall(dc, c));
    const struct {
        int x, y;
        COLORREF color;
    } probes[] = {
        {600, 40, RGB(110, 255, 255)},   // the top band
        {60, 120, RGB(110, 255, 255)},   // its second row...
        {300, 120, RGB(255, 255, 255)},  // ...with gaps
        {600, 120, RGB(110, 255, 255)},
        {900, 120, RGB(255, 255, 255)},
        {550, 320, RGB(255, 255, 0)},    // yellow, magenta, cyan patches
        {620, 320, RGB(255, 0, 255)},
        {700, 320, RGB(0, 255, 255)},
        {260, 580, RGB(242, 242, 242)},  // grey scales
        {260, 980, RGB(0, 0, 0)},
        {980, 980, RGB(255, 255, 255)},
        {980, 740, RGB(130, 130, 130)},
        {50, 600, RGB(210, 255, 255)},   // side band
        {700, 1300, RGB(0, 0, 0)},       // black block
        {300, 1414, RGB(255, 255, 255)}, // its white line
        {700, 1553, RGB(0, 0, 0)},       // a line right of the texts
        {600, 1800, RGB(160, 160, 160)}, // the panel
        // The logo, bottom-up: device row 650 + r shows DIB row 29 - r.
        {422, 650, RGB(200, 0, 0)},      // DIB (0, 29): index 1
        {423, 650, RGB(0, 200, 0)},      // DIB (1, 29): index 2
        {422, 679, RGB(10, 20, 30)},     // DIB (0, 0): index 0
        {461, 679, RGB(0, 0, 200)},      // DIB (39, 0): index 3
    };
    // Logo probes traced: (0 + 29) % 4 = 1 is red, (1 + 29) % 4 = 2 green, (0 + 0) % 4 = 0 the
    // dark entry, and (39 + 0) % 4 = 3 blue at x 422 + 39 = 461.
    for (const auto& p : probes) EXPECT_EQ(GetPixel(dc, p.x, p.y), p.color) << p.x << "," << p.y;
    // The old bitmap goes back in before the page bitmap is deleted, since a bitmap still selected
    // into a DC is not freed.
    SelectObject(dc, old);
    DeleteObject(page);
    DeleteDC(dc);
}

}  // namespace

namespace {

// TextOut calls in order; on the page they are product name, firmware, unit code and supplies
// address, so indices 1, 2 and 3 are checked below.
std::vector<std::u16string> LinesOf(const SpoolDocument& doc) {
    std::vector<std::u16string> lines;
    for (const auto& page : doc.pages)
        for (const auto& c : page.calls)
            if (c.op == DrawOp::eTextOut) lines.push_back(c.text);
    return lines;
}

TEST_F(PrintTestPageTest, FirmwareAndUnitCodeFromTheDeviceId) {
    // The unit code buffer holds 17 bytes, 16 characters and a terminator, which is why seventeen
    // characters leave the prepared zeros; without VER the firmware buffer stays empty.
    const struct {
        std::u16string deviceId;
        std::u16string firmware;
        std::u16string unitCode;
    } cases[] = {
        {u"MFG:Varnel;MDL:Photo Printer 770;VER:2.10;SER:A1;", u"Firmware Version: 2.10", u"Unit Code: A1"},
        // No serial number: the prepared zeros.
        {u"MFG:Varnel;MDL:Photo Printer 770;VER:1.02;", u"Firmware Version: 1.02", u"Unit Code: 00000000"},
        // Sixteen characters fit; seventeen leave the zeros.
        {u"MFG:V;MDL:M;SER:0123456789ABCDEF;", u"Firmware Version: ", u"Unit Code: 0123456789ABCDEF"},
        {u"MFG:V;MDL:M;SER:0123456789ABCDEFG;", u"Firmware Version: ", u"Unit Code: 00000000"},
        // Without MDL: the device ID does not parse, the labels stand alone.
        {u"MFG:Varnel;VER:1.02;SER:A1;", u"Firmware Version: ", u"Unit Code: "},
        {u"", u"Firmware Version: ", u"Unit Code: "},
        // Bytes of the device ID become the characters of the same value.
        {u"MFG:V;MDL:M;VER:\u00e9;", u"Firmware Version: \u00e9", u"Unit Code: 00000000"},
        // A device ID longer than 254 characters is read whole: the serial
        // number standing last, across that point, prints in full.
        {u"MFG:Varnel;MDL:Photo Printer 770;VER:1.02;DES:" + std::u16string(191, u'd') + u";SER:VPP7700001234;",
         u"Firmware Version: 1.02", u"Unit Code: VPP7700001234"},
    };
    for (const auto& c : cases) {
        // Each case rewrites DEVICE_ID on the same queue and prints again; TakeDocument cleared
        // the previous page, so each check sees only that case's page.
        SetDeviceId(c.deviceId);
        ASSERT_EQ(PrintTestPage(kPrinter), 1);
        const auto lines = LinesOf(TakeDocument());
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[1], c.firmware);
        EXPECT_EQ(lines[2], c.unitCode);
    }
}

TEST_F(PrintTestPageTest, TheSuppliesHostIsASettingOfTheInstallation) {
    // The cases keep a host with a port up to 65535 and fall back to the default host for a
    // path-like value, a port of 99999 or no value.
    const struct {
        std::u16string stored;  // empty: none
        std::u16string line;
    } cases[] = {
        {u"supplies.example.com", u"supplies.example.com/supplies"},
        // Not a host name: the address could be turned into another path.
        {u"evil.example/x?y=", u"supplies.varnel.example/supplies"},
        {u"supplies.example.com:8080", u"supplies.example.com:8080/supplies"},
        {u"supplies.example.com:99999", u"supplies.varnel.example/supplies"},
        {u"", u"supplies.varnel.example/supplies"},
    };
    for (const auto& c : cases) {
        HKEY key = nullptr;
        const std::u16string path(kProductKey), name(kSuppliesHostValue);
        // The value lives under kProductKey in HKEY_LOCAL_MACHINE; the key is created when absent
        // so each case starts from a known place.
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        // An empty case deletes the value, exercising the default host.
        if (c.stored.empty()) RegDeleteValueW(key, name.c_str());
        else
            RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(c.stored.c_str()),
                           static_cast<DWORD>((c.stored.size() + 1) * 2));
        RegCloseKey(key);
        ASSERT_EQ(PrintTestPage(kPrinter), 1);
        EXPECT_EQ(LinesOf(TakeDocument()).at(3), c.line);
    }
}

TEST_F(PrintTestPageTest, APageWithoutAUsableLogoStillPrints) {
    // A missing logo and a 24-bit one both skip SetDIBitsToDevice while the 50 rectangles still
    // draw.
    for (auto logo : {std::optional<std::vector<uint8_t>>(), std::optional(LogoDib(40, 30, 24))}) {
        InstallPack(logo);
        ASSERT_EQ(PrintTestPage(kPrinter), 1);
        const SpoolDocument doc = TakeDocument();
        EXPECT_TRUE(CallsOf(doc, DrawOp::eSetDIBitsToDevice).empty());
        EXPECT_EQ(CallsOf(doc, DrawOp::eFillRect).size(), 50u);
    }
    // No pack at all.
    std::filesystem::remove(*MapWindowsPath(InstalledFilePath(u"QRNR_Enu.DLL")));
    // The four text lines come from the layout, the device ID and the supplies setting rather than
    // the pack, so they still print without it.
    ASSERT_EQ(PrintTestPage(kPrinter), 1);
    EXPECT_EQ(CallsOf(TakeDocument(), DrawOp::eTextOut).size(), 4u);
}

TEST_F(PrintTestPageTest, OneCopyEvenWhenTheQueuePrintsTwo) {
    // A queue whose own default is two landscape copies.
    DEVMODEW devmode{};
    devmode.dmSpecVersion = DM_SPECVERSION;
    devmode.dmSize = sizeof devmode;
    devmode.dmFields = DM_COPIES | DM_ORIENTATION;
    devmode.dmCopies = 2;
    devmode.dmOrientation = DMORIENT_LANDSCAPE;
    std::u16string name = u"Two Copies", port = u"USB002", driver = u"Varnel Photo Printer 770";
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pPortName = port.data();
    info.pDriverName = driver.data();
    info.pDevMode = &devmode;
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(h, nullptr) << GetLastError();
    ClosePrinter(h);

    ASSERT_EQ(PrintTestPage(name.c_str()), 1);
    const auto doc = std::optional(TakeDocument());
    ASSERT_EQ(doc->pages.size(), 1u);
    const auto used = ParseDevmode(doc->pages[0].devMode);
    ASSERT_TRUE(used);
    // ReadDevmode overwrote dmFields, dmCopies and dmOrientation in the buffer handed to CreateDCW
    // and ResetDCW.
    EXPECT_EQ(used->publicPart.dmCopies, 1);
    EXPECT_EQ(used->publicPart.dmOrientation, DMORIENT_PORTRAIT);
}

TEST_F(PrintTestPageTest, APageTheSpoolerRefusesIsNotPrinted) {
    // The document processor returns this error, so the spooler refuses the job and PrintTestPage
    // returns 0 through its AbortDoc path.
    m_refusal = ERROR_NOT_ENOUGH_MEMORY;
    // GDI objects are counted before printing, so a brush or DC left behind would show as a
    // difference.
    const size_t objects = GdiObjectCount();
    EXPECT_EQ(PrintTestPage(kPrinter), 0);
    // The refused job is gone, and nothing is left open.
    EXPECT_EQ(m_jobs.JobCount(), 0u);
    EXPECT_EQ(GdiObjectCount(), objects);
    EXPECT_EQ(m_service.OpenHandles(), 0u);
}

TEST_F(PrintTestPageTest, SetUpFailuresPrintNothingAndLeaveNothingOpen) {
    const size_t objects = GdiObjectCount();
    const size_t handles = m_service.OpenHandles();
    // An unknown queue fails when ReadDevmode opens it; null and empty names return before any
    // spooler call.
    EXPECT_EQ(PrintTestPage(u"No Such Printer"), 0);
    EXPECT_EQ(PrintTestPage(nullptr), 0);
    EXPECT_EQ(PrintTestPage(u""), 0);
    EXPECT_EQ(DocumentsSpooled(), 0u);
    EXPECT_EQ(m_jobs.JobCount(), 0u);
    // Printing twice leaves no brush, DC or printer handle behind.
    ASSERT_EQ(PrintTestPage(kPrinter), 1);
    TakeDocument();
    ASSERT_EQ(PrintTestPage(kPrinter), 1);
    TakeDocument();
    EXPECT_EQ(GdiObjectCount(), objects);
    EXPECT_EQ(m_service.OpenHandles(), handles);
    // Without the spooler (no service behind the machine's socket) nothing can be set up.
    SetSpoolerTransport(nullptr);
    // With no transport the printer cannot be opened, so PrintTestPage returns 0 before creating a
    // DC, and the GDI count stays put.
    EXPECT_EQ(PrintTestPage(kPrinter), 0);
    EXPECT_EQ(GdiObjectCount(), objects);
}

}  // namespace
