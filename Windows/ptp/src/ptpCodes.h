// The PTP vocabulary this initiator speaks: operation, response and object
// format codes with their ISO 15740 values.
#pragma once

#include <cstdint>

// Operation codes.
constexpr uint16_t kOcGetDeviceInfo = 0x1001;
constexpr uint16_t kOcOpenSession = 0x1002;
constexpr uint16_t kOcCloseSession = 0x1003;
constexpr uint16_t kOcGetStorageIDs = 0x1004;
constexpr uint16_t kOcGetStorageInfo = 0x1005;
constexpr uint16_t kOcGetObjectHandles = 0x1007;
constexpr uint16_t kOcGetObjectInfo = 0x1008;
constexpr uint16_t kOcGetObject = 0x1009;
constexpr uint16_t kOcGetThumb = 0x100A;
constexpr uint16_t kOcDeleteObject = 0x100B;

// Response codes the layer produces or judges. Every other code a camera
// sends is passed on as it came.
constexpr uint16_t kRcOk = 0x2001;
constexpr uint16_t kRcGeneralError = 0x2002;
constexpr uint16_t kRcSessionNotOpen = 0x2003;
constexpr uint16_t kRcInvalidTransactionID = 0x2004;
constexpr uint16_t kRcOperationNotSupported = 0x2005;
constexpr uint16_t kRcIncompleteTransfer = 0x2007;
constexpr uint16_t kRcInvalidStorageID = 0x2008;
constexpr uint16_t kRcInvalidObjectHandle = 0x2009;
constexpr uint16_t kRcObjectWriteProtected = 0x200D;
constexpr uint16_t kRcStoreReadOnly = 0x200E;
constexpr uint16_t kRcAccessDenied = 0x200F;
constexpr uint16_t kRcNoThumbnailPresent = 0x2010;
constexpr uint16_t kRcStoreNotAvailable = 0x2013;
constexpr uint16_t kRcSpecificationByFormatUnsupported = 0x2014;
constexpr uint16_t kRcDeviceBusy = 0x2019;
constexpr uint16_t kRcSessionAlreadyOpen = 0x201E;

// Object formats.
constexpr uint16_t kOfUndefined = 0x3000;
constexpr uint16_t kOfAssociation = 0x3001;
constexpr uint16_t kOfExifJpeg = 0x3801;
constexpr uint16_t kOfJfif = 0x3808;
// As a GetObjectHandles format: every image object, whatever its format.
constexpr uint32_t kFormatAllImages = 0xFFFFFFFF;
// Image formats are the 0x38xx codes; folders (associations) and other
// objects are not images.
constexpr bool IsImageFormat(uint16_t format) { return (format & 0xFF00) == 0x3800; }
