// The photo the demo prints: a landscape picture (sky, sun and hills) made
// here, written as a binary PPM file that any photo program reads.
#pragma once

#include <filesystem>

// False when the file cannot be written.
bool WriteDemoPhoto(const std::filesystem::path& file, int width = 900, int height = 600);
