// Vendor command packets, and what the simulated printer makes of them when
// they reach it through the device service from a client's device path.
#include "Windows/CoInstaller/VendorCommand.h"

#include <gtest/gtest.h>

#include <string>

#include "Machine/devices/service/DeviceServer.h"
#include "Machine/devices/service/DeviceService.h"
#include "Machine/devices/service/RemoteDevices.h"
#include "Platform/base/Clock.h"
#include "Platform/base/LastError.h"
#include "Platform/devices/UsbPrint.h"
#include "Platform/fs/FileApi.h"
#include "Platform/ipc/IpcInProcessTransport.h"

namespace {

// Copies the characters of text as bytes, without a terminating zero.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(VendorCommand, Packets) {
    // These are 28 payload bytes, so the packet is 32 bytes: L = 0x20, followed by sub-command 1
    // and the payload's first characters.
    const auto twoEntries = Bytes("0409 555 0100;0407 555 0200;");
    struct Case {
        std::optional<VendorCommand> command;
        std::vector<uint8_t> head;  // the command's first bytes
        size_t length;
    };
    const Case kCases[] = {
        {VendorCommand::Make(kPhoneListCommand, {}), {0x00, 0x04, 0x00, 0x01}, 4},
        {VendorCommand::ReminderFlag(true), {0x00, 0x05, 0x00, 0x02, 0x01}, 5},
        {VendorCommand::ReminderFlag(false), {0x00, 0x04, 0x00, 0x02}, 4},
        {VendorCommand::Make(kPhoneListCommand, twoEntries), {0x00, 0x20, 0x00, 0x01, '0', '4'}, 32},
        // The length's high byte comes second.
        {VendorCommand::Make(kPhoneListCommand, std::vector<uint8_t>(0x1234 - 4, ';')), {0x00, 0x34, 0x12, 0x01}, 0x1234},
        {VendorCommand::Make(kPhoneListCommand, std::vector<uint8_t>(0xFFFF - 4, ';')), {0x00, 0xFF, 0xFF, 0x01}, 0xFFFF},
    };
    for (const auto& c : kCases) {
        ASSERT_TRUE(c.command);
        const auto& bytes = c.command->bytes();
        EXPECT_EQ(bytes.size(), c.length);
        EXPECT_EQ(c.command->length(), c.length);
        // Only the packet's leading bytes are compared with head. The full length is checked both
        // as vector size and through length().
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(c.head.size())), c.head);
    }
    // The last byte being the payload's final ';' shows the payload was copied in full to the end
    // of the packet.
    EXPECT_EQ(VendorCommand::Make(kPhoneListCommand, twoEntries)->bytes().back(), ';');
    // One byte more than L can count.
    EXPECT_FALSE(VendorCommand::Make(kPhoneListCommand, std::vector<uint8_t>(0xFFFF - 3, ';')));
}

// A simulated printer is placed in the device service and reached over the in-process transport.
// It is opened by the device path the service lists, as a client would.
struct VendorCommandPrinterTest : ::testing::Test {
    ManualClock clock;
    DeviceService service;
    DeviceServer server{service};
    std::shared_ptr<IpcInProcessTransport> transport = std::make_shared<IpcInProcessTransport>(server);
    std::shared_ptr<Printer::SimPrinter> printer = Printer::SimPrinter::Create();
    HANDLE h = INVALID_HANDLE_VALUE;

    void SetUp() override {
        // The manual clock is installed for the test; TearDown clears it again after unplugging.
        SetClock(&clock);
        printer->Plug();
        service.SetPrinter(printer);
        std::vector<std::u16string> paths;
        ASSERT_EQ(ConnectRemoteDevices(transport, paths), ERROR_SUCCESS);
        // The handle is opened for reading and writing, which SendVendorCommand requires.
        h = CreateFileW(paths.at(0).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        printer->Unplug();
        SetClock(nullptr);
    }
    // Expects the device ID to always carry an SLC field. Returns true only when the field is
    // exactly 1.
    bool ReminderOffInDeviceId() const {
        const std::string id = printer->DeviceId();
        EXPECT_NE(id.find(";SLC:"), std::string::npos);
        return id.find(";SLC:1;") != std::string::npos;
    }
};

TEST_F(VendorCommandPrinterTest, ReminderFlagIsStoredAndReportedInTheDeviceId) {
    // A freshly plugged printer starts with reminders on.
    EXPECT_FALSE(ReminderOffInDeviceId());
    ASSERT_TRUE(SendVendorCommand(h, VendorCommand::ReminderFlag(true)));
    EXPECT_TRUE(ReminderOffInDeviceId());
    ASSERT_TRUE(SendVendorCommand(h, VendorCommand::ReminderFlag(false)));
    EXPECT_FALSE(ReminderOffInDeviceId());
}

TEST_F(VendorCommandPrinterTest, PhoneListIsStoredAndShown) {
    // The doubled ';' stores an empty entry, and the tab is kept as is. The trailing ';' ends the
    // last entry without adding an empty one.
    const auto command = VendorCommand::Make(kPhoneListCommand, Bytes("0409 555 0100;;0407\t555 0200;"));
    ASSERT_TRUE(SendVendorCommand(h, *command));
    const std::vector<std::string> expected = {"0409 555 0100", "", "0407\t555 0200"};
    EXPECT_EQ(printer->PhoneList(), expected);
    // Counts how many lists the printer has stored, so each accepted command should raise it by
    // one.
    EXPECT_EQ(printer->PhoneListsStored(), 1u);

    // The machine tool sees the same through the service.
    PrinterShowReply show;
    ASSERT_EQ(RemotePrinterShow(*transport, show), ERROR_SUCCESS);
    EXPECT_EQ(show.phoneList, (std::vector<std::u16string>{u"0409 555 0100", u"", u"0407\t555 0200"}));
    EXPECT_EQ(show.phoneListsStored, 1u);

    // An empty list replaces it.
    ASSERT_TRUE(SendVendorCommand(h, *VendorCommand::Make(kPhoneListCommand, {})));
    // An empty payload clears the list but still counts as a store, which takes the count to 2.
    EXPECT_TRUE(printer->PhoneList().empty());
    EXPECT_EQ(printer->PhoneListsStored(), 2u);
}

TEST_F(VendorCommandPrinterTest, ShortInputLengthIsRefusedAndChangesNothing) {
    ASSERT_TRUE(SendVendorCommand(h, *VendorCommand::Make(kPhoneListCommand, Bytes("0409 555 0100;"))));
    // Handed over three bytes short, the data stage misses the end of the
    // payload: the printer refuses it and keeps the list it has.
    auto command = VendorCommand::Make(kPhoneListCommand, Bytes("0407 555 0200;"))->bytes();
    uint8_t reply[kVendorCommandReplyBytes];
    DWORD returned = 0;
    // Clearing the last error makes the check that follows see only this call's error.
    SetLastError(0);
    // The input length excludes the packet's last three bytes, so the data stage arrives short.
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_USBPRINT_VENDOR_SET_COMMAND, command.data(), DWORD(command.size() - 3), reply,
                                 sizeof reply, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    // Fewer bytes than the request's code and value are the driver's to refuse.
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_USBPRINT_VENDOR_SET_COMMAND, command.data(), 2, reply, sizeof reply,
                                 &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Neither refused call replaced the first list or counted as a store.
    EXPECT_EQ(printer->PhoneList(), std::vector<std::string>{"0409 555 0100"});
    EXPECT_EQ(printer->PhoneListsStored(), 1u);
}

TEST_F(VendorCommandPrinterTest, UnpluggedPrinterFailsTheSend) {
    // The printer is unplugged after the handle was opened, so the send fails with kPipeErrorGone.
    printer->Unplug();
    SetLastError(0);
    EXPECT_FALSE(SendVendorCommand(h, VendorCommand::ReminderFlag(true)));
    EXPECT_EQ(GetLastError(), kPipeErrorGone);
    printer->Plug();
    // After replugging, the flag still reads as reminders on.
    EXPECT_FALSE(ReminderOffInDeviceId());
}

}  // namespace
