// An editor's title from its version resource: the translation list, the
// pair that fits the user's locale, and that translation's product name.
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Apps/Picferry/Application.h"
#include "Platform/res/VersionApi.h"
#include "Platform/shell/LocaleInfo.h"
#include "Platform/shell/UserLocale.h"

namespace {

constexpr uint16_t kUnicodeCodePage = 1200;

using Translation = std::pair<uint16_t, uint16_t>;  // language, code page

// The locale's default ANSI code page; 0 when the locale does not say.
uint16_t AnsiCodePage(LCID locale) {
    WCHAR digits[8] = {};
    if (GetLocaleInfoW(locale, LOCALE_IDEFAULTANSICODEPAGE, digits, 8) == 0) return 0;
    unsigned value = 0;
    for (const WCHAR* c = digits; *c >= u'0' && *c <= u'9' && value < 0x10000; ++c) value = value * 10 + (*c - u'0');
    return value < 0x10000 ? static_cast<uint16_t>(value) : 0;
}

// The user's language in Unicode, then in its ANSI code page, then the same
// for its primary language alone; otherwise the first pair.
Translation ChooseTranslation(const std::vector<Translation>& pairs) {
    if (pairs.size() == 1) return pairs.front();
    const LCID locale = GetUserDefaultLCID();
    const uint16_t language = static_cast<uint16_t>(locale & 0xFFFF), primary = static_cast<uint16_t>(locale & 0xFF);
    const uint16_t ansi = AnsiCodePage(locale);
    const Translation wanted[] = {{language, kUnicodeCodePage}, {language, ansi}, {primary, kUnicodeCodePage},
                                  {primary, ansi}};
    for (const Translation& w : wanted)
        for (const Translation& pair : pairs)
            if (pair == w) return pair;
    return pairs.front();
}

std::u16string Hex4(uint16_t value) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string text(4, u'0');
    for (int i = 3; i >= 0; --i, value = static_cast<uint16_t>(value >> 4)) text[size_t(i)] = kDigits[value & 0xF];
    return text;
}

}  // namespace

bool Application::AutodetectTitle() {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(m_path.c_str(), &handle);
    if (size == 0) return false;
    std::vector<uint8_t> block(size);
    if (!GetFileVersionInfoW(m_path.c_str(), handle, size, block.data())) return false;

    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length) || length < 4)
        throw std::runtime_error("Failed to get the list of languages in Application::AutodetectTitle");
    std::vector<Translation> pairs(length / 4);
    for (size_t i = 0; i < pairs.size(); ++i) {
        std::memcpy(&pairs[i].first, static_cast<const uint8_t*>(value) + 4 * i, 2);
        std::memcpy(&pairs[i].second, static_cast<const uint8_t*>(value) + 4 * i + 2, 2);
    }
    const Translation chosen = ChooseTranslation(pairs);

    const std::u16string path = u"\\StringFileInfo\\" + Hex4(chosen.first) + Hex4(chosen.second) + u"\\ProductName";
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length))
        throw std::runtime_error("Failed to get the product name in Application::AutodetectTitle");
    std::u16string title(static_cast<const char16_t*>(value), length);
    title.resize(std::char_traits<char16_t>::length(title.c_str()));
    m_title = std::move(title);
    return true;
}
