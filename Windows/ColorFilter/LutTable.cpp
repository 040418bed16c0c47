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
    std::memset(table->m_pairs, 0, sizeof table->m_pairs);
    for (int a = 0; a < kGridSize; ++a) {
        for (int b = 0; b < kGridSize; ++b) {
            for (int c = 0; c < kGridSize; ++c) {
                const int point = a * 289 + b * 17 + c;
                for (int k = 0; k < 3; ++k) {
                    table->m_lanes[point].v[k] = table->Point(k, a, b, c);
                    if (a < kGridSize - 1) {
                        table->m_pairs[point].v[2 * k] = table->Point(k, a, b, c);
                        table->m_pairs[point].v[2 * k + 1] = table->Point(k, a + 1, b, c);
                    }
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
