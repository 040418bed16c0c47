// The simulated camera: PTP responder, bulk pipes, faults.
#include "Machine/devices/camera/SimCamera.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Machine/devices/camera/CameraCodes.h"
#include "Machine/devices/camera/PtpPacker.h"
#include "Platform/base/WaitHub.h"
#include "Platform/devices/DeviceTable.h"

namespace Camera {

namespace {

// Open and Close count a handle as the writer when its access has any of these bits; every other
// handle is a reader.
constexpr DWORD kWriteAccess = 0x40000000u | 0x10000000u;  // GENERIC_WRITE | GENERIC_ALL
// A command container is at most 32 bytes; anything far larger on the OUT
// pipe is a host gone wrong, not a dataset this camera accepts.
constexpr uint32_t kMaxOutContainer = 1u << 20;

// Callers must have four readable bytes at p; the bytes are read least significant first.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// snprintf cuts anything past 159 characters; b is passed even to formats that use only one
// placeholder.
std::string Text(const char* format, unsigned a, unsigned b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// These operations answer with a data container before the response; TakeFault uses this to match
// faults that name no operation.
bool HasDataPhase(uint16_t code) {
    switch (code) {
    case kGetDeviceInfo:
    case kGetStorageIDs:
    case kGetStorageInfo:
    case kGetObjectHandles:
    case kGetObjectInfo:
    case kGetObject:
    case kGetThumb:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Head and body are read as one stream, with from as the offset into it. With a 12-byte head, from
// 10 and n 6, two bytes come from the head and four from body offset 0.
void SimCamera::Transfer::Copy(uint8_t* to, size_t from, size_t n) const {
    if (from < head.size()) {
        const size_t fromHead = std::min(n, head.size() - from);
        std::memcpy(to, head.data() + from, fromHead);
        to += fromHead;
        from += fromHead;
        n -= fromHead;
    }
    if (n > 0) std::memcpy(to, body->data() + (from - head.size()), n);
}

std::shared_ptr<SimCamera> SimCamera::Create(SimCameraConfig config) {
    return std::make_shared<SimCamera>(std::move(config));
}

SimCamera::SimCamera(SimCameraConfig config) : m_config(std::move(config)) {
    // Queue and AlignDown divide by the packet size, so zero falls back to the high-speed value.
    if (m_config.packetSize == 0) m_config.packetSize = 512;
}

SimCamera::~SimCamera() = default;

void SimCamera::Plug(std::u16string path) {
    {
        std::lock_guard lock(m_mutex);
        m_path = path;
        m_in.clear();
        m_out.clear();
        m_session = 0;
        m_lastTransaction = 0;
        m_open = false;
        m_unplugged = false;
        m_pluggedAtMs = GetTickCount64();
    }
    // shared_from_this needs the camera to be owned by a shared_ptr, as Create makes it;
    // registration happens after m_mutex is released.
    RegisterDeviceEndpoint(path, shared_from_this());
}

void SimCamera::Unplug() {
    std::lock_guard lock(m_mutex);
    GoneLocked();
}

// The caller holds m_mutex. The hub mutex is taken inside it to wake a BulkIn parked in
// WaitOutTimeout, which drops m_mutex before it takes the hub mutex.
void SimCamera::GoneLocked() {
    m_unplugged = true;
    m_in.clear();
    m_out.clear();
    m_session = 0;
    {
        std::lock_guard hub(WaitHubMutex());
        WakeWaitsOn(this);
    }
    // An Unplug before any Plug leaves m_path empty, and then nothing is unregistered.
    if (!m_path.empty()) UnregisterDeviceEndpoint(m_path);
}

void SimCamera::AddStorage(const StorageConfig& config) {
    std::lock_guard lock(m_mutex);
    m_store.AddStorage(config);
}

void SimCamera::AddEmptySlot(uint32_t storageId) {
    std::lock_guard lock(m_mutex);
    m_store.AddEmptySlot(storageId);
}

uint32_t SimCamera::AddObject(uint32_t storageId, std::u16string name, std::vector<uint8_t> bytes, uint32_t parent,
                              uint16_t format, std::optional<std::vector<uint8_t>> thumbnail) {
    std::lock_guard lock(m_mutex);
    return m_store.AddObject(storageId, std::move(name), std::move(bytes), parent, format, std::move(thumbnail));
}

uint32_t SimCamera::AddFolder(uint32_t storageId, std::u16string name, uint32_t parent) {
    std::lock_guard lock(m_mutex);
    return m_store.AddFolder(storageId, std::move(name), parent);
}

bool SimCamera::HasObject(uint32_t handle) const {
    std::lock_guard lock(m_mutex);
    return m_store.Find(handle) != nullptr;
}

size_t SimCamera::ObjectCount() const {
    std::lock_guard lock(m_mutex);
    return m_store.ObjectCount();
}

void SimCamera::InjectFault(CameraFault fault) {
    std::lock_guard lock(m_mutex);
    m_faults.push_back(std::move(fault));
}

void SimCamera::ClearFaults() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

size_t SimCamera::FaultsPending() const {
    std::lock_guard lock(m_mutex);
    return m_faults.size();
}

void SimCamera::QueueRawTransfer(std::vector<uint8_t> bytes) {
    QueueRawTransfer(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
}

void SimCamera::QueueRawTransfer(Bytes bytes) {
    std::lock_guard lock(m_mutex);
    // The whole byte vector becomes the body with an empty head, and the responder's session and
    // transaction state is not touched.
    Transfer t;
    t.bodyLength = bytes->size();
    t.body = std::move(bytes);
    Queue(std::move(t));
}

std::vector<ReceivedCommand> SimCamera::Commands() const {
    std::lock_guard lock(m_mutex);
    return m_commands;
}

size_t SimCamera::CountCommands(uint16_t code) const {
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(
        std::count_if(m_commands.begin(), m_commands.end(), [&](const auto& c) { return c.code == code; }));
}

std::vector<std::string> SimCamera::Violations() const {
    std::lock_guard lock(m_mutex);
    return m_violations;
}

uint32_t SimCamera::SessionId() const {
    std::lock_guard lock(m_mutex);
    return m_session;
}

size_t SimCamera::BulkInReads() const {
    std::lock_guard lock(m_mutex);
    return m_reads;
}

DWORD SimCamera::Open(DWORD access) {
    std::lock_guard lock(m_mutex);
    // Readers are let in without being counted, so any number can hold the camera alongside its
    // one writer.
    if (m_unplugged) return ERROR_FILE_NOT_FOUND;
    if (!(access & kWriteAccess)) return ERROR_SUCCESS;
    // One writer at a time, as the still-image driver shares its device.
    if (m_open) return ERROR_SHARING_VIOLATION;
    // The window is measured from Plug: with busyForMs 2000, a write open 1500 ms after plugging
    // is refused, and one at 2500 ms succeeds.
    if (m_config.busyForMs && GetTickCount64() - m_pluggedAtMs < m_config.busyForMs) return ERROR_SHARING_VIOLATION;
    m_open = true;
    return ERROR_SUCCESS;
}

void SimCamera::Close(DWORD access) {
    std::lock_guard lock(m_mutex);
    // A reader's handle going changes nothing.
    if (!(access & kWriteAccess)) return;
    // What was still on its way to the host is dropped with the handle. The
    // session stays open until CloseSession or power-off, so a host that
    // died leaves it open for the next one to find.
    m_open = false;
    m_in.clear();
    m_out.clear();
    if (m_config.sessionEndsWithHandle) {
        m_session = 0;
        m_lastTransaction = 0;
    }
}

// Rounds down to the start of a packet: with 512-byte packets, offset 1300 becomes 1024.
size_t SimCamera::AlignDown(size_t offset) const { return offset - offset % m_config.packetSize; }

void SimCamera::Queue(Transfer transfer) {
    // A total of 1024 with 512-byte packets fills its last packet and needs a zero-length packet,
    // while 1030 ends on a short packet; a total of 0 also counts as filling.
    transfer.zeroLengthPacket = transfer.Total() % m_config.packetSize == 0;
    m_in.push_back(std::move(transfer));
}

// Every write is taken in full at once and never blocks, so the time-out is not used; whole
// containers are then cut from the front of m_out.
DWORD SimCamera::BulkOut(const uint8_t* data, DWORD size, DWORD /*timeoutMs*/, DWORD& put) {
    std::lock_guard lock(m_mutex);
    put = 0;
    if (m_unplugged) return kPipeErrorGone;
    m_out.insert(m_out.end(), data, data + size);
    put = size;
    while (m_out.size() >= kHeaderSize) {
        const uint32_t length = Le32(m_out.data());
        // On a bad length every buffered byte is dropped, including any container after it, so
        // parsing starts over with the next write.
        if (length < kHeaderSize || length > kMaxOutContainer) {
            m_violations.push_back(Text("container length %u on the bulk OUT pipe", length));
            m_out.clear();
            break;
        }
        // A partial container stays in m_out until later writes complete it.
        if (m_out.size() < length) break;
        // The container is copied out and erased first, so m_out holds only what follows it while
        // HandleContainer runs.
        const std::vector<uint8_t> container(m_out.begin(), m_out.begin() + length);
        m_out.erase(m_out.begin(), m_out.begin() + length);
        HandleContainer(container);
    }
    return ERROR_SUCCESS;
}

// The first match in injection order wins. A fault naming an operation matches only that code; one
// naming none matches any operation if it is a response-code fault, and otherwise only operations
// with a data phase. A fault whose times is already zero or less is still used once and then
// erased.
bool SimCamera::TakeFault(uint16_t operation, bool hasData, CameraFault& fault) {
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        const bool anyOperation = it->kind == FaultKind::eResponseCode;
        const bool matches = it->operation ? it->operation == operation : (anyOperation || hasData);
        if (!matches) continue;
        fault = *it;
        if (--it->times <= 0) m_faults.erase(it);
        return true;
    }
    return false;
}

void SimCamera::HandleContainer(const std::vector<uint8_t>& container) {
    const uint16_t type = Le16(container.data() + 4);
    const uint16_t code = Le16(container.data() + 6);
    const uint32_t transactionId = Le32(container.data() + 8);
    if (type != kCommandBlock) {
        // No operation this camera supports takes data from the host.
        m_violations.push_back(Text("container of type %u on the bulk OUT pipe", type));
        return;
    }
    // A non-empty IN queue means the host sent a new command before reading the previous
    // transaction to its end.
    if (!m_in.empty()) {
        // The host gave up on the transaction before: its unread rest is
        // dropped, as the camera's firmware abandons a transaction that a
        // new command interrupts.
        m_violations.push_back(Text("command 0x%04X before the previous transaction was read to its end", code));
        m_in.clear();
    }
    std::vector<uint32_t> params;
    // At most five parameters are taken, and trailing bytes short of four are ignored.
    for (size_t at = kHeaderSize; at + 4 <= container.size() && params.size() < 5; at += 4)
        params.push_back(Le32(container.data() + at));

    CameraFault fault;
    bool faulted = TakeFault(code, HasDataPhase(code), fault);
    Reply reply;
    // Respond is not called, so there are no session checks and no change to the store. Clearing
    // faulted makes kind eResponseCode, so no data or timed fault is applied after this.
    if (faulted && fault.kind == FaultKind::eResponseCode) {
        // A refused operation still takes its transaction id.
        if (m_session != 0 && code != kOpenSession && transactionId > m_lastTransaction)
            m_lastTransaction = transactionId;
        reply.code = fault.code;
        faulted = false;
    } else {
        reply = Respond(code, transactionId, params);
    }
    // The recorded response is the responder's code, or the injected one, before any data fault
    // changes responseCode.
    m_commands.push_back({code, transactionId, params, reply.code});
    const FaultKind kind = faulted ? fault.kind : FaultKind::eResponseCode;

    uint16_t responseCode = reply.code;
    bool timedFaultUsed = false;
    // The fault offset is clipped to the last byte and moved down to its packet start, since
    // BulkIn only checks packet boundaries. With 512-byte packets, a total of 1036 and at 5000, it
    // lands at 1024.
    auto placeTimedFault = [&](Transfer& t) {
        if (!faulted) return;
        const size_t total = t.Total();
        const size_t at = AlignDown(std::min<size_t>(fault.at, total ? total - 1 : 0));
        switch (kind) {
        case FaultKind::eStall: t.stallAt = at; break;
        case FaultKind::eUnplug: t.unplugAt = at; break;
        case FaultKind::eHang: t.hangAt = at; break;
        default: return;
        }
        timedFaultUsed = true;
    };

    // eEmptyData drops the data container altogether, leaving only the response.
    if (reply.hasData && !(faulted && kind == FaultKind::eEmptyData)) {
        Transfer t;
        Bytes body = reply.data ? reply.data : std::make_shared<const std::vector<uint8_t>>();
        if (faulted && kind == FaultKind::eReplaceDataset)
            body = std::make_shared<const std::vector<uint8_t>>(fault.dataset);
        uint32_t announced = static_cast<uint32_t>(kHeaderSize + body->size());
        size_t sent = body->size();
        // The announced length stays the full size while at most size-1 bytes are sent, so the
        // data always falls short. With a 100-byte body and at 500, 99 bytes go out; an empty body
        // announces one byte more than is sent.
        if (faulted && kind == FaultKind::eShortData) {
            if (body->empty()) announced += 1;
            sent = std::min<size_t>(fault.at, body->empty() ? 0 : body->size() - 1);
        }
        // The announced length becomes fault.at as given, with no check against what is actually
        // sent.
        if (faulted && kind == FaultKind::eContainerLength) announced = fault.at;
        const uint16_t dataType = faulted && kind == FaultKind::eWrongContainerType ? fault.code : kDataBlock;
        PtpPacker head;
        head.U32(announced).U16(dataType).U16(code).U32(transactionId);
        t.head = head.Take();
        t.body = std::move(body);
        t.bodyLength = sent;
        Queue(std::move(t));
        // Queue has already set zeroLengthPacket, so the faults below change the copy held in
        // m_in.
        Transfer& queued = m_in.back();
        if (faulted && kind == FaultKind::eNoZeroLengthPacket) queued.zeroLengthPacket = false;
        if (faulted && kind == FaultKind::eZeroLengthPacketInData) {
            const size_t total = queued.Total();
            // The inner zero-length packet comes at least one packet in. With 512-byte packets and
            // a total of 1500, at 100 gives 512; at 2000 gives 2048, beyond the end, so it falls
            // back to AlignDown(1499), 1024. A transfer of one packet or less gets none.
            const size_t at = std::max<size_t>(AlignDown(fault.at), m_config.packetSize);
            queued.zlpAt = at < total ? at : (total > m_config.packetSize ? AlignDown(total - 1) : SIZE_MAX);
        }
        placeTimedFault(queued);
    }
    // An empty data phase answers OK by default, and an error after data answers GeneralError by
    // default, unless the fault supplies a code.
    if (faulted && kind == FaultKind::eEmptyData) responseCode = fault.code ? fault.code : kOk;
    if (faulted && kind == FaultKind::eErrorAfterData) responseCode = fault.code ? fault.code : kGeneralError;

    Transfer response;
    // The response carries Respond's parameters, for example the open session id after
    // SessionAlreadyOpen.
    response.head = MakeContainer(kResponseBlock, responseCode, m_config.responseTransactionIdZero ? 0 : transactionId,
                                  std::span<const uint32_t>(reply.parameters));
    response.body = std::make_shared<const std::vector<uint8_t>>();
    Queue(std::move(response));
    // When there was no data transfer, or nothing was placed on it, the timed fault goes on the
    // response container instead.
    if (!timedFaultUsed) placeTimedFault(m_in.back());
}

SimCamera::Reply SimCamera::Respond(uint16_t code, uint32_t transactionId, const std::vector<uint32_t>& params) {
    Reply reply;
    auto answer = [&](uint16_t rc) {
        reply.code = rc;
        return reply;
    };
    auto data = [&](std::vector<uint8_t> bytes) {
        reply.code = kOk;
        reply.hasData = true;
        reply.data = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
        return reply;
    };
    auto param = [&](size_t i) { return i < params.size() ? params[i] : 0u; };

    if (code == kOpenSession) {
        // A session opens with transaction id 0; its transactions then count from 1.
        if (transactionId != 0) {
            m_violations.push_back(Text("OpenSession with transaction id %u", transactionId));
            // A refused OpenSession leaves any open session and its count as they were.
            return answer(kInvalidTransactionID);
        }
        if (param(0) == 0) return answer(kInvalidParameter);
        if (m_session != 0) {
            // The id of the session already open goes back as the response parameter.
            reply.parameters = {m_session};
            return answer(kSessionAlreadyOpen);
        }
        m_session = param(0);
        m_lastTransaction = 0;
        return answer(kOk);
    }

    // A CloseSession with no session open falls through to the gate below and is answered
    // SessionNotOpen.
    if (code == kCloseSession && m_session != 0) {
        // A host that lost a session's count (it died, and a new one finds
        // the session open) can still end it: closing needs no count.
        m_session = 0;
        m_lastTransaction = 0;
        return answer(kOk);
    }
    if (code == kGetDeviceInfo && m_session == 0) {
        // GetDeviceInfo outside a session is answered and does not advance the transaction count.
        if (transactionId != 0)
            m_violations.push_back(Text("GetDeviceInfo outside a session with transaction id %u", transactionId));
    } else {
        if (m_session == 0) return answer(kSessionNotOpen);
        // An id of 0, a repeated id or one that goes back is refused without updating
        // m_lastTransaction.
        if (transactionId == 0 || transactionId <= m_lastTransaction) {
            m_violations.push_back(Text("transaction id %u after %u", transactionId, m_lastTransaction));
            return answer(kInvalidTransactionID);
        }
        // With m_lastTransaction 3, id 5 is logged as a violation; unless strictTransactionIds is
        // set it is accepted, and the count becomes 5.
        if (transactionId != m_lastTransaction + 1) {
            m_violations.push_back(Text("transaction id %u after %u", transactionId, m_lastTransaction));
            if (m_config.strictTransactionIds) return answer(kInvalidTransactionID);
        }
        m_lastTransaction = transactionId;
    }

    switch (code) {
    case kGetDeviceInfo: {
        PtpPacker p;
        p.U16(100)  // StandardVersion 1.00
            .U32(m_config.vendorExtensionId)
            .U16(m_config.vendorExtensionVersion)
            .String(m_config.vendorExtensionDesc)
            .U16(m_config.functionalMode)
            .Array16(m_config.operations)
            .Array16(m_config.events)
            .Array16(m_config.deviceProperties)
            .Array16(m_config.captureFormats)
            .Array16(m_config.imageFormats)
            .String(m_config.manufacturer)
            .String(m_config.model)
            .String(m_config.deviceVersion)
            .String(m_config.serialNumber);
        return data(p.Take());
    }
    case kGetStorageIDs: {
        PtpPacker p;
        p.Array32(m_store.StorageIds());
        return data(p.Take());
    }
    case kGetStorageInfo: {
        std::vector<uint8_t> dataset;
        const uint16_t rc = m_store.StorageInfo(param(0), dataset);
        return rc == kOk ? data(std::move(dataset)) : answer(rc);
    }
    case kGetObjectHandles: {
        // This check comes before the store, so the store's own answer for that format is never
        // reached.
        if (m_config.refuseAllImagesFormat && param(1) == kAllImageFormats) return answer(kSpecificationByFormatUnsupported);
        std::vector<uint32_t> handles;
        const uint16_t rc = m_store.ObjectHandles(param(0), param(1), param(2), handles);
        if (rc != kOk) return answer(rc);
        PtpPacker p;
        p.Array32(handles);
        return data(p.Take());
    }
    case kGetObjectInfo: {
        std::vector<uint8_t> dataset;
        const uint16_t rc = m_store.ObjectInfo(param(0), dataset);
        return rc == kOk ? data(std::move(dataset)) : answer(rc);
    }
    case kGetObject:
    case kGetThumb: {
        Bytes bytes;
        // The reply shares the store's buffer instead of copying it, and Transfer::body keeps it
        // alive until it is sent.
        const uint16_t rc = code == kGetObject ? m_store.ObjectData(param(0), bytes) : m_store.ThumbData(param(0), bytes);
        if (rc != kOk) return answer(rc);
        reply.code = kOk;
        reply.hasData = true;
        reply.data = std::move(bytes);
        return reply;
    }
    case kDeleteObject:
        return answer(m_store.Delete(param(0), param(1)));
    default:
        // Any other code that passed the session gate has still used up its transaction id.
        return answer(kOperationNotSupported);
    }
}

DWORD SimCamera::WaitOutTimeout(std::unique_lock<std::mutex>& lock, DWORD timeoutMs) {
    // m_mutex is released so that Unplug can run during the wait. The caller's lock stays
    // unlocked, and BulkIn returns straight away.
    lock.unlock();
    {
        std::unique_lock hub(WaitHubMutex());
        WaitOnHub(hub, timeoutMs, {this}, [&] { return m_unplugged.load(); });
    }
    return m_unplugged ? kPipeErrorGone : kPipeErrorTimeout;
}

// One read copies whole packets from the front transfers until a short packet, a zero-length
// packet, a full buffer or an empty queue ends it. m_reads counts every call, including ones that
// fail.
DWORD SimCamera::BulkIn(uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& got) {
    std::unique_lock lock(m_mutex);
    got = 0;
    ++m_reads;
    if (m_unplugged) return kPipeErrorGone;
    const size_t packetSize = m_config.packetSize;
    for (;;) {
        if (m_in.empty()) {
            // The camera answers each command at once, so nothing queued
            // means nothing is coming: the read would wait out its time-out
            // and fail (with a full packet in, it was still waiting for more).
            return kPipeErrorTimeout;
        }
        Transfer& t = m_in.front();
        // sent moves in whole packets, so the packet-aligned fault offsets are met exactly when
        // the transfer reaches them.
        if (t.sent == t.stallAt) {
            // The pipe stalls and the transaction is abandoned.
            m_in.clear();
            return kPipeErrorStalled;
        }
        if (t.sent == t.unplugAt) {
            GoneLocked();
            return kPipeErrorGone;
        }
        if (t.sent == t.hangAt) {
            m_in.clear();
            return WaitOutTimeout(lock, timeoutMs);
        }
        if (t.sent == t.zlpAt) {
            // The inner zero-length packet ends this read with whatever it already holds, and is
            // cleared so it happens once.
            t.zlpAt = SIZE_MAX;
            return ERROR_SUCCESS;
        }
        const size_t remaining = t.Total() - t.sent;
        // Only a transfer left fully sent by the previous read, or an empty raw transfer, reaches
        // this point.
        if (remaining == 0) {
            // Only the closing zero-length packet is left: it ends this read.
            m_in.pop_front();
            return ERROR_SUCCESS;
        }
        const size_t packet = std::min(remaining, packetSize);
        // A packet larger than the space left is babble: the read fails.
        if (packet > size - got) return kPipeErrorOverflow;
        t.Copy(data + got, t.sent, packet);
        t.sent += packet;
        got += static_cast<DWORD>(packet);
        const bool shortPacket = packet < packetSize;
        if (t.sent == t.Total()) {
            if (shortPacket) {
                m_in.pop_front();
                return ERROR_SUCCESS;
            }
            if (t.zeroLengthPacket) {
                // A read that is full now completes by its length and leaves
                // the zero-length packet for the next one; otherwise the
                // zero-length packet ends it.
                if (got == size) return ERROR_SUCCESS;
                m_in.pop_front();
                return ERROR_SUCCESS;
            }
            // Without its zero-length packet a full last packet does not end
            // the transfer: the read runs on into the next container.
            m_in.pop_front();
        }
        // A full buffer ends the read even in the middle of a transfer; the rest waits for the
        // next read.
        if (got == size) return ERROR_SUCCESS;
    }
}

}  // namespace Camera
