// Feeds arbitrary input buffers of the vendor SET code to the printer's
// reading of them, checking that what it takes is exactly what was sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Machine/devices/printer/VendorRequest.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto request = ReadUsbVendorSetRequest(std::span(data, size));
    Check(request.has_value() == (size >= 3));
    if (!request) return 0;
    const auto decoded = Printer::DecodeVendorRequest(*request);
    if (!decoded) return 0;
    // A command taken is whole: its stated length covers the input exactly.
    Check(size == static_cast<size_t>(data[1] | data[2] << 8));
    const std::string payload(reinterpret_cast<const char*>(data) + 4, size - 4);
    if (decoded->kind == Printer::VendorRequest::Kind::ePhoneList) {
        Check(data[3] == 0x01);
        std::string joined;
        for (const auto& entry : decoded->phoneList) {
            Check(entry.find(';') == std::string::npos);
            joined += entry + ";";
        }
        Check(joined == payload);
    } else {
        Check(data[3] == 0x02);
        Check(payload == (decoded->reminderOff ? std::string("\x01") : std::string()));
    }
    return 0;
}
