// What the printer makes of a vendor SET request from its host. Request 0
// stores data: its value carries the command's total length (low byte
// first, as the host software writes it), and its data stage the rest of
// the command, sub-command byte first:
//   1  the phone list: entries each ended by ';'
//   2  the reminder flag: one byte 1 (no reminders), or nothing (reminders on)
// A request whose data does not make up the length it states, an unknown
// request or sub-command, or a payload of the wrong shape is refused whole:
// the printer keeps what it had.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/devices/UsbPrint.h"

namespace Printer {

struct VendorRequest {
    enum class Kind { ePhoneList, eReminderFlag };
    Kind kind = Kind::ePhoneList;
    std::vector<std::string> phoneList;  // ePhoneList: the entries, in order
    bool reminderOff = false;            // eReminderFlag
};

std::optional<VendorRequest> DecodeVendorRequest(const UsbVendorSetRequest& request);

// Phone-list entries each ended by ';' (none for no bytes); nullopt when the
// last one is not ended.
std::optional<std::vector<std::string>> SplitPhoneEntries(std::span<const uint8_t> payload);

}  // namespace Printer
