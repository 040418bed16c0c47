// The kernel objects behind a started process: its process handle and the
// handle of its first thread, both over one child of this process. Each is
// signalled once the child has ended; the child is reaped when a handle is
// first asked after it ended, or, when every handle was closed while it ran,
// at a later start of a process.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>

#include "Platform/base/WinTypes.h"
#include "Platform/sync/Waitable.h"

class ChildProcess {
public:
    explicit ChildProcess(pid_t pid) : m_pid(pid) {}
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    // Looks without blocking; true once the child has ended (and is reaped).
    bool HasEnded();
    // STILL_ACTIVE until the child has ended.
    DWORD ExitCode();
    // Kills the child; false when it had ended already.
    bool Terminate(UINT exitCode);

    // Reaps the children whose handles were all closed while they ran.
    static void ReapOrphans();

private:
    bool PollLocked();

    const pid_t m_pid;
    std::mutex m_lock;
    bool m_reaped = false;
    bool m_terminated = false;
    UINT m_terminateCode = 0;
    DWORD m_exitCode = 0;
};

class ProcessObject final : public Waitable {
public:
    enum class Kind { eProcess, eThread };
    ProcessObject(std::shared_ptr<ChildProcess> child, Kind kind) : m_child(std::move(child)), m_kind(kind) {}

    bool IsSignalledFor(DWORD threadId) override;
    // Another process's end notifies nobody here.
    bool NeedsPolling() const override { return true; }

    ChildProcess& Child() { return *m_child; }
    Kind GetKind() const { return m_kind; }

private:
    std::shared_ptr<ChildProcess> m_child;
    const Kind m_kind;
};
