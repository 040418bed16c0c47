// Critical sections: a lock that the owning thread may enter again, taken
// without a system call while nobody contends for it. A thread that has to
// wait for one waits on the hub, so ManualClock::WaitForWaiters sees it.
#pragma once

#include <atomic>

#include "Platform/base/WinTypes.h"

struct CRITICAL_SECTION {
    std::atomic<DWORD> OwningThread{0};  // 0 while free
    LONG RecursionCount = 0;             // touched by the owner only
    std::atomic<LONG> LockCount{0};      // threads blocked in EnterCriticalSection
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section);
// Leaving a section the calling thread does not own does nothing.
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section);
