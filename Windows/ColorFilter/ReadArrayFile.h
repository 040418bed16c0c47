// Reads a file of the machine into a new byte array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

// Reads the file at `path` (a Windows path in the default 8-bit code page)
// into a new zero-filled array of min(file size, maxBytes) bytes and answers
// the bytes read. Throws Tessary::TSException, naming the failed step, when
// `out` already holds an array or when opening, seeking or allocating fails;
// `out` is then empty and the file closed.
size_t ReadArrayFile(const char* path, std::unique_ptr<uint8_t[]>& out,
                     size_t maxBytes = std::numeric_limits<size_t>::max());
