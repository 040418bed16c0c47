// The check every fuzz target of a message codec makes: whatever a decoder
// accepts encodes back to exactly the bytes it came from.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "Platform/ipc/IpcCodec.h"

// Decodes the payload as an `M`; when it decodes, `inspect` sees the record
// first, then the record must encode back to the payload byte for byte.
template <class M, class Inspect>
void CheckRoundTrip(std::span<const uint8_t> payload, Inspect inspect) {
    M record{};
    if (!DecodePayload(payload, record)) return;
    inspect(record);
    const auto again = EncodePayload(record);
    if (again.size() != payload.size() || !std::equal(again.begin(), again.end(), payload.begin())) std::abort();
}

template <class M>
void CheckRoundTrip(std::span<const uint8_t> payload) {
    CheckRoundTrip<M>(payload, [](const M&) {});
}
