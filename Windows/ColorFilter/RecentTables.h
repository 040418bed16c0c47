// The last few colour tables the filter built. Jobs with different tables
// take turns on the one filter, so the same files are loaded again and
// again; a file whose bytes match a recent table gets that table back
// instead of having its kernel layouts (some 600 KB) built anew. The file
// is still read on every load, so a changed file is never served stale.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Windows/ColorFilter/LutTable.h"

class RecentTables {
public:
    static constexpr size_t kCapacity = 4;

    // A recent table built from the first LutTable::kTableBytes of `bytes`,
    // or null (also when `size` holds no whole table).
    std::shared_ptr<const LutTable> Find(const uint8_t* bytes, size_t size) const;
    // Keeps `table` as the most recent one, the oldest going when full.
    void Add(std::shared_ptr<const LutTable> table);
    void Clear();

private:
    std::array<std::shared_ptr<const LutTable>, kCapacity> m_tables;
    size_t m_next = 0;  // the slot the next table goes into
};
