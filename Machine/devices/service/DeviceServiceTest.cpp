// The device service through its wire protocol: a client process's device
// path reaches the simulated printer of the service, and the printer's
// controls change what the client sees.
#include "Machine/devices/service/DeviceService.h"

#include <gtest/gtest.h>

#include "Machine/devices/printer/TestPages.h"
#include "Machine/devices/service/DeviceServer.h"
#include "Machine/devices/service/RemoteDevices.h"
#include "Platform/base/Clock.h"
#include "Platform/base/LastError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/ipc/IpcInProcessTransport.h"
#include "Windows/LanguageMonitor/PrinterStatus.h"

namespace {

// Each test has its own manual clock, service and transport; paths receives the device paths
// ConnectRemoteDevices registers for this process.
struct DeviceServiceTest : ::testing::Test {
    ManualClock clock;
    DeviceService service;
    DeviceServer server{service};
    std::shared_ptr<IpcInProcessTransport> transport = std::make_shared<IpcInProcessTransport>(server);
    std::shared_ptr<Printer::SimPrinter> printer = Printer::SimPrinter::Create();
    std::vector<std::u16string> paths;

    void SetUp() override {
        SetClock(&clock);
        printer->Plug();
        service.SetPrinter(printer);
        // The client's table now names the service's device at the printer's path.
        ASSERT_EQ(ConnectRemoteDevices(transport, paths), ERROR_SUCCESS);
    }
    void TearDown() override {
        printer->Unplug();
        SetClock(nullptr);
    }
    // Opens the first registered path for reading and writing; at throws if no path was
    // registered.
    HANDLE Open() {
        return CreateFileW(paths.at(0).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    // The 1284 id reply begins with a two-byte length, so the text is the n - 2 bytes after it; a
    // failed control gives an empty string, which fails every find below.
    std::string DeviceIdText(HANDLE h) {
        uint8_t reply[1024];
        DWORD n = 0;
        if (!DeviceIoControl(h, Printer::IOCTL_USBPRINT_GET_1284_ID, nullptr, 0, reply, sizeof reply, &n, nullptr))
            return {};
        return std::string(reinterpret_cast<char*>(reply) + 2, n - 2);
    }
};

TEST_F(DeviceServiceTest, ClientPrintsAndReadsStatusThroughTheService) {
    // The client's table holds exactly one path, the printer's.
    ASSERT_EQ(paths, std::vector<std::u16string>{printer->DefaultPath()});
    HANDLE h = Open();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The open reaches the service, which counts one open handle.
    EXPECT_EQ(service.OpenHandles(), 1u);
    const auto page = Printer::MakePage(1, 1);
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(h, page.data(), DWORD(page.size()), &put, nullptr));
    EXPECT_EQ(put, page.size());
    uint8_t packet[12];
    DWORD got = 0;
    // A read returns the 12-byte status packet that DecodeStatusPacket parses.
    ASSERT_TRUE(ReadFile(h, packet, 12, &got, nullptr));
    ASSERT_EQ(got, 12u);
    EXPECT_EQ(DecodeStatusPacket(packet)->state, kStateReady);
    EXPECT_NE(DeviceIdText(h).find("PUR:35;"), std::string::npos);

    PrinterShowReply show;
    ASSERT_EQ(RemotePrinterShow(*transport, show), ERROR_SUCCESS);
    EXPECT_TRUE(show.plugged);
    // The one page written counts as complete, and every byte written was taken.
    EXPECT_EQ(show.pagesComplete, 1u);
    EXPECT_EQ(show.bytesTaken, page.size());
    EXPECT_NE(show.deviceId.find(u"MDL:Photo Printer 770;"), std::u16string::npos);
    CloseHandle(h);
    // Closing the handle also closes it in the service.
    EXPECT_EQ(service.OpenHandles(), 0u);
}

TEST_F(DeviceServiceTest, ControlsReachThePrinter) {
    HANDLE h = Open();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_EQ(RemotePrinterControl(*transport, PrinterAction::eBusy, 0), ERROR_SUCCESS);
    EXPECT_NE(DeviceIdText(h).find("PRB:1;"), std::string::npos);
    ASSERT_EQ(RemotePrinterControl(*transport, PrinterAction::eIdle, 0), ERROR_SUCCESS);
    // Idle first, then an error with the cover-open flag, which the next status packet reports.
    ASSERT_EQ(RemotePrinterControl(*transport, PrinterAction::eError, Printer::Flags::kCoverOpen), ERROR_SUCCESS);
    uint8_t packet[12];
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(h, packet, 12, &got, nullptr));
    EXPECT_EQ(DecodeStatusPacket(packet)->errorFlags, Printer::Flags::kCoverOpen);
    // Unplugged, the handle's transfers fail as a gone device's do.
    ASSERT_EQ(RemotePrinterControl(*transport, PrinterAction::eUnplug, 0), ERROR_SUCCESS);
    // The handle stays open after the unplug, but its read now fails with the gone device's error.
    EXPECT_FALSE(ReadFile(h, packet, 12, &got, nullptr));
    EXPECT_EQ(GetLastError(), kPipeErrorGone);
    CloseHandle(h);
    // An action outside the enumeration is refused by the service.
    EXPECT_EQ(RemotePrinterControl(*transport, static_cast<PrinterAction>(99), 0), ERROR_INVALID_PARAMETER);
}

TEST_F(DeviceServiceTest, HandlesBelongToTheirSession) {
    uint64_t handle = 0;
    // Opened on the service directly under session 1; handle receives the service's id for it.
    ASSERT_EQ(service.Open(1, printer->DefaultPath(), GENERIC_READ, handle), ERROR_SUCCESS);
    std::vector<uint8_t> data;
    // The same handle id under another session is not found.
    EXPECT_EQ(service.BulkIn(2, handle, 12, 0, data), ERROR_INVALID_HANDLE);
    EXPECT_EQ(service.BulkIn(1, handle, 12, 0, data), ERROR_SUCCESS);
    // A path that no device of the service has gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(service.Open(1, u"\\\\?\\usb#vid_0000&pid_0000#x#{0}", GENERIC_READ, handle), ERROR_FILE_NOT_FOUND);
    // Ending session 1 closes the handle it opened.
    service.CloseSession(1);
    EXPECT_EQ(service.OpenHandles(), 0u);
}

TEST_F(DeviceServiceTest, MalformedRequestClosesTheConnection) {
    std::vector<uint8_t> reply;
    const std::vector<uint8_t> junk = {1, 2, 3};
    // Three bytes do not decode as an open request; this and an unknown message number both fail
    // the whole call with RPC_S_CALL_FAILED rather than an error inside a reply.
    EXPECT_EQ(transport->Call(static_cast<uint16_t>(DeviceMessage::eOpen), junk, reply), RPC_S_CALL_FAILED);
    EXPECT_EQ(transport->Call(999, {}, reply), RPC_S_CALL_FAILED);
}

}  // namespace
