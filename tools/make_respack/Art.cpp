// The pictures of the packs: a small raster painter and the painters of
// each picture. Flat colours only, so an 8-bit picture keeps every colour.
#include "tools/make_respack/Art.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Packs a colour as 0xAARRGGBB with alpha always 0xFF, so every colour made here is opaque and
// never equals 0; only kTransparent has alpha 0.
constexpr uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }
constexpr uint32_t kTransparent = 0x00000000;
constexpr uint32_t kWhite = Rgb(255, 255, 255);
constexpr uint32_t kBlack = Rgb(0, 0, 0);
constexpr uint32_t kNavy = Rgb(0, 60, 130);
constexpr uint32_t kSky = Rgb(120, 190, 240);

// One character of the pixel font: seven row strings of five characters each, where '#' marks a
// lit pixel and anything else is left unpainted.
struct Glyph {
    char c;
    const char* rows[7];
};

// The letters the pictures write, 5 pixels wide and 7 high.
constexpr Glyph kGlyphs[] = {
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};

// Linear search of kGlyphs; returns nullptr for any character not in the table, which Text then
// skips while still advancing the pen.
const Glyph* FindGlyph(char c) {
    for (const auto& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

// Returns the byte at `shift`: 16 for red, 8 for green, 0 for blue.
int Channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

// Interpolates each colour channel from a (t = 0) to b (t = 1) and rounds it; input alpha is
// dropped and the result is opaque. Mixing black and white at 0.5 gives lround(127.5) = 128 in
// each channel.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
    auto ch = [&](int shift) { return int(std::lround(Channel(a, shift) * (1 - t) + Channel(b, shift) * t)); };
    return Rgb(ch(16), ch(8), ch(0));
}

// Writes v little-endian at `at`; the caller must leave four bytes of room, because the vector is
// indexed without a check.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Builds a 40-byte info header, then `tableEntries` four-byte colour slots, then zeroed pixel
// rows; compression stays 0 from the fill. The positive height marks the rows as bottom-up. Rows
// are padded to four bytes: width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32 bytes, not 30.
std::vector<uint8_t> Header(int width, int height, int bits, size_t tableEntries) {
    const size_t rowBytes = (size_t(width) * bits + 31) / 32 * 4;
    std::vector<uint8_t> dib(40 + 4 * tableEntries + rowBytes * height, 0);
    Put32(dib, 0, 40);
    Put32(dib, 4, static_cast<uint32_t>(width));
    Put32(dib, 8, static_cast<uint32_t>(height));
    dib[12] = 1;
    dib[14] = static_cast<uint8_t>(bits);
    Put32(dib, 20, static_cast<uint32_t>(rowBytes * height));
    Put32(dib, 24, 2835);  // 72 dots per inch
    Put32(dib, 28, 2835);
    return dib;
}

// A landscape: sky, sun, hills and a house, in flat bands so that the
// colour variants below stay recognisable.
void PaintPhoto(Canvas& c, int x0, int y0, int w, int h, uint32_t (*tone)(uint32_t)) {
    // The sky fills the top three fifths. Each band takes t = 0, 1/3, 2/3 or 1 between the two
    // blues, and band never reaches 4 because y stays below the horizon. With h = 50 the sky is 30
    // rows; rows 0–7 get band 0 and rows 8–14 get band 1.
    const uint32_t skyTop = Rgb(40, 110, 200), skyLow = Rgb(170, 210, 245);
    const int horizon = y0 + h * 3 / 5;
    for (int y = y0; y < horizon; ++y) {
        // Four bands rather than a smooth ramp keep the picture within the colours an 8-bit table holds.
        const int band = (y - y0) * 4 / std::max(1, horizon - y0);
        c.FillRect(x0, y, w, 1, tone(Mix(skyTop, skyLow, band / 3.0)));
    }
    // The sun's radius is at least 2, a ninth of the shorter side, centred at three quarters
    // across and one quarter down. The inner test clips to the photo's own rectangle, because Set
    // only clips to the whole canvas.
    const int r = std::max(2, std::min(w, h) / 9);
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x)
            if (x * x + y * y <= r * r) {
                const int px = x0 + w * 3 / 4 + x, py = y0 + h / 4 + y;
                if (px >= x0 && px < x0 + w && py >= y0 && py < y0 + h) c.Set(px, py, tone(Rgb(255, 205, 40)));
            }
    // The hill ridge rises from the horizon by up to h/5 along a sine of 6 radians over the width.
    // Rows down to h/8 below the horizon are the lighter green and lower rows the darker one.
    for (int x = x0; x < x0 + w; ++x) {
        const double t = double(x - x0) / std::max(1, w);
        const int top = horizon - int(h / 10.0 * (1 + std::sin(t * 6.0)));
        for (int y = std::max(top, y0); y < y0 + h; ++y)
            c.Set(x, y, tone(y < horizon + h / 8 ? Rgb(70, 165, 60) : Rgb(40, 120, 45)));
    }
    // The house goes on after the hills so it covers them. The roof is a red band half the wall's
    // height, one pixel wider on each side, sitting directly on the wall.
    const int hw = w / 5, hh = h / 6, hx = x0 + w / 6, hy = horizon + h / 12;
    c.FillRect(hx, hy, hw, hh, tone(Rgb(235, 225, 200)));
    c.FillRect(hx - 1, hy - hh / 2, hw + 2, hh / 2, tone(Rgb(200, 50, 40)));
}

// The tone functions recolour each painted pixel for the preview variants; Vivid leaves colours as
// they are.
uint32_t Vivid(uint32_t p) { return p; }
uint32_t Natural(uint32_t p) {
    // Grey weights red 3, green 6 and blue 1 in tenths with integer division, so pure red gives
    // 76. Natural moves a quarter of the way to grey, then warms the result: red +12 capped at
    // 255, blue −12 floored at 0.
    const int grey = (Channel(p, 16) * 3 + Channel(p, 8) * 6 + Channel(p, 0)) / 10;
    const uint32_t toned = Mix(p, Rgb(grey, grey, grey), 0.25);
    return Rgb(std::min(255, Channel(toned, 16) + 12), Channel(toned, 8), std::max(0, Channel(toned, 0) - 12));
}
// Moves halfway to grey, then 10% toward black.
uint32_t Plain(uint32_t p) {
    const int grey = (Channel(p, 16) * 3 + Channel(p, 8) * 6 + Channel(p, 0)) / 10;
    return Mix(Mix(p, Rgb(grey, grey, grey), 0.5), kBlack, 0.1);
}
// Replaces the pixel with its grey level, using the same weights as the other tones.
uint32_t Grey(uint32_t p) {
    const int grey = (Channel(p, 16) * 3 + Channel(p, 8) * 6 + Channel(p, 0)) / 10;
    return Rgb(grey, grey, grey);
}

// Accepts only one to four decimal digits, so std::stoi cannot throw or overflow, a sign is
// refused and the largest value is 9999.
bool ParseInt(const std::string& s, int& out) {
    if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoi(s);
    return true;
}

}  // namespace

// Pixels are row-major, with index y * width + x, and all start as `fill`.
Canvas::Canvas(int width, int height, uint32_t fill)
    : m_width(width), m_height(height), m_pixels(size_t(width) * height, fill) {}

// Writes outside the canvas are silently ignored.
void Canvas::Set(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    m_pixels[size_t(y) * m_width + x] = argb;
}

// Clips the rectangle to the canvas; a zero or negative width or height paints nothing.
void Canvas::FillRect(int x, int y, int width, int height, uint32_t argb) {
    for (int yy = std::max(0, y); yy < std::min(m_height, y + height); ++yy)
        for (int xx = std::max(0, x); xx < std::min(m_width, x + width); ++xx) m_pixels[size_t(yy) * m_width + xx] = argb;
}

// Paints every offset with x² + y² ≤ r² through Set, so it is clipped. Radius 0 paints one pixel
// and a negative radius paints nothing.
void Canvas::FillCircle(int cx, int cy, int radius, uint32_t argb) {
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x)
            if (x * x + y * y <= radius * radius) Set(cx + x, cy + y, argb);
}

bool Canvas::HasGlyph(char c) { return FindGlyph(c) != nullptr; }

// Each character takes a five-pixel cell plus a one-pixel gap, and the trailing gap is dropped.
// Characters without a glyph count too, as Text advances over them. "Varnel" at scale 2 measures 6
// * 6 * 2 − 2 = 70.
int Canvas::TextWidth(std::string_view text, int scale) {
    return text.empty() ? 0 : int(text.size()) * 6 * scale - scale;
}

// Each lit font pixel becomes a scale-by-scale square; x advances six cells per character, drawn
// or not.
void Canvas::Text(std::string_view text, int x, int y, int scale, uint32_t argb) {
    for (char ch : text) {
        if (const Glyph* g = FindGlyph(ch))
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g->rows[row][col] == '#') FillRect(x + col * scale, y + row * scale, scale, scale, argb);
        x += 6 * scale;
    }
}

// Canvas row y goes to file row height − 1 − y, stored bottom-up. Each pixel is written as blue,
// green, red; alpha is dropped and the padding bytes stay zero.
std::vector<uint8_t> Canvas::ToDib24() const {
    auto dib = Header(m_width, m_height, 24, 0);
    const size_t rowBytes = (size_t(m_width) * 24 + 31) / 32 * 4;
    for (int y = 0; y < m_height; ++y) {
        uint8_t* row = dib.data() + 40 + size_t(m_height - 1 - y) * rowBytes;
        for (int x = 0; x < m_width; ++x) {
            const uint32_t p = At(x, y);
            row[3 * x] = uint8_t(p);
            row[3 * x + 1] = uint8_t(p >> 8);
            row[3 * x + 2] = uint8_t(p >> 16);
        }
    }
    return dib;
}

// Rows of four-byte pixels need no padding. Put32 writes each ARGB value little-endian as blue,
// green, red, alpha, so transparency is kept.
std::vector<uint8_t> Canvas::ToDib32() const {
    auto dib = Header(m_width, m_height, 32, 0);
    for (int y = 0; y < m_height; ++y) {
        uint8_t* row = dib.data() + 40 + size_t(m_height - 1 - y) * m_width * 4;
        for (int x = 0; x < m_width; ++x) Put32(dib, size_t(row - dib.data()) + 4 * size_t(x), At(x, y));
    }
    return dib;
}

// Gives each distinct RGB an index in order of first appearance, ignoring alpha, so kTransparent
// shares black's entry. Fails once a 257th colour appears.
std::optional<std::vector<uint8_t>> Canvas::ToDib8() const {
    std::map<uint32_t, uint8_t> index;
    for (uint32_t p : m_pixels) {
        const uint32_t rgb = p & 0xFFFFFF;
        if (!index.count(rgb)) {
            if (index.size() == 256) return std::nullopt;
            index.emplace(rgb, static_cast<uint8_t>(index.size()));
        }
    }
    // A full table: readers of the test-page logo expect the pixels right
    // after 256 entries.
    auto dib = Header(m_width, m_height, 8, 256);
    // Each table entry is written as blue, green, red and a zero byte; unused slots stay zero.
    for (const auto& [rgb, i] : index) Put32(dib, 40 + 4 * size_t(i), rgb);
    const size_t rowBytes = (size_t(m_width) * 8 + 31) / 32 * 4;
    for (int y = 0; y < m_height; ++y) {
        // Pixels start at 40 + 256 * 4 = 1064 bytes, after the full table.
        uint8_t* row = dib.data() + 40 + 1024 + size_t(m_height - 1 - y) * rowBytes;
        for (int x = 0; x < m_width; ++x) row[x] = index.at(At(x, y) & 0xFFFFFF);
    }
    return dib;
}

// Chooses a painter by name and checks its words; on a bad word list or an unknown name it returns
// nullopt and sets `error`.
std::optional<Canvas> Paint(std::string_view painter, const std::vector<std::string>& words, int width, int height,
                            std::string& error) {
    auto expect = [&](size_t n) {
        if (words.size() == n) return true;
        error = std::string(painter) + " takes " + std::to_string(n) + " words";
        return false;
    };
    // The rule is height/14 thick, at least 1, and sits one rule's height above the bottom. The
    // scale grows while the name fits in four fifths of the width and three fifths of the height.
    // At 200×60 the rule is 4 and the scale 4, so the 140-pixel name is drawn at (30, 12).
    if (painter == "logo") {
        if (!expect(0)) return std::nullopt;
        // The product name in white on a navy band with a light rule below.
        Canvas c(width, height, kNavy);
        const int rule = std::max(1, height / 14);
        c.FillRect(0, height - 2 * rule, width, rule, kSky);
        int scale = 1;
        while (Canvas::TextWidth("Varnel", scale + 1) <= width * 4 / 5 && 7 * (scale + 1) <= height * 3 / 5) ++scale;
        const int tw = Canvas::TextWidth("Varnel", scale);
        c.Text("Varnel", (width - tw) / 2, (height - 2 * rule - 7 * scale) / 2, scale, kWhite);
        return c;
    }
    if (painter == "gauge") {
        int step = 0;
        // ParseInt refuses signs, so only 0–8 gets through. The error.empty() check keeps expect's
        // message when the word count was wrong.
        if (!expect(1) || !ParseInt(words[0], step) || step > 8) {
            if (error.empty()) error = "gauge takes a step from 0 to 8";
            return std::nullopt;
        }
        // Eight segments from the bottom up; the filled ones turn yellow and
        // red as the pack runs low.
        Canvas c(width, height, kWhite);
        const uint32_t frame = Rgb(64, 64, 64);
        c.FillRect(0, 0, width, 1, frame);
        c.FillRect(0, height - 1, width, 1, frame);
        c.FillRect(0, 0, 1, height, frame);
        c.FillRect(width - 1, 0, 1, height, frame);
        // Steps 4–8 are green, 2–3 yellow and 0–1 red; segments with k < step get that colour, so
        // step 3 fills the lowest three.
        const uint32_t fill = step >= 4 ? Rgb(40, 170, 70) : step >= 2 ? Rgb(240, 190, 0) : Rgb(220, 40, 30);
        const int segment = (height - 3) / 8;  // a row of each is the gap above it
        for (int k = 0; k < 8; ++k) {
            // The row at `bottom` stays white, separating each segment from the one below or from
            // the frame. At height 43, segment is 5 and segment 0 covers rows 37–40.
            const int bottom = height - 2 - k * segment;
            c.FillRect(3, bottom - segment + 1, width - 6, segment - 1, k < step ? fill : Rgb(220, 220, 220));
        }
        return c;
    }
    if (painter == "printer") {
        if (!expect(0)) return std::nullopt;
        Canvas c(width, height, kWhite);
        const uint32_t body = Rgb(90, 100, 115), light = Rgb(200, 205, 212);
        // The paper is painted first, so the body drawn next covers its lower part.
        c.FillRect(width / 4, height / 8, width / 2, height / 4, kWhite);  // paper going in
        c.FillRect(width / 4, height / 8, width / 2, 1, light);
        c.FillRect(width / 8, height * 3 / 8, width * 3 / 4, height * 3 / 8, body);
        c.FillRect(width / 8 + 2, height * 3 / 8 + 2, width * 3 / 4 - 4, 2, light);
        c.FillRect(width * 5 / 8, height / 2, width / 12, height / 12, Rgb(60, 200, 90));  // power light
        PaintPhoto(c, width / 4, height * 5 / 8, width / 2, height / 4, Vivid);  // the print coming out
        return c;
    }
    if (painter == "photo") {
        if (!expect(0)) return std::nullopt;
        Canvas c(width, height, kWhite);
        PaintPhoto(c, 0, 0, width, height, Vivid);
        return c;
    }
    // The second word picks the tone and the first picks the size; a bad value in either gives the
    // same message.
    if (painter == "preview") {
        if (!expect(2)) return std::nullopt;
        uint32_t (*tone)(uint32_t) = nullptr;
        if (words[1] == "vivid") tone = Vivid;
        else if (words[1] == "natural") tone = Natural;
        else if (words[1] == "plain") tone = Plain;
        else if (words[1] == "grey") tone = Grey;
        if (!tone || (words[0] != "full" && words[0] != "shrunk")) {
            error = "preview takes full|shrunk and vivid|natural|plain|grey";
            return std::nullopt;
        }
        // A page with its border; the shrunk picture keeps a white margin.
        Canvas c(width, height, kWhite);
        const uint32_t edge = Rgb(128, 128, 128);
        c.FillRect(0, 0, width, 1, edge);
        c.FillRect(0, height - 1, width, 1, edge);
        c.FillRect(0, 0, 1, height, edge);
        c.FillRect(width - 1, 0, 1, height, edge);
        // Full leaves only the one-pixel border; shrunk uses at least 4, or width/8, so at width
        // 80 the photo is 60 wide.
        const int margin = words[0] == "full" ? 1 : std::max(4, width / 8);
        PaintPhoto(c, margin, margin, width - 2 * margin, height - 2 * margin, tone);
        return c;
    }
    if (painter == "emblem") {
        if (!expect(0)) return std::nullopt;
        // The programs' banner logo, narrow enough to sit on the band clear of
        // the controls: a large initial over the name on a light band.
        Canvas c(width, height, kNavy);
        // The band is at least 9 rows tall so the seven-row name fits with a margin, and it ends
        // max(2, height/12) above the bottom. The initial grows while it fits above the band with
        // 4 rows spare and within width − 8.
        const int bandHeight = std::max(9, height / 5);
        const int bandTop = height - bandHeight - std::max(2, height / 12);
        c.FillRect(2, bandTop, width - 4, bandHeight, kSky);
        c.Text("Varnel", (width - Canvas::TextWidth("Varnel", 1)) / 2, bandTop + (bandHeight - 7) / 2, 1, kNavy);
        int scale = 1;
        while (7 * (scale + 1) <= bandTop - 4 && Canvas::TextWidth("V", scale + 1) <= width - 8) ++scale;
        c.Text("V", (width - Canvas::TextWidth("V", scale)) / 2, (bandTop - 7 * scale) / 2, scale, kWhite);
        return c;
    }
    if (painter == "badge") {
        if (!expect(0)) return std::nullopt;
        // The program icon: the logo's initial on a navy disc.
        Canvas c(width, height, kTransparent);
        // The radius is one less than half the shorter side, leaving the corners transparent. At
        // 32×32 the radius is 15 and the scale 2, so the 10×14 "V" lands at (11, 9).
        c.FillCircle(width / 2, height / 2, std::min(width, height) / 2 - 1, kNavy);
        const int scale = std::max(1, std::min(width, height) / 11);
        c.Text("V", (width - Canvas::TextWidth("V", scale)) / 2, (height - 7 * scale) / 2, scale, kWhite);
        return c;
    }
    if (painter == "warning-low" || painter == "warning-empty") {
        if (!expect(0)) return std::nullopt;
        Canvas c(width, height, kTransparent);
        const int scale = std::max(1, height / 12);
        if (painter == "warning-low") {
            // A yellow triangle with a black rim and an exclamation mark.
            for (int y = 1; y < height - 1; ++y) {
                // On each row the half-width grows linearly from 0 at row 1 toward (width − 2)/2
                // at the bottom. The yellow inset, 2 pixels in from each side and skipping the
                // first two and last rows, leaves the black rim.
                const double half = (y - 1) * (width - 2) / 2.0 / (height - 2);
                const int left = int(std::floor(width / 2.0 - half)), right = int(std::ceil(width / 2.0 + half));
                c.FillRect(left, y, right - left, 1, kBlack);
                if (y > 2 && y < height - 2) c.FillRect(left + 2, y, std::max(0, right - left - 4), 1, Rgb(255, 200, 0));
            }
        } else {
            // A red disc with a white bar: nothing left.
            c.FillCircle(width / 2, height / 2, std::min(width, height) / 2 - 1, Rgb(200, 30, 30));
            // The empty variant returns here, so only the triangle gets the "!".
            c.FillRect(width / 5, height / 2 - scale, width * 3 / 5, 2 * scale, kWhite);
            return c;
        }
        // The top of the seven-row glyph is 9 scales above the bottom, leaving 2 scales below it.
        c.Text("!", (width - Canvas::TextWidth("!", scale)) / 2, height - 9 * scale, scale, kBlack);
        return c;
    }
    if (painter == "tray-printer") {
        uint32_t light = 0;
        if (words.size() == 1 && words[0] == "ok") light = Rgb(40, 170, 70);
        else if (words.size() == 1 && words[0] == "low") light = Rgb(255, 200, 0);
        else if (words.size() == 1 && words[0] == "empty") light = Rgb(220, 40, 30);
        // A chosen light is never 0 because Rgb always sets alpha, so 0 here means no word
        // matched.
        if (!light) {
            error = "tray-printer takes ok|low|empty";
            return std::nullopt;
        }
        // The status monitor's icon: a printer with a sheet in it, and a
        // light in the corner whose colour tells how full the print pack is.
        Canvas c(width, height, kTransparent);
        const uint32_t body = Rgb(90, 100, 115);
        c.FillRect(width / 4, height / 8, width / 2, height / 3, kWhite);
        c.FillRect(width / 4, height / 8, width / 2, 1, body);
        c.FillRect(width / 8, height * 3 / 8, width * 3 / 4, height * 3 / 8, body);
        c.FillRect(width / 4, height * 5 / 8, width / 2, height / 4, kWhite);
        // The black disc is one pixel larger than the light, leaving a black ring around it.
        c.FillCircle(width * 3 / 4, height * 3 / 4, std::max(2, width / 5), kBlack);
        c.FillCircle(width * 3 / 4, height * 3 / 4, std::max(1, width / 5 - 1), light);
        return c;
    }
    if (painter == "cell") {
        // With no words it paints the plain frame; the single word "cross" adds the cross.
        if (words.size() > 1 || (words.size() == 1 && words[0] != "cross")) {
            error = "cell takes at most the word cross";
            return std::nullopt;
        }
        // A photo's cell without its thumbnail: white in a black frame, and a
        // red cross corner to corner for a photo whose thumbnail failed.
        Canvas c(width, height, kWhite);
        c.FillRect(0, 0, width, 1, kBlack);
        c.FillRect(0, height - 1, width, 1, kBlack);
        c.FillRect(0, 0, 1, height, kBlack);
        c.FillRect(width - 1, 0, 1, height, kBlack);
        if (words.empty()) return c;
        // Along x, y is scaled to span 0..height − 1. Three-by-three red dots trace both
        // diagonals, the second one mirrored top to bottom, centred at height − 1 − y.
        for (int x = 0; x < width; ++x) {
            const int y = x * (height - 1) / std::max(1, width - 1);
            c.FillRect(std::max(0, x - 1), std::max(0, y - 1), 3, 3, Rgb(255, 0, 0));
            c.FillRect(std::max(0, x - 1), std::max(0, height - 2 - y), 3, 3, Rgb(255, 0, 0));
        }
        return c;
    }
    error = "unknown painter " + std::string(painter);
    return std::nullopt;
}
