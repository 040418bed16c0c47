// The printer's reading of vendor SET requests.
#include "Machine/devices/printer/VendorRequest.h"

namespace Printer {

namespace {

constexpr uint8_t kStoreRequest = 0x00;
constexpr uint8_t kPhoneList = 0x01;
constexpr uint8_t kReminderFlag = 0x02;
// The request code and value that precede the data stage.
constexpr size_t kSetupBytes = 3;

}  // namespace

std::optional<std::vector<std::string>> SplitPhoneEntries(std::span<const uint8_t> payload) {
    std::vector<std::string> entries;
    if (payload.empty()) return entries;
    if (payload.back() != ';') return std::nullopt;
    std::string entry;
    for (const uint8_t b : payload) {
        if (b == ';') {
            entries.push_back(std::move(entry));
            entry.clear();
        } else {
            entry.push_back(static_cast<char>(b));
        }
    }
    return entries;
}

std::optional<VendorRequest> DecodeVendorRequest(const UsbVendorSetRequest& request) {
    if (request.request != kStoreRequest) return std::nullopt;
    // The value's two bytes are the length as the host laid it out, low byte first.
    const size_t length = static_cast<size_t>((request.value >> 8) | (request.value & 0xFF) << 8);
    if (length < kSetupBytes + 1 || request.data.size() != length - kSetupBytes) return std::nullopt;
    const auto payload = request.data.subspan(1);
    VendorRequest decoded;
    switch (request.data[0]) {
    case kPhoneList: {
        auto entries = SplitPhoneEntries(payload);
        if (!entries) return std::nullopt;
        decoded.kind = VendorRequest::Kind::ePhoneList;
        decoded.phoneList = std::move(*entries);
        return decoded;
    }
    case kReminderFlag:
        if (payload.size() > 1 || (payload.size() == 1 && payload[0] != 0x01)) return std::nullopt;
        decoded.kind = VendorRequest::Kind::eReminderFlag;
        decoded.reminderOff = payload.size() == 1;
        return decoded;
    default:
        return std::nullopt;
    }
}

}  // namespace Printer
