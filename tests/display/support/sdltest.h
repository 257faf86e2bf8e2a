// Shared pieces of the tests on a real X display: the sdl host opened and made current, and
// whether a helper program is on the path.
#pragma once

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

} // namespace sdltest
