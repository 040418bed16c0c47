// The print road as the machine runs it: devicesd and spoolerd as daemons,
// QRNTPA.exe started as the co-installer starts it, a simulated user at its
// dialog. What the printer received is checked byte for byte against the
// job stream's layout and against the test page itself.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <mutex>

#include "Apps/QRNTPA/testpage/PrintTestPage.h"
#include "Apps/QRNTPA/testpage/TestPageLayout.h"
#include "Machine/spooler/JobQueue.h"
#include "Machine/spooler/JobServer.h"
#include "Machine/spooler/SpoolerServer.h"
#include "Machine/spooler/SpoolerService.h"
#include "Machine/tool/Deliverables.h"
#include "Machine/tool/MachineLayout.h"
#include "Machine/tool/PrintQueue.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/ReceivedStream.h"
#include "Machine/tool/ServiceDaemon.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/gdi/DcRecorder.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ipc/IpcInProcessTransport.h"
#include "Platform/print/SpoolFile.h"
#include "Platform/registry/Registry.h"
#include "Platform/res/Resources.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/Winspool.h"

namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 1248;
constexpr int kHeight = 1856;
constexpr size_t kPlaneBytes = size_t(kWidth) * kHeight;
constexpr DWORD kGerman = 7;

void SetInstallLanguage(DWORD language) {
    HKEY key = nullptr;
    const std::u16string path(kProductKey), name(u"INSTALL_LANGUAGE");
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&language),
                             sizeof language),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// A text of the installed German pack.
std::string German(UINT id) {
    HMODULE pack = LoadResourcePack((std::u16string(kProgramFolder) + u"\\QRNR_Deu.DLL").c_str());
    if (!pack) return "<no pack>";
    WCHAR text[1024] = {};
    LoadStringW(pack, id, text, 1024);
    FreeResourcePack(pack);
    return Utf16ToUtf8(text);
}

// The test page as its drawing calls paint it on a white page of the
// printer's size, drawn here with a spooler of this process on the same
// machine (the daemons are gone by then): what the printer must have got.
std::vector<uint32_t> ReferencePage() {
    SpoolerService service;
    JobQueue jobs(service);
    JobServer jobServer(jobs);
    SpoolerServer server(service);
    server.SetJobHandler(&jobServer);
    std::mutex lock;
    std::vector<uint8_t> spooled;
    jobs.SetDocumentProcessor(SpoolFile::kDatatype, [&](const JobRecord&, std::span<const uint8_t> document,
                                                        std::vector<uint8_t>& output) -> DWORD {
        std::lock_guard guard(lock);
        spooled.assign(document.begin(), document.end());
        output.assign({0});
        return ERROR_SUCCESS;
    });
    SetSpoolerTransport(std::make_shared<IpcInProcessTransport>(server));
    const std::u16string queue(kQueueName);
    const int printed = PrintTestPage(queue.c_str());
    SetSpoolerTransport(nullptr);
    EXPECT_EQ(printed, 1);
    const auto doc = ReadSpoolDocument(spooled);
    EXPECT_TRUE(doc && doc->pages.size() == 1);
    if (!doc || doc->pages.size() != 1) return {};

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP page = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, page);
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (const auto& call : doc->pages[0].calls) PlayDrawCall(dc, call);
    std::vector<uint32_t> pixels(kPlaneBytes);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) pixels[size_t(y) * kWidth + x] = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteObject(page);
    DeleteDC(dc);
    return pixels;
}

// The ink the printer gets for a pixel of the page: this model's pages go
// out turned by 180 degrees, and no colour table is chosen on a new queue.
std::array<uint8_t, 3> InkAt(const ReceivedCopy& copy, int x, int y) {
    const size_t at = size_t(kHeight - 1 - y) * kWidth + size_t(kWidth - 1 - x);
    return {copy.planes[0][at], copy.planes[1][at], copy.planes[2][at]};
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string message;
        ASSERT_EQ(CreateMachine(message), ERROR_SUCCESS) << message;
        const InstallReport installed = InstallSystem(QRN_DATA_DIR, TheBuildOutputs());
        ASSERT_EQ(installed.error, 0u) << installed.message;
        SetInstallLanguage(kGerman);
        std::error_code ec;
        std::filesystem::create_directories(ReceivedBytesFile().parent_path(), ec);
        std::string error;
        ASSERT_TRUE(m_devices.Start(error)) << error;
        ASSERT_TRUE(m_spooler.Start(error)) << error;
        bool added = false;
        ASSERT_EQ(InstallPrintQueue(added), ERROR_SUCCESS);
        ASSERT_TRUE(added);
        // The spooler opens the ports of the queues it has when it starts.
        m_spooler.Stop();
        ASSERT_TRUE(m_spooler.Start(error)) << error;
    }
    void TearDown() override {
        m_spooler.Stop();
        m_devices.Stop();
    }

    ScopedMachineRoot m_root;
    ServiceDaemon m_devices{"devicesd", TheBuildOutputs().devicesd, {ReceivedBytesSetting()}};
    ServiceDaemon m_spooler{"spoolerd", TheBuildOutputs().spoolerd};
};

TEST_F(EndToEnd, TheTestPrintProgramPrintsTheTestPageOnTheSimulatedPrinter) {
    // The program, as the co-installer starts it, with a user who prints
    // once and closes it; its clock is a manual one the user moves on.
    const ProgramRun run = RunTestPrintProgram(kQueueName, {"QRN_SIMULATED_CLOCK=manual"}, 120s);
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_TRUE(run.ended) << run.error;
    EXPECT_EQ(run.exitCode, 0u);

    // It spoke the installed language: every text is the German pack's.
    const std::vector<std::string> expected = {
        "QRNTPA window: " + German(800),        "QRNTPA text 1001: " + German(796),
        "QRNTPA text 1002: " + German(797),     "QRNTPA text 1000: " + German(798),
        "QRNTPA text 1003: " + German(799),     "QRNTPA text 2: " + German(741),
        "QRNTPA click 1000: " + German(798),    "QRNTPA progress: " + German(803),
        "QRNTPA buttons while the result shows: disabled",
        "QRNTPA result: printed",               "QRNTPA buttons after the result: enabled",
        "QRNTPA click 2: " + German(741),       "QRNTPA window: " + German(805),
        "QRNTPA text 1005: " + German(799),     "QRNTPA click 1: OK",
    };
    EXPECT_EQ(run.userLines, expected);
    EXPECT_NE(German(796), "Congratulations!");

    // The spooler's word on the job.
    bool printed = false;
    const auto job = WaitForJob(kQueueName, TestPageLayout::kDocumentName, 120s, printed);
    ASSERT_TRUE(job);
    EXPECT_TRUE(printed) << JobStatusWords(job->status);
    EXPECT_EQ(job->pagesPrinted, 1u);
    EXPECT_FALSE(job->status & JOB_STATUS_ERROR);
    const std::string deviceId = QueueDeviceId(kQueueName);
    EXPECT_EQ(deviceId.rfind("MFG:Varnel;MDL:Photo Printer 770;", 0), 0u) << deviceId;

    // The printer's word: one whole page, nothing refused.
    const auto show = ShowSimulatedPrinter();
    ASSERT_TRUE(show);
    EXPECT_EQ(show->pagesComplete, 1u);
    EXPECT_TRUE(show->rejections.empty());

    // The bytes it received, record by record: one copy of one full page.
    const std::vector<uint8_t> received = ReadReceivedBytes(0);
    ASSERT_EQ(received.size(), 6'948'912u);
    EXPECT_EQ(show->bytesTaken, received.size());
    const uint8_t pageHeader[12] = {0x30, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(received.data(), pageHeader, 12), 0);
    for (uint8_t plane = 0; plane < 3; ++plane) {
        const uint8_t planeHeader[12] = {0x30, 0x01, plane, 0x00, 0x00, 0x58, 0x23, 0x00, 0, 0, 0, 0};
        const size_t at = 12 + plane * (12 + kPlaneBytes);
        EXPECT_EQ(std::memcmp(received.data() + at, planeHeader, 12), 0) << int(plane);
    }
    std::string error;
    const auto stream = ParseReceivedStream(received, error);
    ASSERT_TRUE(stream) << error;
    ASSERT_EQ(stream->copies.size(), 1u);
    EXPECT_EQ(stream->endDocBlocks, 0);
    const ReceivedCopy& copy = stream->copies[0];

    // The colour bars where the page puts them, ink = 255 - colour.
    const struct {
        int x, y;
        std::array<uint8_t, 3> ink;
    } probes[] = {
        {600, 40, {145, 0, 0}},      // the light cyan band (110, 255, 255)
        {60, 120, {145, 0, 0}},      // its second row
        {300, 120, {0, 0, 0}},       // a gap in it: white paper
        {550, 320, {0, 0, 255}},     // the yellow patch
        {620, 320, {0, 255, 0}},     // magenta
        {700, 320, {255, 0, 0}},     // cyan
        {260, 500, {0, 0, 0}},       // the left grey scale: white...
        {260, 580, {13, 13, 13}},    // 242
        {260, 660, {61, 61, 61}},    // 194
        {260, 740, {125, 125, 125}}, // 130
        {260, 820, {179, 179, 179}}, // 76
        {260, 900, {221, 221, 221}}, // 34
        {260, 980, {255, 255, 255}}, // ...to black
        {980, 500, {255, 255, 255}}, // the right one from black
        {980, 980, {0, 0, 0}},       // to white
        {50, 600, {45, 0, 0}},       // a pale cyan side band (210, 255, 255)
        {600, 1800, {95, 95, 95}},   // the grey panel (160, 160, 160)
        {700, 1300, {255, 255, 255}},// a black block
        {300, 1415, {0, 0, 0}},      // the white line in the other
    };
    for (const auto& p : probes) EXPECT_EQ(InkAt(copy, p.x, p.y), p.ink) << p.x << "," << p.y;

    // And every dot: the page as its drawing calls paint it.
    m_spooler.Stop();
    m_devices.Stop();
    const std::vector<uint32_t> page = ReferencePage();
    ASSERT_EQ(page.size(), kPlaneBytes);
    size_t differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const COLORREF c = page[size_t(y) * kWidth + x];
            const std::array<uint8_t, 3> ink{static_cast<uint8_t>(255 - GetRValue(c)),
                                             static_cast<uint8_t>(255 - GetGValue(c)),
                                             static_cast<uint8_t>(255 - GetBValue(c))};
            if (InkAt(copy, x, y) != ink && differing++ < 5) ADD_FAILURE() << "dot " << x << "," << y;
        }
    EXPECT_EQ(differing, 0u);
}

TEST_F(EndToEnd, APhotoPrintsThroughTheSameRoad) {
    // A portrait photo: red above, blue below.
    const auto photo = m_root.path() / "photo.ppm";
    {
        std::ofstream out(photo, std::ios::binary);
        out << "P6\n200 300\n255\n";
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 200; ++x) out.write(y < 150 ? "\xff\x00\x00" : "\x00\x00\xff", 3);
    }
    const ProgramRun run = RunPhotoPrint(TheBuildOutputs().printPhoto, kQueueName, photo, 120s);
    ASSERT_TRUE(run.ended) << run.error;
    EXPECT_EQ(run.exitCode, 0u) << (run.userLines.empty() ? "" : run.userLines[0]);
    bool printed = false;
    const auto job = WaitForJob(kQueueName, u"photo.ppm", 120s, printed);
    ASSERT_TRUE(job);
    EXPECT_TRUE(printed);
    EXPECT_EQ(job->pagesPrinted, 1u);

    std::string error;
    const auto stream = ParseReceivedStream(ReadReceivedBytes(0), error);
    ASSERT_TRUE(stream) << error;
    ASSERT_EQ(stream->copies.size(), 1u);
    // Fitted to the page's height: red ink is cyan-free, blue is yellow-free.
    EXPECT_EQ(InkAt(stream->copies[0], kWidth / 2, kHeight / 4), (std::array<uint8_t, 3>{0, 255, 255}));
    EXPECT_EQ(InkAt(stream->copies[0], kWidth / 2, 3 * kHeight / 4), (std::array<uint8_t, 3>{255, 255, 0}));
}

}  // namespace
