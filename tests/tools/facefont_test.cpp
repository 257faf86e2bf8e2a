// Bitmap fonts drawn from the installed face DejaVu Sans, and texts written in the Windows-1252
// code page the game reads.
#include <gtest/gtest.h>

#include <string>

#include "facefont.h"
#include "nfntfix.h"

namespace {

using fixtures::NfntFont;

// The ink of a glyph by rows: how many rows hold ink, and the first of them.
void inkRows(const fixtures::NfntGlyph& g, int& rows, int& first) {
    rows = 0;
    first = -1;
    for (std::size_t y = 0; y < g.rows.size(); ++y)
        if (g.rows[y].find('#') != std::string::npos) {
            ++rows;
            if (first < 0)
                first = static_cast<int>(y);
        }
}

TEST(FaceFont, EveryLetterOfPortugueseHasItsGlyph) {
    NfntFont regular, bold;
    std::string error;
    ASSERT_TRUE(fixtures::faceFont("DejaVu Sans", 16, regular, error)) << error;
    ASSERT_TRUE(fixtures::faceFont("DejaVu Sans:bold", 16, bold, error)) << error;
    EXPECT_EQ(regular.firstChar, 0); // the game indexes the tables by the code itself
    EXPECT_EQ(regular.lastChar, 255);
    std::string letters;
    std::size_t bad = 0;
    ASSERT_TRUE(fixtures::utf8ToCp1252("ãáàâçéêíóôõúÃÁÀÂÇÉÊÍÓÔÕÚºª", letters, bad));
    for (const char c : letters) {
        const int code = static_cast<unsigned char>(c);
        ASSERT_EQ(regular.glyphs.count(code), 1u) << code;
        int rows = 0, first = 0;
        inkRows(regular.glyphs.at(code), rows, first);
        EXPECT_GT(rows, 0) << code;
        EXPECT_GT(regular.glyphs.at(code).advance, 0) << code;
    }
    // An accent stands above its letter, and every glyph within the font's rows.
    int aRows = 0, aFirst = 0, accentRows = 0, accentFirst = 0;
    inkRows(regular.glyphs.at('a'), aRows, aFirst);
    inkRows(regular.glyphs.at(0xE3), accentRows, accentFirst);
    EXPECT_LT(accentFirst, aFirst);
    for (const auto& [code, g] : regular.glyphs)
        for (const std::string& row : g.rows)
            EXPECT_EQ(row.size(), g.rows.front().size()) << code;
    // Controls and the code page's unassigned codes have none; the space only its advance.
    EXPECT_EQ(regular.glyphs.count(0x01), 0u);
    EXPECT_EQ(regular.glyphs.count(0x81), 0u);
    EXPECT_TRUE(regular.glyphs.at(' ').rows.empty());
    EXPECT_GT(regular.glyphs.at(' ').advance, 0);
    // Bold is wider; both make a resource of the code page's 256 codes.
    int wide = 0, narrow = 0;
    for (const char c : std::string("Série")) {
        narrow += regular.glyphs.at(static_cast<unsigned char>(c)).advance;
        wide += bold.glyphs.at(static_cast<unsigned char>(c)).advance;
    }
    EXPECT_GT(wide, narrow);
    const fixtures::Bytes bytes = fixtures::writeNfnt(regular);
    EXPECT_EQ(fixtures::getField(bytes, fixtures::kNfntLastChar, false), 255);
}

TEST(FaceFont, AFaceThatIsNotInstalledIsRefusedNotReplaced) {
    NfntFont f;
    std::string error;
    EXPECT_FALSE(fixtures::faceFont("No Such Face Here", 16, f, error));
    EXPECT_NE(error.find("No Such Face Here"), std::string::npos) << error;
    EXPECT_FALSE(fixtures::faceFont("DejaVu Sans", 2, f, error)) << "a size below 4 pixels";
}

TEST(FaceFont, Utf8IsWrittenInWindows1252) {
    struct Case {
        const char* utf8;
        const char* cp1252; // nullptr: refused
        std::size_t badAt;
    };
    const Case cases[] = {
        {"Série 4ª", "S\xE9rie 4\xAA", 0},
        {"€ — “ok”", "\x80 \x97 \x93ok\x94", 0},
        {"plain", "plain", 0},
        {"ab日", nullptr, 2},      // no such character in the code page
        {"a\xC3", nullptr, 1},     // cut short
        {"a\xE2\x82", nullptr, 1}, // cut short
        {"\x80", nullptr, 0},      // not UTF-8
        {"\xC3\x28", nullptr, 0},  // a lead byte without its follower
    };
    for (const Case& c : cases) {
        std::string out;
        std::size_t bad = 99;
        const bool ok = fixtures::utf8ToCp1252(c.utf8, out, bad);
        EXPECT_EQ(ok, c.cp1252 != nullptr) << c.utf8;
        if (ok)
            EXPECT_EQ(out, c.cp1252) << c.utf8;
        else
            EXPECT_EQ(bad, c.badAt) << c.utf8;
    }
}

} // namespace
