// The mixer through the SDL audio host: SDL's "disk" driver writes what the
// device played to a file; without any driver the host plays silently.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "qzistream.h"
#include "qzsound.h"
#include "wavefix.h"
#include "win/host_audio.h"
#include "win/sdl_audio.h"

#include "drawingapp.h"

namespace {

std::vector<std::uint8_t> readAll(const std::string& path) {
    std::vector<std::uint8_t> v;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::uint8_t chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            v.insert(v.end(), chunk, chunk + n);
        std::fclose(f);
    }
    return v;
}

// Plays the sound through the mixer until it is done, in real time (bounded).
bool playOut(QZWaveSound& s) {
    if (!s.play())
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (QZWaveSound::countPlaying() + QZWaveSound::countFinishing() > 0) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QZWaveSound::serviceQueue();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

fixtures::Bytes known() {
    fixtures::Bytes b(6000);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(1 + (i * 13 + i / 200) % 250);
    return b;
}

TEST(SoundThroughSdl, TheDiskDriverReceivesWhatTheMixerPlayed) {
    // One file per process: test runs of other build trees may play at the same time.
    const std::string path =
        ::testing::TempDir() + "brival_disk_audio_" + std::to_string(getpid()) + ".raw";
    std::remove(path.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    auto previous = win::setAudioHost(win::sdl::makeAudioHost());
    {
        const fixtures::Bytes samples = known();
        const fixtures::Bytes image = fixtures::makeRiffWave(samples, 22050);
        QZIStreamMem stream(image.data(), static_cast<std::int32_t>(image.size()));
        QZWaveSound s(&stream, 1);
        ASSERT_TRUE(QZWaveSound::probeDevice(0));
        ASSERT_TRUE(playOut(s));
        // Let the device write its last buffers, then close it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QZWaveSound::closeDevice();
        const auto written = readAll(path);
        const auto at = std::search(written.begin(), written.end(), samples.begin(), samples.end());
        EXPECT_NE(at, written.end()) << written.size() << " bytes written";
    }
    win::setAudioHost(std::move(previous));
    std::remove(path.c_str());
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
}

// The threads of this process.
std::size_t threadCount() {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)e;
        ++n;
    }
    return n;
}

TEST(SoundThroughSdl, ADeviceRestsAfterHalfASecondOfSilenceAndTheNextSoundWakesIt) {
    const std::string path =
        ::testing::TempDir() + "brival_rest_audio_" + std::to_string(getpid()) + ".raw";
    std::remove(path.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    auto previous = win::setAudioHost(win::sdl::makeAudioHost());
    {
        const std::size_t before = threadCount();
        const fixtures::Bytes samples = known();
        const fixtures::Bytes image = fixtures::makeRiffWave(samples, 22050);
        QZIStreamMem stream(image.data(), static_cast<std::int32_t>(image.size()));
        QZWaveSound s(&stream, 1);
        ASSERT_TRUE(QZWaveSound::probeDevice(1)); // kept open, as the game keeps it
        ASSERT_TRUE(playOut(s));
        EXPECT_GT(threadCount(), before) << "the device plays on a thread of its own";
        // The main loop's turns before it waits: after half a second of silence the device
        // rests, and its thread goes.
        for (int i = 0; i < 100 && threadCount() > before; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            win::serviceAudioHost();
        }
        EXPECT_EQ(threadCount(), before);
        // The next sound opens it again and is played whole.
        std::remove(path.c_str());
        ASSERT_TRUE(playOut(s));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QZWaveSound::closeDevice();
        const auto written = readAll(path);
        EXPECT_NE(std::search(written.begin(), written.end(), samples.begin(), samples.end()),
                  written.end())
            << written.size() << " bytes written";
    }
    win::setAudioHost(std::move(previous));
    std::remove(path.c_str());
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
}

TEST(SoundThroughSdl, WithoutAnyAudioDeviceSoundPlaysSilentlyInRealTime) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto previous = win::setAudioHost(win::sdl::makeAudioHost());
    {
        const fixtures::Bytes image = fixtures::makeRiffWave(known(), 22050);
        QZIStreamMem stream(image.data(), static_cast<std::int32_t>(image.size()));
        QZWaveSound s(&stream, 1);
        EXPECT_TRUE(QZWaveSound::probeDevice(0));
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_TRUE(playOut(s));
        // 6000 samples at 22050 Hz take about 272 ms.
        EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
        QZWaveSound::closeDevice();
    }
    win::setAudioHost(std::move(previous));
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
