// Drawing: a 640x480 8-bit screen copy through blt against memcpy of the same bytes, a
// transparent 64x64 copy, and 40-character texts on NFNT and TrueType fonts.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "nfntfix.h"
#include "qzapp.h"
#include "qzcanvas.h"
#include "qzfont.h"
#include "qzistream.h"
#include "qznfont.h"

namespace {

void needApp() {
    static QZApp* app = [] {
        QZApp::setInitialized(true);
        return new QZApp(kQZDisplayPopup, QZRect(0, 0, 640, 480), QZColor(), 8, 0);
    }();
    (void)app;
}

const char kText[] = "Os Brivalos jogam na floresta encantada."; // 40 characters

void BM_MemcpyScreen(benchmark::State& state) {
    std::vector<std::uint8_t> a(640 * 480, 1);
    std::vector<std::uint8_t> b(640 * 480, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_MemcpyScreen);

void BM_BltScreen(benchmark::State& state) {
    needApp();
    QZMemCanvas src(640, 480, 8, 0);
    QZMemCanvas dst(640, 480, 8, 0);
    for (auto _ : state) {
        dst.blt(&src, 0, 0, 640, 480, 0, 0, win::SRCCOPY, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_BltScreen);

void BM_BltScreenClipped(benchmark::State& state) {
    needApp();
    QZMemCanvas src(640, 480, 8, 0);
    QZMemCanvas dst(640, 480, 8, 0);
    QZRegion clip(QZRect(0, 0, 640, 480));
    for (auto _ : state) {
        dst.blt(&src, 0, 0, 640, 480, 0, 0, win::SRCCOPY, &clip);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_BltScreenClipped);

void BM_BltTransparent64(benchmark::State& state) {
    needApp();
    QZMemCanvas src(64, 64, 8, 0);
    QZMemCanvas dst(640, 480, 8, 0);
    void* p = nullptr;
    std::int32_t pitch = 0;
    src.lock(p, pitch);
    for (int i = 0; i < 64 * pitch; ++i) {
        static_cast<std::uint8_t*>(p)[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : i);
    }
    for (auto _ : state) {
        dst.blt(&src, 0, 0, 64, 64, 100, 100, 0x80CC0020u, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BltTransparent64);

void BM_DrawTextNFNT(benchmark::State& state) {
    needApp();
    const fixtures::Bytes bytes = fixtures::writeNfnt(fixtures::sampleNfnt());
    QZIStreamMem stream(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    QZNFNTFont font(&stream);
    QZMemCanvas dst(640, 480, 8, 0);
    dst.setFont(&font);
    dst.setTextColor(QZColor(249));
    for (auto _ : state) {
        dst.drawText(10, 100, kText);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawTextNFNT);

void BM_DrawTextTrueType(benchmark::State& state) {
    needApp();
    QZTTFont font("DejaVu Sans");
    QZMemCanvas dst(640, 480, 8, 0);
    dst.setFont(&font);
    dst.setTextColor(QZColor(249));
    for (auto _ : state) {
        dst.drawText(10, 100, kText);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawTextTrueType);

} // namespace

BENCHMARK_MAIN();
