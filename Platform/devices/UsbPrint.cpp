// The printing class driver's reading of a vendor SET request.
#include "Platform/devices/UsbPrint.h"

std::optional<UsbVendorSetRequest> ReadUsbVendorSetRequest(std::span<const uint8_t> input) {
    if (input.size() < 3) return std::nullopt;
    UsbVendorSetRequest r;
    r.request = input[0];
    r.value = static_cast<uint16_t>(input[1] << 8 | input[2]);
    r.data = input.subspan(3);
    return r;
}
