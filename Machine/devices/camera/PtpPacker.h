// Builds PTP datasets and containers byte by byte, little-endian.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Camera {

class PtpPacker {
public:
    PtpPacker& U8(uint8_t v);
    PtpPacker& U16(uint16_t v);
    PtpPacker& U32(uint32_t v);
    PtpPacker& U64(uint64_t v);
    // A PTP string: count byte (characters with the NUL), characters, NUL; an
    // empty text is the single count byte 0. Longer texts are cut to 254
    // characters, the most a count byte can carry with the NUL.
    PtpPacker& String(std::u16string_view text);
    // A string written as it comes, count byte included (for malformed ones).
    PtpPacker& RawString(uint8_t count, std::u16string_view characters);
    PtpPacker& Array16(std::span<const uint16_t> items);
    PtpPacker& Array32(std::span<const uint32_t> items);
    PtpPacker& Bytes(std::span<const uint8_t> bytes);

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// A whole container: header (length, type, code, transaction id) and payload.
std::vector<uint8_t> MakeContainer(uint16_t type, uint16_t code, uint32_t transactionId,
                                   std::span<const uint8_t> payload);
std::vector<uint8_t> MakeContainer(uint16_t type, uint16_t code, uint32_t transactionId,
                                   std::span<const uint32_t> parameters);

}  // namespace Camera
