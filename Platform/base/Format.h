// printf-style formatting for the Windows formats the system uses, over typed
// arguments so a wrong argument can't read past the stack.
//
// Conversions: d i u x X c s S %, with flags '-' '0', a width, a precision
// ("%.2d", "%.8X") and the length prefixes h l ll I64 (accepted, ignored:
// the argument's own type decides). %s and %S both take any text argument;
// wide text narrows to the default locale's bytes (characters above U+00FF
// become '?'), narrow text widens byte for byte. A conversion without a
// matching argument prints nothing. A width or precision above 1,024 makes
// the conversion malformed: it prints nothing and takes its argument.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

class FormatArg {
public:
    enum class Kind { eSigned, eUnsigned, eWide, eNarrow };

    template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
    FormatArg(T v) : m_kind(Kind::eSigned), m_signed(v) {}
    template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T> &&
                                            !std::is_same_v<T, char16_t> && !std::is_same_v<T, bool>, int> = 0>
    FormatArg(T v) : m_kind(Kind::eUnsigned), m_unsigned(v) {}
    FormatArg(char16_t c) : m_kind(Kind::eUnsigned), m_unsigned(c) {}
    FormatArg(const char16_t* s) : m_kind(Kind::eWide), m_wide(s ? s : u"") {}
    FormatArg(std::u16string_view s) : m_kind(Kind::eWide), m_wide(s) {}
    FormatArg(const std::u16string& s) : m_kind(Kind::eWide), m_wide(s) {}
    FormatArg(const char* s) : m_kind(Kind::eNarrow), m_narrow(s ? s : "") {}
    FormatArg(std::string_view s) : m_kind(Kind::eNarrow), m_narrow(s) {}
    FormatArg(const std::string& s) : m_kind(Kind::eNarrow), m_narrow(s) {}

    Kind kind() const { return m_kind; }
    int64_t AsSigned() const;
    uint64_t AsUnsigned() const;
    std::u16string AsWide() const;
    std::string AsNarrow() const;

private:
    Kind m_kind;
    int64_t m_signed = 0;
    uint64_t m_unsigned = 0;
    std::u16string_view m_wide;
    std::string_view m_narrow;
};

std::u16string FormatW(std::u16string_view format, std::initializer_list<FormatArg> args = {});
std::string FormatA(std::string_view format, std::initializer_list<FormatArg> args = {});
