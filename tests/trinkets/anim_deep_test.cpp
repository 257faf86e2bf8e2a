// Animations on a deep (16-bit) back buffer: frames drawn through per-frame cache
// canvases in the palette record's colours, black as the transparent colour, caches shared by
// copies, colour tools refused.
#include <gtest/gtest.h>

#include "anim_player.h"
#include "qzapp.h"
#include "qzsys.h"
#include "win/screen.h"

using namespace animtest;
using namespace fixtures;

namespace {

// Swaps the window's back buffer for a 16-bit one and sets up a palette record, so that pixels can
// be compared as raw 16-bit values.
class DeepAnim : public trinkettest::TrinketTest {
protected:
    void SetUp() override {
        TrinketTest::SetUp();
        // The headless display draws at 8 bits only: the window gets a deep back buffer of
        // its own, which the tests read directly.
        window = std::make_unique<trinkettest::Window>();
        delete window->backBuffer;
        window->backBuffer = new QZMemCanvas(640, 480, 16, 0);
        // Only entries 10 to 12 are set, the indices that the frames of these tests use. Entry 11
        // is black, which the frame caches treat as transparent.
        QZColor colours[256];
        colours[10] = QZColor::fromRGB8(250, 20, 20);
        colours[11] = QZColor::fromRGB8(0, 0, 0);
        colours[12] = QZColor::fromRGB8(20, 250, 20);
        palette = new AOPaletteRecord(colours);
    }
    // The window goes first, while the palette record is still held; then the fixture gives up its
    // own hold.
    void TearDown() override {
        window.reset();
        palette->release();
        TrinketTest::TearDown();
    }
    void fill(std::uint16_t v) {
        void* p = nullptr;
        std::int32_t pitch = 0;
        QZMemCanvas* b = window->getBackBuffer();
        ASSERT_TRUE(b->lock(p, pitch));
        // The pitch counts bytes per row and may exceed 640 * 2, so rows are stepped by pitch and
        // pixels by 2 bytes.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                std::memcpy(static_cast<std::uint8_t*>(p) + y * pitch + x * 2, &v, 2);
        b->unlock();
    }
    // Returns the raw 16-bit value, or 0 if the lock gave no memory, in which case the test has
    // already failed.
    std::uint32_t pixel(int x, int y) {
        void* p = nullptr;
        std::int32_t pitch = 0;
        QZMemCanvas* b = window->getBackBuffer();
        EXPECT_TRUE(b->lock(p, pitch));
        std::uint16_t v = 0;
        if (p)
            std::memcpy(&v, static_cast<std::uint8_t*>(p) + y * pitch + x * 2, 2);
        b->unlock();
        return v;
    }
    std::unique_ptr<trinkettest::Window> window;
    AOPaletteRecord* palette = nullptr;
};

TEST_F(DeepAnim, CachedFramesWithBlackTransparent) {
    ASSERT_EQ(window->getBackBuffer()->getDepth(), 16);
    fill(0x1234);
    AseqAnimation res = animation({F(0), F(1), C(kAseqLoop), C(kAseqEnd)}, 2);
    // Both frames are one row of four pixels. The second pixel of the first frame has index 11,
    // black, and must let the background through.
    res.frames[0] = aseqFrame(4, 1, {10, 11, 10, 10}, -1);
    res.frames[1] = aseqFrame(4, 1, {12, 12, 12, 12}, -1);
    auto a = std::make_unique<QZAnimation>(streamOf(res), 5, 5, window.get());
    EXPECT_EQ(a->palette, palette);
    EXPECT_EQ(a->redrawMode, kQZRedrawRegion);
    a->draw();
    const std::uint32_t background = 0x1234;
    // The red is read back and not calculated, so the test does not depend on how 16-bit pixels
    // divide their bits among the colours.
    const std::uint32_t red = pixel(5, 5);
    EXPECT_NE(red, background);
    EXPECT_EQ(pixel(7, 5), red);
    EXPECT_EQ(pixel(6, 5), background) << "black is the caches' transparent colour";
    ASSERT_EQ(a->getShared()->frameCache.size(), 2u);
    EXPECT_NE(a->getShared()->frameCache[0], nullptr);
    EXPECT_EQ(a->getShared()->frameCache[1], nullptr) << "built when first shown";
    // The two steps, 100 ms apart, bring the second frame up; drawing it fills the second cache.
    stepAt(*window, *a, 1000);
    stepAt(*window, *a, 1100);
    a->draw();
    EXPECT_NE(a->getShared()->frameCache[1], nullptr);
    // The second frame has index 12 at the place that was transparent before, so the pixel is
    // neither background nor red.
    EXPECT_NE(pixel(6, 5), background);
    EXPECT_NE(pixel(6, 5), red);
    // Copies share the caches and hold the palette record too.
    auto b = std::unique_ptr<QZAnimation>(new QZAnimation(*a));
    EXPECT_EQ(b->getShared(), a->getShared());
    // Three holders: the fixture, the original and the copy.
    EXPECT_EQ(palette->useCount, 3u);
    // The shared caches must outlive the original, because the copy still draws from them.
    a.reset();
    b->setPosition(50, 50);
    b->draw();
    EXPECT_NE(pixel(50, 50), background);
    // Colour tools refuse deep back buffers, once per frame.
    host->boxes.clear();
    b->replaceColorIndices(12, 10, -2);
    // One box for each of the two frames.
    ASSERT_EQ(host->boxes.size(), 2u);
    EXPECT_EQ(host->boxes[0].text, "Can't replace color indices in a 16-bit canvas.");
    b.reset();
    EXPECT_EQ(palette->useCount, 1u);
}

TEST_F(DeepAnim, ALoadedPaletteBecomesCurrentForNewAnimations) {
    ASSERT_EQ(QZTrinketWindow::firstWindow, window.get());
    // Each entry takes 6 bytes: red, green and blue as 16-bit values, low byte first. Entry 10
    // starts at byte 60, and its green is 0x012C, or 300.
    static Bytes rrgb(256 * 6, 0);
    rrgb[6 * 10] = 128; // entry 10: red 128
    rrgb[6 * 10 + 2] = 0x2C;
    rrgb[6 * 10 + 3] = 0x01; // green 300 is held to 255
    QZColor colours[256];
    QZAnimation::loadPalette(new QZIStreamMem(rrgb.data(), std::int32_t(rrgb.size())), colours);
    // The file's values run to 255 and are shifted up 8 bits: red 128 becomes 32768, and green,
    // held to 255, becomes 65280.
    EXPECT_EQ(colours[10], QZColor(128 << 8, 255 << 8, 0));
    AOPaletteRecord* loaded = AOPaletteRecord::current();
    ASSERT_NE(loaded, palette);
    EXPECT_EQ(loaded->colors[10], colours[10]);
    auto a = std::make_unique<QZAnimation>(streamOf(animation({F(0), C(kAseqEnd)}, 1)), 0, 0,
                                           window.get());
    EXPECT_EQ(a->palette, loaded);
    // One hold belongs to the new animation; the other was there before it.
    EXPECT_EQ(loaded->useCount, 2u);
}

} // namespace
