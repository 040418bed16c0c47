// Language monitors and their ports' job threads.
#include "Machine/spooler/MonitorHost.h"

#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/module/Module.h"
#include "Platform/spooler/WinspoolJobs.h"
#include "Platform/sync/Sync.h"

struct MonitorHost::Port {
    std::u16string printer;
    std::u16string key;
    std::u16string portName;
    HMODULE module = nullptr;
    MONITOR monitor{};
    HANDLE handle = nullptr;
    HANDLE work = nullptr;   // auto-reset: the port's jobs changed
    std::atomic<bool> stop{false};
    std::thread thread;
    // Live queries run under the shared side; closing the port takes the
    // exclusive side, so no query is inside the monitor when it closes.
    std::shared_mutex calls;
    bool closed = false;
    std::atomic<uint64_t> writes{0}, heldBack{0}, failures{0}, bytes{0}, jobs{0};

    ~Port() {
        if (work) CloseHandle(work);
        if (module) FreeLibrary(module);
    }
};

// Registers a listener with the job queue that looks up the port by printer key under m_mutex,
// then sets its event outside the lock; a key with no attached port is ignored.
MonitorHost::MonitorHost(SpoolerService& service, JobQueue& jobs, MonitorHostConfig config)
    : m_service(service), m_jobs(jobs), m_config(config) {
    m_jobs.SetChangeListener([this](const std::u16string& key) {
        std::shared_ptr<Port> port;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_ports.find(key);
            if (it != m_ports.end()) port = it->second;
        }
        if (port) SetEvent(port->work);
    });
}

// The names are copied under the lock and the printers detached after it is released, because
// DetachPrinter takes m_mutex itself and a std::mutex would deadlock if locked twice; the listener
// is cleared only once no port is left to wake.
MonitorHost::~MonitorHost() {
    std::vector<std::u16string> printers;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [key, port] : m_ports) printers.push_back(port->printer);
    }
    for (const auto& p : printers) DetachPrinter(p);
    m_jobs.SetChangeListener(nullptr);
}

DWORD MonitorHost::AttachPrinter(std::u16string_view printer, std::u16string_view portName,
                                 std::u16string_view monitorDll, const MONITOR& portMonitor) {
    // Until the port goes into the map, each early return drops the only reference, so ~Port frees
    // whatever event or module was already made.
    auto port = std::make_shared<Port>();
    port->printer = std::u16string(printer);
    port->key = JobQueue::PrinterKey(printer);
    port->portName = std::u16string(portName);
    {
        std::lock_guard lock(m_mutex);
        if (m_ports.contains(port->key)) return ERROR_ALREADY_EXISTS;
    }
    const std::u16string dll(monitorDll);
    port->module = LoadLibraryW(dll.c_str());
    if (!port->module) return ERROR_MOD_NOT_FOUND;
    auto initialize =
        reinterpret_cast<PFN_InitializePrintMonitor>(GetProcAddress(port->module, kInitializePrintMonitorExport));
    if (!initialize) return ERROR_PROC_NOT_FOUND;
    const MONITOREX* table = initialize(nullptr);
    if (!table) return ERROR_PROC_NOT_FOUND;
    if (table->dwMonitorSize != sizeof(MONITOR)) return ERROR_INVALID_DATA;
    port->monitor = table->Monitor;
    if (!port->monitor.pfnOpenPortEx) return ERROR_PROC_NOT_FOUND;
    // Auto-reset and created signalled, so the job thread's first wait returns at once.
    port->work = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    if (!port->work) return GetLastError();

    // The monitor copies the port monitor's table; ours is a copy too.
    MONITOR below = portMonitor;
    std::u16string portText = port->portName, printerText = port->printer;
    // A failed OpenPortEx with no last error is reported as ERROR_OPEN_FAILED, so the caller never
    // reads ERROR_SUCCESS for a port that did not open.
    if (!port->monitor.pfnOpenPortEx(portText.data(), printerText.data(), &port->handle, &below)) {
        const DWORD e = GetLastError();
        return e ? e : ERROR_OPEN_FAILED;
    }
    // The hook holds only a weak_ptr, so it does not keep a detached port alive; under the shared
    // lock, the closed check keeps any query from reaching the monitor after ClosePort.
    std::weak_ptr<Port> weak = port;
    m_service.SetPrinterDataHook(printer, [weak](std::u16string_view value, std::span<BYTE> out, DWORD& returned) {
        auto p = weak.lock();
        if (!p || !p->monitor.pfnGetPrinterDataFromPort) return false;
        std::shared_lock lock(p->calls);
        if (p->closed) return false;
        std::u16string name(value);
        return p->monitor.pfnGetPrinterDataFromPort(p->handle, 0, name.data(), nullptr, 0,
                                                    reinterpret_cast<LPWSTR>(out.data()),
                                                    static_cast<DWORD>(out.size()), &returned) == TRUE;
    });
    {
        std::lock_guard lock(m_mutex);
        m_ports[port->key] = port;
    }
    // The thread starts only after the port is in the map, so the change listener can already wake
    // it.
    port->thread = std::thread([this, port] { RunPort(port); });
    return ERROR_SUCCESS;
}

// The order matters: leaving the map stops the listener from reaching the port, stop is set before
// the event so the woken thread sees it, and the join comes before the exclusive lock, which waits
// out any running query before ClosePort.
DWORD MonitorHost::DetachPrinter(std::u16string_view printer) {
    std::shared_ptr<Port> port;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_ports.find(JobQueue::PrinterKey(printer));
        if (it == m_ports.end()) return ERROR_INVALID_PRINTER_NAME;
        port = it->second;
        m_ports.erase(it);
    }
    m_service.SetPrinterDataHook(port->printer, {});
    port->stop = true;
    SetEvent(port->work);
    if (port->thread.joinable()) port->thread.join();
    std::unique_lock lock(port->calls);
    port->closed = true;
    if (port->monitor.pfnClosePort) port->monitor.pfnClosePort(port->handle);
    return ERROR_SUCCESS;
}

// Each counter is loaded on its own, so the five values may come from slightly different moments.
std::optional<MonitorHost::PortStats> MonitorHost::Stats(std::u16string_view printer) const {
    std::lock_guard lock(m_mutex);
    auto it = m_ports.find(JobQueue::PrinterKey(printer));
    if (it == m_ports.end()) return std::nullopt;
    const Port& p = *it->second;
    return PortStats{p.writes, p.heldBack, p.failures, p.bytes, p.jobs};
}

bool MonitorHost::Stopping(Port& port) const { return port.stop.load(); }

// Returns after ms or as soon as the event is set; because the event auto-resets, one signal ends
// only one wait.
void MonitorHost::Pause(Port& port, DWORD ms) { WaitForSingleObject(port.work, ms); }

// The thread drains the printer's jobs, then sleeps until the event says they changed or the port
// is stopping.
void MonitorHost::RunPort(const std::shared_ptr<Port>& port) {
    while (!Stopping(*port)) {
        if (auto job = m_jobs.TakeNextJob(port->printer)) {
            PrintJob(*port, *job);
            continue;
        }
        WaitForSingleObject(port->work, INFINITE);
    }
}

void MonitorHost::PrintJob(Port& port, const JobQueue::PrintJob& job) {
    std::u16string printer = port.printer, document = job.document, datatype = u"RAW";
    DOC_INFO_1W doc{document.data(), nullptr, datatype.data()};
    const MONITOR& m = port.monitor;

    // A missing StartDocPort counts as a failure. With maxFailures 10, the loop makes 10 attempts
    // with 9 pauses between them, then gives up.
    auto start = [&]() {
        for (int failures = 0;; ++failures) {
            if (m.pfnStartDocPort &&
                m.pfnStartDocPort(port.handle, printer.data(), job.jobId, 1, reinterpret_cast<LPBYTE>(&doc)))
                return true;
            if (failures + 1 >= m_config.maxFailures || Stopping(port)) return false;
            Pause(port, m_config.failurePauseMs);
        }
    };
    // A job whose document never started is still finished as failed and counted, so it does not
    // stay taken.
    if (!start()) {
        m_jobs.FinishJob(job.jobId, JobQueue::Outcome::eFailed);
        ++port.jobs;
        return;
    }

    JobQueue::Outcome outcome = JobQueue::Outcome::ePrinted;
    uint64_t offset = 0;
    int failures = 0;
    std::vector<uint8_t> block;
    for (;;) {
        if (Stopping(port)) {
            // The host goes away: the job prints again when a port comes back.
            outcome = JobQueue::Outcome::eFailed;
            break;
        }
        // ReadJob fills block from offset with at most blockBytes, and its answer picks the branch
        // below.
        const JobQueue::Next next = m_jobs.ReadJob(job.jobId, offset, m_config.blockBytes, block);
        if (next == JobQueue::Next::eEnd) break;
        if (next == JobQueue::Next::eFailed) {
            outcome = JobQueue::Outcome::eFailed;
            break;
        }
        if (next == JobQueue::Next::eDelete) {
            outcome = JobQueue::Outcome::eDeleted;
            break;
        }
        // The open document is ended before the queue restarts the job; the offset and the failure
        // run go back to zero, so the job is sent again from its first byte under a fresh
        // StartDocPort.
        if (next == JobQueue::Next::eRestart) {
            if (m.pfnEndDocPort) m.pfnEndDocPort(port.handle);
            m_jobs.RestartTaken(job.jobId);
            offset = 0;
            failures = 0;
            if (!start()) {
                outcome = JobQueue::Outcome::eFailed;
                break;
            }
            continue;
        }
        // eWait sleeps until the event is set, because more data or a change must come from the
        // queue; ePause retries after reofferPauseMs.
        if (next == JobQueue::Next::eWait || next == JobQueue::Next::ePause) {
            Pause(port, next == JobQueue::Next::eWait ? INFINITE : m_config.reofferPauseMs);
            continue;
        }
        DWORD written = 0;
        ++port.writes;
        const BOOL ok =
            m.pfnWritePort(port.handle, block.data(), static_cast<DWORD>(block.size()), &written);
        // A reported count larger than the block is cut to the block's size. For example, 70,000
        // reported for a 65,536-byte block advances offset by 65,536.
        written = std::min<DWORD>(written, static_cast<DWORD>(block.size()));
        // What the monitor accepted is sent, whatever it answered.
        offset += written;
        port.bytes += written;
        if (ok) {
            failures = 0;
            // A TRUE with nothing written is a hold-back and waits a pause; a partial write loops
            // at once to offer the rest.
            if (written == 0) {
                ++port.heldBack;
                Pause(port, m_config.reofferPauseMs);
            }
            continue;
        }
        ++port.failures;
        // Only FALSE answers in a row count toward the limit, since any TRUE resets it; with
        // maxFailures 10, the tenth FALSE in a row ends the job.
        if (++failures >= m_config.maxFailures) {
            outcome = JobQueue::Outcome::eFailed;
            break;
        }
        Pause(port, m_config.failurePauseMs);
    }
    // Every exit after a started document comes here: the document is ended, the outcome given to
    // the queue, and the job counted.
    if (m.pfnEndDocPort) m.pfnEndDocPort(port.handle);
    m_jobs.FinishJob(job.jobId, outcome);
    ++port.jobs;
}
