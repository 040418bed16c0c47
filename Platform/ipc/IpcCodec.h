// The payload encoding of the machine's service protocols: little-endian
// integers, UTF-16 texts and byte blobs, each text and blob behind a 32-bit
// count. The reader checks every read against what is left, so a payload
// from a peer that lies about a count fails cleanly instead of reading past
// its end or allocating what the count claims.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class IpcWriter {
public:
    void U8(uint8_t v);
    void U16(uint16_t v);
    void U32(uint32_t v);
    void U64(uint64_t v);
    void Bool(bool v) { U8(v ? 1 : 0); }
    // Count of UTF-16 units, then the units.
    void String(std::u16string_view text);
    // A presence byte (0 or 1), then the text when present: keeps a null
    // pointer apart from an empty text.
    void OptString(const std::optional<std::u16string>& text);
    void Blob(std::span<const uint8_t> bytes);

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads a payload front to back. The first failed read makes every later one
// fail too, so a decoder can read all its fields and test once at the end.
class IpcReader {
public:
    explicit IpcReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    bool U8(uint8_t& v);
    bool U16(uint16_t& v);
    bool U32(uint32_t& v);
    bool U64(uint64_t& v);
    // Only 0 and 1 are booleans; any other byte is a malformed payload.
    bool Bool(bool& v);
    bool String(std::u16string& text);
    bool OptString(std::optional<std::u16string>& text);
    bool Blob(std::vector<uint8_t>& bytes);

    bool ok() const { return m_ok; }
    size_t remaining() const { return m_ok ? m_bytes.size() - m_at : 0; }
    // Every read succeeded and nothing is left over: a payload with trailing
    // bytes is as malformed as a short one.
    bool Finish() const { return m_ok && m_at == m_bytes.size(); }

private:
    // The next `n` bytes, or an empty span (and the reader failed) when fewer are left.
    std::span<const uint8_t> Take(size_t n);

    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
    bool m_ok = true;
};

// A counted list of records, each written and read by the record's own
// Encode / Decode overloads (found where the record type is declared).
template <class T>
void EncodeList(IpcWriter& w, const std::vector<T>& items) {
    w.U32(static_cast<uint32_t>(items.size()));
    for (const auto& item : items) Encode(w, item);
}

template <class T>
bool DecodeList(IpcReader& r, std::vector<T>& items) {
    uint32_t count = 0;
    if (!r.U32(count)) return false;
    items.clear();
    // No reserve(count): the count is the peer's word; each record that
    // follows is checked one by one.
    for (uint32_t i = 0; i < count; ++i) {
        T item;
        if (!Decode(r, item)) return false;
        items.push_back(std::move(item));
    }
    return true;
}

// A payload of one u32 (a status, a wait in milliseconds, an id); one with
// bytes after it is malformed.
std::vector<uint8_t> U32Payload(uint32_t value);
bool DecodeU32Payload(std::span<const uint8_t> payload, uint32_t& value);

// A whole payload of one record, by the record's own Encode / Decode
// overloads; a payload with bytes after the record is malformed.
template <class T>
std::vector<uint8_t> EncodePayload(const T& record) {
    IpcWriter w;
    Encode(w, record);
    return w.Take();
}

template <class T>
bool DecodePayload(std::span<const uint8_t> payload, T& out) {
    IpcReader r(payload);
    return Decode(r, out) && r.Finish();
}
