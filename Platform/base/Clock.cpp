// The injectable clock and the wait hub.
#include "Platform/base/Clock.h"

#include <atomic>

#include "Platform/base/NoDestructor.h"

namespace {

// The hub outlives main: detached threads still ending at exit notify it.
std::condition_variable& HubCondition() {
    static NoDestructor<std::condition_variable> cv;
    return *cv;
}

SystemClock& TheSystemClock() {
    static SystemClock clock;
    return clock;
}

std::atomic<Clock*> g_clock{nullptr};

const auto kProcessStart = std::chrono::steady_clock::now();

}  // namespace

std::mutex& WaitHubMutex() {
    static NoDestructor<std::mutex> m;
    return *m;
}

void NotifyWaitHub() { HubCondition().notify_all(); }

uint64_t SystemClock::NowMs() {
    using namespace std::chrono;
    // Start well above zero so that "now minus an interval" never underflows.
    return 1'000'000 + static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - kProcessStart).count());
}

void SystemClock::WaitUntil(std::unique_lock<std::mutex>& hubLock, uint64_t deadlineMs) {
    if (deadlineMs == UINT64_MAX) {
        HubCondition().wait(hubLock);
        return;
    }
    const uint64_t now = NowMs();
    if (deadlineMs <= now) return;
    HubCondition().wait_for(hubLock, std::chrono::milliseconds(deadlineMs - now));
}

ManualClock::ManualClock(uint64_t startMs) : m_now(startMs) {}

uint64_t ManualClock::NowMs() { return m_now.load(); }

void ManualClock::WaitUntil(std::unique_lock<std::mutex>& hubLock, uint64_t deadlineMs) {
    if (m_now >= deadlineMs) return;
    const uint64_t advances = m_advances;
    ++m_waiters;
    m_waitersChanged.notify_all();
    HubCondition().wait(hubLock);
    // An advance in between has counted this thread out already.
    if (m_advances == advances) --m_waiters;
}

void ManualClock::Advance(uint64_t ms) {
    {
        std::lock_guard lock(WaitHubMutex());
        m_now.fetch_add(ms);
        ++m_advances;
        m_waiters = 0;
    }
    NotifyWaitHub();
}

size_t ManualClock::Waiters() {
    std::lock_guard lock(WaitHubMutex());
    return m_waiters;
}

bool ManualClock::WaitForWaiters(size_t count, std::chrono::milliseconds realTimeout) {
    std::unique_lock lock(WaitHubMutex());
    return m_waitersChanged.wait_for(lock, realTimeout, [&] { return m_waiters >= count; });
}

Clock& CurrentClock() {
    Clock* c = g_clock.load();
    return c ? *c : TheSystemClock();
}

void SetClock(Clock* clock) {
    g_clock.store(clock);
    NotifyWaitHub();
}

DWORD WINAPI GetTickCount() { return static_cast<DWORD>(CurrentClock().NowMs()); }

ULONGLONG WINAPI GetTickCount64() { return CurrentClock().NowMs(); }

void WINAPI Sleep(DWORD ms) {
    std::unique_lock lock(WaitHubMutex());
    WaitOnHub(lock, ms, [] { return false; });
}
