// Decode, call the device service, encode.
#include "Machine/devices/service/DeviceServer.h"

#include <unistd.h>

namespace {

// If the payload does not decode as Request, the result is nullopt; otherwise the handler's reply
// is encoded. The handler is called only with a fully decoded request.
template <class Request, class Handler>
std::optional<std::vector<uint8_t>> Serve(std::span<const uint8_t> payload, Handler&& handle) {
    Request request;
    if (!DecodePayload(payload, request)) return std::nullopt;
    return EncodePayload(handle(request));
}

// A control is allowed for a peer in this process, for root, or for a peer with the service's
// effective uid; any other user gets ERROR_ACCESS_DENIED.
bool MayControl(const IpcPeer& peer) {
    return peer.inProcess || peer.uid == 0 || peer.uid == static_cast<uint32_t>(geteuid());
}

}  // namespace

DeviceServer::DeviceServer(DeviceService& service) : m_service(service) {}

// Only the two bulk transfers are reported as blocking. eControl and every other type are not
// among them.
bool DeviceServer::MayBlock(uint16_t type) const {
    const auto t = static_cast<DeviceMessage>(type);
    return t == DeviceMessage::eBulkOut || t == DeviceMessage::eBulkIn;
}

// The connection id is the session, so every handle opened over this connection is closed.
void DeviceServer::OnDisconnect(const IpcPeer& peer) { m_service.CloseSession(peer.connection); }

std::optional<std::vector<uint8_t>> DeviceServer::HandleRequest(const IpcPeer& peer, uint16_t type,
                                                                std::span<const uint8_t> payload) {
    // Handles are keyed to the connection, so one client cannot use another's handle.
    const uint64_t session = peer.connection;
    switch (static_cast<DeviceMessage>(type)) {
    case DeviceMessage::eListDevices:
        return Serve<EmptyRequest>(payload, [&](const EmptyRequest&) { return DeviceListReply{m_service.ListDevices()}; });
    case DeviceMessage::eDeviceTree:
        return Serve<EmptyRequest>(payload, [&](const EmptyRequest&) { return DeviceTreeReply{m_service.DeviceTree()}; });
    case DeviceMessage::eOpen:
        return Serve<OpenDeviceRequest>(payload, [&](const OpenDeviceRequest& r) {
            OpenDeviceReply reply;
            reply.error = m_service.Open(session, r.path, r.access, reply.handle);
            return reply;
        });
    case DeviceMessage::eClose:
        return Serve<DeviceHandleRequest>(
            payload, [&](const DeviceHandleRequest& r) { return ErrorOnlyReply{m_service.Close(session, r.handle)}; });
    case DeviceMessage::eBulkOut:
        return Serve<BulkOutRequest>(payload, [&](const BulkOutRequest& r) {
            TransferReply reply;
            reply.error = m_service.BulkOut(session, r.handle, r.data, r.timeoutMs, reply.count);
            return reply;
        });
    case DeviceMessage::eBulkIn:
        return Serve<BulkInRequest>(payload, [&](const BulkInRequest& r) {
            TransferReply reply;
            reply.error = m_service.BulkIn(session, r.handle, r.size, r.timeoutMs, reply.data);
            // The count is the number of bytes actually returned, taken after BulkIn trimmed the
            // buffer.
            reply.count = static_cast<DWORD>(reply.data.size());
            return reply;
        });
    case DeviceMessage::eControl:
        return Serve<ControlRequest>(payload, [&](const ControlRequest& r) {
            TransferReply reply;
            reply.error = m_service.Control(session, r.handle, r.code, r.in, r.outSize, reply.data);
            reply.count = static_cast<DWORD>(reply.data.size());
            return reply;
        });
    case DeviceMessage::ePrinterControl:
        return Serve<PrinterControlRequest>(payload, [&](const PrinterControlRequest& r) {
            // Permission is checked only after the payload has decoded. An undecodable control
            // payload therefore gives nullopt rather than ERROR_ACCESS_DENIED.
            if (!MayControl(peer)) return ErrorOnlyReply{ERROR_ACCESS_DENIED};
            return ErrorOnlyReply{m_service.ControlPrinter(r.action, r.arg)};
        });
    case DeviceMessage::ePrinterShow:
        // The show requests carry no check, so any peer may read the device state.
        return Serve<EmptyRequest>(payload, [&](const EmptyRequest&) {
            PrinterShowReply reply;
            reply.error = m_service.ShowPrinter(reply);
            return reply;
        });
    case DeviceMessage::eCameraControl:
        return Serve<CameraControlRequest>(payload, [&](const CameraControlRequest& r) {
            if (!MayControl(peer)) return ErrorOnlyReply{ERROR_ACCESS_DENIED};
            return ErrorOnlyReply{m_service.ControlCamera(r)};
        });
    case DeviceMessage::eCardControl:
        return Serve<CardControlRequest>(payload, [&](const CardControlRequest& r) {
            if (!MayControl(peer)) return ErrorOnlyReply{ERROR_ACCESS_DENIED};
            return ErrorOnlyReply{m_service.ControlCard(r)};
        });
    case DeviceMessage::eCardShow:
        return Serve<EmptyRequest>(payload, [&](const EmptyRequest&) {
            CardShowReply reply;
            reply.error = m_service.ShowCards(reply);
            return reply;
        });
    case DeviceMessage::eCameraShow:
        return Serve<EmptyRequest>(payload, [&](const EmptyRequest&) {
            CameraShowReply reply;
            reply.error = m_service.ShowCamera(reply);
            return reply;
        });
    }
    // An unknown message type gives the same nullopt that an undecodable payload gives.
    return std::nullopt;
}
