// One port of the language monitor: the port below it (opened through the
// port monitor's table), the printer, the jobs of the port, the status
// poller, and what the monitor tells the spooler about them.
//
// Threads. The spooler calls the entries on its threads (one writes a
// document at a time; others query data); the poller thread reads status,
// drops finished jobs, refreshes the device ID and handles printer errors.
// Job records are shared: a thread that uses one holds a reference, so the
// poller dropping a record never frees it under a writer. The flags the two
// sides share are atomics; the job list and the current job are behind a
// small mutex that is never held across a call out.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Common/Headers/PrinterData.h"
#include "Platform/base/WinTypes.h"
#include "Platform/spooler/Winsplp.h"
#include "Windows/LanguageMonitor/LmJob.h"
#include "Windows/LanguageMonitor/StatusPoller.h"
#include "Windows/LanguageMonitor/SyncObjects.h"

class LmPort {
public:
    // Opens a port object; on success *handle is the port. Every failure
    // releases what was obtained and answers FALSE.
    static BOOL OpenPortEx(LPWSTR portName, LPWSTR printerName, PHANDLE handle, MONITOR* portMonitor);
    // The port object behind a handle OpenPortEx gave out and ClosePort has
    // not ended, or null. The reference keeps it alive for the call.
    static std::shared_ptr<LmPort> FromHandle(HANDLE handle);

    // Use OpenPortEx; a port object is only ever used once opened.
    LmPort() = default;
    ~LmPort();
    LmPort(const LmPort&) = delete;
    LmPort& operator=(const LmPort&) = delete;

    BOOL StartDocPort(LPWSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo);
    BOOL WritePort(LPBYTE buffer, DWORD count, LPDWORD written);
    BOOL ReadPort(LPBYTE buffer, DWORD count, LPDWORD read);
    BOOL EndDocPort();
    // Ends the port object when the port below closed; its handle is then
    // gone. The poller is stopped first, so it never uses the port below
    // after that port has closed. Closes run one at a time; a close of a
    // port already closed answers TRUE and calls nothing below.
    BOOL ClosePort();
    BOOL GetPrinterDataFromPort(DWORD controlId, LPWSTR valueName, LPWSTR inBuffer, DWORD inSize, LPWSTR outBuffer,
                                DWORD outSize, LPDWORD returned);

    // The port semaphore, taken with a 5,000 ms limit.
    bool Lock();
    void Unlock();
    std::shared_ptr<LmJob> FindJob(DWORD jobId);
    // Drops at most one finished record (not the current one) and tells the
    // spooler its last page has left the printer.
    void RemoveFinishedJob();
    // Completes the plane a document left unfinished with zeros and sends
    // the end-of-document block.
    void PadUnfinishedPlane();

    // Printer errors (poller thread, or the data path after a failed write).
    void OnPrinterError(uint16_t flags);
    void OnPrinterErrorCleared();
    // FALSE when the port lock was not obtained (nothing happened).
    bool AbortCurrentJob(uint16_t flags);
    BOOL ResendPage();

    // Spooler reporting.
    static bool LoadStatusText(DWORD code, WCHAR* buffer, size_t size);
    static DWORD JobStatusForError(DWORD code);
    bool SetJobStatus(const LmJob* job, DWORD bits, const WCHAR* text);
    BOOL RefreshDeviceId();

    std::shared_ptr<LmJob> CurrentJob() const;
    HANDLE printerHandle() const { return m_printer; }
    StatusPoller& poller() { return m_poller; }
    bool paused() const { return m_paused; }
    bool resendPending() const { return m_resendPending; }
    bool busy() const { return m_busy != 0; }
    // A copy of the device-ID cache.
    std::string DeviceIdCache();
    size_t JobCount() const;

    static constexpr DWORD kLockTimeoutMs = 5'000;
    static constexpr DWORD kStateWaitMs = 5'000;
    static constexpr DWORD kPieceBytes = 32'768;
    static constexpr size_t kDeviceIdBytes = 1'024;
    static constexpr size_t kStatusTextChars = 256;
    // A re-send waits at most this many times kStateWaitMs for the printer
    // to become ready; then the write fails and the re-send stays pending.
    static constexpr int kResendReadyWaits = 12;

private:
    class CallScope;
    // A call of the spooler's starts; FALSE once the port is closing.
    bool EnterCall();
    void LeaveCall();
    // Waits for `event` at most `ms`; FALSE when the port began closing
    // meanwhile (a waiting call then goes no further).
    bool WaitUnlessClosing(HANDLE event, DWORD ms);

    bool Open(LPWSTR portName, LPWSTR printerName, MONITOR* portMonitor);
    void SetCurrentJob(std::shared_ptr<LmJob> job);
    // The port below refused to start a job again whose record is kept:
    // the record ends (no longer current, its page released), so
    // housekeeping drops it rather than keep it for good.
    void EndRefusedRestart(const std::shared_ptr<LmJob>& job);
    void RemoveJob(const std::shared_ptr<LmJob>& job);
    // Writes `n` bytes to the port below in pieces; the last write's result.
    BOOL WritePieces(const BYTE* data, DWORD n, DWORD& accepted);
    void StoreDeviceId(const std::string& text);
    // A status packet read now; nullopt when the printer cannot be read.
    std::optional<PrinterStatus> ReadStatusNow();
    // A status packet read now, for the padding's stop test.
    bool PrinterReadyNow();
    // A write of the port below failed with `error`: what the printer
    // shows now is taken at once, and a page it dropped is sent again.
    void AfterFailedWrite(DWORD error);
    // The current job's record ends in error; the port lock is held.
    void AbortJobHoldingLock(uint16_t flags);

    HANDLE m_portMonitorPort = nullptr;
    // Held by ClosePort for the whole close; guards m_portBelowOpen once open.
    std::mutex m_closeMutex;
    bool m_portBelowOpen = false;
    HANDLE m_printer = nullptr;
    std::u16string m_portName;
    std::u16string m_printerName;
    StatusPoller m_poller;
    mutable std::mutex m_jobsMutex;   // the job list and the current job
    std::vector<std::shared_ptr<LmJob>> m_jobs;
    std::shared_ptr<LmJob> m_current;
    std::atomic<bool> m_paused{false};
    // The device-ID cache and the busy flag, refreshed by several threads
    // one at a time.
    CriticalSection m_deviceIdLock;
    std::string m_deviceIdCache;
    // The printer's driver data, by the port's printer handle, from the first store on.
    std::unique_ptr<PrinterData> m_printerData;
    HANDLE m_semaphore = nullptr;
    std::atomic<bool> m_resendPending{false};
    MONITOR m_portMonitor{};
    std::atomic<uint8_t> m_busy{0};
    // Calls of the spooler in progress; ClosePort lets them end before the
    // port below closes, and refuses new ones from its start.
    std::mutex m_callsMutex;
    std::condition_variable m_callsEnded;
    int m_calls = 0;
    bool m_closing = false;
    // Set while the port closes: ends the waits of calls in progress.
    HANDLE m_closingEvent = nullptr;
};

// Counts a call of the spooler's for its scope, unless the port is closing.
class LmPort::CallScope {
public:
    explicit CallScope(LmPort& port) : m_port(port), m_admitted(port.EnterCall()) {}
    ~CallScope() {
        if (m_admitted) m_port.LeaveCall();
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    bool admitted() const { return m_admitted; }

private:
    LmPort& m_port;
    bool m_admitted;
};

// Copies `source` and its terminator, one UTF-16 unit per byte, stopping
// after `maximum` characters; answers the count copied.
size_t CopyNarrowToWide(WCHAR* target, const char* source, size_t maximum);
