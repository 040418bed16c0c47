// The file helpers of the image records.
#include "Apps/Picferry/ImageFiles.h"

#include <stdexcept>
#include <string>

#include "Apps/Picferry/SafeFileName.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/PathApi.h"

namespace {

// FreeImage reads the file through the machine's file calls, so a Windows
// path of any drive and a name in any script open as they do for every
// other program here.
class OpenFile {
public:
    explicit OpenFile(const std::u16string& path)
        : m_handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~OpenFile() {
        if (IsOpen()) CloseHandle(m_handle);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    fi_handle Handle() const { return m_handle; }
    static FreeImageIO* Io() {
        static FreeImageIO io{&Read, nullptr, &Seek, &Tell};
        return &io;
    }

private:
    static unsigned DLL_CALLCONV Read(void* buffer, unsigned size, unsigned count, fi_handle handle) {
        if (size == 0) return 0;
        const uint64_t wanted = uint64_t(size) * count;
        if (wanted > UINT32_MAX) return 0;
        DWORD got = 0;
        if (!ReadFile(handle, buffer, DWORD(wanted), &got, nullptr)) return 0;
        return got / size;
    }
    static int DLL_CALLCONV Seek(fi_handle handle, long offset, int origin) {
        const DWORD method = origin == SEEK_CUR ? FILE_CURRENT : origin == SEEK_END ? FILE_END : FILE_BEGIN;
        LARGE_INTEGER distance{};
        distance.QuadPart = offset;
        return SetFilePointerEx(handle, distance, nullptr, method) ? 0 : -1;
    }
    static long DLL_CALLCONV Tell(fi_handle handle) {
        LARGE_INTEGER zero{}, position{};
        if (!SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) return -1;
        return static_cast<long>(position.QuadPart);
    }

    HANDLE m_handle;
};

}  // namespace

std::string ToAnsiPath(std::u16string_view path) {
    // The machine's ANSI code page is UTF-8, which holds every character, so
    // the narrow form is sized by the conversion itself.
    if (path.empty()) throw std::runtime_error("WideCharToMultiByte failed!");
    return Utf16ToUtf8(path);
}

FREE_IMAGE_FORMAT FileTypeByContent(const std::u16string& path) {
    OpenFile file(path);
    if (!file.IsOpen()) return FIF_UNKNOWN;
    return FreeImage_GetFileTypeFromHandle(OpenFile::Io(), file.Handle(), 0);
}

bool IsImageFile(const std::u16string& path) {
    if (FileTypeByContent(path) != FIF_UNKNOWN) return true;
    return FreeImage_GetFIFFromFilename(ToAnsiPath(path).c_str()) != FIF_UNKNOWN;
}

BOOL LoadImageFile(fipImage& image, const std::u16string& path, int flags) {
    OpenFile file(path);
    if (!file.IsOpen()) return FALSE;
    FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromHandle(OpenFile::Io(), file.Handle(), 0);
    if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(ToAnsiPath(path).c_str());
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return FALSE;
    // Sniffing moved the file pointer; the decoder starts at the beginning.
    if (OpenFile::Io()->seek_proc(file.Handle(), 0, SEEK_SET) != 0) return FALSE;
    FIBITMAP* dib = FreeImage_LoadFromHandle(format, OpenFile::Io(), file.Handle(), flags);
    if (!dib) return FALSE;
    image = dib;  // the image owns it from here on
    return TRUE;
}

std::u16string TemporaryFolder() {
    WCHAR buffer[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, buffer);
    return length > 0 && length < MAX_PATH ? std::u16string(buffer, length) : std::u16string();
}

std::u16string MakeTempFileName(const std::u16string& folder, unsigned& counter, const std::u16string& extension) {
    for (;;) {
        const std::string number = std::to_string(counter);
        std::u16string name = folder + SafeFileName(u"KFY" + std::u16string(number.begin(), number.end()) + extension, counter);
        if (!PathFileExistsW(name.c_str())) return name;
        ++counter;
    }
}

namespace {

// The full form of `path` as the file calls resolve it; "" when it has none.
std::u16string FullPath(const std::u16string& path) {
    WCHAR buffer[MAX_PATH] = {};
    const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, buffer, nullptr);
    return n > 0 && n < MAX_PATH ? std::u16string(buffer, n) : std::u16string();
}

}  // namespace

bool IsEntryOf(const std::u16string& path, const std::u16string& folder) {
    const std::u16string full = FullPath(path), parent = FullPath(folder);
    if (full.empty() || parent.empty() || full.size() >= MAX_PATH) return false;
    WCHAR container[MAX_PATH] = {};
    full.copy(container, full.size());
    if (!PathRemoveFileSpecW(container) || lstrcmpiW(container, full.c_str()) == 0) return false;
    return lstrcmpiW(container, parent.c_str()) == 0;
}
