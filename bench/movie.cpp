// One 640×480 movie frame decoded and put into a back buffer of the same size, with its
// changed rectangles handed out: a frame where a few 4×4 blocks change, and a frame where
// everything changes. The reference is a plain copy of a whole frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "benchapp.h"
#include "smkfix.h"
#include "wavefix.h"
#include "win/smack.h"

namespace {

constexpr std::uint32_t W = 640, H = 480;
constexpr int kFrames = 32;

// few: a handful of blocks change per frame; otherwise every pixel does (no solid blocks).
std::string writeMovie(bool few) {
    fixtures::SmkMovie m;
    m.width = W;
    m.height = H;
    for (int f = 0; f < kFrames; ++f) {
        fixtures::SmkFrame fr;
        fr.pixels.resize(std::size_t(W) * H);
        for (std::uint32_t y = 0; y < H; ++y)
            for (std::uint32_t x = 0; x < W; ++x)
                fr.pixels[y * W + x] = std::uint8_t(few ? (x / 16 + y / 16) : (x * 3 + y * 5 + f));
        if (few)
            for (int b = 0; b < 6; ++b)
                for (std::uint32_t y = 0; y < 4; ++y)
                    for (std::uint32_t x = 0; x < 4; ++x)
                        fr.pixels[(100 + 60 * b + y) * W + 40 * b + 8 * f % 200 + x] =
                            std::uint8_t(200 + x + y + f);
        if (f == 0)
            fr.palette = fixtures::smkTestPalette(0);
        m.frames.push_back(std::move(fr));
    }
    const std::string path =
        "/tmp/brival_bench_movie_" + std::to_string(getpid()) + (few ? "_few" : "_full") + ".smk";
    fixtures::writeBytes(path, fixtures::makeSmacker(m));
    return path;
}

void decodeFrames(benchmark::State& state, bool few) {
    const std::string path = writeMovie(few);
    win::Smack* smk = win::SmackOpen(("C:" + path).c_str(), win::SMACKPRELOAD, 0);
    if (!smk) {
        state.SkipWithError("the movie does not open");
        return;
    }
    std::vector<std::uint8_t> back(std::size_t(W) * H);
    win::SmackToBuffer(smk, 0, 0, W, H, back.data(), 0);
    win::SmackDoFrame(smk);
    win::SmackNextFrame(smk);
    std::size_t rects = 0;
    for (auto _ : state) {
        if (smk->FrameNum + 1 >= smk->Frames) {
            state.PauseTiming();
            win::SmackGoto(smk, 1);
            win::SmackDoFrame(smk);
            win::SmackNextFrame(smk);
            state.ResumeTiming();
        }
        win::SmackDoFrame(smk);
        while (win::SmackToBufferRect(smk, 0))
            ++rects;
        win::SmackNextFrame(smk);
    }
    state.counters["rects/frame"] =
        benchmark::Counter(double(rects), benchmark::Counter::kAvgIterations);
    win::SmackClose(smk);
    std::remove(path.c_str());
}

void BM_FrameFewBlocksChanged(benchmark::State& state) {
    decodeFrames(state, true);
}
void BM_FrameAllChanged(benchmark::State& state) {
    decodeFrames(state, false);
}
void BM_CopyWholeFrameReference(benchmark::State& state) {
    copyFrameReference(state, W, H);
}

BENCHMARK(BM_FrameFewBlocksChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameAllChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyWholeFrameReference)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
