// The sdl backend under a real X display (Xvfb in CI), on both of its paths (a renderer's texture
// and the window's surface): the window's size, a synthetic click arriving at game coordinates,
// typed keys, a screenshot and cursor pictures;
// the same scenario with the same expectations on the headless backend; a top-most window of
// the layer keeping the window always on top.
// ctest-label: display SdlDisplay.WindowSizeClickAndScreenshot
// ctest-label: display SdlDisplay.ATopMostWindowKeepsTheWindowAlwaysOnTop
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cursorfix.h"
#include "pump.h"
#include "qzapp.h"
#include "qzlink.h"
#include "qzwindow.h"
#include "sdltest.h"
#include "win/cursor.h"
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
    std::vector<win::WPARAM> keyUps;
    void keyDown() override { keys.push_back(QZEventGetParam()); }
    void keyUp() override { keyUps.push_back(QZEventGetParam()); }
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

// What the game window received in one run of the scenario below.
struct Outcome {
    std::vector<QZPoint> downs;
    std::vector<win::WPARAM> keys, keyUps;
    bool keyRecordsLeft = true;
};

// The scenario both backends run: the application in mode 2 with a kind-0 game
// window centred on the screen; a click at game (100, 50), then the keys b and Esc.
// inject(step) makes the input: step 0 the click, step 1 the keys.
Outcome runScenario(const std::function<void(int)>& inject, const std::function<void()>& before) {
    QZApp::setInitialized(true);
    QZApp::useGDI();
    auto app = std::make_unique<QZApp>(2, QZRect(0, 0, 640, 480), QZColor::fromRGB8(0, 0, 0), 8, 0);
    int gx = (win::screen().width - 640) / 2, gy = (win::screen().height - 480) / 2;
    auto* w = new ClickWindow(QZRect(gx, gy, gx + 640, gy + 480), kQZWindowPlain, true);
    w->select();
    w->activateWindow();
    if (before)
        before();
    auto start = std::chrono::steady_clock::now();
    bool clicked = false, typed = false;
    LoopStep step{[&] {
                      auto elapsed = std::chrono::steady_clock::now() - start;
                      if (!clicked && elapsed > std::chrono::milliseconds(300)) {
                          clicked = true;
                          inject(0);
                      }
                      if (!typed && !w->downs.empty()) {
                          typed = true;
                          inject(1);
                      }
                      if (w->keyUps.size() >= 2 && elapsed > std::chrono::milliseconds(500))
                          return false;
                      return elapsed < std::chrono::seconds(5);
                  },
                  app.get()};
    QZLinkToFct link(LoopStep::thunk, &step);
    QZTask task(&link, 0);
    app->addTask(&task);
    app->run();
    app->removeTask(&task);
    Outcome out{w->downs, w->keys, w->keyUps, !QZAppKeyDownList().isEmpty()};
    delete w;
    app.reset();
    return out;
}

void expectScenarioOutcome(const Outcome& o, const char* backend) {
    ASSERT_EQ(o.downs.size(), 1u) << backend;
    EXPECT_EQ(o.downs[0].x, 100) << backend;
    EXPECT_EQ(o.downs[0].y, 50) << backend;
    // The character, and Esc as its framework code; each release matches its press
    // through the scan code that the character carried.
    EXPECT_EQ(o.keys, (std::vector<win::WPARAM>{'b', 0xE804})) << backend;
    EXPECT_EQ(o.keyUps, o.keys) << backend;
    EXPECT_FALSE(o.keyRecordsLeft) << backend;
}

} // namespace

TEST(SdlDisplay, TheSameScenarioRunsOnTheHeadlessBackend) {
    win::HeadlessHost& h = win::useHeadlessHost();
    int gx = (win::screen().width - 640) / 2, gy = (win::screen().height - 480) / 2;
    Outcome o = runScenario(
        [&](int step) {
            if (step == 0) {
                h.click(gx + 100, gy + 50);
            } else {
                h.keyPress('B');
                h.keyPress(win::VK_ESCAPE);
            }
        },
        nullptr);
    expectScenarioOutcome(o, "headless");
    // The next run starts in the background again.
    h.activate(false);
    dropMessages();
}

// The red of the square the scenario draws, at the middle of a PNG; false when it cannot be read.
bool redInTheMiddle(const std::string& path) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str()))
        return false;
    img.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr))
        return false;
    const unsigned char* p =
        &rgb[(static_cast<std::size_t>(img.height / 2) * img.width + img.width / 2) * 3];
    return p[0] == 0xFF && p[1] == 0 && p[2] == 0;
}

// On each path: the window's size and title, a click at its scaled place arriving at game
// coordinates, the keys, a screenshot showing the screen and cursor pictures.
TEST(SdlDisplay, WindowSizeClickAndScreenshot) {
    bool clicked = false;
    for (const sdltest::Path& path : sdltest::kPaths) {
        SCOPED_TRACE(path.name);
        std::string why;
        win::Host* host = sdltest::openHost(why, path);
        if (!host && &path == &sdltest::kPaths[0])
            GTEST_SKIP() << why;
        ASSERT_NE(host, nullptr) << why;
        EXPECT_STREQ(win::sdl::hostPresentation(*host), path.name);
        auto* sdlWindow = static_cast<SDL_Window*>(win::sdl::hostWindow(*host));
        ASSERT_NE(sdlWindow, nullptr);
        int scale = win::sdl::hostScale(*host);
        ASSERT_GE(scale, 1);
        int gx = (win::screen().width - 640) / 2, gy = (win::screen().height - 480) / 2;

        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        bool haveX11 = SDL_GetWindowWMInfo(sdlWindow, &info) && info.subsystem == SDL_SYSWM_X11;
        bool canClick = haveX11 && haveTool("xdotool");

        Outcome o = runScenario(
            [&](int step) {
                if (!canClick)
                    return;
                if (step == 0) {
                    char cmd[256];
                    std::snprintf(cmd, sizeof cmd, "xdotool mousemove --window %lu %d %d click 1",
                                  static_cast<unsigned long>(info.info.x11.window),
                                  (gx + 100) * scale + scale / 2, (gy + 50) * scale + scale / 2);
                    EXPECT_EQ(std::system(cmd), 0);
                } else {
                    EXPECT_EQ(std::system("xdotool key b Escape"), 0);
                }
            },
            [&] {
                int ww = 0, wh = 0;
                SDL_GetWindowSize(sdlWindow, &ww, &wh);
                EXPECT_EQ(ww, win::screen().width * scale);
                EXPECT_EQ(wh, win::screen().height * scale);
                // The window's title is the application's, turned from Windows-1252 to UTF-8.
                EXPECT_STREQ(SDL_GetWindowTitle(sdlWindow), QZApp::getApp()->getTitle());
                QZApp::getApp()->setTitle("4\xAA S\xE9rie");
                EXPECT_STREQ(SDL_GetWindowTitle(sdlWindow), "4\xC2\xAA S\xC3\xA9rie");
            });

        if (canClick)
            expectScenarioOutcome(o, path.name);
        clicked = canClick;
        // A red square in the middle of the screen, shown once the display's refresh allows.
        const int mx = win::screen().width / 2, my = win::screen().height / 2;
        for (int y = my - 40; y < my + 40; ++y)
            for (int x = mx - 40; x < mx + 40; ++x)
                win::screen().row(y)[x] = 249;
        win::screen().markDirty(win::RECT{mx - 40, my - 40, mx + 40, my + 40});
        SDL_Delay(100);
        host->present(win::screen());
        std::string shot = std::string(::testing::TempDir()) + "/sdl_window_" + path.name + ".png";
        EXPECT_TRUE(win::sdl::hostScreenshot(*host, shot.c_str()));
        EXPECT_TRUE(redInTheMiddle(shot)) << shot;
        std::printf("screenshot: %s\n", shot.c_str());

        // Cursor pictures on the same window: black and white (its inverted pixels kept), then
        // a colour picture; each made once.
        SDL_Cursor* before = SDL_GetCursor();
        const fixtures::Bytes bytes = fixtures::writeCursor(fixtures::sampleCursor());
        win::HostCursorImage mono;
        ASSERT_TRUE(win::decodeCursorResource(bytes.data(), bytes.size(), mono));
        win::HostCursorImage colour = mono;
        colour.argb[2 * 16 + 1] = 0xFF3366CCu;
        colour.serial = mono.serial + 1000;
        for (const win::HostCursorImage* img : {&mono, &colour}) {
            host->setCursorImage(*img);
            SDL_Cursor* made = SDL_GetCursor();
            EXPECT_NE(made, before);
            host->setCursorImage(*img);
            EXPECT_EQ(SDL_GetCursor(), made) << "the same picture is not made again";
        }
        host->setCursor(win::HostCursor::Arrow);
        EXPECT_NE(SDL_GetCursor(), nullptr);

        win::useHeadlessHost();
    }
    if (!clicked)
        GTEST_SKIP() << "xdotool or X11 missing: the click was not tried";
}

// A top-most window of the layer (the trace window's kind) keeps the SDL window above the other
// programs' windows, through full screen and back, and no longer once it is not top-most.
TEST(SdlDisplay, ATopMostWindowKeepsTheWindowAlwaysOnTop) {
    std::string why;
    win::Host* host = sdltest::openHost(why);
    if (!host)
        GTEST_SKIP() << why;
    auto* sdlWindow = static_cast<SDL_Window*>(win::sdl::hostWindow(*host));
    ASSERT_NE(sdlWindow, nullptr);
    const auto onTop = [&] {
        return (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_ALWAYS_ON_TOP) != 0;
    };
    EXPECT_FALSE(onTop());
    win::WNDCLASSA wc{};
    wc.lpfnWndProc = win::DefWindowProcA;
    wc.lpszClassName = "SdlTopMost";
    win::RegisterClassA(&wc);
    win::HWND w = win::CreateWindowExA(0, "SdlTopMost", "QZDebug", win::WS_POPUP, 50, 50, 300, 400,
                                       nullptr, nullptr, nullptr, nullptr);
    win::SetWindowPos(w, win::HWND_TOPMOST, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE |
                          win::SWP_SHOWWINDOW);
    EXPECT_TRUE(onTop());
    host->setFullscreen(true);
    host->setFullscreen(false);
    EXPECT_TRUE(onTop()) << "lost in full screen";
    win::SetWindowPos(w, win::HWND_NOTOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    EXPECT_FALSE(onTop());
    win::DestroyWindow(w);
    win::useHeadlessHost();
}
