// Memory for page planes and shrink work areas. An allocation that fails
// answers null instead of throwing, because every caller has a defined way
// to carry on without the memory. PageMemory.cpp, which the plug-in and the
// tools link, allocates plainly; the core's unit tests link a version of
// their own in its place, which runs out when a test says so (a Linux host
// with overcommit rarely takes those paths by itself).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

using PageMemory = std::unique_ptr<uint8_t[]>;

// `bytes` bytes of undefined content, or null when they cannot be had.
PageMemory AllocatePageMemory(size_t bytes);
