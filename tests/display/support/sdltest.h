// Shared pieces of the tests on a real X display: the sdl host opened and made current,
// whether a helper program is on the path, and a run on an X server of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "win/screen.h"
#include "win/sdl_host.h"

namespace sdltest {

// The sdl host opened over the screen and made the current host; nullptr, with why told, when
// there is no X display or the host does not open.
inline win::Host* openHost(std::string& why,
                           win::sdl::Presentation how = win::sdl::Presentation::Best) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        why = "no X display";
        return nullptr;
    }
    // A busy X server may refuse a new connection for a moment (the connect fails with EAGAIN):
    // SDL then finds no X11 display. Tried a few times.
    std::unique_ptr<win::Host> h;
    for (int attempt = 0; attempt < 5; ++attempt) {
        h = win::sdl::makeHost(how);
        if (h->open(win::screen(), false))
            break;
        why = h->message();
        h.reset();
        usleep(100 * 1000);
    }
    if (!h)
        return nullptr;
    win::Host* host = h.get();
    win::setHost(std::move(h));
    return host;
}

// The two ways the window shows the screen, each on any machine: the texture path through
// SDL's software renderer (no graphics card needed), and the window's surface.
struct Path {
    const char* name;
    win::sdl::Presentation how;
    const char* renderDriver; // SDL_RENDER_DRIVER while the host opens, or null
};
inline const Path kPaths[] = {
    {"surface", win::sdl::Presentation::Surface, nullptr},
    {"texture", win::sdl::Presentation::Texture, "software"},
};

// openHost on the path, with the renderer it names.
inline win::Host* openHost(std::string& why, const Path& path) {
    if (path.renderDriver)
        setenv("SDL_RENDER_DRIVER", path.renderDriver, 1);
    win::Host* h = openHost(why, path.how);
    if (path.renderDriver)
        unsetenv("SDL_RENDER_DRIVER");
    return h;
}

inline bool haveTool(const char* name) {
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// The focus and the pointer such a test moves would disturb other programs on a shared X
// server: unless this is that run already, runs the tests the filter names again under an
// X server of their own (without a window manager; serverArgs add to its options) and answers
// true (the caller returns).
inline bool ranOnOwnX(const char* filter, const char* serverArgs = "") {
    if (std::getenv("BRIVAL_OWN_X"))
        return false;
    char self[4096] = {};
    EXPECT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string cmd = std::string("BRIVAL_OWN_X=1 xvfb-run -a -s '-screen 0 1280x1024x24 ") +
                            serverArgs + "' '" + self + "' --gtest_filter='" + filter + "' 1>&2";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "the run on its own X server failed";
    return true;
}

} // namespace sdltest
