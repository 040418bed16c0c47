// The simulated printer: state, timeline, and its USB endpoint.
#include "Machine/devices/printer/SimPrinter.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "Machine/devices/printer/PrinterMemory.h"
#include "Machine/devices/printer/VendorRequest.h"
#include "Platform/base/WaitHub.h"
#include "Platform/devices/DeviceInterfacePath.h"
#include "Platform/devices/DeviceTable.h"
#include "Platform/fs/FileApi.h"
#include "Platform/base/Utf.h"
#include "Windows/LanguageMonitor/PrinterStatus.h"

namespace Printer {

namespace {

// One plugging-in of the printer: the handles opened through it die with it.
class PrinterConnection final : public DeviceEndpoint {
public:
    // Each plugging gets its own number, and every call passes it on, so Live can refuse handles
    // opened through an earlier plugging. The shared_ptr keeps the printer alive while this
    // endpoint is registered.
    PrinterConnection(std::shared_ptr<SimPrinter> printer, uint64_t number)
        : m_printer(std::move(printer)), m_number(number) {}

    DWORD Open(DWORD access) override { return m_printer->Open(m_number, access); }
    void Close(DWORD access) override { m_printer->Close(m_number, access); }
    DWORD BulkOut(const uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& put) override {
        return m_printer->BulkOut(m_number, data, size, timeoutMs, put);
    }
    DWORD BulkIn(uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& got) override {
        return m_printer->BulkIn(m_number, data, size, timeoutMs, got);
    }
    DWORD Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD& returned) override {
        return m_printer->Control(m_number, code, in, inSize, out, outSize, returned);
    }

private:
    std::shared_ptr<SimPrinter> m_printer;
    const uint64_t m_number;
};

// Milliseconds from the process clock; the timeline, the printing window and the data-error hold
// all use it.
uint64_t Now() { return CurrentClock().NowMs(); }

}  // namespace

// Made through make_shared because Plug and the ePlug step call shared_from_this, which needs the
// printer to be owned by a shared_ptr.
std::shared_ptr<SimPrinter> SimPrinter::Create(SimPrinterConfig config) {
    return std::make_shared<SimPrinter>(std::move(config));
}

SimPrinter::SimPrinter(SimPrinterConfig config)
    : m_config(std::move(config)), m_printsRemaining(m_config.printsRemaining), m_reminderOff(m_config.reminderOff) {
    // A missing or unreadable memory file leaves the list empty and the count at 0.
    if (m_config.memoryFile.empty()) return;
    if (auto memory = LoadPrinterMemory(m_config.memoryFile)) {
        m_phoneList = std::move(memory->phoneList);
        m_phoneListsStored = memory->phoneListsStored;
    }
}

SimPrinter::~SimPrinter() {
    {
        // Stopping also bumps m_timelineChanges. A timeline thread waiting on the hub for a timed
        // step then sees its predicate change, and one waiting on the condition variable is woken.
        std::lock_guard lock(m_mutex);
        m_timelineStop = true;
        ++m_timelineChanges;
        m_timelineChanged.notify_all();
    }
    Notify();
    if (!m_timelineThread.joinable()) return;
    // The last reference may go on the timeline thread itself (a step that
    // unplugs the printer lets go of its connection).
    if (m_timelineThread.get_id() == std::this_thread::get_id()) m_timelineThread.detach();
    else m_timelineThread.join();
}

// The device interface path the host opens, built from the vendor and product ids, the configured
// serial number in UTF-16, and the USB printer interface class.
std::u16string SimPrinter::DefaultPath() const {
    return MakeDeviceInterfacePath(kVendorId, kProductId, Utf8ToUtf16(m_config.serialNumber), kUsbPrintInterfaceGuid);
}

// Notify is called only after m_mutex is released. BulkOut holds the hub mutex and takes m_mutex
// inside its predicate, so taking the hub mutex under m_mutex would reverse that order and could
// deadlock.
void SimPrinter::Notify() {
    // Under the hub mutex, so the change comes before any waiter's next look.
    std::lock_guard hub(WaitHubMutex());
    WakeWaitsOn(this);
}

void SimPrinter::Plug(std::u16string path) {
    {
        std::lock_guard lock(m_mutex);
        // A printer already in at that port stays as it is: its cable cannot
        // go in twice, and an install talking to it keeps its connection.
        if (m_plugged && m_path == path) return;
        // Moving to another port first unregisters the old one and drops the page in progress.
        if (m_plugged) UnplugLocked();
        m_path = std::move(path);
        m_plugged = true;
        // A new connection number makes every handle from the previous plugging answer
        // kPipeErrorGone.
        m_endpoint = std::make_shared<PrinterConnection>(shared_from_this(), ++m_connection);
        RegisterDeviceEndpoint(m_path, m_endpoint);
    }
    Notify();
}

// The caller holds m_mutex; a printer already unplugged is left as it is.
void SimPrinter::UnplugLocked() {
    if (!m_plugged) return;
    UnregisterDeviceEndpoint(m_path);
    m_plugged = false;
    m_endpoint.reset();
    // What was on its way is lost with the power.
    m_stream.DropPage();
}

void SimPrinter::Unplug() {
    {
        std::lock_guard lock(m_mutex);
        UnplugLocked();
    }
    Notify();
}

bool SimPrinter::Plugged() const {
    std::lock_guard lock(m_mutex);
    return m_plugged;
}

std::u16string SimPrinter::Path() const {
    std::lock_guard lock(m_mutex);
    return m_path;
}

std::shared_ptr<DeviceEndpoint> SimPrinter::Connection() const {
    std::lock_guard lock(m_mutex);
    return m_endpoint;
}

void SimPrinter::SetBusy(bool busy) {
    {
        std::lock_guard lock(m_mutex);
        m_busy = busy;
    }
    Notify();
}

// Only the change from no error to an error drops the page, so setting another flag while stopped
// leaves the stream alone. Clearing always drops, which also forgets a rejection, so the next data
// must begin with a record.
void SimPrinter::SetErrorLocked(uint16_t flags) {
    // An error stops the printer: the page it was taking is lost, and the
    // next data must start a page again.
    if (flags != 0 && m_errorFlags == 0) m_stream.DropPage();
    m_errorFlags = flags;
    if (flags == 0) m_stream.DropPage();
}

void SimPrinter::SetError(uint16_t flags) {
    {
        std::lock_guard lock(m_mutex);
        SetErrorLocked(flags);
    }
    Notify();
}

void SimPrinter::SetAux(bool aux) {
    {
        std::lock_guard lock(m_mutex);
        m_aux = aux;
    }
    Notify();
}

void SimPrinter::SetState(std::optional<uint8_t> state) {
    {
        std::lock_guard lock(m_mutex);
        m_stateOverride = state;
    }
    Notify();
}

void SimPrinter::SetPrintsRemaining(int prints) {
    std::lock_guard lock(m_mutex);
    m_printsRemaining = prints;
}

void SimPrinter::SetReminderOff(bool off) {
    std::lock_guard lock(m_mutex);
    m_reminderOff = off;
}

// Replaces the whole timeline: steps restart from the first, and timed steps count from now. Steps
// already due fire here, under the lock. The thread is started once and serves every later
// timeline.
void SimPrinter::SetTimeline(std::vector<TimelineStep> steps) {
    {
        std::lock_guard lock(m_mutex);
        m_steps = std::move(steps);
        m_nextStep = 0;
        m_stepClockMs = Now();
        ++m_timelineChanges;
        Advance();
        m_timelineChanged.notify_all();
        if (!m_timelineThread.joinable()) m_timelineThread = std::thread([this] { RunTimeline(); });
    }
    Notify();
}

// The caller holds m_mutex. Only an eAfterMs step next in line gives a due time, in absolute ms: a
// step clock of 1000 and a value of 250 make 1250.
std::optional<uint64_t> SimPrinter::NextTimedStepDue() const {
    if (m_nextStep >= m_steps.size() || m_steps[m_nextStep].when != TimelineStep::When::eAfterMs) return std::nullopt;
    return m_stepClockMs + m_steps[m_nextStep].value;
}

// Fires any due steps, then answers 1 when the timeline thread exists and the next step waits on
// the clock, and 0 otherwise.
size_t SimPrinter::ClockWaiters() {
    size_t waiters = 0;
    bool fired = false;
    {
        std::lock_guard lock(m_mutex);
        const size_t before = m_nextStep;
        Advance();
        fired = m_nextStep != before;
        waiters = m_timelineThread.joinable() && NextTimedStepDue() ? 1 : 0;
    }
    if (fired) Notify();
    return waiters;
}

// Fires due steps, then sleeps on the condition variable while no timed step is next. Otherwise it
// waits on the hub until the due time or until m_timelineChanges moves, then loops to fire the
// step.
void SimPrinter::RunTimeline() {
    for (;;) {
        std::optional<uint64_t> due;
        uint64_t changes = 0;
        {
            std::unique_lock lock(m_mutex);
            const size_t before = m_nextStep;
            Advance();
            if (m_nextStep != before) {
                // Notify is made without m_mutex, keeping the hub mutex ahead of the printer's in
                // lock order.
                lock.unlock();
                Notify();
                lock.lock();
            }
            // Only a timed step needs the clock; any other waits for the
            // transfer or the control that fires it.
            m_timelineChanged.wait(lock, [&] { return m_timelineStop || NextTimedStepDue(); });
            if (m_timelineStop) return;
            due = NextTimedStepDue();
            changes = m_timelineChanges;
        }
        // Taken only after m_mutex is released, for the same lock order.
        std::unique_lock hub(WaitHubMutex());
        const uint64_t now = Now();
        // A due time already past skips the wait, and the next pass fires the step. The wait is
        // capped below INFINITE, which would mean no timeout.
        if (*due > now)
            WaitOnHub(hub, static_cast<DWORD>(std::min<uint64_t>(*due - now, INFINITE - 1)), {this},
                      [&] { return m_timelineChanges != changes; });
    }
}

// The steps not yet fired.
size_t SimPrinter::StepsLeft() const {
    std::lock_guard lock(m_mutex);
    return m_steps.size() - m_nextStep;
}

// Runs under m_mutex from Advance, which notifies the condition variable; hub waiters learn of the
// change from whoever called Advance.
void SimPrinter::Apply(const TimelineStep& step) {
    using A = TimelineStep::Action;
    switch (step.action) {
    case A::eBusy: m_busy = true; break;
    case A::eIdle: m_busy = false; break;
    case A::eError: SetErrorLocked(static_cast<uint16_t>(step.arg)); break;
    case A::eClearError: SetErrorLocked(0); break;
    case A::eAux: m_aux = step.arg != 0; break;
    case A::eUnplug: UnplugLocked(); break;
    // Plugs back at the last path only when unplugged and a path was ever set, with a new
    // connection number as Plug gives.
    case A::ePlug:
        if (!m_plugged && !m_path.empty()) {
            m_plugged = true;
            m_endpoint = std::make_shared<PrinterConnection>(shared_from_this(), ++m_connection);
            RegisterDeviceEndpoint(m_path, m_endpoint);
        }
        break;
    case A::eState: m_stateOverride = static_cast<uint8_t>(step.arg); break;
    // Back to the state OwnState works out.
    case A::eOwnState: m_stateOverride.reset(); break;
    case A::ePrintsRemaining: m_printsRemaining = static_cast<int>(step.arg); break;
    }
}

// The caller holds m_mutex. A data error that stands alone clears itself once dataErrorHoldMs have
// passed since the last transfer attempt; set together with other flags, it stays.
void SimPrinter::Advance() {
    const uint64_t now = Now();
    if (m_errorFlags == Flags::kDataError && now - m_lastDataMs >= m_config.dataErrorHoldMs) SetErrorLocked(0);
    // Fires consecutive due steps in order and stops at the first that is not due. Each fired step
    // restarts the step clock, so eAfterMs counts from the step before: steps of 100 ms and 50 ms
    // set at time 0, with a call at 300, fire the first and make the second due at 350.
    while (m_nextStep < m_steps.size()) {
        const TimelineStep& s = m_steps[m_nextStep];
        bool due = false;
        switch (s.when) {
        case TimelineStep::When::eNow: due = true; break;
        case TimelineStep::When::eAfterMs: due = now >= m_stepClockMs + s.value; break;
        // eAtByte and eAfterPages compare against totals over the printer's whole life: every byte
        // taken and every complete page received.
        case TimelineStep::When::eAtByte: due = m_bytesTaken >= s.value; break;
        case TimelineStep::When::eAfterPages: due = PagesCompleteLocked() >= s.value; break;
        }
        if (!due) break;
        ++m_nextStep;
        m_stepClockMs = now;
        ++m_timelineChanges;
        Apply(s);
        m_timelineChanged.notify_all();
    }
}

// Cut-short pages do not count.
size_t SimPrinter::PagesCompleteLocked() const {
    return static_cast<size_t>(
        std::count_if(m_stream.pages().begin(), m_stream.pages().end(), [](const auto& p) { return p.complete(); }));
}

// The byte count of the next step when it is an eAtByte one, else no limit. BulkOut stops feeding
// at exactly the byte where the step fires.
uint64_t SimPrinter::ByteLimit() const {
    if (m_nextStep < m_steps.size() && m_steps[m_nextStep].when == TimelineStep::When::eAtByte)
        return m_steps[m_nextStep].value;
    return UINT64_MAX;
}

// Data is fed only while the printer is plugged in, not busy and without an error.
bool SimPrinter::Accepting() const { return m_plugged && !m_busy && m_errorFlags == 0; }


// An error wins over busy, and busy over printing; a page partly received, or a print time still
// running, reads as printing.
uint8_t SimPrinter::OwnState() const {
    if (m_errorFlags) return State::kStopped;
    if (m_busy) return State::kBusy;
    if (m_stream.pageInProgress() || Now() < m_printingUntilMs) return State::kPrinting;
    return State::kReady;
}

bool SimPrinter::Live(uint64_t connection) const { return m_plugged && connection == m_connection; }

DWORD SimPrinter::Open(uint64_t connection, DWORD access) {
    std::lock_guard lock(m_mutex);
    // The printing class driver admits any number of handles: the spooler's
    // port keeps one open for the jobs while programs send the printer
    // control requests (vendor commands) through their own.
    (void)access;
    return Live(connection) ? ERROR_SUCCESS : kPipeErrorGone;
}

void SimPrinter::Close(uint64_t, DWORD) {}

// The work runs inside the hub predicate, which WaitOnHub evaluates again on each Notify for this
// printer until it answers true or timeoutMs passes. Each run feeds what the printer accepts then,
// so a busy printer holds the transfer until it is idle. put reports the bytes taken on every
// outcome.
DWORD SimPrinter::BulkOut(uint64_t connection, const uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& put) {
    put = 0;
    DWORD result = ERROR_SUCCESS;
    {
        std::unique_lock hub(WaitHubMutex());
        const bool finished = WaitOnHub(hub, timeoutMs, {this}, [&] {
            std::lock_guard lock(m_mutex);
            Advance();
            if (!Live(connection)) {
                result = kPipeErrorGone;
                return true;
            }
            // Stamped on every attempt, stalled ones included, so the data-error hold runs from
            // the host's last try.
            m_lastDataMs = Now();
            // A printer stopped by an error stalls its pipe: a transfer on
            // its way ends with what was taken, and none goes on until the
            // error clears, so nothing but the page's start can follow.
            if (m_errorFlags) {
                result = kPipeErrorStalled;
                return true;
            }
            while (put < size && Accepting()) {
                const uint64_t limit = ByteLimit();
                // At the byte limit the eAtByte step is due. Advance fires it and the loop checks
                // Accepting again, since the step may stop the printer.
                if (m_bytesTaken >= limit) {
                    Advance();
                    continue;
                }
                // With a limit of 1000, 990 bytes taken and 100 left to send, only 10 bytes are
                // fed now.
                const DWORD n = static_cast<DWORD>(std::min<uint64_t>(size - put, limit - m_bytesTaken));
                // Feed takes fewer than n bytes only when it refuses a record.
                const size_t taken = m_stream.Feed(std::span(data + put, n));
                put += static_cast<DWORD>(taken);
                m_bytesTaken += taken;
                const size_t seen = m_stream.pages().size();
                // Each page newly ended is looked at once. Only complete pages use up a print
                // (never below 0) and extend the printing window.
                for (; m_pagesSeen < seen; ++m_pagesSeen) {
                    if (!m_stream.pages()[m_pagesSeen].complete()) continue;
                    if (m_printsRemaining > 0) --m_printsRemaining;
                    if (m_config.printMsPerPage) m_printingUntilMs = Now() + m_config.printMsPerPage;
                }
                // A refused record drops the page and keeps the reason in m_rejections. The data
                // error then stops the printer, which stalls this and later transfers until the
                // error clears.
                if (m_stream.rejected()) {
                    m_rejections.push_back(*m_stream.rejection());
                    m_stream.DropPage();
                    SetErrorLocked(Flags::kDataError);
                    result = kPipeErrorStalled;
                    return true;
                }
                Advance();
            }
            if (m_errorFlags) {
                result = kPipeErrorStalled;
                return true;
            }
            // A step fired in the loop may have unplugged the printer.
            if (!Live(connection)) {
                result = kPipeErrorGone;
                return true;
            }
            // Otherwise the predicate waits for the next Notify with the rest still to send.
            return put == size;
        });
        // A timeout leaves the bytes already taken in put.
        if (!finished && result == ERROR_SUCCESS) result = kPipeErrorTimeout;
    }
    // Only the bytes taken are appended to the received file, and outside both locks.
    if (put && !m_config.receivedFile.empty()) {
        std::ofstream received(m_config.receivedFile, std::ios::binary | std::ios::app);
        received.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(put));
    }
    Notify();
    return result;
}

// Answers at once, whatever the timeout. Each read is counted and gets a fresh 12-byte status
// packet, with the override state when one is set.
DWORD SimPrinter::BulkIn(uint64_t connection, uint8_t* data, DWORD size, DWORD, DWORD& got) {
    got = 0;
    std::array<uint8_t, 12> packet;
    {
        std::lock_guard lock(m_mutex);
        Advance();
        if (!Live(connection)) return kPipeErrorGone;
        ++m_statusReads;
        const uint8_t state = m_stateOverride ? *m_stateOverride : OwnState();
        packet = EncodeStatusPacket(state, m_errorFlags, m_aux);
    }
    Notify();
    // A buffer under 12 bytes gets nothing, though the read was counted.
    if (size < packet.size()) return kPipeErrorOverflow;
    std::memcpy(data, packet.data(), packet.size());
    got = static_cast<DWORD>(packet.size());
    return ERROR_SUCCESS;
}

DWORD SimPrinter::Control(uint64_t connection, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                          DWORD& returned) {
    returned = 0;
    std::string id;
    {
        std::lock_guard lock(m_mutex);
        Advance();
        if (!Live(connection)) return kPipeErrorGone;
        // A vendor SET request is answered under the lock, with no Notify.
        if (code == IOCTL_USBPRINT_VENDOR_SET_COMMAND) return VendorSetLocked(in, inSize);
        if (code != IOCTL_USBPRINT_GET_1284_ID) return ERROR_INVALID_FUNCTION;
        ++m_deviceIdReads;
        id = DeviceIdLocked();
    }
    Notify();
    // The two-byte prefix, high byte first, counts itself. A 40-byte ID gives 42, sent as 0x00,
    // 0x2A; the total is capped at kMaxDeviceIdBytes.
    const size_t total = std::min(id.size() + 2, kMaxDeviceIdBytes);
    if (!out || outSize < 2) return ERROR_INSUFFICIENT_BUFFER;
    auto* bytes = static_cast<uint8_t*>(out);
    bytes[0] = static_cast<uint8_t>(total >> 8);
    bytes[1] = static_cast<uint8_t>(total);
    // A short buffer gets what fits, as a control transfer does.
    const size_t n = std::min<size_t>(total, outSize);
    // With outSize 10 and a total of 42, n is 10: the prefix and the ID's first 8 bytes are
    // copied, and 10 is returned.
    std::memcpy(bytes + 2, id.data(), n - 2);
    returned = static_cast<DWORD>(n);
    return ERROR_SUCCESS;
}

DWORD SimPrinter::VendorSetLocked(const void* in, DWORD inSize) {
    if (!in && inSize) return ERROR_INVALID_PARAMETER;
    // A null input of size 0 reads as an empty request.
    const auto request = ReadUsbVendorSetRequest(std::span(static_cast<const uint8_t*>(in), in ? inSize : 0));
    // A request that cannot be read is an invalid parameter; one that is read but not decoded is
    // stalled.
    if (!request) return ERROR_INVALID_PARAMETER;
    const auto command = DecodeVendorRequest(*request);
    // The printer stalls a request it does not take.
    if (!command) return kPipeErrorStalled;
    // For a phone list, the file is written first, with the count the list will have; a nonzero
    // error_code returns before list or count change. The reminder flag lives only in this object
    // and is not written to the memory file.
    switch (command->kind) {
    case VendorRequest::Kind::ePhoneList:
        // Kept before it counts as stored: a list the memory cannot take is
        // refused and the printer keeps what it had.
        if (!m_config.memoryFile.empty() &&
            SavePrinterMemory(m_config.memoryFile, {command->phoneList, m_phoneListsStored + 1}))
            return kPipeErrorStalled;
        m_phoneList = command->phoneList;
        ++m_phoneListsStored;
        break;
    case VendorRequest::Kind::eReminderFlag: m_reminderOff = command->reminderOff; break;
    }
    return ERROR_SUCCESS;
}

// The IEEE 1284 ID, as key:value pairs each ended by ';'. Prints remaining, busy and the reminder
// flag are read at each call, so a host reading the ID again sees them change.
std::string SimPrinter::DeviceIdLocked() const {
    return "MFG:" + m_config.manufacturer + ";MDL:" + m_config.model + ";CMD:VPP;CLS:PRINTER;DES:" +
           m_config.manufacturer + " " + m_config.model + ";VER:" + m_config.firmware + ";PHD:" +
           m_config.printHead + ";CCP:" + std::to_string(m_config.ribbonCode) + ";PUR:" +
           std::to_string(m_printsRemaining) + ";PRB:" + (m_busy ? "1" : "0") + ";SER:" + m_config.serialNumber +
           ";SLC:" + (m_reminderOff ? "1" : "0") + ";";
}

// Each accessor below takes m_mutex and returns a copy, so callers may use the result while
// transfers go on.
std::vector<ReceivedPage> SimPrinter::Pages() const {
    std::lock_guard lock(m_mutex);
    return m_stream.pages();
}

size_t SimPrinter::PagesComplete() const {
    std::lock_guard lock(m_mutex);
    return PagesCompleteLocked();
}

int SimPrinter::Documents() const {
    std::lock_guard lock(m_mutex);
    return m_stream.documentsEnded();
}

int SimPrinter::PagesDropped() const {
    std::lock_guard lock(m_mutex);
    return m_stream.pagesDropped();
}

std::vector<std::string> SimPrinter::Rejections() const {
    std::lock_guard lock(m_mutex);
    return m_rejections;
}

uint64_t SimPrinter::BytesTaken() const {
    std::lock_guard lock(m_mutex);
    return m_bytesTaken;
}

std::string SimPrinter::DeviceId() const {
    std::lock_guard lock(m_mutex);
    return DeviceIdLocked();
}

// The packet BulkIn would send now, without firing steps or counting a read.
std::array<uint8_t, 12> SimPrinter::StatusPacket() const {
    std::lock_guard lock(m_mutex);
    return EncodeStatusPacket(m_stateOverride ? *m_stateOverride : OwnState(), m_errorFlags, m_aux);
}

uint16_t SimPrinter::ErrorFlags() const {
    std::lock_guard lock(m_mutex);
    return m_errorFlags;
}

bool SimPrinter::Busy() const {
    std::lock_guard lock(m_mutex);
    return m_busy;
}

uint64_t SimPrinter::StatusReads() const {
    std::lock_guard lock(m_mutex);
    return m_statusReads;
}

uint64_t SimPrinter::DeviceIdReads() const {
    std::lock_guard lock(m_mutex);
    return m_deviceIdReads;
}

std::vector<std::string> SimPrinter::PhoneList() const {
    std::lock_guard lock(m_mutex);
    return m_phoneList;
}

uint32_t SimPrinter::PhoneListsStored() const {
    std::lock_guard lock(m_mutex);
    return m_phoneListsStored;
}

}  // namespace Printer
