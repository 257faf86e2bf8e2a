// The host in use, the registry of backends, and the clock.
#include "win/host.h"

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "win/headless.h"
#include "win/mmsystem.h"
#include "win/msgbox.h"

namespace win {

// One display host serves the whole layer through host(), which makes a headless one when none was
// set; chooseHost replaces it with one from a table of named factories. Setting a host also routes
// message boxes through toHost, which tries the host's own box, then a drawn one, then a default
// answer. This default idleWait looks at the descriptors without waiting, and clears revents when
// none is ready or poll fails, so that stale results are not taken for events.
void Host::idleWait(DWORD, pollfd* fds, int count) {
    if (count > 0 && poll(fds, static_cast<nfds_t>(count), 0) <= 0) {
        for (int i = 0; i < count; ++i)
            fds[i].revents = 0;
    }
}

namespace {

std::unique_ptr<Host>& current() {
    // Allocated once and not freed, so destructors of other statics can still reach the host at
    // exit.
    static auto* h = new std::unique_ptr<Host>();
    return *h;
}

std::map<std::string, HostFactory>& factories() {
    static auto* f =
        new std::map<std::string, HostFactory>{{"headless", []() -> std::unique_ptr<Host> {
                                                    auto h = std::make_unique<HeadlessHost>();
                                                    // Only a headless host chosen by name gets this; the
                                                    // one host() makes keeps the default.
                                                    h->realTime = true;
                                                    return h;
                                                }}};
    return *f;
}

// Backs the pointer given out through reason, which holds until the next failed chooseHost.
std::string gReason;

// The host's box; when the host has no system box to show, the text goes to standard error
// and the layer draws the box in the host's window, where a person sees it.
int toHost(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    Host& h = host();
    if (const int answer = h.messageBox(text, caption, type); answer != 0)
        return answer;
    std::fprintf(stderr, "[%s]\n%s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
    if (h.showsDialogs() && h.isOpen())
        if (const int answer = drawMessageBox(owner, text, caption, type); answer != 0)
            return answer;
    return defaultMessageBoxAnswer(type);
}

} // namespace

Host& host() {
    auto& h = current();
    if (!h)
        h = std::make_unique<HeadlessHost>();
    return *h;
}

std::unique_ptr<Host> setHost(std::unique_ptr<Host> h) {
    // Moved out first, so the old host reaches the caller alive instead of being destroyed by the
    // assignment.
    std::unique_ptr<Host> old = std::move(current());
    current() = std::move(h);
    setMessageBoxHandler(toHost);
    return old;
}

void registerHostFactory(const char* name, HostFactory factory) {
    if (name && factory)
        factories()[name] = factory;
}

bool chooseHost(const char* preferred, const char** reason) {
    const char* env = std::getenv("BRIVAL_BACKEND");
    // A non-empty BRIVAL_BACKEND wins over preferred, and sdl is used when neither is given.
    std::string name = env && *env ? env : (preferred ? preferred : "sdl");
    auto it = factories().find(name);
    if (it == factories().end()) {
        gReason = "unknown backend \"" + name + "\" (BRIVAL_BACKEND may be sdl or headless)";
        if (name == "sdl")
            gReason = "the sdl backend is not part of this program";
        if (reason)
            *reason = gReason.c_str();
        return false;
    }
    std::unique_ptr<Host> h = it->second();
    if (!h) {
        gReason = "backend \"" + name + "\" could not be made";
        if (reason)
            *reason = gReason.c_str();
        return false;
    }
    setHost(std::move(h));
    return true;
}

DWORD timeGetTime() {
    return host().ticks();
}

} // namespace win
