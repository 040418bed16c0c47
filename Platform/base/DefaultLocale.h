// The byte <-> wide conversion of the Windows default ("C") locale: every byte
// is the character of the same value, and only U+0000..U+00FF narrow back.
// Written by hand because glibc's C locale rejects bytes above 0x7F.
#pragma once

#include <string>
#include <string_view>

// Widens each byte to the character of the same value. Never fails.
std::u16string DefaultLocaleToWide(std::string_view bytes);

// Narrows each character to the byte of the same value. Returns false and
// leaves `out` untouched when a character lies above U+00FF.
bool WideToDefaultLocale(std::u16string_view text, std::string& out);
