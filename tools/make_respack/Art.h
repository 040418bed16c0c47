// The packs' pictures, painted by the pack tool from a line of bitmaps.txt
// (number, kind, size, bits, painter and its words), so that every bitmap
// can be rebuilt from the sources: the logo, the ribbon gauge steps, the
// colour page's pictures and the warning icons.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Pixels are 0xAARRGGBB, rows from the top.
class Canvas {
public:
    Canvas(int width, int height, uint32_t fill);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    uint32_t At(int x, int y) const { return m_pixels[size_t(y) * m_width + x]; }
    void Set(int x, int y, uint32_t argb);

    void FillRect(int x, int y, int width, int height, uint32_t argb);
    void FillCircle(int cx, int cy, int radius, uint32_t argb);
    // Text in the tool's own 5x7 pixel letters, each pixel `scale` wide.
    void Text(std::string_view text, int x, int y, int scale, uint32_t argb);
    static int TextWidth(std::string_view text, int scale);
    static bool HasGlyph(char c);

    // Packed DIBs, bottom-up: 24-bit, 32-bit with alpha, or 8-bit with a full
    // 256-entry colour table (nullopt when more than 256 colours are used).
    std::vector<uint8_t> ToDib24() const;
    std::vector<uint8_t> ToDib32() const;
    std::optional<std::vector<uint8_t>> ToDib8() const;

private:
    int m_width;
    int m_height;
    std::vector<uint32_t> m_pixels;
};

// Paints with the named painter: "logo", "gauge <step 0-8>", "printer",
// "photo", "badge", "emblem", "preview <full|shrunk> <vivid|natural|plain|grey>", "warning-low",
// "warning-empty", "tray-printer <ok|low|empty>", "cell [cross]". Nullopt with `error` for an unknown
// painter or bad words.
std::optional<Canvas> Paint(std::string_view painter, const std::vector<std::string>& words, int width, int height,
                            std::string& error);
