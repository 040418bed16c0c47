// Mutexes: owned by one thread at a time, recursively (each wait of the owner
// counts, each ReleaseMutex counts down). A thread that ends while owning one
// abandons it: the next wait that takes it answers WAIT_ABANDONED_0 + index.
//
// A named mutex is one object for every process of the machine: while any
// process holds a handle to the name, CreateMutexW elsewhere answers a
// handle to it and ERROR_ALREADY_EXISTS, and ownership is exclusive across
// the processes too (see NamedMutexFile.h).
#pragma once

#include <memory>

#include "Platform/base/WinTypes.h"
#include "Platform/sync/SecurityAttributes.h"
#include "Platform/sync/Waitable.h"

class NamedMutexFile;

class MutexObject final : public Waitable, public std::enable_shared_from_this<MutexObject> {
public:
    explicit MutexObject(std::unique_ptr<NamedMutexFile> machineFile = nullptr);
    ~MutexObject() override;

    bool IsSignalledFor(DWORD threadId) override;
    WaitGrant Acquire(DWORD threadId) override;
    void Unreserve(DWORD threadId) override;
    bool NeedsPolling() const override;

    // Both with the hub mutex held. Release counts one ownership down (false
    // when `threadId` is not the owner); Abandon drops the ownership of a
    // thread that ended (false when it did not own the mutex).
    bool Release(DWORD threadId);
    bool Abandon(DWORD threadId);

private:
    DWORD m_owner = 0;          // guarded by the hub mutex, like the rest
    DWORD m_recursion = 0;
    bool m_abandoned = false;   // an unnamed mutex's; a named one keeps it in its file
    bool m_reserved = false;    // the machine-wide lock is held for a wait being decided
    bool m_reservedAbandoned = false;
    const std::unique_ptr<NamedMutexFile> m_machineFile;
};

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
BOOL WINAPI ReleaseMutex(HANDLE mutex);

// The thread `threadId` ends: every mutex it still owns becomes abandoned.
void AbandonMutexesOf(DWORD threadId);
