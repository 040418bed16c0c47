// The injectable clock.
#include "Platform/base/Clock.h"

#include <algorithm>
#include <atomic>

#include "Platform/base/WaitHub.h"

namespace {

SystemClock& TheSystemClock() {
    // A function-local static is built on first use, so no other static's initialisation can reach
    // it before it exists.
    static SystemClock clock;
    return clock;
}

std::atomic<Clock*> g_clock{nullptr};

// Captured during static initialisation; steady_clock can't go back, so NowMs never decreases.
const auto kProcessStart = std::chrono::steady_clock::now();

}  // namespace

uint64_t SystemClock::NowMs() {
    using namespace std::chrono;
    // Start well above zero so that "now minus an interval" never underflows.
    return 1'000'000 + static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - kProcessStart).count());
}

void SystemClock::WaitUntil(std::unique_lock<std::mutex>& hubLock, HubWaiter& waiter, uint64_t deadlineMs) {
    // A wait with no deadline has nothing on this clock to recheck, so it is not listed for a
    // change of clocks.
    if (deadlineMs == UINT64_MAX) {
        waiter.Sleep(hubLock);
        return;
    }
    const uint64_t now = NowMs();
    // A deadline already passed returns at once; the caller's loop sees the time.
    if (deadlineMs <= now) return;
    // Listed so that a change of clocks wakes it: its deadline is on this clock.
    m_timedSleepers.push_back(&waiter);
    // For a deadline of 1,000,500 read at 1,000,200, the real wait is 300 ms.
    waiter.SleepUntil(hubLock, std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs - now));
    m_timedSleepers.erase(std::find(m_timedSleepers.begin(), m_timedSleepers.end(), &waiter));
}

void SystemClock::WakeSleepers() {
    for (HubWaiter* w : m_timedSleepers) w->Wake();
}

ManualClock::ManualClock(uint64_t startMs) : m_now(startMs) {}

uint64_t ManualClock::NowMs() { return m_now.load(); }

size_t ManualClock::CountedLocked() const {
    return static_cast<size_t>(std::count_if(m_sleepers.begin(), m_sleepers.end(), [](const Sleeper* s) { return s->counted; }));
}

void ManualClock::WaitUntil(std::unique_lock<std::mutex>& hubLock, HubWaiter& waiter, uint64_t deadlineMs) {
    if (m_now >= deadlineMs) return;
    // The sleeper lives on this stack and is removed before returning, so m_sleepers never holds a
    // dangling pointer.
    Sleeper self{&waiter};
    m_sleepers.push_back(&self);
    m_waitersChanged.notify_all();
    // The deadline sets no real timer; only an Advance or a change of clocks ends this sleep.
    waiter.Sleep(hubLock);
    m_sleepers.erase(std::find(m_sleepers.begin(), m_sleepers.end(), &self));
}

void ManualClock::WakeSleepers() {
    for (Sleeper* s : m_sleepers) {
        // An uncounted sleeper is hidden from WaitForWaiters until it waits again with a new
        // entry.
        s->counted = false;
        s->waiter->Wake();
    }
}

void ManualClock::Advance(uint64_t ms) {
    std::lock_guard lock(WaitHubMutex());
    m_now.fetch_add(ms);
    WakeSleepers();
}

size_t ManualClock::Waiters() {
    std::lock_guard lock(WaitHubMutex());
    return CountedLocked();
}

bool ManualClock::WaitForWaiters(size_t count, std::chrono::milliseconds realTimeout) {
    std::unique_lock lock(WaitHubMutex());
    return m_waitersChanged.wait_for(lock, realTimeout, [&] { return CountedLocked() >= count; });
}

Clock& CurrentClock() {
    Clock* c = g_clock.load();
    return c ? *c : TheSystemClock();
}

void SetClock(Clock* clock) {
    std::lock_guard lock(WaitHubMutex());
    // Threads timed on the clock that goes look again, at the new one.
    CurrentClock().WakeSleepers();
    g_clock.store(clock);
}

// Only the low 32 bits are kept, so the count wraps: a NowMs of 4,294,968,296 reads as 1000.
DWORD WINAPI GetTickCount() { return static_cast<DWORD>(CurrentClock().NowMs()); }

ULONGLONG WINAPI GetTickCount64() { return CurrentClock().NowMs(); }

void WINAPI Sleep(DWORD ms) {
    std::unique_lock lock(WaitHubMutex());
    // The predicate is never true, so the wait ends only on its ms timeout.
    WaitOnHub(lock, ms, {}, [] { return false; });
}
