// Picture facts and thumbnails for the simulated camera, through FreeImage.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Camera {

struct ImageFacts {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitDepth = 0;
};

struct Thumbnail {
    std::vector<uint8_t> jpeg;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The picture's size and depth, read from its header where the format
// allows; nullopt when FreeImage does not know the bytes as a picture.
std::optional<ImageFacts> ProbeImage(std::span<const uint8_t> bytes);

// A JPEG of the picture whose longer side is at most `maxSide` pixels, as a
// camera stores beside each photo; nullopt when the bytes are no picture.
std::optional<Thumbnail> MakeThumbnail(std::span<const uint8_t> bytes, uint32_t maxSide = 160);

// A JPEG of `width` x `height` pixels in a colour gradient (test photos).
std::vector<uint8_t> MakeTestJpeg(uint32_t width, uint32_t height, uint8_t seed = 0);

}  // namespace Camera
