// What the printer's USB printer-class interface offers its host beside
// the bulk pipes: the IEEE 1284 device ID (GET_DEVICE_ID), and where the
// machine publishes the printer.
#pragma once

#include <cstdint>

#include "Platform/base/WinTypes.h"
#include "Platform/devices/UsbPrint.h"

namespace Printer {

// The printing class driver's control codes (Platform/devices/UsbPrint.h).
using ::IOCTL_USBPRINT_GET_1284_ID;
using ::IOCTL_USBPRINT_VENDOR_SET_COMMAND;

// The printer's USB ids (QRNIDs.xml names the model by them) and the
// device interface class of USB printers.
constexpr uint16_t kVendorId = 0x7A51;
constexpr uint16_t kProductId = 0x6C02;
constexpr char16_t kUsbPrintInterfaceGuid[] = u"{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

// The longest device ID the printer answers, length prefix included.
constexpr size_t kMaxDeviceIdBytes = 1024;

// Error flags of the status packet, as this printer sets them.
namespace Flags {
constexpr uint16_t kPaperOut = 0x0001;      // recoverable
constexpr uint16_t kMechanical = 0x0002;    // fatal
constexpr uint16_t kDataError = 0x0004;     // fatal: the job stream broke its format
constexpr uint16_t kRibbonOut = 0x0008;     // recoverable
constexpr uint16_t kCoverOpen = 0x0080;     // recoverable
constexpr uint16_t kPaperJam = 0x1000;      // recoverable
constexpr uint16_t kRibbonMismatch = 0x2000;  // recoverable
constexpr uint16_t kHeadCooling = 0x4000;   // recoverable
constexpr uint16_t kHeadFault = 0x0200;     // fatal
}  // namespace Flags

// State codes of the status packet.
namespace State {
constexpr uint8_t kReady = 1;
constexpr uint8_t kPrinting = 2;
constexpr uint8_t kStopped = 4;   // an error stands
constexpr uint8_t kBusy = 8;      // busy with other work; takes no job
}  // namespace State

}  // namespace Printer
