// The main loop's yield on an empty queue: how long it may wait, what cuts it short.
// ctest-label: threads Idle.AnotherThreadWakesTheYield
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "win/headless.h"
#include "win/host.h"
#include "win/mmsystem.h"
#include "win/screen.h"
#include "win/user.h"

using namespace win;

namespace {

// A headless host that records each yield's timeout and, when asked, how the wake-up
// descriptor stood.
class RecordingHost : public HeadlessHost {
public:
    void idleWait(DWORD timeoutMs, pollfd* fds, int count) override {
        waits.push_back(timeoutMs);
        HeadlessHost::idleWait(0, fds, count);
        woken = count > 0 && (fds[0].revents & POLLIN) != 0;
    }
    std::vector<DWORD> waits;
    bool woken = false;
};

class Idle : public testing::Test {
protected:
    void SetUp() override {
        useHeadlessHost();
        auto h = std::make_unique<RecordingHost>();
        host = h.get();
        setHost(std::move(h));
        host->open(screen(), false);
        screen().takeDirty();
    }
    void TearDown() override { useHeadlessHost(); }
    // One empty turn: the yield's timeout, or -1 when it did not wait at all.
    long turn() {
        host->waits.clear();
        MSG m;
        EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        return host->waits.empty() ? -1 : static_cast<long>(host->waits.back());
    }
    RecordingHost* host = nullptr;
};

TEST_F(Idle, ShortWhileBusyLongerOnceIdle) {
    PostMessageA(nullptr, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)); // activity
    EXPECT_EQ(turn(), 1);
    host->advance(249);
    EXPECT_EQ(turn(), 1);
    host->advance(1);
    EXPECT_EQ(turn(), static_cast<long>(kIdleYieldMs));
    // A changed screen is activity too.
    screen().markDirty(RECT{0, 0, 4, 4});
    EXPECT_EQ(turn(), 1);
    host->advance(300);
    EXPECT_EQ(turn(), static_cast<long>(kIdleYieldMs));
    // PM_NOYIELD never waits.
    host->waits.clear();
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD));
    EXPECT_TRUE(host->waits.empty());
}

TEST_F(Idle, DeadlinesAndWorkCutTheWaitOnce) {
    host->advance(1000); // idle
    struct Case {
        DWORD dueIn;
        long wait;
    } cases[] = {{5, 5}, {0, -1}, {100, static_cast<long>(kIdleYieldMs)}};
    for (const Case& c : cases) {
        yieldUntil(timeGetTime() + c.dueIn);
        EXPECT_EQ(turn(), c.wait) << c.dueIn;
        EXPECT_EQ(turn(), static_cast<long>(kIdleYieldMs)) << "used once";
    }
    // The earliest of several deadlines holds; one already past means no wait.
    yieldUntil(timeGetTime() + 9);
    yieldUntil(timeGetTime() + 3);
    yieldUntil(timeGetTime() + 7);
    EXPECT_EQ(turn(), 3);
    yieldUntil(timeGetTime() - 5);
    EXPECT_EQ(turn(), -1);
    // Work waiting for the next turn: no wait, then short waits while it is recent.
    yieldNoWait();
    EXPECT_EQ(turn(), -1);
    EXPECT_EQ(turn(), 1);
}

TEST_F(Idle, ADeadlineBoundsTheWaitWhileBusy) {
    // Busy from a changed screen, timed work said when it is next due: that bounds the wait,
    // not the short yield of a busy loop (an animation must not keep the loop turning).
    struct Case {
        DWORD dueIn;
        long wait;
    } cases[] = {{16, 16}, {5, 5}, {100, static_cast<long>(kIdleYieldMs)}, {0, -1}};
    for (const Case& c : cases) {
        screen().markDirty(RECT{0, 0, 4, 4});
        yieldUntil(timeGetTime() + c.dueIn);
        EXPECT_EQ(turn(), c.wait) << c.dueIn;
        EXPECT_EQ(turn(), 1) << "still busy without a deadline";
    }
}

TEST_F(Idle, AnotherThreadWakesTheYield) {
    host->advance(1000);
    EXPECT_GE(turn(), 1);
    EXPECT_FALSE(host->woken);
    std::thread([] { wakeYield(); }).join();
    turn();
    EXPECT_TRUE(host->woken);
    turn(); // the wake-up was taken
    EXPECT_FALSE(host->woken);
}

// The headless backend chosen by name, as a program run by hand gets it: its clock follows
// real time and an idle turn sleeps instead of turning the loop at once.
TEST(IdleByHand, TheHeadlessBackendChosenByNameWaitsInRealTime) {
    setenv("BRIVAL_BACKEND", "headless", 1);
    const char* why = nullptr;
    ASSERT_TRUE(chooseHost(nullptr, &why)) << (why ? why : "");
    unsetenv("BRIVAL_BACKEND");
    host().open(screen(), false);
    screen().takeDirty();
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // past the busy quarter second
    const auto wall = [] { return std::chrono::steady_clock::now(); };
    const auto before = wall();
    const DWORD t0 = timeGetTime();
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    const auto slept = std::chrono::duration_cast<std::chrono::milliseconds>(wall() - before);
    EXPECT_GE(slept.count(), 30) << "two idle turns sleep";
    EXPECT_GE(static_cast<long>(timeGetTime() - t0), static_cast<long>(slept.count()) - 2);
    useHeadlessHost();
}

} // namespace
