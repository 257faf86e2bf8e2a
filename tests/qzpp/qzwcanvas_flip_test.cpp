// Page flipping in exclusive DirectDraw mode: back canvases attached to the window canvas's
// primary, flips shown on the screen, canvases detached again.
#include <gtest/gtest.h>

#include "ddrawapp.h"
#include "qzapp.h"
#include "qzcanvas.h"
#include "qzwindow.h"
#include "win/screen.h"

using namespace ddrawtest;

namespace {

testing::Environment* const kEnv =
    testing::AddGlobalTestEnvironment(new DirectDrawApp(kQZDisplayExclusive));

std::uint8_t shown() {
    return win::screen().row(200)[300];
}

TEST(QZWndCanvasFlip, TwoBackCanvasesTakeTurnsOnTheScreen) {
    ASSERT_EQ(QZApp::getApp()->getDisplayMode(), 4);
    QZWindow w(QZRect(0, 0, 640, 480), 0, true);
    w.select();
    QZWndCanvas* c = w.getCanvas();
    ASSERT_NE(c, nullptr);
    QZMemCanvas a(640, 480, 8, 2);
    QZMemCanvas b(640, 480, 8, 2);
    ASSERT_TRUE(c->attachToFlipChain(&a));
    ASSERT_TRUE(c->attachToFlipChain(&b));
    EXPECT_FALSE(c->attachToFlipChain(&b)); // already in the chain
    EXPECT_EQ(c->getFlipChain().getCount(), 2);
    // The primary's first back buffer is the first canvas's surface.
    win::IDirectDrawSurface* first = nullptr;
    ASSERT_EQ(c->getSurface()->GetAttachedSurface(nullptr, &first), win::DD_OK);
    EXPECT_EQ(first, a.getSurface());
    first->Release();
    ASSERT_NE(b.getSurface(), nullptr);
    EXPECT_NE(b.getSurface(), a.getSurface());

    std::fill(win::screen().pixels.begin(), win::screen().pixels.end(), std::uint8_t{7});
    a.setBkgdColor(QZColor(120));
    b.setBkgdColor(QZColor(121));
    EXPECT_EQ(shown(), 7);
    win::screen().takeDirty();
    // Front, a, b turn round: each flip shows the next picture and hands the old one back.
    for (const std::uint8_t expect : {120, 121, 7, 120}) {
        c->flip();
        EXPECT_EQ(shown(), expect);
        EXPECT_TRUE(win::screen().isDirty());
        win::screen().takeDirty();
    }
    EXPECT_EQ(pixel(a, 300, 200), 121); // what the first back buffer holds after the turn
    EXPECT_EQ(pixel(b, 300, 200), 7);

    // A lost chain is restored before the flip.
    win::directDrawLoseSurfaces();
    c->flip();
    EXPECT_EQ(shown(), 121);

    // Out of the chain, a canvas draws on a surface of its own again.
    c->detachFromFlipChain(&b);
    EXPECT_EQ(c->getFlipChain().getCount(), 1);
    ASSERT_NE(b.getSurface(), nullptr);
    b.setBkgdColor(QZColor(99));
    a.setBkgdColor(QZColor(130));
    c->flip();
    EXPECT_EQ(shown(), 130);
    ASSERT_EQ(c->getSurface()->GetAttachedSurface(nullptr, &first), win::DD_OK);
    EXPECT_EQ(first, a.getSurface());
    first->Release();
    c->detachFromFlipChain(&a);
    EXPECT_TRUE(c->getFlipChain().isEmpty());
    c->flip(); // no chain: a non-fatal check, the screen stays
    EXPECT_EQ(shown(), 130);
    ASSERT_NE(a.getSurface(), nullptr);
    a.setBkgdColor(QZColor(140));
    EXPECT_EQ(pixel(a, 0, 0), 140);
    EXPECT_EQ(shown(), 130);
}

TEST(QZWndCanvasFlip, CanvasesOutsideVideoMemoryStayOutOfTheChain) {
    QZWindow w(QZRect(0, 0, 640, 480), 0, true);
    w.select();
    QZWndCanvas* c = w.getCanvas();
    QZMemCanvas system(640, 480, 8, 1);
    win::IDirectDrawSurface* const own = system.getSurface();
    win::IDirectDrawSurface* const primary = c->getSurface();
    EXPECT_FALSE(c->attachToFlipChain(&system));
    EXPECT_FALSE(c->attachToFlipChain(nullptr));
    EXPECT_EQ(system.getSurface(), own);
    EXPECT_EQ(c->getSurface(), primary);
    c->detachFromFlipChain(&system); // not in the chain: nothing changes
    EXPECT_EQ(system.getSurface(), own);
}

} // namespace
