// The framework's wide string.
#include "Platform/ui/afx/CString.h"

#include <algorithm>

// Grows the string to max(length, minLength) plus one zero character and never shrinks it. For
// example, "ab" with minLength 5 becomes 6 characters, four of them zeros.
LPWSTR CString::GetBuffer(int minLength) {
    m_text.resize(std::max(m_text.size(), static_cast<size_t>(std::max(minLength, 0))) + 1, u'\0');
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength) {
    // A negative length cuts the text at its first zero character, which is either the writer's
    // terminator or the extra one GetBuffer added.
    if (newLength < 0) m_text.resize(m_text.find(u'\0') == std::u16string::npos ? m_text.size() : m_text.find(u'\0'));
    else m_text.resize(std::min(m_text.size(), static_cast<size_t>(newLength)));
}

CString CString::Left(int count) const { return CString(m_text.substr(0, static_cast<size_t>(std::max(count, 0)))); }

CString CString::Mid(int first, int count) const {
    // Clamping start to the length means a first past the end gives an empty string instead of the
    // out_of_range that substr would throw.
    const size_t start = std::min(m_text.size(), static_cast<size_t>(std::max(first, 0)));
    return CString(m_text.substr(start, count < 0 ? std::u16string::npos : static_cast<size_t>(count)));
}

int CString::Find(WCHAR c, int start) const {
    const size_t at = m_text.find(c, static_cast<size_t>(std::max(start, 0)));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}
