// Building a colour table and its kernel layouts.
#include "Windows/ColorFilter/LutTable.h"

#include <cstring>
#include <new>

std::shared_ptr<const LutTable> LutTable::Create(const uint8_t* bytes, size_t size) {
    if (!bytes || size < kTableBytes) return nullptr;
    std::unique_ptr<LutTable> owner(new (std::nothrow) LutTable());
    if (!owner) return nullptr;
    LutTable& t = *owner;
    std::memcpy(t.m_raw, bytes, kTableBytes);
    std::memset(t.m_lanes, 0, sizeof t.m_lanes);
    std::memset(t.m_firstStep, 0, sizeof t.m_firstStep);
    for (size_t point = 0; point < kPlaneBytes; ++point) {
        for (size_t k = 0; k < 3; ++k) t.m_lanes[point].v[k] = t.m_raw[k * kPlaneBytes + point];
    }
    // The first step of the blend, along byte 0, for every byte value v:
    // x + ((y - x) * w >> 4) between grid points a and a + 1.
    for (int v = 0; v < 256; ++v) {
        const int w = v & 15;
        const uint8_t* low = t.m_raw + (v >> 4) * 289;
        Pairs* out = t.m_firstStep + v * kFirstStepValue;
        for (int b = 0; b < kGridSize; ++b) {
            for (int c = 0; c + 1 < kGridSize; ++c) {
                uint8_t* pair = out[b * kFirstStepRow + c].v;
                for (size_t k = 0; k < 3; ++k) {
                    const uint8_t* x = low + k * kPlaneBytes + b * 17 + c;
                    pair[2 * k] = static_cast<uint8_t>(x[0] + ((x[289] - x[0]) * w >> 4));
                    pair[2 * k + 1] = static_cast<uint8_t>(x[1] + ((x[290] - x[1]) * w >> 4));
                }
            }
        }
    }
    try {
        return std::shared_ptr<const LutTable>(std::move(owner));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
