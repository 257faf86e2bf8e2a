/*
 * Builds a monochrome cursor resource and its group entry as little-endian bytes from a picture
 * held as text rows. writeCursor turns each character into one bit in each of two planes stacked
 * in a single bitmap. writeCursorGroup runs writeCursor again to learn the resource's size, so
 * both need the same image for the group to match the cursor.
 */
#include "cursorfix.h"

namespace fixtures {
namespace {

void le16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void le32(Bytes& b, std::uint32_t v) {
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}

// Makes missing rows and short rows read as transparent. The y test has to come first, because the
// x test already indexes rows[y].
char pixelAt(const CursorImage& c, int x, int y) {
    if (y >= static_cast<int>(c.rows.size()) || x >= static_cast<int>(c.rows[y].size()))
        return ' ';
    return c.rows[y][x];
}

} // namespace

Bytes writeCursor(const CursorImage& c) {
    Bytes b;
    le16(b, static_cast<std::uint32_t>(c.hotX));
    le16(b, static_cast<std::uint32_t>(c.hotY));
    const std::size_t pitch = ((static_cast<std::size_t>(c.width) + 31) / 32) * 4;
    le32(b, 40);
    le32(b, static_cast<std::uint32_t>(c.width));
    le32(b, static_cast<std::uint32_t>(c.height * 2));
    le16(b, 1); // planes
    le16(b, 1); // bits
    le32(b, 0); // BI_RGB
    // Covers both planes: a 16 x 16 cursor has a pitch of 4, so 4 * 16 * 2 = 128 bytes.
    le32(b, static_cast<std::uint32_t>(pitch * c.height * 2));
    le32(b, 0);
    le32(b, 0);
    le32(b, 2);
    le32(b, 0);
    le32(b, 0x00000000); // index 0: black
    le32(b, 0x00FFFFFF); // index 1: white
    // Rows bottom up: the XOR picture, then the AND mask.
    // XOR 0 AND 0: black; XOR 1 AND 0: white; XOR 0 AND 1: transparent; XOR 1 AND 1: inverted.
    for (int plane = 0; plane < 2; ++plane) {
        for (int y = c.height - 1; y >= 0; --y) {
            Bytes row(pitch, 0);
            for (int x = 0; x < c.width; ++x) {
                const char p = pixelAt(c, x, y);
                const bool xorBit = p == '.' || p == '~';
                const bool andBit = p == ' ' || p == '~';
                // '~' sets its bit in both planes and '#' in neither, so a character outside the
                // four known ones also comes out black.
                if (plane == 0 ? xorBit : andBit)
                    row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
            b.insert(b.end(), row.begin(), row.end());
        }
    }
    return b;
}

Bytes writeCursorGroup(const CursorImage& c, std::uint16_t cursorId) {
    Bytes b;
    le16(b, 0); // reserved
    le16(b, 2); // cursors
    le16(b, 1); // one entry
    le16(b, static_cast<std::uint32_t>(c.width));
    le16(b, static_cast<std::uint32_t>(c.height * 2));
    le16(b, 1); // planes
    le16(b, 1); // bits
    // For a 16 x 16 cursor this is 180: 4 for the hot spot, 40 for the header, 8 for the two
    // colours and 128 for the planes.
    le32(b, static_cast<std::uint32_t>(writeCursor(c).size()));
    le16(b, cursorId);
    return b;
}

CursorImage sampleCursor() {
    CursorImage c;
    c.width = 16;
    c.height = 16;
    c.hotX = 1;
    c.hotY = 1;
    // Only 14 of the 16 rows are given; pixelAt fills the last two with transparent pixels.
    c.rows = {
        "##",           //
        "#.#",          //
        "#..#",         //
        "#...#",        //
        "#....#",       //
        "#.....#",      //
        "#......#",     //
        "#.......#",    //
        "#....#####",   //
        "#.##.#",       //
        "##  #.#",      //
        "    #.#",      //
        "     #.#  ~~", //
        "     ###  ~~", //
    };
    return c;
}

} // namespace fixtures
