// Cursor fixtures: "CURSOR" resources (the hot spot, then a monochrome DIB of twice the height:
// the XOR picture above the AND mask) and the cursor groups that name them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct CursorImage {
    int width = 32;
    int height = 32;
    int hotX = 0;
    int hotY = 0;
    // One character per pixel, top row first: '#' black, '.' white, ' ' transparent,
    // '~' the screen inverted. Rows shorter than the width are transparent past their end.
    std::vector<std::string> rows;
};

// The resource bytes of a cursor.
Bytes writeCursor(const CursorImage& image);
// A cursor group (its one entry names the cursor resource cursorId).
Bytes writeCursorGroup(const CursorImage& image, std::uint16_t cursorId);
// A small arrow-like cursor with its hot spot at (1, 1) and every kind of pixel.
CursorImage sampleCursor();

} // namespace fixtures
