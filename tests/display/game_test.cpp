// The real program on the sdl backend with the sample game: it reaches its title scene, takes
// a click from xdotool, leaves a screenshot of the display, and Esc with the quit button ends it
// in order.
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

bool waitFor(const std::string& path, const char* text, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (readAll(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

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

// It runs on an X server of its own: the focus and the pointer that it moves would disturb
// other programs on a shared one.
TEST(GameOnDisplay, TitleSceneClickScreenshotAndEsc) {
    if (std::system("command -v xdotool >/dev/null 2>&1 && command -v xvfb-run >/dev/null 2>&1"))
        GTEST_SKIP() << "xdotool or xvfb-run missing";
    if (!std::getenv("BRIVAL_OWN_X")) {
        char self[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        const std::string cmd =
            std::string("BRIVAL_OWN_X=1 xvfb-run -a -s '-screen 0 1280x1024x24' '") + self +
            "' --gtest_filter='GameOnDisplay.*' 1>&2";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << "the run on its own X server failed";
        return;
    }
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("brival-display-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::copy(BRIVAL_SAMPLE_CONTENT, folder, fs::copy_options::recursive);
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
    const bool shown = waitFor(log, "Title scene shown", 20);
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
    if (!window.empty()) {
        // The title's button, then a screenshot of the display, then Esc.
        EXPECT_EQ(
            std::system(("xdotool mousemove --window " + window + " 540 422 click 1").c_str()), 0);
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
            std::system(("xdotool mousemove --window " + window + " 250 292 click 1").c_str()), 0);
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
    EXPECT_TRUE(ended) << "Esc and the quit button did not end the program";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(readAll(log).find("\nClosing Log\n\n"), std::string::npos) << readAll(log);
    fs::remove_all(folder);
}

} // namespace
