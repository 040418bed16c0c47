// The layout of an info call's answer in the caller's buffer: the structures
// first, their strings and device modes after them. With no buffer it only
// counts, so the size query and the fill share one layout and cannot disagree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Platform/spooler/DevMode.h"

class CallerBufferLayout {
public:
    CallerBufferLayout(BYTE* base, size_t structBytes) : m_base(base), m_end(structBytes) {}

    LPWSTR Text(std::u16string_view text) {
        Align(alignof(WCHAR));
        LPWSTR at = nullptr;
        if (m_base) {
            at = reinterpret_cast<LPWSTR>(m_base + m_end);
            std::memcpy(at, text.data(), text.size() * sizeof(WCHAR));
            at[text.size()] = 0;
        }
        m_end += (text.size() + 1) * sizeof(WCHAR);
        return at;
    }
    // A null pointer where there is no text.
    LPWSTR OptText(const std::optional<std::u16string>& text) { return text ? Text(*text) : nullptr; }

    // A null pointer where there is no device mode.
    LPDEVMODEW DevMode(std::span<const uint8_t> devMode) {
        if (devMode.empty()) return nullptr;
        Align(alignof(std::max_align_t));
        LPDEVMODEW at = nullptr;
        if (m_base) {
            std::memcpy(m_base + m_end, devMode.data(), devMode.size());
            at = reinterpret_cast<LPDEVMODEW>(m_base + m_end);
        }
        m_end += devMode.size();
        return at;
    }

    template <class T>
    void Struct(size_t index, const T& value) {
        if (m_base) std::memcpy(m_base + index * sizeof(T), &value, sizeof(T));
    }

    size_t size() const { return m_end; }

private:
    void Align(size_t a) { m_end = (m_end + a - 1) / a * a; }

    BYTE* m_base;
    size_t m_end;
};
