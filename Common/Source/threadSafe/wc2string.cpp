// Wide <-> narrow conversion of the default locale, throwing on failure.
#include "Common/Headers/wc2string.h"

#include <limits>
#include <string_view>

#include "Common/Headers/TSException.h"
#include "Platform/base/DefaultLocale.h"
#include "Platform/base/WideString.h"

namespace {

// The exception's file and lines are part of the library's messages; callers
// that trace failures know the conversion by this location.
constexpr const char* kFile = "threadSafe/wc2string";
constexpr int kInvalidParametersLine = 58;
constexpr int kConversionFailedLine = 77;

[[noreturn]] void ThrowInvalidParameters() {
    throw Tessary::TSException("Invalid parameters specified for wide character conversion", kFile,
                               kInvalidParametersLine);
}

}  // namespace

void wc2string(std::string& result, const WCHAR* text) {
    // A null text has no length; report it like the counted form does
    // instead of reading through a null pointer.
    if (text == nullptr) ThrowInvalidParameters();
    const size_t length = WideLength(text);
    std::string narrow;
    if (!WideToDefaultLocale(std::u16string_view(text, length), narrow)) {
        throw Tessary::TSException("Wide character string conversion failed", kFile, kConversionFailedLine);
    }
    result = std::move(narrow);
}

void wc2string(std::string& result, const WCHAR* text, int count) {
    if (count < 0 || (text == nullptr && count > 0)) ThrowInvalidParameters();
    if (count == 0) {
        result.clear();
        return;
    }
    std::string narrow;
    if (!WideToDefaultLocale(std::u16string_view(text, static_cast<size_t>(count)), narrow)) {
        throw Tessary::TSException("Wide character string conversion failed", kFile, kConversionFailedLine);
    }
    result = std::move(narrow);
}

int string2wc(std::vector<WCHAR>& result, const std::string& text) {
    result.clear();
    // The count must fit the int result.
    if (text.size() >= static_cast<size_t>(std::numeric_limits<int>::max())) return -1;
    const std::u16string wide = DefaultLocaleToWide(text);
    result.reserve(wide.size() + 1);
    result.assign(wide.begin(), wide.end());
    result.push_back(u'\0');
    return static_cast<int>(wide.size());
}
