// The file helpers of the image records: telling photo files by content or
// name, the narrow form of a path, temporary file names, and opening a
// Windows path of the machine for FreeImage.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Platform/gdi/FreeImageHeaders.h"

// True when FreeImage knows the file as a picture by its content, or else
// by its name.
bool IsImageFile(const std::u16string& path);

// The path in the system's ANSI code page (UTF-8 on this machine); throws
// "WideCharToMultiByte failed!" for an empty path.
std::string ToAnsiPath(std::u16string_view path);

// The user's temporary folder with its trailing backslash; "" when there is none.
std::u16string TemporaryFolder();

// `folder` (with its trailing backslash) + the safe form (SafeFileName) of
// "KFY" + counter + extension, the counter moved on past every name that
// exists; it is left at the number used.
std::u16string MakeTempFileName(const std::u16string& folder, unsigned& counter, const std::u16string& extension);

// True when `path`, resolved as the file calls resolve it, names an entry of
// `folder` itself: not the folder, nor anything above, beside or below it.
bool IsEntryOf(const std::u16string& path, const std::u16string& folder);

// The format FreeImage finds in the file's content; FIF_UNKNOWN when the file
// cannot be opened or is no picture it knows.
FREE_IMAGE_FORMAT FileTypeByContent(const std::u16string& path);

// The most pixels a picture may have to be decoded: 200 megapixels, twice
// the largest camera sensors of today. A few bytes of header can claim far
// more (30000 x 30000), so the size is read from the header before any
// pixel is.
constexpr uint64_t kMaxPicturePixels = 200'000'000;

// The most memory one decode may take: 1 GiB, counted as width x height x
// the bytes per pixel of what the decoder holds (the picture at the bits per
// pixel its header gives, a TIFF's strip beside it, a multi-scan JPEG's
// coefficients of the whole picture; a JPEG decoded at a reduced size for a
// thumbnail counts at that size). Every photo within kMaxPicturePixels at 8
// bits per colour fits (200 megapixels of RGB take 600 MB), as do 16-bit
// pictures of the largest sensors; a few hundred bytes of header claiming
// 14000 x 14000 pixels of four float channels (3.1 GB), of 16-bit RGBA
// (1.5 GB) or a progressive CMYK JPEG (1.5 GB of coefficients) do not. The
// thumbnail worker decodes one picture at a time, so this bounds the memory
// pictures take.
constexpr uint64_t kMaxDecodeBytes = uint64_t(1) << 30;

// A picture that is not decoded: its header claims more than
// kMaxPicturePixels, its decode would take more than kMaxDecodeBytes, or its
// format cannot tell its size without decoding it.
class PictureTooLargeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads the file into `image` with the format found by content, else by
// name; FALSE when it cannot be opened or decoded. Unless `flags` asks for
// the header alone, throws PictureTooLargeError before decoding a picture
// beyond either limit (as decoded at `flags`: a JPEG's size hint counts).
BOOL LoadImageFile(fipImage& image, const std::u16string& path, int flags = 0);
// The same for a picture held in memory (format found from its bytes).
BOOL LoadImageMemory(fipImage& image, uint8_t* data, uint32_t size, int flags = 0);
// The picture's size from its header alone, by content; false when it
// cannot be read so.
bool ReadPictureSize(const std::u16string& path, unsigned& width, unsigned& height);
