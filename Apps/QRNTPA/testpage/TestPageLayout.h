// Where everything of the test page goes, in device pixels of the printer's
// portrait page (1248 x 1856): the rectangles in drawing order, the text
// lines, and the logo.
#pragma once

#include <cstdint>

namespace TestPageLayout {

struct ColorRect {
    int x, y, width, height;
    uint8_t red, green, blue;
};

inline constexpr ColorRect kRects[] = {
    // The light cyan band across the top, with gaps between the blocks of its second row.
    {0, 0, 1248, 88, 110, 255, 255},
    {0, 88, 130, 75, 110, 255, 255},
    {562, 88, 124, 75, 110, 255, 255},
    {1118, 88, 130, 75, 110, 255, 255},
    {0, 163, 1248, 75, 110, 255, 255},
    // The grey panel.
    {127, 238, 994, 1618, 160, 160, 160},
    // Yellow, magenta and cyan patches.
    {513, 284, 74, 75, 255, 255, 0},
    {587, 284, 75, 75, 255, 0, 255},
    {662, 284, 75, 75, 0, 255, 255},
    // A black corner mark.
    {862, 285, 150, 20, 0, 0, 0},
    {992, 305, 20, 130, 0, 0, 0},
    // Grey scale from white to black on the left...
    {229, 464, 75, 75, 255, 255, 255},
    {229, 542, 75, 75, 242, 242, 242},
    {229, 622, 75, 75, 194, 194, 194},
    {229, 702, 75, 75, 130, 130, 130},
    {229, 782, 75, 75, 76, 76, 76},
    {229, 862, 75, 75, 34, 34, 34},
    {229, 942, 75, 75, 0, 0, 0},
    // ...and from black to white on the right.
    {944, 464, 75, 75, 0, 0, 0},
    {944, 542, 75, 75, 34, 34, 34},
    {944, 622, 75, 75, 76, 76, 76},
    {944, 702, 75, 75, 130, 130, 130},
    {944, 782, 75, 75, 194, 194, 194},
    {944, 862, 75, 75, 242, 242, 242},
    {944, 942, 75, 75, 255, 255, 255},
    // Registration marks at the four corners.
    {76, 280, 7, 7, 0, 255, 255},
    {1159, 280, 7, 7, 0, 255, 255},
    {1159, 1737, 7, 7, 0, 255, 255},
    {76, 1737, 7, 7, 0, 255, 255},
    {92, 264, 7, 7, 255, 0, 255},
    {1175, 264, 7, 7, 255, 0, 255},
    {1175, 1721, 7, 7, 255, 0, 255},
    {92, 1721, 7, 7, 255, 0, 255},
    {76, 264, 7, 7, 255, 255, 0},
    {1159, 264, 7, 7, 255, 255, 0},
    {1159, 1721, 7, 7, 255, 255, 0},
    {76, 1721, 7, 7, 255, 255, 0},
    {89, 277, 13, 13, 255, 255, 0},
    {1172, 277, 13, 13, 255, 255, 0},
    {1172, 1734, 13, 13, 255, 255, 0},
    {89, 1734, 13, 13, 255, 255, 0},
    // Pale cyan side bands.
    {0, 311, 127, 1388, 210, 255, 255},
    {1121, 311, 127, 1388, 210, 255, 255},
    // Two black blocks, a white line in the left one.
    {0, 1196, 410, 300, 0, 0, 0},
    {611, 1202, 637, 300, 0, 0, 0},
    {260, 1414, 150, 2, 255, 255, 255},
    // Black lines to the right of the text lines.
    {611, 1552, 400, 2, 0, 0, 0},
    {611, 1603, 400, 2, 0, 0, 0},
    {611, 1654, 400, 2, 0, 0, 0},
    {611, 1705, 400, 2, 0, 0, 0},
};
static_assert(sizeof kRects / sizeof kRects[0] == 50);

struct Point {
    int x, y;
};

// The text lines: product name, firmware version, unit code, supplies address.
inline constexpr Point kProductLine{140, 1552};
inline constexpr Point kFirmwareLine{140, 1603};
inline constexpr Point kUnitCodeLine{140, 1654};
inline constexpr Point kSuppliesLine{422, 1750};
// The texts' background: the panel's grey.
inline constexpr uint8_t kTextBackground = 160;

// The logo: bitmap 104 of the language pack, at its own size.
inline constexpr unsigned kLogoBitmap = 104;
inline constexpr Point kLogoOrigin{422, 650};

inline constexpr char16_t kDocumentName[] = u"Varnel Photo Printer 770 Test Print";
inline constexpr char16_t kProductName[] = u"Varnel Photo Printer 770";
inline constexpr char16_t kFirmwareLabel[] = u"Firmware Version: ";
inline constexpr char16_t kUnitCodeLabel[] = u"Unit Code: ";
inline constexpr char16_t kSuppliesPath[] = u"/supplies";

}  // namespace TestPageLayout
