// Copying a photo into the destination, and the progress reports.
#include "Apps/Picferry/PhotoTransfer.h"

#include <stdexcept>
#include <utility>

#include "Apps/Picferry/Image.h"
#include "Platform/base/Clock.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/FileApi.h"
#include "Platform/ui/WinUser.h"

namespace {

bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A camera that does not know an object's size says 0xFFFFFFFF.
constexpr uint64_t kSizeUnknown = 0xFFFFFFFF;

// The copy holds the whole photo: as many bytes as the source has.
bool CopyIsWhole(Image& image, const std::u16string& target) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data)) return false;
    const uint64_t copied = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    const uint64_t expected = image.GetSize();
    return copied == expected || (expected == kSizeUnknown && image.GetLocalPath().empty());
}

}  // namespace

std::u16string UniqueTarget(const std::u16string& folder, const std::u16string& name) {
    const std::u16string base = folder + (!folder.empty() && folder.back() == u'\\' ? u"" : u"\\") + name;
    std::u16string target = base;
    for (unsigned n = 1; Exists(target); ++n) target = base + u" " + Utf8ToUtf16(std::to_string(n));
    return target;
}

std::u16string CopyPhotoInto(Image& image, const std::u16string& folder) {
    const std::u16string target = UniqueTarget(folder, image.m_title + image.m_extension);
    image.CopyTo(target);
    // Its original may be deleted on the strength of this copy.
    if (!CopyIsWhole(image, target)) {
        DeleteFileW(target.c_str());
        throw std::runtime_error("the copy is not the whole photo");
    }
    return target;
}

TransferProgress::TransferProgress(HWND window, UINT message, uint64_t intervalMs)
    : m_window(window), m_message(message), m_intervalMs(intervalMs), m_lastMs(CurrentClock().NowMs()) {}

void TransferProgress::Step() {
    ++m_pending;
    if (CurrentClock().NowMs() - m_lastMs >= m_intervalMs) Flush();
}

void TransferProgress::Flush() {
    if (m_pending == 0) return;
    ::PostMessageW(m_window, m_message, WPARAM(std::exchange(m_pending, 0)), 0);
    m_lastMs = CurrentClock().NowMs();
    ++m_reports;
}
