// The filter's recent tables.
#include "Windows/ColorFilter/RecentTables.h"

#include <cstring>
#include <utility>

std::shared_ptr<const LutTable> RecentTables::Find(const uint8_t* bytes, size_t size) const {
    // A null or short input never matches any table.
    if (!bytes || size < LutTable::kTableBytes) return nullptr;
    for (const auto& table : m_tables) {
        // Only the first kTableBytes are compared, so bytes after a whole table do not matter.
        if (table && std::memcmp(table->Raw(), bytes, LutTable::kTableBytes) == 0) return table;
    }
    return nullptr;
}

void RecentTables::Add(std::shared_ptr<const LutTable> table) {
    if (!table) return;
    m_tables[m_next] = std::move(table);
    // The slots form a ring: after slot 3, m_next wraps to 0 and the oldest table is replaced.
    m_next = (m_next + 1) % kCapacity;
}

void RecentTables::Clear() {
    for (auto& table : m_tables) table.reset();
    m_next = 0;
}
