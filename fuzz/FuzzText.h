// What the fuzz targets share: the check that stops a run on a broken
// promise, and the input read as the wide text of a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/base/WideString.h"

namespace FuzzText {

inline void Check(bool condition) {
    if (!condition) std::abort();
}

// The bytes as UTF-16 code units; a NUL ends the text as it would in a buffer.
inline std::u16string WideText(const uint8_t* data, size_t size) {
    std::u16string text(size / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
    return std::u16string(WideView(text.c_str()));
}

}  // namespace FuzzText
