// UTF-16 <-> UTF-8, for crossing from the Windows-shaped API into Linux (file
// names, sockets, the registry database). Malformed input becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
