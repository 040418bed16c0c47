// A photo file read with FreeImage, in a form that needs no FreeImage types
// (FreeImage declares Windows-named types of its own that clash with the
// platform layer's, so only PhotoFile.cpp includes it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct PhotoPixels {
    int width = 0;
    int height = 0;
    // 24-bit pixels, blue first, rows bottom-up, each padded to 4 bytes: a DIB's bits.
    std::vector<uint8_t> bits;
};

// nullopt, with `error` saying why, for a file FreeImage cannot read.
std::optional<PhotoPixels> ReadPhoto(const std::filesystem::path& file, std::string& error);
