// The window canvas: drawing on the screen through the window, palettes reaching the hardware
// palette, copies between window and memory canvases.
#include <gtest/gtest.h>

#include <vector>

#include "drawingapp.h"
#include "qzapp.h"
#include "qzcanvas.h"
#include "qzwindow.h"
#include "win/screen.h"
#include "win/user.h"

namespace {

// A selected 40 by 30 window with its canvas and the screen position of its client area. The
// origin is taken once, in the constructor, so at() is right only while the window stays where it
// was created.
struct Shown {
    QZWindow window{QZRect(0, 0, 40, 30), 0, true};
    QZWndCanvas* canvas = nullptr;
    win::POINT origin{0, 0};
    Shown() {
        window.select();
        canvas = window.getCanvas();
        // ClientToScreen shifts the point it is given, so starting from (0, 0) yields the client
        // area's top left corner on the screen.
        win::ClientToScreen(window.getWindowRef(), &origin);
    }
    // Takes client coordinates and returns the palette index stored on the screen, not a colour.
    std::uint8_t at(int x, int y) const { return win::screen().row(origin.y + y)[origin.x + x]; }
};

TEST(QZWndCanvas, DrawsInsideTheWindowOnTheScreen) {
    Shown s;
    ASSERT_NE(s.canvas, nullptr);
    EXPECT_EQ(s.canvas->getClassID(), QZWndCanvas::classID());
    EXPECT_EQ(s.canvas->getWidth(), 40);
    EXPECT_EQ(s.canvas->getHeight(), 30);
    s.canvas->setFill(true);
    s.canvas->setFrame(false);
    s.canvas->setFillColor(QZColor(249));
    // The rectangle overshoots the client area on all sides, so the checks at (0, 0) and (39, 29)
    // show that it is filled to its corners, and the one at x = 40 that it is cut off there.
    s.canvas->rectangle(QZRect(-10, -10, 100, 100));
    EXPECT_EQ(s.at(0, 0), 249);
    EXPECT_EQ(s.at(39, 29), 249);
    if (s.origin.x + 40 < win::screen().width) {
        EXPECT_NE(s.at(40, 0), 249); // nothing beyond the client area
    }
    // No DC stays held and the clip region clips.
    QZRegion clip(QZRect(0, 0, 5, 5));
    // Right and bottom edges are exclusive: the region covers 0 to 4, so (4, 4) turns 250 while
    // (5, 5) keeps the 249 of the earlier fill.
    s.canvas->setClipRegion(&clip);
    s.canvas->setFillColor(QZColor(250));
    s.canvas->rectangle(QZRect(0, 0, 40, 30));
    EXPECT_EQ(s.at(4, 4), 250);
    EXPECT_EQ(s.at(5, 5), 249);
    s.canvas->setClipRegion(nullptr);
}

TEST(QZWndCanvas, PaletteReachesTheHardwarePalette) {
    Shown s;
    QZColor colors[256];
    for (int i = 0; i < 256; ++i) {
        colors[i] = QZColor::fromRGB8(std::uint8_t(i), 3, 200);
    }
    // The serial is read before the change, so a different value afterwards shows that the
    // screen's palette was set, not just the canvas's copy.
    const win::DWORD serial = win::screen().paletteSerial;
    s.canvas->setPalette(colors);
    EXPECT_NE(win::screen().paletteSerial, serial);
    EXPECT_EQ(win::screen().palette[100].peRed, 100);
    EXPECT_EQ(win::screen().palette[100].peBlue, 200);
}

TEST(QZWndCanvas, CopiesBetweenWindowAndMemory) {
    Shown s;
    QZMemCanvas mem(10, 10, 8, 0);
    mem.setBkgdColor(QZColor(251));
    // The arguments after the source are its corner, the size and the target corner. The 10 by 10
    // square lands on x 3 to 12 and y 4 to 13, which the two checks probe at opposite corners.
    s.canvas->blt(&mem, 0, 0, 10, 10, 3, 4, win::SRCCOPY, nullptr);
    EXPECT_EQ(s.at(3, 4), 251);
    EXPECT_EQ(s.at(12, 13), 251);
    QZMemCanvas back(10, 10, 8, 0);
    // Copying from window (2, 3) puts window pixel (3, 4), the first one marked 251, at (1, 1) in
    // the memory canvas. A mix-up of source and target offsets would move it.
    back.blt(s.canvas, 2, 3, 10, 10, 0, 0, win::SRCCOPY, nullptr);
    void* p = nullptr;
    std::int32_t pitch = 0;
    ASSERT_TRUE(back.lock(p, pitch));
    EXPECT_EQ(static_cast<std::uint8_t*>(p)[1 * pitch + 1], 251);
}

TEST(QZWndCanvas, IconicWindowsAndNoColourDrawNothing) {
    Shown s;
    s.canvas->setFill(true);
    s.canvas->setFrame(false);
    s.canvas->setFillColor(QZColor(5));
    s.canvas->rectangle(QZRect(0, 0, 40, 30));
    ASSERT_EQ(s.at(0, 0), 5);
    win::ShowWindow(s.window.getWindowRef(), win::SW_MINIMIZE);
    ASSERT_TRUE(win::IsIconic(s.window.getWindowRef()));
    // The snapshot is taken after minimizing, because that may itself repaint the screen; later
    // differences could then come only from the drawing calls. The snapshot after the restore
    // follows the same rule.
    const std::vector<win::BYTE> before = win::screen().pixels;
    s.canvas->setFillColor(QZColor(6));
    s.canvas->rectangle(QZRect(0, 0, 40, 30));
    s.canvas->drawLine(0, 0, 10, 0);
    EXPECT_EQ(win::screen().pixels, before);
    EXPECT_EQ(s.canvas->getHDC(), nullptr); // no DC left held
    win::ShowWindow(s.window.getWindowRef(), win::SW_RESTORE);

    // No colour: stored, nothing repainted.
    const std::vector<win::BYTE> shown = win::screen().pixels;
    s.canvas->setBkgdColor(QZColor::none());
    EXPECT_TRUE(s.canvas->getBkgdColor().isNone());
    EXPECT_EQ(win::screen().pixels, shown);
}

// A palette whose entries 10-245 are unlike any static colour, entry i = (i, 7, 77).
void setScenePalette(QZCanvas* c) {
    QZColor colors[256];
    // The current palette is read first so that entries 0-9 and 246-255 go back unchanged; only
    // the middle ones are replaced.
    c->getPalette(colors);
    for (int i = 10; i < 246; ++i) {
        colors[i] = QZColor::fromRGB8(std::uint8_t(i), 7, 77);
    }
    c->setPalette(colors);
}

// Draws a corner mark whenever the window paints.
struct MarkingWindow : QZWindow {
    // The mark covers only x and y 0 to 3, so a test can tell the paint at (0, 0) from the erased
    // background elsewhere.
    MarkingWindow() : QZWindow(QZRect(0, 0, 40, 30), kQZWindowPlain, true) {}
    void paint() override {
        QZWndCanvas* c = getCanvas();
        c->setFill(true);
        c->setFrame(false);
        c->setFillColor(QZColor(7));
        c->rectangle(QZRect(0, 0, 4, 4));
    }
};

TEST(QZWndCanvas, BackgroundIsErasedUnderThePaint) {
    struct Case {
        const char* what;
        QZColor colour;
        std::uint8_t expected; // 5: what was drawn before stays
    };
    // Pure red is nearer to the static red at 249 than to any scene entry, the closest of which is
    // (245, 7, 77). With no colour the erase must leave the earlier fill of 5 alone.
    const Case cases[] = {
        {"palette entry", QZColor(100), 100},
        {"colour nearest in the palette", QZColor::fromRGB8(255, 0, 0), 249},
        {"no colour", QZColor::none(), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarkingWindow w;
        w.select();
        QZWndCanvas* canvas = w.getCanvas();
        setScenePalette(canvas);
        win::POINT o{0, 0};
        win::ClientToScreen(w.getWindowRef(), &o);
        auto at = [&](int x, int y) { return win::screen().row(o.y + y)[o.x + x]; };
        canvas->setFill(true);
        canvas->setFrame(false);
        canvas->setFillColor(QZColor(5));
        canvas->rectangle(QZRect(0, 0, 40, 30));
        // Taken before the repaint, to show that erasing stops at the right and bottom edges.
        const std::uint8_t outside = at(40, 30);
        canvas->setBkgdColor(c.colour);
        // Any repaint with erasing fills the client area, then the window paints over it.
        win::InvalidateRect(w.getWindowRef(), nullptr, win::TRUE);
        // UpdateWindow sends the pending paint message at once, so the pixels can be checked
        // without pumping messages.
        win::UpdateWindow(w.getWindowRef());
        EXPECT_EQ(at(20, 15), c.expected);
        EXPECT_EQ(at(39, 29), c.expected);
        EXPECT_EQ(at(0, 0), 7);
        EXPECT_EQ(at(40, 30), outside);
    }
}

TEST(QZWndCanvas, BackgroundsUseThePaletteOfTheCurrentWindow) {
    // Entry 100 of the window behind is another colour; the screen shows the current
    // window's palette, so its entry 100 is what both windows' backgrounds become.
    Shown front;
    setScenePalette(front.canvas);
    QZWindow behind(QZRect(50, 0, 90, 30), kQZWindowPlain, true);
    // Selecting this window first and then activating the front one makes the front palette the
    // current one again. Green 7 rather than 250 in entry 100 confirms this before the background
    // is set.
    behind.select();
    QZColor other[256];
    behind.getCanvas()->getPalette(other);
    other[100] = QZColor::fromRGB8(0, 250, 0);
    behind.getCanvas()->setPalette(other);
    front.window.activateWindow();
    ASSERT_EQ(QZWindow::getCurrent(), &front.window);
    ASSERT_EQ(win::screen().palette[100].peGreen, 7);
    behind.getCanvas()->setBkgdColor(QZColor(100));
    win::POINT o{0, 0};
    win::ClientToScreen(behind.getWindowRef(), &o);
    EXPECT_EQ(win::screen().row(o.y + 10)[o.x + 10], 100);
}

TEST(QZWndCanvas, ApplicationBackgroundAroundTheWindowInItsPalette) {
    Shown s;
    setScenePalette(s.canvas);
    s.canvas->setBkgdColor(QZColor(5));
    QZApp::getApp()->setBkgdColor(QZColor(120));
    win::POINT o{0, 0};
    win::ClientToScreen(QZApp::getApp()->getWindow(), &o);
    // Client point (300, 200) of the application window lies well outside the 40 by 30 window, so
    // it shows the application's background, while (10, 10) lies inside and must keep 5.
    EXPECT_EQ(win::screen().row(o.y + 200)[o.x + 300], 120);
    EXPECT_EQ(s.at(10, 10), 5) << "the application window clips its children";
    // The application object outlives this test, so its background is set to black again.
    QZApp::getApp()->setBkgdColor(QZColor::fromRGB8(0, 0, 0));
}

} // namespace
