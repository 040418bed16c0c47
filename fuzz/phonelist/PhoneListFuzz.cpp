// Feeds arbitrary bytes to the phone list's reader as the file would give
// them: split into lines in pieces of a size the input chooses, each line
// through the line rules into the list. Checks that the pieces never change
// the lines, that no line over the limit or with control characters gives
// an entry, and that every entry is a number and a country name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Apps/Restocker/PhoneList.h"
#include "Apps/Restocker/TextLines.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::vector<std::string> Lines(std::string_view text, size_t piece) {
    std::vector<std::string> lines;
    TextLines splitter(kMaxPhoneLineLength, [&](std::string_view line) { lines.emplace_back(line); });
    for (size_t at = 0; at < text.size(); at += piece) splitter.Take(text.substr(at, piece));
    splitter.End();
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = data[0] % 64 + 1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::vector<std::string> lines = Lines(text, text.size() + 1);
    Check(Lines(text, piece) == lines);

    PhoneList list(nullptr);
    size_t accepted = 0;
    for (const auto& line : lines) {
        Check(line.size() <= kMaxPhoneLineLength);
        Check(line.find('\n') == std::string::npos);
        const auto parsed = ParsePhoneLine(line);
        if (parsed) {
            Check(parsed->locale != 0);
            // The number is the end of the line, as it stands.
            Check(parsed->number.size() < line.size());
            Check(line.compare(line.size() - parsed->number.size(), std::string::npos, parsed->number) == 0);
            for (unsigned char c : parsed->number) Check(c >= 0x20 || c == '\t');
            if (PhoneEntryText(*parsed)) ++accepted;
        }
        list.AddLine(line);
    }
    std::vector<std::u16string> entries{u"stale"};
    Check(list.CopyTo(entries) == static_cast<int>(accepted));
    Check(entries.size() == accepted);
    for (const auto& entry : entries) Check(entry.size() >= 6 && entry.back() == u')' && entry.find(u" (") != std::u16string::npos);
    return 0;
}
