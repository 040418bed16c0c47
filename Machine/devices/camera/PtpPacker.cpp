// Little-endian dataset and container building.
#include "Machine/devices/camera/PtpPacker.h"

#include <algorithm>

#include "Machine/devices/camera/CameraCodes.h"

namespace Camera {

PtpPacker& PtpPacker::U8(uint8_t v) {
    m_bytes.push_back(v);
    return *this;
}

// Each wider writer emits its low half before its high half, so U16(0x1234) appends 0x34 then
// 0x12, and U32 and U64 nest the same little-endian order.
PtpPacker& PtpPacker::U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }

PtpPacker& PtpPacker::U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }

PtpPacker& PtpPacker::U64(uint64_t v) { return U32(uint32_t(v)).U32(uint32_t(v >> 32)); }

PtpPacker& PtpPacker::String(std::u16string_view text) {
    if (text.empty()) return U8(0);
    // A 300-character text becomes count 255, 254 characters and the NUL; a 3-character text
    // becomes count 4, six character bytes and two NUL bytes, nine bytes in all.
    text = text.substr(0, std::min<size_t>(text.size(), 254));
    U8(static_cast<uint8_t>(text.size() + 1));
    for (const char16_t c : text) U16(c);
    return U16(0);
}

PtpPacker& PtpPacker::RawString(uint8_t count, std::u16string_view characters) {
    // The count is written as given and is not checked against the characters, and no NUL is
    // added.
    U8(count);
    for (const char16_t c : characters) U16(c);
    return *this;
}

PtpPacker& PtpPacker::Array16(std::span<const uint16_t> items) {
    // Arrays are a 32-bit element count followed by the elements, each little-endian.
    U32(static_cast<uint32_t>(items.size()));
    for (const uint16_t v : items) U16(v);
    return *this;
}

PtpPacker& PtpPacker::Array32(std::span<const uint32_t> items) {
    U32(static_cast<uint32_t>(items.size()));
    for (const uint32_t v : items) U32(v);
    return *this;
}

PtpPacker& PtpPacker::Bytes(std::span<const uint8_t> bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

std::vector<uint8_t> MakeContainer(uint16_t type, uint16_t code, uint32_t transactionId,
                                   std::span<const uint8_t> payload) {
    PtpPacker p;
    // The length field covers header and payload together, so it is the size of the whole
    // container.
    p.U32(static_cast<uint32_t>(kHeaderSize + payload.size())).U16(type).U16(code).U32(transactionId).Bytes(payload);
    return p.Take();
}

std::vector<uint8_t> MakeContainer(uint16_t type, uint16_t code, uint32_t transactionId,
                                   std::span<const uint32_t> parameters) {
    PtpPacker p;
    // Each parameter takes four bytes of payload, so the container is the header plus four bytes
    // per parameter.
    for (const uint32_t v : parameters) p.U32(v);
    return MakeContainer(type, code, transactionId, p.bytes());
}

}  // namespace Camera
