// The yield of the main loop's empty turns: short while the program is busy, longer once it is
// idle, cut short by input, a wake-up from another thread, a second copy's request or the next
// thing due.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "user_internal.h"

namespace win {
namespace {

// How long the last activity keeps the yield short.
constexpr DWORD kBusyMs = 250;
constexpr int kMaxInstanceFds = 16;

struct IdleState {
    DWORD lastActivity = 0;
    bool noWait = false;
    bool due = false;
    DWORD dueAt = 0;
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

} // namespace

void yieldNoWait() {
    idle().noWait = true;
    detail::noteActivity();
}

void yieldUntil(DWORD tick) {
    IdleState& s = idle();
    if (!s.due || static_cast<LONG>(tick - s.dueAt) < 0)
        s.dueAt = tick;
    s.due = true;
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

void noteActivity() {
    idle().lastActivity = host().ticks();
}

void idleYield() {
    IdleState& s = idle();
    const DWORD now = host().ticks();
    DWORD wait = now - s.lastActivity < kBusyMs ? 1 : kIdleYieldMs;
    if (s.due) {
        // Timed work said when it is next due: that, not the guess of the busy yield, bounds
        // the wait.
        const LONG left = static_cast<LONG>(s.dueAt - now);
        wait = left <= 0 ? 0 : std::min(kIdleYieldMs, static_cast<DWORD>(left));
    }
    if (s.noWait)
        wait = 0;
    s.noWait = false;
    s.due = false;
    if (wait == 0)
        return;
    pollfd fds[1 + kMaxInstanceFds];
    fds[0] = pollfd{wakeFd(), POLLIN, 0};
    const int n = 1 + instanceFds(fds + 1, kMaxInstanceFds);
    host().idleWait(wait, fds, n);
    if (fds[0].revents & POLLIN)
        drainWake();
    for (int i = 1; i < n; ++i)
        if (fds[i].revents != 0)
            instanceReadable();
}

} // namespace detail
} // namespace win
