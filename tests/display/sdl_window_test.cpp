// The sdl backend under a real X display (Xvfb in CI): the window's size, a
// synthetic click arriving at game coordinates, typed keys, and a screenshot.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "qzapp.h"
#include "qzlink.h"
#include "qzwindow.h"
#include "win/headless.h"
#include "win/screen.h"
#include "win/sdl_host.h"

// Last: the X11 headers define short macros.
#include <SDL.h>
#include <SDL_syswm.h>

namespace {

struct ClickWindow : QZWindow {
    using QZWindow::QZWindow;
    std::vector<QZPoint> downs;
    std::vector<win::WPARAM> keys;
    void mouseDown() override { downs.push_back(QZEventGetLocation()); }
    void keyDown() override { keys.push_back(QZEventGetParam()); }
};

struct LoopStep {
    std::function<bool()> fn;
    QZApp* app;
    static void thunk(void* self) {
        auto* s = static_cast<LoopStep*>(self);
        if (!s->fn())
            s->app->quit();
    }
};

bool haveTool(const char* name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

} // namespace

TEST(SdlDisplay, WindowSizeClickAndScreenshot) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no X display";
    std::unique_ptr<win::Host> h = win::sdl::makeHost();
    if (!h->open(win::screen(), false))
        GTEST_SKIP() << h->message();
    win::Host* host = h.get();
    win::setHost(std::move(h));
    auto* sdlWindow = static_cast<SDL_Window*>(win::sdl::hostWindow(*host));
    ASSERT_NE(sdlWindow, nullptr);
    int scale = win::sdl::hostScale(*host);
    ASSERT_GE(scale, 1);

    QZApp::setInitialized(true);
    QZApp::useGDI();
    auto app = std::make_unique<QZApp>(2, QZRect(0, 0, 640, 480), QZColor::fromRGB8(0, 0, 0), 8, 0);
    int gx = (win::screen().width - 640) / 2, gy = (win::screen().height - 480) / 2;
    auto* w = new ClickWindow(QZRect(gx, gy, gx + 640, gy + 480), 0, true);
    w->select();
    w->activateWindow();

    int ww = 0, wh = 0;
    SDL_GetWindowSize(sdlWindow, &ww, &wh);
    EXPECT_EQ(ww, win::screen().width * scale);
    EXPECT_EQ(wh, win::screen().height * scale);

    // A red square in the middle of the screen, for the screenshot.
    for (int y = 200; y < 280; ++y)
        for (int x = 280; x < 360; ++x)
            win::screen().row(y)[x] = 249;
    win::screen().markAllDirty();

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    bool haveX11 = SDL_GetWindowWMInfo(sdlWindow, &info) && info.subsystem == SDL_SYSWM_X11;
    bool canClick = haveX11 && haveTool("xdotool");

    auto start = std::chrono::steady_clock::now();
    bool clicked = false;
    bool typed = false;
    LoopStep step{[&] {
                      auto elapsed = std::chrono::steady_clock::now() - start;
                      if (!clicked && elapsed > std::chrono::milliseconds(300) && canClick) {
                          clicked = true;
                          char cmd[256];
                          std::snprintf(
                              cmd, sizeof cmd, "xdotool mousemove --window %lu %d %d click 1",
                              static_cast<unsigned long>(info.info.x11.window),
                              (gx + 100) * scale + scale / 2, (gy + 50) * scale + scale / 2);
                          EXPECT_EQ(std::system(cmd), 0);
                      }
                      if (!typed && !w->downs.empty()) {
                          typed = true;
                          EXPECT_EQ(std::system("xdotool key b Escape"), 0);
                      }
                      if (w->keys.size() >= 2 && elapsed > std::chrono::milliseconds(500))
                          return false;
                      return elapsed < std::chrono::seconds(5);
                  },
                  app.get()};
    QZLinkToFct link(LoopStep::thunk, &step);
    QZTask task(&link, 0);
    app->addTask(&task);
    app->run();

    if (canClick) {
        ASSERT_EQ(w->downs.size(), 1u);
        EXPECT_EQ(w->downs[0].x, 100);
        EXPECT_EQ(w->downs[0].y, 50);
        // Text input becomes the character, Esc its framework code.
        EXPECT_EQ(w->keys, (std::vector<win::WPARAM>{'b', 0xE804}));
    }
    std::string shot = std::string(::testing::TempDir()) + "/sdl_window.png";
    EXPECT_TRUE(win::sdl::hostScreenshot(*host, shot.c_str()));
    FILE* f = std::fopen(shot.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    EXPECT_GT(std::ftell(f), 100);
    std::fclose(f);
    std::printf("screenshot: %s\n", shot.c_str());

    app->removeTask(&task);
    delete w;
    app.reset();
    win::useHeadlessHost();
    if (!canClick)
        GTEST_SKIP() << "xdotool or X11 missing: the click was not tried";
}
