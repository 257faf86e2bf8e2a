// The window canvas: drawing on the screen through the window, palettes reaching the hardware
// palette, copies between window and memory canvases.
#include <gtest/gtest.h>

#include <vector>

#include "drawingapp.h"
#include "qzcanvas.h"
#include "qzwindow.h"
#include "win/screen.h"
#include "win/user.h"

namespace {

struct Shown {
    QZWindow window{QZRect(0, 0, 40, 30), 0, true};
    QZWndCanvas* canvas = nullptr;
    win::POINT origin{0, 0};
    Shown() {
        window.select();
        canvas = window.getCanvas();
        win::ClientToScreen(window.getWindowRef(), &origin);
    }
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
    s.canvas->rectangle(QZRect(-10, -10, 100, 100));
    EXPECT_EQ(s.at(0, 0), 249);
    EXPECT_EQ(s.at(39, 29), 249);
    if (s.origin.x + 40 < win::screen().width) {
        EXPECT_NE(s.at(40, 0), 249); // nothing beyond the client area
    }
    // No DC stays held and the clip region clips.
    QZRegion clip(QZRect(0, 0, 5, 5));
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
    s.canvas->blt(&mem, 0, 0, 10, 10, 3, 4, win::SRCCOPY, nullptr);
    EXPECT_EQ(s.at(3, 4), 251);
    EXPECT_EQ(s.at(12, 13), 251);
    QZMemCanvas back(10, 10, 8, 0);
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

} // namespace
