// The spooler service's protocol: one request and one reply per message type,
// both ends include this file. Payloads use the checked codec of
// Platform/ipc; every Decode reads the whole payload and fails on a short or
// over-long one. Records carry values, never pointers: the client lays
// PRINTER_INFO_n out in its caller's buffer itself.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/base/WinTypes.h"
#include "Platform/ipc/IpcCodec.h"

// Where the service listens: <MachineRoot()>/run/spooler.sock.
constexpr const char* kSpoolerServiceName = "spooler";

enum class SpoolerMessage : uint16_t {
    eOpenPrinter = 1,
    eClosePrinter = 2,
    eGetPrinter = 3,
    eEnumPrinters = 4,
    eGetPrinterData = 5,
    eSetPrinterData = 6,
    eDeletePrinterData = 7,
    eAddPrinter = 8,
    eDeletePrinter = 9,
    // Jobs take 20-39, change notifications 40-59.
};

// Limits the service enforces, so that no request can make a reply larger
// than a frame: at most kMaxPrinters printers, each with texts and a DEVMODE
// within these sizes.
constexpr size_t kMaxPrinters = 128;
constexpr size_t kMaxPrinterNameChars = 220;
constexpr size_t kMaxPrinterFieldChars = 260;      // port, driver, share, processor...
constexpr size_t kMaxPrinterCommentChars = 1024;   // comment, location
constexpr size_t kMaxDevModeBytes = 16384;
constexpr size_t kMaxPrinterDataBytes = 262144;
constexpr size_t kMaxPrinterDataNameChars = 1024;  // value names and key paths

// A printer as GetPrinterW and EnumPrintersW report it and AddPrinterW
// takes it; the DEVMODE is whole (public part and private bytes).
struct PrinterRecord {
    std::u16string name;
    std::u16string shareName;
    std::u16string portName;
    std::u16string driverName;
    std::u16string comment;
    std::u16string location;
    std::u16string sepFile;
    std::u16string printProcessor;
    std::u16string datatype;
    std::u16string parameters;
    DWORD attributes = 0;
    DWORD priority = 0;
    DWORD defaultPriority = 0;
    DWORD startTime = 0;
    DWORD untilTime = 0;
    DWORD status = 0;
    DWORD jobs = 0;
    DWORD averagePpm = 0;
    std::vector<uint8_t> devMode;   // empty: none

    bool operator==(const PrinterRecord&) const = default;
};

// PRINTER_DEFAULTSW as values.
struct PrinterDefaults {
    std::optional<std::u16string> datatype;
    std::vector<uint8_t> devMode;
    DWORD desiredAccess = 0;

    bool operator==(const PrinterDefaults&) const = default;
};

// Requests that carry a right also say whether the client process runs as a
// standard user. The service can only be told less than it knows: a claim
// of administrator rights counts only for a peer the kernel vouches for.
struct OpenPrinterRequest {
    std::optional<std::u16string> name;   // none: the print server
    std::optional<PrinterDefaults> defaults;
    bool standardUser = false;

    bool operator==(const OpenPrinterRequest&) const = default;
};
struct HandleReply {
    DWORD error = 0;
    uint64_t handle = 0;

    bool operator==(const HandleReply&) const = default;
};

// ClosePrinter, DeletePrinter.
struct PrinterHandleRequest {
    uint64_t handle = 0;

    bool operator==(const PrinterHandleRequest&) const = default;
};
struct ErrorReply {
    DWORD error = 0;

    bool operator==(const ErrorReply&) const = default;
};

struct GetPrinterRequest {
    uint64_t handle = 0;
    DWORD level = 0;

    bool operator==(const GetPrinterRequest&) const = default;
};
struct GetPrinterReply {
    DWORD error = 0;
    PrinterRecord printer;

    bool operator==(const GetPrinterReply&) const = default;
};

struct EnumPrintersRequest {
    DWORD flags = 0;
    std::optional<std::u16string> name;
    DWORD level = 0;

    bool operator==(const EnumPrintersRequest&) const = default;
};
struct EnumPrintersReply {
    DWORD error = 0;
    std::vector<PrinterRecord> printers;

    bool operator==(const EnumPrintersReply&) const = default;
};

// `key` none: the driver data ("PrinterDriverData"), with the printer's live
// answers. `capacity` is the caller's buffer size: the service answers
// ERROR_INSUFFICIENT_BUFFER rather than send what would not fit.
struct GetPrinterDataRequest {
    uint64_t handle = 0;
    std::optional<std::u16string> key;
    std::u16string value;
    DWORD capacity = 0;

    bool operator==(const GetPrinterDataRequest&) const = default;
};
struct GetPrinterDataReply {
    DWORD error = 0;
    DWORD type = 0;
    DWORD needed = 0;
    std::vector<uint8_t> data;

    bool operator==(const GetPrinterDataReply&) const = default;
};

struct SetPrinterDataRequest {
    uint64_t handle = 0;
    std::optional<std::u16string> key;
    std::u16string value;
    DWORD type = 0;
    std::vector<uint8_t> data;

    bool operator==(const SetPrinterDataRequest&) const = default;
};

struct DeletePrinterDataRequest {
    uint64_t handle = 0;
    std::optional<std::u16string> key;
    std::u16string value;

    bool operator==(const DeletePrinterDataRequest&) const = default;
};

struct AddPrinterRequest {
    std::optional<std::u16string> server;
    DWORD level = 0;
    PrinterRecord printer;
    bool standardUser = false;

    bool operator==(const AddPrinterRequest&) const = default;
};

void Encode(IpcWriter& w, const PrinterRecord& m);
void Encode(IpcWriter& w, const PrinterDefaults& m);
void Encode(IpcWriter& w, const OpenPrinterRequest& m);
void Encode(IpcWriter& w, const HandleReply& m);
void Encode(IpcWriter& w, const PrinterHandleRequest& m);
void Encode(IpcWriter& w, const ErrorReply& m);
void Encode(IpcWriter& w, const GetPrinterRequest& m);
void Encode(IpcWriter& w, const GetPrinterReply& m);
void Encode(IpcWriter& w, const EnumPrintersRequest& m);
void Encode(IpcWriter& w, const EnumPrintersReply& m);
void Encode(IpcWriter& w, const GetPrinterDataRequest& m);
void Encode(IpcWriter& w, const GetPrinterDataReply& m);
void Encode(IpcWriter& w, const SetPrinterDataRequest& m);
void Encode(IpcWriter& w, const DeletePrinterDataRequest& m);
void Encode(IpcWriter& w, const AddPrinterRequest& m);

bool Decode(IpcReader& r, PrinterRecord& m);
bool Decode(IpcReader& r, PrinterDefaults& m);
bool Decode(IpcReader& r, OpenPrinterRequest& m);
bool Decode(IpcReader& r, HandleReply& m);
bool Decode(IpcReader& r, PrinterHandleRequest& m);
bool Decode(IpcReader& r, ErrorReply& m);
bool Decode(IpcReader& r, GetPrinterRequest& m);
bool Decode(IpcReader& r, GetPrinterReply& m);
bool Decode(IpcReader& r, EnumPrintersRequest& m);
bool Decode(IpcReader& r, EnumPrintersReply& m);
bool Decode(IpcReader& r, GetPrinterDataRequest& m);
bool Decode(IpcReader& r, GetPrinterDataReply& m);
bool Decode(IpcReader& r, SetPrinterDataRequest& m);
bool Decode(IpcReader& r, DeletePrinterDataRequest& m);
bool Decode(IpcReader& r, AddPrinterRequest& m);

// The server's side of one call: the payload decoded as a `Request`, handed
// to `handle`, and its reply encoded; nullopt for a payload that is not one.
template <class Request, class Handler>
std::optional<std::vector<uint8_t>> ServeMessage(std::span<const uint8_t> payload, Handler&& handle) {
    Request request;
    if (!DecodePayload(payload, request)) return std::nullopt;
    return EncodePayload(handle(request));
}
