// The HTML Help recorder.
#include "Platform/shell/HtmlHelp.h"

#include <mutex>

#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"

namespace {

// One record for the process; the lock guards both the request list and the handle counter.
struct Recorder {
    std::mutex lock;
    std::vector<HtmlHelpRequest> requests;
    uintptr_t nextWindow = 0;
};

// A function-local static, created on first use.
Recorder& TheRecorder() {
    static Recorder recorder;
    return recorder;
}

// Only a drive letter, a colon and a separator count as a full path; relative, bare and UNC names
// fail, and so does null.
bool IsFullPath(LPCWSTR p) {
    const auto isLetter = [](WCHAR c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    return p && isLetter(p[0]) && p[1] == u':' && (p[2] == u'\\' || p[2] == u'/');
}

// The file name may carry a topic ("help.chm::/page.htm"); the file is what
// comes before it.
std::u16string FilePart(LPCWSTR file) {
    std::u16string_view name = WideView(file);
    const size_t topic = name.find(u"::");
    // "help.chm::/page.htm" gives "help.chm"; a name without "::" is kept whole.
    return std::u16string(topic == std::u16string_view::npos ? name : name.substr(0, topic));
}

}  // namespace

HWND WINAPI HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data) {
    // The recorded name is the whole argument, topic included, not only the file part.
    HtmlHelpRequest request{caller, std::u16string(WideView(file)), command, data, false};
    HWND window = nullptr;
    // HH_CLOSE_ALL skips the file check, so it is never recorded as opened.
    if (command != HH_CLOSE_ALL) {
        const std::u16string path = FilePart(file);
        if (!IsFullPath(file)) {
            SetLastError(ERROR_INVALID_PARAMETER);
        } else {
            const DWORD attributes = GetFileAttributesW(path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                request.opened = true;
            } else if (attributes != INVALID_FILE_ATTRIBUTES) {
                SetLastError(ERROR_FILE_NOT_FOUND);
            }
        }
    }
    auto& r = TheRecorder();
    std::lock_guard guard(r.lock);
    // The handle is taken and the request pushed under one lock, so concurrent calls get distinct
    // handles in the order they were recorded. Successive handles differ by 2 from 0x48480001, so
    // each one stays odd.
    if (request.opened) {
        // Odd values above 64K: never a window of the window layer, never a resource number.
        window = reinterpret_cast<HWND>(0x48480001u + 2 * r.nextWindow++);
    }
    r.requests.push_back(std::move(request));
    return window;
}

// Returns a copy, so the caller reads it without holding the lock.
std::vector<HtmlHelpRequest> RecordedHtmlHelpRequests() {
    auto& r = TheRecorder();
    std::lock_guard guard(r.lock);
    return r.requests;
}

// nextWindow is kept, so handles stay distinct across clears.
void ClearRecordedHtmlHelpRequests() {
    auto& r = TheRecorder();
    std::lock_guard guard(r.lock);
    r.requests.clear();
}
