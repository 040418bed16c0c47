// The client of the spooler service: one typed call per message, over any
// transport (the machine's socket, or a service in the same process). The
// Win32 spooler API (Winspool.h) is built on it.
#pragma once

#include <memory>

#include "Platform/ipc/IpcTransport.h"
#include "Platform/spooler/SpoolerProtocol.h"

// A handle as the service gave it out: valid on the connection that opened
// it only, because the service drops a client's handles with its connection.
struct RemotePrinterHandle {
    uint64_t handle = 0;
    IpcConnectionId connection = 0;
};

class SpoolerClient {
public:
    explicit SpoolerClient(std::shared_ptr<IpcTransport> transport);

    // Each returns the service's Win32 error, or the transport's
    // (RPC_S_SERVER_UNAVAILABLE, RPC_S_CALL_FAILED, ERROR_INVALID_HANDLE for
    // a handle whose connection is gone).
    DWORD OpenPrinter(const OpenPrinterRequest& request, RemotePrinterHandle& handle);
    DWORD AddPrinter(const AddPrinterRequest& request, RemotePrinterHandle& handle);
    DWORD ClosePrinter(const RemotePrinterHandle& handle);
    DWORD DeletePrinter(const RemotePrinterHandle& handle);
    DWORD GetPrinter(const RemotePrinterHandle& handle, DWORD level, PrinterRecord& printer);
    DWORD EnumPrinters(const EnumPrintersRequest& request, std::vector<PrinterRecord>& printers);
    // `request.handle` is filled from `handle`.
    DWORD GetPrinterData(const RemotePrinterHandle& handle, GetPrinterDataRequest request, GetPrinterDataReply& reply);
    DWORD SetPrinterData(const RemotePrinterHandle& handle, SetPrinterDataRequest request);
    DWORD DeletePrinterData(const RemotePrinterHandle& handle, DeletePrinterDataRequest request);

    // A request of another message family (the jobs of JobProtocol.h),
    // encoded by the caller, on the connection `handle` belongs to.
    DWORD CallRaw(uint16_t type, std::span<const uint8_t> request, std::vector<uint8_t>& reply,
                  const RemotePrinterHandle& handle);

private:
    template <class Request, class Reply>
    DWORD Exchange(SpoolerMessage type, const Request& request, Reply& reply, IpcConnectionId connection,
                   IpcConnectionId* used = nullptr);

    std::shared_ptr<IpcTransport> m_transport;
};

// The service's handle behind a printer handle of this process's spooler
// API, for the job calls (WinspoolJobs.cpp); false for a handle that names
// none. `keep` holds the handle's object for as long as the call needs it.
struct ResolvedPrinterHandle {
    std::shared_ptr<void> keep;
    SpoolerClient* client = nullptr;
    RemotePrinterHandle remote;
};
bool ResolvePrinterHandle(HANDLE handle, ResolvedPrinterHandle& out);

// The spooler client of this process: over the machine's spooler socket
// (<MachineRoot()>/run/spooler.sock) unless a transport was set.
std::shared_ptr<SpoolerClient> ProcessSpoolerClient();
// Points the process's spooler API at another transport: a test's in-process
// service, or the daemon's own service for the code it hosts. Null restores
// the socket. Handles opened before keep their old transport.
void SetSpoolerTransport(std::shared_ptr<IpcTransport> transport);
