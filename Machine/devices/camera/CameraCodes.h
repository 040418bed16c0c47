// The camera's side of the PTP vocabulary (ISO 15740 values), written apart
// from the host library's so the two are checked against each other.
#pragma once

#include <cstdint>

namespace Camera {

// Container types.
constexpr uint16_t kCommandBlock = 1;
// A data container carries an operation's dataset between the command and the response, and it
// uses the same transaction id as both.
constexpr uint16_t kDataBlock = 2;
constexpr uint16_t kResponseBlock = 3;
constexpr uint16_t kEventBlock = 4;
// Every container starts with a 12-byte header: a 32-bit length, a 16-bit type (one of the four
// above), a 16-bit code and a 32-bit transaction id. A payload therefore starts at byte 12, and a
// header-only container has the length 12.
constexpr uint32_t kHeaderSize = 12;

// Operations.
constexpr uint16_t kGetDeviceInfo = 0x1001;
// A command container carries one of these codes, and the camera's answer is one of the response
// codes below.
constexpr uint16_t kOpenSession = 0x1002;
constexpr uint16_t kCloseSession = 0x1003;
constexpr uint16_t kGetStorageIDs = 0x1004;
constexpr uint16_t kGetStorageInfo = 0x1005;
constexpr uint16_t kGetNumObjects = 0x1006;
constexpr uint16_t kGetObjectHandles = 0x1007;
constexpr uint16_t kGetObjectInfo = 0x1008;
constexpr uint16_t kGetObject = 0x1009;
constexpr uint16_t kGetThumb = 0x100A;
constexpr uint16_t kDeleteObject = 0x100B;

// Responses.
constexpr uint16_t kOk = 0x2001;
// kOk is the only success code. Each other code makes the host treat the operation as failed or
// refused.
constexpr uint16_t kGeneralError = 0x2002;
constexpr uint16_t kSessionNotOpen = 0x2003;
constexpr uint16_t kInvalidTransactionID = 0x2004;
constexpr uint16_t kOperationNotSupported = 0x2005;
constexpr uint16_t kParameterNotSupported = 0x2006;
constexpr uint16_t kIncompleteTransfer = 0x2007;
constexpr uint16_t kInvalidStorageID = 0x2008;
constexpr uint16_t kInvalidObjectHandle = 0x2009;
constexpr uint16_t kInvalidObjectFormatCode = 0x200B;
constexpr uint16_t kObjectWriteProtected = 0x200D;
constexpr uint16_t kStoreReadOnly = 0x200E;
constexpr uint16_t kAccessDenied = 0x200F;
constexpr uint16_t kNoThumbnailPresent = 0x2010;
constexpr uint16_t kPartialDeletion = 0x2012;
constexpr uint16_t kStoreNotAvailable = 0x2013;
constexpr uint16_t kSpecificationByFormatUnsupported = 0x2014;
constexpr uint16_t kDeviceBusy = 0x2019;
constexpr uint16_t kInvalidParentObject = 0x201A;
constexpr uint16_t kInvalidParameter = 0x201D;
constexpr uint16_t kSessionAlreadyOpen = 0x201E;

// Object formats.
constexpr uint16_t kFormatUndefined = 0x3000;
constexpr uint16_t kFormatAssociation = 0x3001;
// The image formats share the high byte 0x38, which is what IsImageFormat tests. For example,
// 0x380B & 0xFF00 gives 0x3800, so it is an image, while kFormatAssociation (0x3001) gives 0x3000
// and is not.
constexpr uint16_t kFormatExifJpeg = 0x3801;
constexpr uint16_t kFormatTiffEp = 0x3802;
constexpr uint16_t kFormatBmp = 0x3804;
constexpr uint16_t kFormatGif = 0x3807;
constexpr uint16_t kFormatJfif = 0x3808;
constexpr uint16_t kFormatPng = 0x380B;
constexpr uint16_t kFormatTiff = 0x380D;
// Image formats are 0x38xx.
constexpr bool IsImageFormat(uint16_t format) { return (format & 0xFF00) == 0x3800; }

// GetObjectHandles arguments.
constexpr uint32_t kAllStorages = 0xFFFFFFFF;
// These four share the value 0xFFFFFFFF, and the argument it is passed as decides what it means.
// As the format argument of ObjectHandles it keeps only image formats, whereas a format of 0 keeps
// every format.
constexpr uint32_t kAllImageFormats = 0xFFFFFFFF;
// As the parent argument of ObjectHandles it keeps only objects in a storage's root (parent 0),
// whereas a parent of 0 keeps objects at any depth.
constexpr uint32_t kRootParent = 0xFFFFFFFF;
// Passed to Delete as the handle, it deletes every root-level object, and a folder goes with its
// contents.
constexpr uint32_t kAllObjects = 0xFFFFFFFF;

// The AssociationType that ObjectInfo writes for a folder; any other object gets 0.
constexpr uint16_t kAssociationGenericFolder = 0x0001;

}  // namespace Camera
