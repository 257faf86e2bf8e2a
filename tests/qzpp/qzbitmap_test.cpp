// Bitmaps: headers with and without the file header, top-down rows, the colour table's static
// entries, invisible colours, masks, damaged images, and drawing them on canvases.
#include <gtest/gtest.h>

#include <cstring>

#include "bitmapfix.h"
#include "drawingapp.h"
#include "qzbitmap.h"
#include "qzcanvas.h"
#include "qzistream.h"

namespace {

using fixtures::BitmapImage;
using fixtures::Bytes;

// Builds an 8-bit image with a grey ramp as its colour table and pixels counting up from 20, so a
// misplaced pixel shows by its value. A 3 by 2 image holds 20 to 25. The values stay valid colour
// indexes only while w * h is at most 236, where the last one is 255.
BitmapImage image8(int w, int h) {
    BitmapImage im;
    im.width = w;
    im.height = h;
    im.depth = 8;
    for (int i = 0; i < 256; ++i) {
        im.colors.push_back(0x010101u * std::uint32_t(i));
    }
    for (int i = 0; i < w * h; ++i) {
        im.pixels.push_back(std::uint32_t(20 + i));
    }
    return im;
}

// Keeps the bytes, the stream over them and the bitmap read from that stream together. Members are
// initialised in the order declared here, not in the order of the initialiser list, so bytes must
// come before stream and stream before bitmap; otherwise the stream would take its pointer from a
// vector not yet constructed.
struct Loaded {
    Bytes bytes;
    QZIStreamMem stream;
    QZBitmap bitmap;
    explicit Loaded(Bytes b)
        : bytes(std::move(b)), stream(bytes.data(), std::int32_t(bytes.size())), bitmap(&stream) {}
};

TEST(QZBitmap, FileHeaderOrNotGiveTheSameImage) {
    BitmapImage im = image8(3, 2);
    Loaded plain(fixtures::writeBitmap(im));
    im.fileHeader = true;
    Loaded file(fixtures::writeBitmap(im));
    for (QZBitmap* b : {&plain.bitmap, &file.bitmap}) {
        ASSERT_FALSE(b->isEmpty());
        EXPECT_EQ(b->getWidth(), 3);
        EXPECT_EQ(b->getHeight(), 2);
        EXPECT_EQ(b->getDepth(), 8);
        EXPECT_EQ(b->getInvisibleColor(), QZColor(252));
    }
    // The plain bytes begin at the info header, so n spans header, colour table and pixels. The
    // comparison holds only if the leading file header is not part of what getImage() returns.
    const std::size_t n = plain.bytes.size();
    EXPECT_EQ(std::memcmp(plain.bitmap.getImage(), file.bitmap.getImage(), n), 0);
}

// The image brings its own greys for all 256 entries, yet the static ones must come out as the
// defaults: entry 1 is (1, 1, 1) in the image but has red 128 in the default palette. Entry 100
// lies between the static ranges and keeps its grey.
TEST(QZBitmap, StaticEntriesOfTheColourTableAreTheDefaultPalette) {
    BitmapImage im = image8(1, 1);
    im.clrUsed = 0; // read as 256
    Loaded l(fixtures::writeBitmap(im));
    QZColor table[256];
    ASSERT_TRUE(l.bitmap.getPalette(table));
    QZColor defaults[256];
    QZCanvas::defaultPalette(defaults);
    for (int i : {0, 1, 9, 246, 252, 255}) {
        EXPECT_EQ(table[i].red8(), defaults[i].red8()) << i;
        EXPECT_EQ(table[i].blue8(), defaults[i].blue8()) << i;
    }
    EXPECT_EQ(table[100], QZColor::fromRGB8(100, 100, 100));
}

// The invisible colour is pure blue at these depths. In 16 bits, 0x801F without its top bit is
// 0x001F, the five blue bits all set; 0x001E is one step away and must not match.
TEST(QZBitmap, DeepBitmapsAndTheirMasks) {
    struct Case {
        int depth;
        std::uint32_t invisible; // raw pixel value of the invisible colour
        std::uint32_t other;
    };
    // 16 bits: a pixel with its top bit set still matches.
    for (const Case& c :
         {Case{16, 0x801F, 0x001E}, Case{24, 0x0000FF, 0x0000FE}, Case{32, 0x0000FF, 0xFF0000}}) {
        SCOPED_TRACE(c.depth);
        BitmapImage im;
        im.width = 1;
        im.height = 2;
        im.depth = c.depth;
        // Pixels are given top row first, so the invisible one is the upper of the two.
        im.pixels = {c.invisible, c.other};
        Loaded l(fixtures::writeBitmap(im));
        ASSERT_FALSE(l.bitmap.isEmpty());
        EXPECT_EQ(l.bitmap.getInvisibleColor(), QZColor(0, 0, 0xFF00));
        l.bitmap.makeMask();
        const std::uint8_t* mask = l.bitmap.getMask();
        ASSERT_NE(mask, nullptr);
        // A bitmap 1 pixel wide has mask rows of 4 bytes; rows in stored (bottom-up) order.
        std::int32_t size = 0;
        // Offset 20 is the image size field of the mask's info header: two rows of 4 bytes make 8.
        // Copying it out avoids reading an integer through a byte pointer.
        std::memcpy(&size, mask + 20, 4);
        EXPECT_EQ(size, 8);
        // The mask's bits start at 48, after a 40-byte header and two colour entries of 4 bytes.
        // In a 1-bit row the leftmost pixel is the highest bit, hence 0x80 for an invisible pixel.
        EXPECT_EQ(mask[48], 0x00);     // stored row 0: the bottom row, `other`
        EXPECT_EQ(mask[48 + 4], 0x80); // the top row: invisible
    }
}

TEST(QZBitmap, DamagedImagesAreEmpty) {
    const Bytes good = fixtures::writeBitmap(image8(4, 4));
    // Overwrites four bytes in a copy of the good image. There is no file header, so the offsets
    // are those of the info header: 4 is the width, 8 the height, 14 the depth, 16 the compression
    // and 32 the number of colours. The depth is only two bytes wide; the two zero bytes that
    // follow it land in the compression field, which is zero anyway.
    auto patched = [&](std::size_t at, std::uint32_t v) {
        Bytes b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Several cases sit right at a limit: 39 bytes is one short of the header, one pixel byte is
    // missing, and 257 colours is one too many. The height 0x80000001 is -2147483647, a top-down
    // image whose row count is as huge as that of the case before it.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"short header", Bytes(good.begin(), good.begin() + 39)},
        {"short pixels", Bytes(good.begin(), good.end() - 1)},
        {"file header only", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"unknown header size", patched(0, 12)},
        {"zero width", patched(4, 0)},
        {"negative width", patched(4, 0xFFFFFFFF)},
        {"zero height", patched(8, 0)},
        {"huge height", patched(8, 0x7FFFFFFF)},
        {"huge top-down height", patched(8, 0x80000001)},
        {"unknown depth", patched(14, 7)},
        {"compressed", patched(16, 1)},
        {"too many colours", patched(32, 257)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l(c.bytes);
        EXPECT_TRUE(l.bitmap.isEmpty());
        EXPECT_EQ(l.bitmap.getWidth(), 0);
        QZMemCanvas m(2, 2, 8, 0);
        m.draw(0, 0, l.bitmap); // draws nothing
    }
}

TEST(QZBitmap, DrawnOpaqueAndTransparentInBothRowOrders) {
    for (bool topDown : {false, true}) {
        for (bool transparent : {false, true}) {
            SCOPED_TRACE(testing::Message() << topDown << transparent);
            BitmapImage im = image8(3, 2);
            im.topDown = topDown;
            // The top row is 20, 252, 21 and the bottom row 22, 23, 252. The two invisible pixels
            // sit in different columns, so swapped rows would show.
            im.pixels = {20, 252, 21, 22, 23, 252};
            Loaded l(fixtures::writeBitmap(im));
            ASSERT_FALSE(l.bitmap.isEmpty());
            QZMemCanvas m(5, 4, 8, 0);
            QZColor ramp[256];
            // The canvas gets the same grey ramp as the bitmap's colour table, so an index keeps
            // its value whether or not colours are matched on the way.
            for (int i = 0; i < 256; ++i) {
                ramp[i] = QZColor::fromRGB8(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
            }
            m.setPalette(ramp);
            m.setBkgdColor(QZColor(100));
            m.setTransparent(transparent);
            m.draw(1, 1, l.bitmap);
            void* v = nullptr;
            std::int32_t pitch = 0;
            ASSERT_TRUE(m.lock(v, pitch));
            const auto* p = static_cast<const std::uint8_t*>(v);
            // Drawn at (1, 1), the invisible pixels land at (2, 1) and (3, 2). A transparent draw
            // leaves the background 100 there; an opaque one writes 252.
            const int hidden = transparent ? 100 : 252;
            EXPECT_EQ(p[1 * pitch + 1], 20);
            EXPECT_EQ(p[1 * pitch + 2], hidden);
            EXPECT_EQ(p[2 * pitch + 2], 23);
            EXPECT_EQ(p[2 * pitch + 3], hidden);
            EXPECT_EQ(p[0 * pitch + 1], 100);
        }
    }
}

TEST(QZBitmap, DeepBitmapsAreNotDrawnOnEightBitCanvases) {
    BitmapImage im;
    im.width = im.height = 1;
    im.depth = 24;
    im.pixels = {0x123456};
    Loaded l(fixtures::writeBitmap(im));
    QZMemCanvas m8(1, 1, 8, 0);
    m8.draw(0, 0, l.bitmap);
    void* v = nullptr;
    std::int32_t pitch = 0;
    ASSERT_TRUE(m8.lock(v, pitch));
    // The canvas starts out white, index 255, and the refused draw leaves it so.
    EXPECT_EQ(static_cast<std::uint8_t*>(v)[0], 255);
    QZMemCanvas m24(1, 1, 24, 0);
    m24.draw(0, 0, l.bitmap);
    ASSERT_TRUE(m24.lock(v, pitch));
    const auto* p = static_cast<const std::uint8_t*>(v);
    // A 24-bit pixel is stored blue first, so 0x123456 has 0x56 at byte 0 and its red, 0x12, at
    // byte 2.
    EXPECT_EQ(p[0], 0x56);
    EXPECT_EQ(p[2], 0x12);
}

} // namespace
