// The transfer worker's two tools: copying one photo into the destination
// under a safe name not taken there, never anywhere else; and
// reporting the progress to the page by posted messages at most a few times
// a second, so that the copy never waits for the page.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/ui/UiTypes.h"

class Image;

// `folder`, a backslash unless it ends with one, and `name`; then, while
// that exists, the same with a blank and 1, 2, 3... after the name.
std::u16string UniqueTarget(const std::u16string& folder, const std::u16string& name);

// Copies `image` into `folder` under its title and extension, made a safe
// name (SafeFileName, with `number` for a name left empty) and unique there,
// and answers the copy's path. Nothing is created unless the name is an
// entry of `folder` itself, and a copy that fails leaves nothing behind.
// Throws DiskFullError when the disk is full, CopyError with the system's
// cause (ERROR_FILENAME_EXCED_RANGE for a path too long), std::runtime_error
// or the camera's exception otherwise.
std::u16string CopyPhotoInto(Image& image, const std::u16string& folder, uint32_t number);

// Photos copied, reported to `window` as `message` (wParam: how many since
// the last report) once `intervalMs` has passed on the clock since the last.
class TransferProgress {
public:
    TransferProgress(HWND window, UINT message, uint64_t intervalMs);
    void Step();
    // Reports the steps not yet reported, now.
    void Flush();
    unsigned Reports() const { return m_reports; }

private:
    HWND m_window;
    UINT m_message;
    uint64_t m_intervalMs;
    uint64_t m_lastMs;
    unsigned m_pending = 0;
    unsigned m_reports = 0;
};
