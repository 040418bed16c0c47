// Checked little-endian payload writer and reader.
#include "Platform/ipc/IpcCodec.h"

namespace {

template <class T>
void PutLe(std::vector<uint8_t>& out, T v) {
    // Byte i is v shifted right by 8 * i after widening to 64 bits, so every shift up to 56 is
    // defined for every T. U16(0x0201) appends 01, then 02.
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
}

template <class T>
T GetLe(std::span<const uint8_t> b) {
    uint64_t v = 0;
    // b is not checked here; callers pass only spans from Take, which are exactly sizeof(T) long.
    for (size_t i = 0; i < sizeof(T); ++i) v |= uint64_t(b[i]) << (8 * i);
    return static_cast<T>(v);
}

}  // namespace

void IpcWriter::U8(uint8_t v) { m_bytes.push_back(v); }
void IpcWriter::U16(uint16_t v) { PutLe(m_bytes, v); }
void IpcWriter::U32(uint32_t v) { PutLe(m_bytes, v); }
void IpcWriter::U64(uint64_t v) { PutLe(m_bytes, v); }

void IpcWriter::String(std::u16string_view text) {
    // The count is in UTF-16 units, not bytes: u"ab" is written as 02 00 00 00, then 61 00 62 00.
    U32(static_cast<uint32_t>(text.size()));
    for (char16_t c : text) U16(c);
}

void IpcWriter::OptString(const std::optional<std::u16string>& text) {
    Bool(text.has_value());
    if (text) String(*text);
}

void IpcWriter::Blob(std::span<const uint8_t> bytes) {
    U32(static_cast<uint32_t>(bytes.size()));
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

std::span<const uint8_t> IpcReader::Take(size_t n) {
    // The test is size - m_at < n rather than m_at + n > size. m_at never exceeds the size, so the
    // left side cannot wrap, while m_at + n could wrap for a huge n.
    if (!m_ok || m_bytes.size() - m_at < n) {
        m_ok = false;
        return {};
    }
    auto part = m_bytes.subspan(m_at, n);
    m_at += n;
    return part;
}

bool IpcReader::U8(uint8_t& v) {
    auto b = Take(1);
    if (!m_ok) return false;
    v = b[0];
    return true;
}

bool IpcReader::U16(uint16_t& v) {
    auto b = Take(2);
    if (!m_ok) return false;
    v = GetLe<uint16_t>(b);
    return true;
}

bool IpcReader::U32(uint32_t& v) {
    auto b = Take(4);
    if (!m_ok) return false;
    v = GetLe<uint32_t>(b);
    return true;
}

bool IpcReader::U64(uint64_t& v) {
    auto b = Take(8);
    if (!m_ok) return false;
    v = GetLe<uint64_t>(b);
    return true;
}

bool IpcReader::Bool(bool& v) {
    uint8_t b = 0;
    if (!U8(b)) return false;
    if (b > 1) {
        m_ok = false;
        return false;
    }
    v = b == 1;
    return true;
}

bool IpcReader::String(std::u16string& text) {
    uint32_t count = 0;
    if (!U32(count)) return false;
    // Checked against what is left before anything is allocated.
    auto b = Take(size_t(count) * 2);
    if (!m_ok) return false;
    text.resize(count);
    // Each unit arrives low byte first, so the bytes 41 00 become u'A'.
    for (size_t i = 0; i < count; ++i) text[i] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    return true;
}

bool IpcReader::OptString(std::optional<std::u16string>& text) {
    bool present = false;
    if (!Bool(present)) return false;
    if (!present) {
        // The reset keeps an earlier value from surviving an absent field.
        text.reset();
        return true;
    }
    std::u16string value;
    if (!String(value)) return false;
    // text changes only after the whole string has decoded, so a failed read leaves it as it was.
    text = std::move(value);
    return true;
}

bool IpcReader::Blob(std::vector<uint8_t>& bytes) {
    uint32_t count = 0;
    if (!U32(count)) return false;
    auto b = Take(count);
    if (!m_ok) return false;
    // assign replaces what bytes held before, even when the blob is empty.
    bytes.assign(b.begin(), b.end());
    return true;
}

std::vector<uint8_t> U32Payload(uint32_t value) {
    IpcWriter w;
    w.U32(value);
    return w.Take();
}

bool DecodeU32Payload(std::span<const uint8_t> payload, uint32_t& value) {
    IpcReader r(payload);
    // Finish also refuses a payload longer than four bytes.
    return r.U32(value) && r.Finish();
}
