// Canvases: memory canvases, palettes, colours, copies with their clipping, transparent copies,
// shapes and text.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "drawingapp.h"
#include "qzcanvas.h"
#include "qzfont.h"

namespace {

// Gives direct access to a canvas's pixels through lock(). The address is taken once, so later
// drawing on the same canvas shows through an existing Pixels. The constructor uses EXPECT_TRUE
// because the ASSERT macros return from the function, which a constructor does not allow.
struct Pixels {
    std::uint8_t* p = nullptr;
    std::int32_t pitch = 0;
    std::int32_t bytes = 1;
    explicit Pixels(QZMemCanvas& c) : bytes(c.getDepth() / 8) {
        void* v = nullptr;
        EXPECT_TRUE(c.lock(v, pitch));
        p = static_cast<std::uint8_t*>(v);
    }
    // The offset is in bytes: y rows of pitch plus x pixels of their own width. On a 24-bit canvas
    // the result is the pixel's first byte, its blue.
    std::uint8_t& at(int x, int y) const { return p[y * pitch + x * bytes]; }
};

// An 8-bit canvas whose pixels are x + 16 * y.
void pattern(QZMemCanvas& c) {
    // On the canvases used here, at most 12 by 12, the largest value is 11 + 16 * 11 = 187. So no
    // pixel repeats and none equals 255, the white of an untouched destination.
    Pixels px(c);
    for (int y = 0; y < c.getHeight(); ++y) {
        for (int x = 0; x < c.getWidth(); ++x) {
            px.at(x, y) = static_cast<std::uint8_t>(x + 16 * y);
        }
    }
}

TEST(QZMemCanvas, SizePitchAndBackground) {
    struct Case {
        std::int32_t w, h, depth;
        std::int32_t expectW, expectH, pitch;
    };
    // Rows are padded to a multiple of 4 bytes: 13 pixels of 1 byte take 16, 3 of 3 bytes take 12
    // instead of 9, and 5 of 2 bytes take 12 instead of 10. A size that is not positive gives a
    // canvas of 1 by 1, even when only the width is zero, as in the first case.
    const Case cases[] = {{0, 10, 8, 1, 1, 4},  {13, 2, 8, 13, 2, 16}, {3, 2, 24, 3, 2, 12},
                          {5, 1, 16, 5, 1, 12}, {2, 2, 32, 2, 2, 8},   {-4, -4, 8, 1, 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.depth);
        QZMemCanvas m(c.w, c.h, c.depth, 0);
        EXPECT_EQ(m.getWidth(), c.expectW);
        EXPECT_EQ(m.getHeight(), c.expectH);
        EXPECT_EQ(m.getClassID(), QZMemCanvas::classID());
        EXPECT_TRUE(QZMemCanvas::isTopDown());
        void* bits = nullptr;
        std::int32_t pitch = 0;
        ASSERT_TRUE(m.lock(bits, pitch));
        EXPECT_EQ(pitch, c.pitch);
        // Filled with the background: white.
        const auto* last = static_cast<const std::uint8_t*>(bits) + (c.expectH - 1) * pitch +
                           (c.expectW - 1) * (c.depth / 8);
        EXPECT_EQ(last[0], 255);
    }
}

TEST(QZMemCanvas, HugeSizesHaveNoPixels) {
    QZMemCanvas m(1 << 30, 1 << 30, 32, 0);
    // Both results start with junk values, so the checks below prove that a failing lock() resets
    // them. One row alone would need 2^32 bytes, more than a 32-bit pitch can hold.
    void* bits = reinterpret_cast<void*>(1);
    std::int32_t pitch = 7;
    EXPECT_FALSE(m.lock(bits, pitch));
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(pitch, 0);
    m.rectangle(QZRect(0, 0, 10, 10)); // draws nothing, does not fail
}

// Entries 0 to 9 and 246 to 255 are static and ignore what the caller passes. Between them, pure
// black and pure white are moved one step, to (1, 1, 1) and (254, 254, 254); other colours pass
// unchanged, as entry 100 does with (100, 155, 7).
TEST(QZCanvas, SetPaletteKeepsStaticColoursAndReplacesBlackAndWhite) {
    QZMemCanvas m(2, 2, 8, 0);
    QZColor colors[256];
    for (int i = 0; i < 256; ++i) {
        colors[i] = QZColor::fromRGB8(std::uint8_t(i), std::uint8_t(255 - i), 7);
    }
    colors[10] = QZColor::fromRGB8(0, 0, 0);
    colors[245] = QZColor::fromRGB8(255, 255, 255);
    colors[0] = QZColor::fromRGB8(9, 9, 9); // a static entry: ignored
    m.setPalette(colors);
    QZColor defaults[256];
    QZCanvas::defaultPalette(defaults);
    QZColor got[256];
    m.getPalette(got);
    EXPECT_EQ(got[10], QZColor::fromRGB8(1, 1, 1));
    EXPECT_EQ(got[245], QZColor::fromRGB8(254, 254, 254));
    EXPECT_EQ(got[100], QZColor::fromRGB8(100, 155, 7));
    for (int i : {0, 5, 9, 246, 250, 255}) {
        EXPECT_EQ(got[i].red8(), defaults[i].red8()) << i;
        EXPECT_EQ(got[i].blue8(), defaults[i].blue8()) << i;
    }
    EXPECT_EQ(m.getPaletteEntry(100), got[100]);
    // An index outside 0 to 255 answers a default colour instead of reading past the table.
    EXPECT_EQ(m.getPaletteEntry(256), QZColor());
    EXPECT_EQ(m.getPaletteEntry(-1), QZColor());
    // The DIB's colour table follows: palette index 100 fills with pixel 100.
    m.setFillColor(QZColor(100));
    m.setFrame(false);
    m.rectangle(QZRect(0, 0, 2, 2));
    Pixels px(m);
    EXPECT_EQ(px.at(1, 1), 100);
}

TEST(QZCanvas, DefaultPaletteHasTheTwentyStaticColours) {
    QZColor c[256];
    QZCanvas::defaultPalette(c);
    // The components are not negative, so a sum of zero means that all three are zero.
    EXPECT_EQ(c[0].red8() + c[0].green8() + c[0].blue8(), 0);
    EXPECT_EQ(c[1].red8(), 128);
    EXPECT_EQ(c[249].red8(), 255);
    EXPECT_EQ(c[252].blue8(), 255);
    EXPECT_EQ(c[252].red8(), 0);
    EXPECT_EQ(c[255].green8(), 255);
    // Entries between the two static ranges are left as zero in all four parts.
    EXPECT_EQ(c[100], QZColor(0, 0, 0, 0));
}

TEST(QZCanvas, ColorRef) {
    QZMemCanvas c8(1, 1, 8, 0);
    QZMemCanvas c16(1, 1, 16, 0);
    // On a 16-bit canvas an index has no meaning to the device, so colorRef() must look it up in
    // the canvas's palette first. The expected value is built from that same entry.
    const QZColor e5 = c16.getPaletteEntry(5);
    struct Case {
        QZCanvas* canvas;
        QZColor color;
        win::COLORREF expect;
    };
    // An index on an 8-bit canvas stays an index. 0x02030201 is the palette-relative form of (1,
    // 2, 3): marker 2 in the top byte, then blue, green and red. Components are 16 bits wide and
    // only their high byte survives, so 0x1234 gives 0x12.
    const Case cases[] = {
        {&c8, QZColor(5), win::PALETTEINDEX(5)},
        {&c16, QZColor(5), win::PALETTERGB(e5.red8(), e5.green8(), e5.blue8())},
        {&c8, QZColor::fromRGB8(1, 2, 3), 0x02030201u},
        {&c8, QZColor::none(), 0xFFFFFFFFu},
        {&c16, QZColor(0x1234, 0x5678, 0x9ABC), win::PALETTERGB(0x12, 0x56, 0x9A)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.canvas->colorRef(c.color), c.expect);
    }
}

TEST(QZCanvas, BltClipsToBothCanvasesAndMovesTheOtherRectangle) {
    struct Case {
        std::int32_t sx, sy, w, h, dx, dy;
        // Expected: destination pixel (x, y) holds source (x - shiftX, y - shiftY) inside box.
        QZRect box;
        int shiftX, shiftY;
    };
    // In the second case the source starts at (-2, -1), so two columns and one row are cut from
    // its left and top. The destination has to move by the same amount, from (0, 0) to (2, 1), and
    // 2 by 3 pixels remain. Without that move the image would slide to the corner.
    const Case cases[] = {
        {0, 0, 4, 4, 2, 2, QZRect(2, 2, 6, 6), 2, 2},
        {-2, -1, 4, 4, 0, 0, QZRect(2, 1, 4, 4), 2, 1}, // partly outside the source
        {6, 6, 4, 4, 0, 0, QZRect(0, 0, 2, 2), -6, -6}, // cut by the source's edge
        {0, 0, 4, 4, 6, 7, QZRect(6, 7, 8, 8), 6, 7},   // cut by the destination's edge
        {10, 10, 4, 4, 0, 0, QZRect(0, 0, 0, 0), 0, 0}, // wholly outside: nothing
        {0, 0, 4, 4, -4, 0, QZRect(0, 0, 0, 0), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << " -> " << c.dx << "," << c.dy);
        QZMemCanvas src(8, 8, 8, 0);
        QZMemCanvas dst(8, 8, 8, 0);
        pattern(src);
        dst.blt(&src, c.sx, c.sy, c.w, c.h, c.dx, c.dy, win::SRCCOPY, nullptr);
        Pixels s(src);
        Pixels d(dst);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool inside =
                    x >= c.box.left && x < c.box.right && y >= c.box.top && y < c.box.bottom;
                // Outside the box the destination must still be white, so this also catches a copy
                // that writes too much.
                ASSERT_EQ(d.at(x, y), inside ? s.at(x - c.shiftX, y - c.shiftY) : 255)
                    << x << "," << y;
            }
        }
    }
}

// Copies between two canvases of every row length around the sizes the row copy treats apart:
// exactly the rectangle moves and nothing beside it changes.
TEST(QZCanvas, BltRowsOfEveryLengthBetweenCanvases) {
    QZMemCanvas src(400, 6, 8, 0);
    {
        Pixels s(src);
        // The factor 7 is odd, so values along a row repeat only after 256 columns. A row shifted
        // by a few pixels cannot match by chance.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 400; ++x)
                s.at(x, y) = static_cast<std::uint8_t>(x * 7 + y * 13 + 1);
    }
    // The lengths lie on and beside 16, 32, 64 and 256. The longest, 390, still fits both canvases
    // (3 + 390 and 5 + 390 are below 400), so nothing is clipped here.
    const std::int32_t widths[] = {1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 255, 256, 257, 390};
    for (const std::int32_t w : widths) {
        SCOPED_TRACE(testing::Message() << "width " << w);
        QZMemCanvas dst(400, 6, 8, 0);
        dst.blt(&src, 3, 1, w, 4, 5, 2, win::SRCCOPY, nullptr);
        Pixels s(src);
        Pixels d(dst);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 400; ++x) {
                const bool inside = x >= 5 && x < 5 + w && y >= 2 && y < 6;
                // The copy goes from (3, 1) to (5, 2), so a destination pixel looks back 2 columns
                // and 1 row.
                ASSERT_EQ(d.at(x, y), inside ? s.at(x - 2, y - 1) : 255) << x << "," << y;
            }
        }
    }
}

TEST(QZCanvas, BltHonoursTheClipRegionAndTheClipArgument) {
    QZMemCanvas src(10, 10, 8, 0);
    pattern(src);
    // The canvas's own clip is the left six columns with a 2 by 2 hole, so it is not a plain
    // rectangle and rows 2 and 3 must be copied in two pieces.
    QZRegion own(QZRect(0, 0, 6, 10));
    QZRegion hole(QZRect(2, 2, 4, 4));
    own.subtract(hole);
    QZRegion arg(QZRect(1, 1, 10, 8));
    QZRegion rows(QZRect(0, 2, 10, 7)); // whole rows: copied as one block
    struct Case {
        const QZRegion* canvasClip;
        QZRegion* argument;
    };
    // With both clips present a pixel must lie in both; a null one restricts nothing.
    for (const Case& c : {Case{&own, nullptr}, Case{nullptr, &arg}, Case{&own, &arg},
                          Case{nullptr, &rows}, Case{&own, &rows}}) {
        QZMemCanvas dst(10, 10, 8, 0);
        dst.setClipRegion(c.canvasClip);
        dst.blt(&src, 0, 0, 10, 10, 0, 0, win::SRCCOPY, c.argument);
        Pixels d(dst);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                bool in = true;
                if (c.canvasClip) {
                    in = in && x < 6 && !(x >= 2 && x < 4 && y >= 2 && y < 4);
                }
                if (c.argument) {
                    // The bounding rectangle describes the argument exactly because both regions
                    // used as argument are single rectangles. The canvas clip has a hole and needs
                    // the explicit test above.
                    const QZRect b = c.argument->boundingRect();
                    in = in && x >= b.left && x < b.right && y >= b.top && y < b.bottom;
                }
                ASSERT_EQ(d.at(x, y), in ? x + 16 * y : 255) << x << "," << y;
            }
        }
    }
}

// An empty region is not the same as a null pointer: null means no clipping, while an empty region
// lets nothing through, also when the canvas has a clip of its own.
TEST(QZCanvas, BltThroughAnEmptyClipArgumentCopiesNothing) {
    QZMemCanvas src(8, 8, 8, 0);
    pattern(src);
    QZRegion none; // no handle: the empty region
    // Two squares that do not touch: a region that became empty by calculation, next to one that
    // never had a handle.
    QZRegion apart = QZRegion(QZRect(0, 0, 2, 2)).intersection(QZRegion(QZRect(4, 4, 6, 6)));
    QZRegion own(QZRect(0, 0, 8, 8));
    for (QZRegion* arg : {&none, &apart}) {
        for (const QZRegion* canvasClip :
             {static_cast<const QZRegion*>(nullptr), static_cast<const QZRegion*>(&own)}) {
            QZMemCanvas dst(8, 8, 8, 0);
            dst.setClipRegion(canvasClip);
            dst.blt(&src, 0, 0, 8, 8, 0, 0, win::SRCCOPY, arg);
            // The same raster operation as SRCCOPY with the top bit set, which asks for a
            // transparent copy. It must respect the empty clip too.
            dst.blt(&src, 0, 0, 8, 8, 0, 0, 0x80CC0020u, arg);
            Pixels d(dst);
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    ASSERT_EQ(d.at(x, y), 255) << x << "," << y;
                }
            }
        }
    }
}

TEST(QZCanvas, BltOfWholeRowsWithinOneCanvas) {
    // Rows as wide as the canvas: one block, moved up or down over itself.
    for (const auto& [sy, dy] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{1, 2}}) {
        SCOPED_TRACE(testing::Message() << sy << " -> " << dy);
        QZMemCanvas m(8, 8, 8, 0);
        pattern(m);
        m.blt(&m, 0, sy, 8, 5, 0, dy, win::SRCCOPY, nullptr);
        Pixels px(m);
        for (int y = 0; y < 8; ++y) {
            const bool moved = y >= dy && y < dy + 5;
            for (int x = 0; x < 8; ++x) {
                // A moved row shows the values of the row it came from: with 0 -> 3, row 6 holds
                // those of row 3. The other rows keep their own.
                ASSERT_EQ(px.at(x, y), moved ? x + 16 * (sy + y - dy) : x + 16 * y)
                    << x << "," << y;
            }
        }
    }
}

TEST(QZCanvas, BltWithinOneCanvasHandlesOverlap) {
    struct Case {
        std::int32_t sx, sy, dx, dy;
        bool clipped;
        std::int32_t clipLeft = 0; // the clip: columns from here on
    };
    // The moves go down and right as well as up and left, since each direction needs its own
    // copying order. In the last two the clip hides part of the destination, and the pixels that
    // still land come from columns partly outside the clip.
    for (const Case& c : {Case{0, 0, 1, 1, false}, Case{1, 1, 0, 0, false}, Case{0, 0, 0, 3, false},
                          Case{0, 3, 0, 0, false}, Case{0, 0, 2, 1, true}, Case{2, 1, 0, 0, true},
                          Case{0, 0, 4, 1, true, 8}, Case{4, 1, 0, 0, true, 3}}) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << " -> " << c.dx << "," << c.dy
                                        << (c.clipped ? " clipped from " : "") << c.clipLeft);
        QZMemCanvas m(12, 12, 8, 0);
        pattern(m);
        // A clip that leaves out source columns: the source is read whole all the same.
        QZRegion clip(QZRect(c.clipLeft, 0, 12, 12));
        m.blt(&m, c.sx, c.sy, 8, 8, c.dx, c.dy, win::SRCCOPY, c.clipped ? &clip : nullptr);
        Pixels px(m);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool lands = c.dx + x >= c.clipLeft;
                // For the move (0, 0) -> (4, 1) clipped from column 8, pixel (8, 1) receives
                // source (4, 0), value 4, while (7, 1) lies left of the clip and keeps its own 23.
                ASSERT_EQ(px.at(c.dx + x, c.dy + y),
                          lands ? (c.sx + x) + 16 * (c.sy + y) : (c.dx + x) + 16 * (c.dy + y));
            }
        }
    }
}

TEST(QZCanvas, TransparentCopyLeavesOutTheSourceColour) {
    for (bool clipped : {false, true}) {
        QZMemCanvas src(4, 1, 8, 0);
        QZMemCanvas dst(4, 1, 8, 0);
        {
            Pixels s(src);
            s.at(0, 0) = 0; // black: the default transparent colour
            s.at(1, 0) = 77;
            s.at(2, 0) = 0;
            s.at(3, 0) = 78;
        }
        QZRegion all(QZRect(0, 0, 4, 1));
        dst.blt(&src, 0, 0, 4, 1, 0, 0, 0x80CC0020u, clipped ? &all : nullptr);
        Pixels d(dst);
        EXPECT_EQ(d.at(0, 0), 255);
        EXPECT_EQ(d.at(1, 0), 77);
        EXPECT_EQ(d.at(2, 0), 255);
        EXPECT_EQ(d.at(3, 0), 78);
    }
    // Rows long enough for whole words, at an offset, against a pixel-by-pixel model.
    for (const int w : {15, 16, 17, 40}) {
        for (bool clipped : {false, true}) {
            SCOPED_TRACE(testing::Message() << w << (clipped ? " clipped" : ""));
            QZMemCanvas src(w, 3, 8, 0);
            // The destination is five pixels wider and the copy starts at column 3, which leaves
            // three untouched columns on the left and two on the right to show any overrun.
            QZMemCanvas dst(w + 5, 3, 8, 0);
            {
                Pixels s(src);
                for (int y = 0; y < 3; ++y) {
                    for (int x = 0; x < w; ++x) {
                        // Every fifth pixel is transparent, at columns shifted from row to row: 0,
                        // 5, 10 in row 0 and 2, 7, 12 in row 1. The gaps thus fall at varying
                        // places within a word. The other values are x + 1, at most 40, and never
                        // look like the white background.
                        s.at(x, y) = static_cast<std::uint8_t>((x * 7 + y) % 5 == 0 ? 0 : x + 1);
                    }
                }
            }
            QZRegion all(QZRect(0, 0, w + 5, 3));
            dst.blt(&src, 0, 0, w, 3, 3, 0, 0x80CC0020u, clipped ? &all : nullptr);
            Pixels s(src);
            Pixels d(dst);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < w + 5; ++x) {
                    const bool from = x >= 3 && x < 3 + w && s.at(x - 3, y) != 0;
                    ASSERT_EQ(d.at(x, y), from ? s.at(x - 3, y) : 255) << x << "," << y;
                }
            }
        }
    }
    // Another transparent colour.
    QZMemCanvas src(2, 1, 8, 0);
    QZMemCanvas dst(2, 1, 8, 0);
    {
        Pixels s(src);
        s.at(0, 0) = 249;
        s.at(1, 0) = 0;
    }
    // The colour belongs to the source canvas. Setting it replaces black, so 0 is now copied and
    // 249 left out.
    src.setTransparentColor(QZColor(249));
    dst.blt(&src, 0, 0, 2, 1, 0, 0, 0x80CC0020u, nullptr);
    Pixels d(dst);
    EXPECT_EQ(d.at(0, 0), 255);
    EXPECT_EQ(d.at(1, 0), 0);
}

TEST(QZCanvas, DeepSourcesDoNotReachEightBitCanvases) {
    QZMemCanvas deep(2, 2, 24, 0);
    QZMemCanvas eight(2, 2, 8, 0);
    // Setting the background also fills the canvas, here with black, so a copy that did go through
    // would change the white target.
    deep.setBkgdColor(QZColor::fromRGB8(0, 0, 0));
    eight.blt(&deep, 0, 0, 2, 2, 0, 0, win::SRCCOPY, nullptr);
    EXPECT_EQ(Pixels(eight).at(0, 0), 255);
    // Eight bits onto a deep canvas convert through the palette.
    QZMemCanvas deep2(2, 2, 24, 0);
    deep2.blt(&eight, 0, 0, 2, 2, 0, 0, win::SRCCOPY, nullptr);
    Pixels p(deep2);
    EXPECT_EQ(p.at(0, 0), 255);
    // Refills the source with index 1. The copy below has a clip, so the conversion through the
    // palette is checked on that path as well.
    eight.setBkgdColor(QZColor(1)); // (128, 0, 0)
    QZRegion all(QZRect(0, 0, 2, 2));
    deep2.blt(&eight, 0, 0, 2, 2, 0, 0, win::SRCCOPY, &all);
    // p was taken before this copy and still sees it, as the canvas keeps its pixel memory. Byte 2
    // is red and byte 0 blue.
    EXPECT_EQ(p.p[2], 128);
    EXPECT_EQ(p.p[0], 0);
}

TEST(QZCanvas, LinesRectanglesAndRegions) {
    QZMemCanvas m(6, 6, 8, 0);
    m.setBkgdColor(QZColor(0));
    m.setFrameColor(QZColor(249));
    // A line whose two ends coincide still draws one pixel, which the count below confirms.
    m.drawLine(0, 0, 0, 0);
    {
        Pixels p(m);
        int inked = 0;
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 6; ++x) {
                inked += p.at(x, y) != 0;
            }
        }
        EXPECT_EQ(inked, 1);
        EXPECT_EQ(p.at(0, 0), 249);
    }
    m.drawLine(1, 2, 4, 2); // the end point is drawn
    EXPECT_EQ(Pixels(m).at(4, 2), 249);
    EXPECT_EQ(Pixels(m).at(5, 2), 0);

    // Wipes the lines. With neither fill nor frame, the rectangle that follows must leave the
    // canvas black.
    m.setBkgdColor(QZColor(0));
    m.setFill(false);
    m.setFrame(false);
    m.rectangle(QZRect(0, 0, 6, 6));
    EXPECT_EQ(Pixels(m).at(0, 0), 0);
    EXPECT_EQ(Pixels(m).at(5, 5), 0);
    m.setFill(true);
    m.setFillColor(QZColor(250));
    // Right and bottom are exclusive: the fill covers 1 to 3, so (3, 3) is coloured and (4, 4) is
    // not.
    m.rectangle(QZRect(1, 1, 4, 4)); // fill only: the whole rectangle in the fill colour
    EXPECT_EQ(Pixels(m).at(1, 1), 250);
    EXPECT_EQ(Pixels(m).at(3, 3), 250);
    EXPECT_EQ(Pixels(m).at(4, 4), 0);
    m.setFrame(true);
    m.rectangle(QZRect(0, 0, 6, 6));
    EXPECT_EQ(Pixels(m).at(0, 0), 249);
    EXPECT_EQ(Pixels(m).at(2, 2), 250);

    m.setBkgdColor(QZColor(0));
    QZRegion r(QZRect(0, 0, 6, 6));
    // The hole covers columns and rows 2 and 3. Fill and frame are both still on, so the region
    // gets a frame along its outer edge and another around the hole; (1, 1) touches the hole only
    // at a corner and shows the fill.
    r.subtract(QZRegion(QZRect(2, 2, 4, 4)));
    m.fillRegion(r);
    Pixels p(m);
    EXPECT_EQ(p.at(0, 0), 249); // framed
    EXPECT_EQ(p.at(1, 1), 250); // filled
    EXPECT_EQ(p.at(2, 2), 0);   // the hole
    EXPECT_EQ(p.at(1, 2), 249); // the hole's frame
}

// What a drawing routine changes inside a saver is back when it ends: the colours, the
// switches and the clip, nested savers each to their own.
TEST(QZCanvas, AStateSaverPutsTheDrawingStateBack) {
    // Savers store the state when constructed and put it back when they go out of scope, so the
    // braces below decide when each restore happens.
    QZMemCanvas m(8, 8, 8, 0);
    m.setBkgdColor(QZColor(0));
    QZSysFont font;
    QZFont* const before = m.getFont();
    m.setTextColor(QZColor(1));
    m.setFill(true);
    m.setFrame(false);
    m.setFillColor(QZColor(5));
    const QZRegion corner(QZRect(0, 0, 4, 4));
    m.setClipRegion(&corner);
    {
        const QZCanvasStateSaver outer(m);
        m.setFillColor(QZColor(9));
        m.setFrame(true);
        m.setFrameColor(QZColor(7));
        m.setFrameWidth(2);
        m.setFont(&font);
        m.setTextColor(QZColor(3));
        const QZRegion whole(QZRect(0, 0, 8, 8));
        m.setClipRegion(&whole);
        {
            const QZCanvasStateSaver inner(m);
            m.setFill(false);
            m.setClipRegion(nullptr);
        }
        EXPECT_TRUE(m.getClipRegion().boundingRect().equals(QZRect(0, 0, 8, 8)));
        m.rectangle(QZRect(0, 0, 8, 8)); // the outer saver's state: framed, filled with 9
        // With a frame 2 wide the inside of the 8 by 8 rectangle runs from 2 to 5, so (5, 5) is
        // the last filled pixel. That it is filled at all shows that the inner saver's
        // switched-off fill was undone.
        EXPECT_EQ(Pixels(m).at(0, 0), 7);
        EXPECT_EQ(Pixels(m).at(5, 5), 9);
    }
    EXPECT_EQ(m.getFont(), before);
    EXPECT_EQ(m.getTextColor().index, 1);
    EXPECT_TRUE(m.getClipRegion().boundingRect().equals(QZRect(0, 0, 4, 4)));
    m.rectangle(QZRect(0, 0, 8, 8)); // unframed, 5, in the corner only
    EXPECT_EQ(Pixels(m).at(0, 0), 5);
    EXPECT_EQ(Pixels(m).at(3, 3), 5);
    // Outside the restored clip, so the 9 from the earlier rectangle remains.
    EXPECT_EQ(Pixels(m).at(5, 5), 9);

    // Without a clip before, none after; a restore with nothing saved changes nothing.
    m.setClipRegion(nullptr);
    {
        const QZCanvasStateSaver saved(m);
        m.setClipRegion(&corner);
    }
    EXPECT_EQ(m.getClipRegion().getHandle(), nullptr);
    // Every saver has already restored by now, so this call finds nothing saved. The rectangle
    // after it must still reach (7, 7) in colour 5.
    m.restoreState();
    m.rectangle(QZRect(0, 0, 8, 8));
    EXPECT_EQ(Pixels(m).at(7, 7), 5);
}

TEST(QZCanvas, TextOnTrueTypeFacesStaysInsideItsBounds) {
    QZTTFont f("DejaVu Sans");
    ASSERT_STREQ(f.getName(), "DejaVu Sans");
    EXPECT_EQ(f.getSize(), 16);
    EXPECT_EQ(f.getStyle(), 0);
    for (int style : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(style);
        f.setStyle(style);
        QZMemCanvas m(200, 40, 8, 0);
        m.setBkgdColor(QZColor(0));
        m.setFont(&f);
        m.setTextColor(QZColor(249));
        const char* text = "Jogo, ação!";
        // The text starts at x = 20 with its baseline at y = 30. The bounds are relative to that
        // point, with a negative top for the part above the baseline, which is why 20 and 30 are
        // added to them below.
        m.drawText(20, 30, text);
        const QZRect b = f.getTextBounds(text);
        Pixels p(m);
        int inked = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 200; ++x) {
                if (p.at(x, y) == 0) {
                    continue;
                }
                // Text is drawn in the exact text colour without blended edge shades, so any pixel
                // that is not background must be 249.
                ASSERT_EQ(p.at(x, y), 249);
                ++inked;
                EXPECT_GE(x, 20 + b.left);
                // An underline runs under the whole extent.
                const std::int32_t right = (style & 4) ? f.getWidth(text) : b.right;
                // Style bit 2 may lean past the measured right edge, so it is allowed three more
                // columns.
                EXPECT_LT(x, 20 + right + (style & 2 ? 3 : 0));
                EXPECT_GE(y, 30 + b.top);
                EXPECT_LT(y, 30 + b.bottom);
            }
        }
        // Without a minimum amount of ink, a call that drew nothing would pass the bounds checks.
        EXPECT_GT(inked, 40);
    }
    // Empty text has no width but keeps the full line height, from the ascent above the baseline
    // to the descent below it.
    const QZRect empty = f.getTextBounds("");
    EXPECT_TRUE(empty.equals(QZRect(0, -f.getAscent(), 0, f.getDescent())));
}

TEST(QZFonts, InstalledFacesAndSystemFont) {
    EXPECT_TRUE(QZTTFont::isInstalled("DejaVu Sans"));
    // The name is compared with its letter case.
    EXPECT_FALSE(QZTTFont::isInstalled("dejavu sans"));
    EXPECT_FALSE(QZTTFont::isInstalled("No Such Face 42"));
    QZTTFont missing("No Such Face 42");
    // A face that is not installed leaves the name null, yet the font can still measure text
    // because the system substitutes another face.
    EXPECT_EQ(missing.getName(), nullptr);
    EXPECT_NE(missing.getHandle(), nullptr); // the system picks a face
    EXPECT_GT(missing.getWidth("abc"), 0);

    QZSysFont sys;
    EXPECT_STREQ(sys.getName(), "System font");
    EXPECT_EQ(sys.getClassID(), QZSysFont::classID());
    EXPECT_NE(sys.getClassID(), QZTTFont::classID());
    EXPECT_EQ(sys.getSize(), sys.getAscent() + sys.getDescent() + sys.getLeading());
    const std::int32_t size = sys.getSize();
    // The system font is fixed: size and style requests are ignored, and the getters go on
    // answering the former size and style 0.
    sys.setSize(40);
    sys.setStyle(3);
    EXPECT_EQ(sys.getSize(), size);
    EXPECT_EQ(sys.getStyle(), 0);
    const QZRect b = sys.getTextBounds("Hi");
    EXPECT_TRUE(b.equals(QZRect(0, -sys.getAscent(), sys.getWidth("Hi"), sys.getDescent())));
}

} // namespace
