// Shared pieces of the animation tests: the application the canvases need (on the headless
// host), a reference expander of frames written independently of the decoders, and canvas
// pixel access.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "qzapp.h"
#include "qzcanvas.h"
#include "win/headless.h"

namespace animtest {

class AppEnvironment : public testing::Environment {
public:
    void SetUp() override {
        win::useHeadlessHost();
        QZApp::setInitialized(true);
        QZApp::useGDI();
        app = new QZApp(2, QZRect(0, 0, 640, 480), QZColor(), 8, 0);
    }
    void TearDown() override {
        delete app;
        app = nullptr;
        QZApp::setInitialized(false);
    }

private:
    QZApp* app = nullptr;
};

// A frame as a grid of indices, -1 where a skip leaves the pixel alone.
struct Grid {
    int w = 0, h = 0;
    std::vector<int> px;
    int at(int c, int r) const { return px[static_cast<std::size_t>(r * w + c)]; }
};

// Expands the pixel codes of a frame (header included) the plain way.
inline Grid expand(const std::uint8_t* frame) {
    Grid g;
    g.w = static_cast<std::int16_t>(frame[2] | (frame[3] << 8));
    g.h = static_cast<std::int16_t>(frame[4] | (frame[5] << 8));
    const std::uint8_t* p = frame + 6;
    for (int r = 0; r < g.h; ++r) {
        int c = 0;
        while (c < g.w) {
            const int code = *p++;
            if (code == 0) {
                for (int n = *p++; n > 0; --n, ++c)
                    g.px.push_back(-1);
            } else if (code == 0xFF) {
                const int colour = *p++;
                for (int n = *p++; n > 0; --n, ++c)
                    g.px.push_back(colour);
            } else {
                for (int n = code; n > 0; --n, ++c)
                    g.px.push_back(*p++);
            }
        }
    }
    return g;
}

// Where frame pixel (c, r) of a w x h frame drawn at (x, y) lands, by the direction table.
inline void place(int dir, int x, int y, int w, int h, int c, int r, int& X, int& Y) {
    switch (dir) {
    case 0:
        X = x + c, Y = y + r;
        break;
    case 1:
        X = x + w - 1 - c, Y = y + r;
        break;
    case 2:
        X = x + c, Y = y + h - 1 - r;
        break;
    case 3:
        X = x + w - 1 - c, Y = y + h - 1 - r;
        break;
    case 4:
        X = x + h - 1 - r, Y = y + c;
        break;
    case 5:
        X = x + r, Y = y + c;
        break;
    case 6:
        X = x + h - 1 - r, Y = y + w - 1 - c;
        break;
    default:
        X = x + r, Y = y + w - 1 - c;
        break;
    }
}

// The canvas picture (width x height indices over background bg) that drawing the frame at
// (x, y) in the direction, clipped to [l, t, r, b), should give.
inline std::vector<int> reference(const Grid& g, int dir, int x, int y, int width, int height,
                                  int bg, int l, int t, int r, int b) {
    std::vector<int> out(static_cast<std::size_t>(width * height), bg);
    for (int fr = 0; fr < g.h; ++fr)
        for (int fc = 0; fc < g.w; ++fc) {
            int X, Y;
            place(dir, x, y, g.w, g.h, fc, fr, X, Y);
            const int v = g.at(fc, fr);
            if (v >= 0 && X >= l && X < r && Y >= t && Y < b && X >= 0 && Y >= 0 && X < width &&
                Y < height)
                out[static_cast<std::size_t>(Y * width + X)] = v;
        }
    return out;
}

// The indices of an 8-bit canvas, top row first.
inline std::vector<int> pixels8(QZMemCanvas& c) {
    void* bits = nullptr;
    std::int32_t pitch = 0;
    std::vector<int> out;
    if (!c.lock(bits, pitch))
        return out;
    const auto* base = static_cast<const std::uint8_t*>(bits);
    for (int y = 0; y < c.getHeight(); ++y) {
        const std::uint8_t* row =
            QZMemCanvas::isTopDown() ? base + y * pitch : base + (c.getHeight() - 1 - y) * pitch;
        for (int x = 0; x < c.getWidth(); ++x)
            out.push_back(row[x]);
    }
    c.unlock();
    return out;
}

inline void fill8(QZMemCanvas& c, std::uint8_t v) {
    void* bits = nullptr;
    std::int32_t pitch = 0;
    if (!c.lock(bits, pitch))
        return;
    for (int y = 0; y < c.getHeight(); ++y)
        std::memset(static_cast<std::uint8_t*>(bits) + y * pitch, v, c.getWidth());
    c.unlock();
}

} // namespace animtest
