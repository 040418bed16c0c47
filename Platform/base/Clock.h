// The injectable clock. All time of the platform layer (GetTickCount, Sleep,
// timed waits of the sync objects) reads this clock, so tests can drive
// 500 ms / 2 s / 30 s timers by advancing a ManualClock instead of sleeping.
//
// Waiting goes through one process-wide "wait hub": a mutex and a condition
// variable that every waitable object notifies on a change of state and that
// a ManualClock notifies when time moves.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Platform/base/WinTypes.h"

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, never decreasing.
    virtual uint64_t NowMs() = 0;
    // Blocks with the hub lock held (released while blocked) until the hub is
    // notified or the clock reaches `deadlineMs`. May wake early; callers loop.
    virtual void WaitUntil(std::unique_lock<std::mutex>& hubLock, uint64_t deadlineMs) = 0;
};

class SystemClock final : public Clock {
public:
    uint64_t NowMs() override;
    void WaitUntil(std::unique_lock<std::mutex>& hubLock, uint64_t deadlineMs) override;
};

// A clock that moves only when told to. Threads waiting on it wake when it
// is advanced past their deadline.
class ManualClock final : public Clock {
public:
    explicit ManualClock(uint64_t startMs = 1'000'000);
    uint64_t NowMs() override;
    void WaitUntil(std::unique_lock<std::mutex>& hubLock, uint64_t deadlineMs) override;

    void Advance(uint64_t ms);
    // Number of threads currently blocked in a timed or untimed wait on this clock.
    size_t Waiters();
    // Waits (in real time, at most `realTimeout`) until at least `count`
    // threads are blocked on this clock; lets a test know its threads are idle.
    bool WaitForWaiters(size_t count, std::chrono::milliseconds realTimeout = std::chrono::seconds(10));

private:
    // Written under the hub mutex so that a waiter can't miss an advance;
    // atomic so NowMs can be read with or without it.
    std::atomic<uint64_t> m_now;
    // Guarded by the hub mutex. An advance wakes every waiter and counts them
    // all out at once, so WaitForWaiters after Advance sees a thread only once
    // it has looked at the new time and is waiting again.
    size_t m_waiters = 0;
    uint64_t m_advances = 0;
    // Wakes WaitForWaiters only: waking the hub for a new waiter would wake
    // the other waiters, which would wake it in turn, without end.
    std::condition_variable m_waitersChanged;
};

// The clock in force for the process; a SystemClock unless a test set one.
Clock& CurrentClock();
// Installs `clock` (nullptr restores the system clock). The clock must outlive its use.
void SetClock(Clock* clock);

// The wait hub.
std::mutex& WaitHubMutex();
// Wakes every waiter; call with or without the hub mutex held, after a change of state.
void NotifyWaitHub();

// Waits on the hub until `ready()` holds or `timeoutMs` (INFINITE for none)
// passes on the current clock. Returns whether `ready()` held. The lock must
// hold the hub mutex.
template <class Pred>
bool WaitOnHub(std::unique_lock<std::mutex>& hubLock, DWORD timeoutMs, Pred ready) {
    Clock& clock = CurrentClock();
    const uint64_t start = clock.NowMs();
    const uint64_t deadline = timeoutMs == INFINITE ? UINT64_MAX : start + timeoutMs;
    while (!ready()) {
        if (clock.NowMs() >= deadline) return false;
        clock.WaitUntil(hubLock, deadline);
    }
    return true;
}

DWORD WINAPI GetTickCount();
ULONGLONG WINAPI GetTickCount64();
void WINAPI Sleep(DWORD ms);
