// Building vendor command packets and handing them to the printer.
#include "Windows/CoInstaller/VendorCommand.h"

#include "Platform/devices/UsbPrint.h"
#include "Platform/fs/FileApi.h"

std::optional<VendorCommand> VendorCommand::Make(uint8_t subCommand, std::span<const uint8_t> payload) {
    // The limit is kMaxBytes - kHeaderBytes so that L still fits in 16 bits. A payload of 0xFFFB
    // bytes gives L = 0xFFFF. One more byte returns nullopt.
    if (payload.size() > kMaxBytes - kHeaderBytes) return std::nullopt;
    const size_t length = kHeaderBytes + payload.size();
    std::vector<uint8_t> bytes;
    bytes.reserve(length);
    bytes.push_back(0x00);
    // L goes out low byte first. For L = 0x1234 the packet holds 0x34, then 0x12.
    bytes.push_back(static_cast<uint8_t>(length & 0xFF));
    bytes.push_back(static_cast<uint8_t>(length >> 8));
    bytes.push_back(subCommand);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return VendorCommand(std::move(bytes));
}

VendorCommand VendorCommand::ReminderFlag(bool dontRemind) {
    static constexpr uint8_t kDontRemind[] = {0x01};
    // Dereferencing without a check is fine because a payload of at most one byte never passes the
    // size limit. With reminders on, the span is empty and the packet is the 4-byte header alone.
    return *Make(kReminderFlagCommand, dontRemind ? std::span<const uint8_t>(kDontRemind) : std::span<const uint8_t>());
}

BOOL SendVendorCommand(HANDLE printer, const VendorCommand& command) {
    std::vector<uint8_t> input = command.bytes();
    std::vector<uint8_t> reply(kVendorCommandReplyBytes, 0);
    DWORD returned = 0;
    // The input length is the packet's own L, so the whole payload reaches the printer. The reply
    // buffer is only output space, and nothing returned in it is read.
    return DeviceIoControl(printer, IOCTL_USBPRINT_VENDOR_SET_COMMAND, input.data(), command.length(), reply.data(),
                           kVendorCommandReplyBytes, &returned, nullptr);
}
