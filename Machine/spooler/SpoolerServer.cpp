// Decode, call the service, encode.
#include "Machine/spooler/SpoolerServer.h"

#include <unistd.h>

#include "Machine/spooler/SpoolerControl.h"
#include "Platform/base/WinError.h"
#include "Platform/spooler/ChangeProtocol.h"
#include "Platform/spooler/SpoolerProtocol.h"

// Holds only a reference; the service is neither copied nor owned.
SpoolerServer::SpoolerServer(SpoolerService& service) : m_service(service) {}

// Root, the same effective uid as this process, or a peer inside this process qualify. The uid
// comes from the IpcPeer, never from anything the client put in a payload.
bool SpoolerServer::VouchedAdministrator(const IpcPeer& peer) {
    return peer.inProcess || peer.uid == 0 || peer.uid == static_cast<uint32_t>(geteuid());
}

// When a connection goes away, its handles are dropped and its watches closed in the service.
void SpoolerServer::OnDisconnect(const IpcPeer& peer) { m_service.CloseSession(peer.connection); }

// Only eWaitChange is reported as blocking, so it is the only request for which the transport may
// later call CancelBlocked.
bool SpoolerServer::MayBlock(uint16_t type) const {
    return static_cast<ChangeMessage>(type) == ChangeMessage::eWaitChange;
}

// Wakes the connection's pending waits in the service's watch list.
void SpoolerServer::CancelBlocked(const IpcPeer& peer) { m_service.CancelWaits(peer.connection); }

std::optional<std::vector<uint8_t>> SpoolerServer::HandleRequest(const IpcPeer& peer, uint16_t type,
                                                                 std::span<const uint8_t> payload) {
    // Requests without a right to claim act as the peer's standard-user self;
    // the service checks handle rights for them.
    const SpoolerCaller plain{peer.connection, !VouchedAdministrator(peer)};
    // A claim can only lower rights. standardUser true always yields a standard-user caller, while
    // false yields an administrator only when VouchedAdministrator holds. Example: a peer running
    // as another non-root user that claims false still gets standardUser = true.
    auto claimed = [&](bool standardUser) {
        return SpoolerCaller{peer.connection, standardUser || !VouchedAdministrator(peer)};
    };

    // A type that is not a SpoolerMessage falls through this switch to the change messages, then
    // to the control message, then to the job handler.
    switch (static_cast<SpoolerMessage>(type)) {
    case SpoolerMessage::eOpenPrinter:
        return ServeMessage<OpenPrinterRequest>(payload, [&](const OpenPrinterRequest& r) {
            HandleReply reply;
            // Only open and add take the client's claim into account; every other request below
            // uses `plain`, whose rights come from the peer alone.
            reply.error = m_service.OpenPrinter(claimed(r.standardUser), r.name, r.defaults, reply.handle);
            return reply;
        });
    case SpoolerMessage::eAddPrinter:
        return ServeMessage<AddPrinterRequest>(payload, [&](const AddPrinterRequest& r) {
            HandleReply reply;
            reply.error = m_service.AddPrinter(claimed(r.standardUser), r.server, r.level, r.printer, reply.handle);
            return reply;
        });
    case SpoolerMessage::eClosePrinter:
        return ServeMessage<PrinterHandleRequest>(payload, [&](const PrinterHandleRequest& r) {
            // Close and delete send only the handle; the service checks that the handle belongs to
            // this connection.
            return ErrorReply{m_service.ClosePrinter(plain, r.handle)};
        });
    case SpoolerMessage::eDeletePrinter:
        return ServeMessage<PrinterHandleRequest>(payload, [&](const PrinterHandleRequest& r) {
            return ErrorReply{m_service.DeletePrinter(plain, r.handle)};
        });
    case SpoolerMessage::eGetPrinter:
        return ServeMessage<GetPrinterRequest>(payload, [&](const GetPrinterRequest& r) {
            GetPrinterReply reply;
            reply.error = m_service.GetPrinter(plain, r.handle, r.level, reply.printer);
            return reply;
        });
    case SpoolerMessage::eEnumPrinters:
        return ServeMessage<EnumPrintersRequest>(payload, [&](const EnumPrintersRequest& r) {
            EnumPrintersReply reply;
            reply.error = m_service.EnumPrinters(plain, r.flags, r.name, r.level, reply.printers);
            return reply;
        });
    case SpoolerMessage::eGetPrinterData:
        return ServeMessage<GetPrinterDataRequest>(payload, [&](const GetPrinterDataRequest& r) {
            GetPrinterDataReply reply;
            // The service fills the reply's type, data and needed size itself, so a short-buffer
            // answer still carries `needed` alongside ERROR_INSUFFICIENT_BUFFER.
            const DWORD e = m_service.GetPrinterData(plain, r.handle, r.key, r.value, r.capacity, reply);
            reply.error = e;
            return reply;
        });
    case SpoolerMessage::eSetPrinterData:
        return ServeMessage<SetPrinterDataRequest>(payload, [&](const SetPrinterDataRequest& r) {
            return ErrorReply{m_service.SetPrinterData(plain, r.handle, r.key, r.value, r.type, r.data)};
        });
    case SpoolerMessage::eDeletePrinterData:
        return ServeMessage<DeletePrinterDataRequest>(payload, [&](const DeletePrinterDataRequest& r) {
            return ErrorReply{m_service.DeletePrinterData(plain, r.handle, r.key, r.value)};
        });
    }
    // The same type value is read again, this time as a ChangeMessage.
    switch (static_cast<ChangeMessage>(type)) {
    case ChangeMessage::eFindFirstChange:
        return ServeMessage<FindFirstChangeRequest>(payload, [&](const FindFirstChangeRequest& r) {
            WatchReply reply;
            reply.error = m_service.FindFirstChange(plain, r.handle, r.filter, r.fields, reply.watch);
            return reply;
        });
    case ChangeMessage::eWaitChange:
        // This handler blocks inside the service until a change comes or CancelBlocked wakes it.
        return ServeMessage<WatchRequest>(
            payload, [&](const WatchRequest& r) { return WatchErrorReply{m_service.WaitChange(plain, r.watch)}; });
    case ChangeMessage::eFindNextChange:
        return ServeMessage<WatchRequest>(payload, [&](const WatchRequest& r) {
            FindNextChangeReply reply;
            reply.error = m_service.FindNextChange(plain, r.watch, reply);
            return reply;
        });
    case ChangeMessage::eFindCloseChange:
        return ServeMessage<WatchRequest>(
            payload, [&](const WatchRequest& r) { return WatchErrorReply{m_service.FindCloseChange(plain, r.watch)}; });
    }
    // Type 60: the number of watches open on the whole print server.
    if (IsSpoolerControlMessage(type)) {
        // The query carries no payload; any bytes make the request unknown, and it is answered
        // with nullopt like an unknown type.
        if (!payload.empty()) return std::nullopt;
        ServerWatchesReply reply;
        // Only a vouched peer learns the count; any other peer gets ERROR_ACCESS_DENIED with
        // watches left at 0.
        if (VouchedAdministrator(peer)) reply.watches = static_cast<uint32_t>(m_service.OpenServerWatches());
        else reply.error = ERROR_ACCESS_DENIED;
        return EncodePayload(reply);
    }
    // Documents and jobs.
    if (m_jobs && type >= 20 && type <= 39) return m_jobs->HandleRequest(peer, type, payload);
    // A message type this service does not know.
    return std::nullopt;
}
