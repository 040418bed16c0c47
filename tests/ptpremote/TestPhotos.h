// Photos for the cross-process camera tests, made and read with FreeImage in
// a file of their own (its types would clash with the platform's).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace PtpRemote {

// A JPEG of `width` x `height` pixels of seeded noise, so it does not shrink
// to almost nothing and each seed gives other bytes.
std::vector<uint8_t> MakeNoiseJpeg(unsigned width, unsigned height, unsigned seed);

struct PictureSize {
    unsigned width = 0;
    unsigned height = 0;
};
// The size of the JPEG in `bytes`; nullopt when they are no JPEG FreeImage decodes.
std::optional<PictureSize> DecodeJpeg(std::span<const uint8_t> bytes);

}  // namespace PtpRemote
