// Drawing the demo's photo.
#include "Machine/tool/DemoPhoto.h"

#include <cmath>
#include <fstream>
#include <vector>

namespace {

struct Rgb {
    double r, g, b;
};

// Linear blend: t = 0 gives a, t = 1 gives b; e.g. t = 0.5 between 40 and 250 gives 145.
Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Picks a colour by layer: below the wavy hill line, grass darkening toward the bottom; then the
// sun's disc; then a halo fading into the sky; otherwise sky going from blue at the top to orange
// at the hill line.
Rgb PixelAt(double x, double y) {  // x, y in 0..1, y down
    const double hill = 0.62 + 0.08 * std::sin(x * 7.0) + 0.04 * std::sin(x * 17.0 + 1.0);
    if (y > hill) return Mix({70, 150, 60}, {25, 80, 30}, std::min(1.0, (y - hill) / (1.0 - hill)));
    // Scaling y by 0.66 offsets the default 900x600 picture's 3:2 shape, so the sun comes out
    // round in pixels.
    const double sun = std::hypot(x - 0.72, (y - 0.28) * 0.66);
    if (sun < 0.08) return {255, 215, 60};
    const Rgb sky = Mix({40, 90, 200}, {250, 170, 110}, y / hill);
    return sun < 0.14 ? Mix({255, 225, 120}, sky, (sun - 0.08) / 0.06) : sky;
}

}  // namespace

bool WriteDemoPhoto(const std::filesystem::path& file, int width, int height) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Binary PPM header: width, height and 255 as each channel's maximum, followed by raw RGB
    // rows.
    out << "P6\n" << width << " " << height << "\n255\n";
    std::vector<char> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Samples each pixel at its centre, e.g. column 0 of 900 gives x = 0.5 / 900.
            const Rgb p = PixelAt((x + 0.5) / width, (y + 0.5) / height);
            row[size_t(x) * 3] = static_cast<char>(std::lround(p.r));
            row[size_t(x) * 3 + 1] = static_cast<char>(std::lround(p.g));
            row[size_t(x) * 3 + 2] = static_cast<char>(std::lround(p.b));
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    // A failed open or write leaves the stream failed, which gives false here.
    return static_cast<bool>(out);
}
