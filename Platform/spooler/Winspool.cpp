// The Win32 spooler API over the spooler service.
#include "Platform/spooler/Winspool.h"

#include <cstring>

#include "Platform/base/KernelObject.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/spooler/PrinterInfoLayout.h"
#include "Platform/spooler/SpoolerClient.h"

namespace {

// A printer or print-server handle of this process: the service's handle and
// the client (hence the connection) it belongs to.
class PrinterHandleObject final : public KernelObject {
public:
    // Holds the client by shared_ptr, so the connection that issued the remote handle stays alive
    // as long as this object does.
    PrinterHandleObject(std::shared_ptr<SpoolerClient> client, RemotePrinterHandle remote)
        : m_client(std::move(client)), m_remote(remote) {}

    SpoolerClient& client() const { return *m_client; }
    const RemotePrinterHandle& remote() const { return m_remote; }

private:
    std::shared_ptr<SpoolerClient> m_client;
    RemotePrinterHandle m_remote;
};

// Sets the thread's last error and returns FALSE, the failure form of the BOOL-returning calls.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// A null pointer stays absent rather than becoming an empty string, so the request can tell an
// omitted name (the print server in OpenPrinterW) from an empty one.
std::optional<std::u16string> OptionalText(LPCWSTR text) {
    if (!text) return std::nullopt;
    return std::u16string(WideView(text));
}

std::u16string Text(LPCWSTR text) { return std::u16string(WideView(text)); }

// A caller's DEVMODE as bytes: its public part and its private bytes, as
// its own size fields give them.
std::vector<uint8_t> DevModeBytes(const DEVMODEW* devMode) {
    // The length comes from the DEVMODE's own fields: dmSize 220 with dmDriverExtra 16 copies 236
    // bytes. A null DEVMODE gives an empty vector.
    if (!devMode) return {};
    const auto* bytes = reinterpret_cast<const uint8_t*>(devMode);
    return std::vector<uint8_t>(bytes, bytes + devMode->dmSize + devMode->dmDriverExtra);
}

// Wraps the service handle and its client in a process handle, so later calls on that handle reach
// the same connection.
HANDLE Register(std::shared_ptr<SpoolerClient> client, const RemotePrinterHandle& remote) {
    return RegisterHandle(std::make_shared<PrinterHandleObject>(std::move(client), remote));
}

// Shared by the plain and Ex reads; a plain read passes no key. Like the other data calls, it
// returns the error code instead of setting the last error.
DWORD GetData(HANDLE hPrinter, std::optional<std::u16string> key, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
              DWORD nSize, LPDWORD pcbNeeded) {
    if (!pValueName || !pcbNeeded || (!pData && nSize > 0)) return ERROR_INVALID_PARAMETER;
    auto h = LookupHandleAs<PrinterHandleObject>(hPrinter);
    if (!h) return ERROR_INVALID_HANDLE;
    GetPrinterDataRequest request;
    request.key = std::move(key);
    request.value = Text(pValueName);
    request.capacity = nSize;
    GetPrinterDataReply reply;
    const DWORD e = h->client().GetPrinterData(h->remote(), request, reply);
    // A success reply whose data exceeds nSize would overrun the caller's buffer, so it is refused
    // as a failed call and nothing is copied.
    if (e == ERROR_SUCCESS && reply.data.size() > nSize) return RPC_S_CALL_FAILED;
    // On a too-small buffer the type and needed size are still reported, so the caller can retry
    // with *pcbNeeded bytes.
    if (e == ERROR_SUCCESS || e == ERROR_INSUFFICIENT_BUFFER) {
        if (pType) *pType = reply.type;
        *pcbNeeded = reply.needed;
    }
    // Copies only on success and only when there is data, so pData may be null when nSize is 0 and
    // the value is empty.
    if (e == ERROR_SUCCESS && !reply.data.empty()) std::memcpy(pData, reply.data.data(), reply.data.size());
    return e;
}

DWORD SetData(HANDLE hPrinter, std::optional<std::u16string> key, LPCWSTR pValueName, DWORD Type, const BYTE* pData,
              DWORD cbData) {
    // The size limit is checked before the handle lookup, so an oversized value is refused with
    // ERROR_INVALID_PARAMETER and no request is sent.
    if (!pValueName || (!pData && cbData > 0) || cbData > kMaxPrinterDataBytes) return ERROR_INVALID_PARAMETER;
    auto h = LookupHandleAs<PrinterHandleObject>(hPrinter);
    if (!h) return ERROR_INVALID_HANDLE;
    SetPrinterDataRequest request;
    request.key = std::move(key);
    request.value = Text(pValueName);
    request.type = Type;
    if (cbData > 0) request.data.assign(pData, pData + cbData);
    return h->client().SetPrinterData(h->remote(), std::move(request));
}

DWORD DeleteData(HANDLE hPrinter, std::optional<std::u16string> key, LPCWSTR pValueName) {
    if (!pValueName) return ERROR_INVALID_PARAMETER;
    auto h = LookupHandleAs<PrinterHandleObject>(hPrinter);
    if (!h) return ERROR_INVALID_HANDLE;
    DeletePrinterDataRequest request;
    request.key = std::move(key);
    request.value = Text(pValueName);
    return h->client().DeletePrinterData(h->remote(), std::move(request));
}

}  // namespace

BOOL WINAPI OpenPrinterW(LPCWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
    // Once this check passes, *phPrinter is set to null before anything else can fail, so every
    // later failure leaves it null.
    if (!phPrinter) return Fail(ERROR_INVALID_PARAMETER);
    *phPrinter = nullptr;
    OpenPrinterRequest request;
    request.name = OptionalText(pPrinterName);
    if (pDefault) {
        PrinterDefaults defaults;
        defaults.datatype = OptionalText(pDefault->pDatatype);
        defaults.devMode = DevModeBytes(pDefault->pDevMode);
        defaults.desiredAccess = pDefault->DesiredAccess;
        request.defaults = std::move(defaults);
    }
    request.standardUser = IsStandardUser();
    auto client = ProcessSpoolerClient();
    RemotePrinterHandle remote;
    // On failure no process handle is registered, and the service's error becomes the last error.
    if (DWORD e = client->OpenPrinter(request, remote)) return Fail(e);
    *phPrinter = Register(std::move(client), remote);
    return TRUE;
}

BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
    // The object is looked up before closing, so it and its client stay alive through the service
    // call even after CloseHandle removes it from the table.
    auto h = LookupHandleAs<PrinterHandleObject>(hPrinter);
    // Only the thread whose CloseHandle takes the handle out of the table
    // closes it at the service: two racing ClosePrinter calls close it once.
    if (!h || !CloseHandle(hPrinter)) return Fail(ERROR_INVALID_HANDLE);
    if (DWORD e = h->client().ClosePrinter(h->remote())) {
        // The handle is gone on this side either way; a connection that is
        // gone took the service's handle with it.
        if (e != ERROR_INVALID_HANDLE) return Fail(e);
    }
    return TRUE;
}

BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    auto h = LookupHandleAs<PrinterHandleObject>(hPrinter);
    if (!h) return Fail(ERROR_INVALID_HANDLE);
    // The handle is checked before the level, so a bad handle combined with a bad level reports
    // ERROR_INVALID_HANDLE.
    if (!IsGetPrinterLevel(Level)) return Fail(ERROR_INVALID_LEVEL);
    PrinterRecord printer;
    if (DWORD e = h->client().GetPrinter(h->remote(), Level, printer)) return Fail(e);
    // The size covers the packed structure plus its texts and DEVMODE. An empty result means the
    // record cannot be laid out, and it is reported as a failed call.
    const auto size = PrinterInfoSize(Level, std::span(&printer, 1));
    if (!size) return Fail(RPC_S_CALL_FAILED);
    *pcbNeeded = *size;
    // *pcbNeeded is already set before this test, so a size query with no buffer fails but still
    // learns the size.
    if (!pPrinter || cbBuf < *size) return Fail(ERROR_INSUFFICIENT_BUFFER);
    PackPrinterInfo(Level, std::span(&printer, 1), pPrinter);
    return TRUE;
}

BOOL WINAPI EnumPrintersW(DWORD Flags, LPCWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                          LPDWORD pcbNeeded, LPDWORD pcReturned) {
    if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    // *pcReturned is already 0 here, so every failure below reports no printers.
    if (!IsEnumPrintersLevel(Level)) return Fail(ERROR_INVALID_LEVEL);
    EnumPrintersRequest request;
    request.flags = Flags;
    request.name = OptionalText(Name);
    request.level = Level;
    std::vector<PrinterRecord> printers;
    if (DWORD e = ProcessSpoolerClient()->EnumPrinters(request, printers)) return Fail(e);
    const auto size = PrinterInfoSize(Level, printers);
    if (!size) return Fail(RPC_S_CALL_FAILED);
    *pcbNeeded = *size;
    // With no printers the size is 0, and the call succeeds even with a null buffer, returning 0
    // printers.
    if (*size > 0 && (!pPrinterEnum || cbBuf < *size)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (*size > 0) PackPrinterInfo(Level, printers, pPrinterEnum);
    *pcReturned = static_cast<DWORD>(printers.size());
    return TRUE;
}

DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                             LPDWORD pcbNeeded) {
    return GetData(hPrinter, std::nullopt, pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, DWORD Type, const BYTE* pData, DWORD cbData) {
    return SetData(hPrinter, std::nullopt, pValueName, Type, pData, cbData);
}

DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPCWSTR pValueName) {
    return DeleteData(hPrinter, std::nullopt, pValueName);
}

DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                               DWORD nSize, LPDWORD pcbNeeded) {
    // The Ex forms require a key, and a null key fails before the handle is checked; the plain
    // forms pass no key at all.
    if (!pKeyName) return ERROR_INVALID_PARAMETER;
    return GetData(hPrinter, Text(pKeyName), pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                               const BYTE* pData, DWORD cbData) {
    if (!pKeyName) return ERROR_INVALID_PARAMETER;
    return SetData(hPrinter, Text(pKeyName), pValueName, Type, pData, cbData);
}

DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
    if (!pKeyName) return ERROR_INVALID_PARAMETER;
    return DeleteData(hPrinter, Text(pKeyName), pValueName);
}

HANDLE WINAPI AddPrinterW(LPCWSTR pName, DWORD Level, LPBYTE pPrinter) {
    if (Level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return nullptr;
    }
    if (!pPrinter) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    PRINTER_INFO_2W info;
    // memcpy reads the structure through the caller's byte pointer without requiring that pointer
    // to be aligned for PRINTER_INFO_2W.
    std::memcpy(&info, pPrinter, sizeof info);
    AddPrinterRequest request;
    request.server = OptionalText(pName);
    request.level = Level;
    // Only these fields are sent; the caller's server name, security descriptor, Status, cJobs and
    // AveragePPM are not read.
    PrinterRecord& p = request.printer;
    p.name = Text(info.pPrinterName);
    p.shareName = Text(info.pShareName);
    p.portName = Text(info.pPortName);
    p.driverName = Text(info.pDriverName);
    p.comment = Text(info.pComment);
    p.location = Text(info.pLocation);
    p.sepFile = Text(info.pSepFile);
    p.printProcessor = Text(info.pPrintProcessor);
    p.datatype = Text(info.pDatatype);
    p.parameters = Text(info.pParameters);
    p.attributes = info.Attributes;
    p.priority = info.Priority;
    p.defaultPriority = info.DefaultPriority;
    p.startTime = info.StartTime;
    p.untilTime = info.UntilTime;
    p.devMode = DevModeBytes(info.pDevMode);
    request.standardUser = IsStandardUser();
    auto client = ProcessSpoolerClient();
    RemotePrinterHandle remote;
    if (DWORD e = client->AddPrinter(request, remote)) {
        SetLastError(e);
        return nullptr;
    }
    // The returned handle is a process handle, like the one from OpenPrinterW, and is closed with
    // ClosePrinter.
    return Register(std::move(client), remote);
}

BOOL WINAPI DeletePrinter(HANDLE hPrinter) {
    auto h = LookupHandleAs<PrinterHandleObject>(hPrinter);
    if (!h) return Fail(ERROR_INVALID_HANDLE);
    // The process handle stays registered after the printer is deleted, so it still has to be
    // closed with ClosePrinter.
    if (DWORD e = h->client().DeletePrinter(h->remote())) return Fail(e);
    return TRUE;
}

// Gives the jobs code the client and remote handle behind a process handle. The keep field holds
// the object, so out.client stays valid while the caller uses it.
bool ResolvePrinterHandle(HANDLE handle, ResolvedPrinterHandle& out) {
    auto h = LookupHandleAs<PrinterHandleObject>(handle);
    if (!h) return false;
    out.client = &h->client();
    out.remote = h->remote();
    // Moved last because client and remote are read through h above, and h is empty after the
    // move.
    out.keep = std::move(h);
    return true;
}
