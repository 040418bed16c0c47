// The file helpers of the image records.
#include "Apps/Picferry/ImageFiles.h"

#include <stdexcept>
#include <string>

#include "Apps/Picferry/JpegSize.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/FileApi.h"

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

// The pixels a header claims, 0 when it cannot be read: `measureJpeg` reads
// a JPEG's, `load` (a FreeImage load from the picture's start with the
// given flags) every other format's. Throws PictureTooLargeError for a
// format whose size cannot be read without its pixels.
template <class MeasureJpeg, class Load>
uint64_t ClaimedPixels(FREE_IMAGE_FORMAT format, MeasureJpeg measureJpeg, Load load) {
    unsigned width = 0, height = 0;
    if (format == FIF_JPEG) return measureJpeg(width, height) ? uint64_t(width) * height : 0;
    if (!FreeImage_FIFSupportsNoPixels(format))
        throw PictureTooLargeError("the picture's size cannot be read without decoding it");
    FIBITMAP* header = load(FIF_LOAD_NOPIXELS);
    if (!header) return 0;
    const uint64_t pixels = uint64_t(FreeImage_GetWidth(header)) * FreeImage_GetHeight(header);
    FreeImage_Unload(header);
    return pixels;
}

// Decodes a picture of `format` through `load`; unless only the header is
// asked for, its size is read first and a picture beyond the limit throws
// PictureTooLargeError. A header that cannot be read leaves the verdict to
// the decoder.
template <class MeasureJpeg, class Load>
BOOL LoadChecked(fipImage& image, FREE_IMAGE_FORMAT format, int flags, MeasureJpeg measureJpeg, Load load) {
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return FALSE;
    if ((flags & FIF_LOAD_NOPIXELS) == 0 && ClaimedPixels(format, measureJpeg, load) > kMaxPicturePixels)
        throw PictureTooLargeError("the picture has more pixels than are decoded");
    FIBITMAP* dib = load(flags);
    if (!dib) return FALSE;
    image = dib;  // the image owns it from here on
    return TRUE;
}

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
    // Sniffing and each earlier read moved the position; every reader starts at the beginning.
    auto rewind = [&] { return OpenFile::Io()->seek_proc(file.Handle(), 0, SEEK_SET) == 0; };
    return LoadChecked(
        image, format, flags,
        [&](unsigned& width, unsigned& height) {
            return rewind() && ReadJpegSize(OpenFile::Io(), file.Handle(), width, height);
        },
        [&](int loadFlags) -> FIBITMAP* {
            return rewind() ? FreeImage_LoadFromHandle(format, OpenFile::Io(), file.Handle(), loadFlags) : nullptr;
        });
}

BOOL LoadImageMemory(fipImage& image, uint8_t* data, uint32_t size, int flags) {
    if (!data || size == 0) return FALSE;
    fipMemoryIO memory(data, size);
    FIMEMORY* stream = memory;
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(stream, 0);
    return LoadChecked(
        image, format, flags,
        [&](unsigned& width, unsigned& height) { return ReadJpegSize(data, size, width, height); },
        [&](int loadFlags) -> FIBITMAP* {
            return FreeImage_SeekMemory(stream, 0, SEEK_SET) ? FreeImage_LoadFromMemory(format, stream, loadFlags)
                                                             : nullptr;
        });
}

bool ReadPictureSize(const std::u16string& path, unsigned& width, unsigned& height) {
    OpenFile file(path);
    if (!file.IsOpen()) return false;
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromHandle(OpenFile::Io(), file.Handle(), 0);
    if (OpenFile::Io()->seek_proc(file.Handle(), 0, SEEK_SET) != 0) return false;
    if (format == FIF_JPEG) return ReadJpegSize(OpenFile::Io(), file.Handle(), width, height);
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsNoPixels(format)) return false;
    FIBITMAP* header = FreeImage_LoadFromHandle(format, OpenFile::Io(), file.Handle(), FIF_LOAD_NOPIXELS);
    if (!header) return false;
    width = FreeImage_GetWidth(header);
    height = FreeImage_GetHeight(header);
    FreeImage_Unload(header);
    return true;
}

std::u16string MakeTempFileName(const std::u16string& folder, unsigned& counter, const std::u16string& extension) {
    for (;;) {
        const std::string number = std::to_string(counter);
        std::u16string name = folder + u"KFY" + std::u16string(number.begin(), number.end()) + extension;
        if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) return name;
        ++counter;
    }
}
