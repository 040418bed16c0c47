// Photo files for tests and benchmarks.
#include "Apps/Picferry/PhotoFixtures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>

#include "Platform/fs/WinPath.h"
#include "Platform/gdi/FreeImageHeaders.h"

#include <jpeglib.h>

namespace PhotoFixtures {

namespace {

struct DibDeleter {
    void operator()(FIBITMAP* dib) const { FreeImage_Unload(dib); }
};
struct MemoryDeleter {
    void operator()(FIMEMORY* memory) const { FreeImage_CloseMemory(memory); }
};

std::unique_ptr<FIBITMAP, DibDeleter> Picture(unsigned width, unsigned height, uint8_t seed) {
    std::unique_ptr<FIBITMAP, DibDeleter> dib(FreeImage_Allocate(int(width), int(height), 24));
    if (!dib) throw std::runtime_error("FreeImage_Allocate failed");
    for (unsigned y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(dib.get(), int(y));
        for (unsigned x = 0; x < width; ++x) {
            row[3 * x + FI_RGBA_RED] = BYTE(x * 200 / width + seed % 50);
            row[3 * x + FI_RGBA_GREEN] = BYTE(y * 255 / height);
            // Soft shapes some dozens of pixels across, as a photo's subjects are.
            const double wave = std::sin((x + seed * 13.0) / 23.0) * std::cos((y + seed * 7.0) / 31.0);
            row[3 * x + FI_RGBA_BLUE] = BYTE(128 + 90 * wave);
        }
    }
    return dib;
}

std::vector<uint8_t> Save(FIBITMAP* dib, FREE_IMAGE_FORMAT format, int flags) {
    std::unique_ptr<FIMEMORY, MemoryDeleter> memory(FreeImage_OpenMemory());
    if (!FreeImage_SaveToMemory(format, dib, memory.get(), flags)) throw std::runtime_error("FreeImage save failed");
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory.get(), &data, &size);
    return std::vector<uint8_t>(data, data + size);
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A little-endian TIFF block with one IFD: Make, Model (ASCII, stored after
// the IFD) and Orientation 1.
std::vector<uint8_t> ExifBlock() {
    const std::string make = "Varnel";
    const std::string model = "Simulated Camera";
    std::vector<uint8_t> tiff{'I', 'I', 42, 0};
    Put32(tiff, 8);
    const uint16_t entries = 3;
    const uint32_t dataAt = 8 + 2 + entries * 12 + 4;
    Put16(tiff, entries);
    Put16(tiff, 0x010F);  // Make
    Put16(tiff, 2);
    Put32(tiff, uint32_t(make.size() + 1));
    Put32(tiff, dataAt);
    Put16(tiff, 0x0110);  // Model
    Put16(tiff, 2);
    Put32(tiff, uint32_t(model.size() + 1));
    Put32(tiff, dataAt + uint32_t(make.size() + 1));
    Put16(tiff, 0x0112);  // Orientation: top left
    Put16(tiff, 3);
    Put32(tiff, 1);
    Put32(tiff, 1);
    Put32(tiff, 0);  // no next IFD
    for (const std::string* s : {&make, &model}) {
        tiff.insert(tiff.end(), s->begin(), s->end());
        tiff.push_back(0);
    }
    std::vector<uint8_t> block{'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), tiff.begin(), tiff.end());
    return block;
}

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PutPngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    PutBig32(out, uint32_t(body.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutBig32(out, Crc32(typed.data(), typed.size()));
}

// A PNG of its signature, the header chunk, an empty data chunk and the end
// chunk: no pixels. Colour type 2 is RGB, 6 RGBA.
std::vector<uint8_t> PngHeader(unsigned width, unsigned height, uint8_t bitDepth = 8, uint8_t colourType = 2) {
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, width);
    PutBig32(header, height);
    header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});  // no interlace
    PutPngChunk(png, "IHDR", header);
    PutPngChunk(png, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});  // an empty stream
    PutPngChunk(png, "IEND", {});
    return png;
}

// The progressive JPEG with its frame header made to claim the size.
std::vector<uint8_t> ClaimingSize(std::vector<uint8_t> jpeg, unsigned width, unsigned height) {
    for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] != 0xFF || jpeg[i + 1] != 0xC2) continue;
        jpeg[i + 5] = uint8_t(height >> 8), jpeg[i + 6] = uint8_t(height);
        jpeg[i + 7] = uint8_t(width >> 8), jpeg[i + 8] = uint8_t(width);
        return jpeg;
    }
    throw std::runtime_error("no progressive frame header");
}

// A real progressive JPEG whose frame header is made to claim the size.
std::vector<uint8_t> ProgressiveJpegHeader(unsigned width, unsigned height) {
    auto dib = Picture(64, 48, 0);
    std::vector<uint8_t> jpeg = Save(dib.get(), FIF_JPEG, JPEG_PROGRESSIVE | 75);
    return ClaimingSize(std::move(jpeg), width, height);
}

// A real progressive CMYK JPEG of 16 x 16 pixels (Adobe's inverted CMYK, as
// photo software writes it) whose frame header is made to claim the size.
std::vector<uint8_t> ProgressiveCmykJpegHeader(unsigned width, unsigned height) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 16;
    info.image_height = 16;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, JCS_CMYK);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(16 * 4);
    for (size_t i = 0; i < row.size(); ++i) row[i] = JSAMPLE(i * 4);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> jpeg(buffer, buffer + size);
    std::free(buffer);
    return ClaimingSize(std::move(jpeg), width, height);
}

// A BMP's file and information headers of a 24-bit picture, without pixels.
std::vector<uint8_t> BmpHeader(unsigned width, unsigned height) {
    std::vector<uint8_t> bmp{'B', 'M'};
    Put32(bmp, 54);  // the file's size as the header says it
    Put32(bmp, 0);
    Put32(bmp, 54);  // where the pixels would start
    Put32(bmp, 40);
    Put32(bmp, width);
    Put32(bmp, height);
    Put16(bmp, 1);
    Put16(bmp, 24);
    for (int i = 0; i < 6; ++i) Put32(bmp, 0);  // no compression, sizes and colours unset
    return bmp;
}

// One IFD entry of a little-endian TIFF: `value` is the value, or where the
// values lie when they take more than four bytes.
struct TiffEntry {
    uint16_t tag, type;
    uint32_t count, value;
};

// The IFD of `entries` at the end of `tiff`, with no next IFD.
void PutIfd(std::vector<uint8_t>& tiff, std::span<const TiffEntry> entries) {
    Put16(tiff, uint16_t(entries.size()));
    for (const auto& e : entries) {
        Put16(tiff, e.tag);
        Put16(tiff, e.type);
        Put32(tiff, e.count);
        if (e.type == 3 && e.count == 1) {
            Put16(tiff, uint16_t(e.value));
            Put16(tiff, 0);
        } else {
            Put32(tiff, e.value);
        }
    }
    Put32(tiff, 0);  // no next IFD
}

// A little-endian TIFF with one IFD of an 8-bit grey picture in one strip
// that the file does not hold.
std::vector<uint8_t> TiffHeader(unsigned width, unsigned height) {
    std::vector<uint8_t> tiff{'I', 'I', 42, 0};
    Put32(tiff, 8);
    const TiffEntry entries[] = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8},   {259, 3, 1, 1},
                                 {262, 3, 1, 1},     {273, 4, 1, 200},    {277, 3, 1, 1},   {278, 4, 1, height},
                                 {279, 4, 1, width * height}};
    PutIfd(tiff, entries);
    tiff.resize(200, 0);
    return tiff;
}

}  // namespace

// A little-endian TIFF with one IFD of an RGBA picture of 32-bit float
// channels in one strip that the file does not hold; the per-channel values
// follow the IFD.
std::vector<uint8_t> RgbaFloatTiffHeader(unsigned width, unsigned height) {
    std::vector<uint8_t> tiff{'I', 'I', 42, 0};
    Put32(tiff, 8);
    const TiffEntry entries[] = {{256, 4, 1, width},      {257, 4, 1, height}, {258, 3, 4, 200}, {259, 3, 1, 1},
                                 {262, 3, 1, 2},          {273, 4, 1, 300},    {277, 3, 1, 4},   {278, 4, 1, height},
                                 {279, 4, 1, 0xFFFFFFFF}, {338, 3, 1, 2},      {339, 3, 4, 208}};
    PutIfd(tiff, entries);
    tiff.resize(200, 0);
    for (int i = 0; i < 4; ++i) Put16(tiff, 32);  // bits per sample, at 200
    for (int i = 0; i < 4; ++i) Put16(tiff, 3);   // IEEE floating point, at 208
    tiff.resize(300, 0);
    return tiff;
}

std::vector<uint8_t> HeaderClaiming(Format format, unsigned width, unsigned height) {
    switch (format) {
    case Format::ePng: return PngHeader(width, height);
    case Format::eProgressiveJpeg: return ProgressiveJpegHeader(width, height);
    case Format::eBmp: return BmpHeader(width, height);
    case Format::eTiff: return TiffHeader(width, height);
    case Format::eRgbaFloatTiff: return RgbaFloatTiffHeader(width, height);
    case Format::eRgba16Png: return PngHeader(width, height, 16, 6);
    case Format::eProgressiveCmykJpeg: return ProgressiveCmykJpegHeader(width, height);
    }
    return {};
}

std::vector<uint8_t> Jpeg(unsigned width, unsigned height, uint8_t seed, int quality) {
    return Save(Picture(width, height, seed).get(), FIF_JPEG, quality);
}

std::vector<uint8_t> Png(unsigned width, unsigned height, uint8_t seed) {
    return Save(Picture(width, height, seed).get(), FIF_PNG, PNG_DEFAULT);
}

std::vector<uint8_t> CorruptJpeg(unsigned width, unsigned height) {
    std::vector<uint8_t> jpeg = Jpeg(width, height);
    // Keep the markers up to the start of the scan, then a little of the data.
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            jpeg.resize(i + 2);
            break;
        }
    return jpeg;
}

std::vector<uint8_t> WithExif(const std::vector<uint8_t>& jpeg) {
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) throw std::invalid_argument("not a JPEG");
    const std::vector<uint8_t> exif = ExifBlock();
    const size_t length = exif.size() + 2;
    std::vector<uint8_t> out{0xFF, 0xD8, 0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)};
    out.insert(out.end(), exif.begin(), exif.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

void Write(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void Write(const std::filesystem::path& file, const std::string& text) {
    Write(file, std::vector<uint8_t>(text.begin(), text.end()));
}

std::filesystem::path HostPath(const std::u16string& windowsPath) {
    auto host = MapWindowsPath(windowsPath);
    if (!host) throw std::invalid_argument("not a path of the machine");
    return *host;
}

}  // namespace PhotoFixtures
