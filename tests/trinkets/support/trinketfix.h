// Shared set-up of the trinket tests: a headless application, a shown trinket window at the
// top-left corner of the screen, trinkets that draw a solid rectangle, and a recorder of
// what the trinkets and the window were told.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apptest.h"
#include "qzao.h"
#include "qzapp.h"
#include "qzcanvas.h"
#include "qzlink.h"
#include "win/headless.h"
#include "win/screen.h"

namespace trinkettest {

// What happened, in order, as "name:tag" texts.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

using apptest::FnLink;

// Draws its bounds in one palette index; notes its own operations in the journal.
class Box : public QZTrinket {
public:
    Box(QZTrinketWindow* w, const QZRect& r, std::uint8_t colour, std::int32_t mode = 1)
        : QZTrinket(w, mode), colour(colour) {
        bounds = r;
        setRedrawAll();
    }
    QZScriptableObject* duplicate() override { return new Box(*this); }
    void draw() override {
        ++draws;
        QZMemCanvas* c = window->getBackBuffer();
        c->setFill(true);
        c->setFrame(false);
        c->setFillColor(QZColor(std::int32_t(colour)));
        c->rectangle(bounds);
    }
    // The step may destroy this trinket: the function runs from a copy, last.
    void step() override {
        ++steps;
        if (onStep) {
            std::function<void()> fn = onStep;
            fn();
        }
    }
    void note(const char* what) {
        journal().push_back(std::string(what) + ":" + std::to_string(tag));
    }
    void mouseDown() override { note("down"), QZTrinket::mouseDown(); }
    void mouseUp() override { note("up"), QZTrinket::mouseUp(); }
    void mouseDrag() override { note("drag"), QZTrinket::mouseDrag(); }
    void doubleClick() override { note("dbl"), QZTrinket::doubleClick(); }
    void flyOn() override { note("flyOn"), QZTrinket::flyOn(); }
    void flyOff() override { note("flyOff"), QZTrinket::flyOff(); }

    std::uint8_t colour;
    int draws = 0;
    int steps = 0;
    std::function<void()> onStep;
};

// A trinket window that counts its flushes.
class Window : public QZTrinketWindow {
public:
    explicit Window(QZTBackground* bg = new QZTBackground(), QZRect r = QZRect(0, 0, 640, 480))
        : QZTrinketWindow(r, bg, 0, 0) {
        select();
    }
    void flush() override {
        ++flushes;
        QZTrinketWindow::flush();
    }
    int flushes = 0;
};

// A fresh headless host and application for every test.
class TrinketTest : public testing::Test {
protected:
    void SetUp() override {
        host = &apptest::freshHost();
        app = apptest::makeApp();
        journal().clear();
        QZTrinket::hoverTrinket = nullptr;
        QZTrinket::corralNormalization = 1;
    }
    void TearDown() override {
        app.reset();
        QZApp::setInitialized(false);
    }

    // The screen pixel at a point of the window's client area.
    static std::uint8_t at(QZWindow& w, int x, int y) {
        win::POINT o{0, 0};
        win::ClientToScreen(w.getWindowRef(), &o);
        return win::screen().row(o.y + y)[o.x + x];
    }
    // The back buffer's pixel.
    static std::uint8_t back(QZTrinketWindow& w, int x, int y) {
        void* p = nullptr;
        std::int32_t pitch = 0;
        w.getBackBuffer()->lock(p, pitch);
        const std::uint8_t v = static_cast<std::uint8_t*>(p)[y * pitch + x];
        w.getBackBuffer()->unlock();
        return v;
    }
    static void fillScreen(std::uint8_t v) {
        std::fill(win::screen().pixels.begin(), win::screen().pixels.end(), v);
    }
    // Counts the screen pixels in the window's area that differ from v.
    static int changedFrom(QZWindow& w, std::uint8_t v, QZRect* box = nullptr) {
        int n = 0;
        QZRect b(640, 480, -1, -1);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (at(w, x, y) != v) {
                    ++n;
                    b.left = std::min(b.left, x);
                    b.top = std::min(b.top, y);
                    b.right = std::max(b.right, x + 1);
                    b.bottom = std::max(b.bottom, y + 1);
                }
        if (box)
            *box = b;
        return n;
    }

    win::HeadlessHost* host = nullptr;
    std::unique_ptr<QZApp> app;
};

} // namespace trinkettest
