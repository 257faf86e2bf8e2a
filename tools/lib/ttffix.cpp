// TrueType writer: one table directory and the ten tables of a plain outline face.
#include "ttffix.h"

#include <algorithm>
#include <map>

namespace fixtures {
namespace {

// Builds a TrueType file in memory in which each visible glyph is a plain rectangle. Each table is
// written to a big-endian buffer of its own and stored under its tag; the directory is made last,
// when the lengths are known. Glyphs are sorted by character code first, and the resulting order
// is the glyph numbering that the outline, metrics and character-map tables share. The final step
// sums the whole file and patches the head table, so nothing may change after it.
struct Out {
    Bytes b;
    void u8(unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v) {
        u8(v >> 8);
        u8(v);
    }
    void i16(int v) { u16(static_cast<unsigned>(v) & 0xFFFF); }
    void u32(std::uint32_t v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    }
    void zeros(std::size_t n) { b.insert(b.end(), n, 0); }
    void pad4() {
        while (b.size() % 4 != 0) {
            u8(0);
        }
    }
};

// Sums big-endian 32-bit words modulo 2^32 and takes missing bytes at the end as zeros, so padding
// does not alter the result. The bytes 01 02 03 04 05 give 0x01020304 + 0x05000000 = 0x06020304.
std::uint32_t checksum(const Bytes& t) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < t.size(); i += 4) {
        std::uint32_t w = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            w = (w << 8) | (i + k < t.size() ? t[i + k] : 0);
        }
        sum += w;
    }
    return sum;
}

// The largest power of two not above n, and its exponent.
void binarySearch(unsigned n, unsigned& power, unsigned& exponent) {
    power = 1;
    exponent = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++exponent;
    }
}

// A box with no width or height, or an inverted one, counts as having no outline; such a glyph
// still has an advance.
bool empty(const TtfGlyph& g) {
    return g.right <= g.left || g.top <= g.bottom;
}

} // namespace

TtfFont sampleTtf() {
    TtfFont f;
    f.glyphs.push_back(TtfGlyph{' ', 300, 0, 0, 0, 0});
    for (unsigned c = 'A'; c <= 'Z'; ++c) {
        f.glyphs.push_back(TtfGlyph{c, 600, 100, 0, 500, 700});
    }
    f.glyphs.push_back(TtfGlyph{'a', 600, 100, 0, 500, 700});
    f.glyphs.push_back(TtfGlyph{'z', 600, 100, 0, 500, 700});
    return f;
}

Bytes writeTtf(const TtfFont& font) {
    std::vector<TtfGlyph> glyphs = font.glyphs;
    // Format 4 character maps need rising end codes, so the order matters. The codes should be
    // distinct and below 0xFFFF, which the closing segment uses.
    std::sort(glyphs.begin(), glyphs.end(),
              [](const TtfGlyph& a, const TtfGlyph& b) { return a.code < b.code; });
    // Glyph 0 is the empty missing-character glyph.
    glyphs.insert(glyphs.begin(), TtfGlyph{0xFFFF, font.unitsPerEm / 2, 0, 0, 0, 0});
    const auto count = static_cast<unsigned>(glyphs.size());

    // The bounds start at 0, so the face's box takes in the origin: glyphs spanning 100..500 leave
    // xMin at 0.
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0, maxAdvance = 0;
    for (const TtfGlyph& g : glyphs) {
        maxAdvance = std::max(maxAdvance, g.advance);
        if (!empty(g)) {
            xMin = std::min(xMin, g.left);
            yMin = std::min(yMin, g.bottom);
            xMax = std::max(xMax, g.right);
            yMax = std::max(yMax, g.top);
        }
    }

    std::map<std::string, Bytes> tables;

    Out glyf;
    Out loca;
    for (const TtfGlyph& g : glyphs) {
        // The offset is stored before the empty check, so an empty glyph has the same start as its
        // successor, which is how a zero length is expressed. In the sample font the first four
        // entries are 0, 0, 0 and 36.
        loca.u32(static_cast<std::uint32_t>(glyf.b.size()));
        if (empty(g)) {
            continue;
        }
        glyf.i16(1); // one contour
        glyf.i16(g.left);
        glyf.i16(g.bottom);
        glyf.i16(g.right);
        glyf.i16(g.top);
        glyf.u16(3); // its last point
        glyf.u16(0); // no instructions
        for (int i = 0; i < 4; ++i) {
            // The short-vector and repeat bits are clear, so even a delta of 0 takes two bytes.
            glyf.u8(0x01); // on the curve, 16-bit deltas
        }
        // Clockwise: bottom-left, top-left, top-right, bottom-right.
        const int xs[4] = {g.left, g.left, g.right, g.right};
        const int ys[4] = {g.bottom, g.top, g.top, g.bottom};
        int last = 0;
        // Coordinates are stored as differences from the previous point. A box from 100 to 500
        // across gives 100, 0, 400, 0; one from 0 to 700 upwards gives 0, 700, 0, -700.
        for (int x : xs) {
            glyf.i16(x - last);
            last = x;
        }
        last = 0;
        for (int y : ys) {
            glyf.i16(y - last);
            last = y;
        }
        // A glyph takes 34 bytes, padded to 36.
        glyf.pad4();
    }
    // One entry more than there are glyphs, since a glyph's length is the next offset less its
    // own.
    loca.u32(static_cast<std::uint32_t>(glyf.b.size()));
    tables["glyf"] = glyf.b;
    tables["loca"] = loca.b;

    Out hmtx;
    // Each glyph has a full entry, which is why hhea gives the total glyph count as its number of
    // metrics.
    for (const TtfGlyph& g : glyphs) {
        hmtx.u16(static_cast<unsigned>(g.advance));
        hmtx.i16(empty(g) ? 0 : g.left);
    }
    tables["hmtx"] = hmtx.b;

    Out head;
    head.u32(0x00010000);
    head.u32(0x00010000);
    head.u32(0); // checksum adjustment, set last
    head.u32(0x5F0F3CF5);
    head.u16(0x000B); // baseline at 0, left side bearing at 0, integer sizes
    head.u16(static_cast<unsigned>(font.unitsPerEm));
    head.zeros(16); // created, modified
    head.i16(xMin);
    head.i16(yMin);
    head.i16(xMax);
    head.i16(yMax);
    head.u16(0); // mac style
    head.u16(6); // smallest readable size
    head.i16(2); // direction hint
    // Must agree with the 32-bit entries written to loca.
    head.i16(1); // long offsets
    head.i16(0); // glyph data format
    tables["head"] = head.b;

    Out hhea;
    hhea.u32(0x00010000);
    hhea.i16(font.ascent);
    // The descent is held as a distance below the baseline and negated here; the Windows descent
    // in OS/2 takes it unnegated.
    hhea.i16(-font.descent);
    hhea.i16(0); // line gap
    hhea.u16(static_cast<unsigned>(maxAdvance));
    hhea.i16(0);
    hhea.i16(0);
    hhea.i16(xMax);
    hhea.i16(1); // caret slope rise
    hhea.i16(0);
    hhea.i16(0);
    hhea.zeros(8);
    hhea.i16(0);
    hhea.u16(count);
    tables["hhea"] = hhea.b;

    Out maxp;
    maxp.u32(0x00010000);
    maxp.u16(count);
    maxp.u16(4); // points
    maxp.u16(1); // contours
    maxp.u16(0);
    maxp.u16(0);
    maxp.u16(2); // zones
    maxp.zeros(16);
    tables["maxp"] = maxp.b;

    // Character map: Windows Unicode, format 4, one segment per character.
    Out cmap;
    cmap.u16(0);
    cmap.u16(1);
    cmap.u16(3);
    cmap.u16(1);
    cmap.u32(12);
    // Glyph 0 has no character of its own, so the closing segment takes its place and the count
    // comes out equal to the number of glyphs.
    const unsigned segments = count; // the characters and the closing 0xFFFF
    unsigned power = 0;
    unsigned exponent = 0;
    binarySearch(segments, power, exponent);
    cmap.u16(4);
    // Seven header fields and the padding word make 16 bytes, and each segment has four 16-bit
    // values. 30 segments give 256 bytes.
    cmap.u16(16 + 8 * segments);
    cmap.u16(0);
    cmap.u16(2 * segments);
    cmap.u16(2 * power);
    cmap.u16(exponent);
    cmap.u16(2 * segments - 2 * power);
    for (unsigned i = 1; i < count; ++i) {
        cmap.u16(glyphs[i].code); // end codes
    }
    cmap.u16(0xFFFF);
    cmap.u16(0);
    for (unsigned i = 1; i < count; ++i) {
        cmap.u16(glyphs[i].code); // start codes
    }
    cmap.u16(0xFFFF);
    for (unsigned i = 1; i < count; ++i) {
        // A reader adds the delta to the code modulo 65536 to get the glyph number. In the sample
        // font 'A' is glyph 2, so its delta is 2 - 65 = 0xFFC1.
        cmap.u16((i - glyphs[i].code) & 0xFFFF); // deltas
    }
    // 0xFFFF + 1 wraps to 0, the missing-character glyph.
    cmap.u16(1);
    for (unsigned i = 0; i < segments; ++i) {
        cmap.u16(0); // range offsets
    }
    tables["cmap"] = cmap.b;

    // Names: family, subfamily, full name and PostScript name, as Windows Unicode.
    std::string postscript;
    // PostScript names may not hold spaces: "My Font" with "Bold Italic" becomes
    // "MyFont-BoldItalic".
    for (char c : font.family + "-" + font.style) {
        if (c != ' ') {
            postscript += c;
        }
    }
    const std::pair<unsigned, std::string> names[] = {
        {1, font.family}, {2, font.style}, {4, font.family + " " + font.style}, {6, postscript}};
    Out name;
    Out strings;
    name.u16(0);
    name.u16(4);
    // The strings start after the 6-byte header and four 12-byte records. The count of four here
    // and above must match the names array, whose ids must stay in rising order.
    name.u16(6 + 12 * 4);
    for (const auto& [id, text] : names) {
        name.u16(3);
        name.u16(1);
        name.u16(0x409);
        name.u16(id);
        // Lengths and offsets are in bytes, and each character of the text becomes one 16-bit
        // unit.
        name.u16(static_cast<unsigned>(2 * text.size()));
        name.u16(static_cast<unsigned>(strings.b.size()));
        for (unsigned char c : text) {
            strings.u16(c);
        }
    }
    name.b.insert(name.b.end(), strings.b.begin(), strings.b.end());
    tables["name"] = name.b;

    Out post;
    // Version 3 carries no glyph names, so the table ends after its fixed 32 bytes.
    post.u32(0x00030000);
    post.u32(0);    // italic angle
    post.i16(-100); // underline position
    post.i16(50);   // underline thickness
    post.zeros(20);
    tables["post"] = post.b;

    Out os2;
    os2.u16(1);
    os2.i16(maxAdvance);
    os2.u16(400); // weight
    os2.u16(5);   // width
    os2.u16(0);   // embedding
    os2.zeros(20);
    os2.i16(0);
    os2.zeros(10); // classification
    os2.u32(1);    // Basic Latin
    os2.zeros(12);
    for (char c : std::string("BRVL")) {
        os2.u8(static_cast<unsigned char>(c));
    }
    os2.u16(0x40); // regular
    // The glyphs are sorted, so the entries after glyph 0 and at the end hold the lowest and
    // highest codes.
    os2.u16(count > 1 ? glyphs[1].code : 0);
    os2.u16(count > 1 ? glyphs[count - 1].code : 0);
    os2.i16(font.ascent);
    os2.i16(-font.descent);
    os2.i16(0);
    os2.u16(static_cast<unsigned>(font.ascent));
    os2.u16(static_cast<unsigned>(font.descent));
    os2.u32(1); // Latin 1
    os2.u32(0);
    tables["OS/2"] = os2.b;

    // The directory, then the tables in tag order, each on a 4-byte boundary.
    const auto numTables = static_cast<unsigned>(tables.size());
    binarySearch(numTables, power, exponent);
    Out file;
    file.u32(0x00010000);
    file.u16(numTables);
    file.u16(16 * power);
    file.u16(exponent);
    file.u16(16 * numTables - 16 * power);
    std::uint32_t offset = 12 + 16 * numTables;
    std::size_t headOffset = 0;
    // The map's order is the byte order of the tags, which puts "OS/2" before "cmap" and suits a
    // reader's binary search.
    for (const auto& [tag, data] : tables) {
        for (char c : tag) {
            file.u8(static_cast<unsigned char>(c));
        }
        file.u32(checksum(data));
        file.u32(offset);
        file.u32(static_cast<std::uint32_t>(data.size()));
        if (tag == "head") {
            headOffset = offset;
        }
        // The directory keeps the unpadded length while the offset moves on by the padded one: 34
        // bytes advance it by 36. This must match the padding in the loop below.
        offset += static_cast<std::uint32_t>((data.size() + 3) & ~std::size_t(3));
    }
    for (const auto& [tag, data] : tables) {
        file.b.insert(file.b.end(), data.begin(), data.end());
        file.pad4();
    }
    // Taken while the adjustment field is still zero, the difference makes the finished file sum
    // to 0xB1B0AFBA. The field lies on a 4-byte boundary, so patching it adds exactly this value;
    // unsigned wrap-around is intended.
    const std::uint32_t adjust = 0xB1B0AFBAu - checksum(file.b);
    for (int k = 0; k < 4; ++k) {
        file.b[headOffset + 8 + k] = static_cast<std::uint8_t>(adjust >> (24 - 8 * k));
    }
    return file.b;
}

} // namespace fixtures
