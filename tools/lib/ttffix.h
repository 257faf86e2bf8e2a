// TrueType font fixtures: a small scalable face whose glyphs are filled boxes, with the tables
// FreeType and fontconfig read (family name, metrics, character map, outlines).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct TtfGlyph {
    unsigned code = 0; // the character (Unicode) it draws
    int advance = 0;   // font units
    // The filled box, font units, y up from the baseline; an empty box draws nothing.
    int left = 0, bottom = 0, right = 0, top = 0;
};

struct TtfFont {
    std::string family = "Brival Box";
    std::string style = "Regular";
    int unitsPerEm = 1000;
    int ascent = 800;  // above the baseline
    int descent = 200; // below the baseline
    std::vector<TtfGlyph> glyphs;
};

// A face whose every glyph is the box (100, 0)-(500, 700) with an advance of 600, for the
// letters A to Z and a and z; the space is empty with an advance of 300.
TtfFont sampleTtf();

// The font file; glyphs are sorted by code on writing.
Bytes writeTtf(const TtfFont& font);

} // namespace fixtures
