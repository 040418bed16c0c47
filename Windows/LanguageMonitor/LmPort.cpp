// The port object: opening and closing, the data path from the spooler to
// the port below with its page accounting, and the recovery from printer
// errors.
#include "Windows/LanguageMonitor/LmPort.h"

#include <algorithm>
#include <map>

#include "Platform/base/Clock.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/spooler/WinspoolJobs.h"
#include "Platform/sync/Sync.h"
#include "Windows/RenderPlugin/JobStreamWire.h"

namespace {

// The open ports of the process, by the handle the spooler holds. A call in
// progress keeps its port alive, so a ClosePort meanwhile cannot free it
// under that call.
struct PortTable {
    std::mutex mutex;
    std::map<HANDLE, std::shared_ptr<LmPort>> ports;
};

PortTable& Ports() {
    static PortTable table;
    return table;
}

std::shared_ptr<LmPort> FindPort(HANDLE handle) {
    auto& t = Ports();
    std::lock_guard lock(t.mutex);
    auto it = t.ports.find(handle);
    return it == t.ports.end() ? nullptr : it->second;
}

// Holds the port semaphore for a scope once obtained.
class PortLock {
public:
    explicit PortLock(LmPort& port) : m_port(port), m_held(port.Lock()) {}
    ~PortLock() {
        if (m_held) m_port.Unlock();
    }
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;
    bool held() const { return m_held; }

private:
    LmPort& m_port;
    bool m_held;
};

}  // namespace

bool LmPort::EnterCall() {
    std::lock_guard lock(m_callsMutex);
    if (m_closing) return false;
    ++m_calls;
    return true;
}

void LmPort::LeaveCall() {
    std::lock_guard lock(m_callsMutex);
    if (--m_calls == 0) m_callsEnded.notify_all();
}

bool LmPort::WaitUnlessClosing(HANDLE event, DWORD ms) {
    const HANDLE events[2] = {event, m_closingEvent};
    return WaitForMultipleObjects(2, events, FALSE, ms) != WAIT_OBJECT_0 + 1;
}

BOOL LmPort::OpenPortEx(LPWSTR portName, LPWSTR printerName, PHANDLE handle, MONITOR* portMonitor) {
    if (!handle || !portName || !printerName) return FALSE;
    *handle = nullptr;
    auto port = std::make_shared<LmPort>();
    if (!port->Open(portName, printerName, portMonitor)) return FALSE;
    HANDLE h = port.get();
    {
        auto& t = Ports();
        std::lock_guard lock(t.mutex);
        t.ports[h] = std::move(port);
    }
    *handle = h;
    return TRUE;
}

std::shared_ptr<LmPort> LmPort::FromHandle(HANDLE handle) { return FindPort(handle); }

bool LmPort::Open(LPWSTR portName, LPWSTR printerName, MONITOR* portMonitor) {
    m_portName = std::u16string(WideView(portName));
    m_printerName = std::u16string(WideView(printerName));
    if (!portMonitor || !portMonitor->pfnOpenPort) return false;
    if (!portMonitor->pfnOpenPort(portName, &m_portMonitorPort)) return false;
    m_portBelowOpen = true;
    m_portMonitor = *portMonitor;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(printerName, &m_printer, &defaults)) {
        m_printer = nullptr;
        return false;
    }
    m_semaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    if (!m_semaphore) return false;
    m_closingEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_closingEvent) return false;
    m_poller.SetPort(this);
    m_poller.Start();
    RefreshDeviceId();
    return true;
}

LmPort::~LmPort() {
    if (m_poller.IsRunning()) m_poller.StopAndWait();
    if (m_portBelowOpen && m_portMonitor.pfnClosePort) m_portMonitor.pfnClosePort(m_portMonitorPort);
    if (m_printer) ClosePrinter(m_printer);
    if (m_semaphore) CloseHandle(m_semaphore);
    if (m_closingEvent) CloseHandle(m_closingEvent);
}

bool LmPort::Lock() { return WaitForSingleObject(m_semaphore, kLockTimeoutMs) == WAIT_OBJECT_0; }

void LmPort::Unlock() { ReleaseSemaphore(m_semaphore, 1, nullptr); }

std::shared_ptr<LmJob> LmPort::CurrentJob() const {
    std::lock_guard lock(m_jobsMutex);
    return m_current;
}

void LmPort::SetCurrentJob(std::shared_ptr<LmJob> job) {
    std::lock_guard lock(m_jobsMutex);
    m_current = std::move(job);
}

size_t LmPort::JobCount() const {
    std::lock_guard lock(m_jobsMutex);
    return m_jobs.size();
}

std::shared_ptr<LmJob> LmPort::FindJob(DWORD jobId) {
    std::lock_guard lock(m_jobsMutex);
    for (const auto& job : m_jobs)
        if (job->jobId == jobId) return job;
    return nullptr;
}

void LmPort::RemoveJob(const std::shared_ptr<LmJob>& job) {
    std::lock_guard lock(m_jobsMutex);
    std::erase(m_jobs, job);
}

BOOL LmPort::StartDocPort(LPWSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo) {
    CallScope call(*this);
    if (!call.admitted()) return FALSE;
    PortLock lock(*this);
    if (!lock.held()) return FALSE;
    if (!docInfo || !printerName) return FALSE;

    std::shared_ptr<LmJob> job = FindJob(jobId);
    const bool known = job != nullptr;
    if (!known) job = std::make_shared<LmJob>(*this, jobId);
    {
        // Records whose document ended under a recoverable error never get
        // an end tick; the next document drops them with their page buffers.
        std::lock_guard guard(m_jobsMutex);
        std::erase_if(m_jobs, [&](const auto& j) { return j != job && j->endedInError && j != m_current; });
    }
    // A re-send belongs to the page of the document that was current; a new
    // document has nothing to re-send.
    m_resendPending = false;

    const BOOL result = m_portMonitor.pfnStartDocPort
                            ? m_portMonitor.pfnStartDocPort(m_portMonitorPort, printerName, jobId, level, docInfo)
                            : FALSE;
    if (!result) {
        // A new record is dropped; a known one is ended, as its document
        // will not run again on this start, so housekeeping drops it.
        if (known) EndRefusedRestart(job);
        return result;
    }
    // The same job started again prints from its first byte: what the
    // record counted of the earlier run would shift every page boundary.
    if (known) job->Restart();
    // Any success of the port below makes the job current: a success code
    // other than 1 must not leave a started job without a current record,
    // which would hold its data back for good.
    {
        std::lock_guard guard(m_jobsMutex);
        m_current = job;
        if (!known) m_jobs.push_back(job);
    }
    job->startTick = GetTickCount();

    RefreshDeviceId();
    if (busy()) {
        WCHAR text[kStatusTextChars];
        if (LoadStatusText(30, text, kStatusTextChars)) SetJobStatus(job.get(), 0, text);
    }
    return result;
}

void LmPort::EndRefusedRestart(const std::shared_ptr<LmJob>& job) {
    // A record whose document ended under an error is dropped by the next document.
    if (job->endedInError) return;
    {
        std::lock_guard guard(m_jobsMutex);
        if (m_current == job) m_current.reset();
    }
    job->ReleasePage();
    if (!job->ended) {
        job->endTick = GetTickCount();
        job->ended = true;
    }
}

BOOL LmPort::WritePort(LPBYTE buffer, DWORD count, LPDWORD written) {
    if (!written) return FALSE;
    *written = 0;
    CallScope call(*this);
    if (!call.admitted()) return FALSE;
    bool recoverable = false;
    std::shared_ptr<LmJob> job = CurrentJob();
    // Held back: the spooler offers the same data again.
    if (m_paused || m_poller.HasError(recoverable) || !job) return TRUE;
    if (busy()) {
        RefreshDeviceId();
        return TRUE;
    }
    if (!m_portMonitor.pfnWritePort) return TRUE;
    if (m_resendPending) {
        const BOOL resent = ResendPage();
        // The flag stays set while the re-send has not gone through: the
        // printer dropped the page, and the spooler's next bytes continue it.
        if (resent != TRUE) return resent;
        m_resendPending = false;
    }
    if (count == 0) return TRUE;
    if (!buffer) return FALSE;
    if (!job->geometryRead && count >= JobStream::kRecordSize) {
        job->SetPageGeometry(buffer);
        if (!m_poller.IsReady() && !WaitUnlessClosing(m_poller.stateEvent(), kStateWaitMs)) return FALSE;
    }
    const DWORD limited = std::min(count, job->BytesLeftInPage());
    // Without a geometry nothing of the job is forwarded.
    if (limited == 0) return FALSE;

    BOOL result = m_portMonitor.pfnWritePort(m_portMonitorPort, buffer, limited, written);
    const DWORD error = result ? ERROR_SUCCESS : GetLastError();
    const DWORD accepted = std::min(*written, limited);
    *written = accepted;
    // What the port accepted is kept for a re-send even when the write
    // failed: it is counted into the page, so the kept copy must hold it too.
    if (accepted > 0 || result) {
        const BOOL kept = job->AppendToPage(buffer, accepted);
        if (result) result = kept;
    }
    if (accepted > 0) job->CountWritten(accepted);
    if (!result) {
        AfterFailedWrite(error);
        SetLastError(error);
    }
    return result;
}

std::optional<PrinterStatus> LmPort::ReadStatusNow() {
    BYTE packet[kStatusPacketSize];
    DWORD got = 0;
    if (!ReadPort(packet, kStatusPacketSize, &got) || got != kStatusPacketSize) return std::nullopt;
    return DecodeStatusPacket(packet);
}

void LmPort::AfterFailedWrite(DWORD error) {
    // A stalled pipe is a printer stopped by an error; a device that is gone,
    // or not there to be opened, lost its power. Either way the printer
    // dropped the page it was taking and wants it again from its page header.
    if (error == ERROR_GEN_FAILURE || error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_FILE_NOT_FOUND)
        m_resendPending = true;
    // The printer is asked at once: an error shorter than a poll would be
    // over before the poller looks, and the rest of the page would go to a
    // printer that no longer holds it.
    std::optional<PrinterStatus> status;
    m_poller.ReadAndTake(status);
}

BOOL LmPort::ReadPort(LPBYTE buffer, DWORD count, LPDWORD read) {
    CallScope call(*this);
    if (!call.admitted() || !m_portMonitor.pfnReadPort) return FALSE;
    return m_portMonitor.pfnReadPort(m_portMonitorPort, buffer, count, read);
}

BOOL LmPort::EndDocPort() {
    if (!m_portMonitor.pfnEndDocPort) return FALSE;
    CallScope call(*this);
    if (!call.admitted()) return FALSE;
    std::shared_ptr<LmJob> job;
    bool aborted = false;
    {
        PortLock lock(*this);
        if (lock.held()) {
            job = CurrentJob();
            if (job) {
                bool recoverable = false;
                const bool error = m_poller.HasError(recoverable);
                if (error && recoverable) {
                    job->endedInError = true;
                } else if (error) {
                    // A printer error the poller has yet to abort the job
                    // for (it waits for this lock): the document did not
                    // print, whatever came of its data.
                    AbortJobHoldingLock(m_poller.Status().errorFlags);
                    aborted = true;
                } else {
                    job->endTick = GetTickCount();
                    job->ended = true;
                    SetJobStatus(job.get(), JOB_STATUS_PRINTED, nullptr);
                }
            }
        }
    }
    if (job) {
        if (!aborted && job->bytesInPage > 0) PadUnfinishedPlane();
        PortLock lock(*this);
        if (lock.held()) {
            {
                std::lock_guard guard(m_jobsMutex);
                if (m_current == job) m_current.reset();
            }
            // The document is over: its page is never sent again.
            job->ReleasePage();
        }
    }
    return m_portMonitor.pfnEndDocPort(m_portMonitorPort);
}

BOOL LmPort::ClosePort() {
    if (!m_portMonitor.pfnClosePort) return FALSE;
    // One close at a time: a second close waits for the first and then
    // finds the port below closed, so it is never closed twice.
    std::lock_guard closing(m_closeMutex);
    if (!m_portBelowOpen) return TRUE;
    // No call reaches the port below once it is closed: new calls are
    // refused from here on, waiting ones stop waiting, and the close waits
    // for the calls in progress to end. The poller reads from the port
    // below too; it ends first.
    {
        std::lock_guard lock(m_callsMutex);
        m_closing = true;
    }
    SetEvent(m_closingEvent);
    m_poller.StopAndWait();
    {
        std::unique_lock lock(m_callsMutex);
        m_callsEnded.wait(lock, [&] { return m_calls == 0; });
    }
    const BOOL result = m_portMonitor.pfnClosePort(m_portMonitorPort);
    if (!result) {
        // The port stays open, and so do its calls and its polling.
        {
            std::lock_guard lock(m_callsMutex);
            m_closing = false;
        }
        ResetEvent(m_closingEvent);
        m_poller.Reset();
        m_poller.Start();
        return result;
    }
    m_portBelowOpen = false;
    std::shared_ptr<LmPort> self;
    {
        auto& t = Ports();
        std::lock_guard lock(t.mutex);
        auto it = t.ports.find(this);
        if (it != t.ports.end()) {
            self = std::move(it->second);
            t.ports.erase(it);
        }
    }
    // `self` lets go of the port here, or a call still running does later.
    return result;
}

void LmPort::RemoveFinishedJob() {
    PortLock lock(*this);
    if (!lock.held()) return;
    std::shared_ptr<LmJob> finished;
    {
        std::lock_guard guard(m_jobsMutex);
        for (const auto& job : m_jobs) {
            if (job->ended && job != m_current) {
                finished = job;
                break;
            }
        }
    }
    if (!finished) return;
    SetJobW(m_printer, finished->jobId, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED);
    RemoveJob(finished);
}

BOOL LmPort::WritePieces(const BYTE* data, DWORD n, DWORD& accepted) {
    accepted = 0;
    BOOL result = TRUE;
    while (accepted < n) {
        const DWORD piece = std::min(n - accepted, kPieceBytes);
        DWORD put = 0;
        result = m_portMonitor.pfnWritePort(m_portMonitorPort, const_cast<LPBYTE>(data + accepted), piece, &put);
        accepted += std::min(put, piece);
        if (!result || put == 0) break;
    }
    return result;
}

void LmPort::PadUnfinishedPlane() {
    const bool pageLost = m_resendPending.exchange(false);
    std::shared_ptr<LmJob> job = CurrentJob();
    if (!job || !m_portMonitor.pfnWritePort) return;
    const int plane = job->CurrentPlane();
    if (plane < 0) return;
    // A printer that dropped the page (an error stopped it, it lost its
    // power) or that reports ready holds none of it any more: it reads
    // what comes next as a record, and padding there would break its
    // stream. The end block alone is a record it takes.
    bool recoverable = false;
    if (!pageLost && !m_poller.HasError(recoverable) && !PrinterReadyNow()) {
        DWORD at = job->bytesInPage;
        const DWORD end = job->PlaneEnd(plane);
        BYTE piece[kPieceBytes];
        for (;;) {
            const DWORD n = std::min(end - at, kPieceBytes);
            job->CompletionBytes(at, piece, n);
            DWORD put = 0;
            const BOOL ok = m_portMonitor.pfnWritePort(m_portMonitorPort, piece, n, &put);
            at += std::min(put, n);
            if (at >= end || !ok || put == 0 || PrinterReadyNow()) break;
        }
    }
    DWORD put = 0;
    m_portMonitor.pfnWritePort(m_portMonitorPort, const_cast<LPBYTE>(kEndDocBlock.data()),
                               static_cast<DWORD>(kEndDocBlock.size()), &put);
    if (!m_poller.IsReady()) WaitUnlessClosing(m_poller.stateEvent(), kStateWaitMs);
}

bool LmPort::PrinterReadyNow() {
    // The poller's status may be older than the page being completed (the
    // data path writes far faster than the poller reads); a stale "ready"
    // would stop the padding early and put the end block inside plane data.
    if (const auto status = ReadStatusNow()) return status->state == kStateReady;
    return m_poller.IsReady();
}

void LmPort::OnPrinterError(uint16_t flags) {
    m_paused = true;
    WCHAR text[kStatusTextChars];
    if (!LoadStatusText(flags, text, kStatusTextChars)) return;
    if (auto job = CurrentJob()) {
        job->errorCode = flags;
        SetJobStatus(job.get(), JobStatusForError(flags), text);
    }
}

void LmPort::OnPrinterErrorCleared() {
    WCHAR text[kStatusTextChars];
    if (auto job = CurrentJob(); job && LoadStatusText(0, text, kStatusTextChars)) {
        SetJobStatus(job.get(), JOB_STATUS_PRINTING, text);
        job->errorCode = 0;
    }
    m_paused = false;
    m_resendPending = true;
}

bool LmPort::AbortCurrentJob(uint16_t flags) {
    PortLock lock(*this);
    if (!lock.held()) return false;
    AbortJobHoldingLock(flags);
    return true;
}

void LmPort::AbortJobHoldingLock(uint16_t flags) {
    std::shared_ptr<LmJob> job;
    {
        std::lock_guard guard(m_jobsMutex);
        if (m_current && std::find(m_jobs.begin(), m_jobs.end(), m_current) != m_jobs.end()) job = m_current;
    }
    if (job) {
        WCHAR text[kStatusTextChars];
        if (LoadStatusText(1024, text, kStatusTextChars)) {
            job->errorCode = flags;
            SetJobStatus(job.get(), JobStatusForError(1024), text);
        }
        std::lock_guard guard(m_jobsMutex);
        if (m_current == job) m_current.reset();
        std::erase(m_jobs, job);
    }
    // The job is gone, and with it the page a recoverable error had paused:
    // nothing is left to hold back or re-send for it. Left set, a
    // recoverable error that turned into this one would pause the port for good.
    m_paused = false;
    m_resendPending = false;
}

BOOL LmPort::ResendPage() {
    std::shared_ptr<LmJob> job = CurrentJob();
    if (!job) return FALSE;
    // Nothing of the page went out yet: nothing to send again.
    if (!job->pageBuffer || job->fill == 0) return TRUE;
    const DWORD n = job->fill;
    // A printer that cannot be reached (unplugged) takes no page: the
    // spooler offers the data again, and the page goes once it is back.
    std::optional<PrinterStatus> status;
    if (!m_poller.ReadAndTake(status) || !status) return FALSE;
    bool recoverable = false;
    for (int i = 0; i < 3 && m_poller.HasError(recoverable); ++i)
        if (!WaitUnlessClosing(m_poller.clearedEvent(), kStateWaitMs)) return FALSE;
    if (m_poller.HasError(recoverable)) return FALSE;
    // A printer that never becomes ready (switched off after the error)
    // must not hold the spooler's thread for ever.
    for (int i = 0; !m_poller.IsReady(); ++i) {
        if (i == kResendReadyWaits) return FALSE;
        if (!WaitUnlessClosing(m_poller.stateEvent(), kStateWaitMs)) return FALSE;
    }
    DWORD accepted = 0;
    const BOOL result = WritePieces(job->pageBuffer.get(), n, accepted);
    if (!result) {
        const DWORD error = GetLastError();
        AfterFailedWrite(error);
        SetLastError(error);
    }
    return result && accepted == n ? TRUE : FALSE;
}
