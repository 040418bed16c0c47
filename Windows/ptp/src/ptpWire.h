// Every on-wire layout of the PTP layer, nothing else: the USB container on
// both bulk pipes and the fixed part of the ObjectInfo dataset. All numbers
// on the wire are little-endian; code reads and writes them byte by byte, so
// the structures below document the layout and pin its sizes.
#pragma once

#include <cstddef>
#include <cstdint>

// The header every USB container starts with.
struct PTPContainerHeader {
    uint32_t length;         // header and payload together, in bytes
    uint16_t type;           // kContainerCommand ... kContainerEvent
    uint16_t code;           // operation, response or event code
    uint32_t transactionId;  // the request's id (command, data); as the device sent it otherwise
};
static_assert(sizeof(PTPContainerHeader) == 12);
static_assert(offsetof(PTPContainerHeader, length) == 0);
static_assert(offsetof(PTPContainerHeader, type) == 4);
static_assert(offsetof(PTPContainerHeader, code) == 6);
static_assert(offsetof(PTPContainerHeader, transactionId) == 8);

constexpr uint16_t kContainerCommand = 1;
constexpr uint16_t kContainerData = 2;
constexpr uint16_t kContainerResponse = 3;
constexpr uint16_t kContainerEvent = 4;

constexpr size_t kContainerHeaderSize = sizeof(PTPContainerHeader);
constexpr size_t kContainerLengthOffset = offsetof(PTPContainerHeader, length);
constexpr size_t kContainerTypeOffset = offsetof(PTPContainerHeader, type);
constexpr size_t kContainerCodeOffset = offsetof(PTPContainerHeader, code);
constexpr size_t kContainerTransactionOffset = offsetof(PTPContainerHeader, transactionId);

// Bytes per read or write on the bulk pipes (the high-speed bulk packet size).
constexpr size_t kPacketSize = 512;
// A bulk IN transfer must be made of whole packets of the endpoint's
// wMaxPacketSize, or a packet overflows the read: reads are kPacketSize
// rounded up to a whole number of packets, 1024 bytes on a SuperSpeed
// endpoint, the largest bulk packet there is.
constexpr size_t kMaxReadUnit = 1024;
// Payload bytes in the first packet of a data container, behind its header.
constexpr size_t kFirstDataPayload = 500;
static_assert(kFirstDataPayload == kPacketSize - kContainerHeaderSize);

// Command and response containers carry up to five 32-bit parameters.
constexpr size_t kMaxParameters = 5;
constexpr size_t kMaxCommandContainer = kContainerHeaderSize + 4 * kMaxParameters;
static_assert(kMaxCommandContainer == 32);
static_assert(kMaxCommandContainer <= kPacketSize);

// An event container: the header and up to three parameters.
constexpr size_t kEventParameters = 3;
constexpr size_t kEventContainerSize = kContainerHeaderSize + 4 * kEventParameters;
static_assert(kEventContainerSize == 24);

// The fixed part of the ObjectInfo dataset: field offsets, each field
// starting where the one before it ends. Four PTP strings follow it.
namespace ObjectInfoWire {
constexpr size_t kStorageID = 0;                       // 4
constexpr size_t kObjectFormat = kStorageID + 4;       // 2
constexpr size_t kProtectionStatus = kObjectFormat + 2;  // 2
constexpr size_t kObjectCompressedSize = kProtectionStatus + 2;  // 4
constexpr size_t kThumbFormat = kObjectCompressedSize + 4;       // 2
constexpr size_t kThumbCompressedSize = kThumbFormat + 2;        // 4
constexpr size_t kThumbPixWidth = kThumbCompressedSize + 4;      // 4
constexpr size_t kThumbPixHeight = kThumbPixWidth + 4;           // 4
constexpr size_t kImagePixWidth = kThumbPixHeight + 4;           // 4
constexpr size_t kImagePixHeight = kImagePixWidth + 4;           // 4
constexpr size_t kImageBitDepth = kImagePixHeight + 4;           // 4
constexpr size_t kParentObject = kImageBitDepth + 4;             // 4
constexpr size_t kAssociationType = kParentObject + 4;           // 2
constexpr size_t kAssociationDesc = kAssociationType + 2;        // 4
constexpr size_t kSequenceNumber = kAssociationDesc + 4;         // 4
constexpr size_t kFixedSize = kSequenceNumber + 4;
static_assert(kObjectCompressedSize == 8 && kThumbFormat == 12 && kThumbCompressedSize == 14);
static_assert(kImageBitDepth == 34 && kAssociationType == 42 && kSequenceNumber == 48);
static_assert(kFixedSize == 52);
}  // namespace ObjectInfoWire

// A PTP string: a count byte n (UCS-2 characters including the terminating
// NUL, 0 for an empty string), then n characters of two bytes each.
constexpr size_t kMaxStringCharacters = 255;
