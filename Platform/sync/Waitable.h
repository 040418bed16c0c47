// The base of every kernel object a thread can wait for: events, semaphores,
// mutexes and threads here, and the handles of other libraries (processes,
// change notifications). A waiting thread and the threads that change an
// object meet on the wait hub of Platform/base/WaitHub.h, so every time-out
// follows the injected clock.
#pragma once

#include <mutex>

#include "Platform/base/KernelObject.h"
#include "Platform/base/WinTypes.h"

enum class WaitGrant { eSignalled, eAbandoned };

class Waitable : public KernelObject {
public:
    // Every virtual below is called with the hub mutex held; none may block
    // or take the hub mutex again.

    // Whether the object would satisfy a wait of thread `threadId` now.
    virtual bool IsSignalledFor(DWORD threadId) = 0;
    // The object satisfied a wait of `threadId` and is taken by it: an
    // auto-reset event resets, a semaphore counts down, a mutex becomes owned.
    // eAbandoned tells the waiter that a mutex's owner ended while holding it.
    virtual WaitGrant Acquire(DWORD threadId);
    // IsSignalledFor answered true, but the wait was not satisfied after all
    // (another object of a wait-all was not signalled): gives back whatever
    // that answer reserved.
    virtual void Unreserve(DWORD threadId);
    // True for an object whose state another process can change, which no
    // change in this process reports: waits on it look again every few
    // milliseconds of real time.
    virtual bool NeedsPolling() const;
};

// Call with the hub mutex held (`hubLock`) after `changed` became
// signalled: satisfies the waits on it that can now be satisfied, oldest
// first, and wakes those threads only. Every change that can satisfy a wait
// must come here; a change that satisfies none wakes nobody.
void WakeWaiters(std::unique_lock<std::mutex>& hubLock, Waitable& changed);
