// Typed calls to the spooler service.
#include "Platform/spooler/SpoolerClient.h"

#include <mutex>

#include "Platform/base/WinError.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"

SpoolerClient::SpoolerClient(std::shared_ptr<IpcTransport> transport) : m_transport(std::move(transport)) {}

// Encodes the request, sends it on `connection` and decodes the reply. Calls that carry no handle
// pass connection 0. The transport's error is returned first, and a reply that fails to decode
// becomes RPC_S_CALL_FAILED. Otherwise the result is the error field of the reply, so a
// service-side failure returns nonzero and the callers below leave their out-parameters untouched.
// `used` receives the connection the transport actually used.
template <class Request, class Reply>
DWORD SpoolerClient::Exchange(SpoolerMessage type, const Request& request, Reply& reply,
                              IpcConnectionId connection, IpcConnectionId* used) {
    std::vector<uint8_t> answer;
    if (DWORD e = m_transport->Call(static_cast<uint16_t>(type), EncodePayload(request), answer, connection, used))
        return e;
    // The reply is checked like any input: a service that answers garbage
    // fails the call rather than the caller.
    if (!DecodePayload(answer, reply)) return RPC_S_CALL_FAILED;
    return reply.error;
}

DWORD SpoolerClient::OpenPrinter(const OpenPrinterRequest& request, RemotePrinterHandle& handle) {
    HandleReply reply;
    IpcConnectionId used = 0;
    if (DWORD e = Exchange(SpoolerMessage::eOpenPrinter, request, reply, 0, &used)) return e;
    // The connection that carried the open is stored with the handle. Every later call on the
    // handle passes handle.connection back to Exchange.
    handle = {reply.handle, used};
    return ERROR_SUCCESS;
}

DWORD SpoolerClient::AddPrinter(const AddPrinterRequest& request, RemotePrinterHandle& handle) {
    HandleReply reply;
    IpcConnectionId used = 0;
    if (DWORD e = Exchange(SpoolerMessage::eAddPrinter, request, reply, 0, &used)) return e;
    handle = {reply.handle, used};
    return ERROR_SUCCESS;
}

DWORD SpoolerClient::ClosePrinter(const RemotePrinterHandle& handle) {
    ErrorReply reply;
    return Exchange(SpoolerMessage::eClosePrinter, PrinterHandleRequest{handle.handle}, reply, handle.connection);
}

DWORD SpoolerClient::DeletePrinter(const RemotePrinterHandle& handle) {
    ErrorReply reply;
    return Exchange(SpoolerMessage::eDeletePrinter, PrinterHandleRequest{handle.handle}, reply, handle.connection);
}

DWORD SpoolerClient::GetPrinter(const RemotePrinterHandle& handle, DWORD level, PrinterRecord& printer) {
    GetPrinterReply reply;
    if (DWORD e = Exchange(SpoolerMessage::eGetPrinter, GetPrinterRequest{handle.handle, level}, reply,
                           handle.connection))
        return e;
    // The caller's record is overwritten only on success; on any error it keeps its old value.
    printer = std::move(reply.printer);
    return ERROR_SUCCESS;
}

DWORD SpoolerClient::EnumPrinters(const EnumPrintersRequest& request, std::vector<PrinterRecord>& printers) {
    EnumPrintersReply reply;
    if (DWORD e = Exchange(SpoolerMessage::eEnumPrinters, request, reply, 0)) return e;
    printers = std::move(reply.printers);
    return ERROR_SUCCESS;
}

DWORD SpoolerClient::GetPrinterData(const RemotePrinterHandle& handle, GetPrinterDataRequest request,
                                    GetPrinterDataReply& reply) {
    // The request is taken by value, so setting its handle here leaves the caller's object as it
    // was.
    request.handle = handle.handle;
    return Exchange(SpoolerMessage::eGetPrinterData, request, reply, handle.connection);
}

DWORD SpoolerClient::SetPrinterData(const RemotePrinterHandle& handle, SetPrinterDataRequest request) {
    request.handle = handle.handle;
    ErrorReply reply;
    return Exchange(SpoolerMessage::eSetPrinterData, request, reply, handle.connection);
}

DWORD SpoolerClient::DeletePrinterData(const RemotePrinterHandle& handle, DeletePrinterDataRequest request) {
    request.handle = handle.handle;
    ErrorReply reply;
    return Exchange(SpoolerMessage::eDeletePrinterData, request, reply, handle.connection);
}

DWORD SpoolerClient::CallRaw(uint16_t type, std::span<const uint8_t> request, std::vector<uint8_t>& reply,
                             const RemotePrinterHandle& handle) {
    // Nothing is decoded here. `reply` receives the raw payload, and the return value is only the
    // transport's error. The service's own error inside the payload is for the caller to decode.
    return m_transport->Call(type, request, reply, handle.connection);
}

namespace {

// Process-wide state guarded by one mutex: the transport and the client built on it. Both are
// created on first use.
struct ProcessSpooler {
    std::mutex mutex;
    std::shared_ptr<IpcTransport> transport;
    std::shared_ptr<SpoolerClient> client;
};

ProcessSpooler& TheSpooler() {
    static ProcessSpooler spooler;
    return spooler;
}

}  // namespace

// Creates the socket transport only when none was set, then builds a client on whichever transport
// is current. Every later caller gets that same client until SetSpoolerTransport clears it.
// Holding the lock across both steps means concurrent first calls share one client.
std::shared_ptr<SpoolerClient> ProcessSpoolerClient() {
    auto& s = TheSpooler();
    std::lock_guard lock(s.mutex);
    if (!s.client) {
        if (!s.transport)
            s.transport = std::make_shared<IpcSocketClient>([] { return ServiceSocketPath(kSpoolerServiceName); });
        s.client = std::make_shared<SpoolerClient>(s.transport);
    }
    return s.client;
}

void SetSpoolerTransport(std::shared_ptr<IpcTransport> transport) {
    auto& s = TheSpooler();
    std::lock_guard lock(s.mutex);
    // Clearing the client makes the next ProcessSpoolerClient build a fresh one on this transport,
    // or on a new socket transport when this one is null. Callers still holding the old client
    // keep it, and its transport, alive through their shared_ptr.
    s.transport = std::move(transport);
    s.client.reset();
}
