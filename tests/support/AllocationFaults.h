// For test programs that must see memory run out where a real program
// rarely does, or count what a piece of code allocates: linking this library
// replaces the program's allocation functions (every form of new and
// delete). Only the calling thread's allocations are counted and refused,
// so threads a test does not drive carry on as usual.
#pragma once

#include <cstddef>

// Allocations made on the calling thread since it started.
size_t ThreadAllocations();

// While it lives, the calling thread's next `successes` allocations succeed
// and every later one is refused: the nothrow forms answer null, the others
// throw std::bad_alloc. One at a time per thread.
class ScopedAllocationFaults {
public:
    explicit ScopedAllocationFaults(size_t successes);
    ~ScopedAllocationFaults();
    ScopedAllocationFaults(const ScopedAllocationFaults&) = delete;
    ScopedAllocationFaults& operator=(const ScopedAllocationFaults&) = delete;

    // Allocations refused so far.
    size_t Refused() const;
};
