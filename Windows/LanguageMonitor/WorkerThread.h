// The base of the language monitor's thread objects: a platform thread that
// runs the object's Run until it returns, and a stop request that Run looks
// at once per pass of its loop.
#pragma once

#include <atomic>

#include "Platform/base/WinTypes.h"

class WorkerThread {
public:
    WorkerThread() = default;
    // The owner destroys the object only after its thread has ended
    // (StopAndWait); the thread handle is closed here.
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // FALSE when a thread was started before (even one that has ended) and
    // Reset has not been called since; otherwise starts Run on a new thread.
    virtual bool Start();
    // Asks Run to end; with `wait`, blocks until the thread has ended.
    virtual void Stop(bool wait);
    // Whether a thread was started (not whether it still runs).
    virtual bool IsRunning();
    virtual void StopAndWait();
    virtual void Run() = 0;
    // Clears the stop request and forgets the thread, so Start may run again.
    virtual void Reset();

    bool IsStopRequested() const { return m_stopRequested.load(); }

private:
    static DWORD WINAPI ThreadEntry(LPVOID object);

    // Written by the stopping thread, read by the worker once per pass.
    std::atomic<bool> m_stopRequested{false};
    HANDLE m_thread = nullptr;
    DWORD m_threadId = 0;
};
