// Watches, their pending changes and the waits on them.
#include "Machine/spooler/PrinterChangeWatches.h"

#include <algorithm>
#include <cstring>

#include "Platform/base/WinError.h"
#include "Platform/spooler/WinspoolNotify.h"

namespace {

// Makes a data entry holding the text as UTF-16 with a terminating zero: the buffer is one
// char16_t longer than the text and zero-filled, so "abc" gives 8 bytes whose last two are 0.
ChangeEntry TextEntry(uint16_t field, const std::u16string& text) {
    ChangeEntry e;
    e.type = PRINTER_NOTIFY_TYPE;
    e.field = field;
    e.isData = true;
    e.data.resize((text.size() + 1) * sizeof(char16_t), 0);
    std::memcpy(e.data.data(), text.data(), text.size() * sizeof(char16_t));
    return e;
}

ChangeEntry NumberEntry(uint16_t field, DWORD value) {
    ChangeEntry e;
    e.type = PRINTER_NOTIFY_TYPE;
    e.field = field;
    // A number field carries its value in the first slot of numbers and no data bytes.
    e.numbers[0] = value;
    return e;
}

// Maps one notify field to its entry built from the record; a field not listed here gives nullopt,
// and PrinterChangeEntries drops it.
std::optional<ChangeEntry> Entry(const PrinterRecord& p, uint16_t field) {
    switch (field) {
    case PRINTER_NOTIFY_FIELD_PRINTER_NAME: return TextEntry(field, p.name);
    case PRINTER_NOTIFY_FIELD_SHARE_NAME: return TextEntry(field, p.shareName);
    case PRINTER_NOTIFY_FIELD_PORT_NAME: return TextEntry(field, p.portName);
    case PRINTER_NOTIFY_FIELD_DRIVER_NAME: return TextEntry(field, p.driverName);
    case PRINTER_NOTIFY_FIELD_COMMENT: return TextEntry(field, p.comment);
    case PRINTER_NOTIFY_FIELD_LOCATION: return TextEntry(field, p.location);
    case PRINTER_NOTIFY_FIELD_SEPFILE: return TextEntry(field, p.sepFile);
    case PRINTER_NOTIFY_FIELD_PRINT_PROCESSOR: return TextEntry(field, p.printProcessor);
    case PRINTER_NOTIFY_FIELD_PARAMETERS: return TextEntry(field, p.parameters);
    case PRINTER_NOTIFY_FIELD_DATATYPE: return TextEntry(field, p.datatype);
    case PRINTER_NOTIFY_FIELD_DEVMODE: {
        ChangeEntry e;
        e.type = PRINTER_NOTIFY_TYPE;
        e.field = field;
        e.isData = true;
        // The DEVMODE goes out as the record's raw bytes, with no terminator added.
        e.data = p.devMode;
        return e;
    }
    case PRINTER_NOTIFY_FIELD_ATTRIBUTES: return NumberEntry(field, p.attributes);
    case PRINTER_NOTIFY_FIELD_PRIORITY: return NumberEntry(field, p.priority);
    case PRINTER_NOTIFY_FIELD_DEFAULT_PRIORITY: return NumberEntry(field, p.defaultPriority);
    case PRINTER_NOTIFY_FIELD_START_TIME: return NumberEntry(field, p.startTime);
    case PRINTER_NOTIFY_FIELD_UNTIL_TIME: return NumberEntry(field, p.untilTime);
    case PRINTER_NOTIFY_FIELD_STATUS: return NumberEntry(field, p.status);
    case PRINTER_NOTIFY_FIELD_CJOBS: return NumberEntry(field, p.jobs);
    case PRINTER_NOTIFY_FIELD_AVERAGE_PPM: return NumberEntry(field, p.averagePpm);
    default: return std::nullopt;
    }
}

}  // namespace

// Keeps the order of `fields`, and a field asked for twice yields two entries.
std::vector<ChangeEntry> PrinterChangeEntries(const PrinterRecord& printer, const std::vector<uint16_t>& fields) {
    std::vector<ChangeEntry> entries;
    for (uint16_t f : fields)
        if (auto e = Entry(printer, f)) entries.push_back(std::move(*e));
    return entries;
}

// Waiting objects live on the stacks of the threads inside Wait and use this object's mutex, so
// the destructor sets the stop mark, wakes them all and blocks on m_drained until the last one has
// taken itself out of m_waits.
PrinterChangeWatches::~PrinterChangeWatches() {
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    WakeLocked([](uint64_t, uint64_t) { return true; });
    m_drained.wait(lock, [&] { return m_waits.empty(); });
}

// Only notifies; each woken Wait rechecks its own state under m_mutex, so a wait woken with
// nothing to report goes back to sleep.
template <class Pred>
void PrinterChangeWatches::WakeLocked(Pred concerned) {
    for (Waiting* w : m_waits)
        if (concerned(w->session, w->watch)) w->wake.notify_one();
}

// Ids come from one counter across sessions, so the map is keyed by id alone and the owner is
// checked after the lookup.
PrinterChangeWatches::Watch* PrinterChangeWatches::Find(uint64_t session, uint64_t watch) {
    auto it = m_watches.find(watch);
    // Another session's watch is as unknown as a made-up one.
    if (it == m_watches.end() || it->second.session != session) return nullptr;
    return &it->second;
}

DWORD PrinterChangeWatches::Add(uint64_t session, std::optional<std::u16string> printer, DWORD filter,
                                std::vector<uint16_t> fields, uint64_t& watch) {
    // Zero is never a real id, since m_next starts at 1 and only grows, so the caller can tell a
    // failure.
    watch = 0;
    // A watch with neither filter bits nor fields could never report anything.
    if (filter == 0 && fields.empty()) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(m_mutex);
    // Counts the session's watches by scanning every watch; once a session holds
    // kMaxWatchesPerSession, a new one is refused.
    const auto held = std::count_if(m_watches.begin(), m_watches.end(),
                                    [&](const auto& w) { return w.second.session == session; });
    if (static_cast<size_t>(held) >= kMaxWatchesPerSession) return ERROR_NOT_ENOUGH_MEMORY;
    watch = m_next++;
    m_watches[watch] = Watch{session, std::move(printer), filter, std::move(fields), 0, 0, {}};
    return ERROR_SUCCESS;
}

DWORD PrinterChangeWatches::Wait(uint64_t session, uint64_t watch) {
    std::unique_lock lock(m_mutex);
    // Registered under the lock before the first check, so a Post, Close or cancel that comes
    // later reaches this wait's condition variable and is not missed.
    Waiting self{session, watch, {}};
    m_waits.push_back(&self);
    DWORD result = ERROR_SUCCESS;
    for (;;) {
        Watch* w = Find(session, watch);
        // Stopping and cancellation are checked first, so a wait on an unknown watch in a
        // cancelled session answers ERROR_OPERATION_ABORTED, not ERROR_INVALID_HANDLE.
        if (m_stopping || m_cancelled.contains(session)) {
            result = ERROR_OPERATION_ABORTED;
        } else if (!w) {
            result = ERROR_INVALID_HANDLE;
        } else if (w->change == 0) {
            // The loop rechecks after every wake, spurious ones included; pending changes end the
            // wait without being taken, so a second Wait before Take returns at once.
            self.wake.wait(lock);
            continue;
        }
        break;
    }
    m_waits.erase(std::find(m_waits.begin(), m_waits.end(), &self));
    // The last waiter to leave while stopping lets the destructor go on.
    if (m_stopping && m_waits.empty()) m_drained.notify_all();
    return result;
}

DWORD PrinterChangeWatches::Take(uint64_t session, uint64_t watch, FindNextChangeReply& reply) {
    std::lock_guard lock(m_mutex);
    Watch* w = Find(session, watch);
    if (!w) return ERROR_INVALID_HANDLE;
    // Entries move out of the groups in the order their printers first changed since the last
    // take; change bits, flags and groups then reset, DISCARDED included.
    reply.change = w->change;
    reply.flags = w->flags;
    reply.entries.clear();
    for (auto& g : w->groups)
        for (auto& e : g.entries) reply.entries.push_back(std::move(e));
    w->change = 0;
    w->flags = 0;
    w->groups.clear();
    return ERROR_SUCCESS;
}

DWORD PrinterChangeWatches::Close(uint64_t session, uint64_t watch) {
    std::lock_guard lock(m_mutex);
    if (!Find(session, watch)) return ERROR_INVALID_HANDLE;
    m_watches.erase(watch);
    // Waits on the closed id wake, find it gone and answer ERROR_INVALID_HANDLE.
    WakeLocked([&](uint64_t, uint64_t w) { return w == watch; });
    return ERROR_SUCCESS;
}

void PrinterChangeWatches::CancelWaits(uint64_t session) {
    std::lock_guard lock(m_mutex);
    // The mark stays until CloseSession, so any Wait the session starts later returns
    // ERROR_OPERATION_ABORTED at once.
    m_cancelled.insert(session);
    WakeLocked([&](uint64_t s, uint64_t) { return s == session; });
}

void PrinterChangeWatches::CloseSession(uint64_t session) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_watches, [&](const auto& w) { return w.second.session == session; });
    // Dropping the mark keeps m_cancelled from holding ended sessions; waits still inside find
    // their watches gone.
    m_cancelled.erase(session);
    WakeLocked([&](uint64_t s, uint64_t) { return s == session; });
}

void PrinterChangeWatches::Post(const std::u16string& folded, const PrinterRecord& printer, DWORD change) {
    std::lock_guard lock(m_mutex);
    for (auto& [id, w] : m_watches) {
        // A server watch (no printer) sees every printer; a printer watch sees only the one whose
        // folded name matches.
        if (w.printer && *w.printer != folded) continue;
        // Only the bits the filter names count: a change of 0x3 on a filter of 0x2 records 0x2,
        // and a change with no bit in the filter neither records nor wakes.
        const DWORD bits = change & w.filter;
        if (bits == 0) continue;
        w.change |= bits;
        WakeLocked([&, watch = id](uint64_t, uint64_t waited) { return waited == watch; });
        // A watch without fields collects only the change bits.
        if (w.fields.empty()) continue;
        // One group per printer: a later change of the same printer
        // brings its group up to date where it stands.
        auto g = std::find_if(w.groups.begin(), w.groups.end(), [&](const auto& x) { return x.folded == folded; });
        if (g != w.groups.end()) {
            g->entries = PrinterChangeEntries(printer, w.fields);
        } else if (w.groups.size() < kMaxPendingPrinters) {
            w.groups.push_back(PrinterGroup{folded, PrinterChangeEntries(printer, w.fields)});
        } else {
            w.flags |= PRINTER_NOTIFY_INFO_DISCARDED;
        }
    }
}

size_t PrinterChangeWatches::Count() {
    std::lock_guard lock(m_mutex);
    return m_watches.size();
}

// Server watches are those added without a printer name.
size_t PrinterChangeWatches::CountOnServer() {
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(
        std::count_if(m_watches.begin(), m_watches.end(), [](const auto& w) { return !w.second.printer; }));
}
