// Photo files for tests and benchmarks.
#include "Apps/Picferry/PhotoFixtures.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "Platform/fs/WinPath.h"
#include "Platform/gdi/FreeImageHeaders.h"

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

}  // namespace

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
