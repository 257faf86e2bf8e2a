// A movie of 62 s with sound, made by our movie writer, played by the movie trinket on the sdl
// backend with SDL's audio (needs a display; under xvfb-run without one; SDL_AUDIODRIVER=dummy
// or disk where the machine has no sound device): how far the picture and the sound drift
// apart. At every frame shown, the offset is the frame's time in the movie less the time of
// the movie's sound that the device has taken so far. Printed: the offset over the first and
// the last two seconds (means), their difference (the drift), the largest offset, the
// silence the device got for want of sound while the movie played, and the playing time
// beside the movie's own length. The reference is one frame (80 ms).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "qzao.h"
#include "qzapp.h"
#include "qzlink.h"
#include "qztask.h"
#include "qztbkgd.h"
#include "rsmkmov.h"
#include "smkfix.h"
#include "wavefix.h"
#include "win/headless.h"
#include "win/host_audio.h"
#include "win/screen.h"
#include "win/sdl_audio.h"
#include "win/sdl_host.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 11025;
constexpr int kFrameMs = 80;
constexpr int kSamplesPerFrame = kRate * kFrameMs / 1000; // 882
constexpr int kFrames = 62 * 1000 / kFrameMs;             // 775
constexpr int kEdgeFrames = 2000 / kFrameMs;              // the first and last two seconds

// Counts what the device takes from a movie's sound: samples of the movie, and silence.
class CountingSource final : public win::AudioSource {
public:
    explicit CountingSource(win::AudioSource& inner) : inner_(inner) {}
    std::size_t pull(win::BYTE* out, std::size_t n) override {
        const std::size_t k = inner_.pull(out, n);
        real += k;
        if (counting)
            silent += n - k;
        return k;
    }
    bool idle() override { return inner_.idle(); }
    std::atomic<std::uint64_t> real{0}, silent{0};
    std::atomic<bool> counting{false};

private:
    win::AudioSource& inner_;
};

class CountingStream final : public win::AudioStream {
public:
    CountingStream(std::unique_ptr<CountingSource> s, std::unique_ptr<win::AudioStream> i)
        : source(std::move(s)), inner(std::move(i)) {}
    ~CountingStream() override { inner.reset(); } // before the source it pulls from
    int rate() const override { return inner->rate(); }
    void drain() override { inner->drain(); }
    std::unique_ptr<CountingSource> source;
    std::unique_ptr<win::AudioStream> inner;
};

// SDL's audio host, its streams counted.
class CountingHost final : public win::AudioHost {
public:
    const char* name() const override { return "sdl"; }
    std::unique_ptr<win::AudioStream> open(int rate, win::AudioSource& src) override {
        auto counted = std::make_unique<CountingSource>(src);
        CountingSource* c = counted.get();
        std::unique_ptr<win::AudioStream> s = inner->open(rate, *c);
        if (!s)
            return nullptr;
        last = c;
        return std::make_unique<CountingStream>(std::move(counted), std::move(s));
    }
    void pump() override { inner->pump(); }
    void wait(win::DWORD ms) override { inner->wait(ms); }
    std::unique_ptr<win::AudioHost> inner = win::sdl::makeAudioHost();
    CountingSource* last = nullptr;
};

std::string writeMovie() {
    fixtures::SmkMovie m;
    m.width = 96;
    m.height = 64;
    m.rate = kFrameMs;
    m.audioRate = kRate;
    for (int f = 0; f < kFrames; ++f) {
        fixtures::SmkFrame fr;
        fr.pixels.assign(96 * 64, std::uint8_t(40));
        for (int y = 16; y < 48; ++y)
            for (int x = 0; x < 16; ++x)
                fr.pixels[std::size_t(y * 96 + (x + f) % 96)] = std::uint8_t(150);
        if (f == 0)
            fr.palette = fixtures::smkTestPalette(0);
        fr.audio = fixtures::squareSamples(kSamplesPerFrame, 49, 64, 192);
        m.frames.push_back(std::move(fr));
    }
    const std::string path = "/tmp/brival_bench_sync_" + std::to_string(getpid()) + ".smk";
    fixtures::writeBytes(path, fixtures::makeSmacker(m));
    return path;
}

struct Run {
    QZApp* app = nullptr;
    RSmackerMovie* movie = nullptr;
    CountingHost* audio = nullptr;
    std::uint32_t lastFrame = 0;
    std::vector<double> offsets; // per frame shown, ms
    Clock::time_point first, last;

    static void finished(void* self) { static_cast<Run*>(self)->app->quit(); }
    // After every turn: a frame shown since the last look is measured.
    static void look(void* self) {
        auto* r = static_cast<Run*>(self);
        const win::Smack* smk = r->movie->getSmack();
        if (!smk || !r->movie->playing || !r->audio->last)
            return;
        const std::uint32_t shown = smk->FrameNum; // the frame after the one shown
        if (shown == r->lastFrame)
            return;
        r->lastFrame = shown;
        const auto now = Clock::now();
        if (r->offsets.empty()) {
            r->first = now;
            r->audio->last->counting = true;
        }
        r->last = now;
        const double picture = double(shown - 1) * kFrameMs;
        const double sound = double(r->audio->last->real.load()) * 1000.0 / kRate;
        r->offsets.push_back(picture - sound);
    }
};

void BM_SdlMovieSoundDrift(benchmark::State& state) {
    std::unique_ptr<win::Host> h = win::sdl::makeHost();
    if (!h->open(win::screen(), false)) {
        state.SkipWithError(h->message());
        for (auto _ : state) {
        }
        return;
    }
    win::setHost(std::move(h));
    auto counting = std::make_unique<CountingHost>();
    CountingHost* audio = counting.get();
    std::unique_ptr<win::AudioHost> previous = win::setAudioHost(std::move(counting));
    const std::string path = writeMovie();
    QZApp::setInitialized(true);
    QZApp::useGDI();
    auto app = std::make_unique<QZApp>(2, QZRect(0, 0, 640, 480), QZColor::fromRGB8(0, 0, 0), 8, 0);
    auto* window = new QZTrinketWindow(QZRect(0, 0, 640, 480), new QZTBackground(), 0, 0);
    window->select();
    window->activateWindow();
    for (auto _ : state) {
        Run run;
        run.app = app.get();
        run.audio = audio;
        const QZLinkToFct done(&Run::finished, &run);
        run.movie = new RSmackerMovie(("C:" + path).c_str(), 200, 150, &done, -1, 1, 0);
        if (!run.movie->getSmack() || !audio->last) {
            state.SkipWithError("the movie or its sound does not open");
            delete run.movie;
            break;
        }
        const QZLinkToFct lookLink(&Run::look, &run);
        QZTask looker(&lookLink, 0xFFFFFFFFu);
        app->addTask(&looker);
        run.movie->start();
        app->run();
        app->removeTask(&looker);
        const double silence = double(audio->last->silent.load()) * 1000.0 / kRate;
        delete run.movie;
        const std::size_t n = run.offsets.size();
        if (n < std::size_t(2 * kEdgeFrames)) {
            state.SkipWithError("too few frames shown");
            break;
        }
        const auto mean = [&](std::size_t from, std::size_t to) {
            double s = 0;
            for (std::size_t i = from; i < to; ++i)
                s += run.offsets[i];
            return s / double(to - from);
        };
        const double start = mean(0, kEdgeFrames), end = mean(n - kEdgeFrames, n);
        double largest = 0;
        for (double o : run.offsets)
            largest = std::max(largest, std::fabs(o));
        state.counters["frames"] = double(n);
        state.counters["offset_start_ms"] = start;
        state.counters["offset_end_ms"] = end;
        state.counters["drift_ms"] = end - start;
        state.counters["largest_offset_ms"] = largest;
        state.counters["frame_ms"] = kFrameMs;
        state.counters["silence_ms"] = silence;
        state.counters["played_s"] = std::chrono::duration<double>(run.last - run.first).count();
        state.counters["movie_s"] = double(n - 1) * kFrameMs / 1000.0;
    }
    state.SetLabel(std::string("audio driver ") + (std::getenv("SDL_AUDIODRIVER")
                                                       ? std::getenv("SDL_AUDIODRIVER")
                                                       : "(SDL's choice)"));
    delete window;
    app.reset();
    std::remove(path.c_str());
    win::setAudioHost(std::move(previous));
    win::useHeadlessHost();
}
BENCHMARK(BM_SdlMovieSoundDrift)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
