// The real program on the sdl backend with the sample game, played with xdotool: the sign-in,
// the hub's Cairo map, the map walk to its finish, the hub again with a screenshot of it, and
// the hub's exit button with the quit question's answer ending the program in order.
// ctest-label: display
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#ifndef BRIVAL_PROGRAM
#error "the program's path is given by the build"
#endif

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::size_t count(const std::string& text, const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

// Waits until the log holds the line n times.
bool waitFor(const std::string& path, const std::string& line, std::size_t n = 1,
             int seconds = 20) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (count(readAll(path), line) >= n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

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

// It runs on an X server of its own: the focus and the pointer that it moves would disturb
// other programs on a shared one.
TEST(WholeGameOnDisplay, MapWalkFromTheHubAndTheHubsExit) {
    if (std::system("command -v xdotool >/dev/null 2>&1 && command -v xvfb-run >/dev/null 2>&1"))
        GTEST_SKIP() << "xdotool or xvfb-run missing";
    if (!std::getenv("BRIVAL_OWN_X")) {
        char self[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        const std::string cmd =
            std::string("BRIVAL_OWN_X=1 xvfb-run -a -s '-screen 0 1280x1024x24' '") + self +
            "' --gtest_filter='WholeGameOnDisplay.*' 1>&2";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << "the run on its own X server failed";
        return;
    }
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("brival-wholegame-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::copy(BRIVAL_SAMPLE_CONTENT, folder, fs::copy_options::recursive);
    fs::remove(folder / "brivalog.txt");
    fs::remove(folder / "BRIVAL.DAT");
    const std::string log = (folder / "brivalog.txt").string();

    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(3);
        setenv("BRIVAL_BACKEND", "sdl", 1);
        setenv("BRIVAL_SCALE", "1", 1);
        setenv("BRIVAL_SINGLE_INSTANCE", "0", 1);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(BRIVAL_PROGRAM, "brivalos", static_cast<char*>(nullptr));
        _exit(4);
    }
    ASSERT_GT(child, 0);
    const bool shown = waitFor(log, "Title scene shown");
    EXPECT_TRUE(shown) << readAll(log);
    std::string window;
    if (shown) {
        const std::string find = "xdotool search --sync --onlyvisible --pid " +
                                 std::to_string(child) + " 2>/dev/null | head -1";
        FILE* p = popen(find.c_str(), "r");
        char id[64] = "";
        if (p && std::fgets(id, sizeof id, p))
            window = id;
        if (p)
            pclose(p);
        while (!window.empty() && (window.back() == '\n' || window.back() == ' '))
            window.pop_back();
    }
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
        EXPECT_EQ(click(540, 422), 0); // the title's button
        EXPECT_TRUE(waitFor(log, "Meadow scene shown"));
        EXPECT_EQ(click(540, 422), 0); // the meadow's button to the players' list
        EXPECT_TRUE(waitFor(log, "Players scene shown"));
        EXPECT_EQ(std::system("xdotool key a n a Return"), 0);
        EXPECT_TRUE(waitFor(log, "Hub shown")) << readAll(log);
        EXPECT_EQ(click(240, 198), 0);                               // the hub's map button
        std::this_thread::sleep_for(std::chrono::milliseconds(400)); // its click sound
        EXPECT_EQ(click(120, 100), 0); // the map walk's place on the Cairo map
        EXPECT_TRUE(waitFor(log, "Map walk shown")) << readAll(log);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(click(540, 422), 0); // a step to the right
            EXPECT_TRUE(waitFor(log, "Steps planned: " + std::to_string(i))) << readAll(log);
        }
        EXPECT_EQ(click(360, 422), 0); // the walk
        EXPECT_TRUE(waitFor(log, "Map walk ended")) << readAll(log);
        EXPECT_TRUE(waitFor(log, "Hub shown", 2)) << readAll(log);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int ox = 0, oy = 0;
        EXPECT_TRUE(windowOrigin(window, ox, oy));
        hubPixel = pixelAt(ox + 170, oy + 70); // the hub's menu picture
        EXPECT_EQ(click(240, 98), 0);          // the hub's exit button
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_EQ(click(250, 292), 0); // the quit question's quit button
    }
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(ended) << "the hub's exit and the quit button did not end the program";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string text = readAll(log);
    EXPECT_NE(text.find("Hit the finish!\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nClosing Log\n\n"), std::string::npos) << text;
    // The menu panel's gold (the sample palette's gold ramp, light): red and green high, blue
    // low.
    EXPECT_GT((hubPixel >> 16) & 0xFF, 150) << std::hex << hubPixel;
    EXPECT_LT(hubPixel & 0xFF, 100) << std::hex << hubPixel;
    fs::remove_all(folder);
}

} // namespace
