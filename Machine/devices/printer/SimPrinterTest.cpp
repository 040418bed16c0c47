// The simulated printer through its device path, as the port monitor uses
// it: writes, status packets, the device ID, and its timeline.
#include "Machine/devices/printer/SimPrinter.h"

#include <gtest/gtest.h>

#include <thread>

#include "Machine/devices/printer/TestPages.h"
#include "Platform/base/Clock.h"
#include "Platform/base/LastError.h"
#include "Platform/devices/PipeControl.h"
#include "Platform/fs/FileApi.h"
#include "Windows/LanguageMonitor/PrinterStatus.h"

namespace Printer {
namespace {

// Tests drive the simulated printer through the platform's file and device-control calls, as a
// port monitor would, under a manual clock. Each test installs the clock, plugs the printer at its
// default path and opens a handle with one-second pipe time-outs. It then writes pages built by
// MakePage and checks the recorded pages, the 12-byte status packet and the device-ID text.
// Timeline steps inject busy, errors and unplugging at a byte count or a clock time. A write that
// must wait on the clock runs on a second thread while the test advances the clock.
struct SimPrinterTest : ::testing::Test {
    ManualClock clock;
    std::shared_ptr<SimPrinter> printer = SimPrinter::Create();
    HANDLE device = INVALID_HANDLE_VALUE;

    void SetUp() override {
        // The clock is installed before plugging so the printer's waits and timeline read it.
        // TearDown removes it only after unplugging.
        SetClock(&clock);
        printer->Plug();
        device = Open();
        ASSERT_NE(device, INVALID_HANDLE_VALUE);
        // The one-second write time-out is what the busy test reaches when it advances the clock
        // by 1000 ms.
        PIPE_TIMEOUTS t{1000, 1000};
        DWORD n = 0;
        ASSERT_TRUE(DeviceIoControl(device, IOCTL_PIPE_SET_TIMEOUTS, &t, sizeof t, nullptr, 0, &n, nullptr));
    }
    void TearDown() override {
        if (device != INVALID_HANDLE_VALUE) CloseHandle(device);
        printer->Unplug();
        SetClock(nullptr);
    }
    HANDLE Open() {
        return CreateFileW(printer->DefaultPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    }
    PrinterStatus Status() {
        uint8_t packet[12];
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(device, packet, 12, &got, nullptr));
        EXPECT_EQ(got, 12u);
        return DecodeStatusPacket(packet).value_or(PrinterStatus{});
    }
    std::string DeviceIdText() {
        uint8_t reply[1024];
        DWORD n = 0;
        EXPECT_TRUE(DeviceIoControl(device, IOCTL_USBPRINT_GET_1284_ID, nullptr, 0, reply, sizeof reply, &n, nullptr));
        EXPECT_GE(n, 2u);
        // The reply starts with its total length, high byte first, counting those two bytes. For
        // example, 0x00 0x80 means 128 bytes, of which 126 are ID text.
        EXPECT_EQ(size_t(reply[0] << 8 | reply[1]), n);
        return std::string(reinterpret_cast<char*>(reply) + 2, n - 2);
    }
    // Writes on another thread while the clock moves; answers the result.
    struct Written {
        BOOL ok = FALSE;
        DWORD put = 0;
        DWORD error = 0;
    };
    Written WriteMovingClock(const std::vector<uint8_t>& bytes, uint64_t advanceMs) {
        Written w;
        std::thread writer([&] {
            w.ok = WriteFile(device, bytes.data(), DWORD(bytes.size()), &w.put, nullptr);
            w.error = GetLastError();
        });
        // This waits until the blocked writer and any timeline thread (ClockWaiters is 1 while a
        // timed step is due) are waiting on the clock. Otherwise the advance could come before the
        // write waits, and its time-out would never pass.
        EXPECT_TRUE(clock.WaitForWaiters(1 + printer->ClockWaiters()));
        clock.Advance(advanceMs);
        writer.join();
        return w;
    }
};

TEST_F(SimPrinterTest, PrintsPagesAndCountsThemInItsDeviceId) {
    // 36 is the default prints remaining. One printed page lowers it to 35 below.
    EXPECT_NE(DeviceIdText().find("PUR:36;"), std::string::npos);
    const auto page = MakePage(1, 9);
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(device, page.data(), DWORD(page.size()), &put, nullptr));
    EXPECT_EQ(put, page.size());
    ASSERT_EQ(printer->Pages().size(), 1u);
    EXPECT_EQ(printer->Pages()[0], ExpectedPage(page));
    const std::string id = DeviceIdText();
    for (const char* key : {"MFG:Varnel;", "MDL:Photo Printer 770;", "CCP:1;", "PUR:35;", "PRB:0;", "SER:VPP7700001234;",
                            "SLC:0;"})
        EXPECT_NE(id.find(key), std::string::npos) << key << " in " << id;
    EXPECT_EQ(Status().state, kStateReady);
}

TEST_F(SimPrinterTest, ErrorDropsThePageAndRefusesDataUntilCleared) {
    const auto page = MakePage(1, 2);
    // The byte step lets exactly 1,000,000 bytes in before the error fires. This page is longer
    // than that, so the write stalls mid-page and the partial page is dropped.
    printer->SetTimeline({{TimelineStep::When::eAtByte, 1'000'000, TimelineStep::Action::eError, Flags::kPaperOut}});
    DWORD put = 0;
    EXPECT_FALSE(WriteFile(device, page.data(), DWORD(page.size()), &put, nullptr));
    EXPECT_EQ(GetLastError(), kPipeErrorStalled);
    EXPECT_EQ(put, 1'000'000u);
    const PrinterStatus s = Status();
    EXPECT_EQ(s.errorFlags, Flags::kPaperOut);
    EXPECT_EQ(s.state, State::kStopped);
    EXPECT_EQ(printer->PagesDropped(), 1);
    printer->ClearError();
    // The page comes again from its start.
    ASSERT_TRUE(WriteFile(device, page.data(), DWORD(page.size()), &put, nullptr));
    ASSERT_EQ(printer->Pages().size(), 1u);
    EXPECT_EQ(printer->Pages()[0], ExpectedPage(page));
}

TEST_F(SimPrinterTest, BusyShowsInTheDeviceIdAndHoldsDataBack) {
    printer->SetTimeline({{TimelineStep::When::eNow, 0, TimelineStep::Action::eBusy, 0},
                          {TimelineStep::When::eAfterMs, 3000, TimelineStep::Action::eIdle, 0}});
    EXPECT_NE(DeviceIdText().find("PRB:1;"), std::string::npos);
    EXPECT_EQ(Status().state, State::kBusy);
    const auto page = MakePage(1, 3);
    // While busy the write waits on the clock. 1000 ms reaches its time-out, but the idle step is
    // due only at 3000 ms, so nothing is taken.
    auto [ok, put, error] = WriteMovingClock(page, 1000);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, kPipeErrorTimeout);
    EXPECT_EQ(put, 0u);
    // That makes 1000 + 2000 = 3000 ms since the timeline was set, so the idle step fires.
    clock.Advance(2000);
    EXPECT_NE(DeviceIdText().find("PRB:0;"), std::string::npos);
    ASSERT_TRUE(WriteFile(device, page.data(), DWORD(page.size()), &put, nullptr));
    EXPECT_EQ(printer->PagesComplete(), 1u);
}

TEST_F(SimPrinterTest, MalformedStreamIsRefusedWithTheDataError) {
    auto page = MakePage(1, 4);
    // Flipping a low bit of the first plane header's size field makes it disagree with the page's
    // size mode.
    page[12 + 4] ^= 1;  // cyan plane size
    DWORD put = 0;
    // Only 100 bytes are sent; the write either fails or takes fewer than all of them.
    EXPECT_FALSE(WriteFile(device, page.data(), 100, &put, nullptr) && put == 100);
    EXPECT_EQ(printer->ErrorFlags(), Flags::kDataError);
    ASSERT_EQ(printer->Rejections().size(), 1u);
    EXPECT_NE(printer->Rejections()[0].find("plane size"), std::string::npos);
    // Quiet for the hold time: the error clears and a good page prints.
    clock.Advance(5000);
    EXPECT_EQ(Status().errorFlags, 0u);
    const auto good = MakePage(1, 5);
    ASSERT_TRUE(WriteFile(device, good.data(), DWORD(good.size()), &put, nullptr));
    EXPECT_EQ(printer->PagesComplete(), 1u);
}

TEST_F(SimPrinterTest, UnpluggedHandlesFailAndAFreshOneWorksAfterPlugging) {
    const auto page = MakePage(1, 6);
    printer->SetTimeline({{TimelineStep::When::eAtByte, 500'000, TimelineStep::Action::eUnplug, 0}});
    DWORD put = 0;
    EXPECT_FALSE(WriteFile(device, page.data(), DWORD(page.size()), &put, nullptr));
    EXPECT_EQ(GetLastError(), kPipeErrorGone);
    EXPECT_EQ(put, 500'000u);
    // While unplugged, nothing is registered at the path, so opening fails.
    EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
    printer->Plug();
    uint8_t packet[12];
    DWORD got = 0;
    // The old handle belongs to the earlier connection, so it stays dead after plugging again.
    EXPECT_FALSE(ReadFile(device, packet, 12, &got, nullptr));
    CloseHandle(device);
    device = Open();
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteFile(device, page.data(), DWORD(page.size()), &put, nullptr));
    EXPECT_EQ(printer->PagesComplete(), 1u);
}

TEST_F(SimPrinterTest, PluggingAPrinterThatIsInKeepsItsConnection) {
    // Plugging again at the same path changes nothing, so the handle from SetUp keeps working.
    printer->Plug();
    const auto page = MakePage(1, 6);
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(device, page.data(), DWORD(page.size()), &put, nullptr));
    EXPECT_EQ(printer->PagesComplete(), 1u);
}

}  // namespace
}  // namespace Printer
