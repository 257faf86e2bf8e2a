// Bitmap fonts drawn from an installed TrueType face by fontconfig and FreeType.
#include "facefont.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace fixtures {
namespace {

// The characters of the bytes 0x80 to 0x9F of Windows-1252; 0 where the code page has none.
constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The character of a byte, 0 for a control or an unassigned code.
char32_t characterOf(int byte) {
    // Outside 0x80 to 0x9F the code page agrees with Unicode, so the byte itself is the character.
    if (byte < 0x20 || byte == 0x7F)
        return 0;
    if (byte >= 0x80 && byte < 0xA0)
        return kHigh[byte - 0x80];
    return static_cast<char32_t>(byte);
}

// The byte of a character, -1 when the code page has none.
int byteOf(char32_t c) {
    // Unlike characterOf, this lets control characters through, so a line break in a text survives
    // conversion. Characters from 0x80 to 0x9F fall to the table search, find no match and give
    // -1. U+2019 is found at index 18 and gives 0x92.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == c)
            return 0x80 + i;
    return -1;
}

struct LibraryDeleter {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FaceDeleter {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};
struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// Cuts the pattern at its first colon: "DejaVu Sans:bold" gives "DejaVu Sans". Without a colon,
// find returns npos and the whole string is kept.
std::string familyOf(const std::string& pattern) {
    return pattern.substr(0, pattern.find(':'));
}

// One glyph as FreeType draws it: its image rows and where they stand.
struct Drawn {
    // Stays false for a code without a glyph. A space is present too, but with an empty image, so
    // it keeps its advance.
    bool present = false;
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<std::string> image;
};

} // namespace

bool findFace(const std::string& pattern, std::string& path, std::string& error) {
    // The static runs the start-up once per process, and a failed start is remembered as well, so
    // later calls fail without trying again.
    static const bool up = [] {
        const bool ok = FcInit() == FcTrue;
        if (ok)
            std::atexit([] { FcFini(); }); // gives fontconfig's caches back
        return ok;
    }();
    if (!up) {
        error = "fontconfig does not start";
        return false;
    }
    Pattern want(FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str())));
    if (!want) {
        error = "not a fontconfig pattern: " + pattern;
        return false;
    }
    // An outline face is asked for because drawFace needs to set whatever pixel size it is given.
    FcPatternAddBool(want.get(), FC_SCALABLE, FcTrue);
    // fontconfig expects both substitutions to be made before FcFontMatch, which otherwise may not
    // match correctly.
    FcConfigSubstitute(nullptr, want.get(), FcMatchPattern);
    FcDefaultSubstitute(want.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, want.get(), &result));
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    const std::string wanted = familyOf(pattern);
    bool sameFamily = false;
    // FcFontMatch returns the nearest face even when the family is absent, so the names have to be
    // compared. A face can carry several family names and one equal name is enough, but the
    // comparison is exact: "dejavu sans" does not match "DejaVu Sans".
    for (int i = 0;
         match && FcPatternGetString(match.get(), FC_FAMILY, i, &family) == FcResultMatch; ++i)
        sameFamily = sameFamily || wanted == reinterpret_cast<const char*>(family);
    if (!match || !sameFamily ||
        FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
        error = "the face \"" + wanted + "\" is not installed";
        return false;
    }
    // The file string belongs to match, so it is copied before match is destroyed on return.
    path = reinterpret_cast<const char*>(file);
    return true;
}

// Works in two passes: the first renders each glyph and finds the common ascent, descent and kern,
// the second places the glyphs in strikes of that shared height. font is assigned only at the end,
// so a failure leaves it as it was.
bool drawFace(const std::string& path, int pixels, NfntFont& font, std::string& error) {
    if (pixels < 4 || pixels > 96) {
        error = "a size of 4 to 96 pixels";
        return false;
    }
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw) != 0) {
        error = "FreeType does not start";
        return false;
    }
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(raw);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(raw, path.c_str(), 0, &rawFace) != 0) {
        error = "FreeType cannot read " + path;
        return false;
    }
    // Declared after library so that it is destroyed first. FT_Done_FreeType also frees the
    // library's faces, and the reverse order would release this one twice.
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face(rawFace);
    if (FT_Set_Pixel_Sizes(rawFace, 0, static_cast<FT_UInt>(pixels)) != 0) {
        error = "the face has no size of " + std::to_string(pixels) + " pixels";
        return false;
    }
    std::vector<Drawn> drawn(256);
    // FreeType metrics are in 1/64 pixel. Adding 63 before the shift rounds up: 12.25 pixels is
    // 784, and (784 + 63) >> 6 gives 13. The descender is negative below the baseline, hence the
    // minus sign on the next line.
    int ascent = static_cast<int>((rawFace->size->metrics.ascender + 63) >> 6);
    int descent = static_cast<int>((-rawFace->size->metrics.descender + 63) >> 6);
    int kern = 0;
    for (int b = 0; b < 256; ++b) {
        const char32_t c = characterOf(b);
        // Glyph index 0 is the face's missing-glyph picture; skipping it leaves the code without a
        // glyph instead of drawing a box.
        if (c == 0 || FT_Get_Char_Index(rawFace, c) == 0)
            continue;
        if (FT_Load_Char(rawFace, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            continue;
        const FT_GlyphSlot slot = rawFace->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        Drawn& d = drawn[static_cast<std::size_t>(b)];
        d.present = true;
        // Adding 32 rounds to the nearest pixel: 7.5 pixels is 480, which gives 8.
        d.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        d.width = static_cast<int>(bm.width);
        d.rows = static_cast<int>(bm.rows);
        d.left = d.width > 0 ? slot->bitmap_left : 0;
        d.top = slot->bitmap_top;
        for (int y = 0; y < d.rows; ++y) {
            // Rows are stepped by pitch, not width, because FreeType may pad them. pitch is
            // signed, so the product is formed in a signed type.
            const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            std::string line(static_cast<std::size_t>(d.width), '.');
            for (int x = 0; x < d.width; ++x) {
                // One-bit rows hold the leftmost pixel in the high bit. The other branch reads a
                // byte per pixel and counts the upper half of its range as ink.
                const bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO
                                     ? ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0
                                     : row[x] >= 128;
                if (ink)
                    line[static_cast<std::size_t>(x)] = '#';
            }
            d.image.push_back(std::move(line));
        }
        // Some glyphs come with a bitmap but no inked pixel. Clearing their size keeps them from
        // stretching the common metrics below.
        const bool ink = std::any_of(d.image.begin(), d.image.end(), [](const std::string& r) {
            return r.find('#') != std::string::npos;
        });
        if (!ink) { // a blank: only its advance
            d.width = d.rows = d.left = 0;
            d.image.clear();
        }
        if (d.width > 0) {
            // The face's own metrics may be smaller than its glyphs, so they grow to fit: a glyph
            // with top 9 and 12 rows needs a descent of at least 3. kern ends as the leftmost
            // bearing, and is 0 if no glyph reaches left of its origin.
            ascent = std::max(ascent, d.top);
            descent = std::max(descent, d.rows - d.top);
            kern = std::min(kern, d.left);
        }
    }
    NfntFont f;
    f.firstChar = 0;
    f.lastChar = 255;
    f.ascent = ascent;
    f.descent = descent;
    f.kernMax = kern;
    const int height = static_cast<int>((rawFace->size->metrics.height + 63) >> 6);
    // Held at 0 because the enlarged ascent and descent can exceed the face's line height.
    f.leading = std::max(0, height - ascent - descent);
    // Needs a pass of its own, since offsets and row counts depend on metrics that are final only
    // after the last glyph.
    for (int b = 0; b < 256; ++b) {
        const Drawn& d = drawn[static_cast<std::size_t>(b)];
        if (!d.present)
            continue;
        if (d.advance > 254 || d.left - kern > 254) {
            error = "a glyph too wide for a bitmap font";
            return false;
        }
        NfntGlyph g;
        g.advance = d.advance;
        // Measured from kern, so it cannot be negative: with kern -2, a glyph with left -1 gets
        // offset 1.
        g.offset = d.left - kern;
        if (d.width > 0) {
            // Strike rows from the ascent line down; the image stands d.top rows above the
            // baseline.
            for (int y = 0; y < ascent + descent; ++y) {
                // Turns a strike row into an image row: with ascent 12 and top 9, image row 0
                // lands on strike row 3. Rows outside the image are filled with blanks of the same
                // width.
                const int from = y - (ascent - d.top);
                g.rows.push_back(from >= 0 && from < d.rows
                                     ? d.image[static_cast<std::size_t>(from)]
                                     : std::string(static_cast<std::size_t>(d.width), '.'));
            }
        }
        f.glyphs[b] = std::move(g);
    }
    font = std::move(f);
    return true;
}

bool faceFont(const std::string& pattern, int pixels, NfntFont& font, std::string& error) {
    std::string path;
    return findFace(pattern, path, error) && drawFace(path, pixels, font, error);
}

// Converts into a local string, so out stays unchanged when a character is refused.
bool utf8ToCp1252(std::string_view text, std::string& out, std::size_t& badAt) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the number of bytes that follow: 0xE2 gives 2. A
        // continuation byte in this position matches no case and gives -1.
        const int extra = lead < 0x80         ? 0
                          : (lead >> 5) == 6  ? 1
                          : (lead >> 4) == 14 ? 2
                          : (lead >> 3) == 30 ? 3
                                              : -1;
        char32_t c = extra == 0   ? lead
                     : extra == 1 ? lead & 0x1F
                     : extra == 2 ? lead & 0x0F
                                  : lead & 0x07;
        bool ok = extra >= 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + static_cast<std::size_t>(k) >= text.size()) {
                ok = false;
                break;
            }
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            ok = (next & 0xC0) == 0x80;
            // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, which
            // byteOf turns into 0x80.
            c = (c << 6) | (next & 0x3F);
        }
        const int byte = ok ? byteOf(c) : -1;
        if (byte < 0) {
            // i still points at the lead byte, so the offset marks the start of the character even
            // when a later byte is at fault.
            badAt = i;
            return false;
        }
        result.push_back(static_cast<char>(byte));
        i += static_cast<std::size_t>(extra) + 1;
    }
    out = std::move(result);
    return true;
}

} // namespace fixtures
