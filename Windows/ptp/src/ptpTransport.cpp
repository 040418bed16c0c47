// PTP containers over USB bulk pipes: the device list, the command, data and
// response phases, and the transactions built from them. Portable logic over
// the pipe level of ptpPipe.cpp.
#include "Windows/ptp/src/ptpTransport.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <span>
#include <string_view>

#include "Windows/ptp/src/ptpCodes.h"
#include "Windows/ptp/src/ptpPipe.h"
#include "Windows/ptp/src/ptpReader.h"
#include "Windows/ptp/src/ptpWire.h"

namespace {

// The process's registered paths, in registration order; nodes are only
// appended, so a node's address stays valid for the life of the process.
struct PTPDeviceList {
    std::mutex mutex;
    std::list<PTPDeviceNode> nodes;
};

PTPDeviceList& DeviceList() {
    static PTPDeviceList list;
    return list;
}

// A received object's buffer starts at most this large and grows as its
// bytes arrive, so the memory taken is bounded by what the device actually
// sends rather than by the length it announces.
constexpr uint32_t kInitialDataAllocation = 16u << 20;

// Containers of an abandoned transaction skipped before this one's, at most.
constexpr int kMaxStaleReplies = 4;

// The path up to its byte length or its terminator, whichever comes first.
std::u16string_view PathText(const WCHAR* path, uint32_t byteLength) {
    const size_t limit = byteLength / 2;
    size_t n = 0;
    while (n < limit && path[n] != 0) ++n;
    return {path, n};
}

// 'addDevicePath()' - appends a closed node unless the text is listed already.
int16_t addDevicePath(std::u16string_view path) {
    auto& list = DeviceList();
    std::lock_guard lock(list.mutex);
    for (const auto& node : list.nodes) {
        if (node.path == path) return 0;
    }
    try {
        // 'appendDeviceNode()'
        list.nodes.push_back(PTPDeviceNode{std::u16string(path)});
    } catch (const std::bad_alloc&) {
        // Reported, not swallowed: a caller told "registered" would open
        // another device's index or none.
        return kPtpErrArgument;
    }
    return 0;
}

PTPDeviceNode* NodeAt(uint16_t index) {
    auto& list = DeviceList();
    std::lock_guard lock(list.mutex);
    uint16_t position = 1;
    for (auto& node : list.nodes) {
        if (position == index) return &node;
        ++position;
    }
    return nullptr;
}

struct ContainerHeader {
    uint32_t length = 0;
    uint16_t type = 0;
    uint16_t code = 0;
    uint32_t transactionId = 0;
};

ContainerHeader ReadHeader(std::span<const uint8_t> bytes) {
    ContainerHeader h;
    h.length = ReadLe32(bytes, kContainerLengthOffset).value_or(0);
    h.type = ReadLe16(bytes, kContainerTypeOffset).value_or(0);
    h.code = ReadLe16(bytes, kContainerCodeOffset).value_or(0);
    h.transactionId = ReadLe32(bytes, kContainerTransactionOffset).value_or(0);
    return h;
}

// One container's first read, sized to the node's read unit.
struct ContainerStart {
    uint8_t bytes[kMaxReadUnit];
    uint32_t got = 0;
    ContainerHeader header;
};

// Reads the packet that starts a container. A zero-length packet may come
// first: the terminator of a data phase that ended exactly on a packet
// boundary, which the last read of that phase, sized to the bytes still
// due, did not take. It is consumed here so the container after it reads
// whole. Fewer than a header's bytes is no container at all.
int16_t ReadContainerStart(PTPDeviceNode* node, ContainerStart& start) {
    const uint32_t unit = std::min<uint32_t>(node->readUnit, kMaxReadUnit);
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::memset(start.bytes, 0, sizeof start.bytes);
        start.got = unit;
        if (readContainer(node, start.bytes, &start.got) != 0) return kPtpErrRead;
        if (start.got != 0) break;
    }
    if (start.got < kContainerHeaderSize || start.got > unit) return kPtpErrRead;
    start.header = ReadHeader({start.bytes, start.got});
    return 0;
}

// Reads and drops the rest of a container whose first read is in `start`.
int16_t DrainContainer(PTPDeviceNode* node, const ContainerStart& start) {
    uint8_t scratch[kMaxReadUnit];
    const uint32_t unit = std::min<uint32_t>(node->readUnit, kMaxReadUnit);
    uint64_t remaining = start.header.length > start.got ? start.header.length - start.got : 0;
    while (remaining > 0) {
        uint32_t read = static_cast<uint32_t>(std::min<uint64_t>(remaining, unit));
        const uint32_t want = read;
        if (readContainer(node, scratch, &read) != 0 || read == 0 || read > want) return kPtpErrRead;
        remaining -= read;
        if (read < want) break;  // a short packet ended it early
    }
    return 0;
}

// A container of the transaction abandoned before `request`: what a device
// still sends of it is not this transaction's answer. Transaction ids are
// otherwise taken as sent, since cameras are known to answer with 0 or a
// stale id; only the abandoned transaction's own id marks a leftover.
bool IsLeftover(const PTPDeviceNode* node, const PTPRequest* request, const ContainerHeader& header) {
    if (!request || !node->hasAbandoned) return false;
    if (header.type != kContainerData && header.type != kContainerResponse) return false;
    return header.transactionId == node->abandonedTransaction && header.transactionId != request->transactionId;
}

// Reads the start of the next container of `request`'s transaction,
// skipping what the abandoned transaction still sends.
int16_t ReadContainerFor(PTPDeviceNode* node, const PTPRequest* request, ContainerStart& start) {
    for (int skipped = 0;; ++skipped) {
        if (const int16_t rc = ReadContainerStart(node, start); rc != 0) return rc;
        if (skipped == kMaxStaleReplies || !IsLeftover(node, request, start.header)) return 0;
        if (const int16_t rc = DrainContainer(node, start); rc != 0) return rc;
    }
}

// A response container as a device sends it: the header and up to five
// parameters, all of it in the bytes read.
bool IsWellFormedResponse(const ContainerStart& start) {
    const ContainerHeader& h = start.header;
    return h.type == kContainerResponse && h.length >= kContainerHeaderSize && h.length <= kMaxCommandContainer &&
           (h.length - kContainerHeaderSize) % 4 == 0 && start.got >= h.length;
}

// Takes a response container's code, transaction id and, for OK, its
// parameters into `response`.
int16_t TakeResponse(const ContainerStart& start, PTPResponse* response) {
    const ContainerHeader& header = start.header;
    response->code = header.code;
    response->transactionId = header.transactionId;
    if (header.type != kContainerResponse) return kPtpErrContainerType;
    if (header.code == kRcOk) {
        // Parameters the device did not send read as 0, also bytes past the
        // container's own length.
        const std::span<const uint8_t> sent(start.bytes, std::min<size_t>(start.got, header.length));
        for (size_t i = 0; i < kMaxParameters; ++i)
            response->parameters[i] = ReadLe32(sent, kContainerHeaderSize + 4 * i).value_or(0);
    }
    return 0;
}

// The response phase: the response of `request` (any, without one).
int16_t ReceiveResponseFor(PTPDeviceNode* node, const PTPRequest* request, PTPResponse* response) {
    if (!node || !response) return kPtpErrArgument;
    ContainerStart start;
    if (const int16_t rc = ReadContainerFor(node, request, start); rc != 0) return rc;
    return TakeResponse(start, response);
}

// The rest of a data container whose first read is in `start`.
int16_t ReceiveDataBody(PTPDeviceNode* node, const ContainerStart& start, PTPBuffer* data, uint32_t* length) {
    const ContainerHeader& header = start.header;
    if (header.type != kContainerData) return kPtpErrContainerType;
    if (header.length < kContainerHeaderSize) return kPtpErrArgument;

    const uint32_t payload = header.length - static_cast<uint32_t>(kContainerHeaderSize);
    const uint32_t inFirst = start.got - static_cast<uint32_t>(kContainerHeaderSize);
    const uint32_t firstPart = std::min<uint32_t>(payload, inFirst);
    // A first read shorter than its whole unit that still leaves payload
    // due ended the container early: a short packet came.
    if (firstPart < payload && start.got < std::min<uint32_t>(node->readUnit, kMaxReadUnit)) return kPtpErrRead;

    uint32_t capacity = std::min(payload, kInitialDataAllocation);
    PTPBuffer buffer;
    try {
        buffer = std::make_unique_for_overwrite<uint8_t[]>(std::max<uint32_t>(capacity, 1));
    } catch (const std::bad_alloc&) {
        return kPtpErrArgument;
    }
    std::memcpy(buffer.get(), start.bytes + kContainerHeaderSize, firstPart);

    const uint32_t unit = std::min<uint32_t>(node->readUnit, kMaxReadUnit);
    uint32_t position = firstPart;
    while (position < payload) {
        const uint32_t want = std::min<uint32_t>(payload - position, unit);
        if (capacity - position < want) {
            const uint32_t grown = static_cast<uint32_t>(
                std::min<uint64_t>(payload, std::max<uint64_t>(uint64_t(capacity) * 2, position + want)));
            try {
                auto bigger = std::make_unique_for_overwrite<uint8_t[]>(grown);
                std::memcpy(bigger.get(), buffer.get(), position);
                buffer = std::move(bigger);
                capacity = grown;
            } catch (const std::bad_alloc&) {
                return kPtpErrArgument;
            }
        }
        // Straight into the payload buffer, no intermediate copy.
        uint32_t read = want;
        if (readContainer(node, buffer.get() + position, &read) != 0) return kPtpErrRead;
        // A read that moves nothing, or ends at a short packet before the
        // announced length, means the device cut the container short.
        if (read == 0 || read > want) return kPtpErrRead;
        position += read;
        if (read < want) return kPtpErrRead;
    }
    *data = std::move(buffer);
    *length = payload;
    return 0;
}

// Remembers how a transaction on the node ended: one that did not get to
// read its response leaves the device mid-transaction.
int16_t Finish(PTPDeviceNode* node, const PTPRequest* request, int16_t rc) {
    node->hasAbandoned = rc != 0;
    if (rc != 0) node->abandonedTransaction = request->transactionId;
    return rc;
}

}  // namespace

int16_t ptpInitTransportWithDevice(const WCHAR* path, uint32_t byteLength) {
    if (!path) return kPtpErrInvalid;
    return addDevicePath(PathText(path, byteLength));
}

uint16_t ptpTransportFindDevice(const WCHAR* path, uint32_t byteLength) {
    if (!path) return 0;
    const std::u16string_view text = PathText(path, byteLength);
    auto& list = DeviceList();
    std::lock_guard lock(list.mutex);
    uint16_t position = 1;
    for (const auto& node : list.nodes) {
        if (node.path == text) return position;
        if (position == UINT16_MAX) break;
        ++position;
    }
    return 0;
}

int16_t ptpTransportOpenDevice(uint16_t index, std::unique_ptr<PTPTransportOps>* ops) {
    if (!ops || index == 0) return kPtpErrArgument;
    PTPDeviceNode* node = NodeAt(index);
    if (!node) return kPtpErrArgument;
    // One handle field per node: a second open would lose the first handle.
    if (node->handle) return kPtpErrNotOpen;

    std::unique_ptr<PTPTransportOps> table;
    try {
        table = std::make_unique<PTPTransportOps>();
    } catch (const std::bad_alloc&) {
        return kPtpErrArgument;
    }
    if (openDeviceNode(node) != 0) return kPtpErrNotOpen;
    table->deviceNode = node;
    table->transactNoData = &usbTransactNoData;
    table->transactDataOut = &usbTransactDataOut;
    table->transactDataIn = &usbTransactDataIn;
    table->sendCommand = &usbSendCommand;
    table->sendData = &usbSendData;
    table->receiveData = &usbReceiveData;
    table->receiveResponse = &usbReceiveResponse;
    table->noOp = &usbNoOp;
    table->receiveEvent = &usbReceiveEvent;
    *ops = std::move(table);
    return 0;
}

int16_t ptpTransportCloseDevice(PTPTransportOps* ops) {
    if (!ops || !ops->deviceNode) return kPtpErrArgument;
    return closeDeviceNode(ops->deviceNode);
}

int16_t usbSendCommand(PTPDeviceNode* node, const PTPRequest* request) {
    if (!node || !request || request->parameterCount > kMaxParameters) return kPtpErrArgument;
    uint8_t container[kPacketSize] = {};
    const uint32_t length = static_cast<uint32_t>(kContainerHeaderSize + 4 * request->parameterCount);
    copyField(length, container + kContainerLengthOffset, 4);
    copyField(kContainerCommand, container + kContainerTypeOffset, 2);
    copyField(request->code, container + kContainerCodeOffset, 2);
    copyField(request->transactionId, container + kContainerTransactionOffset, 4);
    for (uint32_t i = 0; i < request->parameterCount; ++i)
        copyField(request->parameters[i], container + kContainerHeaderSize + 4 * i, 4);
    uint32_t put = length;
    if (writeContainer(node, container, &put) != 0) return kPtpErrWrite;
    return put == length ? 0 : kPtpErrWrite;
}

int16_t usbSendData(PTPDeviceNode* node, const PTPRequest* request, const uint8_t* data, uint32_t* length) {
    if (!node || !request || !data || !length) return kPtpErrArgument;
    const uint32_t n = *length;
    *length = 0;
    if (n > UINT32_MAX - kContainerHeaderSize) return kPtpErrArgument;

    uint8_t first[kPacketSize] = {};
    const uint32_t firstPart = std::min<uint32_t>(n, kFirstDataPayload);
    copyField(n + kContainerHeaderSize, first + kContainerLengthOffset, 4);
    copyField(kContainerData, first + kContainerTypeOffset, 2);
    copyField(request->code, first + kContainerCodeOffset, 2);
    copyField(request->transactionId, first + kContainerTransactionOffset, 4);
    std::memcpy(first + kContainerHeaderSize, data, firstPart);
    const uint32_t firstLength = static_cast<uint32_t>(kContainerHeaderSize) + firstPart;
    uint32_t put = firstLength;
    if (writeContainer(node, first, &put) != 0 || put != firstLength) return kPtpErrWrite;

    const uint8_t* source = data + firstPart;
    uint32_t remaining = n - firstPart;
    while (remaining > 0) {
        uint32_t chunk = std::min<uint32_t>(remaining, kPacketSize);
        if (writeContainer(node, source, &chunk) != 0) return kPtpErrWrite;
        // A write that takes nothing makes no progress; stop rather than spin.
        if (chunk == 0 || chunk > remaining) return kPtpErrWrite;
        remaining -= chunk;
        source += chunk;
    }
    *length = n;
    return 0;
}

int16_t usbReceiveData(PTPDeviceNode* node, PTPBuffer* data, uint32_t* length) {
    if (!node || !data || !length) return kPtpErrArgument;
    data->reset();
    *length = 0;
    ContainerStart start;
    if (const int16_t rc = ReadContainerFor(node, nullptr, start); rc != 0) return rc;
    return ReceiveDataBody(node, start, data, length);
}

int16_t usbReceiveResponse(PTPDeviceNode* node, PTPResponse* response) {
    return ReceiveResponseFor(node, nullptr, response);
}

int16_t usbTransactNoData(PTPDeviceNode* node, const PTPRequest* request, PTPResponse* response) {
    if (!node || !request || !response) return kPtpErrArgument;
    if (const int16_t rc = usbSendCommand(node, request); rc != 0) return Finish(node, request, rc);
    if (const int16_t rc = ReceiveResponseFor(node, request, response); rc != 0) return Finish(node, request, rc);
    response->sessionId = request->sessionId;
    return Finish(node, request, 0);
}

int16_t usbTransactDataOut(PTPDeviceNode* node, const PTPRequest* request, const uint8_t* data, uint32_t length,
                           PTPResponse* response) {
    if (!node || !request || !response) return kPtpErrArgument;
    if (const int16_t rc = usbSendCommand(node, request); rc != 0) return Finish(node, request, rc);
    uint32_t sent = length;
    if (const int16_t rc = usbSendData(node, request, data, &sent); rc != 0) return Finish(node, request, rc);
    if (const int16_t rc = ReceiveResponseFor(node, request, response); rc != 0) return Finish(node, request, rc);
    response->sessionId = request->sessionId;
    return Finish(node, request, 0);
}

int16_t usbTransactDataIn(PTPDeviceNode* node, const PTPRequest* request, PTPBuffer* data, uint32_t* length,
                          PTPResponse* response) {
    if (!node || !request || !data || !length || !response) return kPtpErrArgument;
    data->reset();
    *length = 0;
    if (const int16_t rc = usbSendCommand(node, request); rc != 0) return Finish(node, request, rc);
    ContainerStart start;
    if (const int16_t rc = ReadContainerFor(node, request, start); rc != 0) return Finish(node, request, rc);
    if (IsWellFormedResponse(start)) {
        // A device that refuses an operation with a data phase (no such
        // object, no thumbnail, storage not available, busy) sends its
        // response in place of the data. The transaction ends there, with
        // the device's code and no data.
        TakeResponse(start, response);
        response->sessionId = request->sessionId;
        return Finish(node, request, 0);
    }
    PTPBuffer received;
    uint32_t receivedLength = 0;
    if (const int16_t rc = ReceiveDataBody(node, start, &received, &receivedLength); rc != 0)
        return Finish(node, request, rc);
    if (const int16_t rc = ReceiveResponseFor(node, request, response); rc != 0) return Finish(node, request, rc);
    response->sessionId = request->sessionId;
    *data = std::move(received);
    *length = receivedLength;
    return Finish(node, request, 0);
}

int16_t usbNoOp(PTPDeviceNode* /*node*/) { return 0; }

int16_t usbReceiveEvent(PTPDeviceNode* node, uint32_t timeoutMs, PTPResponse* /*event*/) {
    uint8_t container[kEventContainerSize] = {};
    uint32_t length = sizeof container;
    if (readInterruptPipe(node, container, &length, timeoutMs) != 0) return kPtpErrEvent;
    // The still-image handle reaches no interrupt pipe, so no event is read.
    return kPtpErrEvent;
}
