// Turns on the process's colour filter.
#include "Windows/RenderPlugin/FilterTurn.h"

#include <condition_variable>
#include <mutex>
#include <string>

#include "Windows/RenderPlugin/PluginPdev.h"

namespace {

// What the filter holds and who uses it. Turns whose table the filter holds
// share it and correct rows side by side; a turn that needs another table
// waits until nobody uses the filter, loads its table and keeps the filter
// alone for the rest of the turn. A turn waiting for the filter alone is not
// overtaken by turns that would share it: two jobs of different tables then
// take turns band by band, each drawing its next band while the other one
// corrects rows, instead of one job running on and the other standing still.
struct SharedFilter {
    std::mutex mutex;
    std::condition_variable released;
    // The filter and the table path of the last load; a filter of a
    // library loaded afresh may reuse an old address, so this is forgotten
    // once no PDEV keeps the library.
    const ColorFilter* filter = nullptr;
    std::string tablePath;
    unsigned users = 0;
    unsigned sharing = 0;  // turns using the filter side by side
    bool alone = false;    // a turn (or a join) has the filter alone
    // Turns wait to have it alone in the order they came: each draws the
    // next ticket and goes when its ticket is served.
    uint64_t nextTicket = 0;
    uint64_t servedTicket = 0;
    uint64_t turns = 0;
    uint64_t tableLoads = 0;
};

SharedFilter& Shared() {
    static SharedFilter shared;
    return shared;
}

// The mutex is held.
bool HoldsOwnTable(const SharedFilter& shared, const PluginPdev& pdev) {
    return shared.filter == pdev.filter && shared.tablePath == pdev.tablePath;
}

// The mutex is held.
unsigned WaitingAlone(const SharedFilter& shared) {
    return static_cast<unsigned>(shared.nextTicket - shared.servedTicket);
}

// Waits until nobody uses the filter and the turns that came before are
// done, and takes it alone, then puts the
// PDEV's table into it unless it is there. The table is read with the mutex
// let go; having the filter alone keeps everybody else out meanwhile.
void TakeAloneWithOwnTable(SharedFilter& shared, PluginPdev& pdev, std::unique_lock<std::mutex>& lock) {
    const uint64_t ticket = shared.nextTicket++;
    shared.released.wait(lock, [&shared, ticket] {
        return !shared.alone && shared.sharing == 0 && shared.servedTicket == ticket;
    });
    ++shared.servedTicket;
    shared.alone = true;
    if (HoldsOwnTable(shared, pdev)) return;
    lock.unlock();
    pdev.filter->LoadData(pdev.tablePath.c_str(), static_cast<unsigned>(pdev.tablePath.size()));
    lock.lock();
    shared.filter = pdev.filter;
    shared.tablePath = pdev.tablePath;
    ++shared.tableLoads;
}

// The mutex is held.
void GiveBackAlone(SharedFilter& shared) {
    shared.alone = false;
    shared.released.notify_all();
}

}  // namespace

void JoinFilter(PluginPdev& pdev) {
    if (!pdev.filter) return;
    SharedFilter& shared = Shared();
    std::unique_lock lock(shared.mutex);
    ++shared.users;
    TakeAloneWithOwnTable(shared, pdev, lock);
    GiveBackAlone(shared);
}

void LeaveFilter(PluginPdev& pdev) {
    if (!pdev.filter) return;
    SharedFilter& shared = Shared();
    std::lock_guard lock(shared.mutex);
    if (shared.users > 0 && --shared.users == 0) {
        shared.filter = nullptr;
        shared.tablePath.clear();
    }
}

FilterTurn::FilterTurn(PluginPdev& pdev) : m_pdev(pdev) {
    if (!pdev.filter) return;
    SharedFilter& shared = Shared();
    std::unique_lock lock(shared.mutex);
    ++shared.turns;
    if (HoldsOwnTable(shared, pdev) && !shared.alone && WaitingAlone(shared) == 0) {
        ++shared.sharing;
        m_hold = Hold::eShared;
        return;
    }
    TakeAloneWithOwnTable(shared, pdev, lock);
    m_hold = Hold::eAlone;
}

FilterTurn::~FilterTurn() {
    if (m_hold == Hold::eNone) return;
    SharedFilter& shared = Shared();
    std::lock_guard lock(shared.mutex);
    if (m_hold == Hold::eAlone) {
        GiveBackAlone(shared);
    } else if (--shared.sharing == 0) {
        shared.released.notify_all();
    }
}

bool FilterTurn::Apply(uint8_t* pixels, unsigned byteCount) {
    return m_hold != Hold::eNone && m_pdev.filter->Apply(pixels, byteCount, 24);
}

void BandTurn::Close() {
    m_turn.reset();
    m_open = false;
}

bool BandTurn::Apply(PluginPdev& pdev, uint8_t* pixels, unsigned byteCount) {
    if (!m_open) {
        FilterTurn turn(pdev);
        return turn.Apply(pixels, byteCount);
    }
    if (!m_turn) m_turn.emplace(pdev);
    return m_turn->Apply(pixels, byteCount);
}

FilterTurnCounts GetFilterTurnCounts() {
    SharedFilter& shared = Shared();
    std::lock_guard lock(shared.mutex);
    return {shared.turns, shared.tableLoads, WaitingAlone(shared)};
}
