// The text sources' common rules.
#include "tools/make_respack/SourceText.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "Platform/base/Utf.h"

namespace {

// Only space and tab count as blanks in these sources, so any other whitespace character stays
// part of a key, word or text.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A strict UTF-8 check: the sources are edited by people, and a stray byte
// of another encoding should stop the build, not become U+FFFD in a text.
bool IsUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte sets how many continuation bytes follow and the payload bits it gives: C3
        // A9 yields extra = 1 and cp = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        size_t extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            // Bytes 0x80 to 0xBF (continuation bytes) and 0xF8 and above cannot start a character.
            return false;
        }
        // The last continuation byte sits at i + extra, so that index must lie inside the string;
        // a sequence cut off at the line end fails here.
        if (i + extra >= s.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        // This rejects overlong forms (C0 80 decodes to 0, below the two-byte minimum of 0x80),
        // values past U+10FFFF, and the surrogate range, which UTF-8 may not carry.
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

void Diagnostics::Error(const std::filesystem::path& file, int line, std::string_view message) {
    std::ostringstream out;
    out << file.string() << ":" << line << ": " << message;
    m_errors.push_back(out.str());
}

// Errors are only collected, in the order they are reported; callers decide from Ok() whether to
// go on.
void Diagnostics::Error(std::string_view message) { m_errors.emplace_back(message); }

std::optional<std::vector<SourceLine>> ReadSourceLines(const std::filesystem::path& file, Diagnostics& diag) {
    // Binary mode hands each CRLF line over with its '\r', which is removed below the same way on
    // every platform.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        diag.Error(file.string() + ": cannot be read");
        return std::nullopt;
    }
    std::vector<SourceLine> lines;
    std::string raw;
    // Every physical line is counted, skipped ones included, so reported numbers match what an
    // editor shows.
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // A UTF-8 byte-order mark is dropped only from the first line, before the UTF-8 check and
        // the blank test see it.
        if (number == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
        if (!IsUtf8(raw)) {
            diag.Error(file, number, "not UTF-8");
            // A bad line is reported and reading goes on, so one run lists every such line; the
            // lines still come back, and only diag.Ok() shows the failure.
            continue;
        }
        size_t start = 0;
        while (start < raw.size() && IsBlank(raw[start])) ++start;
        // '#' starts a comment only as the first non-blank character; a later '#' stays in the
        // text, and kept lines keep their leading blanks.
        if (start == raw.size() || raw[start] == '#') continue;
        lines.push_back({number, raw});
    }
    return lines;
}

std::optional<std::pair<std::string, std::string>> SplitKeyAndText(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    const size_t keyStart = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i == keyStart) return std::nullopt;
    std::string key(line.substr(keyStart, i - keyStart));
    while (i < line.size() && IsBlank(line[i])) ++i;
    // The text is empty when the line holds only a key: "12" gives ("12", "").
    std::string_view text = line.substr(i);
    // Trailing blanks are invisible in an editor; a text that needs one says \s.
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return std::pair(std::move(key), std::string(text));
}

std::optional<std::u16string> UnescapeText(std::string_view text, std::string& error) {
    std::string out;
    // Escapes are resolved on the UTF-8 bytes; multi-byte characters pass through byte by byte
    // because none of their bytes is a backslash, and the whole is converted to UTF-16 at the end.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Without this, a backslash as the last character would read past the text.
        if (i + 1 == text.size()) {
            error = "a backslash ends the text";
            return std::nullopt;
        }
        switch (text[++i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 's': out += ' '; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        default:
            error = std::string("unknown escape \\") + text[i];
            return std::nullopt;
        }
    }
    return Utf8ToUtf16(out);
}

std::optional<std::vector<std::string>> SplitWords(std::string_view line, std::string& error) {
    std::vector<std::string> words;
    size_t i = 0;
    while (true) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i == line.size()) break;
        // A '#' ends the line only where a new word would start; inside a word or quotes it is
        // kept.
        if (line[i] == '#') break;  // a comment after the words
        std::string word;
        // A word may be a key=value pair whose value is quoted.
        while (i < line.size() && !IsBlank(line[i])) {
            // The quotes stay in the word and each escape is copied as backslash plus next
            // character, so a later UnescapeText can decode it; an escaped quote does not close
            // the text.
            if (line[i] == '"') {
                word += '"';
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    // A backslash as the last character is copied as a plain character, and the
                    // text is then found unclosed.
                    if (line[i] == '\\' && i + 1 < line.size()) {
                        word += line[i];
                        word += line[i + 1];
                        i += 2;
                        continue;
                    }
                    if (line[i] == '"') {
                        closed = true;
                        ++i;
                        break;
                    }
                    word += line[i++];
                }
                if (!closed) {
                    error = "a quoted text is not closed";
                    return std::nullopt;
                }
                word += '"';
            } else {
                word += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::optional<int> DecimalInRange(const std::string& word, int low, int high) {
    int v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    // std::from_chars takes a leading '-' but not a '+' or a blank, and the end check rejects
    // trailing characters such as "12x".
    if (word.empty() || ec != std::errc() || end != word.data() + word.size() || v < low || v > high) return std::nullopt;
    return v;
}
