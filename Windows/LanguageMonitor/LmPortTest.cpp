// The language monitor's port object over a scripted port monitor, with the
// machine's spooler in this process: page accounting at the edges, the
// status packet, the live answers, and the thread and lock helpers.
#include "Windows/LanguageMonitor/LmPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "Machine/spooler/JobQueue.h"
#include "Machine/spooler/JobServer.h"
#include "Machine/spooler/SpoolerServer.h"
#include "Machine/spooler/SpoolerService.h"
#include "Platform/base/Clock.h"
#include "Common/Headers/InstallPaths.h"
#include "Machine/devices/printer/JobStreamChecker.h"
#include "Machine/devices/printer/TestPages.h"
#include "Platform/base/LastError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/res/ResourcePackWriter.h"
#include "Platform/sync/Sync.h"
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
    // The port below refuses to start a document.
    bool startFails = false;
    // The next close waits inside the port below until `holdClose` is cleared.
    bool holdClose = false;
    bool closeHeld = false;
    std::condition_variable closeChanged;
    // Writes that came after the port was closed.
    bool closed = false;
    int writesAfterClose = 0;
    // The status packet the printer answers.
    std::array<uint8_t, 12> packet = EncodeStatusPacket(1, 0, false);
    // Writes fail with this error, taking nothing (0: they succeed).
    DWORD writeError = 0;
    // The next read, once it has its packet, waits until `holdRead` is
    // cleared; reads meanwhile go on as usual.
    bool holdRead = false;
    bool readHeld = false;
    std::condition_variable readChanged;
};
FakePort g_fake;
int g_handle;

BOOL WINAPI FakeOpenPort(LPWSTR, PHANDLE h) {
    if (g_fake.openFails) return FALSE;
    *h = &g_handle;
    return TRUE;
}
BOOL WINAPI FakeStartDocPort(HANDLE, LPWSTR, DWORD, DWORD, LPBYTE) {
    std::lock_guard lock(g_fake.mutex);
    return g_fake.startFails ? FALSE : TRUE;
}
BOOL WINAPI FakeWritePort(HANDLE, LPBYTE buffer, DWORD count, LPDWORD written) {
    std::lock_guard lock(g_fake.mutex);
    if (g_fake.closed) ++g_fake.writesAfterClose;
    if (g_fake.writeError) {
        *written = 0;
        SetLastError(g_fake.writeError);
        return FALSE;
    }
    g_fake.written.insert(g_fake.written.end(), buffer, buffer + count);
    ++g_fake.writes;
    g_fake.writeSizes.push_back(count);
    *written = count;
    return TRUE;
}
BOOL WINAPI FakeReadPort(HANDLE, LPBYTE buffer, DWORD count, LPDWORD read) {
    std::unique_lock lock(g_fake.mutex);
    *read = std::min<DWORD>(count, 12);
    std::memcpy(buffer, g_fake.packet.data(), *read);
    if (g_fake.holdRead && !g_fake.readHeld) {
        g_fake.readHeld = true;
        g_fake.readChanged.notify_all();
        g_fake.readChanged.wait(lock, [] { return !g_fake.holdRead; });
        g_fake.readHeld = false;
    }
    return TRUE;
}
BOOL WINAPI FakeEndDocPort(HANDLE) { return TRUE; }
BOOL WINAPI FakeClosePort(HANDLE) {
    std::unique_lock lock(g_fake.mutex);
    ++g_fake.closes;
    g_fake.closed = true;
    if (g_fake.holdClose && !g_fake.closeHeld) {
        g_fake.closeHeld = true;
        g_fake.closeChanged.notify_all();
        g_fake.closeChanged.wait(lock, [] { return !g_fake.holdClose; });
    }
    return TRUE;
}
BOOL WINAPI FakeDeviceId(HANDLE, DWORD, LPWSTR, LPWSTR, DWORD, LPWSTR out, DWORD size, LPDWORD returned) {
    std::lock_guard lock(g_fake.mutex);
    if (g_fake.deviceIdFails) return FALSE;
    *returned = std::min<DWORD>(size, static_cast<DWORD>(g_fake.deviceId.size()));
    std::memcpy(out, g_fake.deviceId.data(), *returned);
    return TRUE;
}

constexpr uint16_t kTextNumbers[] = {1, 2, 3, 4, 5, 8, 19, 24, 26, 27, 30};
std::u16string AsciiToUtf16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::u16string Text(int n) { return u"T" + AsciiToUtf16(std::to_string(n)); }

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
            g_fake.startFails = false;
            g_fake.holdClose = false;
            g_fake.closeHeld = false;
            g_fake.closed = false;
            g_fake.writesAfterClose = 0;
            g_fake.packet = EncodeStatusPacket(1, 0, false);
            g_fake.writeError = 0;
            g_fake.holdRead = false;
            g_fake.readHeld = false;
            g_fake.deviceIdFails = false;
            g_fake.openFails = false;
            g_fake.deviceId = "MFG:Varnel;MDL:Photo Printer 770;PRB:0;";
        }
        root = std::make_unique<ScopedMachineRoot>();
        // The language pack: text n reads "T<n>".
        ResourcePackWriter pack;
        for (uint16_t n : kTextNumbers) pack.AddString(n, u"T" + AsciiToUtf16(std::to_string(n)));
        const auto packPath = *MapWindowsPath(InstalledFilePath(u"QRNR_Enu.DLL"));
        std::filesystem::create_directories(packPath.parent_path());
        std::ofstream(packPath, std::ios::binary).write(reinterpret_cast<const char*>(pack.Build()->data()),
                                                         std::streamsize(pack.Build()->size()));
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
    // Packets are then taken only as the test hands them over.
    void StopPolling() { port->poller().StopAndWait(); }
    void Take(uint8_t state, uint16_t flags, uint8_t aux = 0) {
        port->poller().Take(*DecodeStatusPacket(EncodeStatusPacket(state, flags, aux)));
    }
    void PrinterAnswers(uint8_t state, uint16_t flags = 0) {
        std::lock_guard lock(g_fake.mutex);
        g_fake.packet = EncodeStatusPacket(state, flags, false);
    }
    // The job's record as the spooler holds it.
    struct Record {
        DWORD status = 0;
        std::optional<std::u16string> text;
        DWORD pagesPrinted = 0;
    };
    Record JobRecord(DWORD id) {
        const auto record = ReadJobRecord(client, id, 2);
        if (!record || record->size() < sizeof(JOB_INFO_2W)) return {};
        const auto* info = reinterpret_cast<const JOB_INFO_2W*>(record->data());
        Record r{info->Status, std::nullopt, info->PagesPrinted};
        if (info->pStatus) r.text = std::u16string(info->pStatus);
        return r;
    }
    // Writes one whole page copy of size mode 1, less the last `short_` bytes.
    void WritePage(DWORD short_ = 0) {
        auto page = Header(1);
        page.resize(5'395'548 - short_, 0x22);
        DWORD written = 0;
        ASSERT_TRUE(port->WritePort(page.data(), DWORD(page.size()), &written));
        ASSERT_EQ(written, page.size());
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
    // Housekeeping runs only when the test calls it.
    StopPolling();
    Take(1, 0);
    ASSERT_TRUE(Start());
    WritePage();
    ASSERT_TRUE(port->EndDocPort());
    const auto record = port->FindJob(jobId);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->ended);
    // The spooler starts the printed job again: its record is taken up
    // again, current and no longer ended, and learns its geometry anew.
    ASSERT_TRUE(Start());
    EXPECT_EQ(port->JobCount(), 1u);
    EXPECT_EQ(port->FindJob(jobId), record);
    EXPECT_EQ(port->CurrentJob(), record);
    EXPECT_FALSE(record->ended);
    auto header = Header(0);
    DWORD written = 0;
    ASSERT_TRUE(port->WritePort(header.data(), 12, &written));
    EXPECT_EQ(record->pageBytes, kPageGeometries[0].pageBytes);
    // Kept while it prints; once it ended, one pass leaves nothing of the job.
    port->RemoveFinishedJob();
    EXPECT_EQ(port->FindJob(jobId), record);
    ASSERT_TRUE(port->EndDocPort());
    port->RemoveFinishedJob();
    EXPECT_EQ(port->FindJob(jobId), nullptr);
    EXPECT_EQ(port->JobCount(), 0u);
}

TEST_F(LmPortTest, ARestartThePortBelowRefusesEndsTheRecord) {
    // The record of the job as the refused restart finds it: its document
    // ended, or still current (its end never came).
    for (const bool documentEnded : {true, false}) {
        SCOPED_TRACE(documentEnded ? "ended" : "current");
        StopPolling();
        Take(1, 0);
        {
            std::lock_guard lock(g_fake.mutex);
            g_fake.startFails = false;
        }
        ASSERT_TRUE(Start());
        WritePage(1'000);
        if (documentEnded) ASSERT_TRUE(port->EndDocPort());
        {
            std::lock_guard lock(g_fake.mutex);
            g_fake.startFails = true;
        }
        EXPECT_FALSE(Start());
        EXPECT_EQ(port->CurrentJob(), nullptr);
        ASSERT_NE(port->FindJob(jobId), nullptr);
        EXPECT_TRUE(port->FindJob(jobId)->ended);
        // One housekeeping pass drops it.
        port->RemoveFinishedJob();
        EXPECT_EQ(port->FindJob(jobId), nullptr);
        EXPECT_EQ(port->JobCount(), 0u);
    }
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
            g_fake.packet = EncodeStatusPacket(c.printerState, 0, false);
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

TEST_F(LmPortTest, UpdatesOfOneJobRecordAreSerialised) {
    // The error text and a page count written at the same moment: one of the
    // two is held between reading the job's record and writing it back
    // (its second read; the first asks for the size) until the other has
    // written, or for two seconds of the clock. Neither may write back a
    // copy that undoes the other.
    ASSERT_TRUE(Start());
    const auto job = port->CurrentJob();
    for (const DWORD heldLevel : {1u, 2u}) {
        SCOPED_TRACE(heldLevel == 1 ? "the error text is held" : "the page count is held");
        const DWORD otherLevel = heldLevel == 1 ? 2 : 1;
        HANDLE otherWrote = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE holding = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::atomic<std::thread::id> heldThread{};
        std::atomic<int> heldReads{0};
        jobs->SetRecordHook([&](DWORD, DWORD level, JobQueue::RecordAccess access) {
            if (access == JobQueue::RecordAccess::eWrite && level == otherLevel) SetEvent(otherWrote);
            if (access != JobQueue::RecordAccess::eRead || level != heldLevel) return;
            if (std::this_thread::get_id() != heldThread.load() || ++heldReads != 2) return;
            SetEvent(holding);
            WaitForSingleObject(otherWrote, 2'000);
        });
        const int pagesBefore = job->pagesPrinted;
        auto errorText = [&] { port->SetJobStatus(job.get(), JOB_STATUS_PAPEROUT, Text(1).c_str()); };
        auto pageCount = [&] { job->ReportPagePrinted(); };
        std::thread held([&] {
            heldThread = std::this_thread::get_id();
            heldLevel == 1 ? errorText() : pageCount();
        });
        ASSERT_EQ(WaitForSingleObject(holding, 10'000), WAIT_OBJECT_0);
        heldLevel == 1 ? pageCount() : errorText();
        held.join();
        jobs->SetRecordHook(nullptr);
        CloseHandle(otherWrote);
        CloseHandle(holding);

        const Record r = JobRecord(jobId);
        EXPECT_EQ(r.text, Text(1));
        EXPECT_TRUE(r.status & JOB_STATUS_PAPEROUT);
        EXPECT_EQ(r.pagesPrinted, DWORD(pagesBefore + 1));
        EXPECT_EQ(job->pagesPrinted, pagesBefore + 1);
        port->SetJobStatus(job.get(), JOB_STATUS_PRINTING, nullptr);
    }
}

TEST_F(LmPortTest, FinishedDocumentsKeepNoPageCopy) {
    // Twelve short documents, each cut in its second page: every one is
    // completed for the printer, and none keeps its page copy once it ended.
    const auto page = Printer::MakePage(1, 3);
    StopPolling();
    for (DWORD id = 100; id < 112; ++id) {
        // Ready as the document starts; inside the cut page as it ends.
        PrinterAnswers(1);
        Take(1, 0);
        DOC_INFO_1W d{doc.data(), nullptr, nullptr};
        ASSERT_TRUE(port->StartDocPort(name.data(), id, 1, reinterpret_cast<LPBYTE>(&d)));
        DWORD written = 0;
        ASSERT_TRUE(port->WritePort(const_cast<uint8_t*>(page.data()), DWORD(page.size()), &written));
        ASSERT_TRUE(port->WritePort(const_cast<uint8_t*>(page.data()), 100'000, &written));
        PrinterAnswers(2);
        ASSERT_TRUE(port->EndDocPort());
        for (DWORD earlier = 100; earlier <= id; ++earlier) {
            const auto record = port->FindJob(earlier);
            if (record) {
                EXPECT_FALSE(record->pageBuffer) << "job " << earlier << " still holds its page copy";
            }
        }
    }
    // What the printer got reads record by record: two pages per document,
    // the second completed, then the end block.
    Printer::JobStreamChecker printer;
    std::lock_guard lock(g_fake.mutex);
    EXPECT_EQ(printer.Feed(g_fake.written), g_fake.written.size()) << printer.rejection().value_or("");
    EXPECT_EQ(printer.documentsEnded(), 12);
    ASSERT_EQ(printer.pages().size(), 24u);
    EXPECT_TRUE(printer.pages()[22].complete());
    EXPECT_EQ(printer.pages()[23].planes, 1);
}

TEST_F(LmPortTest, ClosePortLetsAWaitingWriteEndBeforeThePortBelowCloses) {
    // The printer is not ready, so the job's first write waits for it. A
    // ClosePort meanwhile must not let that write reach the closed port.
    {
        std::lock_guard lock(g_fake.mutex);
        g_fake.packet = EncodeStatusPacket(2, 0, false);
    }
    ASSERT_TRUE(Start());
    // The poller takes the not-ready state first: the first packet of a port
    // is a change, whose pulse would end the writer's wait and let it write.
    // Later packets of the same state change nothing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (port->poller().Status().state != 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(port->poller().Status().state, 2);
    ticking = false;
    ticker.join();
    auto header = Header(1);
    BOOL result = TRUE;
    std::thread writer([&] {
        DWORD written = 0;
        result = port->WritePort(header.data(), 12, &written);
    });
    // The poller between two reads and the writer waiting for the printer.
    ASSERT_TRUE(clock.WaitForWaiters(2));
    EXPECT_TRUE(port->ClosePort());
    // Let any wait that is still on run out.
    clock.Advance(LmPort::kStateWaitMs);
    writer.join();
    EXPECT_FALSE(result);
    {
        std::lock_guard lock(g_fake.mutex);
        EXPECT_EQ(g_fake.writesAfterClose, 0);
    }
    // Closed: the entries answer FALSE, and nothing reaches the port below.
    DWORD written = 0;
    EXPECT_FALSE(port->WritePort(header.data(), 12, &written));
    EXPECT_FALSE(Start());
    EXPECT_EQ(LmPort::FromHandle(port.get()), nullptr);
    port.reset();
    ticking = true;
    ticker = std::thread([this] {
        while (ticking) {
            clock.Advance(50);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

TEST_F(LmPortTest, TwoClosesAtOnceCloseThePortBelowOnce) {
    {
        std::lock_guard lock(g_fake.mutex);
        g_fake.holdClose = true;
    }
    BOOL first = FALSE, second = FALSE;
    std::thread a([&] { first = port->ClosePort(); });
    {
        // The first close is inside the port below as the second one comes.
        std::unique_lock lock(g_fake.mutex);
        g_fake.closeChanged.wait(lock, [] { return g_fake.closeHeld; });
    }
    std::thread b([&] { second = port->ClosePort(); });
    {
        std::lock_guard lock(g_fake.mutex);
        g_fake.holdClose = false;
        g_fake.closeChanged.notify_all();
    }
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second) << "the port is closed, as the second close asked";
    std::lock_guard lock(g_fake.mutex);
    EXPECT_EQ(g_fake.closes, 1);
}

TEST_F(LmPortTest, DocumentEndingWhileAnAbortWaitsForTheLockIsNotPrinted) {
    ASSERT_TRUE(Start());
    WritePage(1'000);
    StopPolling();
    // The printer fails for good while the port lock is held: the abort
    // gives up on the lock after 5 s and waits for the next packet.
    ASSERT_TRUE(port->Lock());
    Take(4, 0x0002);
    ASSERT_NE(port->CurrentJob(), nullptr) << "the abort happened under the lock";
    port->Unlock();
    // The document ends before that packet comes.
    const int writes = g_fake.writes;
    ASSERT_TRUE(port->EndDocPort());
    const Record r = JobRecord(jobId);
    EXPECT_FALSE(r.status & JOB_STATUS_PRINTED);
    EXPECT_TRUE(r.status & JOB_STATUS_ERROR);
    EXPECT_EQ(r.text, Text(5));
    EXPECT_EQ(port->CurrentJob(), nullptr);
    EXPECT_EQ(port->FindJob(jobId), nullptr);
    EXPECT_EQ(g_fake.writes, writes) << "nothing is padded for a printer stopped by its error";
}

// How the poller's port reacts to packets taken in turn while a document is current.
TEST_F(LmPortTest, PollerReactsToEachStatus) {
    using Packet = std::array<uint8_t, 12>;
    auto P = [](uint8_t state, uint16_t flags, uint8_t aux = 0) { return EncodeStatusPacket(state, flags, aux); };
    struct Expect {
        bool paused, resend, current;
        int text;           // the job's text number, 0 for none
        DWORD status;
    };
    struct Case {
        const char* name;
        std::vector<Packet> packets;
        Expect expect;
    };
    const Case cases[] = {
        {"first ready", {P(1, 0)}, {false, false, true, 0, JOB_STATUS_PRINTING}},
        {"ribbon out", {P(1, 0), P(4, 0x0008)}, {true, false, true, 4, JOB_STATUS_ERROR}},
        {"ribbon out then clear", {P(1, 0), P(4, 0x0008), P(1, 0)}, {false, true, true, 19, JOB_STATUS_PRINTING}},
        {"paper out", {P(1, 0), P(4, 0x0001)}, {true, false, true, 1, JOB_STATUS_PAPEROUT}},
        {"paper out straight to ribbon out", {P(1, 0), P(4, 0x0001), P(4, 0x0008)}, {true, false, true, 4, JOB_STATUS_ERROR}},
        {"mechanical failure", {P(1, 0), P(4, 0x0002)}, {false, false, false, 5, JOB_STATUS_ERROR}},
        {"two recoverable bits", {P(1, 0), P(4, 0x0009)}, {false, false, false, 5, JOB_STATUS_ERROR}},
        {"recoverable turning fatal", {P(1, 0), P(4, 0x0008), P(4, 0x0002)}, {false, false, false, 5, JOB_STATUS_ERROR}},
        {"masked bit", {P(1, 0), P(1, 0x0100)}, {false, false, true, 0, JOB_STATUS_PRINTING}},
        {"state 3 is no packet", {P(1, 0), Packet{0x43, 0, 0x08, 0}}, {false, false, true, 0, JOB_STATUS_PRINTING}},
        {"aux stuck at 1 as the error clears", {P(1, 0), P(4, 0x0008, 1), P(1, 0, 1)}, {false, true, true, 19, JOB_STATUS_PRINTING}},
    };
    StopPolling();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A job of its own, with a fresh record in the spooler.
        DOC_INFO_1W d{doc.data(), nullptr, nullptr};
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
        const DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&d));
        ASSERT_NE(job, 0u);
        ASSERT_TRUE(port->StartDocPort(name.data(), job, 1, reinterpret_cast<LPBYTE>(&d)));
        port->SetJobStatus(port->CurrentJob().get(), JOB_STATUS_PRINTING, nullptr);
        for (const Packet& packet : c.packets)
            if (const auto status = DecodeStatusPacket(packet)) port->poller().Take(*status);
        EXPECT_EQ(port->paused(), c.expect.paused);
        EXPECT_EQ(port->resendPending(), c.expect.resend);
        EXPECT_EQ(port->CurrentJob() != nullptr, c.expect.current);
        EXPECT_EQ(port->FindJob(job) != nullptr, c.expect.current) << "a dropped job leaves the list";
        const Record r = JobRecord(job);
        EXPECT_EQ(r.text, c.expect.text ? std::optional(Text(c.expect.text)) : std::nullopt);
        EXPECT_EQ(r.status & (JOB_STATUS_ERROR | JOB_STATUS_PAPEROUT | JOB_STATUS_PRINTING), c.expect.status);
        // Back to a ready printer for the next case.
        Take(1, 0);
        port->EndDocPort();
        EndDocPrinter(printer);
        ClosePrinter(printer);
    }
}

TEST_F(LmPortTest, PacketReadBeforeAFailedWritesIsNotTakenAfterIt) {
    // The poller has read "ready" and is slow to take it; meanwhile paper
    // runs out, a write fails and the data path reads the printer at once.
    // Taken after the data path's packet, the poller's older one would
    // clear the paper-out the printer still has: the port would go on
    // sending and the job would show "printing".
    ASSERT_TRUE(Start());
    WritePage(1'000);   // part of a page, the second one running
    {
        std::unique_lock lock(g_fake.mutex);
        g_fake.holdRead = true;
        ASSERT_TRUE(g_fake.readChanged.wait_for(lock, std::chrono::seconds(10), [] { return g_fake.readHeld; }));
        g_fake.packet = EncodeStatusPacket(4, 0x0001, false);
        g_fake.writeError = ERROR_GEN_FAILURE;
    }
    std::atomic<bool> wrote{false};
    std::thread data([&] {
        std::vector<uint8_t> rest(1'000, 0x22);
        DWORD written = 0;
        EXPECT_FALSE(port->WritePort(rest.data(), DWORD(rest.size()), &written));
        wrote = true;
    });
    // The failed write's own read waits for the poller's packet to be taken
    // first; it is let go once the write ended or a while passed.
    const uint64_t until = clock.NowMs() + 5'000;
    while (!wrote && clock.NowMs() < until) std::this_thread::yield();
    {
        std::lock_guard lock(g_fake.mutex);
        g_fake.holdRead = false;
        g_fake.readChanged.notify_all();
    }
    data.join();
    StopPolling();
    EXPECT_EQ(port->poller().Status().errorFlags, 0x0001) << "the newest packet is the one kept";
    EXPECT_TRUE(port->paused());
    const Record r = JobRecord(jobId);
    EXPECT_EQ(r.text, Text(1));
    EXPECT_TRUE(r.status & JOB_STATUS_PAPEROUT);
}

TEST_F(LmPortTest, FatalErrorWhileThePortLockIsHeldAbortsAtTheNextPacket) {
    ASSERT_TRUE(Start());
    StopPolling();
    ASSERT_TRUE(port->Lock());
    Take(4, 0x0200);  // waits 5 s of the clock for the lock, then gives up
    EXPECT_NE(port->CurrentJob(), nullptr);
    EXPECT_FALSE(JobRecord(jobId).status & JOB_STATUS_ERROR);
    port->Unlock();
    Take(4, 0x0200);
    EXPECT_EQ(port->CurrentJob(), nullptr);
    EXPECT_EQ(JobRecord(jobId).text, Text(5));
}

TEST_F(LmPortTest, StatusTextsByErrorCode) {
    const std::pair<DWORD, int> cases[] = {
        {0, 19},      {0x0001, 1},  {0x0002, 2},  {0x0020, 2}, {0x0200, 2},  {0x0004, 3}, {0x0008, 4},
        {0x0080, 27}, {0x1000, 26}, {0x4000, 8},  {0x4400, 24}, {0x0400, 5}, {0x2000, 5}, {0x0009, 5},
        {0x76AF, 5},  {30, 30},
    };
    for (const auto& [code, number] : cases) {
        WCHAR text[LmPort::kStatusTextChars];
        ASSERT_TRUE(LmPort::LoadStatusText(code, text, LmPort::kStatusTextChars)) << code;
        EXPECT_EQ(std::u16string(text), Text(number)) << code;
    }
    WCHAR one[1];
    EXPECT_FALSE(LmPort::LoadStatusText(0, nullptr, 10));
    EXPECT_FALSE(LmPort::LoadStatusText(0, one, 0));
    EXPECT_EQ(LmPort::JobStatusForError(0x0001), DWORD(JOB_STATUS_PAPEROUT));
    for (DWORD code : {0x0008u, 0x0002u, 1024u}) EXPECT_EQ(LmPort::JobStatusForError(code), DWORD(JOB_STATUS_ERROR));
}

TEST_F(LmPortTest, PortTimeOutOfTheLock) {
    ASSERT_TRUE(Start());
    WritePage(1'000);
    ASSERT_TRUE(port->Lock());
    // Not obtained within 5 s: a new document is refused, and the end of
    // this one only reaches the port below.
    DOC_INFO_1W d{doc.data(), nullptr, nullptr};
    EXPECT_FALSE(port->StartDocPort(name.data(), 999, 1, reinterpret_cast<LPBYTE>(&d)));
    EXPECT_EQ(port->FindJob(999), nullptr);
    const size_t writes = g_fake.writes;
    EXPECT_TRUE(port->EndDocPort());
    EXPECT_EQ(size_t(g_fake.writes), writes) << "no padding without the lock";
    EXPECT_NE(port->CurrentJob(), nullptr) << "still current";
    EXPECT_FALSE(JobRecord(jobId).status & JOB_STATUS_PRINTED);
    port->Unlock();
}

TEST_F(LmPortTest, EachEntryWithoutItsPortMonitorEntry) {
    // What each entry answers when the port monitor below lacks its entry.
    struct Case {
        const char* entry;
        void (*remove)(MONITOR&);
    };
    const Case cases[] = {
        {"StartDocPort", [](MONITOR& m) { m.pfnStartDocPort = nullptr; }},
        {"WritePort", [](MONITOR& m) { m.pfnWritePort = nullptr; }},
        {"ReadPort", [](MONITOR& m) { m.pfnReadPort = nullptr; }},
        {"EndDocPort", [](MONITOR& m) { m.pfnEndDocPort = nullptr; }},
        {"GetPrinterDataFromPort", [](MONITOR& m) { m.pfnGetPrinterDataFromPort = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        MONITOR below = FakeMonitor();
        c.remove(below);
        HANDLE h = nullptr;
        std::u16string other = u"USB002";
        ASSERT_TRUE(LmPort::OpenPortEx(other.data(), name.data(), &h, &below));
        auto lacking = LmPort::FromHandle(h);
        DOC_INFO_1W d{doc.data(), nullptr, nullptr};
        const BOOL started = lacking->StartDocPort(name.data(), jobId, 1, reinterpret_cast<LPBYTE>(&d));
        EXPECT_EQ(started, below.pfnStartDocPort ? TRUE : FALSE);
        std::vector<uint8_t> header(12, 0);
        header[0] = 0x30;
        DWORD n = 7;
        const int writes = g_fake.writes;
        const BOOL wrote = lacking->WritePort(header.data(), 12, &n);
        if (!below.pfnWritePort) {
            EXPECT_TRUE(wrote);
            EXPECT_EQ(n, 0u);
            EXPECT_EQ(g_fake.writes, writes);
        }
        uint8_t packet[12];
        EXPECT_EQ(lacking->ReadPort(packet, 12, &n), below.pfnReadPort ? TRUE : FALSE);
        WCHAR out[64];
        std::u16string id = u"DEVICE_ID";
        EXPECT_EQ(lacking->GetPrinterDataFromPort(0, id.data(), nullptr, 0, out, sizeof out, &n),
                  below.pfnGetPrinterDataFromPort ? TRUE : FALSE);
        EXPECT_EQ(lacking->EndDocPort(), below.pfnEndDocPort ? TRUE : FALSE);
        EXPECT_TRUE(lacking->ClosePort());
    }
}

}  // namespace
