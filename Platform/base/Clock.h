// The injectable clock. All time of the platform layer (GetTickCount, Sleep,
// timed waits of the sync objects and message queues) reads this clock, so
// tests can drive 500 ms / 2 s / 30 s timers by advancing a ManualClock
// instead of sleeping. Threads block on it through the wait hub
// (Platform/base/WaitHub.h).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Platform/base/WinTypes.h"

class HubWaiter;

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, never decreasing.
    virtual uint64_t NowMs() = 0;
    // Blocks `waiter` with the hub lock held (released while blocked) until it
    // is woken or the clock reaches `deadlineMs`. May return early; callers loop.
    virtual void WaitUntil(std::unique_lock<std::mutex>& hubLock, HubWaiter& waiter, uint64_t deadlineMs) = 0;
    // Wakes every thread blocked on this clock (the process changes clocks);
    // hub mutex held.
    virtual void WakeSleepers() = 0;
};

class SystemClock final : public Clock {
public:
    uint64_t NowMs() override;
    void WaitUntil(std::unique_lock<std::mutex>& hubLock, HubWaiter& waiter, uint64_t deadlineMs) override;
    void WakeSleepers() override;

private:
    std::vector<HubWaiter*> m_timedSleepers;  // guarded by the hub mutex
};

// A clock that moves only when told to. An advance wakes every thread
// waiting on it, timed or not: a test steps its threads through time, and
// what a thread waits for may hang on the time in more ways than its deadline.
class ManualClock final : public Clock {
public:
    explicit ManualClock(uint64_t startMs = 1'000'000);
    uint64_t NowMs() override;
    void WaitUntil(std::unique_lock<std::mutex>& hubLock, HubWaiter& waiter, uint64_t deadlineMs) override;
    void WakeSleepers() override;

    void Advance(uint64_t ms);
    // Number of threads currently blocked in a timed or untimed wait on this clock.
    size_t Waiters();
    // Waits (in real time, at most `realTimeout`) until at least `count`
    // threads are blocked on this clock; lets a test know its threads are idle.
    bool WaitForWaiters(size_t count, std::chrono::milliseconds realTimeout = std::chrono::seconds(10));

private:
    struct Sleeper {
        HubWaiter* waiter;
        // Counted by Waiters until an advance, so that WaitForWaiters after
        // Advance sees a thread only once it has looked at the new time and
        // is waiting again.
        bool counted = true;
    };
    size_t CountedLocked() const;

    // Written under the hub mutex so that a waiter can't miss an advance;
    // atomic so NowMs can be read with or without it.
    std::atomic<uint64_t> m_now;
    std::vector<Sleeper*> m_sleepers;  // guarded by the hub mutex
    // Wakes WaitForWaiters only.
    std::condition_variable m_waitersChanged;
};

// The clock in force for the process; a SystemClock unless a test set one.
Clock& CurrentClock();
// Installs `clock` (nullptr restores the system clock). The clock must outlive its use.
void SetClock(Clock* clock);

DWORD WINAPI GetTickCount();
ULONGLONG WINAPI GetTickCount64();
void WINAPI Sleep(DWORD ms);
