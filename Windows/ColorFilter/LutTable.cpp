// Building a colour table and its kernel layouts.
#include "Windows/ColorFilter/LutTable.h"

#include <cstring>
#include <new>

std::shared_ptr<const LutTable> LutTable::Create(const uint8_t* bytes, size_t size) {
    if (!bytes || size < kTableBytes) return nullptr;
    std::unique_ptr<LutTable> table(new (std::nothrow) LutTable());
    if (!table) return nullptr;
    std::memcpy(table->m_raw, bytes, kTableBytes);
    std::memset(table->m_lanes, 0, sizeof table->m_lanes);
    std::memset(table->m_firstStep, 0, sizeof table->m_firstStep);
    for (int a = 0; a < kGridSize; ++a) {
        for (int b = 0; b < kGridSize; ++b) {
            for (int c = 0; c < kGridSize; ++c) {
                const int point = a * 289 + b * 17 + c;
                for (int k = 0; k < 3; ++k) {
                    table->m_lanes[point].v[k] = table->Point(k, a, b, c);
                }
            }
        }
    }
    // x + ((y - x) * w >> 4), the one step of the blend.
    auto step = [](int x, int y, int w) { return x + ((y - x) * w >> 4); };
    for (int v = 0; v < 256; ++v) {
        const int a = v >> 4;
        const int w = v & 15;
        for (int b = 0; b < kGridSize; ++b) {
            for (int c = 0; c + 1 < kGridSize; ++c) {
                Pairs& out = table->m_firstStep[v * kFirstStepValue + b * kFirstStepRow + c];
                for (int k = 0; k < 3; ++k) {
                    out.v[2 * k] = static_cast<uint8_t>(step(table->Point(k, a, b, c), table->Point(k, a + 1, b, c), w));
                    out.v[2 * k + 1] =
                        static_cast<uint8_t>(step(table->Point(k, a, b, c + 1), table->Point(k, a + 1, b, c + 1), w));
                }
            }
        }
    }
    try {
        return std::shared_ptr<const LutTable>(std::move(table));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
