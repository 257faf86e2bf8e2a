// Bitmap-font fixtures: NFNT resources in either byte order.
#include "nfntfix.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace fixtures {
namespace {

// Keeps the low 16 bits, so a negative value goes out in two's complement: -2 is FF FE big-endian
// and FE FF little-endian. It overwrites bytes that must already exist up to at + 1; nothing
// checks this.
void put16(Bytes& b, std::size_t at, int v, bool le) {
    const auto u = static_cast<std::uint16_t>(v);
    b[at] = static_cast<std::uint8_t>(le ? u : u >> 8);
    b[at + 1] = static_cast<std::uint8_t>(le ? u >> 8 : u);
}

// The first row stands for all of them: a longer row further down would put its ink in the next
// glyph's columns.
int glyphWidth(const NfntGlyph& g) {
    return g.rows.empty() ? 0 : int(g.rows.front().size());
}

} // namespace

void putField(Bytes& bytes, int offset, int value, bool littleEndian) {
    put16(bytes, static_cast<std::size_t>(offset), value, littleEndian);
}

// Sign-extends the word, so a font type of 0x9000 reads back as -28672. The caller must pass the
// font's own byte order.
int getField(const Bytes& bytes, int offset, bool littleEndian) {
    const std::uint8_t a = bytes[static_cast<std::size_t>(offset)];
    const std::uint8_t b = bytes[static_cast<std::size_t>(offset) + 1];
    return static_cast<std::int16_t>(littleEndian ? (a | (b << 8)) : ((a << 8) | b));
}

// Sizes everything first, because the tables come after the strike and their places depend on its
// width; then one pass over the characters fills both tables and the strike together. The byte
// order applies to the 16-bit fields and the location table alone: strike bits and offset/width
// pairs are stored byte by byte.
Bytes writeNfnt(const NfntFont& f) {
    const int count = f.lastChar - f.firstChar + 3; // characters, missing glyph, closing entry
    if (count < 2) {
        throw std::runtime_error("writeNfnt: lastChar below firstChar");
    }
    const int rows = f.rectHeight >= 0 ? f.rectHeight : f.ascent + f.descent;
    // Glyph images side by side in the strike, in table order.
    std::vector<const NfntGlyph*> order;
    // Entry k belongs to code firstChar + k, and the missing glyph takes the entry after lastChar.
    // A null pointer marks a code without a glyph; a glyph whose code is outside the range is
    // never looked up and so is not written.
    for (int k = 0; k < count - 1; ++k) {
        if (k == count - 2) {
            order.push_back(&f.missing);
        } else {
            auto it = f.glyphs.find(f.firstChar + k);
            order.push_back(it == f.glyphs.end() ? nullptr : &it->second);
        }
    }
    int total = 0;
    int widest = 0;
    for (const NfntGlyph* g : order) {
        if (g != nullptr) {
            total += glyphWidth(*g);
            widest = std::max(widest, g->advance);
        }
    }
    // Rounds the strike's width in pixels up to whole words, with one word even when no glyph has
    // an image. The sample font has 95 images of 5 pixels: 475 bits, hence 30 words a row.
    const int rowWords = std::max(1, (total + 15) / 16);
    const std::size_t strike = static_cast<std::size_t>(rowWords) * 2 * rows;
    const std::size_t table = static_cast<std::size_t>(count) * 2;
    Bytes b(26 + strike + 2 * table, 0);
    const bool le = f.littleEndian;
    put16(b, kNfntFontType, f.fontType, le);
    put16(b, kNfntFirstChar, f.firstChar, le);
    put16(b, kNfntLastChar, f.lastChar, le);
    put16(b, kNfntWidMax, f.widMax != 0 ? f.widMax : widest, le);
    put16(b, kNfntKernMax, f.kernMax, le);
    put16(b, kNfntDescentHigh, -f.descent, le);
    put16(b, kNfntRectWidth, widest, le);
    put16(b, kNfntRectHeight, rows, le);
    const std::size_t owTable = 26 + strike + table;
    // Counted in words from this field itself, which lies at byte 16. In the sample font the table
    // starts at 26 + 480 + 260 = 766, so the field holds (766 - 16) / 2 = 375.
    put16(b, kNfntOwTLoc, static_cast<int>((owTable - 16) / 2), le);
    put16(b, kNfntAscent, f.ascent, le);
    put16(b, kNfntDescent, f.descent, le);
    put16(b, kNfntLeading, f.leading, le);
    put16(b, kNfntRowWords, rowWords, le);
    int column = 0;
    for (int k = 0; k < count; ++k) {
        // An image's width is the next entry less this one, so codes without a glyph must still
        // record the current column, and the closing entry records where the last image ends.
        put16(b, 26 + strike + static_cast<std::size_t>(k) * 2, column, le);
        const NfntGlyph* g = k < count - 1 ? order[static_cast<std::size_t>(k)] : nullptr;
        const std::size_t ow = owTable + static_cast<std::size_t>(k) * 2;
        if (g == nullptr) {
            b[ow] = 0xFF;
            b[ow + 1] = 0xFF;
            continue;
        }
        b[ow] = static_cast<std::uint8_t>(g->offset);
        b[ow + 1] = static_cast<std::uint8_t>(g->advance);
        // Rows beyond the strike's height are cut off, and rows the glyph lacks stay blank.
        for (int y = 0; y < rows && y < int(g->rows.size()); ++y) {
            const std::string& r = g->rows[static_cast<std::size_t>(y)];
            for (int x = 0; x < int(r.size()); ++x) {
                if (r[static_cast<std::size_t>(x)] == '#') {
                    const int c = column + x;
                    // The leftmost pixel is the top bit of its byte: column 13 is bit 0x04 of byte
                    // 1 in the row.
                    b[26 + static_cast<std::size_t>(y) * rowWords * 2 + c / 8] |=
                        static_cast<std::uint8_t>(0x80 >> (c & 7));
                }
            }
        }
        column += glyphWidth(*g);
    }
    return b;
}

// A line is read in one of two ways, by whether a glyph is open. The statements may come in any
// order, as nothing is checked against the code range here.
NfntFont parseNfnt(std::string_view text) {
    NfntFont f;
    f.glyphs.clear();
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    // The glyph whose rows are being read, or null between glyphs. It points into the font itself;
    // map elements do not move when others are added.
    NfntGlyph* current = nullptr;
    auto fail = [&](const char* why) {
        throw std::runtime_error("line " + std::to_string(number) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Must come before the comment test, since a row may start with '#' as ink. An empty line
        // in here counts as a row of width 0, not as a separator.
        if (current != nullptr) {
            if (line == "end") {
                current = nullptr;
            } else if (line.find_first_not_of(".#") != std::string::npos) {
                fail("glyph rows hold only '.' and '#'");
            } else {
                if (!current->rows.empty() && line.size() != current->rows.front().size()) {
                    fail("glyph rows differ in width");
                }
                current->rows.push_back(line);
            }
            continue;
        }
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key[0] == '#') {
            continue;
        }
        if (key == "order") {
            std::string v;
            words >> v;
            if (v != "big" && v != "little") {
                fail("order is big or little");
            }
            f.littleEndian = v == "little";
            continue;
        }
        if (key == "glyph") {
            std::string code;
            NfntGlyph g;
            if (!(words >> code >> g.offset >> g.advance)) {
                fail("glyph <code> <offset> <advance>");
            }
            if (code == "missing") {
                f.missing = g;
                current = &f.missing;
            } else {
                // The assignment yields the map's element, so later rows go there and not into the
                // local g. A repeated code replaces the earlier glyph, rows included. Base 0 lets
                // 65 and 0x41 name the same code.
                current = &(f.glyphs[std::stoi(code, nullptr, 0)] = g);
            }
            continue;
        }
        int v = 0;
        if (!(words >> v)) {
            fail("a number is missing");
        }
        if (key == "first") {
            f.firstChar = v;
        } else if (key == "last") {
            f.lastChar = v;
        } else if (key == "ascent") {
            f.ascent = v;
        } else if (key == "descent") {
            f.descent = v;
        } else if (key == "leading") {
            f.leading = v;
        } else if (key == "kern") {
            f.kernMax = v;
        } else if (key == "height") {
            f.rectHeight = v;
        } else {
            fail("unknown statement");
        }
    }
    if (current != nullptr) {
        fail("glyph without end");
    }
    return f;
}

NfntFont sampleNfnt() {
    NfntFont f;
    // The engine indexes the tables by the code itself: fonts start at 0.
    f.firstChar = 0;
    f.lastChar = 127;
    f.ascent = 6;
    f.descent = 2;
    f.leading = 1;
    for (int c = 33; c <= 126; ++c) {
        NfntGlyph g;
        g.offset = 0;
        g.advance = 6;
        // A box whose inside pattern follows the code's bits, so glyphs differ.
        for (int y = 0; y < 8; ++y) {
            std::string r(5, '.');
            if (y == 0 || y == 5) {
                r = "#####";
            } else if (y < 5) {
                r[0] = r[4] = '#';
                // The column stays within 1 to 3, inside the frame. For code 66 and y = 1 it is 1
                // + 67 % 3 = 2, and bit 1 of 66 is set, which gives "#.#.#".
                r[1 + (c + y) % 3] = ((c >> y) & 1) ? '#' : '.';
            }
            g.rows.push_back(r);
        }
        f.glyphs[c] = g;
    }
    // Without rows the space takes no strike columns, yet it has an offset/width entry of its own
    // instead of the FF FF of an absent glyph.
    f.glyphs[32] = NfntGlyph{0, 4, {}};
    f.missing =
        NfntGlyph{0, 6, {"#####", "#...#", "#...#", "#...#", "#...#", "#####", ".....", "....."}};
    return f;
}

} // namespace fixtures
