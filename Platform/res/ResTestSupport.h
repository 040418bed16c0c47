// Small fixtures for resource tests: bitmaps made in memory and pack files
// written into the test machine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "Platform/fs/WinPath.h"

// A packed bottom-up DIB of one colour (0x00RRGGBB); 8-bit ones carry a full
// 256-entry colour table whose entry 1 is the colour.
inline std::vector<uint8_t> SolidDib(int width, int height, int bitCount, uint32_t rgb) {
    const size_t rowBytes = (size_t(width) * bitCount + 31) / 32 * 4;
    const size_t table = bitCount <= 8 ? 4u << bitCount : 0;
    std::vector<uint8_t> dib(40 + table + rowBytes * height, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) dib[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(width));
    put32(8, static_cast<uint32_t>(height));
    dib[12] = 1;
    dib[14] = static_cast<uint8_t>(bitCount);
    const uint8_t b = rgb & 0xFF, g = (rgb >> 8) & 0xFF, r = (rgb >> 16) & 0xFF;
    uint8_t* pixels = dib.data() + 40 + table;
    if (bitCount == 8) {
        dib[40 + 4] = b;
        dib[40 + 5] = g;
        dib[40 + 6] = r;
        for (int y = 0; y < height; ++y) std::fill_n(pixels + y * rowBytes, width, uint8_t{1});
    } else {
        const int bytes = bitCount / 8;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = pixels + y * rowBytes + size_t(x) * bytes;
                p[0] = b;
                p[1] = g;
                p[2] = r;
                if (bytes == 4) p[3] = 0xFF;
            }
    }
    return dib;
}

// Writes bytes to a Windows path of the current machine, creating folders.
inline void WriteMachineFile(std::u16string_view windowsPath, const std::vector<uint8_t>& bytes) {
    auto host = MapWindowsPath(windowsPath);
    std::filesystem::create_directories(host->parent_path());
    std::ofstream out(*host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
