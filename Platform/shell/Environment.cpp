// The machine's environment strings.
#include "Platform/shell/Environment.h"

#include <cstdlib>

#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/KnownPaths.h"

namespace {

struct Variable {
    std::u16string_view name;
    std::u16string_view value;
};

// Searched before the host environment, so these names always answer these values whatever the
// process inherited.
constexpr Variable kMachineVariables[] = {
    {u"SystemRoot", kWindowsDirectory},    {u"windir", kWindowsDirectory},
    {u"SystemDrive", u"C:"},               {u"ProgramFiles", kProgramFilesDirectory},
    {u"USERPROFILE", kUserProfileDirectory}, {u"TEMP", kTempDirectory},
    {u"TMP", kTempDirectory},
};

// Folds only ASCII A-Z, so windir matches WINDIR; other characters must match exactly.
bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace

std::optional<std::u16string> MachineEnvironmentVariable(std::u16string_view name) {
    if (name.empty()) return std::nullopt;
    for (const Variable& v : kMachineVariables)
        if (SameName(v.name, name)) return std::u16string(v.value);
    const std::string narrow = Utf16ToUtf8(name);
    // A name holding = is never looked up in the host environment.
    if (narrow.find('=') != std::string::npos) return std::nullopt;
    if (const char* value = std::getenv(narrow.c_str())) return Utf8ToUtf16(value);
    return std::nullopt;
}

DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
    if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string_view text(source);
    std::u16string result;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find(u'%', at);
        if (open == std::u16string_view::npos) break;
        // A % with no partner ends the scan; the rest is appended unchanged below.
        const size_t close = text.find(u'%', open + 1);
        if (close == std::u16string_view::npos) break;
        result.append(text.substr(at, open - at));
        if (auto value = MachineEnvironmentVariable(text.substr(open + 1, close - open - 1))) {
            result += *value;
            at = close + 1;
        } else {
            // Not a variable: the first % stays, and the second may open the next name.
            result += u'%';
            at = open + 1;
        }
    }
    result.append(text.substr(at));
    const DWORD needed = static_cast<DWORD>(result.size() + 1);
    // A missing or short destination is not an error: nothing is written and the needed count,
    // terminator included, is still answered.
    if (destination && size >= needed) {
        result.copy(destination, result.size());
        destination[result.size()] = 0;
    }
    return needed;
}
