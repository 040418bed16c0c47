// Thread objects over the platform's threads.
#include "Windows/LanguageMonitor/WorkerThread.h"

#include "Platform/sync/Sync.h"

WorkerThread::~WorkerThread() {
    if (m_thread) CloseHandle(m_thread);
}

bool WorkerThread::Start() {
    if (m_thread) return false;
    m_stopRequested = false;
    m_thread = CreateThread(nullptr, 0, &WorkerThread::ThreadEntry, this, 0, &m_threadId);
    return m_thread != nullptr;
}

DWORD WINAPI WorkerThread::ThreadEntry(LPVOID object) {
    static_cast<WorkerThread*>(object)->Run();
    return 0;
}

void WorkerThread::Stop(bool wait) {
    m_stopRequested = true;
    if (wait && m_thread) WaitForSingleObject(m_thread, INFINITE);
}

bool WorkerThread::IsRunning() { return m_thread != nullptr; }

void WorkerThread::StopAndWait() { Stop(true); }

void WorkerThread::Reset() {
    m_stopRequested = false;
    // The handle is closed, not leaked: a thread that still runs keeps
    // running without it, as a Win32 thread whose handle was closed does.
    if (m_thread) CloseHandle(m_thread);
    m_thread = nullptr;
    m_threadId = 0;
}
