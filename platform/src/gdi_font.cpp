// Fonts: faces found by fontconfig, rendered by FreeType at the pixel size, monochrome (the
// screen has 256 colours). Texts are Windows-1252 bytes, decoded only to draw.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include "gdi_internal.h"

namespace win {

// Turns Windows-1252 text into pixels and measurements. A font request goes through openFace,
// which has fontconfig pick a file and FreeType size it, and the resulting FontFace keeps the
// metrics in whole pixels. Glyph bitmaps are made one byte value at a time by glyphOf and stay in
// the face's table for later calls. Measuring and drawing read the same cached advances, so an
// extent agrees with where the pen ends up. A device context whose font has no face falls back to
// the stock font, and callers still check for a null face because that one can fail to open too.
struct Glyph {
    bool loaded = false;
    int left = 0;  // from the pen to the first column
    int top = 0;   // from the baseline up to the first row
    int width = 0; // columns
    int rows = 0;
    int pitch = 0;          // bytes per row of bits
    int advance = 0;        // pixels
    std::vector<BYTE> bits; // one bit per pixel, most significant first
};

// Owns the FreeType face and releases it on destruction. The metrics are set once by openFace for
// the final pixel size; a different size needs another FontFace, since the cached glyphs belong to
// this one. The table is indexed by the text byte, not by the code point.
struct FontFace {
    FT_Face face = nullptr;
    bool emboldenSynth = false;
    bool obliqueSynth = false;
    bool underline = false;
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int maxAdvance = 0;
    int underlinePos = 0; // below the baseline
    int underlineThickness = 1;
    Glyph glyphs[256];
    ~FontFace() {
        // The face is still null when FT_New_Face failed, because openFace creates this object
        // before it opens the file.
        if (face != nullptr) {
            FT_Done_Face(face);
        }
    }
};

FontObject::FontObject() : GdiObject(OBJ_FONT) {}
// Defined here, where FontFace is a complete type, so that destroying the face can run its
// destructor.
FontObject::~FontObject() = default;

namespace {

// Code points of the bytes 0x80-0x9F of Windows-1252 (0 where the code page has none).
constexpr unsigned short kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

unsigned codePoint(BYTE b) {
    // Outside this range the byte equals its code point. Byte 0x80 gives 0x20AC, 0x41 gives
    // itself, and 0x81 gives 0, which glyphOf turns into a blank glyph.
    if (b >= 0x80 && b < 0xA0) {
        return kCp1252High[b - 0x80];
    }
    return b;
}

FT_Library library() {
    // One library serves all faces and is not shut down, so a face may be released at any time up
    // to the end of the process. If FreeType fails to start, the pointer stays null and openFace
    // gives up.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

bool ensureFontconfig() {
    // Runs once; a failed start is remembered as well and not tried again.
    static bool ok = [] {
        const bool up = FcInit() == FcTrue;
        if (up) {
            std::atexit([] { FcFini(); }); // gives fontconfig's caches back
        }
        return up;
    }();
    return ok;
}

// Rounds a 26.6 fixed-point value (64 units per pixel) up to whole pixels: 64 gives 1, 65 gives 2.
int ceil26(FT_Pos v) {
    return static_cast<int>((v + 63) >> 6);
}

// Ascent and descent of the cell at the face's size: the font's Windows metrics, which cover
// every glyph, or the horizontal header's.
void cellMetrics(FT_Face ft, int& ascent, int& descent) {
    const auto* os2 =
        FT_IS_SFNT(ft) ? static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)) : nullptr;
    const long upem = ft->units_per_EM;
    const long ppem = ft->size->metrics.y_ppem;
    // FreeType marks a missing OS/2 table with version 0xFFFF. Metrics that are both zero would
    // give a cell of no height, so they also lead to the fallback.
    if (os2 != nullptr && os2->version != 0xFFFF && upem > 0 &&
        os2->usWinAscent + os2->usWinDescent > 0) {
        // Division rounded up, so that no part of a glyph falls outside the cell drawGlyphs clips
        // to. With 1854 units of 2048 per em at 16 pixels: (29664 + 2047) / 2048 = 15, where plain
        // division would give 14.
        ascent = static_cast<int>((os2->usWinAscent * ppem + upem - 1) / upem);
        descent = static_cast<int>((os2->usWinDescent * ppem + upem - 1) / upem);
        return;
    }
    ascent = ceil26(ft->size->metrics.ascender);
    // FreeType's descender is negative below the baseline, while the cell wants a positive depth.
    descent = ceil26(-ft->size->metrics.descender);
}

// Opens the face fontconfig matches for the request and sizes it.
std::unique_ptr<FontFace> openFace(const LOGFONTA& lf) {
    if (!ensureFontconfig() || library() == nullptr) {
        return nullptr;
    }
    FcPattern* pat = FcPatternCreate();
    // One byte longer than the name field and zeroed, so the copy is terminated even when the name
    // fills the field.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
    // With an empty name no family is asked for, and the configuration's defaults decide.
    if (face[0] != '\0') {
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
    }
    // Requests are reduced to two weights: 600 and above is bold, anything lower, including 0, is
    // regular.
    const bool bold = lf.lfWeight >= 600;
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Both substitutions have to come before FcFontMatch, which expects a pattern with the
    // configuration's rules and the defaults already filled in.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (match == nullptr) {
        return nullptr;
    }
    FcChar8* file = nullptr;
    int index = 0;
    FcPatternGetString(match, FC_FILE, 0, &file);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    auto f = std::make_unique<FontFace>();
    // The file name points into the match, so the match is destroyed only after FreeType has
    // opened the file, on the failing path too.
    if (file == nullptr ||
        FT_New_Face(library(), reinterpret_cast<const char*>(file), index, &f->face) != 0) {
        FcPatternDestroy(match);
        return nullptr;
    }
    FcPatternDestroy(match);
    // The match's own weight and slant may already be rewritten by fontconfig's
    // synthetic-style rules, so ask the face itself whether it is bold or italic.
    f->emboldenSynth = bold && (f->face->style_flags & FT_STYLE_FLAG_BOLD) == 0;
    f->obliqueSynth = lf.lfItalic && (f->face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
    f->underline = lf.lfUnderline != 0;

    FT_Face ft = f->face;
    // In font units; the descender is negative, so subtracting it adds the depth below the
    // baseline.
    const int span = ft->ascender - ft->descender;
    // A height of 0 keeps this default, and so does a positive height on a face that cannot be
    // scaled.
    int pixels = kSystemFontHeight;
    if (lf.lfHeight < 0) {
        pixels = -lf.lfHeight; // character height: the em
    } else if (lf.lfHeight > 0 && span > 0 && FT_IS_SCALABLE(ft)) {
        // cell height: ascent + descent
        pixels = static_cast<int>(std::lround(double(lf.lfHeight) * ft->units_per_EM / span));
    }
    // Keeps the size at one pixel or more, whatever height was asked, and bounds the memory a
    // glyph can take.
    pixels = std::clamp(pixels, 1, 1024);
    if (FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(pixels)) != 0) {
        return nullptr;
    }
    // A cell height is a limit: rounding may not make the cell taller than asked.
    cellMetrics(ft, f->ascent, f->descent);
    // The first estimate uses the face's own ascender and descender, but the cell may come from
    // the Windows metrics, rounded up. With 2048 units per em, a span of 2355 and Windows metrics
    // of 1854 and 434, a height of 18 starts at 16 pixels, giving 15 + 4 = 19, then drops to 15,
    // giving 14 + 4 = 18. Negative heights skip this, since they set the em and not the cell.
    while (lf.lfHeight > 0 && pixels > 1 && f->ascent + f->descent > lf.lfHeight) {
        --pixels;
        FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(pixels));
        cellMetrics(ft, f->ascent, f->descent);
    }
    // Read after the loop, so that these values belong to the final size.
    const FT_Size_Metrics& m = ft->size->metrics;
    // The part of the cell beyond the em: a cell of 18 at 15 pixels leaves 3. It is held at zero
    // when the em is taller than the cell.
    f->internalLeading = std::max(0, f->ascent + f->descent - pixels);
    f->externalLeading = std::max(0, ceil26(m.height) - (f->ascent + f->descent));
    f->maxAdvance = ceil26(m.max_advance);
    if (FT_IS_SCALABLE(ft)) {
        // FreeType gives the position in font units, negative below the baseline, hence the sign
        // change. The minimum of 1 keeps the line under the baseline, and the one below keeps it
        // visible at small sizes. Faces that cannot be scaled keep the defaults of the struct.
        f->underlinePos = std::max(1, static_cast<int>(std::lround(-double(ft->underline_position) *
                                                                   pixels / ft->units_per_EM)));
        f->underlineThickness =
            std::max(1, static_cast<int>(std::lround(double(ft->underline_thickness) * pixels /
                                                     ft->units_per_EM)));
    }
    return f;
}

// Returns the cached glyph for a byte, rendering it on first use. The reference stays good as long
// as the face does, since the table has a fixed size.
const Glyph& glyphOf(FontFace& f, BYTE b) {
    Glyph& g = f.glyphs[b];
    if (g.loaded) {
        return g;
    }
    // Set before the attempt, so a byte that cannot be loaded is tried once and then stays blank
    // with an advance of 0.
    g.loaded = true;
    const unsigned cp = codePoint(b);
    if (cp == 0 || FT_Load_Char(f.face, cp, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) {
        return g;
    }
    FT_GlyphSlot slot = f.face->glyph;
    // Both synthetic styles work on the slot as loaded, so they come before rendering.
    if (f.obliqueSynth) {
        FT_GlyphSlot_Oblique(slot);
    }
    if (f.emboldenSynth) {
        FT_GlyphSlot_Embolden(slot);
    }
    // Rounded to the nearest pixel: 480 is 7.5 pixels and gives 8. Read after emboldening, which
    // widens the advance, and before rendering, so that a glyph whose rendering fails still moves
    // the pen.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) {
        return g;
    }
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    // Rows are packed to whole bytes: 10 columns take 2 bytes.
    g.pitch = (g.width + 7) / 8;
    // The bits are copied out because FreeType reuses the slot for the next character.
    g.bits.assign(static_cast<std::size_t>(g.pitch) * g.rows, 0);
    for (int y = 0; y < g.rows; ++y) {
        // FreeType's rows may be padded, so the source steps by its own pitch and the copy by
        // g.pitch.
        const BYTE* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            std::memcpy(g.bits.data() + static_cast<std::size_t>(y) * g.pitch, src, g.pitch);
        } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            for (int x = 0; x < g.width; ++x) {
                // Grey pixels at half coverage or more become ink. Column 10 sets mask 0x20 in
                // byte 1, the same bit order as the monochrome rows.
                if (src[x] >= 128) {
                    g.bits[static_cast<std::size_t>(y) * g.pitch + x / 8] |= BYTE(0x80 >> (x & 7));
                }
            }
        }
    }
    return g;
}

// The stock font with its face, opened at its first use: finding it starts fontconfig, which
// every device context would otherwise pay for at its making.
FontObject* stockSystemFontWithFace() {
    FontObject* f = stockSystemFont();
    // Threads that meet here at the first use wait for a single opening. A failed opening is not
    // repeated, so the face can still be null afterwards.
    static std::once_flag once;
    std::call_once(once, [f] { f->face = openFace(f->log); });
    return f;
}

// The result is not null, but its face may be, so callers test the face before using it.
FontObject* fontOf(HDC dc) {
    FontObject* f = isLiveDC(dc) ? dc->font() : nullptr;
    if (f == nullptr || f->face == nullptr) {
        f = stockSystemFontWithFace();
    }
    return f;
}

// Adds up the same advances drawGlyphs uses when it gets no dx array.
int textWidth(FontFace& f, const char* text, int count) {
    int w = 0;
    for (int i = 0; i < count; ++i) {
        w += glyphOf(f, static_cast<BYTE>(text[i])).advance;
    }
    return w;
}

// Draws the glyphs with the top of the cell at (x, y), logical coordinates.
void drawGlyphs(HDC dc, Target& t, FontFace& f, int x, int y, const char* text, int count,
                const INT* dx, const RECT* clip) {
    const DWORD pixel = colorToPixel(dc, t.surface, dc->textColor);
    // A copy, so that the narrowing below leaves the caller's target as it was.
    Region area = t.area;
    // Ink stays inside the cell, so that the text's bounds hold everything it draws.
    const int cellTop = y + t.origin.y;
    // Only top and bottom are limited; a slanted or overhanging glyph may reach past the text's
    // left and right ends.
    area.intersect(
        Region(-Region::kMaxCoord, cellTop, Region::kMaxCoord, cellTop + f.ascent + f.descent));
    if (clip != nullptr) {
        area.intersect(Region(clip->left + t.origin.x, clip->top + t.origin.y,
                              clip->right + t.origin.x, clip->bottom + t.origin.y));
    }
    const int baseline = y + f.ascent + t.origin.y;
    int penX = x + t.origin.x;
    const int startX = penX;
    for (int i = 0; i < count; ++i) {
        const Glyph& g = glyphOf(f, static_cast<BYTE>(text[i]));
        if (g.width > 0 && g.rows > 0) {
            // The glyph's top counts upwards from the baseline, so it is subtracted: baseline 20,
            // top 9 and 11 rows cover rows 11 to 21.
            const RECT box{penX + g.left, baseline - g.top, penX + g.left + g.width,
                           baseline - g.top + g.rows};
            for (const RECT& a : area.rects()) {
                const RECT p = intersect(a, box);
                if (isEmpty(p)) {
                    continue;
                }
                for (LONG py = p.top; py < p.bottom; ++py) {
                    // Counted from the unclipped box, since the visible part may begin further
                    // down in the glyph.
                    const BYTE* row =
                        g.bits.data() + static_cast<std::size_t>(py - box.top) * g.pitch;
                    for (LONG px = p.left; px < p.right; ++px) {
                        const int col = static_cast<int>(px - box.left);
                        if ((row[col >> 3] >> (7 - (col & 7))) & 1) {
                            writePixel(t.surface, static_cast<int>(px), static_cast<int>(py),
                                       pixel);
                        }
                    }
                }
                touch(t.surface, p);
            }
        }
        // A given dx replaces the advance entirely. Blank glyphs move the pen as well, as this
        // stands outside the ink test.
        penX += dx != nullptr ? dx[i] : g.advance;
    }
    // One band from the first pen position to the last, so spaces are underlined too. It uses the
    // same narrowed area as the glyphs, so it cannot leave the cell or the clip rectangle.
    if (f.underline && penX > startX) {
        const RECT line{startX, baseline + f.underlinePos, penX,
                        baseline + f.underlinePos + f.underlineThickness};
        for (const RECT& a : area.rects()) {
            const RECT p = intersect(a, line);
            if (!isEmpty(p)) {
                fillPixels(t.surface, p, pixel, PATCOPY);
                touch(t.surface, p);
            }
        }
    }
}

} // namespace

FontObject* stockSystemFont() {
    static FontObject* f = [] {
        auto* obj = new FontObject;
        // Makes DeleteObject refuse this object, which all device contexts may share.
        obj->stock = true;
        obj->log.lfHeight = kSystemFontHeight;
        obj->log.lfWeight = FW_BOLD;
        std::strncpy(obj->log.lfFaceName, kSystemFontFace, LF_FACESIZE - 1);
        return obj; // its face comes with its first use (fontOf)
    }();
    return f;
}

// The face is opened at once, so a request that cannot be met returns null here and not at the
// first drawing.
HFONT CreateFontA(int height, int width, int, int, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD, DWORD, DWORD, DWORD, LPCSTR face) {
    auto* f = new FontObject;
    f->log.lfHeight = height;
    f->log.lfWidth = width;
    f->log.lfWeight = weight;
    // Reduced to 0 or 1 before it goes into a byte field; a plain cast would turn a true value
    // such as 256 into 0.
    f->log.lfItalic = italic ? 1 : 0;
    f->log.lfUnderline = underline ? 1 : 0;
    f->log.lfStrikeOut = strikeOut ? 1 : 0;
    f->log.lfCharSet = static_cast<BYTE>(charSet);
    if (face != nullptr) {
        std::strncpy(f->log.lfFaceName, face, LF_FACESIZE - 1);
    }
    f->face = openFace(f->log);
    if (f->face == nullptr) {
        delete f;
        return nullptr;
    }
    return f;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* tm) {
    if (!isLiveDC(dc) || tm == nullptr) {
        return FALSE;
    }
    FontObject* obj = fontOf(dc);
    if (obj->face == nullptr) {
        return FALSE;
    }
    FontFace& f = *obj->face;
    *tm = TEXTMETRICA{};
    tm->tmAscent = f.ascent;
    tm->tmDescent = f.descent;
    tm->tmHeight = f.ascent + f.descent;
    tm->tmInternalLeading = f.internalLeading;
    tm->tmExternalLeading = f.externalLeading;
    // The advance of 'x' stands for the average width.
    tm->tmAveCharWidth = glyphOf(f, 'x').advance;
    tm->tmMaxCharWidth = f.maxAdvance;
    tm->tmWeight = obj->log.lfWeight == 0 ? FW_NORMAL : obj->log.lfWeight;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    // Style fields repeat the request, so a slant made synthetically is reported as italic too.
    tm->tmItalic = obj->log.lfItalic;
    tm->tmUnderlined = obj->log.lfUnderline;
    tm->tmCharSet = obj->log.lfCharSet;
    tm->tmPitchAndFamily = 0x06; // variable pitch, TrueType
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size) {
    // Null text is accepted with a count of 0; the width is then 0 and the height still that of
    // the cell.
    if (!isLiveDC(dc) || size == nullptr || count < 0 || (text == nullptr && count > 0)) {
        return FALSE;
    }
    FontObject* obj = fontOf(dc);
    if (obj->face == nullptr) {
        return FALSE;
    }
    size->cx = textWidth(*obj->face, text, count);
    size->cy = obj->face->ascent + obj->face->descent;
    return TRUE;
}

BOOL GetTextExtentPointA(HDC dc, LPCSTR text, int count, SIZE* size) {
    return GetTextExtentPoint32A(dc, text, count, size);
}

BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC* abc) {
    // The limit of 255 matches the glyph table. The caller's array needs last - first + 1 entries.
    if (!isLiveDC(dc) || abc == nullptr || first > last || last > 255) {
        return FALSE;
    }
    FontObject* obj = fontOf(dc);
    if (obj->face == nullptr) {
        return FALSE;
    }
    for (UINT c = first; c <= last; ++c) {
        const Glyph& g = glyphOf(*obj->face, static_cast<BYTE>(c));
        ABC& out = abc[c - first];
        // The three widths add up to the advance. Left 1, width 8 and advance 8 give C = -1, an
        // overhang to the right. A glyph without ink has A and B of 0 and its whole advance in C.
        out.abcA = g.width > 0 ? g.left : 0;
        out.abcB = static_cast<UINT>(g.width);
        out.abcC = g.advance - out.abcA - g.width;
    }
    return TRUE;
}

// Paints the background first and the glyphs over it; the other order would wipe out the text.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* dx) {
    Target t;
    if (!dcTarget(dc, t) || (text == nullptr && count > 0)) {
        return FALSE;
    }
    FontObject* obj = fontOf(dc);
    if (obj->face == nullptr) {
        return FALSE;
    }
    FontFace& f = *obj->face;
    // Capped so that the count fits an int and stays positive.
    const int n = static_cast<int>(std::min<UINT>(count, 1u << 20));
    // An opaque rectangle takes the place of the cell background, and is filled even when there is
    // no text.
    if ((options & ETO_OPAQUE) != 0 && rect != nullptr) {
        HBRUSH b = CreateSolidBrush(dc->bkColor);
        FillRect(dc, rect, b);
        DeleteObject(b);
    } else if (dc->bkMode == OPAQUE && n > 0) {
        int w = 0;
        for (int i = 0; i < n; ++i) {
            // Steps as the pen does in drawGlyphs, so the background is as wide as the text's
            // movement.
            w += dx != nullptr ? dx[i] : glyphOf(f, static_cast<BYTE>(text[i])).advance;
        }
        RECT cell{x, y, x + w, y + f.ascent + f.descent};
        HBRUSH b = CreateSolidBrush(dc->bkColor);
        FillRect(dc, &cell, b);
        DeleteObject(b);
    }
    drawGlyphs(dc, t, f, x, y, text, n, dx, (options & ETO_CLIPPED) != 0 ? rect : nullptr);
    return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
    // Checked before the cast, which would turn -1 into a huge unsigned count.
    if (count < 0) {
        return FALSE;
    }
    return ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

// Returns the last value of the callback, 1 when no font led to a call, and 0 when the fonts
// cannot be listed. A callback answering 0 ends the listing.
int EnumFontFamiliesA(HDC, LPCSTR family, FONTENUMPROCA proc, LPARAM data) {
    if (proc == nullptr || !ensureFontconfig()) {
        return 0;
    }
    // An empty pattern matches every font; the object set names the properties to be returned.
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os =
        FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, FC_SCALABLE, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    if (set == nullptr) {
        return 0;
    }
    std::vector<std::string> seen;
    int answer = 1;
    // The answer is tested here as well, because the break below leaves only the inner loop.
    for (int i = 0; i < set->nfont && answer != 0; ++i) {
        FcPattern* p = set->fonts[i];
        FcChar8* format = nullptr;
        FcBool scalable = FcFalse;
        FcPatternGetString(p, FC_FONTFORMAT, 0, &format);
        FcPatternGetBool(p, FC_SCALABLE, 0, &scalable);
        const std::string fmt = format != nullptr ? reinterpret_cast<const char*>(format) : "";
        DWORD type = 0;
        if (scalable && (fmt == "TrueType" || fmt == "CFF")) {
            type = TRUETYPE_FONTTYPE;
        } else if (!scalable) {
            type = RASTER_FONTTYPE;
        }
        FcChar8* name = nullptr;
        // A face can carry several family names, so each is looked at until the index runs out.
        for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &name) == FcResultMatch; ++k) {
            const char* fam = reinterpret_cast<const char*>(name);
            if (family != nullptr && strcasecmp(fam, family) != 0) {
                continue;
            }
            // Without a family, each family once per font type (a family with bitmap faces
            // may have TrueType ones too); with one, each of its faces.
            if (family == nullptr) {
                std::string key = std::to_string(type) + ':' + fam;
                if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
                    continue;
                }
                seen.push_back(std::move(key));
            }
            LOGFONTA lf{};
            std::strncpy(lf.lfFaceName, fam, LF_FACESIZE - 1);
            lf.lfCharSet = DEFAULT_CHARSET;
            int weight = FC_WEIGHT_REGULAR;
            int slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(p, FC_SLANT, 0, &slant);
            lf.lfWeight = weight >= FC_WEIGHT_BOLD ? FW_BOLD : FW_NORMAL;
            lf.lfItalic = slant != FC_SLANT_ROMAN ? 1 : 0;
            // Faces are not opened for a listing, so the size fields stay zero.
            TEXTMETRICA tm{};
            tm.tmWeight = lf.lfWeight;
            tm.tmItalic = lf.lfItalic;
            answer = proc(&lf, &tm, type, data);
            if (answer == 0) {
                break;
            }
        }
    }
    // The family names point into this set, so it has to outlive the loop.
    FcFontSetDestroy(set);
    return answer;
}

int AddFontResourceA(LPCSTR file) {
    if (file == nullptr || !ensureFontconfig()) {
        return 0;
    }
    // An application font: seen by this process only, nothing is installed.
    if (FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file)) != FcTrue) {
        return 0;
    }
    int faces = 0;
    FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);
    if (set != nullptr) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* f = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &f) == FcResultMatch &&
                std::strcmp(reinterpret_cast<const char*>(f), file) == 0) {
                ++faces;
            }
        }
    }
    // The file was added, so at least 1 is reported even when no listed path is spelled exactly
    // like the one given.
    return faces > 0 ? faces : 1;
}

BOOL RemoveFontResourceA(LPCSTR) {
    // Application fonts stay until the process ends.
    return FALSE;
}

} // namespace win
