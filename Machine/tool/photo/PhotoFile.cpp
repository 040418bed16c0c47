// Reading photos with FreeImage.
#include "Machine/tool/photo/PhotoFile.h"

#include <FreeImage.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Lets Bitmap unload a FreeImage bitmap on every return path.
struct BitmapFree {
    void operator()(FIBITMAP* b) const { FreeImage_Unload(b); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapFree>;

}  // namespace

std::optional<PhotoPixels> ReadPhoto(const std::filesystem::path& file, std::string& error) {
    // What the system says of a file that cannot be opened tells why.
    std::error_code ec;
    // ec keeps is_directory from throwing. A path it cannot check is not taken for a folder and
    // fails at fopen instead.
    if (std::filesystem::is_directory(file, ec)) {
        error = file.string() + " is a folder, not a photo";
        return std::nullopt;
    }
    // The file is opened only to get errno for the message, and closed at once; FreeImage opens it
    // again below.
    if (std::FILE* opened = std::fopen(file.c_str(), "rb")) {
        std::fclose(opened);
    } else {
        error = "cannot open " + file.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // The format is sought from the file's content first, then from its extension.
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(file.c_str(), 0);
    if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(file.c_str());
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) {
        error = file.string() + " is no picture this tool can read";
        return std::nullopt;
    }
    Bitmap loaded(FreeImage_Load(format, file.c_str(), 0));
    // Both loaded and the 24-bit copy are unloaded when the function returns; photo is null if
    // either step failed.
    Bitmap photo(loaded ? FreeImage_ConvertTo24Bits(loaded.get()) : nullptr);
    if (!photo) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    PhotoPixels pixels;
    pixels.width = static_cast<int>(FreeImage_GetWidth(photo.get()));
    pixels.height = static_cast<int>(FreeImage_GetHeight(photo.get()));
    // Rows are padded to 4 bytes: a width of 5 gives 15 bytes of pixels, rounded up to 16.
    const size_t row = (static_cast<size_t>(pixels.width) * 3 + 3) / 4 * 4;
    // resize zero-fills, so the padding bytes stay zero while each row copies only width * 3
    // bytes.
    pixels.bits.resize(row * static_cast<size_t>(pixels.height));
    // FreeImage keeps the rows bottom-up as well, blue first on this host.
    for (int y = 0; y < pixels.height; ++y)
        std::memcpy(pixels.bits.data() + row * static_cast<size_t>(y), FreeImage_GetScanLine(photo.get(), y),
                    static_cast<size_t>(pixels.width) * 3);
    return pixels;
}
