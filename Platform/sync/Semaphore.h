// Counting semaphores: a wait takes one count; ReleaseSemaphore gives counts
// back and never lets the count pass the maximum.
#pragma once

#include "Platform/base/WinTypes.h"
#include "Platform/sync/SecurityAttributes.h"
#include "Platform/sync/Waitable.h"

// ReleaseSemaphore would pass the maximum count.
constexpr DWORD ERROR_TOO_MANY_POSTS = 298;

class SemaphoreObject final : public Waitable {
public:
    SemaphoreObject(LONG initialCount, LONG maximumCount) : m_count(initialCount), m_maximum(maximumCount) {}

    bool IsSignalledFor(DWORD threadId) override;
    WaitGrant Acquire(DWORD threadId) override;

    // Adds `releaseCount`; false when that would pass the maximum.
    bool Release(LONG releaseCount, LONG& previousCount);

private:
    LONG m_count;  // guarded by the hub mutex
    const LONG m_maximum;
};

// Semaphores are unnamed: a name fails with ERROR_NOT_SUPPORTED, since
// semaphores of this layer cannot be shared with another process.
HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCWSTR name);
BOOL WINAPI ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);
