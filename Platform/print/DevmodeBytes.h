// DEVMODEs as bytes: the public part followed by dmDriverExtra bytes of the
// driver's data, as documents store them and spool files carry them. Bytes
// from outside are checked before any field is believed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Platform/spooler/DevMode.h"

// A DEVMODE taken apart: the public part at this platform's size, and the
// driver's bytes.
struct SplitDevmode {
    DEVMODEW publicPart{};
    std::vector<uint8_t> driverExtra;
};

// The largest DEVMODE taken: a public part of up to 1 KB (a newer one than
// ours; the members we do not know are dropped) and 16 KB of driver data.
inline constexpr size_t kMaxDevmodePublicBytes = 1024;
inline constexpr size_t kMaxDevmodeDriverExtra = 16 * 1024;

// Reads a DEVMODE: dmSize (at least through dmFields, at most 1 KB) and
// dmDriverExtra (at most 16 KB) must lie inside `bytes`. A shorter public
// part than ours keeps the printer's defaults for the members it lacks.
// nullopt for anything else.
std::optional<SplitDevmode> ParseDevmode(std::span<const uint8_t> bytes);

// The bytes of a DEVMODE: the public part with dmSize and dmDriverExtra
// set, then the driver's bytes.
std::vector<uint8_t> DevmodeToBytes(const SplitDevmode& devmode);

// The bytes of a DEVMODE in memory, as a caller hands one over: dmSize plus
// dmDriverExtra bytes from `devmode`. Empty when the sizes are out of range.
std::vector<uint8_t> DevmodeBytesOf(const DEVMODEW* devmode);

// The settings of `base` with those `change` says it sets (its dmFields)
// taken over, and `change`'s driver data when it has any.
SplitDevmode MergeDevmode(const SplitDevmode& base, const SplitDevmode& change);
