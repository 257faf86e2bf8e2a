// Image fixtures: "BITMAP" resources (a DIB from its information header on) and .bmp files.
#pragma once

#include <cstdint>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct BitmapImage {
    int width = 1;
    int height = 1;
    int depth = 8;           // 1, 8, 16 (5-5-5), 24 or 32
    bool topDown = false;    // a negative height in the header
    bool fileHeader = false; // the 14-byte "BM" header in front
    // Colour table entries as 0xRRGGBB (written blue, green, red, 0).
    std::vector<std::uint32_t> colors;
    int clrUsed = -1; // -1: the number of colours given (0 when none)
    // Pixels, top row first: indices for 1 and 8 bits, raw 5-5-5 values for 16, 0xRRGGBB else.
    std::vector<std::uint32_t> pixels;
};

Bytes writeBitmap(const BitmapImage& image);

} // namespace fixtures
