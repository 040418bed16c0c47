// Turns on the process's colour filter.
#include "Windows/RenderPlugin/FilterTurn.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "Windows/RenderPlugin/PluginPdev.h"

namespace {

// What the filter holds. Turns whose table the filter holds share the lock
// and correct rows side by side; a turn that needs another table takes it
// alone, loads the table and keeps it alone for the rest of the turn.
struct SharedFilter {
    std::shared_mutex mutex;
    // The filter and the table path of the last load; a filter of a
    // library loaded afresh may reuse an old address, so this is forgotten
    // once no PDEV keeps the library.
    const ColorFilter* filter = nullptr;
    std::string tablePath;
    unsigned users = 0;
    std::atomic<uint64_t> turns{0};
    std::atomic<uint64_t> tableLoads{0};
};

SharedFilter& Shared() {
    static SharedFilter shared;
    return shared;
}

// The lock is held, shared at least.
bool HoldsOwnTable(const SharedFilter& shared, const PluginPdev& pdev) {
    return shared.filter == pdev.filter && shared.tablePath == pdev.tablePath;
}

// The PDEV's table into the filter unless it is there; the lock is held
// alone.
void LoadOwnTable(SharedFilter& shared, PluginPdev& pdev) {
    if (HoldsOwnTable(shared, pdev)) return;
    pdev.filter->LoadData(pdev.tablePath.c_str(), static_cast<unsigned>(pdev.tablePath.size()));
    shared.filter = pdev.filter;
    shared.tablePath = pdev.tablePath;
    ++shared.tableLoads;
}

}  // namespace

void JoinFilter(PluginPdev& pdev) {
    if (!pdev.filter) return;
    SharedFilter& shared = Shared();
    std::lock_guard lock(shared.mutex);
    ++shared.users;
    LoadOwnTable(shared, pdev);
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
    ++shared.turns;
    shared.mutex.lock_shared();
    if (HoldsOwnTable(shared, pdev)) {
        m_hold = Hold::eShared;
        return;
    }
    shared.mutex.unlock_shared();
    shared.mutex.lock();
    m_hold = Hold::eAlone;
    LoadOwnTable(shared, pdev);
}

FilterTurn::~FilterTurn() {
    if (m_hold == Hold::eShared) Shared().mutex.unlock_shared();
    if (m_hold == Hold::eAlone) Shared().mutex.unlock();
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
    const SharedFilter& shared = Shared();
    return {shared.turns.load(), shared.tableLoads.load()};
}
