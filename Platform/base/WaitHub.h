// The wait hub: the one mutex under which the platform layer's waitable
// state changes (kernel objects, message queues, the services' state), and
// where a thread blocks until the state it looks at changes.
//
// A waiting thread listens on the keys of what it looks at (the address of
// an object, a message queue, a service's table) and sleeps on a condition
// variable of its own. Whoever changes that state wakes the waits listening
// on its key, and only those: an idle process with many threads does not
// wake them all for every event. Time-outs follow the injected clock
// (Platform/base/Clock.h).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <span>
#include <vector>

#include "Platform/base/Clock.h"
#include "Platform/base/WinTypes.h"

// What a wait listens on: the address of the state it looks at.
using WaitKey = const void*;

std::mutex& WaitHubMutex();

// One blocked thread: its wake-up, on its stack for the length of its wait.
// Every member is called with the hub mutex held.
class HubWaiter {
public:
    HubWaiter() = default;
    virtual ~HubWaiter() = default;
    HubWaiter(const HubWaiter&) = delete;
    HubWaiter& operator=(const HubWaiter&) = delete;

    // Whether a change of `key` may end this wait, asked before waking it. A
    // wait that can be decided on the spot (for kernel objects) takes what it
    // waits for here and answers whether it got it, so that a thread that
    // lost the race is not woken for nothing.
    virtual bool Concerns(WaitKey key);

    void Wake();
    // Sleeps until woken, the hub lock released meanwhile.
    void Sleep(std::unique_lock<std::mutex>& hubLock);
    // The same, at most until `realDeadline`.
    void SleepUntil(std::unique_lock<std::mutex>& hubLock, std::chrono::steady_clock::time_point realDeadline);

private:
    std::condition_variable m_wake;
    bool m_woken = false;
};

// Lists a waiter under its keys for as long as it lives; made and destroyed
// with the hub mutex held. Waiters of a key are kept in order of arrival.
class HubListening {
public:
    HubListening(HubWaiter& waiter, std::span<const WaitKey> keys);
    ~HubListening();
    HubListening(const HubListening&) = delete;
    HubListening& operator=(const HubListening&) = delete;

private:
    HubWaiter& m_waiter;
    std::vector<WaitKey> m_keys;
};

// Wakes the waits listening on `key` that the change concerns, oldest
// first. Call with the hub mutex held, after changing the state.
void WakeWaitsOn(WaitKey key);
// The number of waits listening on `key` now; hub mutex held.
size_t WaitsOn(WaitKey key);

// Waits with a listed `waiter` until `ready()` holds or `timeoutMs`
// (INFINITE for none) passes on the current clock; whether `ready()` held.
// The lock holds the hub mutex.
template <class Pred>
bool WaitOnHub(std::unique_lock<std::mutex>& hubLock, HubWaiter& waiter, DWORD timeoutMs, Pred ready) {
    Clock& clock = CurrentClock();
    const uint64_t start = clock.NowMs();
    const uint64_t deadline = timeoutMs == INFINITE ? UINT64_MAX : start + timeoutMs;
    while (!ready()) {
        if (clock.NowMs() >= deadline) return false;
        clock.WaitUntil(hubLock, waiter, deadline);
    }
    return true;
}

// The same, listening on `keys`: whatever makes `ready()` true must wake one of them.
template <class Pred>
bool WaitOnHub(std::unique_lock<std::mutex>& hubLock, DWORD timeoutMs, std::initializer_list<WaitKey> keys,
               Pred ready) {
    HubWaiter waiter;
    HubListening listening(waiter, std::span<const WaitKey>(keys.begin(), keys.size()));
    return WaitOnHub(hubLock, waiter, timeoutMs, ready);
}
