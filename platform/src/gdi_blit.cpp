// Pixels, blits with raster operations, brushes, lines and rectangles. Every operation is clipped
// by the DC's drawing area (its surface, its window and its clip region).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi_internal.h"
#include "win/copy.h"

namespace win {
namespace {

// Combines source, pattern and destination pixels on device surfaces. A drawing call resolves its
// DC into a target (surface, origin and drawing area), adds the origin to its logical coordinates,
// cuts the result against the area's rectangles and reports what changed through touch. Blits meet
// in blitSurface, which picks a pixel conversion and then either copies whole rows or hands pieces
// to copyPiece; fills, frames and lines end in drawSpan and fillPixels. The raster operation is
// the byte in bits 16 to 23 of the rop code, evaluated by rop3. MoveToEx and LineTo share the DC's
// current position.
DWORD bppMask(int bpp) {
    // Shifting a 32-bit value by 32 is undefined, so full depth has its own branch; a depth of 8
    // gives 0xFF.
    return bpp >= 32 ? 0xFFFFFFFFu : ((1u << bpp) - 1u);
}

// A ternary raster operation over pixel values.
DWORD rop3(BYTE op, DWORD p, DWORD s, DWORD d) {
    // The listed codes are shortcuts for what the default branch would compute. Results such as ~d
    // carry bits above the surface's depth, so callers mask the value or narrow it to a byte.
    switch (op) {
    case 0xCC:
        return s;
    case 0x88:
        return s & d;
    case 0xEE:
        return s | d;
    case 0x66:
        return s ^ d;
    case 0xF0:
        return p;
    case 0x5A:
        return p ^ d;
    case 0x55:
        return ~d;
    case 0xAA:
        return d;
    case 0x00:
        return 0;
    case 0xFF:
        return ~0u;
    case 0x33:
        return ~s;
    case 0x44:
        return s & ~d;
    default: {
        DWORD out = 0;
        // Bit i of op is the result for one input combination: bit 2 of i stands for the pattern,
        // bit 1 for the source, bit 0 for the destination. For 0x88, bits 3 and 7 are set, giving
        // (~p & s & d) | (p & s & d), which is s & d.
        for (int i = 0; i < 8; ++i) {
            if ((op >> i) & 1) {
                out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
            }
        }
        return out;
    }
    }
}

bool ropUsesSource(BYTE op) {
    // Table entries i and i + 2 differ only in the source bit, so the source matters when any such
    // pair differs. 0xCC leaves 0x33 after the mask and needs a source; 0xF0 leaves 0 and does
    // not.
    return (((op >> 2) ^ op) & 0x33) != 0;
}
bool ropUsesPattern(BYTE op) {
    // The same test for the pattern, whose bit separates entries i and i + 4. 0xF0 leaves 0x0F,
    // while 0xCC leaves 0.
    return (((op >> 4) ^ op) & 0x0F) != 0;
}

// Converts pixel values of a source surface to those of a destination surface.
struct Converter {
    // Raw passes the value through, Table looks it up, and Rgb goes by way of a COLORREF for every
    // pixel, which is the slowest.
    enum class Mode { Raw, Table, Rgb } mode = Mode::Raw;
    // Filled by makeConverter in Table mode only. A monochrome device source sets just entries 0
    // and 1, so the others must not be read then.
    DWORD table[256];
    // Borrowed pointers: both surfaces must outlive the converter and stay where they are.
    const Surface* src = nullptr;
    const Surface* dst = nullptr;
    HDC dstDC = nullptr;
    COLORREF monoBk = 0; // a colour source onto a monochrome device bitmap

    DWORD operator()(DWORD v) const {
        switch (mode) {
        case Mode::Raw:
            return v;
        case Mode::Table:
            return table[v & 0xFF];
        case Mode::Rgb:
        default:
            if (dst->monoDevice) {
                // Background-coloured pixels become 1 and all other colours become 0, the reverse
                // of how makeConverter expands a monochrome source.
                return pixelToColor(*src, v) == monoBk ? 1 : 0;
            }
            return colorToPixel(dstDC, *dst, pixelToColor(*src, v));
        }
    }
};

// Tells whether an index means the same colour in both tables, so that indexes can be copied
// unconverted. Tables of different length never match, even if the shorter one is a prefix of the
// longer.
bool sameTables(const Surface& a, const Surface& b) {
    if (a.numColors != b.numColors) {
        return false;
    }
    const int n = a.numColors;
    if (a.quads != nullptr && b.quads != nullptr) {
        if (a.quads == b.quads) {
            return true;
        }
        for (int i = 0; i < n; ++i) {
            const RGBQUAD& p = a.quads[i];
            const RGBQUAD& q = b.quads[i];
            // The reserved byte is left out of the comparison because it carries no colour.
            if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue) {
                return false;
            }
        }
        return true;
    }
    // Read in place (the screen's table is PALETTEENTRYs): every copy to the screen compares.
    auto colour = [](const Surface& s, int i) -> COLORREF {
        if (s.entries != nullptr) {
            return RGB(s.entries[i].peRed, s.entries[i].peGreen, s.entries[i].peBlue);
        }
        return RGB(s.quads[i].rgbRed, s.quads[i].rgbGreen, s.quads[i].rgbBlue);
    };
    // The lambda above dereferences one of the two table pointers, so a surface that has neither
    // must be caught here and compared through tableColor.
    if ((a.entries == nullptr && a.quads == nullptr) ||
        (b.entries == nullptr && b.quads == nullptr)) {
        for (int i = 0; i < n; ++i) {
            if (a.tableColor(i) != b.tableColor(i)) {
                return false;
            }
        }
        return true;
    }
    for (int i = 0; i < n; ++i) {
        if (colour(a, i) != colour(b, i)) {
            return false;
        }
    }
    return true;
}

// Picks the cheapest mode that gives correct pixels. The order of the tests matters: a monochrome
// device source takes its colours from the destination DC, so it must be handled before the depth
// and table comparison could choose Raw.
void makeConverter(Converter& c, const Surface& src, HDC srcDC, const Surface& dst, HDC dstDC) {
    c.src = &src;
    c.dst = &dst;
    c.dstDC = dstDC;
    c.monoBk = dstDC != nullptr ? (dstDC->bkColor & 0xFFFFFF) : 0xFFFFFF;
    if (src.bpp == 1 && src.monoDevice) {
        // Monochrome: 0 takes the text colour, 1 the background colour.
        c.mode = Converter::Mode::Table;
        if (dst.monoDevice) {
            c.table[0] = 0;
            c.table[1] = 1;
        } else {
            // This branch needs a destination DC, since both colours are read from it.
            c.table[0] = colorToPixel(dstDC, dst, dstDC->textColor);
            c.table[1] = colorToPixel(dstDC, dst, dstDC->bkColor);
        }
        return;
    }
    (void)srcDC;
    // Equal depths above 8 bits are taken to share one pixel layout. At 8 bits or fewer the values
    // are indexes, so the tables must agree as well.
    if (src.bpp == dst.bpp && src.monoDevice == dst.monoDevice &&
        (src.bpp > 8 || sameTables(src, dst))) {
        c.mode = Converter::Mode::Raw;
        return;
    }
    if (src.bpp <= 8 && !dst.monoDevice) {
        c.mode = Converter::Mode::Table;
        for (int i = 0; i < 256; ++i) {
            // Values that the source depth cannot hold get 0: a 1-bit source fills entries 0 and 1
            // from its table and zeroes the other 254.
            c.table[i] = i < (1 << src.bpp) ? colorToPixel(dstDC, dst, src.tableColor(i)) : 0;
        }
        return;
    }
    // What remains is a source deeper than 8 bits that needs conversion, or a colour source going
    // to a monochrome device surface.
    c.mode = Converter::Mode::Rgb;
}

// One row of 8-bit pixels copied except those equal to key: compare and select over 16 pixels
// at a time.
void keyedRow(BYTE* d, const BYTE* s, int w, BYTE key) {
    using Lanes = signed char __attribute__((vector_size(16)));
    // Adding a scalar to a zero vector repeats the key in all 16 lanes. The signed type does no
    // harm, because equality depends on the bits alone.
    const Lanes keys = Lanes{} + static_cast<signed char>(key);
    int i = 0;
    for (; i + 16 <= w; i += 16) {
        Lanes v;
        Lanes o;
        // Going through memcpy allows row pointers that are not aligned to 16 bytes.
        std::memcpy(&v, s + i, sizeof v);
        std::memcpy(&o, d + i, sizeof o);
        const Lanes keep = v == keys; // all ones where the destination stays
        o = (o & keep) | (v & ~keep);
        std::memcpy(d + i, &o, sizeof o);
    }
    // The remainder goes one pixel at a time: with w = 20, the vector step handles 0 to 15 and
    // this loop 16 to 19.
    for (; i < w; ++i) {
        if (s[i] != key) {
            d[i] = s[i];
        }
    }
}

// Copies the source pixels at (sx, sy) into the device rectangle r of the destination (every
// copy but the plain one, which blitSurface makes itself).
void copyPiece(Surface& dst, const RECT& r, const Surface& src, int sx, int sy, BYTE op,
               DWORD pattern, const Converter& conv, bool keyed, DWORD key) {
    // Nothing is clipped here: r must lie within the destination, and the matching source area
    // within the source. The 8-bit destination cases are tried first, and the per-pixel loop at
    // the end takes whatever they leave.
    const int w = r.right - r.left;
    if (dst.bpp == 8 && src.bpp == 8 && keyed && op == 0xCC) {
        const BYTE k = static_cast<BYTE>(key);
        if (conv.mode == Converter::Mode::Raw) {
            for (int y = r.top; y < r.bottom; ++y) {
                keyedRow(dst.row(y) + r.left, src.row(sy + (y - r.top)) + sx, w, k);
            }
            return;
        }
        BYTE lut[256];
        // Converting the 256 possible values once up front spares a colour conversion per pixel.
        for (int i = 0; i < 256; ++i) {
            lut[i] = static_cast<BYTE>(conv(static_cast<DWORD>(i)));
        }
        for (int y = r.top; y < r.bottom; ++y) {
            BYTE* d = dst.row(y) + r.left;
            const BYTE* s = src.row(sy + (y - r.top)) + sx;
            for (int i = 0; i < w; ++i) {
                const BYTE v = s[i];
                // The key is a source pixel value, so it is compared before the lookup; two source
                // values may map to the same destination value.
                if (v != k) {
                    d[i] = lut[v];
                }
            }
        }
        return;
    }
    if (dst.bpp == 8 && src.bpp == 1 && !keyed && conv.mode == Converter::Mode::Table) {
        // One-bit sources (glyph strikes, masks) onto 8 bits.
        const BYTE zero = static_cast<BYTE>(conv.table[0]);
        const BYTE one = static_cast<BYTE>(conv.table[1]);
        for (int y = r.top; y < r.bottom; ++y) {
            BYTE* d = dst.row(y) + r.left;
            // The row pointer is not advanced by sx as in the 8-bit paths, because sx counts bits
            // here and need not fall on a byte boundary.
            const BYTE* s = src.row(sy + (y - r.top));
            for (int i = 0; i < w; ++i) {
                const int bx = sx + i;
                // The leftmost pixel is the highest bit of its byte. Pixel 10 is in byte 1 and is
                // shifted down by 7 - 2 = 5.
                const BYTE v = ((s[bx >> 3] >> (7 - (bx & 7))) & 1) ? one : zero;
                switch (op) {
                case 0xCC:
                    d[i] = v;
                    break;
                case 0x88:
                    d[i] &= v;
                    break;
                case 0xEE:
                    d[i] |= v;
                    break;
                case 0x66:
                    d[i] ^= v;
                    break;
                default:
                    d[i] = static_cast<BYTE>(rop3(op, pattern, v, d[i]));
                    break;
                }
            }
        }
        return;
    }
    if (dst.bpp == 8 && src.bpp == 8 && !keyed) {
        for (int y = r.top; y < r.bottom; ++y) {
            BYTE* d = dst.row(y) + r.left;
            const BYTE* s = src.row(sy + (y - r.top)) + sx;
            for (int i = 0; i < w; ++i) {
                d[i] = static_cast<BYTE>(rop3(op, pattern, conv(s[i]), d[i]));
            }
        }
        return;
    }
    const DWORD mask = bppMask(dst.bpp);
    for (int y = r.top; y < r.bottom; ++y) {
        const int syy = sy + (y - r.top);
        for (int x = r.left; x < r.right; ++x) {
            const DWORD sv = readPixel(src, sx + (x - r.left), syy);
            if (keyed && sv == key) {
                continue;
            }
            // A plain source copy ignores the destination, so the read is saved and 0 stands in
            // for it.
            const DWORD dv = op == 0xCC ? 0 : readPixel(dst, x, y);
            writePixel(dst, x, y, rop3(op, pattern, conv(sv), dv) & mask);
        }
    }
}

// One buffer per thread keeps concurrent blits apart, and its capacity is reused from call to
// call. Its contents last only until the next overlapping blit on the same thread.
thread_local std::vector<BYTE> tScratch;

// Copies from a source surface rectangle (surface coordinates) to the destination at device
// position (dx, dy), through every rectangle of the drawing area.
void blitSurface(HDC dstDC, Target& dt, int dx, int dy, const Surface& srcIn, HDC srcDC, RECT srect,
                 BYTE op, bool keyed, DWORD key) {
    // Clip the source to its surface, moving the destination along.
    RECT sb{0, 0, srcIn.width, srcIn.height};
    RECT cs = intersect(srect, sb);
    if (isEmpty(cs)) {
        return;
    }
    // A source cut on the left or top shifts the destination by the same amount: a left edge of -3
    // clipped to 0 moves dx right by 3, so the remaining pixels land where they would have anyway.
    dx += cs.left - srect.left;
    dy += cs.top - srect.top;
    const int w = cs.right - cs.left;
    const int h = cs.bottom - cs.top;
    RECT drect{dx, dy, dx + w, dy + h};
    if (!dt.area.intersects(drect)) {
        return;
    }
    // This copies the description, not the pixels, so that it can be pointed at the scratch buffer
    // without changing the caller's surface.
    Surface src = srcIn;
    // A source overlapping the destination on the same pixels is read from a copy first.
    if (src.bits == dt.surface.bits) {
        // The 8 extra pixels make room for the up to 7 leading bits that a one-bit source brings
        // along when it is copied from a byte boundary.
        const std::size_t rowBytes = dibPitch(w + 8, src.bpp);
        tScratch.resize(rowBytes * static_cast<std::size_t>(h));
        Surface tmp = src;
        tmp.bits = tScratch.data();
        tmp.width = w + 8;
        tmp.height = h;
        tmp.pitch = static_cast<int>(rowBytes);
        tmp.topDown = true;
        tmp.screen = nullptr;
        // Keep the bit alignment of one-bit sources by copying whole bytes from byte start.
        const int lead = src.bpp == 1 ? (cs.left & 7) : 0;
        // For a one-bit source with cs.left = 13, copying starts at byte 1 and lead is 5, so the
        // wanted pixel is bit 5 of the copied row.
        const int firstByte = (cs.left * src.bpp) / 8;
        // The widened row may reach past the end of the source row, so the length is capped at the
        // bytes left in it.
        const std::size_t copyBytes =
            std::min<std::size_t>(rowBytes, static_cast<std::size_t>(src.pitch - firstByte));
        for (int y = 0; y < h; ++y) {
            CopyMemory(tmp.row(y), src.row(cs.top + y) + firstByte, copyBytes);
        }
        src = tmp;
        // From here on cs is in scratch coordinates. Its right and bottom are stale, but only left
        // and top are used below.
        cs.left = lead;
        cs.top = 0;
    }
    if (keyed && src.bpp == 8 && key > 0xFF) {
        keyed = false; // no 8-bit pixel has that value
    }
    Converter conv;
    // Must follow the scratch step, since the converter keeps a pointer to src and reads its
    // description.
    makeConverter(conv, src, srcDC, dt.surface, dstDC);
    DWORD pattern = 0;
    // The brush is converted to a destination pixel once, and only if the operation depends on it;
    // otherwise the pattern stays 0.
    if (ropUsesPattern(op) && dstDC->brush() != nullptr) {
        pattern = colorToPixel(dstDC, dt.surface, dstDC->brush()->color);
    }
    // The screen keeps one changed box: told once, of all the pieces.
    RECT touched{0, 0, 0, 0};
    auto touchedWith = [&touched](const RECT& piece) {
        // The first piece replaces the empty start value; merging with it would stretch the box to
        // the origin.
        touched = isEmpty(touched)
                      ? piece
                      : RECT{std::min(touched.left, piece.left), std::min(touched.top, piece.top),
                             std::max(touched.right, piece.right),
                             std::max(touched.bottom, piece.bottom)};
    };
    Surface& ds = dt.surface;
    // Rows can be moved as bytes only if no pixel needs converting, combining or testing, and if
    // pixels fill whole bytes, hence the minimum of 8 bits.
    if (conv.mode == Converter::Mode::Raw && op == 0xCC && !keyed && ds.bpp >= 8 &&
        src.bpp == ds.bpp) {
        // Plain copies, the common case: a clip region may hold hundreds of pieces, each a
        // block of rows at strides worked out once.
        const std::ptrdiff_t bpp = ds.bpp / 8;
        // The step to the next row down is negative for a bottom-up surface, whose top row is
        // stored last.
        const std::ptrdiff_t dstep = ds.topDown ? ds.pitch : -std::ptrdiff_t{ds.pitch};
        const std::ptrdiff_t sstep = src.topDown ? src.pitch : -std::ptrdiff_t{src.pitch};
        BYTE* const d0 = ds.row(0);
        const BYTE* const s0 = src.row(0);
        // These offsets turn destination coordinates into source ones. With drect.left = 100 and
        // cs.left = 10, ox is -90, so destination column 120 reads source column 30.
        const std::ptrdiff_t ox = cs.left - drect.left;
        const std::ptrdiff_t oy = cs.top - drect.top;
        for (const RECT& a : dt.area.rects()) {
            const RECT piece = intersect(a, drect);
            if (isEmpty(piece)) {
                continue;
            }
            const auto bytes = static_cast<std::size_t>((piece.right - piece.left) * bpp);
            const auto rows = static_cast<std::size_t>(piece.bottom - piece.top);
            BYTE* const d = d0 + piece.top * dstep + piece.left * bpp;
            const BYTE* const s = s0 + (piece.top + oy) * sstep + (piece.left + ox) * bpp;
            // A row as long as the pitch has no padding, so with equal steps the whole piece is
            // one unbroken block on both sides.
            if (rows > 1 && dstep == sstep && bytes == static_cast<std::size_t>(ds.pitch)) {
                // Whole rows stored one after another in the same order on both sides.
                const std::ptrdiff_t last =
                    std::min<std::ptrdiff_t>(0, dstep) * static_cast<std::ptrdiff_t>(rows - 1);
                // For bottom-up rows the block starts at the last row: with a step of -640 and 3
                // rows, last is -1280 and 1920 bytes are copied from there. For top-down rows last
                // is 0.
                CopyMemory(d + last, s + last, bytes * rows);
            } else {
                CopyRows(d, dstep, s, sstep, bytes, rows);
            }
            touchedWith(piece);
        }
        if (!isEmpty(touched)) {
            touch(ds, touched);
        }
        return;
    }
    for (const RECT& a : dt.area.rects()) {
        const RECT piece = intersect(a, drect);
        if (isEmpty(piece)) {
            continue;
        }
        // The piece's offset within drect is added to the source corner, so pieces cut from the
        // middle read the matching pixels.
        copyPiece(dt.surface, piece, src, cs.left + (piece.left - drect.left),
                  cs.top + (piece.top - drect.top), op, pattern, conv, keyed, key);
        touchedWith(piece);
    }
    if (!isEmpty(touched)) {
        touch(dt.surface, touched);
    }
}

RECT deviceRect(const Target& t, int x, int y, int w, int h) {
    return RECT{x + t.origin.x, y + t.origin.y, x + t.origin.x + w, y + t.origin.y + h};
}

// A DIB given by a header and its bits, as a surface (no copy).
bool dibSurface(const BITMAPINFO* info, const void* bits, UINT usage, Surface& s) {
    // Accepts uncompressed DIBs with an RGB table and at least a 40-byte header. On false, s is
    // left as it was.
    if (info == nullptr || bits == nullptr || info->bmiHeader.biSize < 40 ||
        info->bmiHeader.biCompression != BI_RGB || usage != DIB_RGB_COLORS) {
        return false;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        return false;
    }
    const long long height = h.biHeight;
    if (h.biWidth <= 0 || height == 0) {
        return false;
    }
    const std::size_t pitch = dibPitch(h.biWidth, bpp);
    if (pitch == 0) {
        return false;
    }
    s = Surface{};
    // The surface type holds a writable pointer, but surfaces made here serve only as sources. The
    // caller's bits and header must stay valid while the surface is in use.
    s.bits = static_cast<BYTE*>(const_cast<void*>(bits));
    s.width = h.biWidth;
    s.height = static_cast<int>(height < 0 ? -height : height);
    s.bpp = bpp;
    s.pitch = static_cast<int>(pitch);
    // A negative height marks rows stored from the top down; the surface keeps the positive height
    // and this flag.
    s.topDown = height < 0;
    if (bpp <= 8) {
        // The colour table starts right after the header, whose own size field is used because
        // longer headers are accepted too.
        s.quads = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
        const int full = 1 << bpp;
        // A count of 0 or one too large for the depth means a full table: at 8 bits, 0 gives 256
        // and 16 stays 16.
        s.numColors = h.biClrUsed == 0 || h.biClrUsed > static_cast<DWORD>(full)
                          ? full
                          : static_cast<int>(h.biClrUsed);
    }
    return true;
}

// Takes device coordinates and clips them, so callers may pass rectangles that reach outside the
// surface. Changes are reported piece by piece here, not as one merged box.
void drawSpan(HDC dc, Target& t, const RECT& devRect, DWORD pixel, DWORD rop) {
    for (const RECT& a : t.area.rects()) {
        const RECT piece = intersect(a, devRect);
        if (!isEmpty(piece)) {
            fillPixels(t.surface, piece, pixel, rop);
            touch(t.surface, piece);
        }
    }
    (void)dc;
}

void fillLogical(HDC dc, Target& t, RECT r, COLORREF color) {
    if (isEmpty(r)) {
        return;
    }
    const RECT dr{r.left + t.origin.x, r.top + t.origin.y, r.right + t.origin.x,
                  r.bottom + t.origin.y};
    drawSpan(dc, t, dr, colorToPixel(dc, t.surface, color), PATCOPY);
}

// A square of the pen's width around a point (logical coordinates).
void plotPen(HDC dc, Target& t, int x, int y, int width, DWORD pixel) {
    // Even widths put the extra pixel to the right and below: width 3 covers x - 1 to x + 1, width
    // 4 covers x - 1 to x + 2.
    const int lo = (width - 1) / 2;
    const RECT dr{x - lo + t.origin.x, y - lo + t.origin.y, x - lo + width + t.origin.x,
                  y - lo + width + t.origin.y};
    drawSpan(dc, t, dr, pixel, PATCOPY);
}

// A line reaching beyond a margin around the drawing area is cut to that margin first, so that
// its walk stays as short as what can show (logical coordinates); false when none of it can.
bool cutToBox(const Target& t, int penWidth, int& x0, int& y0, int& x1, int& y1) {
    if (t.area.empty()) {
        return false;
    }
    const RECT& b = t.area.bounds();
    // The margin exceeds the pen's width, so the square drawn at a cut end stays outside the
    // visible area.
    const double margin = static_cast<double>(penWidth) + 2;
    // The area is in device coordinates and the line in logical ones, so the origin is taken off
    // the box.
    const double lo[2] = {double(b.left) - t.origin.x - margin,
                          double(b.top) - t.origin.y - margin};
    const double hi[2] = {double(b.right) - t.origin.x + margin,
                          double(b.bottom) - t.origin.y + margin};
    const double from[2] = {double(x0), double(y0)};
    // Working in double keeps the difference of two distant int coordinates from overflowing.
    const double d[2] = {double(x1) - x0, double(y1) - y0};
    auto inside = [&](double px, double py) {
        return px >= lo[0] && px <= hi[0] && py >= lo[1] && py <= hi[1];
    };
    if (inside(x0, y0) && inside(x1, y1)) {
        return true;
    }
    // The visible part of the line is the range t0 to t1 of its length, narrowed by one box side
    // after another.
    double t0 = 0;
    double t1 = 1;
    for (int axis = 0; axis < 2; ++axis) {
        const double p[2] = {-d[axis], d[axis]};
        const double q[2] = {from[axis] - lo[axis], hi[axis] - from[axis]};
        for (int k = 0; k < 2; ++k) {
            // The line runs parallel to this side, so it is either wholly outside it or not
            // limited by it. This also avoids dividing by zero.
            if (p[k] == 0) {
                if (q[k] < 0) {
                    return false;
                }
                continue;
            }
            const double r = q[k] / p[k];
            // Negative p means the line enters across this side and raises t0; positive p means it
            // leaves and lowers t1. A level line from x = 0 to 1000 in a box from -5 to 105 gets
            // t1 = 105 / 1000, so x1 becomes 105.
            if (p[k] < 0) {
                t0 = std::max(t0, r);
            } else {
                t1 = std::min(t1, r);
            }
        }
    }
    if (t0 > t1) {
        return false;
    }
    // Cut ends lie in the margin, where nothing shows; an end inside stays as it was.
    if (t1 < 1) {
        x1 = static_cast<int>(std::lround(from[0] + t1 * d[0]));
        y1 = static_cast<int>(std::lround(from[1] + t1 * d[1]));
    }
    if (t0 > 0) {
        x0 = static_cast<int>(std::lround(from[0] + t0 * d[0]));
        y0 = static_cast<int>(std::lround(from[1] + t0 * d[1]));
    }
    return true;
}

} // namespace

// Multi-byte pixels are assembled lowest byte first: bytes 0x34 0x12 read as 0x1234. Neither
// coordinate is checked, so callers clip beforehand.
DWORD readPixel(const Surface& s, int x, int y) {
    const BYTE* row = s.row(y);
    switch (s.bpp) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 8:
        return row[x];
    case 16:
        return static_cast<DWORD>(row[2 * x] | (row[2 * x + 1] << 8));
    case 24:
        return static_cast<DWORD>(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
    default:
        // The top byte is widened to DWORD before the shift, since moving 0x80 or more up by 24
        // would reach the sign bit of an int.
        return static_cast<DWORD>(row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) |
                                  (DWORD(row[4 * x + 3]) << 24));
    }
}

// The counterpart of readPixel, with the same byte order and the same need for clipped
// coordinates. Bits above the surface's depth are dropped.
void writePixel(Surface& s, int x, int y, DWORD v) {
    BYTE* row = s.row(y);
    switch (s.bpp) {
    case 1: {
        const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
        // The byte is read and rewritten so that its seven other pixels keep their values; x = 10
        // changes bit 0x20 of byte 1.
        row[x >> 3] = (v & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
        break;
    }
    case 8:
        row[x] = static_cast<BYTE>(v);
        break;
    case 16:
        row[2 * x] = static_cast<BYTE>(v);
        row[2 * x + 1] = static_cast<BYTE>(v >> 8);
        break;
    case 24:
        row[3 * x] = static_cast<BYTE>(v);
        row[3 * x + 1] = static_cast<BYTE>(v >> 8);
        row[3 * x + 2] = static_cast<BYTE>(v >> 16);
        break;
    default:
        row[4 * x] = static_cast<BYTE>(v);
        row[4 * x + 1] = static_cast<BYTE>(v >> 8);
        row[4 * x + 2] = static_cast<BYTE>(v >> 16);
        row[4 * x + 3] = static_cast<BYTE>(v >> 24);
        break;
    }
}

// Expects a rectangle already clipped to the surface and leaves reporting the change to its
// caller.
void fillPixels(Surface& s, const RECT& r, DWORD pixel, DWORD rop) {
    const BYTE op = static_cast<BYTE>(rop >> 16);
    if (s.bpp == 8 && op == 0xF0) {
        for (int y = r.top; y < r.bottom; ++y) {
            std::memset(s.row(y) + r.left, static_cast<int>(pixel & 0xFF),
                        static_cast<std::size_t>(r.right - r.left));
        }
        return;
    }
    const DWORD mask = bppMask(s.bpp);
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            // There is no source in a fill, so that operand is 0.
            writePixel(s, x, y, rop3(op, pixel, 0, readPixel(s, x, y)) & mask);
        }
    }
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
    Target dt;
    const bool drawable = dcTarget(dst, dt);
    // An empty size counts as success, but only if the destination itself can be drawn on.
    if (!drawable || w <= 0 || h <= 0) {
        return drawable ? TRUE : FALSE;
    }
    const BYTE op = static_cast<BYTE>(rop >> 16);
    // Operations that ignore the source go to PatBlt before src is looked at, so they work without
    // a source DC.
    if (!ropUsesSource(op)) {
        return PatBlt(dst, x, y, w, h, rop);
    }
    Target st;
    if (!dcTarget(src, st, false)) {
        return FALSE;
    }
    const RECT srect = deviceRect(st, sx, sy, w, h);
    // Only what the source DC may show is read.
    RECT sarea = intersect(srect, st.area.bounds());
    if (isEmpty(sarea)) {
        return TRUE;
    }
    const RECT dr = deviceRect(dt, x, y, w, h);
    // The destination corner moves by as much as the source lost to its own DC's area.
    blitSurface(dst, dt, dr.left + (sarea.left - srect.left), dr.top + (sarea.top - srect.top),
                st.surface, src, sarea, op, false, 0);
    return TRUE;
}

BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                    UINT transparent) {
    Target dt;
    Target st;
    // No scaling is done here, so differing source and destination sizes are refused.
    if (!dcTarget(dst, dt) || !dcTarget(src, st, false) || w != sw || h != sh) {
        return FALSE;
    }
    if (w <= 0 || h <= 0) {
        return TRUE;
    }
    const RECT srect = deviceRect(st, sx, sy, w, h);
    RECT sarea = intersect(srect, st.area.bounds());
    if (isEmpty(sarea)) {
        return TRUE;
    }
    // The colour is translated for the source surface because the key is compared with unconverted
    // source pixels.
    const DWORD key = colorToPixel(src, st.surface, transparent);
    const RECT dr = deviceRect(dt, x, y, w, h);
    blitSurface(dst, dt, dr.left + (sarea.left - srect.left), dr.top + (sarea.top - srect.top),
                st.surface, src, sarea, 0xCC, true, key);
    return TRUE;
}

int StretchDIBits(HDC dst, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    Target dt;
    Surface src;
    if (!dcTarget(dst, dt) || !dibSurface(info, bits, usage, src)) {
        return 0;
    }
    if (wd <= 0 || hd <= 0 || ws <= 0 || hs <= 0) {
        return 0;
    }
    // The source rectangle of a bottom-up DIB is measured from its lowest row.
    const int top = src.topDown ? ys : src.height - ys - hs;
    const BYTE op = static_cast<BYTE>(rop >> 16);
    if (wd == ws && hd == hs) {
        const RECT dr = deviceRect(dt, xd, yd, wd, hd);
        blitSurface(dst, dt, dr.left, dr.top, src, nullptr, RECT{xs, top, xs + ws, top + hs}, op,
                    false, 0);
        return hs;
    }
    // Scaled: nearest source pixel for every destination pixel.
    Converter conv;
    makeConverter(conv, src, nullptr, dt.surface, dst);
    const RECT dr = deviceRect(dt, xd, yd, wd, hd);
    const DWORD mask = bppMask(dt.surface.bpp);
    for (const RECT& a : dt.area.rects()) {
        const RECT piece = intersect(a, dr);
        for (int y = piece.top; y < piece.bottom; ++y) {
            // The product is taken in 64 bits so that large sizes cannot overflow it. Stretching 2
            // rows to 4 maps offsets 0, 1, 2, 3 to rows 0, 0, 1, 1.
            const int sy = top + static_cast<int>((static_cast<long long>(y - dr.top) * hs) / hd);
            // Destination pixels whose source would lie outside the DIB keep their old value.
            if (sy < 0 || sy >= src.height) {
                continue;
            }
            for (int x = piece.left; x < piece.right; ++x) {
                const int sx =
                    xs + static_cast<int>((static_cast<long long>(x - dr.left) * ws) / wd);
                if (sx < 0 || sx >= src.width) {
                    continue;
                }
                const DWORD dv = readPixel(dt.surface, x, y);
                writePixel(dt.surface, x, y, rop3(op, 0, conv(readPixel(src, sx, sy)), dv) & mask);
            }
        }
        if (!isEmpty(piece)) {
            touch(dt.surface, piece);
        }
    }
    return hs;
}

BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop) {
    Target t;
    if (!dcTarget(dc, t)) {
        return FALSE;
    }
    // A negative size extends left or up from the given point: x = 10 with w = -4 becomes x = 6
    // with w = 4.
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    const BYTE op = static_cast<BYTE>(rop >> 16);
    // A missing or null brush draws nothing yet succeeds. Operations without a pattern, such as
    // inverting the destination with 0x55, carry on.
    if (ropUsesPattern(op) && (dc->brush() == nullptr || dc->brush()->null)) {
        return TRUE;
    }
    DWORD pattern = dc->brush() != nullptr ? colorToPixel(dc, t.surface, dc->brush()->color) : 0;
    drawSpan(dc, t, deviceRect(t, x, y, w, h), pattern, rop);
    return TRUE;
}

int FillRect(HDC dc, const RECT* r, HBRUSH brush) {
    Target t;
    if (r == nullptr || !gdiIsLive(brush, OBJ_BRUSH) || !dcTarget(dc, t)) {
        return 0;
    }
    // A null brush leaves the surface alone but still reports success.
    if (!brush->null) {
        fillLogical(dc, t, *r, brush->color);
    }
    return 1;
}

int FrameRect(HDC dc, const RECT* r, HBRUSH brush) {
    Target t;
    if (r == nullptr || !gdiIsLive(brush, OBJ_BRUSH) || !dcTarget(dc, t)) {
        return 0;
    }
    if (brush->null || isEmpty(*r)) {
        return 1;
    }
    const RECT& a = *r;
    // Top and bottom rows take the full width and the side columns fill in between. At a height of
    // 1 the side rectangles come out empty and are dropped by fillLogical.
    fillLogical(dc, t, RECT{a.left, a.top, a.right, a.top + 1}, brush->color);
    fillLogical(dc, t, RECT{a.left, a.bottom - 1, a.right, a.bottom}, brush->color);
    fillLogical(dc, t, RECT{a.left, a.top + 1, a.left + 1, a.bottom - 1}, brush->color);
    fillLogical(dc, t, RECT{a.right - 1, a.top + 1, a.right, a.bottom - 1}, brush->color);
    return 1;
}

BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush) {
    Target t;
    Region* region = regionOf(rgn);
    if (region == nullptr || !gdiIsLive(brush, OBJ_BRUSH) || !dcTarget(dc, t)) {
        return FALSE;
    }
    if (!brush->null) {
        for (const RECT& r : region->rects()) {
            fillLogical(dc, t, r, brush->color);
        }
    }
    return TRUE;
}

BOOL FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int w, int h) {
    Target t;
    Region* region = regionOf(rgn);
    if (region == nullptr || !gdiIsLive(brush, OBJ_BRUSH) || !dcTarget(dc, t) || w < 1 || h < 1) {
        return FALSE;
    }
    // The frame: the pixels within w across or h down of the region's outside.
    Region inner = *region;
    // A pixel stays in inner only if its neighbours at every distance up to w on both sides are in
    // the region; testing w alone would miss narrow gaps. For columns 0 to 9 and w = 2, inner is 2
    // to 7 and the frame is 0, 1, 8 and 9.
    for (int dx = 1; dx <= w; ++dx) {
        Region l = *region;
        Region r = *region;
        l.offset(-dx, 0);
        r.offset(dx, 0);
        inner.intersect(l).intersect(r);
    }
    for (int dy = 1; dy <= h; ++dy) {
        Region u = *region;
        Region d = *region;
        u.offset(0, -dy);
        d.offset(0, dy);
        inner.intersect(u).intersect(d);
    }
    Region frame = *region;
    frame.subtract(inner);
    if (!brush->null) {
        for (const RECT& r : frame.rects()) {
            fillLogical(dc, t, r, brush->color);
        }
    }
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old) {
    if (!isLiveDC(dc)) {
        return FALSE;
    }
    // The old position is handed out before it is overwritten.
    if (old != nullptr) {
        *old = dc->pos;
    }
    dc->pos = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    if (!isLiveDC(dc)) {
        return FALSE;
    }
    Target t;
    const POINT from = dc->pos;
    // Stored before anything can return early, so the position moves even if nothing is drawn, and
    // before cutToBox changes x and y.
    dc->pos = POINT{x, y};
    if (!dcTarget(dc, t)) {
        return FALSE;
    }
    PenObject* pen = dc->pen();
    if (pen == nullptr || pen->style == PS_NULL) {
        return TRUE;
    }
    const DWORD pixel = colorToPixel(dc, t.surface, pen->color);
    int x0 = from.x;
    int y0 = from.y;
    if (!cutToBox(t, pen->width, x0, y0, x, y)) {
        return TRUE; // nothing of it can show
    }
    // Bresenham, leaving out the end point.
    const int dx = std::abs(x - x0);
    const int dy = -std::abs(y - y0);
    const int stepX = x0 < x ? 1 : -1;
    const int stepY = y0 < y ? 1 : -1;
    // With dy kept negative, err balances the two directions. From (0, 0) to (3, 1) it starts at 2
    // and the walk plots (0, 0), (1, 0) and (2, 1), then stops on reaching the end.
    int err = dx + dy;
    while (x0 != x || y0 != y) {
        plotPen(dc, t, x0, y0, pen->width, pixel);
        // Both tests use the error from before this step, so x and y may both advance for a
        // diagonal move.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += stepX;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += stepY;
        }
    }
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    Target t;
    if (!dcTarget(dc, t)) {
        return FALSE;
    }
    // Corners may come in any order; the edge arithmetic below relies on left and top being the
    // smaller ones.
    if (right < left) {
        std::swap(left, right);
    }
    if (bottom < top) {
        std::swap(top, bottom);
    }
    PenObject* pen = dc->pen();
    BrushObject* brush = dc->brush();
    const bool framed = pen != nullptr && pen->style != PS_NULL;
    if (!framed) {
        // Without a pen the filled area is one pixel smaller across and down.
        if (brush != nullptr && !brush->null) {
            fillLogical(dc, t, RECT{left, top, right - 1, bottom - 1}, brush->color);
        }
        return TRUE;
    }
    const int w = pen->width;
    // With left = 0, right = 10 and a pen of 3, lo is 1 and hi is 2: the left edge covers -1 to 1,
    // the right edge 8 to 10, and the brush fills 2 to 7.
    const int lo = (w - 1) / 2;
    const int hi = w - lo; // frame covers [edge - lo, edge - lo + w)
    if (brush != nullptr && !brush->null) {
        fillLogical(dc, t, RECT{left - lo + w, top - lo + w, right - 1 - lo, bottom - 1 - lo},
                    brush->color);
    }
    const COLORREF c = pen->color;
    fillLogical(dc, t, RECT{left - lo, top - lo, right - 1 + hi, top - lo + w}, c);
    fillLogical(dc, t, RECT{left - lo, bottom - 1 - lo, right - 1 + hi, bottom - 1 + hi}, c);
    fillLogical(dc, t, RECT{left - lo, top - lo + w, left - lo + w, bottom - 1 - lo}, c);
    fillLogical(dc, t, RECT{right - 1 - lo, top - lo + w, right - 1 + hi, bottom - 1 - lo}, c);
    return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF c) {
    Target t;
    if (!dcTarget(dc, t)) {
        return CLR_INVALID;
    }
    const int px = x + t.origin.x;
    const int py = y + t.origin.y;
    // The area test must come before the write, because writePixel does no bounds checking.
    if (!t.area.contains(px, py)) {
        return CLR_INVALID;
    }
    const DWORD v = colorToPixel(dc, t.surface, c);
    writePixel(t.surface, px, py, v);
    touch(t.surface, RECT{px, py, px + 1, py + 1});
    // Returns the colour as stored, which can differ from c when the surface cannot represent it
    // exactly.
    return pixelToColor(t.surface, v);
}

COLORREF GetPixel(HDC dc, int x, int y) {
    Target t;
    if (!dcTarget(dc, t)) {
        return CLR_INVALID;
    }
    const int px = x + t.origin.x;
    const int py = y + t.origin.y;
    // Pixels clipped away cannot be read either; they give CLR_INVALID just as those off the
    // surface do.
    if (!t.area.contains(px, py)) {
        return CLR_INVALID;
    }
    return pixelToColor(t.surface, readPixel(t.surface, px, py));
}

} // namespace win
