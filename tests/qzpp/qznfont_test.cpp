// NFNT bitmap fonts: both byte orders, glyph lookup by code, replacement, damaged resources,
// and the glyphs a canvas draws.
#include <gtest/gtest.h>

#include <string>

#include "drawingapp.h"
#include "nfntfix.h"
#include "qzcanvas.h"
#include "qzistream.h"
#include "qzlink.h"
#include "qznfont.h"
#include "qzsobexc.h"

namespace {

using fixtures::Bytes;

// Global because the handler is a plain function. A test sets it to 0 before each font it counts
// warnings for.
int gWarnings = 0;
void countWarning(void*) {
    // Other kinds of exception are not counted, so a damaged font that raised something else would
    // fail the test for one warning.
    if (gQZSobException != nullptr && gQZSobException->type() == kQZSobWarning) {
        ++gWarnings;
    }
}

// The order of the members matters: they are initialised as declared, the stream reads from bytes,
// and the font reads from the stream. The data also stays alive as long as the font.
struct Font {
    Bytes bytes;
    QZIStreamMem stream;
    QZNFNTFont font;
    explicit Font(Bytes b)
        : bytes(std::move(b)), stream(bytes.data(), std::int32_t(bytes.size())), font(&stream) {}
};

TEST(QZNFNTFont, BothByteOrdersGiveTheSameFont) {
    fixtures::NfntFont desc = fixtures::sampleNfnt();
    Font big(fixtures::writeNfnt(desc));
    desc.littleEndian = true;
    Bytes le = fixtures::writeNfnt(desc);
    // Shows that the fixture really wrote the low byte first: 0x9000 is stored as 00 90.
    EXPECT_EQ(le[0], 0x00);
    EXPECT_EQ(le[1], 0x90);
    Font little(le);
    for (QZNFNTFont* f : {&big.font, &little.font}) {
        ASSERT_TRUE(f->isValid());
        EXPECT_EQ(f->getAscent(), 6);
        EXPECT_EQ(f->getDescent(), 2);
        EXPECT_EQ(f->getLeading(), 1);
        // The size is ascent, descent and leading together: 6 + 2 + 1.
        EXPECT_EQ(f->getSize(), 9);
        EXPECT_EQ(f->getStyle(), 0);
        EXPECT_STREQ(f->getName(), "NFNT");
        EXPECT_EQ(f->getHandle(), nullptr);
        EXPECT_EQ(f->getWidth("A B"), 6 + 4 + 6);
        EXPECT_EQ(f->getClassID(), QZNFNTFont::classID());
    }
    EXPECT_EQ(big.font.getRecord().owTLoc, little.font.getRecord().owTLoc);
}

TEST(QZNFNTFont, GlyphsAreIndexedByTheCodeAndReplaced) {
    fixtures::NfntFont desc = fixtures::sampleNfnt(); // 0..127: 130 entries
    // Widths that differ from the usual 6 show which glyph was measured: 9 means A, 7 the
    // replacement.
    desc.glyphs[65].advance = 9;
    desc.glyphs[126].advance = 7; // the replacement: lastChar - 1
    Font f(fixtures::writeNfnt(desc));
    struct Case {
        const char* text;
        int width;
    };
    // The last text adds up two A and one replacement, 9 + 9 + 7 = 25. The byte 0xFF must count as
    // 255 and not as -1, and so falls beyond the tables.
    const Case cases[] = {
        {"A", 9},    {"\x01", 7}, // no glyph: measured as character 126
        {"\x80", 6},              // 128 is the entry of the missing-character glyph
        {"\x81", 7},              // beyond the tables: the replacement
        {"\xff", 7}, {"", 0},     {"AA\x01", 25},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.font.getWidth(c.text), c.width) << c.text;
    }
    // Bounds: -ascent to descent, the ink from the first glyph to the end of the last.
    const QZRect b = f.font.getTextBounds("AB");
    EXPECT_EQ(b.top, -6);
    EXPECT_EQ(b.bottom, 2);
    EXPECT_EQ(b.left, 0);
    // The advance of A, 9, and then the 5 pixels of ink of B, not its advance of 6.
    EXPECT_EQ(b.right, 9 + 5);
    // Empty text has no width but keeps the full height of the font.
    const QZRect e = f.font.getTextBounds("");
    EXPECT_TRUE(e.equals(QZRect(0, -6, 0, 2)));
}

TEST(QZNFNTFont, KernAndOffsetsMoveTheBounds) {
    fixtures::NfntFont desc = fixtures::sampleNfnt();
    desc.kernMax = -1;
    desc.glyphs[66].offset = 2;
    Font f(fixtures::writeNfnt(desc));
    const QZRect b = f.font.getTextBounds("BA");
    // The ink of B starts at its offset 2 plus kernMax -1, which is 1. B advances 6, and A then
    // starts at 6 + 0 - 1 = 5 and has 5 pixels of ink, so the right edge is 10.
    EXPECT_EQ(b.left, 2 - 1);
    EXPECT_EQ(b.right, 6 + (0 - 1) + 5);
}

TEST(QZNFNTFont, ReplacementMissingToo) {
    fixtures::NfntFont desc = fixtures::sampleNfnt();
    // With the replacement gone as well, a code without a glyph measures 0 and adds nothing to the
    // text around it.
    desc.glyphs.erase(126);
    Font f(fixtures::writeNfnt(desc));
    EXPECT_TRUE(f.font.isValid());
    EXPECT_EQ(f.font.getWidth("\x01\x81"), 0);
    EXPECT_EQ(f.font.getWidth("A\x01"), 6);
}

TEST(QZNFNTFont, LocationsRunningBackwardsDrawNothing) {
    fixtures::NfntFont desc = fixtures::sampleNfnt();
    Bytes b = fixtures::writeNfnt(desc);
    const int owt = fixtures::getField(b, fixtures::kNfntOwTLoc, false);
    // The offset is counted in words from its own field at byte 16. The location table ends where
    // that table begins and has 130 entries of two bytes, so its start lies 260 bytes before.
    const std::size_t locations = 16 + std::size_t(owt) * 2 - 130 * 2;
    // Entry of 'A' + 1 set below the entry of 'A'.
    const int a = fixtures::getField(b, int(locations + 65 * 2), false);
    // A glyph's width is the next entry minus its own, so this gives A a width of -1. The entry
    // changed below, 68, is the end of C, which is character 67.
    fixtures::putField(b, int(locations + 66 * 2), a - 1, false);
    // And a location beyond the strike for 'C'.
    fixtures::putField(b, int(locations + 68 * 2), 0x7FFF, false);
    Font f(b);
    ASSERT_TRUE(f.font.isValid());
    EXPECT_EQ(f.font.getWidth("A"), 6); // the replacement glyph
    QZNFNTGlyph g{};
    ASSERT_TRUE(f.font.glyph('A', g));
    EXPECT_GE(g.width, 0);
    ASSERT_TRUE(f.font.glyph('C', g));
    // A row of the strike has rowWords words of 16 pixels; reading a glyph must stay within them
    // whatever the locations say.
    EXPECT_LE(g.column + g.width, f.font.getRecord().rowWords * 16);
}

TEST(QZNFNTFont, DamagedResourcesMakeAnEmptyFontAndAWarning) {
    // The handler is a local, so it has to be taken out again at the end of the test, before it
    // goes out of scope.
    QZLinkToFct handler(countWarning, nullptr);
    QZSobExceptionSetHandler(&handler);
    const Bytes good = fixtures::writeNfnt(fixtures::sampleNfnt());
    // Changes one field in a copy of a good font, so each case has a single fault and the good
    // bytes stay as they are.
    auto with = [&](int field, int value) {
        Bytes b = good;
        fixtures::putField(b, field, value, false);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Some cases sit right at a limit: 25 bytes is too short for the record, and the truncated
    // tables lack just the last byte.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"shorter than the record", Bytes(good.begin(), good.begin() + 25)},
        {"truncated tables", Bytes(good.begin(), good.end() - 1)},
        {"lastChar below firstChar", with(fixtures::kNfntLastChar, -1)},
        {"negative firstChar", with(fixtures::kNfntFirstChar, -5)},
        {"negative rows", with(fixtures::kNfntRectHeight, -8)},
        {"rows beyond the data", with(fixtures::kNfntRectHeight, 30000)},
        {"negative ascent", with(fixtures::kNfntAscent, -1)},
        {"negative descent", with(fixtures::kNfntDescent, -1)},
        {"row words beyond the data", with(fixtures::kNfntRowWords, 32767)},
        {"negative row words", with(fixtures::kNfntRowWords, -1)},
        {"tables beyond the end", with(fixtures::kNfntOwTLoc, 32767)},
        {"tables inside the record", with(fixtures::kNfntOwTLoc, 4)},
        {"negative table offset", with(fixtures::kNfntOwTLoc, -100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gWarnings = 0;
        Font f(c.bytes);
        EXPECT_FALSE(f.font.isValid());
        // Exactly one: a damaged font reports itself once and then behaves as empty, with no
        // width, no height and no glyphs.
        EXPECT_EQ(gWarnings, 1);
        EXPECT_EQ(f.font.getWidth("Hello"), 0);
        EXPECT_EQ(f.font.getAscent() + f.font.getDescent(), 0);
        QZNFNTGlyph g{};
        EXPECT_FALSE(f.font.glyph('H', g));
    }
    gWarnings = 0;
    // The cast picks the constructor that takes a stream. A null stream ends like damaged data, in
    // an invalid font and one warning.
    QZNFNTFont none(static_cast<QZIStream*>(nullptr));
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(gWarnings, 1);
    QZSobExceptionSetHandler(nullptr);
}

// Draws "AB" on a canvas and reads back which pixels took the text colour.
std::vector<std::string> drawn(std::int32_t depth, QZNFNTFont& font, std::int32_t baseline) {
    QZMemCanvas c(16, 12, depth, 0);
    c.setBkgdColor(QZColor::fromRGB8(0, 0, 0));
    c.setFont(&font);
    c.setTextColor(QZColor::fromRGB8(255, 0, 0));
    c.drawText(1, baseline, "AB");
    void* pixels = nullptr;
    std::int32_t pitch = 0;
    EXPECT_TRUE(c.lock(pixels, pitch));
    std::vector<std::string> rows;
    for (int y = 0; y < 12; ++y) {
        std::string r;
        for (int x = 0; x < 16; ++x) {
            // Works for whole-byte depths: at 24 bits, pixel 3 starts at byte 9 of its row. The
            // pitch is used for the rows because they may be longer than their pixels.
            const auto* p = static_cast<const std::uint8_t*>(pixels) + y * pitch + x * depth / 8;
            bool ink = false;
            if (depth == 8) {
                // Red is read back in the form of each depth: palette entry 249 at 8 bits, the top
                // five of 15 colour bits at 16, and bytes in the order blue, green, red at 24 and
                // 32.
                ink = p[0] == 249;
            } else if (depth == 16) {
                ink = (p[0] | (p[1] << 8)) == 0x7C00;
            } else {
                ink = p[2] == 255 && p[1] == 0 && p[0] == 0;
            }
            r += ink ? '#' : '.';
        }
        rows.push_back(r);
    }
    c.unlock();
    return rows;
}

TEST(QZNFNTFont, GlyphRowsComeFromTheTopOfTheStrikeInEveryMode) {
    // A strike taller than ascent + descent: the glyphs use its top rows.
    const std::string font = "first 0\nlast 127\nascent 3\ndescent 1\nheight 6\n"
                             "glyph 65 0 4\n#..\n.#.\n..#\n###\n###\n###\nend\n"
                             "glyph 66 1 3\n##\n..\n##\n..\n##\n##\nend\n"
                             "glyph 126 0 2\n#\n#\n#\n#\n#\n#\nend\n";
    Font f(fixtures::writeNfnt(fixtures::parseNfnt(font)));
    ASSERT_TRUE(f.font.isValid());
    // The baseline is 11 and the ascent 3, so the glyphs fill rows 8 to 11, and the strike's last
    // two rows must not show. A starts at x 1; B starts at 1 + 4 plus its offset 1, which is 6.
    const std::vector<std::string> expect = {
        "................", "................", "................", "................",
        "................", "................", "................", "................",
        ".#....##........", "..#.............", "...#..##........", ".###............"};
    for (int depth : {8, 16, 24, 32}) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(drawn(depth, f.font, 11), expect);
    }
}

TEST(QZNFNTFont, ClipRegionSkipsGlyphsOutsideIt) {
    Font f(fixtures::writeNfnt(fixtures::sampleNfnt()));
    QZMemCanvas c(40, 10, 8, 0);
    c.setFont(&f.font);
    c.setTextColor(QZColor(249));
    // The first A advances 6, so it ends where the region ends and the second begins right outside
    // it.
    QZRegion clip(QZRect(0, 0, 6, 10));
    c.setClipRegion(&clip);
    c.drawText(0, 7, "AA");
    void* pixels = nullptr;
    std::int32_t pitch = 0;
    ASSERT_TRUE(c.lock(pixels, pitch));
    const auto* p = static_cast<const std::uint8_t*>(pixels);
    int first = 0;
    int second = 0;
    for (int y = 0; y < 10; ++y) {
        // Ink is counted apart on both sides of x 6. The first count must not be 0, or a canvas
        // that drew nothing would pass as well.
        for (int x = 0; x < 40; ++x) {
            (x < 6 ? first : second) += p[y * pitch + x] == 249;
        }
    }
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, 0);
}

} // namespace
