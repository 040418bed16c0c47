// The GetDeviceInfo operation and its DeviceInfo dataset: what a device says
// of itself (standard version, vendor extension, the operations, events,
// properties and formats it supports, maker, model, version and serial
// number). A device answers it outside a session as well as inside one, so
// it serves to tell whether a device speaks PTP at all.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Windows/ptp/src/ptpOperations.h"

// A received array of 16-bit codes.
struct PTPCodeArray {
    uint32_t count = 0;
    std::vector<uint16_t> items;  // count codes; empty when the count is 0
};

// The DeviceInfo dataset, in the standard's field order. Strings are nullopt
// where the device sent an empty one.
struct PTPDeviceInfo {
    uint16_t StandardVersion = 0;
    uint32_t VendorExtensionID = 0;
    uint16_t VendorExtensionVersion = 0;
    PTPString VendorExtensionDesc;
    uint16_t FunctionalMode = 0;
    PTPCodeArray OperationsSupported;
    PTPCodeArray EventsSupported;
    PTPCodeArray DevicePropertiesSupported;
    PTPCodeArray CaptureFormats;
    PTPCodeArray ImageFormats;
    PTPString Manufacturer;
    PTPString Model;
    PTPString DeviceVersion;
    PTPString SerialNumber;
};

// 'ptpGetDeviceInfo()' - asks the device for its DeviceInfo. Outside a
// session the request carries session and transaction id 0 and the counter
// stays; inside one it is the session's next transaction. The result is
// negative, the device's response code, or OK; for any result but OK the
// record is empty, except that a dataset whose string or array runs past
// its end (kRcIncompleteTransfer) keeps the numbers read before it.
int16_t ptpGetDeviceInfo(PTPContext* context, PTPDeviceInfo* info);

// 'unpackDeviceInfo()' - the dataset length, or a negative result: -1 for
// no data, no record or a number past the end, kPtpErrShortDataset for a
// string or array past the end. On failure the record holds no string and
// no codes; the numbers taken stay. Bytes after SerialNumber are not read.
int64_t unpackDeviceInfo(std::span<const uint8_t> data, PTPDeviceInfo* record);

// 'ptpFreeDeviceInfo()' - releases the strings and arrays, leaving every
// count 0; -1 for no record.
int16_t ptpFreeDeviceInfo(PTPDeviceInfo* info);
