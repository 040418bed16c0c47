// Formats from the language packs (any text a pack holds) through the typed
// formatter, with arguments of every kind. Checks what it promises: no
// conversion grows past the widest field, so the result is bounded by the
// format's length; and a format of plain ASCII gives the same text narrow
// and wide.
//
// Input: byte 0 picks the four arguments' kinds (two bits each: signed,
// unsigned, wide text, narrow text); the rest is the format, one byte a
// character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/base/Format.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

constexpr size_t kMaxField = 1024;
const std::u16string kWideText = u"Varnel Photo Printer 770 \u00e9\u20ac";
const std::string kNarrowText = "USB001 \xe9";

FormatArg Arg(unsigned kind, size_t index) {
    static const int64_t kSigned[] = {-7, INT64_MIN, 40, -2147483648LL};
    static const uint64_t kUnsigned[] = {0x40C, UINT64_MAX, 0, 65535};
    switch (kind) {
    case 0: return FormatArg(kSigned[index]);
    case 1: return FormatArg(kUnsigned[index]);
    case 2: return FormatArg(std::u16string_view(kWideText));
    default: return FormatArg(std::string_view(kNarrowText));
    }
}

bool IsAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned kinds = data[0];
    const std::string narrow(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::u16string wide(narrow.begin(), narrow.end());
    const std::initializer_list<FormatArg> args = {Arg(kinds & 3, 0), Arg(kinds >> 2 & 3, 1), Arg(kinds >> 4 & 3, 2),
                                                   Arg(kinds >> 6 & 3, 3)};
    const std::u16string w = FormatW(wide, args);
    const std::string n = FormatA(narrow, args);
    // Each conversion takes two characters of the format at least and
    // shows at most its field or its argument; everything else is copied.
    const size_t bound = narrow.size() + args.size() * (kMaxField + kWideText.size() + 20);
    Check(w.size() <= bound && n.size() <= bound);
    // With ASCII formats and number arguments the two agree character for
    // character (text arguments differ above U+007F, and so does a number
    // shown as a character, so formats that may hold %c are left out).
    if (IsAscii(narrow) && (kinds & 0xAA) == 0 && narrow.find('c') == std::string::npos)
        Check(std::u16string(n.begin(), n.end()) == w);
    return 0;
}
