// Memory for page planes and shrink work areas. An allocation that fails
// answers null instead of throwing, because every caller has a defined way
// to carry on without the memory; tests switch failures on to reach those
// paths, which a Linux host with overcommit rarely takes by itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

using PageMemory = std::unique_ptr<uint8_t[]>;

// `bytes` bytes of undefined content, or null when they cannot be had.
PageMemory AllocatePageMemory(size_t bytes);

// Lets the next `successes` allocations through and fails every later one,
// until ClearPageAllocationFaults.
void FailPageAllocationsAfter(unsigned successes);
void ClearPageAllocationFaults();
