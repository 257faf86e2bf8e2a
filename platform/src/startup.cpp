// The start-up marks: milliseconds since the launch that BRIVAL_STARTUP_TRACE gives.
#include "win/startup.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace win {
namespace {

double realMs() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

struct Trace {
    bool on = false;
    double origin = 0;
    Trace() {
        const char* env = std::getenv("BRIVAL_STARTUP_TRACE");
        if (!env || !*env)
            return;
        on = true;
        const double launch = std::strtod(env, nullptr) * 1e-6;
        // A launch time in the last minute; anything else counts from the first mark.
        const double now = realMs();
        origin = launch > now - 60e3 && launch <= now ? launch : now;
    }
};

Trace& trace() {
    static Trace t;
    return t;
}

} // namespace

void startupMark(const char* what) {
    Trace& t = trace();
    if (t.on)
        std::fprintf(stderr, "startup: %7.1f ms  %s\n", realMs() - t.origin, what);
}

} // namespace win

namespace {
// Runs with the static initialisers, once the system's loader is done.
[[maybe_unused]] const bool gLoaded = (win::startupMark("libraries loaded"), true);
} // namespace
