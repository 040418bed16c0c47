// The vendor command packet with which the host stores data in the printer,
// handed to the USB printing class driver through its vendor SET code:
//   byte 0     0x00
//   bytes 1-2  L, the command's total length, these header bytes included
//              (little-endian)
//   byte 3     the sub-command
//   bytes 4..  its payload (L - 4 bytes)
// Sub-command 1 carries the ordering phone list, 2 the reminder flag.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Platform/base/WinTypes.h"

constexpr uint8_t kPhoneListCommand = 0x01;
constexpr uint8_t kReminderFlagCommand = 0x02;

class VendorCommand {
public:
    static constexpr size_t kHeaderBytes = 4;
    // L is 16 bits.
    static constexpr size_t kMaxBytes = 0xFFFF;

    // nullopt when header and payload would not fit kMaxBytes.
    static std::optional<VendorCommand> Make(uint8_t subCommand, std::span<const uint8_t> payload);
    // 00 05 00 02 01 when the user asked not to be reminded again,
    // 00 04 00 02 when reminders are on.
    static VendorCommand ReminderFlag(bool dontRemind);

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    uint16_t length() const { return static_cast<uint16_t>(m_bytes.size()); }
    uint8_t subCommand() const { return m_bytes[3]; }

private:
    explicit VendorCommand(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    std::vector<uint8_t> m_bytes;
};

// Output space handed to the driver with each command; what it returns there
// is not looked at.
constexpr DWORD kVendorCommandReplyBytes = 1024;

// 'SendVendorCommand()' - one DeviceIoControl with the vendor SET code on a
// printer handle opened for reading and writing: the whole command, L bytes,
// as input. The class driver passes everything behind the command's first
// three bytes to the printer as the request's data, so a shorter input
// length would cut the end of the payload off. BOOL and last error of
// DeviceIoControl.
BOOL SendVendorCommand(HANDLE printer, const VendorCommand& command);
