// The program entry's choice of backend: sdl unless BRIVAL_BACKEND says otherwise,
// and a clear message instead of the game when the choice cannot be made good.
// Each case runs in a child process with its own environment.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "qzapp.h"
#include "win/sdl_host.h"

namespace {

int gameMainRan() {
    std::fputs("gameMain\n", stderr);
    return 0;
}

struct EntryRun {
    int status;
    std::string err;
};

// QZAppEntry in a child with DISPLAY, BRIVAL_BACKEND and SDL_VIDEODRIVER as given (null: unset).
EntryRun runEntry(const char* display, const char* backend, const char* driver = "x11") {
    int fds[2];
    if (pipe(fds) != 0)
        return {-1, "pipe"};
    pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        unsetenv("WAYLAND_DISPLAY");
        driver ? setenv("SDL_VIDEODRIVER", driver, 1) : unsetenv("SDL_VIDEODRIVER");
        setenv("BRIVAL_SINGLE_INSTANCE", "0", 1);
        display ? setenv("DISPLAY", display, 1) : unsetenv("DISPLAY");
        backend ? setenv("BRIVAL_BACKEND", backend, 1) : unsetenv("BRIVAL_BACKEND");
        win::sdl::registerHost();
        QZAppSetGameMain(gameMainRan);
        char name[] = "brival";
        char* argv[] = {name, nullptr};
        _exit(QZAppEntry(1, argv));
    }
    close(fds[1]);
    std::string err;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        err.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), err};
}

} // namespace

TEST(Entry, BackendChoiceAndMissingDisplay) {
    struct Case {
        const char* display;
        const char* backend;
        int status;
        const char* says;
    } cases[] = {
        {nullptr, nullptr, 1, "cannot open the display (sdl backend)"},
        {":9999", "sdl", 1, "BRIVAL_BACKEND=headless runs without one"},
        {nullptr, "headless", 0, "gameMain"},
        {nullptr, "teletype", 1, "unknown backend \"teletype\""},
    };
    for (const Case& c : cases) {
        EntryRun r = runEntry(c.display, c.backend);
        EXPECT_EQ(r.status, c.status) << (c.backend ? c.backend : "default") << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        if (c.status != 0) {
            EXPECT_EQ(r.err.find("gameMain"), std::string::npos) << r.err;
        }
    }
}

TEST(Entry, InvisibleVideoDriversOnlyWhenAskedFor) {
    struct Case {
        const char* driver; // SDL_VIDEODRIVER, null: unset (SDL chooses, and falls back)
        int status;
        const char* says;
    } cases[] = {
        {nullptr, 1, "BRIVAL_BACKEND=headless runs without one"},
        {"offscreen", 0, "gameMain"},
        {"dummy", 0, "gameMain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver ? c.driver : "unset");
        EntryRun r = runEntry(nullptr, "sdl", c.driver);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        if (c.status != 0) {
            EXPECT_EQ(r.err.find("gameMain"), std::string::npos) << r.err;
        }
    }
}
