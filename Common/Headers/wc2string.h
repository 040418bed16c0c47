// Wide <-> narrow text conversion in the process's default locale, where each
// character U+0000..U+00FF is the byte of the same value and nothing else
// converts. The XML reader narrows every name, attribute and text with it.
#pragma once

#include <string>
#include <vector>

#include "Platform/base/WinTypes.h"

// Replaces `result` with the narrow form of the null-terminated `text`.
// Throws Tessary::TSException for a null text or a character above U+00FF;
// `result` is then left as it was.
void wc2string(std::string& result, const WCHAR* text);

// Replaces `result` with the narrow form of the first `count` characters of
// `text` (no terminator needed within them). A count of 0 gives "" even for a
// null text. Throws Tessary::TSException for a negative count, a null text
// with a positive count, or a character above U+00FF; `result` is then left
// as it was.
void wc2string(std::string& result, const WCHAR* text, int count);

// Replaces `result` with the wide form of `text` plus one terminating zero and
// returns the number of characters converted (without the terminator). Every
// byte converts in the default locale; -1 (empty vector) is left only for a
// text too long for the int count.
int string2wc(std::vector<WCHAR>& result, const std::string& text);
