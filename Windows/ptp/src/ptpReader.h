// Checked little-endian readers over received bytes: a read that would pass
// the end of the span gives nullopt, never a byte beyond it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

inline std::optional<uint8_t> ReadLe8(std::span<const uint8_t> b, size_t at) {
    if (at >= b.size()) return std::nullopt;
    return b[at];
}

inline std::optional<uint16_t> ReadLe16(std::span<const uint8_t> b, size_t at) {
    if (at > b.size() || b.size() - at < 2) return std::nullopt;
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

inline std::optional<uint32_t> ReadLe32(std::span<const uint8_t> b, size_t at) {
    if (at > b.size() || b.size() - at < 4) return std::nullopt;
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

inline std::optional<uint64_t> ReadLe64(std::span<const uint8_t> b, size_t at) {
    const auto lo = ReadLe32(b, at);
    const auto hi = lo ? ReadLe32(b, at + 4) : std::nullopt;
    if (!hi) return std::nullopt;
    return *lo | (static_cast<uint64_t>(*hi) << 32);
}
