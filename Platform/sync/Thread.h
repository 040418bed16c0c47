// Threads: CreateThread over POSIX threads. A thread's handle is signalled
// when the thread ends and then gives its exit code; while it runs,
// GetExitCodeThread answers STILL_ACTIVE.
#pragma once

#include "Platform/base/WinTypes.h"
#include "Platform/sync/SecurityAttributes.h"
#include "Platform/sync/Waitable.h"

using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID parameter);
using PTHREAD_START_ROUTINE = LPTHREAD_START_ROUTINE;

constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD STILL_ACTIVE = 259;

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

class ThreadObject final : public Waitable {
public:
    ThreadObject(DWORD id, LPTHREAD_START_ROUTINE routine, LPVOID parameter, SIZE_T stackSize, DWORD suspendCount);

    bool IsSignalledFor(DWORD threadId) override;

    DWORD Id() const { return m_id; }
    // STILL_ACTIVE until the thread has ended.
    DWORD ExitCode();
    // Counts one resume down and starts the thread when none is left;
    // answers the previous suspend count, or (DWORD)-1 when the start failed.
    DWORD Resume(const std::shared_ptr<ThreadObject>& self);
    // Starts the thread (first resume or creation without CREATE_SUSPENDED).
    bool Start(const std::shared_ptr<ThreadObject>& self);

    void SetPriority(int priority);
    int Priority();

    // Run on the thread itself.
    void Run();
    void SetExitCode(DWORD code);
    void Finish();

private:
    const DWORD m_id;
    const LPTHREAD_START_ROUTINE m_routine;
    const LPVOID m_parameter;
    const SIZE_T m_stackSize;
    // Guarded by the hub mutex.
    DWORD m_suspendCount;
    DWORD m_exitCode = STILL_ACTIVE;
    bool m_finished = false;
    int m_priority = THREAD_PRIORITY_NORMAL;
};

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress,
                           LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// Ends the calling thread with `exitCode`. The stack is unwound (destructors
// run), which Windows does not do, but nothing after the call runs.
[[noreturn]] void WINAPI ExitThread(DWORD exitCode);
// A number that names the calling thread within the process, never 0; every
// thread gets one, whoever started it.
DWORD WINAPI GetCurrentThreadId();
// The pseudo-handle that means "the calling thread" to the thread calls.
HANDLE WINAPI GetCurrentThread();
BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
DWORD WINAPI ResumeThread(HANDLE thread);
// The priority is kept and answered, not passed to the host's scheduler: an
// unprivileged process could lower a thread's priority but never restore it.
BOOL WINAPI SetThreadPriority(HANDLE thread, int priority);
int WINAPI GetThreadPriority(HANDLE thread);
