// Mixing one 1024-sample output buffer from 1, 4 and 8 playing sounds, on the
// virtual device. "rt%" is the time per buffer as a share of the 46.4 ms that
// the buffer lasts at 22050 Hz.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "qzistream.h"
#include "qzsound.h"
#include "wavefix.h"
#include "win/headless.h"
#include "win/host_audio.h"

#include "qzapp.h"

namespace {

win::DWORD gNow = 0;
win::DWORD benchClock() {
    return gNow;
}

void BM_MixOneBuffer(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto& audio = win::headless::virtualAudio();
    audio.setClock(benchClock);
    audio.setKeepSamples(false);
    gNow = 0;
    std::vector<fixtures::Bytes> images;
    std::vector<std::unique_ptr<QZIStreamMem>> streams;
    std::vector<std::unique_ptr<QZWaveSound>> sounds;
    for (int i = 0; i < count; ++i) {
        images.push_back(fixtures::makeRiffWave(
            fixtures::squareSamples(200 * 1024, 40 + 7 * i, 90, 170), 22050));
        streams.push_back(std::make_unique<QZIStreamMem>(
            images.back().data(), static_cast<std::int32_t>(images.back().size()),
            kQZIStreamDefaultChunk));
        sounds.push_back(std::make_unique<QZWaveSound>(streams.back().get(), 1));
        sounds.back()->setPlayCount(kQZSoundPlayForever);
        sounds.back()->setVolume(i % 2 ? 70 : 100);
    }
    QZWaveSound::probeDevice(1);
    for (auto& s : sounds)
        s->play();
    // Each turn the device plays one buffer and the mixer mixes one.
    double ms = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ms += 1024.0 * 1000.0 / 22050.0;
        gNow = static_cast<win::DWORD>(ms);
        QZWaveSound::serviceQueue();
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    state.counters["rt%"] =
        100.0 * spent.count() / (static_cast<double>(state.iterations()) * (1024.0 / 22050.0));
    sounds.clear();
    QZWaveSound::closeDevice();
    audio.setClock(nullptr);
    audio.setKeepSamples(true);
}
BENCHMARK(BM_MixOneBuffer)->Arg(1)->Arg(4)->Arg(8);

} // namespace

int main(int argc, char** argv) {
    QZApp::setInitialized(true);
    auto* app = new QZApp(kQZDisplayPopup, QZRect(0, 0, 640, 480), QZColor(), 8, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete app;
    return 0;
}
