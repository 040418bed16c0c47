// Copying a photo into the destination, and the progress reports.
#include "Apps/Picferry/PhotoTransfer.h"

#include <stdexcept>
#include <utility>

#include "Apps/Picferry/Image.h"
#include "Apps/Picferry/ImageFiles.h"
#include "Apps/Picferry/SafeFileName.h"
#include "Platform/base/Clock.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/PathApi.h"
#include "Platform/ui/WinUser.h"

std::u16string UniqueTarget(const std::u16string& folder, const std::u16string& name) {
    const std::u16string base = folder + (!folder.empty() && folder.back() == u'\\' ? u"" : u"\\") + name;
    std::u16string target = base;
    for (unsigned n = 1; PathFileExistsW(target.c_str()); ++n) target = base + u" " + Utf8ToUtf16(std::to_string(n));
    return target;
}

std::u16string CopyPhotoInto(Image& image, const std::u16string& folder, uint32_t number) {
    const std::u16string target = UniqueTarget(folder, SafeFileName(image.m_title + image.m_extension, number));
    // A path the system cannot hold is refused as the system refuses it, so
    // the user learns that the name is too long for this folder.
    if (GetFullPathNameW(target.c_str(), 0, nullptr, nullptr) > MAX_PATH)
        throw CopyError(ERROR_FILENAME_EXCED_RANGE, "the copy's name is too long for the destination");
    if (!IsEntryOf(target, folder)) throw std::runtime_error("the copy's name leads out of the destination");
    // Each kind's copy removes what it wrote when it fails.
    image.CopyTo(target);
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
