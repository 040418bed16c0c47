// The simulated Photo Printer 770 on its USB printer interface. The bulk
// OUT pipe takes the job stream, which the printer reads record by record
// (JobStreamChecker); each bulk IN transfer answers a fresh 12-byte status
// packet; the device-ID control request answers its IEEE 1284 device ID
// with the prints remaining, ribbon capacity code, busy flag, serial number
// and reminder flag. Vendor requests store the ordering phone list and the
// reminder flag in the printer, which keeps them while it is unplugged (and
// the phone list in its memory file across its lives, when it has one).
//
// The printer's state follows its controls and a scriptable timeline:
// busy, paper out, ribbon out, jam, cover open, other recoverable and fatal
// errors, unplugged and plugged again. While it is busy it refuses data (the
// bulk transfer waits, on the machine's clock, until it may go on or its
// time-out passes). An error stalls the pipe at once and drops the page in
// progress: after a recoverable error the printer expects that page again
// from its page header. A stream that breaks the format is refused with the
// data error (fatal), which clears once no data came for a while.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Machine/devices/printer/JobStreamChecker.h"
#include "Machine/devices/printer/PrinterUsb.h"
#include "Platform/devices/DeviceEndpoint.h"

namespace Printer {

struct SimPrinterConfig {
    std::string manufacturer = "Varnel";
    std::string model = "Photo Printer 770";
    std::string firmware = "1.02";
    std::string printHead = "H770A";
    std::string serialNumber = "VPP7700001234";
    int ribbonCode = 1;          // CCP: 1 = 40 prints, 2 = 10, 3 = 20
    int printsRemaining = 36;    // PUR: goes down by one per page printed
    bool reminderOff = false;    // SLC
    // Clock time a received page takes to print (state "printing" meanwhile).
    uint32_t printMsPerPage = 0;
    // A data error clears once no data came for this long.
    uint32_t dataErrorHoldMs = 5'000;
    // When set, every byte the printer takes is appended to this host file,
    // so that a demo or a test in another process can see what it received.
    std::filesystem::path receivedFile;
    // When set, what the host stores in the printer (the phone list) is kept
    // in this host file (PrinterMemory.h) and a printer made with it starts
    // with what the file holds; unset, the printer keeps it while it lives.
    std::filesystem::path memoryFile;
};

// One step of the timeline. Steps fire in order, each once its condition
// holds, and the next one waits for its own condition from then on.
struct TimelineStep {
    enum class When {
        eNow,         // as soon as the step before it fired
        eAfterMs,     // `value` ms of the machine's clock after the step before fired
        eAtByte,      // once `value` bytes of job data were taken in all (the printer takes no more before)
        eAfterPages,  // once `value` pages were received whole in all
    };
    enum class Action {
        eBusy,              // PRB:1, refuses data
        eIdle,              // PRB:0
        eError,             // error flags `arg` (replacing any)
        eClearError,
        eAux,               // aux bit `arg` (0 or 1)
        eUnplug,
        ePlug,              // at the path it had
        eState,             // reported state code `arg` regardless of the printer's own
        eOwnState,          // the printer's own state again
        ePrintsRemaining,   // PUR `arg`
    };
    When when = When::eNow;
    uint64_t value = 0;
    Action action = Action::eIdle;
    uint32_t arg = 0;
};

class SimPrinter : public std::enable_shared_from_this<SimPrinter> {
public:
    static std::shared_ptr<SimPrinter> Create(SimPrinterConfig config = {});
    explicit SimPrinter(SimPrinterConfig config);
    ~SimPrinter();
    SimPrinter(const SimPrinter&) = delete;
    SimPrinter& operator=(const SimPrinter&) = delete;

    // The interface path the printer is plugged in at (serial number as instance).
    std::u16string DefaultPath() const;
    // Plugged in at `path`: registered in the process's device table. A new
    // connection each time it goes in: handles of an earlier one stay dead.
    // Already in at `path`, nothing changes; at another path, it moves there.
    void Plug(std::u16string path);
    void Plug() { Plug(DefaultPath()); }
    // Gone: unregistered, and every transfer of a handle still open fails.
    void Unplug();
    bool Plugged() const;
    std::u16string Path() const;
    // The endpoint of the present connection (null while unplugged); the
    // device service hands it to remote hosts.
    std::shared_ptr<DeviceEndpoint> Connection() const;

    // Controls; each takes effect at once.
    void SetBusy(bool busy);
    void SetError(uint16_t flags);
    void ClearError() { SetError(0); }
    void SetAux(bool aux);
    void SetState(std::optional<uint8_t> state);
    void SetPrintsRemaining(int prints);
    void SetReminderOff(bool off);
    // Replaces the timeline; its clock starts now. Timed steps fire when
    // their time comes, whether or not anything talks to the printer then
    // (a plug after an unplug, an error that clears while nothing is sent).
    void SetTimeline(std::vector<TimelineStep> steps);
    size_t StepsLeft() const;
    // Threads of the printer that wait on the machine's clock while idle:
    // 1 while a timed step is still to come, else 0. Fires what is due
    // first, so the answer holds until the clock moves.
    size_t ClockWaiters();

    // What the printer received and shows.
    std::vector<ReceivedPage> Pages() const;
    size_t PagesComplete() const;
    int Documents() const;
    int PagesDropped() const;
    std::vector<std::string> Rejections() const;
    uint64_t BytesTaken() const;
    std::string DeviceId() const;
    std::array<uint8_t, 12> StatusPacket() const;
    uint16_t ErrorFlags() const;
    bool Busy() const;
    uint64_t StatusReads() const;
    uint64_t DeviceIdReads() const;
    // The phone list the host stored last, and how many times one was stored.
    std::vector<std::string> PhoneList() const;
    uint32_t PhoneListsStored() const;

    // The endpoint side, for the printer's connection objects.
    DWORD Open(uint64_t connection, DWORD access);
    void Close(uint64_t connection, DWORD access);
    DWORD BulkOut(uint64_t connection, const uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& put);
    DWORD BulkIn(uint64_t connection, uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& got);
    DWORD Control(uint64_t connection, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                  DWORD& returned);

private:
    // All below with m_mutex held.
    bool Live(uint64_t connection) const;
    // Fires the timeline steps whose condition holds, and lets the printer's
    // own time pass (printing, the data error's hold).
    void Advance();
    void Apply(const TimelineStep& step);
    void SetErrorLocked(uint16_t flags);
    bool Accepting() const;
    size_t PagesCompleteLocked() const;
    uint8_t OwnState() const;
    std::string DeviceIdLocked() const;
    void UnplugLocked();
    DWORD VendorSetLocked(const void* in, DWORD inSize);
    // Bytes the next byte-step lets through (UINT64_MAX without one).
    uint64_t ByteLimit() const;
    // Wakes this printer's transfers and timeline waiting at the hub; call
    // without m_mutex held.
    void Notify();
    // When the next step is a timed one, the clock time it is due.
    std::optional<uint64_t> NextTimedStepDue() const;
    // The timeline thread: fires timed steps on time.
    void RunTimeline();

    const SimPrinterConfig m_config;
    mutable std::mutex m_mutex;
    std::u16string m_path;
    bool m_plugged = false;
    uint64_t m_connection = 0;   // the live connection's number
    std::shared_ptr<DeviceEndpoint> m_endpoint;
    bool m_busy = false;
    uint16_t m_errorFlags = 0;
    bool m_aux = false;
    std::optional<uint8_t> m_stateOverride;
    int m_printsRemaining;
    bool m_reminderOff;
    uint64_t m_printingUntilMs = 0;
    uint64_t m_lastDataMs = 0;
    std::vector<TimelineStep> m_steps;
    size_t m_nextStep = 0;
    uint64_t m_stepClockMs = 0;
    // Counts changes of the timeline (steps fired, a new timeline, the
    // end), so the timeline thread's wait on the clock ends at each.
    std::atomic<uint64_t> m_timelineChanges{0};
    std::atomic<bool> m_timelineStop{false};
    std::condition_variable m_timelineChanged;   // with m_mutex
    std::thread m_timelineThread;                // started by the first timeline
    JobStreamChecker m_stream;
    std::vector<std::string> m_rejections;
    uint64_t m_bytesTaken = 0;
    size_t m_pagesSeen = 0;
    uint64_t m_statusReads = 0;
    uint64_t m_deviceIdReads = 0;
    std::vector<std::string> m_phoneList;
    uint32_t m_phoneListsStored = 0;
};

}  // namespace Printer
