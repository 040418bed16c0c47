// Page memory with failures a test arms, linked into the core's unit tests
// in place of the plain allocation.
#include "Windows/RenderPlugin/PageMemoryTesting.h"

#include <atomic>
#include <new>

#include "Windows/RenderPlugin/PageMemory.h"

namespace {

// -1: no fault; otherwise the allocations still allowed before failing.
std::atomic<long> g_allowed{-1};

bool TakeAllocation() {
    long allowed = g_allowed.load();
    while (allowed >= 0) {
        if (allowed == 0) return false;
        if (g_allowed.compare_exchange_weak(allowed, allowed - 1)) return true;
    }
    return true;
}

}  // namespace

PageMemory AllocatePageMemory(size_t bytes) {
    if (!TakeAllocation()) return nullptr;
    return PageMemory(new (std::nothrow) uint8_t[bytes]);
}

void FailPageAllocationsAfter(unsigned successes) { g_allowed.store(static_cast<long>(successes)); }

void ClearPageAllocationFaults() { g_allowed.store(-1); }
