// Real photo files for the wizard's tests and benchmark, made with FreeImage:
// camera-like JPEGs with an EXIF block, PNGs, and the files a card also holds
// (a truncated photo, a text file).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace PhotoFixtures {

// A picture of `width` x `height` pixels: smooth gradients with a pattern
// that differs per `seed`, so two photos never decode alike.
std::vector<uint8_t> Jpeg(unsigned width, unsigned height, uint8_t seed = 0, int quality = 90);
std::vector<uint8_t> Png(unsigned width, unsigned height, uint8_t seed = 0);
// A JPEG cut after its headers: FreeImage knows it by content, but it won't decode.
std::vector<uint8_t> CorruptJpeg(unsigned width, unsigned height);

// A small file whose header claims a `width` x `height` picture (a few
// hundred bytes that would decode into gigabytes): 8-bit RGB PNG, a
// progressive JPEG, a 24-bit BMP, an 8-bit grey TIFF; and pictures whose
// pixels take many bytes each: a TIFF of four 32-bit float channels, a
// 16-bit RGBA PNG, a progressive CMYK JPEG.
enum class Format { ePng, eProgressiveJpeg, eBmp, eTiff, eRgbaFloatTiff, eRgba16Png, eProgressiveCmykJpeg };
std::vector<uint8_t> HeaderClaiming(Format format, unsigned width, unsigned height);

// The same JPEG with an APP1 EXIF block (camera make, model, orientation 1)
// right after its start marker, as cameras write them.
std::vector<uint8_t> WithExif(const std::vector<uint8_t>& jpeg);

// Writes `bytes` to a host file, creating its folders.
void Write(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
void Write(const std::filesystem::path& file, const std::string& text);

// The path of a Windows path's file on the host (drive folders of the machine).
std::filesystem::path HostPath(const std::u16string& windowsPath);

}  // namespace PhotoFixtures
