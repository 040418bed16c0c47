// Checked little-endian reads over a byte span, for the resource pack and its
// payloads: every read says whether the bytes were there, and a failed read
// leaves the position where it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    size_t Position() const { return m_at; }
    size_t Remaining() const { return m_bytes.size() - m_at; }
    bool AtEnd() const { return m_at == m_bytes.size(); }

    std::optional<uint8_t> U8() {
        if (Remaining() < 1) return std::nullopt;
        return m_bytes[m_at++];
    }
    std::optional<uint16_t> U16() {
        if (Remaining() < 2) return std::nullopt;
        const uint16_t v = static_cast<uint16_t>(m_bytes[m_at] | (m_bytes[m_at + 1] << 8));
        m_at += 2;
        return v;
    }
    std::optional<int16_t> I16() {
        auto v = U16();
        if (!v) return std::nullopt;
        return static_cast<int16_t>(*v);
    }
    std::optional<uint32_t> U32() {
        if (Remaining() < 4) return std::nullopt;
        const uint32_t v = uint32_t(m_bytes[m_at]) | (uint32_t(m_bytes[m_at + 1]) << 8) |
                           (uint32_t(m_bytes[m_at + 2]) << 16) | (uint32_t(m_bytes[m_at + 3]) << 24);
        m_at += 4;
        return v;
    }
    // A counted UTF-16 text: a 16-bit count of code units, then the units.
    std::optional<std::u16string> CountedText() {
        const size_t start = m_at;
        auto count = U16();
        if (!count || Remaining() / 2 < *count) {
            m_at = start;
            return std::nullopt;
        }
        std::u16string text(*count, u'\0');
        for (auto& c : text) c = static_cast<char16_t>(*U16());
        return text;
    }
    bool Skip(size_t n) {
        if (Remaining() < n) return false;
        m_at += n;
        return true;
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
};

// The writing side, for the pack writer and the payload encoders.
class ByteWriter {
public:
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v) {
        m_bytes.push_back(static_cast<uint8_t>(v));
        m_bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Fails (false, nothing written) for a text longer than 65535 units.
    bool CountedText(std::u16string_view text) {
        if (text.size() > 0xFFFF) return false;
        U16(static_cast<uint16_t>(text.size()));
        for (char16_t c : text) U16(c);
        return true;
    }
    void Bytes(std::span<const uint8_t> b) { m_bytes.insert(m_bytes.end(), b.begin(), b.end()); }
    void PadTo(size_t alignment) {
        while (m_bytes.size() % alignment) m_bytes.push_back(0);
    }
    size_t Size() const { return m_bytes.size(); }
    std::vector<uint8_t>& Bytes() { return m_bytes; }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};
