// The file helpers of the image records.
#include "Apps/Picferry/ImageFiles.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "Apps/Picferry/JpegSize.h"
#include "Apps/Picferry/ReadOnlyFile.h"
#include "Apps/Picferry/SafeFileName.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/PathApi.h"

namespace {

// FreeImage reads the file through the machine's file calls, so a Windows
// path of any drive and a name in any script open as they do for every
// other program here.
class OpenFile : public ReadOnlyFile {
public:
    using ReadOnlyFile::ReadOnlyFile;
    fi_handle Handle() const { return Get(); }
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
};

// A picture file read from its start, for its size or its pixels.
class FilePicture {
public:
    explicit FilePicture(const std::u16string& path) : m_file(path) {
        if (!m_file.IsOpen()) return;
        m_format = FreeImage_GetFileTypeFromHandle(OpenFile::Io(), m_file.Handle(), 0);
        if (m_format == FIF_UNKNOWN) m_format = FreeImage_GetFIFFromFilename(ToAnsiPath(path).c_str());
    }
    FREE_IMAGE_FORMAT Format() const { return m_format; }
    bool Jpeg(JpegHeader& header) { return Rewind() && ReadJpegHeader(OpenFile::Io(), m_file.Handle(), header); }
    FIBITMAP* Load(int flags) {
        return Rewind() ? FreeImage_LoadFromHandle(m_format, OpenFile::Io(), m_file.Handle(), flags) : nullptr;
    }

private:
    // Sniffing and each earlier read moved the position.
    bool Rewind() { return OpenFile::Io()->seek_proc(m_file.Handle(), 0, SEEK_SET) == 0; }

    OpenFile m_file;
    FREE_IMAGE_FORMAT m_format = FIF_UNKNOWN;
};

// A picture held in memory, read the same ways.
class MemoryPicture {
public:
    MemoryPicture(uint8_t* data, uint32_t size)
        : m_data(data), m_size(size), m_memory(data, size), m_format(m_memory.getFileType()) {}
    FREE_IMAGE_FORMAT Format() const { return m_format; }
    bool Jpeg(JpegHeader& header) { return ReadJpegHeader(m_data, m_size, header); }
    FIBITMAP* Load(int flags) {
        FIMEMORY* stream = m_memory;
        return FreeImage_SeekMemory(stream, 0, SEEK_SET) ? FreeImage_LoadFromMemory(m_format, stream, flags) : nullptr;
    }

private:
    uint8_t* m_data;
    uint32_t m_size;
    fipMemoryIO m_memory;
    FREE_IMAGE_FORMAT m_format;
};

enum class HeaderSize { eRead, eUnreadable, eNotWithoutPixels };

// What a picture's header tells before any pixel is decoded: its size and
// the memory its decode at the load's flags takes.
struct PictureHeader {
    unsigned width = 0;
    unsigned height = 0;
    uint64_t decodeBytes = 0;
};

// A picture of `width` x `height` at `bitsPerPixel`, its rows padded to
// 32 bits as FreeImage holds them.
uint64_t PictureBytes(uint64_t width, uint64_t height, uint64_t bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4 * height;
}

// FreeImage's JPEG loader decodes at 1/2, 1/4 or 1/8 of the size when the
// upper 16 bits of the flags ask for a size that still fits.
unsigned JpegScale(const JpegHeader& header, int flags) {
    const unsigned wanted = unsigned(flags) >> 16;
    if (wanted == 0) return 1;
    const double scale = double(std::max(header.width, header.height)) / wanted;
    return scale >= 8 ? 8 : scale >= 4 ? 4 : scale >= 2 ? 2 : 1;
}

// A JPEG's decode: the picture FreeImage makes at the reduced size (grey 8
// bits a pixel, colour and CMYK 24, CMYK kept as such 32), and the
// coefficients of the whole picture when it comes in several scans.
uint64_t JpegDecodeBytes(const JpegHeader& header, int flags) {
    const unsigned scale = JpegScale(header, flags);
    const uint64_t width = (uint64_t(header.width) + scale - 1) / scale;
    const uint64_t height = (uint64_t(header.height) + scale - 1) / scale;
    const unsigned bits = header.cmyk ? ((flags & JPEG_CMYK) ? 32 : 24) : header.components == 1 ? 8 : 24;
    return PictureBytes(width, height, bits) + header.coefficientBytes;
}

// Besides the picture it makes, FreeImage's TIFF loader holds one strip or
// tile of the file's own samples, which a file may make as large as the
// whole picture.
uint64_t DecoderHolds(FREE_IMAGE_FORMAT format, uint64_t pictureBytes) {
    return format == FIF_TIFF ? 2 * pictureBytes : pictureBytes;
}

// The size the picture's header gives, and the memory its decode takes,
// without decoding its pixels: a JPEG's through the JPEG library's header
// reader (FreeImage's header-only load starts the decoder, which for a
// progressive JPEG sets up buffers for the whole picture), every other
// format's through FreeImage's header-only load, which gives the picture's
// type and bits per pixel as its decode makes them.
template <class Picture>
HeaderSize ReadHeader(Picture& picture, int flags, PictureHeader& out) {
    const FREE_IMAGE_FORMAT format = picture.Format();
    if (format == FIF_JPEG) {
        JpegHeader header;
        if (!picture.Jpeg(header)) return HeaderSize::eUnreadable;
        out = {header.width, header.height, JpegDecodeBytes(header, flags)};
        return HeaderSize::eRead;
    }
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsNoPixels(format)) return HeaderSize::eNotWithoutPixels;
    FIBITMAP* header = picture.Load(flags | FIF_LOAD_NOPIXELS);
    if (!header) return HeaderSize::eUnreadable;
    out.width = FreeImage_GetWidth(header);
    out.height = FreeImage_GetHeight(header);
    out.decodeBytes = DecoderHolds(format, PictureBytes(out.width, out.height, FreeImage_GetBPP(header)));
    FreeImage_Unload(header);
    return HeaderSize::eRead;
}

// Decodes the picture; unless only the header is asked for, its header is
// read first and one beyond either limit, or of a format that cannot tell
// its size without its pixels, throws PictureTooLargeError. A picture whose
// header cannot be read is not decoded either: nothing bounds what its
// decoder would take.
template <class Picture>
BOOL LoadChecked(fipImage& image, Picture& picture, int flags) {
    const FREE_IMAGE_FORMAT format = picture.Format();
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return FALSE;
    if ((flags & FIF_LOAD_NOPIXELS) == 0) {
        PictureHeader header;
        switch (ReadHeader(picture, flags, header)) {
        case HeaderSize::eNotWithoutPixels:
            throw PictureTooLargeError("the picture's size cannot be read without decoding it");
        case HeaderSize::eRead:
            if (uint64_t(header.width) * header.height > kMaxPicturePixels)
                throw PictureTooLargeError("the picture has more pixels than are decoded");
            if (header.decodeBytes > kMaxDecodeBytes)
                throw PictureTooLargeError("the picture's decode would take more memory than a decode may");
            break;
        case HeaderSize::eUnreadable: return FALSE;
        }
    }
    FIBITMAP* dib = picture.Load(flags);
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
    FilePicture picture(path);
    return LoadChecked(image, picture, flags);
}

BOOL LoadImageMemory(fipImage& image, uint8_t* data, uint32_t size, int flags) {
    if (!data || size == 0) return FALSE;
    MemoryPicture picture(data, size);
    return LoadChecked(image, picture, flags);
}

bool ReadPictureSize(const std::u16string& path, unsigned& width, unsigned& height) {
    FilePicture picture(path);
    PictureHeader header;
    if (ReadHeader(picture, 0, header) != HeaderSize::eRead) return false;
    width = header.width;
    height = header.height;
    return true;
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
