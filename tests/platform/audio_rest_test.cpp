// The silent output, which the sdl backend plays through on a machine without an audio device:
// its thread sleeps while the source has nothing to play and plays at once when woken.
// ctest-label: threads
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "win/host_audio.h"

using namespace win;

namespace {

using Clock = std::chrono::steady_clock;

// Counts the pulls; has samples while playing is set, and notes when the first was taken.
class Source final : public AudioSource {
public:
    std::size_t pull(BYTE* out, std::size_t n) override {
        ++pulls;
        if (!playing) {
            std::memset(out, 128, n);
            return 0;
        }
        Clock::time_point unset{};
        firstSample.compare_exchange_strong(unset, Clock::now());
        std::memset(out, 200, n);
        return n;
    }
    bool idle() override { return !playing; }

    std::atomic<std::size_t> pulls{0};
    std::atomic<bool> playing{false};
    std::atomic<Clock::time_point> firstSample{};
};

TEST(SilentOutput, SleepsWhileIdleAndPlaysWithinOneBufferOfAWakeUp) {
    constexpr int kRate = 11025;
    constexpr auto kOneBuffer = std::chrono::milliseconds(1024 * 1000 / kRate);
    Source src;
    std::unique_ptr<AudioStream> stream = openSilentStream(kRate, src);
    ASSERT_TRUE(stream);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(src.pulls.load(), 0u) << "the output turned while nothing played";

    const Clock::time_point asked = Clock::now();
    src.playing = true;
    stream->wake();
    while (src.firstSample.load() == Clock::time_point{} && Clock::now() - asked < 5 * kOneBuffer)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(src.firstSample.load(), Clock::time_point{}) << "never played";
    EXPECT_LT(src.firstSample.load() - asked, kOneBuffer);

    // Idle again, it rests again.
    src.playing = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::size_t resting = src.pulls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(src.pulls.load(), resting);
    stream.reset();
}

} // namespace
