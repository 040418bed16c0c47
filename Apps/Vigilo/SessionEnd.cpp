// The end of the session as signals.
#include "Apps/Vigilo/SessionEnd.h"

#include <csignal>
#include <pthread.h>

#include "Platform/sync/Thread.h"
#include "Platform/ui/WinUser.h"

namespace {

// SIGUSR1 only lets the waiter go when the program ends by itself.
sigset_t WaitedSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGUSR1);
    return set;
}

}  // namespace

SessionEnd::SessionEnd() : m_threadId(GetCurrentThreadId()) {
    const sigset_t set = WaitedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // The thread's queue exists before a signal can post to it.
    MSG probe;
    PeekMessageW(&probe, nullptr, 0, 0, PM_NOREMOVE);
    m_waiter = std::thread([this] { Wait(); });
}

SessionEnd::~SessionEnd() {
    m_closing = true;
    pthread_kill(m_waiter.native_handle(), SIGUSR1);
    m_waiter.join();
}

void SessionEnd::Wait() {
    const sigset_t set = WaitedSignals();
    for (;;) {
        int received = 0;
        if (sigwait(&set, &received) != 0 || m_closing) return;
        if (received == SIGTERM || received == SIGINT) {
            PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
            return;
        }
    }
}
