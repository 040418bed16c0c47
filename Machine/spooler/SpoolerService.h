// The spooler of the simulated machine: its printers, the handles clients
// hold on them with the rights each was granted, and each printer's data
// with its live answers from the printer's language monitor. Thread-safe, no
// sockets: SpoolerServer puts it behind the machine's socket, tests call it
// in their own process.
//
// Printers and their data persist in the registry under HKEY_LOCAL_MACHINE,
// SYSTEM\CurrentControlSet\Control\Print\Printers\<name>: the printer's
// settings as values of that key, each data key ("PrinterDriverData",
// "PnPData") as a subkey. Every change is written there before it takes
// effect, and the service loads the machine's printers from there when it
// starts. The service writes as the system, whoever the client is.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Machine/spooler/PrinterChangeWatches.h"
#include "Platform/spooler/ChangeProtocol.h"
#include "Platform/spooler/SpoolerProtocol.h"

// Who asks: the session (one client connection) that owns the handles it
// opens, and whether it gets a standard user's rights.
struct SpoolerCaller {
    uint64_t session = 0;
    bool standardUser = false;
};

// A printer's live answer to a driver-data read, shaped like a language
// monitor's GetPrinterDataFromPort: true with the value's bytes written to
// `out` and their count in `returned`, or false when it has no answer (the
// stored value, if any, is given then). Called without any lock of the
// service held, so it may call back into the spooler.
using PrinterDataHook = std::function<bool(std::u16string_view valueName, std::span<BYTE> out, DWORD& returned)>;

class SpoolerService {
public:
    // Loads the printers of the machine (MachineRoot()) from its registry.
    SpoolerService();
    ~SpoolerService();
    SpoolerService(const SpoolerService&) = delete;
    SpoolerService& operator=(const SpoolerService&) = delete;

    // --- Requests of clients. Each returns a Win32 error code. ---

    // No name: the print server. No defaults or DesiredAccess 0: the least
    // right (PRINTER_ACCESS_USE, SERVER_ACCESS_ENUMERATE). GENERIC_* rights map
    // to their printer (server) equivalents. A standard user gets
    // ERROR_ACCESS_DENIED for anything beyond PRINTER_READ (SERVER_READ).
    DWORD OpenPrinter(const SpoolerCaller& caller, const std::optional<std::u16string>& name,
                      const std::optional<PrinterDefaults>& defaults, uint64_t& handle);
    DWORD ClosePrinter(const SpoolerCaller& caller, uint64_t handle);
    DWORD GetPrinter(const SpoolerCaller& caller, uint64_t handle, DWORD level, PrinterRecord& printer);
    DWORD EnumPrinters(const SpoolerCaller& caller, DWORD flags, const std::optional<std::u16string>& name,
                       DWORD level, std::vector<PrinterRecord>& printers);

    // `key` none: the driver data. A value longer than `capacity` gives
    // ERROR_INSUFFICIENT_BUFFER with its type and size; an absent one
    // ERROR_FILE_NOT_FOUND. Driver data asks the printer's hook first.
    DWORD GetPrinterData(const SpoolerCaller& caller, uint64_t handle, const std::optional<std::u16string>& key,
                         std::u16string_view value, DWORD capacity, GetPrinterDataReply& reply);
    DWORD SetPrinterData(const SpoolerCaller& caller, uint64_t handle, const std::optional<std::u16string>& key,
                         std::u16string_view value, DWORD type, std::span<const uint8_t> data);
    DWORD DeletePrinterData(const SpoolerCaller& caller, uint64_t handle, const std::optional<std::u16string>& key,
                            std::u16string_view value);

    // Administrators only; the new printer's handle has PRINTER_ALL_ACCESS.
    DWORD AddPrinter(const SpoolerCaller& caller, const std::optional<std::u16string>& server, DWORD level,
                     const PrinterRecord& printer, uint64_t& handle);
    DWORD DeletePrinter(const SpoolerCaller& caller, uint64_t handle);

    // Change notifications on a printer or print-server handle (any right).
    // WaitChange blocks until the watch has changes, is closed, or
    // CancelWaits is called for the caller's session.
    DWORD FindFirstChange(const SpoolerCaller& caller, uint64_t handle, DWORD filter, std::vector<uint16_t> fields,
                          uint64_t& watch);
    DWORD WaitChange(const SpoolerCaller& caller, uint64_t watch);
    DWORD FindNextChange(const SpoolerCaller& caller, uint64_t watch, FindNextChangeReply& reply);
    DWORD FindCloseChange(const SpoolerCaller& caller, uint64_t watch);
    void CancelWaits(uint64_t session);

    // The session ended: its handles and watches are closed.
    void CloseSession(uint64_t session);

    // --- Controls of the machine's own code (the monitor host, tests). ---

    // Sets (or with an empty function removes) the printer's live-answer
    // hook. False when there is no such printer.
    bool SetPrinterDataHook(std::u16string_view printer, PrinterDataHook hook);
    // The printer's PRINTER_STATUS_* bits, as its port reports them.
    bool SetPrinterStatus(std::u16string_view printer, DWORD status);
    // The printer's PRINTER_ATTRIBUTE_* bits, as its user sets them (working
    // offline, say); PRINTER_ATTRIBUTE_LOCAL stays.
    bool SetPrinterAttributes(std::u16string_view printer, DWORD attributes);
    // Handles open now, all sessions together.
    size_t OpenHandles() const;
    // Change notifications open now, all sessions together.
    size_t OpenChangeWatches() { return m_watches.Count(); }
    size_t OpenServerWatches() { return m_watches.CountOnServer(); }
    // A change of the printer's jobs (PRINTER_CHANGE_*_JOB bits) for its
    // watchers; an unknown printer is ignored.
    void PostPrinterChange(std::u16string_view printer, DWORD change);

    // --- For the job queue (JobQueue.h). ---

    // What a caller's printer handle names: the printer (its name as
    // installed, its record) and what the handle was opened with. The
    // errors of any other request on the handle.
    struct HandleDescription {
        PrinterRecord printer;
        DWORD access = 0;
        PrinterDefaults defaults;
        bool standardUser = false;   // the user who opened it has a standard user's rights
    };
    DWORD DescribeHandle(const SpoolerCaller& caller, uint64_t handle, HandleDescription& out);
    // Called, without any lock of the service held, for each printer handle
    // that closed (ClosePrinter, or its session ended).
    void SetHandleClosedHook(std::function<void(uint64_t handle)> hook);
    // Called, without any lock of the service held, for each printer that
    // AddPrinter installed, with its name and port, before the installer's
    // call returns: the daemon opens the new printer's port.
    void SetPrinterAddedHook(std::function<void(const std::u16string& name, const std::u16string& port)> hook);
    // Called, without any lock of the service held, for each printer that
    // DeletePrinter removed, with its name, before the caller's call
    // returns: the daemon lets go of the printer's port and its jobs.
    void SetPrinterDeletedHook(std::function<void(const std::u16string& name)> hook);

    // The buffer a hook answers into: more than the longest device ID a
    // language monitor reads (1,024 characters) as wide text.
    static constexpr DWORD kLiveAnswerBytes = 8192;
    // Handles one session may hold; a client that opens more is refused.
    static constexpr size_t kMaxHandlesPerSession = 1024;

private:
    struct Value {
        std::u16string name;   // as first written
        DWORD type = 0;
        std::vector<uint8_t> data;
    };
    struct DataKey {
        std::u16string name;
        std::map<std::u16string, Value> values;   // by folded name
    };
    struct Printer {
        PrinterRecord info;
        std::map<std::u16string, DataKey> keys;   // by folded path
        std::shared_ptr<const PrinterDataHook> hook;
        bool deleted = false;
    };
    struct Handle {
        uint64_t session = 0;
        std::shared_ptr<Printer> printer;   // null: the print server
        DWORD access = 0;
        PrinterDefaults defaults;           // for the handle's documents
        bool standardUser = false;          // opened by a standard user
    };

    // The caller's handle on a printer that still exists, holding one of
    // the `rights`; the lock must be held.
    DWORD Resolve(const SpoolerCaller& caller, uint64_t handle, DWORD rights, Handle*& out);
    uint64_t NewHandle(const SpoolerCaller& caller, std::shared_ptr<Printer> printer, DWORD access,
                       PrinterDefaults defaults);
    size_t SessionHandles(uint64_t session) const;
    void Load();

    mutable std::mutex m_mutex;
    std::map<std::u16string, std::shared_ptr<Printer>> m_printers;   // by folded name: name order
    std::map<uint64_t, Handle> m_handles;
    uint64_t m_nextHandle;
    std::function<void(uint64_t)> m_handleClosed;   // set before clients come
    std::function<void(const std::u16string&, const std::u16string&)> m_printerAdded;  // set before clients come
    std::function<void(const std::u16string&)> m_printerDeleted;                       // set before clients come
    PrinterChangeWatches m_watches;
};
