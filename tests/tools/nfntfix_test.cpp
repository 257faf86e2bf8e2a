// The NFNT and BITMAP fixture writers and the font description reader.
#include <gtest/gtest.h>

#include <stdexcept>

#include "bitmapfix.h"
#include "nfntfix.h"

namespace {

// Writes fonts and bitmaps from their structures and checks sizes, offsets and single bytes of the
// result. The font layout is tested in both byte orders, with getField told which one to read. The
// font description reader and the bitmap writer are also given faulty input, which they must
// refuse with std::runtime_error.
TEST(NfntFixture, LayoutOfTheTables) {
    for (bool little : {false, true}) {
        fixtures::NfntFont f = fixtures::sampleNfnt();
        f.littleEndian = little;
        const fixtures::Bytes b = fixtures::writeNfnt(f);
        const int rowWords = fixtures::getField(b, fixtures::kNfntRowWords, little);
        const int rows = fixtures::getField(b, fixtures::kNfntRectHeight, little);
        const int owt = fixtures::getField(b, fixtures::kNfntOwTLoc, little);
        // Codes 0 to 127 make 128 entries; the missing glyph and the closing entry make 130.
        const std::size_t entries = 127 - 0 + 3;
        EXPECT_EQ(rows, 8);
        // Record, strike, then the two tables of 130 entries each, ending the resource.
        EXPECT_EQ(26 + std::size_t(rowWords) * 2 * rows + 2 * entries * 2, b.size());
        // The table's place is counted in 16-bit words from the field itself, at byte 16, so 16 +
        // owt * 2 is its byte offset. Its 260 bytes end the resource.
        EXPECT_EQ(16 + std::size_t(owt) * 2 + entries * 2, b.size());
        // The top bit of the first 16-bit word lies in byte 1 when little-endian, in byte 0
        // otherwise.
        EXPECT_EQ((b[little ? 1 : 0] & 0x80) != 0, true);
        // 'A' has image columns; code 1 has no glyph.
        const std::size_t ow = 16 + std::size_t(owt) * 2;
        // An entry is two bytes with the width second, in either byte order. 0xFF in both bytes
        // marks a code without a glyph.
        EXPECT_EQ(b[ow + 65 * 2 + 1], 6);
        EXPECT_EQ(b[ow + 1 * 2], 0xFF);
        EXPECT_EQ(b[ow + 1 * 2 + 1], 0xFF);
    }
}

TEST(NfntFixture, DescriptionsAndTheirMistakes) {
    const fixtures::NfntFont f = fixtures::parseNfnt("# a font\nfirst 0\nlast 90\nascent 2\n"
                                                     "descent 1\nkern -1\norder little\n"
                                                     "glyph 65 1 3\n#.\n.#\n##\nend\n"
                                                     "glyph missing 0 2\n#\n#\n#\nend\n");
    EXPECT_EQ(f.lastChar, 90);
    EXPECT_EQ(f.kernMax, -1);
    EXPECT_TRUE(f.littleEndian);
    ASSERT_EQ(f.glyphs.count(65), 1u);
    // Three rows, as many as ascent 2 and descent 1 add up to.
    EXPECT_EQ(f.glyphs.at(65).rows.size(), 3u);
    EXPECT_EQ(f.missing.advance, 2);
    // The mistakes include a misspelt word, a missing number, rows of unequal length, a character
    // other than # and dot, and a glyph without its end.
    for (const char* bad :
         {"frist 3\n", "glyph 65 0\n", "glyph 65 0 3\n#.\n#\nend\n", "glyph 65 0 3\n#x\nend\n",
          "glyph 65 0 3\n#.\n", "order middle\n", "ascent\n"}) {
        EXPECT_THROW(fixtures::parseNfnt(bad), std::runtime_error) << bad;
    }
}

TEST(BitmapFixture, HeadersRowsAndPadding) {
    fixtures::BitmapImage im;
    im.width = 3;
    im.height = 2;
    im.depth = 24;
    im.pixels = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
    const fixtures::Bytes b = fixtures::writeBitmap(im);
    // A 40-byte header, then two rows: 3 pixels of 3 bytes are 9, padded to a multiple of 4, so
    // 12.
    ASSERT_EQ(b.size(), 40u + 2 * 12);
    // Bottom-up: the first stored row is the image's last; pixels are blue, green, red.
    EXPECT_EQ(b[40], 0x0C);
    EXPECT_EQ(b[42], 0x0A);
    // The second stored row starts at 40 + 12 and is the image's first; its first byte is the blue
    // of 0x010203.
    EXPECT_EQ(b[52], 0x03);
    im.topDown = true;
    im.fileHeader = true;
    const fixtures::Bytes t = fixtures::writeBitmap(im);
    EXPECT_EQ(t[0], 'B');
    // The file header takes 14 bytes and the height lies 8 bytes into the next one. Top-down rows
    // are marked by a negative height, and -2 is FE FF FF FF in little-endian order.
    EXPECT_EQ(t[14 + 8], 0xFE); // height -2
    EXPECT_EQ(t[14 + 40], 0x03);
    // Five pixels no longer fill 3 by 2.
    im.pixels.pop_back();
    EXPECT_THROW(fixtures::writeBitmap(im), std::runtime_error);
}

} // namespace
