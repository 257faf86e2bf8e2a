// Drawing into memory: DIB sections, blits, raster operations, clipping, colours and shapes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "win/gdi.h"
#include "win/region.h"

using namespace win;

namespace {

// An 8-bit DIB section whose colour table is a grey ramp (entry i = (i, i, i)) selected into
// its own memory DC.
struct Dib {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    // Points into memory owned by the bitmap, so it is valid until the destructor deletes bmp.
    BYTE* bits = nullptr;
    int width = 0;
    int height = 0;
    int bpp = 0;
    int pitch = 0;
    bool topDown = true;

    // Takes other depths as well as 8 bits, and either row order. The colour table is filled in
    // for each depth, though above 8 bits the pixels hold their colours directly and do not index
    // it.
    Dib(int w, int h, int depth = 8, bool down = true) : width(w), height(h), bpp(depth) {
        topDown = down;
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
        bi->bmiHeader.biSize = 40;
        bi->bmiHeader.biWidth = w;
        // The sign of the height selects the row order: negative is top-down, positive is
        // bottom-up.
        bi->bmiHeader.biHeight = down ? -h : h;
        bi->bmiHeader.biPlanes = 1;
        bi->bmiHeader.biBitCount = static_cast<WORD>(depth);
        auto* table = reinterpret_cast<RGBQUAD*>(info.data() + 40);
        if (depth == 1) {
            table[0] = RGBQUAD{0, 0, 0, 0};
            table[1] = RGBQUAD{255, 255, 255, 0};
        } else {
            for (int i = 0; i < 256; ++i) {
                table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
            }
        }
        void* p = nullptr;
        bmp = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<BYTE*>(p);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bmp);
        // Rows are rounded up to 32 bits. Five pixels of 24 bits are 120 bits, which gives (120 +
        // 31) / 32 = 4 units, or 16 bytes.
        pitch = ((w * depth + 31) / 32) * 4;
    }
    ~Dib() {
        // The old bitmap goes back first, since a bitmap still selected in a DC cannot be deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
    // Counts rows from the top of the picture in either order. In a bottom-up section of height 3,
    // row 0 starts at bits + 2 * pitch.
    BYTE* row(int y) const { return bits + (topDown ? y : height - 1 - y) * pitch; }
    // Here x is a byte offset, so it names a pixel only at 8 bits. Deeper surfaces go through
    // row() and multiply by the pixel size.
    BYTE& at(int x, int y) const { return row(y)[x]; }
    // Works on the memory as a whole, padding included, so it does not depend on the row order.
    void fill(BYTE v) const { std::memset(bits, v, static_cast<std::size_t>(pitch) * height); }
    // Pixel values x + 16 * y.
    void pattern() const {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Up to 16 by 16 the values are distinct and reveal their origin: 35 can only come
                // from (3, 2).
                at(x, y) = static_cast<BYTE>(x + 16 * y);
            }
        }
    }
};

TEST(GdiDibSection, RowsAndPixelFormats) {
    struct Case {
        int bpp;
        bool topDown;
        COLORREF color;
        std::vector<BYTE> bytes; // of pixel (1, 0)
    };
    // The 16-bit format has five bits a channel: RGB(255, 0, 8) becomes 31 << 10 | 1 = 0x7C01,
    // stored low byte first. At 24 and 32 bits the bytes run blue, green, red.
    const Case cases[] = {
        {8, true, RGB(7, 7, 7), {7}},
        {8, false, RGB(200, 200, 200), {200}},
        {16, true, RGB(255, 0, 8), {0x01, 0x7C}},
        {24, false, RGB(1, 2, 3), {3, 2, 1}},
        {32, true, RGB(10, 20, 30), {30, 20, 10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << (c.topDown ? " top-down" : " bottom-up"));
        // Five pixels leave padding at 8, 16 and 24 bits, so a wrong pitch would put row 0 of the
        // bottom-up cases elsewhere.
        Dib d(5, 3, c.bpp, c.topDown);
        ASSERT_NE(d.bmp, nullptr);
        EXPECT_EQ(GetDeviceCaps(d.dc, BITSPIXEL), c.bpp);
        SetPixel(d.dc, 1, 0, c.color);
        const int bytes = c.bpp / 8;
        const BYTE* p = d.row(0) + bytes;
        EXPECT_EQ(std::vector<BYTE>(p, p + bytes), c.bytes);
        // Row 0 of a bottom-up DIB is the last row in memory.
        EXPECT_EQ(d.row(0) == d.bits, c.topDown);
        // The mask keeps the top five bits of a channel, which is what the 16-bit surface can
        // hold.
        EXPECT_EQ(GetPixel(d.dc, 1, 0) & 0xF8F8F8, c.color & 0xF8F8F8);
        // Column 5 is the first one outside the bitmap.
        EXPECT_EQ(GetPixel(d.dc, 5, 0), CLR_INVALID);
    }
}

TEST(GdiDibSection, RefusesBadHeaders) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biPlanes = 1;
    struct Case {
        LONG w, h;
        WORD bpp;
    };
    // In turn: no width, no height, an unsupported depth, a size that overflows 32-bit arithmetic,
    // and a negative width. A negative height would be valid, as it means top-down.
    for (const Case& c : {Case{0, 4, 8}, Case{4, 0, 8}, Case{4, 4, 7}, Case{1 << 30, 1 << 30, 32},
                          Case{-3, 4, 8}}) {
        bi.bmiHeader.biWidth = c.w;
        bi.bmiHeader.biHeight = c.h;
        bi.bmiHeader.biBitCount = c.bpp;
        // Starts non-null, so a null afterwards shows that the failing call cleared it.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
        EXPECT_EQ(bits, nullptr);
    }
}

TEST(GdiBitBlt, RasterOperations) {
    struct Case {
        DWORD rop;
        BYTE expect;
    };
    // Worked out from source 0x0F and destination 0x3C. SRCERASE, for example, is the source AND
    // the inverted destination: 0x0F & 0xC3 = 0x03. Both surfaces share one grey ramp, so the
    // operations can be checked on the stored bytes.
    const Case cases[] = {{SRCCOPY, 0x0F},   {SRCAND, 0x0C},     {SRCPAINT, 0x3F},
                          {SRCINVERT, 0x33}, {NOTSRCCOPY, 0xF0}, {DSTINVERT, 0xC3},
                          {BLACKNESS, 0x00}, {WHITENESS, 0xFF},  {SRCERASE, 0x03}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.rop);
        Dib src(4, 4);
        Dib dst(4, 4);
        src.fill(0x0F);
        dst.fill(0x3C);
        ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 2, 2, src.dc, 0, 0, c.rop));
        EXPECT_EQ(dst.at(1, 1), c.expect);
        EXPECT_EQ(dst.at(2, 2), c.expect);
        // The blit covers columns and rows 1 to 2, so these two pixels lie outside it and keep the
        // fill value.
        EXPECT_EQ(dst.at(0, 0), 0x3C);
        EXPECT_EQ(dst.at(3, 2), 0x3C);
    }
}

TEST(GdiBitBlt, OverlappingCopyOnOneSurface) {
    struct Case {
        int sx, sy, dx, dy;
    };
    // Moves right, left, down, up and along diagonals, since the safe copying order depends on the
    // direction. The largest move ends at (11, 8), still inside the 12 by 10 surface.
    for (const Case& c : {Case{0, 0, 1, 0}, Case{1, 0, 0, 0}, Case{0, 0, 0, 1}, Case{0, 1, 0, 0},
                          Case{0, 0, 3, 2}, Case{3, 2, 0, 0}, Case{2, 0, 0, 3}}) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << " -> " << c.dx << "," << c.dy);
        Dib d(12, 10);
        d.pattern();
        std::vector<BYTE> before(d.bits, d.bits + d.pitch * d.height);
        ASSERT_TRUE(BitBlt(d.dc, c.dx, c.dy, 8, 6, d.dc, c.sx, c.sy, SRCCOPY));
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Compared with the saved picture, because the copy overwrites part of its own
                // source. A naive forward copy one pixel to the right would smear the first pixel
                // along the row.
                ASSERT_EQ(d.at(c.dx + x, c.dy + y), before[(c.sy + y) * d.pitch + c.sx + x]);
            }
        }
    }
}

// Rows of every length around the sizes the row copy treats apart, between two surfaces and
// shifted by a pixel on one: exactly the rectangle moves, nothing beside it changes.
TEST(GdiBitBlt, RowsOfEveryLength) {
    for (const bool same : {false, true}) {
        for (const int w : {1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 255, 256, 257, 390}) {
            SCOPED_TRACE(testing::Message() << "width " << w << (same ? " on one surface" : ""));
            Dib src(400, 6);
            Dib other(400, 6);
            // On one surface dst is another name for src, and the second section stays unused.
            Dib& dst = same ? src : other;
            for (int y = 0; y < 6; ++y) {
                for (int x = 0; x < 400; ++x) {
                    // Neighbours in a row differ by 7 and repeat only after 256 columns, and rows
                    // differ by 13, so a copy that is off by one pixel is noticed.
                    src.at(x, y) = static_cast<BYTE>(x * 7 + y * 13 + 1);
                }
            }
            // Clearing dst when both names mean one surface would wipe out the pattern just
            // written.
            if (!same) {
                dst.fill(0);
            }
            std::vector<BYTE> before(src.bits, src.bits + src.pitch * src.height);
            // Needed beside the first copy for pixels outside the rectangle, which must equal the
            // old destination.
            std::vector<BYTE> old(dst.bits, dst.bits + dst.pitch * dst.height);
            ASSERT_TRUE(BitBlt(dst.dc, 5, 2, w, 4, src.dc, 4, 1, SRCCOPY));
            for (int y = 0; y < 6; ++y) {
                for (int x = 0; x < 400; ++x) {
                    // The four rows starting at 2 reach the bottom of the six, so y needs no upper
                    // bound. Source and destination differ by (1, 1), which is the -1 in both
                    // indices below.
                    const bool inside = x >= 5 && x < 5 + w && y >= 2;
                    ASSERT_EQ(dst.at(x, y),
                              inside ? before[(y - 1) * src.pitch + x - 1] : old[y * dst.pitch + x])
                        << x << "," << y;
                }
            }
        }
    }
}

TEST(GdiBitBlt, TheSourceClipLimitsOnlyWhereACopyLands) {
    // The clip (the right half) is selected into the source DC; read from it, it limits nothing,
    // and within one DC it limits only the destination.
    for (bool same : {false, true}) {
        for (bool transparent : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (same ? "one DC" : "two DCs") << (transparent ? ", transparent" : ""));
            Dib src(12, 10);
            src.pattern();
            Dib other(12, 10);
            other.fill(0xEE);
            const Dib& dst = same ? src : other;
            const std::vector<BYTE> before(src.bits, src.bits + src.pitch * src.height);
            const std::vector<BYTE> dstBefore(dst.bits, dst.bits + dst.pitch * dst.height);
            // Keeps columns 6 to 11.
            HRGN clip = CreateRectRgn(6, 0, 12, 10);
            SelectClipRgn(src.dc, clip);
            if (transparent) {
                // Leaves out pixel 0x13 (grey 19) only.
                ASSERT_TRUE(
                    TransparentBlt(dst.dc, 4, 2, 5, 4, src.dc, 0, 0, 5, 4, RGB(19, 19, 19)));
            } else {
                ASSERT_TRUE(BitBlt(dst.dc, 4, 2, 5, 4, src.dc, 0, 0, SRCCOPY));
            }
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 5; ++x) {
                    const BYTE s = before[y * src.pitch + x];
                    const BYTE old = dstBefore[(2 + y) * dst.pitch + 4 + x];
                    // The copy lands on columns 4 to 8. Within one DC the clip cuts that to 6 to
                    // 8; with two DCs the destination has no clip and the full width is written.
                    const bool lands = !same || 4 + x >= 6;
                    // In the pattern 0x13 is the source pixel (3, 1), so the transparent copy
                    // leaves (7, 3) of the destination as it was.
                    const bool left = transparent && s == 0x13;
                    ASSERT_EQ(dst.at(4 + x, 2 + y), lands && !left ? s : old) << x << "," << y;
                }
            }
            SelectClipRgn(src.dc, nullptr);
            DeleteObject(clip);
        }
    }
}

// Plain copies at every depth and row order through clips of several pieces: a hole (pieces
// of part rows) and two bands of whole rows.
TEST(GdiBitBlt, PlainCopiesThroughEveryPieceOfTheClip) {
    struct Case {
        const char* name;
        int dx, dy, w, h, sx, sy;
        bool hole;
    };
    // The first case shifts the picture between the two surfaces. The second covers full rows but
    // starts at source row 1, so its tenth row has no source and must not be written.
    const Case cases[] = {
        {"hole, moved", 1, 2, 10, 7, 2, 0, true},
        {"whole rows", 0, 0, 12, 10, 0, 1, false},
    };
    for (const Case& c : cases) {
        for (int depth : {8, 16, 24, 32}) {
            for (int order = 0; order < 4; ++order) {
                // Bit 0 of order picks the row order of the source and bit 1 that of the
                // destination, so 0 to 3 give the four combinations.
                const bool srcDown = order & 1, dstDown = order & 2;
                SCOPED_TRACE(testing::Message()
                             << c.name << ", " << depth << " bits, order " << order);
                Dib src(12, 10, depth, srcDown);
                Dib dst(12, 10, depth, dstDown);
                const int bpp = depth / 8;
                for (int y = 0; y < 10; ++y) {
                    for (int i = 0; i < 12 * bpp; ++i) {
                        // Varies by byte and not by pixel, so swapped bytes within a deep pixel
                        // are caught too.
                        src.row(y)[i] = static_cast<BYTE>(7 * i + 31 * y + 1);
                    }
                }
                dst.fill(0xEE);
                HRGN clip = CreateRectRgn(1, 1, 11, 9);
                HRGN cut = c.hole ? CreateRectRgn(4, 3, 7, 6) : CreateRectRgn(0, 4, 12, 6);
                if (!c.hole) {
                    // The clip is widened to full rows 1 to 8. Cutting out rows 4 and 5 then
                    // leaves two bands, 1 to 3 and 6 to 8.
                    SetRectRgn(clip, 0, 1, 12, 9);
                }
                CombineRgn(clip, clip, cut, RGN_DIFF);
                // Confirms that the clip really has several pieces; a simple rectangle would leave
                // the piecewise copy untested.
                ASSERT_EQ(SelectClipRgn(dst.dc, clip), COMPLEXREGION);
                ASSERT_TRUE(BitBlt(dst.dc, c.dx, c.dy, c.w, c.h, src.dc, c.sx, c.sy, SRCCOPY));
                for (int y = 0; y < 10; ++y) {
                    for (int x = 0; x < 12; ++x) {
                        const bool inClip = c.hole ? x >= 1 && x < 11 && y >= 1 && y < 9 &&
                                                         !(x >= 4 && x < 7 && y >= 3 && y < 6)
                                                   : y >= 1 && y < 9 && !(y >= 4 && y < 6);
                        // Maps a destination pixel back to its source: in the moved case (1, 2)
                        // comes from (2, 0).
                        const int u = x - c.dx + c.sx, v = y - c.dy + c.sy;
                        const bool lands = inClip && x >= c.dx && x < c.dx + c.w && y >= c.dy &&
                                           y < c.dy + c.h && u < 12 && v < 10;
                        for (int b = 0; b < bpp; ++b) {
                            const BYTE want = lands ? src.row(v)[u * bpp + b] : BYTE{0xEE};
                            ASSERT_EQ(dst.row(y)[x * bpp + b], want) << x << "," << y;
                        }
                    }
                }
                SelectClipRgn(dst.dc, nullptr);
                DeleteObject(clip);
                DeleteObject(cut);
            }
        }
    }
}

TEST(GdiBitBlt, SourceOutsideItsBitmapMovesTheDestination) {
    Dib src(4, 4);
    Dib dst(8, 8);
    src.pattern();
    dst.fill(0xEE);
    ASSERT_TRUE(BitBlt(dst.dc, 2, 2, 4, 4, src.dc, -2, -1, SRCCOPY));
    // Source (0, 0) lands at (4, 3); nothing is written where the source was missing.
    EXPECT_EQ(dst.at(4, 3), src.at(0, 0));
    // Destination (5, 5) minus the origin (2, 2) plus the source origin (-2, -1) gives source (1,
    // 2).
    EXPECT_EQ(dst.at(5, 5), src.at(1, 2));
    EXPECT_EQ(dst.at(3, 3), 0xEE);
    EXPECT_EQ(dst.at(4, 2), 0xEE);
}

TEST(GdiClip, RegionWithAHoleClipsEveryOperation) {
    HRGN outer = CreateRectRgn(1, 1, 9, 9);
    HRGN hole = CreateRectRgn(3, 3, 6, 6);
    CombineRgn(outer, outer, hole, RGN_DIFF);
    Dib src(10, 10);
    src.fill(0x40);
    enum Op { Fill, Blt, Pixel, Line, Pat };
    for (Op op : {Fill, Blt, Pixel, Line, Pat}) {
        SCOPED_TRACE(op);
        Dib d(10, 10);
        d.fill(0x11);
        // The DC works on its own copy of the region, so the same outer can serve all five passes
        // and is deleted after the loop.
        ASSERT_EQ(SelectClipRgn(d.dc, outer), COMPLEXREGION);
        HBRUSH b = CreateSolidBrush(RGB(0x40, 0x40, 0x40));
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x40, 0x40, 0x40));
        // PatBlt paints with the selected brush and LineTo with the selected pen, while FillRect
        // is handed its brush directly. All of them use one colour so that a single check fits the
        // five operations.
        HGDIOBJ oldBrush = SelectObject(d.dc, b);
        HGDIOBJ oldPen = SelectObject(d.dc, pen);
        RECT all{0, 0, 10, 10};
        switch (op) {
        case Fill:
            FillRect(d.dc, &all, b);
            break;
        case Blt:
            BitBlt(d.dc, 0, 0, 10, 10, src.dc, 0, 0, SRCCOPY);
            break;
        case Pixel:
            for (int y = 0; y < 10; ++y) {
                for (int x = 0; x < 10; ++x) {
                    SetPixel(d.dc, x, y, RGB(0x40, 0x40, 0x40));
                }
            }
            break;
        case Line:
            for (int y = 0; y < 10; ++y) {
                MoveToEx(d.dc, 0, y, nullptr);
                // The end point is not drawn, so stopping at 11 covers the full row of ten and
                // leaves the cutting to the clip.
                LineTo(d.dc, 11, y);
            }
            break;
        case Pat:
            PatBlt(d.dc, 0, 0, 10, 10, PATCOPY);
            break;
        }
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                const bool inside =
                    x >= 1 && x < 9 && y >= 1 && y < 9 && !(x >= 3 && x < 6 && y >= 3 && y < 6);
                ASSERT_EQ(d.at(x, y), inside ? 0x40 : 0x11) << x << "," << y;
            }
        }
        SelectClipRgn(d.dc, nullptr);
        // The brush and pen must be out of the DC before they are deleted; they are made anew in
        // each pass.
        SelectObject(d.dc, oldBrush);
        SelectObject(d.dc, oldPen);
        DeleteObject(b);
        DeleteObject(pen);
    }
    DeleteObject(outer);
    DeleteObject(hole);
}

TEST(GdiBitBlt, MonochromeSourceExpandsThroughTextAndBackgroundColours) {
    // Rows of 16 bits: 0b10100000..., 0b01010000...
    const BYTE rows[] = {0xA0, 0x00, 0x50, 0x00};
    // CreateBitmap expects rows padded to 16 bits, so four pixels take two bytes: 0xA0 is 1010 in
    // the leading bits, followed by filler.
    HBITMAP mono = CreateBitmap(4, 2, 1, 1, rows);
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mdc, mono);
    Dib d(4, 2);
    d.fill(0x0F);
    SetTextColor(d.dc, RGB(0x30, 0x30, 0x30)); // for 0 bits
    SetBkColor(d.dc, RGB(0xC0, 0xC0, 0xC0));   // for 1 bits
    ASSERT_TRUE(BitBlt(d.dc, 0, 0, 4, 2, mdc, 0, 0, SRCCOPY));
    const BYTE expect[2][4] = {{0xC0, 0x30, 0xC0, 0x30}, {0x30, 0xC0, 0x30, 0xC0}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(d.at(x, y), expect[y][x]) << x << "," << y;
        }
    }
    // The glyph idiom: AND with (ink black, rest white), then OR with (ink colour, rest black).
    d.fill(0x0F);
    SetBkColor(d.dc, RGB(0, 0, 0));
    SetTextColor(d.dc, RGB(255, 255, 255));
    // Here 1 bits become 0 and clear the destination, while 0 bits become 0xFF and keep its 0x0F.
    BitBlt(d.dc, 0, 0, 4, 2, mdc, 0, 0, SRCAND);
    SetBkColor(d.dc, RGB(0x80, 0x80, 0x80));
    SetTextColor(d.dc, RGB(0, 0, 0));
    // Now 1 bits become 0x80 and fill the cleared pixels, while 0 bits become 0 and change
    // nothing. The result is 0x80 at the ink and 0x0F beside it.
    BitBlt(d.dc, 0, 0, 4, 2, mdc, 0, 0, SRCPAINT);
    EXPECT_EQ(d.at(0, 0), 0x80);
    EXPECT_EQ(d.at(1, 0), 0x0F);
    EXPECT_EQ(d.at(1, 1), 0x80);
    SelectObject(mdc, old);
    DeleteDC(mdc);
    DeleteObject(mono);
}

TEST(GdiStretchDIBits, OneToOneWithBottomUpRowsCountedFromTheBottom) {
    // A 2x4 bottom-up DIB whose stored rows (bottom first) hold 1, 2, 3, 4.
    std::vector<BYTE> info(40 + 256 * 4);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    // The positive height of 4 makes the rows bottom-up.
    bi->bmiHeader = BITMAPINFOHEADER{40, 2, 4, 1, 8, 0, 0, 0, 0, 0, 0};
    auto* table = reinterpret_cast<RGBQUAD*>(info.data() + 40);
    for (int i = 0; i < 256; ++i) {
        table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    }
    // A row holds two pixels and two padding bytes.
    const BYTE pix[16] = {1, 1, 0, 0, 2, 2, 0, 0, 3, 3, 0, 0, 4, 4, 0, 0};
    struct Case {
        int bpp, ys;
        BYTE top; // destination row 0
    };
    // Two rows from ys = 0 are the stored rows 1 and 2, of which the higher lands on top, so row 0
    // reads 2 and row 1 reads 1. From ys = 2 the stored rows are 3 and 4, and row 0 reads 4.
    for (const Case& c : {Case{8, 0, 2}, Case{8, 2, 4}, Case{24, 0, 2}}) {
        Dib d(2, 2, c.bpp);
        ASSERT_EQ(StretchDIBits(d.dc, 0, 0, 2, 2, 0, c.ys, 2, 2, pix, bi, DIB_RGB_COLORS, SRCCOPY),
                  2);
        EXPECT_EQ(GetRValue(GetPixel(d.dc, 0, 0)), c.top);
        EXPECT_EQ(GetRValue(GetPixel(d.dc, 1, 1)), c.top - 1);
    }
}

TEST(GdiColours, ResolutionOnEightBitAndDeepSurfaces) {
    // LOGPALETTE includes one entry of four bytes, so 255 more are added. CreatePalette copies the
    // entries, which is why the buffer can be freed right after it.
    LOGPALETTE* lp = static_cast<LOGPALETTE*>(operator new(sizeof(LOGPALETTE) + 255 * 4));
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    for (int i = 0; i < 256; ++i) {
        // The ramp is reversed against the colour table of Dib, so palette index and pixel byte
        // differ: index 10 is grey 245. A mix-up of the two would show.
        lp->palPalEntry[i] = PALETTEENTRY{BYTE(255 - i), BYTE(255 - i), BYTE(255 - i), 0};
    }
    HPALETTE pal = CreatePalette(lp);
    operator delete(lp);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(250, 250, 250)), 5u);
    EXPECT_EQ(GetNearestPaletteIndex(pal, PALETTEINDEX(9)), 9u);
    struct Case {
        int bpp;
        COLORREF c;
        COLORREF expect; // GetPixel
    };
    // On an 8-bit surface the colour is resolved first and then matched to the colour table.
    // RGB(101, 99, 100) is not a grey and lands on entry 100, whereas a deep surface stores its
    // colour without matching.
    const Case cases[] = {
        {8, RGB(100, 100, 100), RGB(100, 100, 100)},
        {8, RGB(101, 99, 100), RGB(100, 100, 100)}, // nearest entry
        {8, PALETTERGB(60, 60, 60), RGB(60, 60, 60)},
        {8, PALETTEINDEX(10), RGB(245, 245, 245)}, // the palette's colour, then nearest
        {24, PALETTEINDEX(10), RGB(245, 245, 245)},
        {24, PALETTERGB(1, 2, 3), RGB(1, 2, 3)},
        {32, RGB(9, 8, 7), RGB(9, 8, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " " << std::hex << c.c);
        Dib d(2, 2, c.bpp);
        HPALETTE old = SelectPalette(d.dc, pal, FALSE);
        // SetPixel returns the colour really stored, so it has to agree with the GetPixel that
        // follows.
        EXPECT_EQ(SetPixel(d.dc, 0, 0, c.c), c.expect);
        EXPECT_EQ(GetPixel(d.dc, 0, 0), c.expect);
        // Lets go of pal in each pass, so that the DeleteObject at the end can succeed.
        SelectPalette(d.dc, old, FALSE);
    }
    EXPECT_FALSE(DeleteObject(GetStockObject(DEFAULT_PALETTE)));
    EXPECT_TRUE(DeleteObject(pal));
}

TEST(GdiColours, ColourTableChangesTheMappingOfCopies) {
    Dib src(1, 1);
    Dib dst(1, 1);
    src.fill(10);
    // RGBQUAD runs blue, green, red, so the third value is the red one.
    RGBQUAD q{0, 0, 200, 0}; // entry 10 of the source becomes red
    ASSERT_EQ(SetDIBColorTable(src.dc, 10, 1, &q), 1u);
    RGBQUAD back{};
    ASSERT_EQ(GetDIBColorTable(src.dc, 10, 1, &back), 1u);
    EXPECT_EQ(back.rgbRed, 200);
    // The copy goes by colour and not by index: byte 10 now means (200, 0, 0), which the
    // destination has to match in its own table. By squared distance grey 67 gives 26667 and grey
    // 66 gives 26668, so 67 wins by one.
    BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, SRCCOPY);
    // The grey ramp's nearest to (200, 0, 0) is grey 67.
    EXPECT_EQ(dst.at(0, 0), 67);
}

TEST(GdiShapes, LinesLeaveOutTheirEndPoint) {
    struct Case {
        int x1, y1, x2, y2;
        std::vector<POINT> inked;
    };
    // A line with equal ends inks nothing. The huge coordinates check that the visible part comes
    // out exact without overflow and without walking over the invisible pixels.
    const Case cases[] = {
        {0, 0, 0, 0, {}},
        {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
        {1, 3, 1, 0, {{1, 3}, {1, 2}, {1, 1}}},
        {0, 0, 2, 2, {{0, 0}, {1, 1}}},
        // Far beyond the bitmap: the same pixels, at once.
        {-1000000000, 1, 2000000000, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {1, 3, 1, -2000000000, {{1, 3}, {1, 2}, {1, 1}, {1, 0}}},
        {-1000000, -1000000, 1000000, 1000000, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {-2000000000, 10, 2000000000, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2);
        Dib d(4, 4);
        d.fill(0);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
        HGDIOBJ old = SelectObject(d.dc, pen);
        MoveToEx(d.dc, c.x1, c.y1, nullptr);
        LineTo(d.dc, c.x2, c.y2);
        POINT pos{};
        // MoveToEx hands back the previous position, which has to be the end of the line even
        // where that point lies far outside the bitmap.
        MoveToEx(d.dc, 0, 0, &pos);
        EXPECT_EQ(pos.x, c.x2);
        EXPECT_EQ(pos.y, c.y2);
        int count = 0;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                count += d.at(x, y) == 9;
            }
        }
        // The count rules out surplus pixels and the loop below finds missing ones; together they
        // fix the exact set.
        EXPECT_EQ(count, static_cast<int>(c.inked.size()));
        for (const POINT& p : c.inked) {
            EXPECT_EQ(d.at(p.x, p.y), 9) << p.x << "," << p.y;
        }
        SelectObject(d.dc, old);
        DeleteObject(pen);
    }
}

TEST(GdiShapes, RectangleFrameRectAndFrameRgn) {
    Dib d(8, 8);
    d.fill(0);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
    HBRUSH brush = CreateSolidBrush(RGB(2, 2, 2));
    HGDIOBJ oldPen = SelectObject(d.dc, pen);
    HGDIOBJ oldBrush = SelectObject(d.dc, brush);
    // Covers columns 1 to 4 and rows 1 to 3, with the pen on the border and the brush inside.
    Rectangle(d.dc, 1, 1, 5, 4);
    EXPECT_EQ(d.at(1, 1), 1);
    EXPECT_EQ(d.at(4, 3), 1);
    EXPECT_EQ(d.at(2, 2), 2);
    EXPECT_EQ(d.at(5, 1), 0);
    EXPECT_EQ(d.at(1, 4), 0);
    // Without a pen the filled area is one pixel smaller.
    d.fill(0);
    SelectObject(d.dc, GetStockObject(NULL_PEN));
    // With the null pen the fill ends at column 3 and row 2, so (4, 3), a border pixel before,
    // stays 0.
    Rectangle(d.dc, 1, 1, 5, 4);
    EXPECT_EQ(d.at(1, 1), 2);
    EXPECT_EQ(d.at(3, 2), 2);
    EXPECT_EQ(d.at(4, 3), 0);
    // FrameRgn: the border inside the region, 2 across and 1 down.
    d.fill(0);
    HRGN r = CreateRectRgn(0, 0, 6, 5);
    // The region is six wide and five high: the frame takes columns 0, 1, 4 and 5 at the sides,
    // and rows 0 and 4 at top and bottom.
    ASSERT_TRUE(FrameRgn(d.dc, r, brush, 2, 1));
    const char* expect[] = {"222222..", "22..22..", "22..22..", "22..22..", "222222..", "........"};
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(d.at(x, y), expect[y][x] == '2' ? 2 : 0) << x << "," << y;
        }
    }
    RECT fr{0, 0, 3, 3};
    d.fill(0);
    FrameRect(d.dc, &fr, brush);
    // Pixels here are 0 or 2, so the sum of 6 means that all three lie on the frame.
    EXPECT_EQ(d.at(0, 0) + d.at(2, 2) + d.at(1, 0), 6);
    EXPECT_EQ(d.at(1, 1), 0);
    SelectObject(d.dc, oldPen);
    SelectObject(d.dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(r);
}

TEST(GdiObjects, SelectedObjectsAreNotDeletedAndDCsDoNotLeak) {
    { Dib warm(1, 1); } // the stock objects are made on first use
    // Taken after the warm-up, since stock objects made later would look like a leak.
    const std::size_t before = gdiLiveCount();
    {
        Dib d(2, 2);
        // The refusal must leave the bitmap intact, because the destructor of Dib still has to
        // deselect and delete it.
        EXPECT_FALSE(DeleteObject(d.bmp)); // still selected
        HDC other = CreateCompatibleDC(nullptr);
        EXPECT_EQ(SelectObject(other, d.bmp), nullptr); // one DC at a time
        DeleteDC(other);
    }
    // Both DCs and the bitmap are gone here, as d was destroyed at the brace above. A higher count
    // would mean that a refused call left something behind.
    EXPECT_EQ(gdiLiveCount(), before);
}

} // namespace
