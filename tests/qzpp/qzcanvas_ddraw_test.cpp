// Canvases over DirectDraw surfaces: memory canvases lock their surface, copies go through
// BltFast and Blt (with the clipper and the colour key), the window canvas is the primary.
#include <gtest/gtest.h>

#include "ddrawapp.h"
#include "qzapp.h"
#include "qzcanvas.h"
#include "qzwindow.h"
#include "win/screen.h"

using namespace ddrawtest;

namespace {

testing::Environment* const kEnv =
    testing::AddGlobalTestEnvironment(new DirectDrawApp(kQZDisplayPopup));

TEST(QZCanvasDirectDraw, MemoryCanvasesAreSurfaces) {
    ASSERT_TRUE(QZCanvas::usingDirectDraw());
    for (std::uint32_t flags : {1u, 2u, 3u}) {
        QZMemCanvas m(13, 4, 8, flags);
        ASSERT_NE(m.getSurface(), nullptr);
        EXPECT_EQ(pixel(m, 12, 3), 255); // filled white
        m.setFillColor(QZColor(249));
        m.setFrame(false);
        m.rectangle(QZRect(1, 1, 3, 3));
        EXPECT_EQ(pixel(m, 2, 2), 249);
        EXPECT_EQ(pixel(m, 3, 3), 255);
    }
    QZMemCanvas none(4, 4, 8, 0); // neither flag: no surface
    EXPECT_EQ(none.getSurface(), nullptr);
    void* p = nullptr;
    std::int32_t pitch = 0;
    EXPECT_FALSE(none.lock(p, pitch));
    none.rectangle(QZRect(0, 0, 4, 4));
}

TEST(QZCanvasDirectDraw, CopiesWithKeyAndClip) {
    QZMemCanvas src(4, 1, 8, 1);
    QZMemCanvas dst(4, 1, 8, 1);
    src.setBkgdColor(QZColor(0));
    src.setFillColor(QZColor(77));
    src.setFrame(false);
    src.rectangle(QZRect(1, 0, 2, 1));
    // Black is left out of transparent copies until another colour is set.
    dst.blt(&src, 0, 0, 4, 1, 0, 0, 0x80CC0020u, nullptr);
    EXPECT_EQ(pixel(dst, 0, 0), 255);
    EXPECT_EQ(pixel(dst, 1, 0), 77);
    src.setTransparentColor(QZColor(77));
    QZRegion clip(QZRect(0, 0, 3, 1));
    dst.blt(&src, 0, 0, 4, 1, 0, 0, 0x80CC0020u, &clip);
    EXPECT_EQ(pixel(dst, 0, 0), 0);
    EXPECT_EQ(pixel(dst, 1, 0), 77); // left out: stays
    EXPECT_EQ(pixel(dst, 2, 0), 0);
    EXPECT_EQ(pixel(dst, 3, 0), 255); // outside the clip
    dst.blt(&src, 0, 0, 4, 1, 0, 0, win::SRCCOPY, nullptr);
    EXPECT_EQ(pixel(dst, 3, 0), 0);
}

TEST(QZCanvasDirectDraw, WindowCanvasIsThePrimarySurface) {
    QZWindow w(QZRect(0, 0, 40, 30), kQZWindowPlain, true);
    w.select();
    QZWndCanvas* c = w.getCanvas();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->getSurface(), nullptr);
    QZColor colors[256];
    for (int i = 0; i < 256; ++i) {
        colors[i] = QZColor::fromRGB8(std::uint8_t(i), 9, 9);
    }
    c->setPalette(colors);
    EXPECT_EQ(win::screen().palette[100].peRed, 100);
    QZMemCanvas m(4, 4, 8, 1);
    m.setBkgdColor(QZColor(120));
    c->blt(&m, 0, 0, 4, 4, 5, 6, win::SRCCOPY, nullptr);
    EXPECT_EQ(win::screen().row(6)[5], 120); // surface coordinates
    EXPECT_EQ(win::screen().row(9)[8], 120);
    // Outside exclusive mode there is no flipping; the canvases keep their surfaces.
    QZMemCanvas back(640, 480, 8, 2);
    win::IDirectDrawSurface* const mine = back.getSurface();
    EXPECT_FALSE(c->attachToFlipChain(&back));
    EXPECT_EQ(back.getSurface(), mine);
    c->flip();
    c->detachFromFlipChain(&back);
}

} // namespace
