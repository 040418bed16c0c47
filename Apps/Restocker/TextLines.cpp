// Text-mode line splitting.
#include "Apps/Restocker/TextLines.h"

#include <utility>

TextLines::TextLines(size_t maxLength, LineHandler onLine) : m_maxLength(maxLength), m_onLine(std::move(onLine)) {}

// With limit 3, "abc\r\n" keeps four bytes, drops the CR and hands over "abc"; "abcd\r\n" brings
// five bytes and is dropped whole.
void TextLines::Take(std::string_view bytes) {
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        m_started = true;
        // One byte over the limit is kept, as it may be the CR of a CR LF.
        if (!m_overlong) {
            if (m_line.size() + piece.size() > m_maxLength + 1) {
                m_overlong = true;
                m_line.clear();
            } else {
                m_line.append(piece);
            }
        }
        if (end == std::string_view::npos) return;
        EndLine();
        bytes.remove_prefix(end + 1);
    }
}

void TextLines::End() {
    // After text that ends in LF, m_started is false, so End adds no empty line.
    if (m_started) EndLine();
}

void TextLines::EndLine() {
    if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
    // An extra byte that was kept but is not a CR still makes the line too long: "abcd" with limit
    // 3 is dropped.
    if (!m_overlong && m_line.size() <= m_maxLength) m_onLine(m_line);
    m_line.clear();
    m_overlong = false;
    m_started = false;
}
