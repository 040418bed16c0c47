// Byte <-> U+00xx conversion of the default locale.
#include "Platform/base/DefaultLocale.h"

std::u16string DefaultLocaleToWide(std::string_view bytes) {
    std::u16string wide(bytes.size(), u'\0');
    // The cast goes through unsigned char so byte 0xE9 becomes U+00E9 rather than a sign-extended
    // value.
    for (size_t i = 0; i < bytes.size(); ++i) wide[i] = static_cast<unsigned char>(bytes[i]);
    return wide;
}

bool WideToDefaultLocale(std::u16string_view text, std::string& out) {
    // The result is built in a local and moved into out only after every character fits, so a
    // failure leaves out as it was.
    std::string narrow(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] > 0xFF) return false;
        narrow[i] = static_cast<char>(text[i]);
    }
    out = std::move(narrow);
    return true;
}
