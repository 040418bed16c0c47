// Typed printf-style formatting.
#include "Platform/base/Format.h"

#include <vector>

namespace {

// The widest field a format may ask for. Formats come from language packs;
// no text the system shows is wider than a language text (1,023 characters),
// so a larger width or precision is a malformed format, not a request to
// fill megabytes.
constexpr int kMaxField = 1024;

template <class Char>
struct Spec {
    bool left = false;
    bool zero = false;
    bool malformed = false;
    int width = 0;
    int precision = -1;
    Char conversion = 0;
};

// Reads a run of decimal digits at `i`; a value above kMaxField marks the
// conversion malformed (the digits are still consumed).
template <class Char>
int ReadField(std::basic_string_view<Char> format, size_t& i, bool& malformed) {
    int value = 0;
    for (; i < format.size() && format[i] >= Char('0') && format[i] <= Char('9'); ++i) {
        if (value <= kMaxField) value = value * 10 + int(format[i] - Char('0'));
        if (value > kMaxField) malformed = true;
    }
    return malformed ? 0 : value;
}

std::string Digits(uint64_t v, unsigned base, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string s;
    do {
        s.insert(s.begin(), digits[v % base]);
        v /= base;
    } while (v);
    return s;
}

// Renders one numeric conversion as ASCII; the caller widens it.
std::string Number(const FormatArg& arg, char conversion, int precision) {
    bool negative = false;
    uint64_t magnitude = 0;
    if (conversion == 'd' || conversion == 'i') {
        const int64_t v = arg.AsSigned();
        negative = v < 0;
        magnitude = negative ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    } else {
        magnitude = arg.AsUnsigned();
    }
    const unsigned base = (conversion == 'x' || conversion == 'X') ? 16 : 10;
    std::string digits = (precision == 0 && magnitude == 0) ? "" : Digits(magnitude, base, conversion == 'X');
    if (precision > 0 && static_cast<int>(digits.size()) < precision)
        digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

template <class Char>
void Pad(std::basic_string<Char>& out, const std::basic_string<Char>& body, const Spec<Char>& spec, bool numeric) {
    const int fill = spec.width - static_cast<int>(body.size());
    if (fill <= 0) {
        out += body;
    } else if (spec.left) {
        out += body;
        out.append(static_cast<size_t>(fill), Char(' '));
    } else if (spec.zero && numeric && spec.precision < 0) {
        // Zeros go after the sign.
        size_t sign = (!body.empty() && body[0] == Char('-')) ? 1 : 0;
        out.append(body, 0, sign);
        out.append(static_cast<size_t>(fill), Char('0'));
        out.append(body, sign, std::basic_string<Char>::npos);
    } else {
        out.append(static_cast<size_t>(fill), Char(' '));
        out += body;
    }
}

template <class Char>
std::basic_string<Char> Widen(const std::string& ascii) {
    return std::basic_string<Char>(ascii.begin(), ascii.end());
}

template <class Char>
std::basic_string<Char> Text(const FormatArg& arg) {
    if constexpr (std::is_same_v<Char, char16_t>) return arg.AsWide();
    else return arg.AsNarrow();
}

template <class Char>
std::basic_string<Char> Format(std::basic_string_view<Char> format, std::initializer_list<FormatArg> args) {
    std::basic_string<Char> out;
    auto next = args.begin();
    size_t i = 0;
    while (i < format.size()) {
        const Char c = format[i++];
        if (c != Char('%')) {
            out += c;
            continue;
        }
        if (i < format.size() && format[i] == Char('%')) {
            out += Char('%');
            ++i;
            continue;
        }
        Spec<Char> spec;
        for (; i < format.size(); ++i) {
            if (format[i] == Char('-')) spec.left = true;
            else if (format[i] == Char('0')) spec.zero = true;
            else if (format[i] == Char('+') || format[i] == Char(' ') || format[i] == Char('#')) continue;
            else break;
        }
        spec.width = ReadField(format, i, spec.malformed);
        if (i < format.size() && format[i] == Char('.')) {
            ++i;
            spec.precision = ReadField(format, i, spec.malformed);
        }
        while (i < format.size() && (format[i] == Char('h') || format[i] == Char('l') || format[i] == Char('I') ||
                                     format[i] == Char('6') || format[i] == Char('4')))
            ++i;
        if (i >= format.size()) break;
        spec.conversion = format[i++];
        if (next == args.end()) continue;
        const FormatArg& arg = *next++;
        // A malformed conversion shows nothing but still takes its argument,
        // so the conversions after it print the arguments meant for them.
        if (spec.malformed) continue;
        switch (static_cast<char>(spec.conversion)) {
        case 'd': case 'i': case 'u': case 'x': case 'X':
            Pad(out, Widen<Char>(Number(arg, static_cast<char>(spec.conversion), spec.precision)), spec, true);
            break;
        case 'c':
            Pad(out, std::basic_string<Char>(1, static_cast<Char>(arg.AsUnsigned())), spec, false);
            break;
        case 's': case 'S': {
            std::basic_string<Char> text = Text<Char>(arg);
            if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision))
                text.resize(static_cast<size_t>(spec.precision));
            Pad(out, text, spec, false);
            break;
        }
        default:
            break;
        }
    }
    return out;
}

}  // namespace

int64_t FormatArg::AsSigned() const {
    return m_kind == Kind::eSigned ? m_signed : static_cast<int64_t>(m_unsigned);
}

uint64_t FormatArg::AsUnsigned() const {
    // A negative int printed with %u or %X shows its 32-bit pattern, as on
    // the 32-bit platform the formats were written for.
    if (m_kind == Kind::eSigned)
        return (m_signed < 0 && m_signed >= INT32_MIN) ? static_cast<uint32_t>(m_signed) : static_cast<uint64_t>(m_signed);
    return m_unsigned;
}

std::u16string FormatArg::AsWide() const {
    if (m_kind == Kind::eWide) return std::u16string(m_wide);
    if (m_kind == Kind::eNarrow) {
        std::u16string w;
        for (char ch : m_narrow) w += static_cast<char16_t>(static_cast<unsigned char>(ch));
        return w;
    }
    return {};
}

std::string FormatArg::AsNarrow() const {
    if (m_kind == Kind::eNarrow) return std::string(m_narrow);
    if (m_kind == Kind::eWide) {
        std::string n;
        for (char16_t ch : m_wide) n += ch > 0xFF ? '?' : static_cast<char>(ch);
        return n;
    }
    return {};
}

std::u16string FormatW(std::u16string_view format, std::initializer_list<FormatArg> args) {
    return Format<char16_t>(format, args);
}

std::string FormatA(std::string_view format, std::initializer_list<FormatArg> args) {
    return Format<char>(format, args);
}
