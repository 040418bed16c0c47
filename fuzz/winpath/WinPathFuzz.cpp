// Feeds arbitrary paths (as names from a memory card, a camera or a command
// line would arrive) to the Windows path parser and the shell's path text
// helpers, checking what each promises: a parsed path has no "." or "..",
// no empty name and no separator inside a name, and parses again to itself;
// the helpers never write past their MAX_PATH buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzText.h"
#include "Platform/base/WideString.h"
#include "Platform/fs/PathApi.h"
#include "Platform/fs/WinPath.h"

namespace {

using FuzzText::Check;

void CheckParse(std::u16string_view path) {
    auto parts = ParseWindowsPath(path);
    if (!parts) return;
    Check(parts->drive >= u'A' && parts->drive <= u'Z');
    for (const auto& name : parts->components) {
        Check(!name.empty() && name != u"." && name != u"..");
        Check(name.find_first_of(u"\\/") == std::u16string::npos);
    }
    const std::u16string joined = JoinWindowsPath(*parts);
    auto again = ParseWindowsPath(joined);
    Check(again.has_value());
    Check(again->drive == parts->drive && again->components == parts->components);
}

// A MAX_PATH buffer with guard characters behind it.
struct GuardedBuffer {
    static constexpr size_t kGuard = 8;
    std::vector<WCHAR> data = std::vector<WCHAR>(MAX_PATH + kGuard, u'#');
    WCHAR* get() { return data.data(); }
    void CheckGuard() const {
        for (size_t i = MAX_PATH; i < data.size(); ++i) Check(data[i] == u'#');
        bool terminated = false;
        for (size_t i = 0; i < MAX_PATH && !terminated; ++i) terminated = data[i] == 0;
        Check(terminated);
    }
};

void CheckHelpers(const std::u16string& text) {
    // Inputs that fit a buffer, as the helpers' callers hold them.
    const std::u16string fitting = text.substr(0, MAX_PATH - 1);
    const std::u16string half = text.substr(0, text.size() / 2).substr(0, MAX_PATH - 1);
    const std::u16string rest = text.substr(text.size() / 2);

    GuardedBuffer canonical;
    PathCanonicalizeW(canonical.get(), fitting.c_str());
    canonical.CheckGuard();

    GuardedBuffer appended;
    CopyWide(appended.get(), MAX_PATH, half);
    PathAppendW(appended.get(), rest.c_str());
    appended.CheckGuard();

    GuardedBuffer combined;
    PathCombineW(combined.get(), half.c_str(), rest.c_str());
    combined.CheckGuard();

    GuardedBuffer quoted;
    CopyWide(quoted.get(), MAX_PATH, fitting);
    PathQuoteSpacesW(quoted.get());
    quoted.CheckGuard();
    PathUnquoteSpacesW(quoted.get());
    PathRemoveFileSpecW(quoted.get());
    PathAddBackslashW(quoted.get());
    quoted.CheckGuard();

    const WCHAR* extension = PathFindExtensionW(fitting.c_str());
    Check(extension >= fitting.c_str() && extension <= fitting.c_str() + fitting.size());
    Check(*extension == 0 || *extension == u'.');
    const WCHAR* name = PathFindFileNameW(fitting.c_str());
    Check(name >= fitting.c_str() && name <= fitting.c_str() + fitting.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text = FuzzText::WideText(data, size);
    CheckParse(text);
    IsDevicePath(text);
    CheckHelpers(text);
    return 0;
}
