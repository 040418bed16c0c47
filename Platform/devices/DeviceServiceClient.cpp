// Device endpoints that forward to the device service, and the process's
// way to the service.
#include "Platform/devices/DeviceServiceClient.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "Platform/devices/DeviceTable.h"
#include "Platform/devices/PipeControl.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"

namespace {

// Forwards to CallDeviceService, so the result is either a transport error, RPC_S_CALL_FAILED for
// a reply that does not decode, or ERROR_SUCCESS with `reply` filled; the service's own error is
// still inside `reply`.
template <class Request, class Reply>
DWORD Exchange(IpcTransport& transport, DeviceMessage type, const Request& request, Reply& reply,
               IpcConnectionId connection = 0, IpcConnectionId* used = nullptr) {
    return CallDeviceService(transport, type, request, reply, connection, used);
}

// One device of the service. Every local handle holds a service handle of
// its own; the transfers of a device do not say which handle they come by,
// so they go by the first one open (all reach the same device).
class RemoteDeviceEndpoint final : public DeviceEndpoint {
public:
    // Makes no service call; the endpoint has no service handle until Open succeeds.
    RemoteDeviceEndpoint(std::shared_ptr<IpcTransport> transport, std::u16string path)
        : m_transport(std::move(transport)), m_path(std::move(path)) {}

    // The open goes out on connection 0 and `used` records the connection that carried it, so that
    // every later request for this handle is sent over that same connection. Only a fully
    // successful open adds a handle. The packet size is learned after the lock is released because
    // Control reaches First, which takes the same non-recursive mutex.
    DWORD Open(DWORD access) override {
        OpenDeviceReply reply;
        IpcConnectionId used = 0;
        if (DWORD e = Exchange(*m_transport, DeviceMessage::eOpen, OpenDeviceRequest{m_path, access}, reply, 0, &used))
            return e;
        if (reply.error) return reply.error;
        {
            std::lock_guard lock(m_mutex);
            m_handles.push_back({reply.handle, access, used});
        }
        LearnPacketSize();
        return ERROR_SUCCESS;
    }

    // Removes the first handle opened with the same access, so two handles with equal access are
    // interchangeable here; with no match nothing is sent. The close goes out after the lock is
    // released, and its reply is ignored.
    void Close(DWORD access) override {
        Remote h;
        {
            std::lock_guard lock(m_mutex);
            auto it = std::find_if(m_handles.begin(), m_handles.end(), [&](const Remote& r) { return r.access == access; });
            if (it == m_handles.end()) return;
            h = *it;
            m_handles.erase(it);
        }
        ErrorOnlyReply reply;
        Exchange(*m_transport, DeviceMessage::eClose, DeviceHandleRequest{h.handle}, reply, h.connection);
    }

    // Each piece is at most kMaxTransferBytes (M): a size of 2M+1 goes as M, M and then 1. A size
    // of 0 still sends one empty message, and the size == 0 test ends the loop after its reply. A
    // short count or an error stops early, and `put` counts the bytes accepted so far.
    DWORD BulkOut(const uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& put) override {
        put = 0;
        Remote h;
        if (!First(h)) return kPipeErrorGone;
        DWORD done = 0;
        // Large transfers go in pieces that each fit one message.
        while (done < size || size == 0) {
            const DWORD n = std::min<DWORD>(size - done, static_cast<DWORD>(kMaxTransferBytes));
            BulkOutRequest request{h.handle, timeoutMs, std::vector<uint8_t>(data + done, data + done + n)};
            TransferReply reply;
            // A transport failure reports the device as gone; `put` keeps the bytes of the earlier
            // pieces.
            if (DWORD e = Exchange(*m_transport, DeviceMessage::eBulkOut, request, reply, h.connection)) return Gone(e);
            done += std::min(reply.count, n);
            put = done;
            if (reply.error || reply.count < n || size == 0) return reply.error;
        }
        return ERROR_SUCCESS;
    }

    // One request asks for up to `size` bytes; data beyond `size` is dropped, and the reply's
    // error is returned even when some data was copied.
    DWORD BulkIn(uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& got) override {
        got = 0;
        Remote h;
        if (!First(h)) return kPipeErrorGone;
        TransferReply reply;
        if (DWORD e = Exchange(*m_transport, DeviceMessage::eBulkIn, BulkInRequest{h.handle, timeoutMs, size}, reply,
                               h.connection))
            return Gone(e);
        got = static_cast<DWORD>(std::min<size_t>(reply.data.size(), size));
        if (got) std::memcpy(data, reply.data.data(), got);
        return reply.error;
    }

    // Input is sent empty when `in` is null or `inSize` is 0; `outSize` tells the service the most
    // it may return, and the copy is clamped to it again.
    DWORD Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD& returned) override {
        returned = 0;
        Remote h;
        if (!First(h)) return kPipeErrorGone;
        ControlRequest request{h.handle, code, {}, outSize};
        if (in && inSize) request.in.assign(static_cast<const uint8_t*>(in), static_cast<const uint8_t*>(in) + inSize);
        TransferReply reply;
        if (DWORD e = Exchange(*m_transport, DeviceMessage::eControl, request, reply, h.connection)) return Gone(e);
        returned = static_cast<DWORD>(std::min<size_t>(reply.data.size(), outSize));
        if (returned) std::memcpy(out, reply.data.data(), returned);
        return reply.error;
    }

    // Atomic because Open can update the value while transfers read it.
    DWORD MaxPacketSize() const override { return m_packetSize.load(); }

private:
    // The device's packet size, asked once a handle is open; a service that
    // does not say leaves the usual 512.
    void LearnPacketSize() {
        // Runs after every successful open; only a 4-byte, nonzero answer replaces the value, so a
        // failed or short answer keeps the current size.
        DWORD packetSize = 0;
        DWORD returned = 0;
        if (Control(IOCTL_PIPE_GET_PACKET_SIZE, nullptr, 0, &packetSize, sizeof packetSize, returned) ==
                ERROR_SUCCESS &&
            returned == sizeof packetSize && packetSize != 0)
            m_packetSize = packetSize;
    }

    // `connection` is the one that carried the open; `access` is what Close matches on.
    struct Remote {
        uint64_t handle = 0;
        DWORD access = 0;
        IpcConnectionId connection = 0;
    };
    // Hands out a copy, so callers use the handle without holding the lock.
    bool First(Remote& h) {
        std::lock_guard lock(m_mutex);
        if (m_handles.empty()) return false;
        h = m_handles.front();
        return true;
    }
    // A service that cannot be reached is a device that is gone.
    static DWORD Gone(DWORD) { return kPipeErrorGone; }

    std::shared_ptr<IpcTransport> m_transport;
    const std::u16string m_path;
    std::mutex m_mutex;
    std::vector<Remote> m_handles;
    std::atomic<DWORD> m_packetSize{512};
};

}  // namespace

// `paths` is cleared even when the list cannot be read. Every listed device gets its own endpoint
// sharing `transport`, and a device already registered at the same path is replaced.
DWORD ConnectRemoteDevices(std::shared_ptr<IpcTransport> transport, std::vector<std::u16string>& paths) {
    paths.clear();
    DeviceListReply list;
    if (DWORD e = Exchange(*transport, DeviceMessage::eListDevices, EmptyRequest{}, list)) return e;
    for (const auto& path : list.paths) {
        RegisterDeviceEndpoint(path, std::make_shared<RemoteDeviceEndpoint>(transport, path));
        paths.push_back(path);
    }
    return ERROR_SUCCESS;
}

// On failure `nodes` is left as it was.
DWORD ReadServiceDeviceTree(IpcTransport& transport, std::vector<DeviceNodeRecord>& nodes) {
    DeviceTreeReply reply;
    if (DWORD e = Exchange(transport, DeviceMessage::eDeviceTree, EmptyRequest{}, reply)) return e;
    nodes = std::move(reply.nodes);
    return ERROR_SUCCESS;
}

// The source holds its own reference, so the transport lives as long as this source stays set.
void UseRemoteDeviceTree(std::shared_ptr<IpcTransport> transport) {
    SetDeviceTreeSource(
        [transport](std::vector<DeviceNodeRecord>& nodes) { return ReadServiceDeviceTree(*transport, nodes); });
}

// The endpoint is not put in the device table; it lives only as long as the caller keeps it. Only
// the two unreachable-service errors are renamed, and any other error passes through unchanged.
std::shared_ptr<DeviceEndpoint> OpenServiceDevice(std::shared_ptr<IpcTransport> transport, std::u16string_view path,
                                                  DWORD access, DWORD& error) {
    auto endpoint = std::make_shared<RemoteDeviceEndpoint>(std::move(transport), std::u16string(path));
    error = endpoint->Open(access);
    // A service that cannot be reached has no device at any path.
    if (error == RPC_S_SERVER_UNAVAILABLE || error == RPC_S_CALL_FAILED) error = ERROR_FILE_NOT_FOUND;
    if (error != ERROR_SUCCESS) return nullptr;
    return endpoint;
}

namespace {

struct ProcessDevices {
    std::mutex mutex;
    std::shared_ptr<IpcTransport> transport;
};

// Built on first use and shared by every thread of the process.
ProcessDevices& TheDevices() {
    static ProcessDevices devices;
    return devices;
}

}  // namespace

// Creates the socket client once, under the lock, on the first call after start or after a null
// transport was set.
std::shared_ptr<IpcTransport> ProcessDeviceTransport() {
    auto& d = TheDevices();
    std::lock_guard lock(d.mutex);
    if (!d.transport)
        d.transport = std::make_shared<IpcSocketClient>([] { return ServiceSocketPath(kDeviceServiceName); });
    return d.transport;
}

// Passing null makes the next ProcessDeviceTransport build a new socket client. The tree source is
// reset after the lock is released, which also replaces any source set by UseRemoteDeviceTree or a
// test.
void SetDeviceServiceTransport(std::shared_ptr<IpcTransport> transport) {
    {
        auto& d = TheDevices();
        std::lock_guard lock(d.mutex);
        d.transport = std::move(transport);
    }
    UseProcessDeviceService();
}

