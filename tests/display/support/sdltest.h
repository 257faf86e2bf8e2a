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
inline win::Host* openHost(std::string& why) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        why = "no X display";
        return nullptr;
    }
    std::unique_ptr<win::Host> h = win::sdl::makeHost();
    if (!h->open(win::screen(), false)) {
        why = h->message();
        return nullptr;
    }
    win::Host* host = h.get();
    win::setHost(std::move(h));
    return host;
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
