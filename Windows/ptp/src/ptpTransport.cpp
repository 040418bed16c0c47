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

// Replies of an aborted transaction skipped before a data container at most.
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

// Reads the packet that starts a container into `buffer`. A zero-length
// packet may come first: the terminator of a data phase that ended exactly
// on a packet boundary, which the last read of that phase, sized to the
// bytes still due, did not take. It is consumed here so the container after
// it reads whole. Fewer than a header's bytes is no container at all.
int16_t ReadContainerStart(PTPDeviceNode* node, uint8_t (&buffer)[kPacketSize], uint32_t& got) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::memset(buffer, 0, sizeof buffer);
        got = kPacketSize;
        if (readContainer(node, buffer, &got) != 0) return kPtpErrRead;
        if (got != 0) break;
    }
    return got < kContainerHeaderSize ? kPtpErrRead : 0;
}

// The data phase from the device. With a request, the container must belong
// to it: a reply left over from an aborted transaction is skipped, and a
// data container of another transaction is refused rather than taken for
// this one's.
int16_t ReceiveDataFor(PTPDeviceNode* node, const PTPRequest* request, PTPBuffer* data, uint32_t* length) {
    if (!node || !data || !length) return kPtpErrArgument;
    data->reset();
    *length = 0;

    uint8_t first[kPacketSize];
    uint32_t got = 0;
    ContainerHeader header;
    for (int stale = 0;; ++stale) {
        if (const int16_t rc = ReadContainerStart(node, first, got); rc != 0) return rc;
        header = ReadHeader({first, got});
        const bool staleReply = request && header.type == kContainerResponse &&
                                header.transactionId != request->transactionId && stale < kMaxStaleReplies;
        if (!staleReply) break;
    }
    if (header.type != kContainerData) return kPtpErrContainerType;
    if (request && header.transactionId != request->transactionId) return kPtpErrContainerType;
    if (header.length < kContainerHeaderSize) return kPtpErrArgument;

    const uint32_t payload = header.length - static_cast<uint32_t>(kContainerHeaderSize);
    const uint32_t firstPart = std::min<uint32_t>(payload, kFirstDataPayload);
    // A first packet shorter than its share of the payload ended the
    // container early: the zeros behind it are not the object's bytes.
    if (got - kContainerHeaderSize < firstPart) return kPtpErrRead;

    uint32_t capacity = std::min(payload, kInitialDataAllocation);
    PTPBuffer buffer;
    try {
        buffer = std::make_unique_for_overwrite<uint8_t[]>(std::max<uint32_t>(capacity, 1));
    } catch (const std::bad_alloc&) {
        return kPtpErrArgument;
    }
    std::memcpy(buffer.get(), first + kContainerHeaderSize, firstPart);

    uint32_t position = firstPart;
    while (position < payload) {
        const uint32_t want = std::min<uint32_t>(payload - position, kPacketSize);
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
    return ReceiveDataFor(node, nullptr, data, length);
}

int16_t usbReceiveResponse(PTPDeviceNode* node, PTPResponse* response) {
    if (!node || !response) return kPtpErrArgument;
    uint8_t container[kPacketSize];
    uint32_t got = 0;
    if (const int16_t rc = ReadContainerStart(node, container, got); rc != 0) return rc;
    const ContainerHeader header = ReadHeader({container, got});
    response->code = header.code;
    response->transactionId = header.transactionId;
    if (header.type != kContainerResponse) return kPtpErrContainerType;
    if (header.code == kRcOk) {
        // Parameters the device did not send read as 0, also bytes past the
        // container's own length.
        const std::span<const uint8_t> sent(container, std::min<size_t>(got, header.length));
        for (size_t i = 0; i < kMaxParameters; ++i)
            response->parameters[i] = ReadLe32(sent, kContainerHeaderSize + 4 * i).value_or(0);
    }
    return 0;
}

int16_t usbTransactNoData(PTPDeviceNode* node, const PTPRequest* request, PTPResponse* response) {
    if (!node || !request || !response) return kPtpErrArgument;
    if (const int16_t rc = usbSendCommand(node, request); rc != 0) return rc;
    if (const int16_t rc = usbReceiveResponse(node, response); rc != 0) return rc;
    response->sessionId = request->sessionId;
    return 0;
}

int16_t usbTransactDataOut(PTPDeviceNode* node, const PTPRequest* request, const uint8_t* data, uint32_t length,
                           PTPResponse* response) {
    if (!node || !request || !response) return kPtpErrArgument;
    if (const int16_t rc = usbSendCommand(node, request); rc != 0) return rc;
    uint32_t sent = length;
    if (const int16_t rc = usbSendData(node, request, data, &sent); rc != 0) return rc;
    if (const int16_t rc = usbReceiveResponse(node, response); rc != 0) return rc;
    response->sessionId = request->sessionId;
    return 0;
}

int16_t usbTransactDataIn(PTPDeviceNode* node, const PTPRequest* request, PTPBuffer* data, uint32_t* length,
                          PTPResponse* response) {
    if (!node || !request || !data || !length || !response) return kPtpErrArgument;
    data->reset();
    *length = 0;
    if (const int16_t rc = usbSendCommand(node, request); rc != 0) return rc;
    PTPBuffer received;
    uint32_t receivedLength = 0;
    if (const int16_t rc = ReceiveDataFor(node, request, &received, &receivedLength); rc != 0) return rc;
    if (const int16_t rc = usbReceiveResponse(node, response); rc != 0) return rc;
    response->sessionId = request->sessionId;
    *data = std::move(received);
    *length = receivedLength;
    return 0;
}

int16_t usbNoOp(PTPDeviceNode* /*node*/) { return 0; }

int16_t usbReceiveEvent(PTPDeviceNode* node, uint32_t timeoutMs, PTPResponse* /*event*/) {
    uint8_t container[kEventContainerSize] = {};
    uint32_t length = sizeof container;
    if (readInterruptPipe(node, container, &length, timeoutMs) != 0) return kPtpErrEvent;
    // The still-image handle reaches no interrupt pipe, so no event is read.
    return kPtpErrEvent;
}
