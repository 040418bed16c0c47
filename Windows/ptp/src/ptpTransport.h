// The lowest layer of the PTP initiator: PTP containers over the bulk pipes
// of a camera's device interface path. A process-wide list holds the
// registered paths; opening one hands out a table of transport functions
// (PTPTransportOps) through which the operation layer runs every
// transaction. Plain functions and records returning status codes; nothing
// here throws.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "Platform/base/WinTypes.h"

// Results of this layer: 0 is success.
constexpr int16_t kPtpErrArgument = -1;        // a missing argument, table or node; no such index; no memory
constexpr int16_t kPtpErrNotOpen = -13;        // opening the device failed, or the node is closed
constexpr int16_t kPtpErrInvalid = -22;        // a missing argument at the pipe level; no interrupt pipe
constexpr int16_t kPtpErrWrite = -103;         // a pipe write failed
constexpr int16_t kPtpErrRead = -104;          // a pipe read failed, or a container came incomplete
constexpr int16_t kPtpErrContainerType = -105; // a container of the wrong type arrived
constexpr int16_t kPtpErrEvent = -106;         // no event container could be read

constexpr uint32_t kReadTimeoutMs = 5000;
constexpr uint32_t kWriteTimeoutMs = 50000;

// Received payloads are handed over as a buffer plus its length.
using PTPBuffer = std::unique_ptr<uint8_t[]>;

struct PTPRequest {
    uint16_t code = 0;
    uint32_t sessionId = 0;      // not sent: USB containers carry no session id
    uint32_t transactionId = 0;
    uint32_t parameters[5] = {};  // those past the count are 0
    uint32_t parameterCount = 0;  // 0 to 5
};

struct PTPResponse {
    uint16_t code = 0;
    uint32_t sessionId = 0;       // set from the request once a transaction succeeds
    uint32_t transactionId = 0;   // as the device sent it
    uint32_t parameters[5] = {};  // filled only for an OK response
};

// One registered device path. The list's own links stand for the node's
// previous and next fields.
struct PTPDeviceNode {
    std::u16string path;
    HANDLE handle = nullptr;  // null while closed
    // The pipe time-outs last given to the open handle (0: none given yet).
    uint32_t readTimeoutMs = 0;
    uint32_t writeTimeoutMs = 0;
    // Bytes per container read: kPacketSize rounded up to whole packets of
    // the endpoint, set when the node opens.
    uint32_t readUnit = 512;
    // The last transaction that ended before its response was read. What it
    // still sends arrives before the next transaction's answer, and is
    // skipped by its id.
    bool hasAbandoned = false;
    uint32_t abandonedTransaction = 0;
};

struct PTPTransportOps {
    PTPDeviceNode* deviceNode = nullptr;
    int16_t (*transactNoData)(PTPDeviceNode* node, const PTPRequest* request, PTPResponse* response) = nullptr;
    int16_t (*transactDataOut)(PTPDeviceNode* node, const PTPRequest* request, const uint8_t* data,
                               uint32_t length, PTPResponse* response) = nullptr;
    int16_t (*transactDataIn)(PTPDeviceNode* node, const PTPRequest* request, PTPBuffer* data,
                              uint32_t* length, PTPResponse* response) = nullptr;
    int16_t (*sendCommand)(PTPDeviceNode* node, const PTPRequest* request) = nullptr;
    int16_t (*sendData)(PTPDeviceNode* node, const PTPRequest* request, const uint8_t* data,
                        uint32_t* length) = nullptr;
    int16_t (*receiveData)(PTPDeviceNode* node, PTPBuffer* data, uint32_t* length) = nullptr;
    int16_t (*receiveResponse)(PTPDeviceNode* node, PTPResponse* response) = nullptr;
    int16_t (*noOp)(PTPDeviceNode* node) = nullptr;
    int16_t (*receiveEvent)(PTPDeviceNode* node, uint32_t timeoutMs, PTPResponse* event) = nullptr;
};

// 'ptpInitTransportWithDevice()' - registers the first byteLength / 2
// characters of `path` once per process (exact comparison, letter case
// included). -22 for a missing path, -1 when the list cannot grow.
int16_t ptpInitTransportWithDevice(const WCHAR* path, uint32_t byteLength);

// The 1-based position of a registered path (compared as registration
// compares), or 0 when it was never registered.
uint16_t ptpTransportFindDevice(const WCHAR* path, uint32_t byteLength);

// 'ptpTransportOpenDevice()' - opens the device at 1-based `index` of the
// list and hands out its table; -1 for no such index or a missing out
// argument, -13 when the device cannot be opened (or is open already).
int16_t ptpTransportOpenDevice(uint16_t index, std::unique_ptr<PTPTransportOps>* ops);

// 'ptpTransportCloseDevice()' - closes the table's device; the table stays
// its owner's. -1 for a missing table or node.
int16_t ptpTransportCloseDevice(PTPTransportOps* ops);

// The functions behind the table's slots. A data-in transaction that the
// device refuses with a response in place of its data phase ends with that
// response and no data; the bare data phase takes only a data container.
int16_t usbTransactNoData(PTPDeviceNode* node, const PTPRequest* request, PTPResponse* response);
int16_t usbTransactDataOut(PTPDeviceNode* node, const PTPRequest* request, const uint8_t* data,
                           uint32_t length, PTPResponse* response);
int16_t usbTransactDataIn(PTPDeviceNode* node, const PTPRequest* request, PTPBuffer* data, uint32_t* length,
                          PTPResponse* response);
int16_t usbSendCommand(PTPDeviceNode* node, const PTPRequest* request);
int16_t usbSendData(PTPDeviceNode* node, const PTPRequest* request, const uint8_t* data, uint32_t* length);
int16_t usbReceiveData(PTPDeviceNode* node, PTPBuffer* data, uint32_t* length);
int16_t usbReceiveResponse(PTPDeviceNode* node, PTPResponse* response);
int16_t usbNoOp(PTPDeviceNode* node);
int16_t usbReceiveEvent(PTPDeviceNode* node, uint32_t timeoutMs, PTPResponse* event);
