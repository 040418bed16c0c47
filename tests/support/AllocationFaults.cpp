// The replaced allocation functions: malloc underneath, with a count and a
// refusal plan per thread.
#include "AllocationFaults.h"

#include <cstdlib>
#include <new>

namespace {

// Plain thread-locals: the allocation functions run before and after any
// object could be constructed on a thread.
thread_local size_t t_allocations = 0;
thread_local bool t_faulting = false;
thread_local size_t t_allowed = 0;
thread_local size_t t_refused = 0;

// Every call is counted, including those that are refused. While faulting, the first `t_allowed`
// calls pass and each later one adds to `t_refused`. For example, with successes 2 the third
// allocation is the first refused.
bool Admit() {
    ++t_allocations;
    if (!t_faulting) return true;
    if (t_allowed > 0) {
        --t_allowed;
        return true;
    }
    ++t_refused;
    return false;
}

// A zero size asks malloc for one byte, so `new` of size 0 still gets a distinct block.
void* Allocate(size_t size) { return Admit() ? std::malloc(size ? size : 1) : nullptr; }

void* AllocateAligned(size_t size, std::align_val_t alignment) {
    if (!Admit()) return nullptr;
    const size_t a = static_cast<size_t>(alignment);
    // The size is rounded up to a multiple of the alignment for aligned_alloc. For example, size
    // 40 with alignment 32 gives (40 + 31) / 32 * 32 = 64.
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}

}  // namespace

// The count includes allocations made before any ScopedAllocationFaults and those it refused.
size_t ThreadAllocations() { return t_allocations; }

// Each construction restarts the refusal count and the allowance; faulting turns on last.
ScopedAllocationFaults::ScopedAllocationFaults(size_t successes) {
    t_allowed = successes;
    t_refused = 0;
    t_faulting = true;
}

// Only faulting is switched off. `t_refused` keeps its value.
ScopedAllocationFaults::~ScopedAllocationFaults() { t_faulting = false; }

// The count is thread-local, so it is read correctly only on the thread that made the object.
size_t ScopedAllocationFaults::Refused() const { return t_refused; }

// Every form is replaced, so that no block is taken from one allocator and
// given back to another (a sanitizer's own new, say).
void* operator new(size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
// The array form goes through the single form, so one array allocation is admitted, and counted,
// once.
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(size_t size, std::align_val_t alignment) {
    if (void* p = AllocateAligned(size, alignment)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}
// Blocks from malloc and from aligned_alloc are both released with free, whatever the form of
// delete.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
