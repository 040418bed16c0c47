// The stored colour choice (CC_INDEX, and the DEVMODE block's copy): 0 and 1
// the model's first and second colour tables (in table-id order), 2 no
// correction, 3 greyscale. A model with more tables gives its third and later
// ones the indices from 4 on, so that the first four meanings stay as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

inline constexpr uint32_t kCcIndexNone = 2;
inline constexpr uint32_t kCcIndexGray = 3;
inline constexpr uint32_t kCcIndexMoreTables = 4;
// The most tables a model's head may list.
inline constexpr size_t kMaxColorTables = 32;
inline constexpr uint32_t kCcIndexLast = kCcIndexMoreTables + kMaxColorTables - 3;

// The stored choice for the table at `position` of the model's table order.
inline uint32_t CcIndexOfTable(size_t position) {
    return position < kCcIndexNone ? static_cast<uint32_t>(position)
                                   : static_cast<uint32_t>(position - kCcIndexNone + kCcIndexMoreTables);
}

// The table position a stored choice names; none for no correction,
// greyscale and indices beyond the last.
inline std::optional<size_t> TableOfCcIndex(uint32_t index) {
    if (index < kCcIndexNone) return index;
    if (index < kCcIndexMoreTables || index > kCcIndexLast) return std::nullopt;
    return index - kCcIndexMoreTables + kCcIndexNone;
}
