// What a line of the phone file (PhoneNum.txt) must be for a phone entry to
// come of it, for every reader of the file: the order dialogs that show the
// entries and the co-installer that stores them in the printer, so that the
// printer is never given a line the dialogs would not show.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

// The longest line the readers take, without its line end.
inline constexpr size_t kMaxPhoneLineLength = 1023;

// At most kMaxPhoneLineLength bytes of text: no control character but the
// tab (no NUL, CR, LF or DEL), so neither a line glued from several by
// other line ends nor a file in another encoding (UTF-16) passes.
inline bool IsPhoneLineText(std::string_view line) {
    return line.size() <= kMaxPhoneLineLength && std::none_of(line.begin(), line.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return (byte < 0x20 && byte != '\t') || byte == 0x7F;
           });
}
