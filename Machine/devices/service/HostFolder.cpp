// Folders named by device controls.
#include "Machine/devices/service/HostFolder.h"

#include <system_error>

#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/WinPath.h"

namespace {

namespace fs = std::filesystem;

bool IsDrivePath(std::u16string_view text) {
    // Or-ing 0x20 lower-cases an ASCII letter; text shorter than three gives 0, so text[1] and
    // text[2] are never read.
    const char16_t d = text.size() >= 3 ? static_cast<char16_t>(text[0] | 0x20) : 0;
    return d >= u'a' && d <= u'z' && text[1] == u':' && (text[2] == u'\\' || text[2] == u'/');
}

}  // namespace

// A drive path ("X:\" or "X:/") is mapped under the machine root; any other text must be an
// absolute host path.
DWORD ResolveHostFolder(std::u16string_view text, fs::path& folder) {
    if (text.empty()) return ERROR_INVALID_PARAMETER;
    // A NUL would cut the path short below the file calls.
    if (text.find(u'\0') != std::u16string_view::npos) return ERROR_INVALID_NAME;
    if (IsDrivePath(text)) {
        auto mapped = MapWindowsPath(text);
        if (!mapped) return ERROR_INVALID_NAME;
        folder = *mapped;
    } else {
        folder = fs::path(Utf16ToUtf8(text));
        if (!folder.is_absolute()) return ERROR_INVALID_NAME;
    }
    std::error_code ec;
    // Errors from the checks are taken as no folder there.
    if (fs::is_directory(folder, ec)) return ERROR_SUCCESS;
    // Something other than a folder at the path gives ERROR_DIRECTORY.
    return fs::exists(folder, ec) ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND;
}
