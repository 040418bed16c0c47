// The string catalogue and the string files.
#include "tools/make_respack/StringCatalogue.h"

#include <charconv>

#include "Platform/base/Utf.h"

namespace {

// from_chars into an unsigned value rejects any sign, and the 0xFFFF bound keeps the value in
// uint16_t: "65535" passes, "65536" fails.
std::optional<uint16_t> ParseStringNumber(std::string_view s) {
    unsigned v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(v);
}

}  // namespace

StringCatalogue ReadStringCatalogue(const std::filesystem::path& file, Diagnostics& diag) {
    StringCatalogue catalogue;
    auto lines = ReadSourceLines(file, diag);
    if (!lines) return catalogue;
    for (const auto& line : *lines) {
        auto first = SplitKeyAndText(line.text);
        // The line is split twice: "12 sd Shows the file name" gives number "12", then arguments
        // "sd" and meaning "Shows the file name"; a missing meaning is an error.
        auto second = first ? SplitKeyAndText(first->second) : std::nullopt;
        auto number = first ? ParseStringNumber(first->first) : std::nullopt;
        if (!number || !second || second->second.empty()) {
            diag.Error(file, line.number, "expected: <number> <arguments> <meaning>");
            continue;
        }
        // "-" marks a plain text and is stored as ""; any other word must consist only of s and d,
        // such as "ds" for a number and then a text.
        std::string args = second->first == "-" ? "" : second->first;
        if (args.find_first_not_of("sd") != std::string::npos) {
            diag.Error(file, line.number, "arguments are \"-\" or letters s and d");
            continue;
        }
        // On a duplicate the first line's entry stays and the later line is only reported.
        if (!catalogue.emplace(*number, CatalogueEntry{*number, args, second->second}).second)
            diag.Error(file, line.number, "number listed twice");
    }
    return catalogue;
}

StringTable ReadStringTable(const std::filesystem::path& file, Diagnostics& diag) {
    StringTable strings;
    auto lines = ReadSourceLines(file, diag);
    if (!lines) return strings;
    for (const auto& line : *lines) {
        auto split = SplitKeyAndText(line.text);
        auto number = split ? ParseStringNumber(split->first) : std::nullopt;
        if (!number) {
            diag.Error(file, line.number, "expected: <number> <text>");
            continue;
        }
        std::string error;
        auto text = UnescapeText(split->second, error);
        if (!text) {
            diag.Error(file, line.number, error);
            continue;
        }
        // An empty text also covers a line that holds a number alone.
        if (text->empty()) {
            diag.Error(file, line.number, "empty text (an empty string cannot be told from a missing one)");
            continue;
        }
        // The limit counts UTF-16 code units after unescaping, so a character outside the Basic
        // Multilingual Plane counts as two.
        if (text->size() > 1023) {
            diag.Error(file, line.number, "text longer than 1023 characters");
            continue;
        }
        if (!strings.emplace(*number, std::move(*text)).second)
            diag.Error(file, line.number, "number given twice");
    }
    return strings;
}

// Trace of "%-05.2ld of %s": the flags '-' and '0', width 5, precision .2 and size l are skipped
// and 'd' gives 'd'; then "%s" gives 's', so the result is "ds".
std::optional<std::string> FormatConversions(std::u16string_view text, std::string& error) {
    std::string letters;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') continue;
        if (++i == text.size()) {
            error = "a '%' ends the text";
            return std::nullopt;
        }
        if (text[i] == u'%') continue;
        while (i < text.size() && (text[i] == u'-' || text[i] == u'0')) ++i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
        if (i < text.size() && text[i] == u'.') {
            ++i;
            while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
        }
        // The longer size prefixes are tried first, since matching a single 'l' would leave the
        // second 'l' of "ll" to be read as the conversion letter.
        if (text.substr(i, 3) == u"I64") i += 3;
        else if (text.substr(i, 2) == u"ll") i += 2;
        else if (i < text.size() && (text[i] == u'h' || text[i] == u'l')) ++i;
        // A text such as "%5" ends in the middle of a conversion.
        if (i == text.size()) {
            error = "a conversion is not finished";
            return std::nullopt;
        }
        switch (text[i]) {
        // Integer and character conversions all take a number and count as 'd'; any other letter,
        // such as 'f', or a '*' width stops with an error.
        case u'd': case u'i': case u'u': case u'x': case u'X': case u'c': letters += 'd'; break;
        case u's': case u'S': letters += 's'; break;
        default:
            error = "unknown conversion %" + Utf16ToUtf8(text.substr(i, 1));
            return std::nullopt;
        }
    }
    return letters;
}

void CheckStringTable(const StringCatalogue& catalogue, const StringTable& strings,
                      const std::filesystem::path& file, Diagnostics& diag) {
    const std::string where = file.string() + ": ";
    // The first pass finds catalogue numbers that have no text, and the second checks each text
    // against its entry; every problem is reported instead of stopping at the first.
    for (const auto& [number, entry] : catalogue)
        if (!strings.count(number)) diag.Error(where + "no text for string " + std::to_string(number));
    for (const auto& [number, text] : strings) {
        auto entry = catalogue.find(number);
        if (entry == catalogue.end()) {
            diag.Error(where + "string " + std::to_string(number) + " is not in the catalogue");
            continue;
        }
        if (entry->second.arguments.empty()) {
            // Any '%' in a plain text is reported, "%%" included.
            if (text.find(u'%') != std::u16string::npos)
                diag.Error(where + "string " + std::to_string(number) + " is a plain text but holds '%'");
            continue;
        }
        std::string error;
        auto conversions = FormatConversions(text, error);
        // The letters must match in order as well as in number: a text with "%d … %s" for an entry
        // "sd" yields "ds" and is reported.
        if (!conversions)
            diag.Error(where + "string " + std::to_string(number) + ": " + error);
        else if (*conversions != entry->second.arguments)
            diag.Error(where + "string " + std::to_string(number) + " takes \"" + *conversions +
                       "\" but its callers pass \"" + entry->second.arguments + "\"");
    }
}
