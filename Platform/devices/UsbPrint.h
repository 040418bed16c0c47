// The USB printing class driver's side of a printer handle: its device
// interface class and the control codes it answers beside the bulk pipes.
//
// IOCTL_USBPRINT_VENDOR_SET_COMMAND turns its input buffer into a vendor
// request to the printer: byte 0 is the request code, bytes 1 and 2 the
// request value (most significant byte first), and every byte from 3 to the
// end of the input length goes to the printer as the request's data. The
// output buffer is not used.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "Platform/base/WinTypes.h"
#include "Platform/com/Guid.h"

constexpr GUID GUID_DEVINTERFACE_USBPRINT = MakeGuid("28D78FAD-5A12-11D1-AE5B-0000F803A8C2");

// The output receives the IEEE 1284 device ID as the class request answers
// it: a 2-byte big-endian length (counting itself), then the text.
constexpr DWORD IOCTL_USBPRINT_GET_1284_ID = 0x00220034;
constexpr DWORD IOCTL_USBPRINT_VENDOR_SET_COMMAND = 0x00220038;

// A vendor SET request as the class driver reads it from the input buffer.
struct UsbVendorSetRequest {
    uint8_t request = 0;
    uint16_t value = 0;
    std::span<const uint8_t> data;  // inside the input buffer
};

// nullopt for an input shorter than the 3 bytes of request code and value:
// the driver refuses it (ERROR_INVALID_PARAMETER) without asking the printer.
std::optional<UsbVendorSetRequest> ReadUsbVendorSetRequest(std::span<const uint8_t> input);
