// Alt+Enter in the sdl window on an X server without a window manager, on both of the window's
// paths (a renderer's texture and its surface): the window covers the display and shows the
// screen scaled whole in its middle; Alt+Enter again gives back the window's place, its size
// and, read back from the X server, the very same picture, and a click lands on the screen's
// pixel under it.
// ctest-label: display
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sdltest.h"
#include "win/headless.h"
#include "win/screen.h"
#include "win/sdl_host.h"
#include "win/user.h"

// Last: the X11 headers define short macros.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

namespace {

struct Picture {
    int x = 0, y = 0, width = 0, height = 0; // the window on the display
    std::vector<unsigned long> rgb;
    unsigned long at(int px, int py) const {
        return rgb[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + px];
    }
};

// The window's place and what it shows, from the X server.
Picture readWindow(unsigned long window) {
    Picture p;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return p;
    XWindowAttributes a;
    ::Window child;
    if (XGetWindowAttributes(d, window, &a) &&
        XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &p.x, &p.y, &child)) {
        if (XImage* img = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width),
                                    static_cast<unsigned>(a.height), AllPlanes, ZPixmap)) {
            p.width = a.width;
            p.height = a.height;
            p.rgb.resize(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height));
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x)
                    p.rgb[static_cast<std::size_t>(y) * a.width + x] =
                        XGetPixel(img, x, y) & 0xFFFFFF;
            XDestroyImage(img);
        }
    }
    XCloseDisplay(d);
    return p;
}

std::vector<win::POINT> gClicks;

win::LRESULT clickProc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    if (m == win::WM_LBUTTONDOWN)
        gClicks.push_back(win::POINT{win::GET_X_LPARAM(l), win::GET_Y_LPARAM(l)});
    if (m == win::WM_PAINT) {
        win::PAINTSTRUCT ps;
        win::BeginPaint(h, &ps);
        win::EndPaint(h, &ps);
        return 0;
    }
    return win::DefWindowProcA(h, m, w, l);
}

// Runs the message loop until done() holds, for up to three seconds, then a little more.
bool pumpUntil(const std::function<bool()>& done) {
    const auto start = std::chrono::steady_clock::now();
    bool held = false;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
        win::MSG msg;
        while (win::PeekMessageA(&msg, nullptr, 0, 0, win::PM_REMOVE))
            win::DispatchMessageA(&msg);
        if (done()) {
            held = true;
            break;
        }
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
        win::MSG msg;
        while (win::PeekMessageA(&msg, nullptr, 0, 0, win::PM_REMOVE))
            win::DispatchMessageA(&msg);
    }
    return held;
}

// The window on one path: its picture windowed, in full screen and back, then a click.
void altEnterTwice(const sdltest::Path& path) {
    std::string why;
    win::Host* host = sdltest::openHost(why, path);
    ASSERT_NE(host, nullptr) << why;
    EXPECT_STREQ(win::sdl::hostPresentation(*host), path.name);
    auto* sdlWindow = static_cast<SDL_Window*>(win::sdl::hostWindow(*host));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdlWindow, &info) && info.subsystem == SDL_SYSWM_X11);
    const unsigned long xWindow = static_cast<unsigned long>(info.info.x11.window);
    Display* d = info.info.x11.display;
    const int rootW = DisplayWidth(d, DefaultScreen(d)), rootH = DisplayHeight(d, DefaultScreen(d));

    win::Screen& s = win::screen();
    win::HWND w =
        win::CreateWindowExA(0, "SdlFullScreenWindow", "full", win::WS_POPUP | win::WS_VISIBLE, 0,
                             0, s.width, s.height, nullptr, nullptr, nullptr, nullptr);
    // A picture in which every offset and every scale shows: bands of the static colours.
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const int i = (x / 7 + y / 5) % 20;
            s.row(y)[x] = static_cast<win::BYTE>(i < 10 ? i : 236 + i);
        }
    s.markAllDirty();
    // Shown as the screen's palette makes it.
    const auto showsTheScreen = [&](const Picture& p) {
        if (p.width != s.width || p.height != s.height)
            return false;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const win::PALETTEENTRY& c = s.palette[s.row(y)[x]];
                if (p.at(x, y) != (static_cast<unsigned long>(c.peRed) << 16 |
                                   static_cast<unsigned long>(c.peGreen) << 8 | c.peBlue))
                    return false;
            }
        return true;
    };
    EXPECT_TRUE(pumpUntil([&] { return showsTheScreen(readWindow(xWindow)); }))
        << "the window does not show the screen";
    const Picture windowed = readWindow(xWindow);
    ASSERT_EQ(windowed.width, s.width);
    ASSERT_EQ(windowed.height, s.height);

    ASSERT_EQ(std::system("xdotool key alt+Return"), 0);
    EXPECT_TRUE(pumpUntil([&] { return readWindow(xWindow).width == rootW; }))
        << "the window does not cover the display";
    const Picture full = readWindow(xWindow);
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);
    EXPECT_EQ(full.height, rootH);
    const int k = std::min(rootW / s.width, rootH / s.height);
    const int ox = (rootW - s.width * k) / 2, oy = (rootH - s.height * k) / 2;
    int wrong = 0;
    if (full.width == rootW && full.height == rootH)
        for (int y = 0; y < rootH; ++y)
            for (int x = 0; x < rootW; ++x) {
                const int sx = (x - ox) / k, sy = (y - oy) / k;
                const bool inside = x >= ox && y >= oy && sx < s.width && sy < s.height;
                wrong += full.at(x, y) != (inside ? windowed.at(sx, sy) : 0);
            }
    EXPECT_EQ(wrong, 0) << "pixels of the full screen that are not the picture scaled by " << k;

    ASSERT_EQ(std::system("xdotool key alt+Return"), 0);
    EXPECT_TRUE(pumpUntil([&] { return readWindow(xWindow).width == s.width; }))
        << "the window keeps the display's size";
    const Picture back = readWindow(xWindow);
    EXPECT_EQ(back.x, windowed.x);
    EXPECT_EQ(back.y, windowed.y);
    ASSERT_EQ(back.width, windowed.width);
    ASSERT_EQ(back.height, windowed.height);
    wrong = 0;
    for (int y = 0; y < back.height; ++y)
        for (int x = 0; x < back.width; ++x)
            wrong += back.at(x, y) != windowed.at(x, y);
    EXPECT_EQ(wrong, 0) << "pixels that differ from the windowed picture";

    gClicks.clear();
    ASSERT_EQ(
        std::system(
            ("xdotool mousemove --window " + std::to_string(xWindow) + " 100 50 click 1").c_str()),
        0);
    pumpUntil([] { return !gClicks.empty(); });
    ASSERT_EQ(gClicks.size(), 1u);
    EXPECT_EQ(gClicks[0].x, 100);
    EXPECT_EQ(gClicks[0].y, 50);

    win::DestroyWindow(w);
    win::useHeadlessHost();
}

TEST(SdlFullScreen, AltEnterTwiceGivesBackTheWindowedPicture) {
    if (!sdltest::haveTool("xdotool") || !sdltest::haveTool("xvfb-run"))
        GTEST_SKIP() << "xdotool or xvfb-run missing";
    if (sdltest::ranOnOwnX("SdlFullScreen.*"))
        return;
    setenv("BRIVAL_SCALE", "1", 1);
    win::WNDCLASSA wc{};
    wc.lpfnWndProc = clickProc;
    wc.lpszClassName = "SdlFullScreenWindow";
    win::RegisterClassA(&wc);
    for (const sdltest::Path& path : sdltest::kPaths) {
        SCOPED_TRACE(path.name);
        altEnterTwice(path);
        win::useHeadlessHost();
    }
}

} // namespace
