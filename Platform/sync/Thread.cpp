// Threads over POSIX threads, and the per-thread record every thread of the
// process gets on first use (its id, its ThreadObject when CreateThread made
// it), whose end abandons the mutexes the thread still owns.
#include "Platform/sync/Thread.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "Platform/base/WaitHub.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/sync/Mutex.h"

namespace {

// Ids are multiples of four, as Windows hands them out, and never 0.
DWORD NextThreadId() {
    static std::atomic<DWORD> next{0x1000};
    return next.fetch_add(4) + 4;
}

struct ThreadRecord {
    DWORD id = 0;
    ThreadObject* object = nullptr;           // set while a CreateThread body runs
    int priority = THREAD_PRIORITY_NORMAL;    // of a thread CreateThread did not make
    ~ThreadRecord() {
        if (id) AbandonMutexesOf(id);
    }
};

thread_local ThreadRecord t_record;

const HANDLE kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

void* ThreadStart(void* argument) {
    std::shared_ptr<ThreadObject> self;
    {
        std::unique_ptr<std::shared_ptr<ThreadObject>> start(static_cast<std::shared_ptr<ThreadObject>*>(argument));
        self = std::move(*start);
    }
    self->Run();
    return nullptr;
}

bool IsValidPriority(int priority) {
    return priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL ||
           (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST);
}

// The thread a handle names: a CreateThread thread, or the calling thread for
// the pseudo-handle (`object` stays null for a thread CreateThread did not make).
bool ResolveThread(HANDLE handle, std::shared_ptr<ThreadObject>& object, bool& current) {
    current = handle == kCurrentThreadPseudoHandle;
    if (current) return true;
    object = LookupHandleAs<ThreadObject>(handle);
    if (object) return true;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

}  // namespace

ThreadObject::ThreadObject(DWORD id, LPTHREAD_START_ROUTINE routine, LPVOID parameter, SIZE_T stackSize,
                           DWORD suspendCount)
    : m_id(id), m_routine(routine), m_parameter(parameter), m_stackSize(stackSize), m_suspendCount(suspendCount) {}

bool ThreadObject::IsSignalledFor(DWORD) { return m_finished; }

DWORD ThreadObject::ExitCode() {
    std::lock_guard lock(WaitHubMutex());
    return m_finished ? m_exitCode : STILL_ACTIVE;
}

bool ThreadObject::Start(const std::shared_ptr<ThreadObject>& self) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // Windows commits the requested size but reserves at least the program's
    // default, so a small request never means a small stack.
    size_t defaultSize = 0;
    pthread_attr_getstacksize(&attributes, &defaultSize);
    if (m_stackSize > defaultSize) pthread_attr_setstacksize(&attributes, m_stackSize);
    auto start = std::make_unique<std::shared_ptr<ThreadObject>>(self);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attributes, ThreadStart, start.get());
    pthread_attr_destroy(&attributes);
    if (rc != 0) return false;
    (void)start.release();  // the new thread owns it now
    return true;
}

DWORD ThreadObject::Resume(const std::shared_ptr<ThreadObject>& self) {
    DWORD previous = 0;
    {
        std::lock_guard lock(WaitHubMutex());
        previous = m_suspendCount;
        if (previous == 0) return 0;
        if (--m_suspendCount > 0) return previous;
    }
    if (!Start(self)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return static_cast<DWORD>(-1);
    }
    return previous;
}

void ThreadObject::SetPriority(int priority) {
    std::lock_guard lock(WaitHubMutex());
    m_priority = priority;
}

int ThreadObject::Priority() {
    std::lock_guard lock(WaitHubMutex());
    return m_priority;
}

void ThreadObject::Run() {
    t_record.id = m_id;
    t_record.object = this;
    // Runs on a return and on ExitThread's unwinding alike.
    struct Finisher {
        ThreadObject& thread;
        ~Finisher() { thread.Finish(); }
    } finisher{*this};
    SetExitCode(m_routine(m_parameter));
}

void ThreadObject::SetExitCode(DWORD code) {
    std::lock_guard lock(WaitHubMutex());
    if (!m_finished) m_exitCode = code;
}

void ThreadObject::Finish() {
    t_record.object = nullptr;
    // A waiter released by the end of the thread finds its mutexes abandoned already.
    AbandonMutexesOf(m_id);
    std::unique_lock lock(WaitHubMutex());
    m_finished = true;
    WakeWaiters(lock, *this);
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress,
                           LPVOID parameter, DWORD creationFlags, LPDWORD threadId) {
    if (!startAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool suspended = (creationFlags & CREATE_SUSPENDED) != 0;
    auto thread = std::make_shared<ThreadObject>(NextThreadId(), startAddress, parameter, stackSize, suspended ? 1 : 0);
    if (!suspended && !thread->Start(thread)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId) *threadId = thread->Id();
    return RegisterHandle(std::move(thread));
}

void WINAPI ExitThread(DWORD exitCode) {
    if (ThreadObject* self = t_record.object) self->SetExitCode(exitCode);
    pthread_exit(nullptr);
}

DWORD WINAPI GetCurrentThreadId() {
    ThreadRecord& record = t_record;
    if (!record.id) record.id = NextThreadId();
    return record.id;
}

HANDLE WINAPI GetCurrentThread() { return kCurrentThreadPseudoHandle; }

BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    std::shared_ptr<ThreadObject> object;
    bool current = false;
    if (!ResolveThread(thread, object, current)) return FALSE;
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *exitCode = current ? STILL_ACTIVE : object->ExitCode();
    return TRUE;
}

DWORD WINAPI ResumeThread(HANDLE thread) {
    std::shared_ptr<ThreadObject> object;
    bool current = false;
    if (!ResolveThread(thread, object, current)) return static_cast<DWORD>(-1);
    return current ? 0 : object->Resume(object);
}

BOOL WINAPI SetThreadPriority(HANDLE thread, int priority) {
    std::shared_ptr<ThreadObject> object;
    bool current = false;
    if (!ResolveThread(thread, object, current)) return FALSE;
    if (!IsValidPriority(priority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (current && t_record.object) t_record.object->SetPriority(priority);
    else if (current) t_record.priority = priority;
    else object->SetPriority(priority);
    return TRUE;
}

int WINAPI GetThreadPriority(HANDLE thread) {
    std::shared_ptr<ThreadObject> object;
    bool current = false;
    if (!ResolveThread(thread, object, current)) return THREAD_PRIORITY_ERROR_RETURN;
    if (current) return t_record.object ? t_record.object->Priority() : t_record.priority;
    return object->Priority();
}
