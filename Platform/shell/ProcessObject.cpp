// Child processes behind process handles.
#include "Platform/shell/ProcessObject.h"

#include <signal.h>
#include <sys/wait.h>

#include <vector>

#include "Platform/sync/Thread.h"

namespace {

struct Orphans {
    std::mutex lock;
    std::vector<pid_t> pids;
};

Orphans& TheOrphans() {
    static Orphans orphans;
    return orphans;
}

// The status Windows reports for a program that died the way a signal ends it.
DWORD CrashCode(int signal) {
    switch (signal) {
        case SIGSEGV:
        case SIGBUS: return 0xC0000005;  // access violation
        case SIGILL: return 0xC000001D;  // illegal instruction
        case SIGFPE: return 0xC0000094;  // integer divide by zero
        case SIGABRT: return 3;          // abort()
        default: return 0xC000013A;      // ended from outside (Ctrl+C)
    }
}

}  // namespace

ChildProcess::~ChildProcess() {
    std::lock_guard guard(m_lock);
    if (m_reaped) return;
    if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) return;
    // Still running: reap it later, so that it does not stay a zombie.
    auto& orphans = TheOrphans();
    std::lock_guard orphanGuard(orphans.lock);
    orphans.pids.push_back(m_pid);
}

void ChildProcess::ReapOrphans() {
    auto& orphans = TheOrphans();
    std::lock_guard guard(orphans.lock);
    std::erase_if(orphans.pids, [](pid_t pid) {
        const pid_t rc = waitpid(pid, nullptr, WNOHANG);
        return rc == pid || rc < 0;
    });
}

bool ChildProcess::HasEnded() {
    std::lock_guard guard(m_lock);
    return PollLocked();
}

bool ChildProcess::PollLocked() {
    if (m_reaped) return true;
    int status = 0;
    const pid_t rc = waitpid(m_pid, &status, WNOHANG);
    if (rc == 0) return false;
    m_reaped = true;
    if (rc < 0) {
        // Reaped by someone else: the code is lost.
        m_exitCode = m_terminated ? m_terminateCode : 0xC000013A;
    } else if (WIFEXITED(status)) {
        m_exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        m_exitCode = m_terminated && WTERMSIG(status) == SIGKILL ? m_terminateCode : CrashCode(WTERMSIG(status));
    }
    return true;
}

DWORD ChildProcess::ExitCode() {
    if (!HasEnded()) return STILL_ACTIVE;
    std::lock_guard guard(m_lock);
    return m_exitCode;
}

bool ChildProcess::Terminate(UINT exitCode) {
    // Under the lock throughout: once reaped, the id may name another process.
    std::lock_guard guard(m_lock);
    if (PollLocked()) return false;
    if (!m_terminated) {
        m_terminated = true;
        m_terminateCode = exitCode;
    }
    return kill(m_pid, SIGKILL) == 0;
}

bool ProcessObject::IsSignalledFor(DWORD) { return m_child->HasEnded(); }
