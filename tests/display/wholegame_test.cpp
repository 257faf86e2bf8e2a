// The real program on the sdl backend with the sample game, played with xdotool: the sign-in,
// the hub's Cairo map, the map walk to its finish, the hub again with a screenshot of it, and
// the hub's exit button with the quit question's answer ending the program in order.
// ctest-label: display
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "gamerun.h"

namespace {

using namespace gamerun;

// The display's pixel as 0xRRGGBB; -1 when the display cannot be read.
long pixelAt(int x, int y) {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return -1;
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    long p = -1;
    if (img) {
        p = static_cast<long>(XGetPixel(img, 0, 0) & 0xFFFFFF);
        XDestroyImage(img);
    }
    XCloseDisplay(d);
    return p;
}

// The window's top-left corner on the display.
bool windowOrigin(const std::string& window, int& x, int& y) {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    Window child;
    const bool ok =
        XTranslateCoordinates(d, std::stoul(window), DefaultRootWindow(d), 0, 0, &x, &y, &child);
    XCloseDisplay(d);
    return ok;
}

TEST(WholeGameOnDisplay, MapWalkFromTheHubAndTheHubsExit) {
    if (std::system("command -v xdotool >/dev/null 2>&1 && command -v xvfb-run >/dev/null 2>&1"))
        GTEST_SKIP() << "xdotool or xvfb-run missing";
    if (ranOnOwnX("WholeGameOnDisplay.*"))
        return;
    const std::filesystem::path folder = copyGame("brival-wholegame-");
    const std::string log = (folder / "brivalog.txt").string();
    const pid_t child = startGame(folder);
    ASSERT_GT(child, 0);
    const bool shown = waitFor(log, "Title scene shown");
    EXPECT_TRUE(shown) << readAll(log);
    const std::string window = shown ? windowOf(child) : std::string();
    EXPECT_FALSE(window.empty()) << "no window of the program";
    long hubPixel = -1;
    if (!window.empty()) {
        // Clicks come 600 ms apart at least, so that none makes a double click.
        const auto click = [&](int x, int y) {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            return std::system(("xdotool mousemove --window " + window + " " + std::to_string(x) +
                                " " + std::to_string(y) + " click 1")
                                   .c_str());
        };
        // Without a window manager the keyboard focus is given to the window directly.
        if (Display* d = XOpenDisplay(nullptr)) {
            XSetInputFocus(d, std::stoul(window), RevertToPointerRoot, CurrentTime);
            XSync(d, False);
            XCloseDisplay(d);
        }
        EXPECT_EQ(click(545, 440), 0); // the title's button
        EXPECT_TRUE(waitFor(log, "Meadow scene shown"));
        EXPECT_EQ(click(545, 440), 0); // the meadow's button to the players' list
        EXPECT_TRUE(waitFor(log, "Players scene shown"));
        EXPECT_EQ(std::system("xdotool key a n a Return"), 0);
        EXPECT_TRUE(waitFor(log, "Hub shown")) << readAll(log);
        EXPECT_EQ(click(320, 128), 0);                               // the hub's map button
        std::this_thread::sleep_for(std::chrono::milliseconds(400)); // its click sound
        EXPECT_EQ(click(135, 115), 0); // the map walk's place on the map
        EXPECT_TRUE(waitFor(log, "Map walk shown")) << readAll(log);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(click(545, 440), 0); // a step to the right
            EXPECT_TRUE(waitFor(log, "Steps planned: " + std::to_string(i))) << readAll(log);
        }
        EXPECT_EQ(click(320, 440), 0); // the walk
        EXPECT_TRUE(waitFor(log, "Map walk ended")) << readAll(log);
        EXPECT_TRUE(waitFor(log, "Feedback done")) << readAll(log);
        EXPECT_TRUE(waitFor(log, "Hub shown", 2)) << readAll(log);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int ox = 0, oy = 0;
        EXPECT_TRUE(windowOrigin(window, ox, oy));
        hubPixel = pixelAt(ox + 170, oy + 70); // the hub's menu picture
        EXPECT_EQ(click(320, 361), 0);         // the hub's exit button
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_EQ(click(250, 294), 0); // the quit question's quit button
    }
    EXPECT_TRUE(endedWell(child)) << "the hub's exit and the quit button did not end the program";
    const std::string text = readAll(log);
    EXPECT_NE(text.find("Hit the finish!\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nClosing Log\n\n"), std::string::npos) << text;
    // The menu panel's gold (the sample palette's gold ramp, light): red and green high, blue
    // low.
    EXPECT_GT((hubPixel >> 16) & 0xFF, 150) << std::hex << hubPixel;
    EXPECT_LT(hubPixel & 0xFF, 100) << std::hex << hubPixel;
    std::filesystem::remove_all(folder);
}

} // namespace
