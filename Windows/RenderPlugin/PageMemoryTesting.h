// The page memory of the core's unit tests (PageMemory.h): the heap's, until
// a test makes it run out.
#pragma once

// Lets the next `successes` allocations through and fails every later one,
// until ClearPageAllocationFaults.
void FailPageAllocationsAfter(unsigned successes);
void ClearPageAllocationFaults();
