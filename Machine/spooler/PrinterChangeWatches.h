// The change notifications of the spooler's clients: each watch looks at
// one printer or at the whole print server, collects the changes its filter
// names until its owner takes them, and wakes the owner's waiting request
// (that request alone: every client keeps a wait outstanding per watch).
// Thread-safe; it calls nothing outside itself, so the service may post to
// it while holding its own lock.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/spooler/ChangeProtocol.h"
#include "Platform/spooler/SpoolerProtocol.h"

class PrinterChangeWatches {
public:
    // Ends every wait and returns once none is left inside.
    ~PrinterChangeWatches();

    // `printer` is the printer's folded name, or none for the print server,
    // whose watches see every printer.
    DWORD Add(uint64_t session, std::optional<std::u16string> printer, DWORD filter, std::vector<uint16_t> fields,
              uint64_t& watch);
    // Blocks until the watch has changes (ERROR_SUCCESS), or is closed or
    // unknown (ERROR_INVALID_HANDLE), or its session's waits are cancelled
    // or the service stops (ERROR_OPERATION_ABORTED).
    DWORD Wait(uint64_t session, uint64_t watch);
    // The changes since the last take; the watch starts collecting afresh.
    DWORD Take(uint64_t session, uint64_t watch, FindNextChangeReply& reply);
    DWORD Close(uint64_t session, uint64_t watch);
    // The watches open now, and those of them on the print server.
    size_t Count();
    size_t CountOnServer();

    // The session's connection is closing: its waits return, and so does
    // every wait of it that comes later.
    void CancelWaits(uint64_t session);
    // The session is gone: its watches are dropped.
    void CloseSession(uint64_t session);

    // Something happened to `printer` (its folded name and its record, as it
    // is now or, for a deletion, as it was).
    void Post(const std::u16string& folded, const PrinterRecord& printer, DWORD change);

private:
    struct PrinterGroup {
        std::u16string folded;
        std::vector<ChangeEntry> entries;
    };
    struct Watch {
        uint64_t session = 0;
        std::optional<std::u16string> printer;
        DWORD filter = 0;
        std::vector<uint16_t> fields;
        DWORD change = 0;
        DWORD flags = 0;
        std::vector<PrinterGroup> groups;
    };

    // A request inside Wait, on its stack.
    struct Waiting {
        uint64_t session;
        uint64_t watch;
        std::condition_variable wake;
    };

    Watch* Find(uint64_t session, uint64_t watch);
    // Wakes the waits for which `concerned` (session, watch) holds; m_mutex held.
    template <class Pred>
    void WakeLocked(Pred concerned);

    std::mutex m_mutex;
    std::map<uint64_t, Watch> m_watches;
    std::set<uint64_t> m_cancelled;   // sessions whose connection is closing
    uint64_t m_next = 1;
    bool m_stopping = false;
    std::vector<Waiting*> m_waits;    // the destructor lets them out first
    std::condition_variable m_drained;  // the last wait left while stopping
};

// The entries of one printer for the given fields; fields the spooler does
// not keep are left out.
std::vector<ChangeEntry> PrinterChangeEntries(const PrinterRecord& printer, const std::vector<uint16_t>& fields);
