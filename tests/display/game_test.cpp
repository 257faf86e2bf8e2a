// The real program on the sdl backend with the sample game: it reaches its title scene, takes
// a click from xdotool, leaves a screenshot of the display, and Esc with the quit button ends it
// in order; a copy that a second copy brings to the front takes keys again.
// ctest-label: display
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fstream>
#include <string>

#include "gamerun.h"

namespace {

using namespace gamerun;

// A screenshot of the whole display as a PPM file; false when the display cannot be read.
bool screenshot(const std::string& path, int& nonBlack) {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    Window root = DefaultRootWindow(d);
    XWindowAttributes a;
    XGetWindowAttributes(d, root, &a);
    XImage* img = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    bool ok = false;
    nonBlack = 0;
    if (img) {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << a.width << " " << a.height << "\n255\n";
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p = XGetPixel(img, x, y);
                const char rgb[3] = {char((p >> 16) & 0xFF), char((p >> 8) & 0xFF), char(p & 0xFF)};
                nonBlack += (p & 0xFFFFFF) != 0;
                out.write(rgb, 3);
            }
        ok = bool(out);
        XDestroyImage(img);
    }
    XCloseDisplay(d);
    return ok;
}

TEST(GameOnDisplay, TitleSceneClickScreenshotAndEsc) {
    if (std::system("command -v xdotool >/dev/null 2>&1 && command -v xvfb-run >/dev/null 2>&1"))
        GTEST_SKIP() << "xdotool or xvfb-run missing";
    if (ranOnOwnX("GameOnDisplay.TitleSceneClickScreenshotAndEsc"))
        return;
    const std::filesystem::path folder = copyGame("brival-display-");
    const std::string log = (folder / "brivalog.txt").string();
    const pid_t child = startGame(folder);
    ASSERT_GT(child, 0);
    const bool shown = waitFor(log, "Title scene shown");
    EXPECT_TRUE(shown) << readAll(log);
    const std::string window = shown ? windowOf(child) : std::string();
    EXPECT_FALSE(window.empty()) << "no window of the program";
    if (!window.empty()) {
        // The title's button, then a screenshot of the display, then Esc.
        EXPECT_EQ(
            std::system(("xdotool mousemove --window " + window + " 545 440 click 1").c_str()), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int lit = 0;
        EXPECT_TRUE(screenshot((folder / "screen.ppm").string(), lit));
        EXPECT_GE(lit, 640 * 480 / 2) << "the game's window is not on the display";
        // Without a window manager the keyboard focus is given to the window directly.
        if (Display* d = XOpenDisplay(nullptr)) {
            XSetInputFocus(d, std::stoul(window), RevertToPointerRoot, CurrentTime);
            XSync(d, False);
            XCloseDisplay(d);
        }
        EXPECT_EQ(std::system("xdotool key Escape"), 0);
        // Esc asks to quit: the quit button answers.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(
            std::system(("xdotool mousemove --window " + window + " 250 294 click 1").c_str()), 0);
    }
    EXPECT_TRUE(endedWell(child)) << "Esc and the quit button did not end the program";
    EXPECT_NE(readAll(log).find("\nClosing Log\n\n"), std::string::npos) << readAll(log);
    std::filesystem::remove_all(folder);
}

// The display's pixel at a point of the window, as 0xRRGGBB; -1 when it cannot be read.
long windowPixel(const std::string& window, int x, int y) {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return -1;
    long p = -1;
    if (XImage* img = XGetImage(d, std::stoul(window), x, y, 1, 1, AllPlanes, ZPixmap)) {
        p = static_cast<long>(XGetPixel(img, 0, 0) & 0xFFFFFF);
        XDestroyImage(img);
    }
    XCloseDisplay(d);
    return p;
}

unsigned long focusedWindow() {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 0;
    ::Window w = 0;
    int revert = 0;
    XGetInputFocus(d, &w, &revert);
    XCloseDisplay(d);
    return w;
}

// The window's close request, as a window manager sends it (WM_DELETE_WINDOW).
void requestClose(const std::string& window) {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = std::stoul(window);
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, std::stoul(window), False, NoEventMask, &e);
    XSync(d, False);
    XCloseDisplay(d);
}

// Without a window manager a second copy's window takes the keyboard while it lives and leaves
// it to none when it goes: the first copy, brought to the front, takes it back. A close request
// then shows the quit question, the stay button takes it away, Esc asks again, and the quit
// button ends the program.
TEST(GameOnDisplay, ACopyBroughtToTheFrontBySecondCopyTakesKeysAgain) {
    if (std::system("command -v xdotool >/dev/null 2>&1 && command -v xvfb-run >/dev/null 2>&1"))
        GTEST_SKIP() << "xdotool or xvfb-run missing";
    if (ranOnOwnX("GameOnDisplay.ACopyBroughtToTheFrontBySecondCopyTakesKeysAgain"))
        return;
    const std::filesystem::path folder = copyGame("brival-focus-");
    const std::string log = (folder / "brivalog.txt").string();
    const pid_t first = startGame(folder, true);
    ASSERT_GT(first, 0);
    const bool shown = waitFor(log, "Title scene shown");
    ASSERT_TRUE(shown) << readAll(log);
    const std::string window = windowOf(first);
    ASSERT_FALSE(window.empty()) << "no window of the program";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Inside the quit question's panel, above the title's animation.
    const long title = windowPixel(window, 180, 150);

    const pid_t second = startGame(folder, true);
    ASSERT_GT(second, 0);
    EXPECT_TRUE(endedWell(second)) << "the second copy did not end by itself";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(focusedWindow(), std::stoul(window)) << "the first copy has not the keyboard";

    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(700)); };
    requestClose(window);
    settle();
    const long question = windowPixel(window, 180, 150);
    EXPECT_NE(question, title) << "the close request's quit question is not drawn";
    EXPECT_EQ(std::system(("xdotool mousemove --window " + window + " 390 292 click 1").c_str()),
              0); // stay
    settle();
    EXPECT_EQ(windowPixel(window, 180, 150), title) << "the stay button left the question up";
    EXPECT_EQ(std::system("xdotool key Escape"), 0);
    settle();
    EXPECT_EQ(windowPixel(window, 180, 150), question) << "Esc did not reach the program";
    EXPECT_EQ(std::system(("xdotool mousemove --window " + window + " 250 292 click 1").c_str()),
              0); // quit
    EXPECT_TRUE(endedWell(first)) << "the quit button did not end the program";
    EXPECT_NE(readAll(log).find("\nClosing Log\n\n"), std::string::npos) << readAll(log);
    std::filesystem::remove_all(folder);
}

} // namespace
