// Fonts through fontconfig and FreeType: metrics, extents, monochrome ink, families.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "win/gdi.h"

using namespace win;

namespace {

// A top-down 8-bit DIB section selected into its own memory DC. Its colour table is a grey ramp,
// so a stored byte equals the grey level drawn: text in RGB(77, 77, 77) reads back as 77.
struct Canvas8 {
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    BYTE* bits;
    int w, h, pitch;
    Canvas8(int width, int height) : w(width), h(height) {
        std::vector<BYTE> info(40 + 256 * 4);
        auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
        // The negative height puts row 0 first in memory, which at() relies on when it multiplies
        // y by the pitch.
        bi->bmiHeader = BITMAPINFOHEADER{40, width, -height, 1, 8, 0, 0, 0, 0, 256, 0};
        auto* t = reinterpret_cast<RGBQUAD*>(info.data() + 40);
        for (int i = 0; i < 256; ++i) {
            t[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        }
        void* p = nullptr;
        bmp = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<BYTE*>(p);
        // DIB rows are padded to a multiple of four bytes: a width of 5 would give a pitch of 8.
        pitch = (width + 3) & ~3;
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bmp);
    }
    ~Canvas8() {
        // The bitmap must leave the DC before it is deleted, because DeleteObject refuses a bitmap
        // that is still selected.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
    BYTE at(int x, int y) const { return bits[y * pitch + x]; }
    // Bounding box of the pixels that are not 0.
    RECT ink() const {
        // Starts inside out so that the first inked pixel sets all four sides. Right and bottom
        // are exclusive. A blank canvas returns left = w and right = 0, so a test of left < right
        // fails on it.
        RECT r{w, h, 0, 0};
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (at(x, y) != 0) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
            }
        }
        return r;
    }
};

// The size is negated because a negative height asks CreateFontA for the em height, while a
// positive one would ask for the cell height. The caller owns the font and has to deselect it
// before deleting it.
HFONT font(int size, int weight = 0, bool italic = false, bool underline = false,
           const char* face = "DejaVu Sans") {
    return CreateFontA(-size, 0, 0, 0, weight, italic, underline, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                       face);
}

TEST(GdiFont, MetricsFollowTheCharacterHeight) {
    Canvas8 c(4, 4);
    // The sizes below run upwards, so a cell no taller than the one before means the requested
    // height was ignored.
    int lastHeight = 0;
    for (int size : {10, 16, 24, 40}) {
        HFONT f = font(size);
        ASSERT_NE(f, nullptr);
        HGDIOBJ old = SelectObject(c.dc, f);
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        // The em is the requested height; the cell adds the internal leading.
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, size);
        EXPECT_GT(tm.tmHeight, lastHeight);
        lastHeight = tm.tmHeight;
        SelectObject(c.dc, old);
        DeleteObject(f);
    }
}

TEST(GdiFont, ExtentsAbcWidthsAndInkAgree) {
    Canvas8 c(200, 60);
    HFONT f = font(20);
    HGDIOBJ old = SelectObject(c.dc, f);
    // Lengths are counted in bytes. The split after "Ol" falls just before the accented letter, so
    // the bytes of that letter stay together in the second part.
    const char* text = "Olá, Brivalos!";
    SIZE ext{};
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, text, int(std::strlen(text)), &ext));
    SIZE a{};
    SIZE b{};
    GetTextExtentPoint32A(c.dc, "Ol", 2, &a);
    GetTextExtentPoint32A(c.dc, text + 2, int(std::strlen(text)) - 2, &b);
    // Holds only if advances simply add up, with no kerning or rounding across the split.
    EXPECT_EQ(ext.cx, a.cx + b.cx);
    ABC abc[256];
    ASSERT_TRUE(GetCharABCWidthsA(c.dc, 0, 255, abc));
    int sum = 0;
    for (const char* p = text; *p; ++p) {
        // Plain char may be signed, so without the cast a byte above 127 would index in front of
        // the table.
        const ABC& w = abc[static_cast<BYTE>(*p)];
        // abcB is unsigned while abcA and abcC can be negative; the cast keeps the sum signed.
        sum += w.abcA + int(w.abcB) + w.abcC;
    }
    EXPECT_EQ(sum, ext.cx);
    EXPECT_GT(abc['W'].abcB, abc['i'].abcB);

    // With a transparent background the untouched pixels stay 0, so ink() measures glyph pixels
    // alone.
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, RGB(77, 77, 77));
    ASSERT_TRUE(TextOutA(c.dc, 10, 5, text, int(std::strlen(text))));
    TEXTMETRICA tm{};
    GetTextMetricsA(c.dc, &tm);
    const RECT ink = c.ink();
    // The black box of the first glyph starts abcA pixels from the drawing origin at x = 10.
    EXPECT_GE(ink.left, 10 + abc['O'].abcA);
    EXPECT_LE(ink.right, 10 + ext.cx);
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.bottom, 5 + tm.tmHeight);
    // Monochrome: the text colour or untouched, nothing in between.
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            ASSERT_TRUE(c.at(x, y) == 0 || c.at(x, y) == 77);
        }
    }
    SelectObject(c.dc, old);
    DeleteObject(f);
}

TEST(GdiFont, OpaqueBackgroundFillsTheCell) {
    Canvas8 c(80, 30);
    HFONT f = font(12);
    HGDIOBJ old = SelectObject(c.dc, f);
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(5, 5, 5));
    SetTextColor(c.dc, RGB(200, 200, 200));
    TextOutA(c.dc, 2, 3, "ab", 2);
    SIZE ext{};
    GetTextExtentPoint32A(c.dc, "ab", 2, &ext);
    EXPECT_EQ(c.at(2, 3), 5);
    // The cell is half open: from (2, 3) its last pixel is one short of the extent in both
    // directions, and the column at 2 + cx keeps its 0.
    EXPECT_EQ(c.at(2 + ext.cx - 1, 3 + ext.cy - 1), 5);
    EXPECT_EQ(c.at(2 + ext.cx, 3), 0);
    SelectObject(c.dc, old);
    DeleteObject(f);
}

TEST(GdiFont, StylesChangeTheGlyphs) {
    struct Case {
        int weight;
        bool italic, underline;
    };
    std::vector<std::vector<BYTE>> pictures;
    for (const Case& s : {Case{0, false, false}, Case{FW_BOLD, false, false}, Case{0, true, false},
                          Case{0, false, true}}) {
        Canvas8 c(60, 30);
        HFONT f = font(16, s.weight, s.italic, s.underline);
        HGDIOBJ old = SelectObject(c.dc, f);
        SetBkMode(c.dc, TRANSPARENT);
        SetTextColor(c.dc, RGB(255, 255, 255));
        TextOutA(c.dc, 2, 2, "Hil", 3);
        // Copies the pixels out because the canvas, and the bitmap memory with it, goes away at
        // the end of this pass.
        pictures.emplace_back(c.bits, c.bits + c.pitch * c.h);
        SelectObject(c.dc, old);
        DeleteObject(f);
    }
    // Picture 0 is the plain style, the reference for the three others.
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        EXPECT_NE(pictures[i], pictures[0]) << i;
    }
}

TEST(GdiFont, Windows1252BytesDrawTheirCharacters) {
    Canvas8 c(40, 30);
    HFONT f = font(16);
    HGDIOBJ old = SelectObject(c.dc, f);
    ABC abc[256];
    GetCharABCWidthsA(c.dc, 0, 255, abc);
    EXPECT_GT(abc[0x80].abcB, 0u); // the euro sign
    EXPECT_GT(abc[0xE7].abcB, 0u); // c cedilla
    SelectObject(c.dc, old);
    DeleteObject(f);
}

// Enumeration callback: data carries the address of the caller's vector. The face name is copied
// into a string, so it outlives the call, and the answer 1 asks for the next family.
int collect(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM data) {
    auto* out = reinterpret_cast<std::vector<std::pair<std::string, DWORD>>*>(data);
    out->emplace_back(lf->lfFaceName, type);
    return 1;
}

TEST(GdiFont, FamiliesAreEnumeratedByTheirExactNames) {
    std::vector<std::pair<std::string, DWORD>> all;
    EnumFontFamiliesA(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&all));
    bool dejavu = false;
    for (const auto& [name, type] : all) {
        // A name folded to lower case for matching must not leak out to the callback.
        EXPECT_NE(name, "dejavu sans");
        if (name == "DejaVu Sans") {
            dejavu = true;
            EXPECT_EQ(type, TRUETYPE_FONTTYPE);
        }
    }
    EXPECT_TRUE(dejavu);
    std::vector<std::pair<std::string, DWORD>> none;
    EnumFontFamiliesA(nullptr, "No Such Face 123", collect, reinterpret_cast<LPARAM>(&none));
    EXPECT_TRUE(none.empty());
    // A callback answering 0 stops the enumeration.
    int calls = 0;
    EnumFontFamiliesA(
        nullptr, nullptr,
        [](const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM d) {
            ++*reinterpret_cast<int*>(d);
            return 0;
        },
        reinterpret_cast<LPARAM>(&calls));
    EXPECT_EQ(calls, 1);
}

TEST(GdiFont, StockSystemFontIsLegible) {
    Canvas8 c(100, 30);
    HGDIOBJ sys = GetStockObject(SYSTEM_FONT);
    ASSERT_NE(sys, nullptr);
    // The refused delete must leave the stock font usable, which the selection and the metrics
    // below depend on.
    EXPECT_FALSE(DeleteObject(sys));
    SelectObject(c.dc, sys);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
    // The cell is the nearest the face allows without passing the set height.
    EXPECT_LE(tm.tmHeight, kSystemFontHeight);
    EXPECT_GE(tm.tmHeight, kSystemFontHeight - 2);
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, RGB(255, 255, 255));
    TextOutA(c.dc, 0, 0, "System", 6);
    const RECT ink = c.ink();
    // Fails for a blank picture too, since ink() then gives left = 100 and right = 0.
    EXPECT_LT(ink.left, ink.right);
    EXPECT_LE(ink.bottom, tm.tmHeight);
}

} // namespace
