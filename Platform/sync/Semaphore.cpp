// Semaphores and their calls.
#include "Platform/sync/Semaphore.h"

#include <memory>

#include "Platform/base/WaitHub.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"

bool SemaphoreObject::IsSignalledFor(DWORD) { return m_count > 0; }

WaitGrant SemaphoreObject::Acquire(DWORD) {
    --m_count;
    return WaitGrant::eSignalled;
}

bool SemaphoreObject::Release(LONG releaseCount, LONG& previousCount) {
    std::unique_lock lock(WaitHubMutex());
    if (releaseCount > m_maximum - m_count) return false;
    previousCount = m_count;
    m_count += releaseCount;
    WakeWaiters(lock, *this);
    return true;
}

HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (name && *name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    HANDLE h = RegisterHandle(std::make_shared<SemaphoreObject>(initialCount, maximumCount));
    SetLastError(ERROR_SUCCESS);
    return h;
}

BOOL WINAPI ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
    auto object = LookupHandleAs<SemaphoreObject>(semaphore);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LONG previous = 0;
    if (!object->Release(releaseCount, previous)) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (previousCount) *previousCount = previous;
    return TRUE;
}
