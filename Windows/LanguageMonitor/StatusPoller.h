// The status poller of a port: while a document is current it reads the
// printer's status packet every 500 ms and turns changes into the port's
// error handling; all the time it drops finished jobs every 10 seconds and
// refreshes the device ID every 30 seconds.
#pragma once

#include <mutex>
#include <optional>

#include "Platform/base/WinTypes.h"
#include "Windows/LanguageMonitor/PrinterStatus.h"
#include "Windows/LanguageMonitor/SyncObjects.h"
#include "Windows/LanguageMonitor/WorkerThread.h"

class LmPort;

class StatusPoller : public WorkerThread {
public:
    StatusPoller() = default;
    // Closes the events; the thread has ended by then (StopAndWait).
    ~StatusPoller() override;

    // The owning port, set once before Start.
    void SetPort(LmPort* port) { m_port = port; }
    // FALSE without a port or when an event cannot be made; else starts the thread.
    bool Start() override;
    void Stop(bool wait) override;
    void Run() override;

    // Whether the stored status shows an error; `recoverable` always tells
    // whether the stored flags are a recoverable error.
    bool HasError(bool& recoverable) const;
    bool IsReady() const;
    PrinterStatus Status() const;

    // Reads one packet and takes it, as one step: a packet read before
    // another thread's is never taken after it, where it would undo what the
    // newer one showed (an error "cleared" while the printer still has it).
    // FALSE when the printer could not be read; `status` is then, and for a
    // packet without a valid state code, nullopt.
    bool ReadAndTake(std::optional<PrinterStatus>& status);
    static bool IsValidStateCode(int code) { return ::IsValidStateCode(code); }
    static bool IsRecoverableError(uint16_t flags) { return ::IsRecoverableError(flags); }
    // One status read and what follows from it; a printer that does not
    // answer is asked again each poll interval while the port has a document.
    void Poll();
    // What follows from a packet taken now, read by the poller or by the
    // data path after a failed write. Packets are taken one at a time. The
    // new status is stored before the port acts on it, so that the data
    // path sees an error while its handling is still under way (an abort
    // waiting for the port lock).
    void Take(const PrinterStatus& now);

    // Pulsed: a state change without an error, a recoverable error cleared,
    // a packet taken. Manual-reset and unnamed.
    HANDLE stateEvent() const { return m_stateEvent; }
    HANDLE clearedEvent() const { return m_clearedEvent; }
    HANDLE readEvent() const { return m_readEvent; }

    static constexpr DWORD kPollIntervalMs = 500;
    static constexpr DWORD kHousekeepingMs = 10'000;
    static constexpr DWORD kDeviceIdRefreshMs = 30'000;

private:
    void Store(const PrinterStatus& status);
    // Sleeps `ms` unless a stop is asked for meanwhile.
    void Pause(DWORD ms);

    LmPort* m_port = nullptr;
    // Written by the poller thread, read by the spooler's threads.
    mutable std::mutex m_statusMutex;
    PrinterStatus m_status;
    DWORD lastDeviceIdTick = 0;
    DWORD lastHousekeepingTick = 0;
    HANDLE m_stateEvent = nullptr;
    HANDLE m_clearedEvent = nullptr;
    HANDLE m_readEvent = nullptr;
    // Set by Stop, so that a pause between polls ends at once.
    HANDLE m_wakeEvent = nullptr;
    // Orders the taking of packets (Take).
    CriticalSection m_takeLock;
    // A non-recoverable error whose abort did not get the port lock: tried
    // again at the next packet while the error stands (under m_takeLock).
    uint16_t m_abortPending = 0;
};
