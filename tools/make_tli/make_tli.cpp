// make_tli: writes the colour tables (.tli) installed with the system.
//
// A table holds, for each of 17 x 17 x 17 grid points, the corrected pixel:
// three planes of 4,913 bytes, plane k giving output byte k, the grid point
// (a, b, c) at offset c + 17 * (b + 17 * a), where a indexes pixel byte 0,
// b byte 1 and c byte 2. The rendering plug-in's pixels are blue, green,
// red, so a grid point stands for the colour B = v(a), G = v(b), R = v(c)
// with v(g) = min(255, 16 g), and planes 0, 1, 2 give the new B, G and R.
//
// The rule, in whole numbers only so that every build writes the same bytes
// (divisions round half away from zero, results are clamped to 0..255):
//
//   Y = (299 R + 587 G + 114 B) / 1000                        luminance
//   Sat(c, s)  = Y + (c - Y) * s / 100                        saturation s %
//   Lift(x)    = x + x (255 - x) / 1020                       midtone lift,
//                up to +16 at x = 128, 0 and 255 kept
//   Curve(x)   = x + (x - 128) x (255 - x) / 130560           gentle S-curve,
//                -6 at x = 64, +6 at x = 192, 0, 128 and 255 kept
//   Warm(c, p) = c * (100 + p) / 100                          per-channel gain
//
//   QRNgray.tli    every output is Y: greyscale that keeps each grey of the
//                  grid exactly (Y of a grey is the grey).
//   QRNnat<H>.tli  "natural": Lift(Sat(c, 110)) on each channel.
//   QRNviv<H>.tli  "vivid":    Curve(Sat(c, 125)) on each channel.
//   Head K1 prints neutral. Head K2 prints a touch warm, so its tables then
//   apply Warm with -2 on red and +2 on blue.
//
// Greys stay grey in every table of head K1 (each channel gets the same
// curve of the same value). Usage: make_tli <folder> writes the five tables
// into the folder; make_tli --check <folder> compares the tables there with
// the ones it would write and fails on any difference.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kGrid = 17;
constexpr size_t kPlane = kGrid * kGrid * kGrid;

using Table = std::vector<uint8_t>;

// n / d for d > 0, halves away from zero.
int64_t RoundDiv(int64_t n, int64_t d) { return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d); }

int Clamp(int64_t v) { return static_cast<int>(v < 0 ? 0 : v > 255 ? 255 : v); }

struct Rgb {
    int r, g, b;
};

int Luma(const Rgb& c) { return Clamp(RoundDiv(299 * c.r + 587 * c.g + 114 * c.b, 1000)); }

Rgb Saturate(const Rgb& c, int percent) {
    const int y = Luma(c);
    auto one = [&](int v) { return Clamp(y + RoundDiv(int64_t{v - y} * percent, 100)); };
    return {one(c.r), one(c.g), one(c.b)};
}

int Lift(int x) { return Clamp(x + RoundDiv(int64_t{x} * (255 - x), 1020)); }

int Curve(int x) { return Clamp(x + RoundDiv(int64_t{x - 128} * x * (255 - x), 130560)); }

int Warm(int c, int percent) { return Clamp(RoundDiv(int64_t{c} * (100 + percent), 100)); }

enum class Look { eGray, eNatural, eVivid };
enum class Head { eK1, eK2 };

Rgb Correct(const Rgb& in, Look look, Head head) {
    Rgb out{};
    switch (look) {
    case Look::eGray: {
        const int y = Luma(in);
        return {y, y, y};
    }
    case Look::eNatural: {
        const Rgb s = Saturate(in, 110);
        out = {Lift(s.r), Lift(s.g), Lift(s.b)};
        break;
    }
    case Look::eVivid: {
        const Rgb s = Saturate(in, 125);
        out = {Curve(s.r), Curve(s.g), Curve(s.b)};
        break;
    }
    }
    if (head == Head::eK2) out = {Warm(out.r, -2), out.g, Warm(out.b, 2)};
    return out;
}

Table Build(Look look, Head head) {
    Table t(3 * kPlane);
    auto v = [](int g) { return g * 16 > 255 ? 255 : g * 16; };
    for (int a = 0; a < kGrid; ++a) {
        for (int b = 0; b < kGrid; ++b) {
            for (int c = 0; c < kGrid; ++c) {
                const Rgb out = Correct({v(c), v(b), v(a)}, look, head);
                const size_t at = static_cast<size_t>(c + kGrid * (b + kGrid * a));
                t[at] = static_cast<uint8_t>(out.b);
                t[kPlane + at] = static_cast<uint8_t>(out.g);
                t[2 * kPlane + at] = static_cast<uint8_t>(out.r);
            }
        }
    }
    return t;
}

struct Output {
    const char* name;
    Look look;
    Head head;
};

// The names are the table modules of the printer-model file plus ".tli".
constexpr std::array<Output, 5> kOutputs = {{
    {"QRNgray.tli", Look::eGray, Head::eK1},
    {"QRNnatK1.tli", Look::eNatural, Head::eK1},
    {"QRNvivK1.tli", Look::eVivid, Head::eK1},
    {"QRNnatK2.tli", Look::eNatural, Head::eK2},
    {"QRNvivK2.tli", Look::eVivid, Head::eK2},
}};

int Write(const std::string& folder) {
    for (const auto& o : kOutputs) {
        const Table t = Build(o.look, o.head);
        const std::string path = folder + "/" + o.name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(t.data()), static_cast<std::streamsize>(t.size()));
        if (!out) {
            std::fprintf(stderr, "make_tli: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

int Check(const std::string& folder) {
    int differences = 0;
    for (const auto& o : kOutputs) {
        const std::string path = folder + "/" + o.name;
        std::ifstream in(path, std::ios::binary);
        const Table found((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.eof() && !in) {
            std::fprintf(stderr, "make_tli: cannot read %s\n", path.c_str());
            ++differences;
        } else if (found != Build(o.look, o.head)) {
            std::fprintf(stderr, "make_tli: %s differs from what this tool writes\n", path.c_str());
            ++differences;
        }
    }
    return differences == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--check") != 0) return Write(argv[1]);
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return Check(argv[2]);
    std::fprintf(stderr, "usage: make_tli <folder> | make_tli --check <folder>\n");
    return 2;
}
