// A device's bulk pipes as a fuzz input plays them: the input is cut into
// the reads the device answers with, each a 16-bit little-endian length and
// that many bytes (0xFFFF: the read fails with a stall). A read gets what it
// asks for of the next chunk; the rest of a chunk waits for the next read.
// No chunk left: the read times out. Everything written is taken.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "Platform/devices/DeviceEndpoint.h"

class FuzzPipe : public DeviceEndpoint {
public:
    struct Chunk {
        std::vector<uint8_t> bytes;
        bool fails = false;
        size_t taken = 0;
    };
    std::deque<Chunk> chunks;

    // Appends the chunks of `data`.
    void Load(const uint8_t* data, size_t size) {
        for (size_t at = 0; at + 2 <= size;) {
            const size_t length = data[at] | (data[at + 1] << 8);
            at += 2;
            Chunk chunk;
            if (length == 0xFFFF) {
                chunk.fails = true;
            } else {
                const size_t n = std::min(length, size - at);
                chunk.bytes.assign(data + at, data + at + n);
                at += n;
            }
            chunks.push_back(std::move(chunk));
        }
    }

    DWORD Open(DWORD) override { return ERROR_SUCCESS; }
    void Close(DWORD) override {}
    DWORD BulkOut(const uint8_t*, DWORD size, DWORD, DWORD& put) override {
        put = size;
        return ERROR_SUCCESS;
    }
    DWORD BulkIn(uint8_t* data, DWORD size, DWORD, DWORD& got) override {
        got = 0;
        if (chunks.empty()) return kPipeErrorTimeout;
        Chunk& c = chunks.front();
        if (c.fails) {
            chunks.pop_front();
            return kPipeErrorStalled;
        }
        const size_t n = std::min<size_t>(size, c.bytes.size() - c.taken);
        if (n) std::memcpy(data, c.bytes.data() + c.taken, n);
        c.taken += n;
        got = static_cast<DWORD>(n);
        if (c.taken == c.bytes.size()) chunks.pop_front();
        return ERROR_SUCCESS;
    }
};
