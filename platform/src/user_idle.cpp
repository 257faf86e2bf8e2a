// The yield of the main loop's empty turns: it waits for input, a wake-up from another thread,
// a second copy's request or the next thing due (things due within a few milliseconds of each
// other together), as long as nothing is due for at most kIdleYieldMs. Work in the loop's turns
// says when it is next due (yieldUntil) or that it waits for the next turn (yieldNoWait); the sound
// output wakes the loop when a buffer is played.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "user_internal.h"
#include "video.h"
#include "win/host_audio.h"

namespace win {
namespace {

constexpr int kMaxInstanceFds = 16;
// Deadlines this close after the earliest are met in the same wake-up, at the latest of them:
// less than a display refresh late, and one turn instead of several for animations whose
// frames fall a few milliseconds apart.
constexpr DWORD kCoalesceMs = 8;
constexpr int kKeptDeadlines = 32;

struct IdleState {
    bool noWait = false;
    int due = 0; // deadlines said since the last yield
    DWORD earliest = 0;
    std::array<DWORD, kKeptDeadlines> kept{};
};

IdleState& idle() {
    static IdleState s;
    return s;
}

int wakeFd() {
    static int fd = -1;
    static std::once_flag once;
    std::call_once(once, [] { fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); });
    return fd;
}

void drainWake() {
    std::uint64_t v = 0;
    while (read(wakeFd(), &v, sizeof v) == static_cast<ssize_t>(sizeof v)) {
    }
}

// Waits up to ms on the host for input, the wake-up and the single-instance sockets.
void waitOnHost(DWORD ms) {
    pollfd fds[1 + kMaxInstanceFds];
    fds[0] = pollfd{wakeFd(), POLLIN, 0};
    const int n = 1 + detail::instanceFds(fds + 1, kMaxInstanceFds);
    host().idleWait(ms, fds, n);
    if (fds[0].revents & POLLIN)
        drainWake();
    for (int i = 1; i < n; ++i)
        if (fds[i].revents != 0)
            detail::instanceReadable();
}

} // namespace

void yieldNoWait() {
    idle().noWait = true;
}

void yieldUntil(DWORD tick) {
    IdleState& s = idle();
    if (s.due == 0 || static_cast<LONG>(tick - s.earliest) < 0)
        s.earliest = tick;
    // Past the kept ones, a deadline still counts as the earliest when it is.
    if (s.due < kKeptDeadlines)
        s.kept[static_cast<std::size_t>(s.due++)] = tick;
}

void wakeYield() {
    const int fd = wakeFd();
    if (fd >= 0) {
        const std::uint64_t one = 1;
        ssize_t n = write(fd, &one, sizeof one); // a full counter is awake already
        (void)n;
    }
}

namespace detail {

// The wait of an empty turn now, using up what was said since the last one.
DWORD takeWait() {
    IdleState& s = idle();
    const DWORD now = host().ticks();
    DWORD wait = kIdleYieldMs;
    if (s.due) {
        DWORD wake = s.earliest;
        for (int i = 0; i < s.due; ++i) {
            const DWORD d = s.kept[static_cast<std::size_t>(i)];
            if (d - s.earliest <= kCoalesceMs && static_cast<LONG>(d - wake) > 0)
                wake = d;
        }
        const LONG left = static_cast<LONG>(wake - now);
        wait = left <= 0 ? 0 : std::min(kIdleYieldMs, static_cast<DWORD>(left));
    }
    // A sound output without a thread of its own plays in the loop's turns.
    wait = std::min(wait, serviceAudioHost());
    if (s.noWait)
        wait = 0;
    s.noWait = false;
    s.due = 0;
    return wait;
}

void idleYield() {
    const DWORD wait = takeWait();
    if (wait == 0)
        return;
    // Once the program has been up a moment, the movie decoder's libraries load meanwhile.
    static DWORD firstWait = host().ticks();
    static bool preloaded = false;
    if (!preloaded && host().followsRealTime() && host().ticks() - firstWait > 1000) {
        preloaded = true;
        video::preloadDecoder();
    }
    waitOnHost(wait);
}

void waitForInput() {
    // A test's host answers at once or ends a wait that no input will end.
    if (!host().followsRealTime()) {
        host().waitEvent(10);
        return;
    }
    waitOnHost(kIdleYieldMs);
}

} // namespace detail

DWORD takeYieldWait() {
    return detail::takeWait();
}

} // namespace win
