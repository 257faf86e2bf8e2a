// Bitmap-font fixtures: "NFNT" resources in either byte order, from a description.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct NfntGlyph {
    int offset = 0;  // from the pen to the image, before the font's kern
    int advance = 0; // pen advance
    // Strike rows of the image, top first, '#' for ink; all of the same width (may be empty).
    std::vector<std::string> rows;
};

struct NfntFont {
    int firstChar = 32;
    int lastChar = 126;
    int ascent = 7;
    int descent = 2;
    int leading = 1;
    int kernMax = 0;
    int widMax = 0;      // 0: the widest advance
    int rectHeight = -1; // strike rows; -1: ascent + descent
    int fontType = 0x9000;
    bool littleEndian = false;
    std::map<int, NfntGlyph> glyphs; // by character code; others have no glyph
    NfntGlyph missing;               // the glyph after lastChar
};

// The resource bytes: the 26-byte record, the strike, the location table and the
// offset/width table.
Bytes writeNfnt(const NfntFont& font);

// Offsets of the record's fields, for tests that damage them.
enum NfntField : int {
    kNfntFontType = 0,
    kNfntFirstChar = 2,
    kNfntLastChar = 4,
    kNfntWidMax = 6,
    kNfntKernMax = 8,
    kNfntDescentHigh = 10,
    kNfntRectWidth = 12,
    kNfntRectHeight = 14,
    kNfntOwTLoc = 16,
    kNfntAscent = 18,
    kNfntDescent = 20,
    kNfntLeading = 22,
    kNfntRowWords = 24,
};
void putField(Bytes& bytes, int offset, int value, bool littleEndian);
int getField(const Bytes& bytes, int offset, bool littleEndian);

// A font from a text description, one statement a line ('#' starts a comment only at the start
// of a line that is not inside a glyph):
//   first 32 | last 126 | ascent 7 | descent 2 | leading 1 | kern -1 | order little
//   glyph <code|missing> <offset> <advance>
//   <rows of '.' and '#', one per strike row>
//   end
// Throws std::runtime_error with the line number on a bad description.
NfntFont parseNfnt(std::string_view text);

// A small font: codes 0..127 with glyphs for 33..126 (5 pixels wide, 8 rows, advance 6),
// space advancing 4, and a box as the missing glyph.
NfntFont sampleNfnt();

} // namespace fixtures
