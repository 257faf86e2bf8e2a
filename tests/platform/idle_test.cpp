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
#include "win/host_audio.h"
#include "win/mmsystem.h"
#include "win/screen.h"
#include "win/user.h"
#include "win/waveout.h"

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

TEST_F(Idle, NothingDueWaitsTheLongestWait) {
    // Neither a message nor a changed screen shortens the wait: only what is due does.
    PostMessageA(nullptr, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(turn(), static_cast<long>(kIdleYieldMs));
    screen().markDirty(RECT{0, 0, 4, 4});
    EXPECT_EQ(turn(), static_cast<long>(kIdleYieldMs));
    // PM_NOYIELD never waits.
    host->waits.clear();
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD));
    EXPECT_TRUE(host->waits.empty());
}

TEST_F(Idle, DeadlinesAndWorkCutTheWaitOnce) {
    struct Case {
        DWORD dueIn;
        long wait;
    } cases[] = {{5, 5}, {16, 16}, {0, -1}, {kIdleYieldMs + 100, static_cast<long>(kIdleYieldMs)}};
    for (const Case& c : cases) {
        yieldUntil(timeGetTime() + c.dueIn);
        EXPECT_EQ(turn(), c.wait) << c.dueIn;
        EXPECT_EQ(turn(), static_cast<long>(kIdleYieldMs)) << "used once";
    }
    // The earliest of several deadlines holds, and those a few milliseconds after it are met
    // in the same wake-up, at the latest of them; one already past means no wait.
    yieldUntil(timeGetTime() + 30);
    yieldUntil(timeGetTime() + 3);
    yieldUntil(timeGetTime() + 20);
    EXPECT_EQ(turn(), 3);
    yieldUntil(timeGetTime() + 40);
    yieldUntil(timeGetTime() + 34);
    yieldUntil(timeGetTime() + 37);
    yieldUntil(timeGetTime() + 30);
    EXPECT_EQ(turn(), 37);
    yieldUntil(timeGetTime() - 5);
    EXPECT_EQ(turn(), -1);
    // Work waiting for the next turn: no wait, once.
    yieldNoWait();
    EXPECT_EQ(turn(), -1);
    EXPECT_EQ(turn(), static_cast<long>(kIdleYieldMs));
}

TEST_F(Idle, AnOutputWithoutAThreadBoundsTheWaitWhileItPlays) {
    // The virtual device plays in the loop's turns: while it has samples the loop turns
    // again within a few milliseconds, and not at all for it once it is idle.
    headless::VirtualAudio& audio = headless::virtualAudio();
    audio.clear();
    HWAVEOUT out = nullptr;
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 22050, 22050, 1, 8, 0};
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    std::vector<BYTE> samples(2205, 200);
    WAVEHDR h{};
    h.lpData = reinterpret_cast<LPSTR>(samples.data());
    h.dwBufferLength = static_cast<DWORD>(samples.size());
    ASSERT_EQ(waveOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &h, sizeof h), MMSYSERR_NOERROR);
    const long playing = turn();
    EXPECT_GT(playing, 0);
    EXPECT_LE(playing, 10);
    host->advance(200); // the buffer is played out
    turn();
    EXPECT_NE(waveHeaderFlags(h) & WHDR_DONE, 0u);
    EXPECT_EQ(turn(), static_cast<long>(kIdleYieldMs));
    waveOutUnprepareHeader(out, &h, sizeof h);
    waveOutClose(out);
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
    const auto wall = [] { return std::chrono::steady_clock::now(); };
    const auto before = wall();
    const DWORD t0 = timeGetTime();
    for (int i = 0; i < 2; ++i) {
        yieldUntil(timeGetTime() + 20);
        EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    }
    const auto slept = std::chrono::duration_cast<std::chrono::milliseconds>(wall() - before);
    EXPECT_GE(slept.count(), 30) << "two idle turns sleep";
    EXPECT_GE(static_cast<long>(timeGetTime() - t0), static_cast<long>(slept.count()) - 2);
    useHeadlessHost();
}

} // namespace
