// Status polling and the turning of packets into error handling.
#include "Windows/LanguageMonitor/StatusPoller.h"

#include "Platform/base/Clock.h"
#include "Platform/sync/Sync.h"
#include "Windows/LanguageMonitor/LmPort.h"

StatusPoller::~StatusPoller() {
    for (HANDLE h : {m_stateEvent, m_clearedEvent, m_readEvent, m_wakeEvent})
        if (h) CloseHandle(h);
}

bool StatusPoller::Start() {
    if (!m_port) return false;
    if (!m_stateEvent) m_stateEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_clearedEvent) m_clearedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_readEvent) m_readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_wakeEvent) m_wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_stateEvent || !m_clearedEvent || !m_readEvent || !m_wakeEvent) return false;
    ResetEvent(m_wakeEvent);
    return WorkerThread::Start();
}

void StatusPoller::Stop(bool wait) {
    if (m_wakeEvent) SetEvent(m_wakeEvent);
    WorkerThread::Stop(wait);
}

void StatusPoller::Pause(DWORD ms) {
    if (IsStopRequested()) return;
    WaitForSingleObject(m_wakeEvent, ms);
}

void StatusPoller::Run() {
    lastDeviceIdTick = GetTickCount();
    lastHousekeepingTick = lastDeviceIdTick;
    try {
        for (;;) {
            if (m_port->CurrentJob()) Poll();
            // Differences of 32-bit ticks stay right across the tick count's wrap.
            DWORD now = GetTickCount();
            if (now - lastHousekeepingTick > kHousekeepingMs) {
                m_port->RemoveFinishedJob();
                lastHousekeepingTick = now;
            }
            now = GetTickCount();
            if (now - lastDeviceIdTick > kDeviceIdRefreshMs) {
                m_port->RefreshDeviceId();
                lastDeviceIdTick = now;
            }
            if (IsStopRequested()) break;
            Pause(kPollIntervalMs);
        }
    } catch (...) {
        // The thread ends; the port goes on without status polling.
    }
}

bool StatusPoller::HasError(bool& recoverable) const {
    const PrinterStatus s = Status();
    recoverable = IsRecoverableError(s.errorFlags);
    return s.state != kStateUnknown && s.errorFlags != 0;
}

bool StatusPoller::IsReady() const { return Status().state == kStateReady; }

PrinterStatus StatusPoller::Status() const {
    std::lock_guard lock(m_statusMutex);
    return m_status;
}

void StatusPoller::Store(const PrinterStatus& status) {
    std::lock_guard lock(m_statusMutex);
    m_status = status;
}

bool StatusPoller::ReadAndTake(std::optional<PrinterStatus>& status) {
    SyncLock lock(m_takeLock);
    status.reset();
    BYTE packet[kStatusPacketSize];
    DWORD got = 0;
    if (!m_port->ReadPort(packet, kStatusPacketSize, &got) || got != kStatusPacketSize) return false;
    status = DecodeStatusPacket(packet);
    if (status) Take(*status);
    return true;
}

void StatusPoller::Poll() {
    std::optional<PrinterStatus> status;
    // A printer that stopped answering is asked again; the loop also ends
    // once the document it polls for is over, so housekeeping and device-ID
    // refreshes go on while the printer is gone.
    while (!ReadAndTake(status)) {
        Pause(kPollIntervalMs);
        if (IsStopRequested() || !m_port->CurrentJob()) return;
    }
}

void StatusPoller::Take(const PrinterStatus& now) {
    SyncLock lock(m_takeLock);
    const PrinterStatus old = Status();
    const uint16_t F = now.errorFlags, oldF = old.errorFlags;
    const StatusChange change = ClassifyStatus(old, now);
    Store(now);

    // A recoverable error that clears is taken as cleared whatever the aux
    // bit does: one left standing at 1 would otherwise keep the port paused
    // for good, since later packets show no error to clear.
    if (change.errorCleared && IsRecoverableError(oldF)) {
        m_port->OnPrinterErrorCleared();
        PulseEvent(m_clearedEvent);
    }
    if (change.errorBegan) {
        if (IsRecoverableError(F)) m_port->OnPrinterError(F);
        else m_abortPending = m_port->AbortCurrentJob(F) ? 0 : F;
    } else {
        if (m_abortPending) {
            if (F != m_abortPending) m_abortPending = 0;
            else if (m_port->AbortCurrentJob(F)) m_abortPending = 0;
        }
        if (change.quietChange) PulseEvent(m_stateEvent);
    }
    PulseEvent(m_readEvent);
}
