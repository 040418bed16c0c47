// The printer's 12-byte status packet as it comes off the port, and its
// decoded form. The simulated printer builds packets with the same layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// On the wire: byte 0 bits 0-5 the state code, bytes 2-3 the error flags
// (little-endian), byte 4 bit 0 the aux bit; every other bit is unused.
struct StatusPacket {
    uint8_t state = 0;
    uint8_t unused1 = 0;
    uint8_t errorFlags[2] = {};
    uint8_t aux = 0;
    uint8_t unused5[7] = {};
};
static_assert(sizeof(StatusPacket) == 12 && alignof(StatusPacket) == 1);
static_assert(offsetof(StatusPacket, errorFlags) == 2 && offsetof(StatusPacket, aux) == 4);

inline constexpr size_t kStatusPacketSize = sizeof(StatusPacket);

// State codes the printer reports; only these seven are valid.
inline constexpr uint8_t kStateMask = 0x3F;
inline constexpr int16_t kStateReady = 1;
// The only error bits the printer defines; the others carry nothing.
inline constexpr uint16_t kErrorFlagMask = 0x76AF;
// The stored state before the first packet of a port.
inline constexpr int16_t kStateUnknown = static_cast<int16_t>(0xFFFF);

struct PrinterStatus {
    int16_t state = kStateUnknown;
    uint16_t errorFlags = 0;  // already masked
    int16_t auxBit = 0;       // 0 or 1

    bool operator==(const PrinterStatus&) const = default;
};
static_assert(sizeof(PrinterStatus) == 6);

constexpr bool IsValidStateCode(int code) {
    return code == 0 || code == 1 || code == 2 || code == 4 || code == 8 || code == 16 || code == 32;
}

// Recoverable errors: the whole flag word equals one of these. Two
// recoverable bits at once are not recoverable.
constexpr bool IsRecoverableError(uint16_t flags) {
    switch (flags) {
    case 0x0001: case 0x0008: case 0x0080: case 0x1000: case 0x2000: case 0x4000: case 0x4400: return true;
    default: return false;
    }
}

// The decoded packet, or nullopt for fewer than 12 bytes or a state code
// that is not valid.
inline std::optional<PrinterStatus> DecodeStatusPacket(std::span<const uint8_t> bytes) {
    if (bytes.size() < kStatusPacketSize) return std::nullopt;
    const int state = bytes[0] & kStateMask;
    if (!IsValidStateCode(state)) return std::nullopt;
    PrinterStatus s;
    s.state = static_cast<int16_t>(state);
    s.errorFlags = static_cast<uint16_t>((bytes[2] | bytes[3] << 8) & kErrorFlagMask);
    s.auxBit = static_cast<int16_t>(bytes[4] & 1);
    return s;
}

inline std::array<uint8_t, kStatusPacketSize> EncodeStatusPacket(uint8_t state, uint16_t errorFlags, bool aux) {
    std::array<uint8_t, kStatusPacketSize> b{};
    b[0] = state;
    b[2] = static_cast<uint8_t>(errorFlags);
    b[3] = static_cast<uint8_t>(errorFlags >> 8);
    b[4] = aux ? 1 : 0;
    return b;
}

// What a newly taken packet means against the one stored before it.
struct StatusChange {
    bool errorBegan = false;    // new flags, not 0, other than before
    bool errorCleared = false;  // flags back to 0
    bool stateChanged = false;  // another state, or the first packet
    bool quietChange = false;   // no error and no aux bit now, and something changed
};

constexpr StatusChange ClassifyStatus(const PrinterStatus& old, const PrinterStatus& now) {
    StatusChange c;
    c.errorBegan = now.errorFlags != 0 && now.errorFlags != old.errorFlags;
    c.errorCleared = now.errorFlags == 0 && old.errorFlags != 0;
    c.stateChanged = now.state != old.state || old.state == kStateUnknown;
    c.quietChange = now.errorFlags == 0 && now.auxBit == 0 && (c.stateChanged || c.errorCleared || old.auxBit != 0);
    return c;
}
