// The picture shrink: a plane is resized to 1100 x 1607 pixels by bilinear
// interpolation and 1513 rows of the result go back into the full-size plane,
// towards its lower right, on a blank page. The page keeps its geometry, so
// the job stream does not change shape.
#pragma once

#include <cstdint>

struct ShrinkGeometry {
    static constexpr int kWidth = 1100;          // columns of the resized picture
    static constexpr int kHeight = 1607;         // rows of the resized picture
    static constexpr int kFirstRow = 37;         // first resized row that reaches the page
    static constexpr int kRows = 1513;           // rows 37..1549
    static constexpr int kRowFromBottom = 1538;  // row 37 lands on plane row h - 1538
    static constexpr int kColumnFromRight = 1088;  // at plane column w - 1088
    static constexpr int kWorkBytes = kWidth * kHeight;
};

// Resizes the sw x sh source into the dw x dh target: rows blend two source
// rows already resized horizontally, both steps cut to whole bytes. False
// for a missing source or target, a dimension below 1, or no working memory.
bool ResizeBilinear(const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* target, int targetWidth,
                    int targetHeight);

// Fills `rowBuffer` (targetWidth bytes) with source row `sourceRow` resized
// horizontally.
void InterpolateRow(const uint8_t* source, int sourceWidth, int sourceRow, int targetWidth, uint8_t* rowBuffer);
