// The spooler's monitor host: for a printer whose queue has a language
// monitor, it loads the monitor from the system directory
// (InitializePrintMonitor), opens the printer's port through it over the
// port monitor below (OpenPortEx), and runs one job thread per port that
// prints the printer's jobs as the spooler does: StartDocPort, the job's
// bytes through WritePort, EndDocPort.
//
// The spooler's side of the monitor's contract:
//  - data a WritePort takes only in part, or holds back (TRUE with nothing
//    written), is offered again: at once after a part, after a short pause
//    after a hold-back;
//  - a failed WritePort still counts what it accepted; the rest is offered
//    again after a pause, and after too many failures in a row the job ends
//    as failed (EndDocPort) and the port goes on with the next job;
//  - a job deleted while printing ends with EndDocPort; a restarted one
//    ends and starts again with the same job id from its first byte;
//  - the printer's live driver data (DEVICE_ID, CUR_JOB_PAGES_PRINTED) is
//    asked of the monitor's GetPrinterDataFromPort at any time, with no lock
//    of the spooler held.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>

#include "Machine/spooler/JobQueue.h"
#include "Machine/spooler/SpoolerService.h"
#include "Platform/spooler/Winsplp.h"

struct MonitorHostConfig {
    DWORD blockBytes = 64 * 1024;   // bytes offered per WritePort
    DWORD reofferPauseMs = 100;     // held-back data is offered again after this
    DWORD failurePauseMs = 1'000;   // a failed write is tried again after this
    int maxFailures = 10;           // failed writes in a row that end a job
};

class MonitorHost {
public:
    // The service and queue must outlive the host.
    MonitorHost(SpoolerService& service, JobQueue& jobs, MonitorHostConfig config = {});
    // Detaches every printer.
    ~MonitorHost();
    MonitorHost(const MonitorHost&) = delete;
    MonitorHost& operator=(const MonitorHost&) = delete;

    // Opens the printer's port through the language monitor `monitorDll`
    // (a bare file name: the system directory's) over `portMonitor`, and
    // starts the port's job thread. Win32 errors: ERROR_ALREADY_EXISTS,
    // ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND (no InitializePrintMonitor or
    // no OpenPortEx), ERROR_INVALID_DATA (a table of another size), or the
    // monitor's OpenPortEx error.
    DWORD AttachPrinter(std::u16string_view printer, std::u16string_view port, std::u16string_view monitorDll,
                        const MONITOR& portMonitor);
    // Stops the port's job thread (after the job it prints at the moment
    // has got its current write back) and closes the port.
    DWORD DetachPrinter(std::u16string_view printer);

    struct PortStats {
        uint64_t writes = 0;     // WritePort calls
        uint64_t heldBack = 0;   // of them answered TRUE with nothing written
        uint64_t failures = 0;   // of them answered FALSE
        uint64_t bytes = 0;      // bytes the monitor accepted
        uint64_t jobs = 0;       // jobs ended (printed, failed or deleted)
    };
    std::optional<PortStats> Stats(std::u16string_view printer) const;

private:
    struct Port;
    void RunPort(const std::shared_ptr<Port>& port);
    void PrintJob(Port& port, const JobQueue::PrintJob& job);
    bool Stopping(Port& port) const;
    // Sleeps on the machine's clock, waking early for a change of the port's jobs.
    void Pause(Port& port, DWORD ms);

    SpoolerService& m_service;
    JobQueue& m_jobs;
    const MonitorHostConfig m_config;
    mutable std::mutex m_mutex;
    std::map<std::u16string, std::shared_ptr<Port>> m_ports;   // by printer key
};
