// The language monitor's port object over a scripted port monitor, with the
// machine's spooler in this process: page accounting at the edges, the
// status packet, the live answers, and the thread and lock helpers.
#include "Windows/LanguageMonitor/LmPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "Machine/spooler/JobQueue.h"
#include "Machine/spooler/JobServer.h"
#include "Machine/spooler/SpoolerServer.h"
#include "Machine/spooler/SpoolerService.h"
#include "Platform/base/Clock.h"
#include "Platform/base/LastError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcInProcessTransport.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/Winspool.h"
#include "Windows/LanguageMonitor/PrinterStatus.h"
#include "Windows/RenderPlugin/JobStreamWire.h"

namespace {

// The scripted port below: what it answers and what it was given.
struct FakePort {
    std::mutex mutex;
    std::string deviceId = "MFG:Varnel;MDL:Photo Printer 770;PRB:0;";
    bool deviceIdFails = false;
    bool openFails = false;
    std::vector<uint8_t> written;
    int writes = 0;
    std::vector<DWORD> writeSizes;
    int closes = 0;
    // The status packet the printer answers.
    uint8_t state = 1;
    uint16_t errorFlags = 0;
};
FakePort g_fake;
int g_handle;

BOOL WINAPI FakeOpenPort(LPWSTR, PHANDLE h) {
    if (g_fake.openFails) return FALSE;
    *h = &g_handle;
    return TRUE;
}
BOOL WINAPI FakeStartDocPort(HANDLE, LPWSTR, DWORD, DWORD, LPBYTE) { return TRUE; }
BOOL WINAPI FakeWritePort(HANDLE, LPBYTE buffer, DWORD count, LPDWORD written) {
    std::lock_guard lock(g_fake.mutex);
    g_fake.written.insert(g_fake.written.end(), buffer, buffer + count);
    ++g_fake.writes;
    g_fake.writeSizes.push_back(count);
    *written = count;
    return TRUE;
}
BOOL WINAPI FakeReadPort(HANDLE, LPBYTE buffer, DWORD count, LPDWORD read) {
    std::lock_guard lock(g_fake.mutex);
    const auto packet = EncodeStatusPacket(g_fake.state, g_fake.errorFlags, false);
    *read = std::min<DWORD>(count, 12);
    std::memcpy(buffer, packet.data(), *read);
    return TRUE;
}
BOOL WINAPI FakeEndDocPort(HANDLE) { return TRUE; }
BOOL WINAPI FakeClosePort(HANDLE) {
    std::lock_guard lock(g_fake.mutex);
    ++g_fake.closes;
    return TRUE;
}
BOOL WINAPI FakeDeviceId(HANDLE, DWORD, LPWSTR, LPWSTR, DWORD, LPWSTR out, DWORD size, LPDWORD returned) {
    std::lock_guard lock(g_fake.mutex);
    if (g_fake.deviceIdFails) return FALSE;
    *returned = std::min<DWORD>(size, static_cast<DWORD>(g_fake.deviceId.size()));
    std::memcpy(out, g_fake.deviceId.data(), *returned);
    return TRUE;
}

MONITOR FakeMonitor() {
    MONITOR m{};
    m.pfnOpenPort = &FakeOpenPort;
    m.pfnStartDocPort = &FakeStartDocPort;
    m.pfnWritePort = &FakeWritePort;
    m.pfnReadPort = &FakeReadPort;
    m.pfnEndDocPort = &FakeEndDocPort;
    m.pfnClosePort = &FakeClosePort;
    m.pfnGetPrinterDataFromPort = &FakeDeviceId;
    return m;
}

struct LmPortTest : ::testing::Test {
    ManualClock clock;
    std::atomic<bool> ticking{true};
    std::thread ticker;
    std::unique_ptr<ScopedMachineRoot> root;
    std::unique_ptr<SpoolerService> service;
    std::unique_ptr<JobQueue> jobs;
    std::unique_ptr<SpoolerServer> server;
    std::unique_ptr<JobServer> jobServer;
    std::u16string name = u"Test 770", portName = u"USB001", doc = u"doc";
    HANDLE client = nullptr;
    std::shared_ptr<LmPort> port;
    DWORD jobId = 0;

    void SetUp() override {
        SetClock(&clock);
        // Waits of the data path (5 s at most) pass quickly in real time.
        ticker = std::thread([this] {
            while (ticking) {
                clock.Advance(50);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        {
            std::lock_guard lock(g_fake.mutex);
            g_fake.written.clear();
            g_fake.writeSizes.clear();
            g_fake.writes = 0;
            g_fake.closes = 0;
            g_fake.state = 1;
            g_fake.errorFlags = 0;
            g_fake.deviceIdFails = false;
            g_fake.openFails = false;
            g_fake.deviceId = "MFG:Varnel;MDL:Photo Printer 770;PRB:0;";
        }
        root = std::make_unique<ScopedMachineRoot>();
        service = std::make_unique<SpoolerService>();
        jobs = std::make_unique<JobQueue>(*service);
        server = std::make_unique<SpoolerServer>(*service);
        jobServer = std::make_unique<JobServer>(*jobs);
        server->SetJobHandler(jobServer.get());
        SetSpoolerTransport(std::make_shared<IpcInProcessTransport>(*server));
        std::u16string driver = u"Varnel Photo Printer 770";
        PRINTER_INFO_2W info{};
        info.pPrinterName = name.data();
        info.pPortName = portName.data();
        info.pDriverName = driver.data();
        client = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(client, nullptr);
        DOC_INFO_1W d{doc.data(), nullptr, nullptr};
        jobId = StartDocPrinterW(client, 1, reinterpret_cast<LPBYTE>(&d));
        MONITOR below = FakeMonitor();
        HANDLE h = nullptr;
        ASSERT_TRUE(LmPort::OpenPortEx(portName.data(), name.data(), &h, &below));
        port = LmPort::FromHandle(h);
    }
    void TearDown() override {
        if (port) port->ClosePort();
        port.reset();
        if (client) ClosePrinter(client);
        SetSpoolerTransport(nullptr);
        jobServer.reset();
        server.reset();
        jobs.reset();
        service.reset();
        root.reset();
        ticking = false;
        ticker.join();
        SetClock(nullptr);
    }
    BOOL Start() {
        DOC_INFO_1W d{doc.data(), nullptr, nullptr};
        return port->StartDocPort(name.data(), jobId, 1, reinterpret_cast<LPBYTE>(&d));
    }
    std::vector<uint8_t> Header(uint8_t sizeMode) {
        std::vector<uint8_t> b(12, 0);
        b[0] = 0x30;
        b[3] = sizeMode;
        return b;
    }
};

TEST_F(LmPortTest, BlocksOfA4KStreamNeverCrossAPageEnd) {
    ASSERT_TRUE(Start());
    std::vector<uint8_t> block(4096, 0x11);
    block[0] = 0x30;
    block[3] = 0;
    DWORD written = 0;
    // 1,696 whole blocks, then the 1,697th is cut to the 2,096 bytes left.
    for (int i = 0; i < 1696; ++i) {
        ASSERT_TRUE(port->WritePort(block.data(), 4096, &written));
        ASSERT_EQ(written, 4096u);
    }
    ASSERT_TRUE(port->WritePort(block.data(), 4096, &written));
    EXPECT_EQ(written, 2096u);
    EXPECT_EQ(port->CurrentJob()->pagesPrinted, 1);
    EXPECT_EQ(port->CurrentJob()->bytesInPage, 0u);
    // The rest of that block starts the next page.
    ASSERT_TRUE(port->WritePort(block.data() + 2096, 2000, &written));
    EXPECT_EQ(port->CurrentJob()->bytesInPage, 2000u);
    EXPECT_EQ(port->CurrentJob()->fill, 2000u);
}

TEST_F(LmPortTest, JobWithoutAKnownGeometryIsNotForwarded) {
    ASSERT_TRUE(Start());
    auto header = Header(2);
    DWORD written = 1;
    EXPECT_FALSE(port->WritePort(header.data(), 12, &written));
    EXPECT_EQ(written, 0u);
    // The first block fixed the geometry: a later page header does not.
    header = Header(0);
    EXPECT_FALSE(port->WritePort(header.data(), 12, &written));
    EXPECT_EQ(g_fake.writes, 0);
    port->EndDocPort();
}

TEST_F(LmPortTest, BlockShorterThanARecordGivesNoGeometryYet) {
    ASSERT_TRUE(Start());
    std::vector<uint8_t> shortBlock(8, 0x30);
    DWORD written = 1;
    EXPECT_FALSE(port->WritePort(shortBlock.data(), 8, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(g_fake.writes, 0);
    // The first block of 12 bytes or more is the one that counts.
    auto header = Header(1);
    EXPECT_TRUE(port->WritePort(header.data(), 12, &written));
    EXPECT_EQ(written, 12u);
}

TEST_F(LmPortTest, RestartedJobKeepsOneRecord) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Start());
    EXPECT_EQ(port->JobCount(), 1u);
}

TEST_F(LmPortTest, DocumentEndingInMagentaIsPaddedToItsEndThenClosed) {
    // Zeros up to the end of the magenta block while the printer is in the
    // page; none once it reports ready. Then the end block.
    struct Case {
        uint8_t printerState;
        size_t zeros;
    };
    for (const Case c : {Case{2, 3'597'036 - 2'000'000}, Case{1, 0}}) {
        SCOPED_TRACE(int(c.printerState));
        {
            std::lock_guard lock(g_fake.mutex);
            g_fake.state = c.printerState;
            g_fake.written.clear();
        }
        ASSERT_TRUE(Start());
        auto data = Header(1);
        data.resize(2'000'000, 0x55);
        DWORD written = 0;
        ASSERT_TRUE(port->WritePort(data.data(), DWORD(data.size()), &written));
        ASSERT_EQ(written, data.size());
        ASSERT_TRUE(port->EndDocPort());
        std::lock_guard lock(g_fake.mutex);
        ASSERT_EQ(g_fake.written.size(), data.size() + c.zeros + 12);
        EXPECT_TRUE(std::all_of(g_fake.written.begin() + long(data.size()), g_fake.written.end() - 12,
                                [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(std::equal(kEndDocBlock.begin(), kEndDocBlock.end(), g_fake.written.end() - 12));
    }
}

TEST_F(LmPortTest, DocumentEndingAtAPageEndGetsNoPadding) {
    ASSERT_TRUE(Start());
    auto page = Header(1);
    page.resize(5'395'548, 0x22);
    DWORD written = 0;
    ASSERT_TRUE(port->WritePort(page.data(), DWORD(page.size()), &written));
    const int writes = g_fake.writes;
    ASSERT_TRUE(port->EndDocPort());
    EXPECT_EQ(g_fake.writes, writes);
}

TEST_F(LmPortTest, LiveAnswers) {
    // CUR_JOB_PAGES_PRINTED without a document: no answer.
    WCHAR out[64];
    DWORD returned = 99;
    std::u16string pages = u"CUR_JOB_PAGES_PRINTED", id = u"DEVICE_ID", other = u"CC_INDEX";
    EXPECT_FALSE(port->GetPrinterDataFromPort(0, pages.data(), nullptr, 0, out, sizeof out, &returned));
    EXPECT_EQ(returned, 0u);

    ASSERT_TRUE(Start());
    auto page = Header(1);
    page.resize(5'395'548, 0x22);
    DWORD written = 0;
    for (int copy = 0; copy < 2; ++copy) ASSERT_TRUE(port->WritePort(page.data(), DWORD(page.size()), &written));
    ASSERT_TRUE(port->GetPrinterDataFromPort(0, pages.data(), nullptr, 0, out, sizeof out, &returned));
    EXPECT_EQ(returned, 4u);
    EXPECT_EQ(std::u16string(out), u"2");
    EXPECT_FALSE(port->GetPrinterDataFromPort(0, pages.data(), nullptr, 0, out, 2, &returned)) << "does not fit";

    {
        std::lock_guard lock(g_fake.mutex);
        g_fake.deviceId = "MFG:Varnel;MDL:\xE9;";
    }
    ASSERT_TRUE(port->GetPrinterDataFromPort(0, id.data(), nullptr, 0, out, sizeof out, &returned));
    EXPECT_EQ(returned, 2 * (17u + 1));
    EXPECT_EQ(out[15], u'\u00E9');
    EXPECT_EQ(out[17], 0);
    // A buffer too small for the whole ID and its terminator: the size
    // needed, and no cut value passed off as the ID.
    EXPECT_FALSE(port->GetPrinterDataFromPort(0, id.data(), nullptr, 0, out, 10, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(returned, 36u);
    {
        std::lock_guard lock(g_fake.mutex);
        g_fake.deviceIdFails = true;
    }
    EXPECT_FALSE(port->GetPrinterDataFromPort(0, id.data(), nullptr, 0, out, sizeof out, &returned));
    EXPECT_EQ(returned, 0u) << "a cached ID is not answered while the port below fails";
    EXPECT_FALSE(port->GetPrinterDataFromPort(0, other.data(), nullptr, 0, out, sizeof out, &returned));
}

TEST_F(LmPortTest, DeviceIdThatIsAShorterFormOfTheCachedOneIsUnchanged) {
    const std::string first = port->DeviceIdCache();
    {
        std::lock_guard lock(g_fake.mutex);
        g_fake.deviceId = first.substr(0, first.size() - 6);
    }
    EXPECT_TRUE(port->RefreshDeviceId());
    EXPECT_EQ(port->DeviceIdCache(), first);
}

TEST_F(LmPortTest, BusyDeviceIdHoldsDataBackUntilItClears) {
    {
        std::lock_guard lock(g_fake.mutex);
        g_fake.deviceId = "MFG:Varnel;MDL:770;PRB:1;";
    }
    ASSERT_TRUE(Start());
    EXPECT_TRUE(port->busy());
    auto header = Header(1);
    DWORD written = 7;
    EXPECT_TRUE(port->WritePort(header.data(), 12, &written));
    EXPECT_EQ(written, 0u);
    {
        std::lock_guard lock(g_fake.mutex);
        g_fake.deviceId = "MFG:Varnel;MDL:770;PRB:0;";
    }
    EXPECT_TRUE(port->WritePort(header.data(), 12, &written)) << "this offer refreshes the ID and is still held";
    EXPECT_FALSE(port->busy());
    EXPECT_TRUE(port->WritePort(header.data(), 12, &written));
    EXPECT_EQ(written, 12u);
}

TEST(LmOpenPortEx, FailureReleasesWhatWasObtained) {
    g_fake.openFails = true;
    MONITOR below = FakeMonitor();
    HANDLE h = reinterpret_cast<HANDLE>(1);
    std::u16string port = u"USB001", printer = u"nobody";
    EXPECT_FALSE(LmPort::OpenPortEx(port.data(), printer.data(), &h, &below));
    EXPECT_EQ(h, nullptr);
    EXPECT_FALSE(LmPort::OpenPortEx(port.data(), printer.data(), &h, nullptr));
    g_fake.openFails = false;
    // The port below opened, the printer did not: the port below is closed again.
    const int closes = g_fake.closes;
    EXPECT_FALSE(LmPort::OpenPortEx(port.data(), printer.data(), &h, &below));
    EXPECT_EQ(g_fake.closes, closes + 1);
}

struct PacketCase {
    std::array<uint8_t, 12> bytes;
    std::optional<PrinterStatus> decoded;
};

TEST(PrinterStatusPacket, DecodesAsTheWireSays) {
    const PacketCase cases[] = {
        {{0x01, 0, 0x00, 0x00, 0}, PrinterStatus{1, 0, 0}},
        {{0x01, 0, 0x08, 0x00, 0}, PrinterStatus{1, 0x0008, 0}},
        {{0x01, 0, 0x00, 0x01, 0}, PrinterStatus{1, 0, 0}},   // 0x0100 is masked away
        {{0x01, 0, 0x09, 0x00, 1}, PrinterStatus{1, 0x0009, 1}},
        {{0x43, 0, 0x00, 0x00, 0}, std::nullopt},             // state 3 is not valid
        {{0xC4, 0, 0xFF, 0xFF, 0xFE}, PrinterStatus{4, 0x76AF, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeStatusPacket(c.bytes), c.decoded);
    EXPECT_FALSE(DecodeStatusPacket(std::span<const uint8_t>(cases[0].bytes.data(), 11)));
}

TEST(PrinterStatusPacket, RecoverableIsTheWholeFlagWord) {
    for (uint16_t f : {0x0001, 0x0008, 0x0080, 0x1000, 0x2000, 0x4000, 0x4400}) EXPECT_TRUE(IsRecoverableError(f));
    for (uint16_t f : {0x0000, 0x0002, 0x0004, 0x0009, 0x0400, 0x0200, 0x4800}) EXPECT_FALSE(IsRecoverableError(f));
}

TEST(PrinterStatusPacket, Transitions) {
    const PrinterStatus unknown{};
    const PrinterStatus ready{1, 0, 0}, paperOut{4, 0x0001, 0}, ribbonOut{4, 0x0008, 0}, clearedAux{1, 0, 1};
    EXPECT_TRUE(ClassifyStatus(unknown, ready).quietChange) << "the first packet is a change";
    EXPECT_FALSE(ClassifyStatus(ready, ready).quietChange);
    EXPECT_TRUE(ClassifyStatus(paperOut, ribbonOut).errorBegan) << "one error to another is a new error";
    EXPECT_FALSE(ClassifyStatus(paperOut, paperOut).errorBegan);
    const StatusChange cleared = ClassifyStatus(ribbonOut, ready);
    EXPECT_TRUE(cleared.errorCleared && cleared.quietChange);
    EXPECT_TRUE(ClassifyStatus(ribbonOut, clearedAux).errorCleared);
    EXPECT_FALSE(ClassifyStatus(ribbonOut, clearedAux).quietChange);
}

TEST(SyncObjects, WaitWithoutAHandleThrowsWithTheSourceLine) {
    struct Plain : SyncObject {
        bool Release() override { return true; }
    } plain;
    try {
        plain.Wait(0);
        FAIL() << "no throw";
    } catch (const std::logic_error& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind("Invalid state; File: ", 0), 0u) << what;
        EXPECT_NE(what.find("SyncObjects"), std::string::npos);
        EXPECT_TRUE(what.ends_with("; Line: 105")) << what;
    }
    CriticalSection section;
    EXPECT_TRUE(section.Wait(0));
    std::atomic<bool> entered{false};
    std::thread other([&] {
        section.Wait(0);
        entered = true;
        section.Release();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered) << "a time-out of 0 still waits for the section";
    section.Release();
    other.join();
    EXPECT_TRUE(entered);
}

TEST(WorkerThread, StartsOnceUntilReset) {
    struct Counting : WorkerThread {
        std::atomic<int> runs{0};
        void Run() override { ++runs; }
    } worker;
    EXPECT_FALSE(worker.IsRunning());
    ASSERT_TRUE(worker.Start());
    worker.StopAndWait();
    EXPECT_EQ(worker.runs, 1);
    EXPECT_TRUE(worker.IsRunning()) << "a handle is kept after the thread ended";
    EXPECT_FALSE(worker.Start());
    worker.Reset();
    ASSERT_TRUE(worker.Start());
    worker.StopAndWait();
    EXPECT_EQ(worker.runs, 2);
}

}  // namespace
