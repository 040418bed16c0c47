// Job streams for tests: page copies with contents that differ by seed,
// and the record the printer is expected to make of each.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Machine/devices/printer/JobStreamChecker.h"
#include "Windows/RenderPlugin/JobStreamWire.h"

namespace Printer {

inline void FillPlane(uint8_t* at, size_t n, uint64_t seed) {
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t i = 0; i < n; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(at + i, &x, std::min<size_t>(8, n - i));
    }
}

// One copy of a page: page header, three plane blocks.
inline std::vector<uint8_t> MakePage(uint8_t sizeMode, uint64_t seed) {
    const uint32_t planeBytes = JobStream::PlaneBytesForSizeMode(sizeMode);
    std::vector<uint8_t> page(JobStream::CopyBytes(planeBytes));
    PageHeader header;
    header.sizeMode = sizeMode;
    std::memcpy(page.data(), &header, sizeof header);
    size_t at = sizeof header;
    for (int p = 0; p < 3; ++p) {
        PlaneHeader plane;
        plane.plane = static_cast<uint8_t>(p);
        plane.SetSize(planeBytes);
        std::memcpy(page.data() + at, &plane, sizeof plane);
        at += sizeof plane;
        FillPlane(page.data() + at, planeBytes, seed * 3 + p);
        at += planeBytes;
    }
    return page;
}

inline ReceivedPage ExpectedPage(const std::vector<uint8_t>& page, int document = 0) {
    ReceivedPage r;
    r.sizeMode = page[3];
    const uint32_t planeBytes = JobStream::PlaneBytesForSizeMode(r.sizeMode);
    size_t at = JobStream::kRecordSize;
    for (int p = 0; p < 3; ++p) {
        at += JobStream::kRecordSize;
        r.planeHash[p] = PlaneFingerprint(std::span(page.data() + at, planeBytes));
        at += planeBytes;
    }
    r.planes = 3;
    r.document = document;
    return r;
}

}  // namespace Printer
