// The operation layer of the PTP initiator: one function per ISO 15740
// operation, each running one transaction through an opened device's
// transport table, judging the response and unpacking the dataset into a
// plain record. Every operation returns a signed 16-bit result: a negative
// result of this layer or the transport, or the camera's response code
// (kRcOk on success). A vendor response code (0x8000 and above) therefore
// reads as negative.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Windows/ptp/src/ptpCodes.h"
#include "Windows/ptp/src/ptpTransport.h"

// Inside the unpackers: a string or array count runs past the end of its
// dataset. The operations report it as kRcIncompleteTransfer.
constexpr int16_t kPtpErrShortDataset = -50;

// The session and transaction counter of one opened device.
struct PTPContext {
    uint32_t sessionId = 0;           // the session opened through this context; 0 = none
    uint32_t transactionCounter = 0;  // the transaction id last used
    PTPTransportOps* transport = nullptr;
};

// A received array of 32-bit ids.
struct PTPArray {
    uint32_t count = 0;
    std::vector<uint32_t> items;  // count items; empty when the count is 0
};

// A received PTP string: nullopt when the camera sent an empty one (count
// byte 0). The text holds the characters before the first NUL.
using PTPString = std::optional<std::u16string>;

// The ObjectInfo dataset of one object, in the standard's field order.
struct PTPObjectInfo {
    uint32_t StorageID = 0;  // 0 in a record that was never filled
    uint16_t ObjectFormat = 0;
    uint16_t ProtectionStatus = 0;
    uint32_t ObjectCompressedSize = 0;
    uint16_t ThumbFormat = 0;
    uint32_t ThumbCompressedSize = 0;
    uint32_t ThumbPixWidth = 0;
    uint32_t ThumbPixHeight = 0;
    uint32_t ImagePixWidth = 0;
    uint32_t ImagePixHeight = 0;
    uint32_t ImageBitDepth = 0;
    uint32_t ParentObject = 0;
    uint16_t AssociationType = 0;
    uint32_t AssociationDesc = 0;
    uint32_t SequenceNumber = 0;
    PTPString Filename;
    time_t CaptureDate = 0;       // local time; 0 when the camera sent no usable date
    time_t ModificationDate = 0;  // likewise
    PTPString Keywords;
};

// 'ptpInit()' - a new context over an opened device's table: session 0,
// counter 0. -1 for a missing argument or no memory.
int16_t ptpInit(PTPTransportOps* transport, std::unique_ptr<PTPContext>* context);

// 'ptpOpenSession()' - on OK the context keeps `sessionId` and its counter
// starts again, so the session's first operation is transaction 1. Sent
// with session and transaction id 0.
int16_t ptpOpenSession(PTPContext* context, uint32_t sessionId);
// 'ptpCloseSession()' - the context keeps its session id, so later
// operations reach the camera and get its own answer.
int16_t ptpCloseSession(PTPContext* context);

int16_t ptpGetStorageIDs(PTPContext* context, PTPArray* storageIds);
// `format` is sent when not 0, `parent` when not 0 (a 0 format goes before it).
int16_t ptpGetObjectHandles(PTPContext* context, uint32_t storageId, uint32_t format, uint32_t parent,
                            PTPArray* handles);
int16_t ptpGetObjectInfo(PTPContext* context, uint32_t handle, PTPObjectInfo* info);
// 'ptpFreeObjectInfo()' - releases the record's strings; -1 for no record.
int16_t ptpFreeObjectInfo(PTPObjectInfo* info);

// The object's bytes, or its thumbnail's. The buffer goes to the caller for
// every result that is not negative, also a non-OK response after a data
// phase: the caller judges such data (it is not known to be complete).
int16_t ptpGetObject(PTPContext* context, uint32_t handle, PTPBuffer* data, uint32_t* length);
int16_t ptpGetThumb(PTPContext* context, uint32_t handle, PTPBuffer* data, uint32_t* length);

// `format` is sent when not 0.
int16_t ptpDeleteObject(PTPContext* context, uint32_t handle, uint32_t format);

// The steps every operation is made of; operations added elsewhere use them too.
// The checks it starts with: -1 for a missing context, table or transaction
// slot (1, 2, 3), else 0.
int16_t ptpCheckContext(const PTPContext* context);
// Runs a request with a data phase from the device: the transport's negative
// result (nothing handed over), or the response code with whatever data came.
int16_t ptpTransactDataIn(PTPContext* context, const PTPRequest& request, PTPBuffer* data, uint32_t* length);
// An unpacker's result as an operation's: kRcIncompleteTransfer for a count
// past the end, other negative results as they are, else kRcOk.
int16_t ptpUnpackResult(int64_t unpacked);
