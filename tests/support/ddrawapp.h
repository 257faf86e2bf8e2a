// The application over DirectDraw that the canvas tests need, made once for a test program in
// the display mode asked, and one pixel of a memory canvas read through its lock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "qzapp.h"
#include "qzcanvas.h"

namespace ddrawtest {

class DirectDrawApp : public testing::Environment {
public:
    explicit DirectDrawApp(std::int32_t mode) : mode(mode) {}
    void SetUp() override {
        QZApp::setInitialized(true);
        QZApp::useDirectDraw();
        app = new QZApp(mode, QZRect(0, 0, 640, 480), QZColor(), 8, 0);
    }
    void TearDown() override {
        delete app;
        QZApp::useGDI();
        QZApp::setInitialized(false);
    }

private:
    std::int32_t mode;
    QZApp* app = nullptr;
};

inline std::uint8_t pixel(QZMemCanvas& c, int x, int y) {
    void* p = nullptr;
    std::int32_t pitch = 0;
    EXPECT_TRUE(c.lock(p, pitch));
    const std::uint8_t v = p != nullptr ? static_cast<std::uint8_t*>(p)[y * pitch + x] : 0;
    c.unlock();
    return v;
}

} // namespace ddrawtest
