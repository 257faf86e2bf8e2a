// Animation frames: decoding a 64x64 frame (a character-like picture: a transparent margin,
// runs and literals) into a 640x480 8-bit canvas, unclipped and clipped, against the plain
// transparent-key copy of the same picture already expanded to a bitmap.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "aseqfix.h"
#include "qzaodraw.h"
#include "qzapp.h"
#include "qzcanvas.h"

namespace {

void needApp() {
    static QZApp* app = [] {
        QZApp::setInitialized(true);
        return new QZApp(2, QZRect(0, 0, 640, 480), QZColor(), 8, 0);
    }();
    (void)app;
}

// A disc of a few colours with literal noise inside, transparent around it.
std::vector<std::uint8_t> picture() {
    std::mt19937 rng(1);
    std::vector<std::uint8_t> px(64 * 64, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int dx = x - 32, dy = y - 32;
            if (dx * dx + dy * dy < 30 * 30)
                px[y * 64 + x] = rng() % 4 ? std::uint8_t(10 + (x / 8 + y / 8) % 3)
                                           : std::uint8_t(rng() % 256 | 1);
        }
    return px;
}

const fixtures::Bytes& frame() {
    static const fixtures::Bytes bytes = [] {
        fixtures::AseqFrame f = fixtures::aseqFrame(64, 64, picture(), 0);
        fixtures::Bytes b = {0, 0, 64, 0, 64, 0};
        const fixtures::Bytes codes = fixtures::encodeAseqFrame(f);
        b.insert(b.end(), codes.begin(), codes.end());
        return b;
    }();
    return bytes;
}

void BM_CopyExpanded64(benchmark::State& state) {
    const std::vector<std::uint8_t> src = picture();
    std::vector<std::uint8_t> screen(640 * 480, 5);
    for (auto _ : state) {
        for (int y = 0; y < 64; ++y) {
            const std::uint8_t* s = &src[y * 64];
            std::uint8_t* d = &screen[(100 + y) * 640 + 200];
            for (int x = 0; x < 64; ++x)
                if (s[x])
                    d[x] = s[x];
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyExpanded64);

void BM_DecodeFrame64(benchmark::State& state) {
    needApp();
    QZMemCanvas canvas(640, 480, 8, 0);
    const std::uint8_t* f = frame().data();
    const auto dir = static_cast<std::uint8_t>(state.range(0));
    for (auto _ : state) {
        aoDecodeFrame(200, 100, f, &canvas, dir, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeFrame64)->Arg(0)->Arg(1)->Arg(4);

void BM_DecodeFrame64Clipped(benchmark::State& state) {
    needApp();
    QZMemCanvas canvas(640, 480, 8, 0);
    const std::uint8_t* f = frame().data();
    // Half the frame lies outside the clip, cut through its runs and literals.
    const QZRect clip(232, 100, 640, 148);
    for (auto _ : state) {
        aoDecodeFrameClipped(200, 100, f, &canvas, clip, 0, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeFrame64Clipped);

} // namespace

BENCHMARK_MAIN();
