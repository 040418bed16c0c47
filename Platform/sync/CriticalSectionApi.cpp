// Critical sections over one atomic owner word and the wait hub.
#include "Platform/sync/CriticalSectionApi.h"

#include "Platform/base/WaitHub.h"
#include "Platform/sync/Thread.h"

namespace {

bool TryTake(CRITICAL_SECTION& section, DWORD self) {
    DWORD expected = 0;
    if (!section.OwningThread.compare_exchange_strong(expected, self)) return false;
    section.RecursionCount = 1;
    return true;
}

}  // namespace

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
    section->OwningThread = 0;
    section->RecursionCount = 0;
    section->LockCount = 0;
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
    InitializeCriticalSection(section);
    return TRUE;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) {
    const DWORD self = GetCurrentThreadId();
    if (section->OwningThread.load() == self) {
        ++section->RecursionCount;
        return;
    }
    if (TryTake(*section, self)) return;
    std::unique_lock lock(WaitHubMutex());
    // Counted before the owner word is looked at again: a leaving owner that
    // reads no waiter has already freed the word, which the look then sees.
    ++section->LockCount;
    WaitOnHub(lock, INFINITE, {section}, [&] { return TryTake(*section, self); });
    --section->LockCount;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    const DWORD self = GetCurrentThreadId();
    if (section->OwningThread.load() == self) {
        ++section->RecursionCount;
        return TRUE;
    }
    return TryTake(*section, self) ? TRUE : FALSE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) {
    if (section->OwningThread.load() != GetCurrentThreadId()) return;
    if (--section->RecursionCount > 0) return;
    section->OwningThread.store(0);
    if (section->LockCount.load() > 0) {
        // Under the hub lock, so the wake-up cannot fall between a waiter's
        // look at the owner word and its sleep.
        std::lock_guard lock(WaitHubMutex());
        WakeWaitsOn(section);
    }
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) { InitializeCriticalSection(section); }
