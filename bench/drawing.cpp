// Drawing: a 640x480 8-bit screen copy through blt against memcpy of the same bytes, opaque and
// transparent copies of the same squares, 40-character texts on NFNT and TrueType fonts, and a
// canvas's drawing state saved and put back.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "benchapp.h"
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
    copyFrameReference(state);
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

// A square of the given side whose every third pixel is the transparent colour (index 0), copied
// opaque or transparent (range 1) at (100, 0), so the two are measured on the same pixels.
void BM_BltSquare(benchmark::State& state) {
    needApp();
    const int side = static_cast<int>(state.range(0));
    const bool transparent = state.range(1) != 0;
    QZMemCanvas src(side, side, 8, 0);
    QZMemCanvas dst(640 + side, 480, 8, 0);
    void* p = nullptr;
    std::int32_t pitch = 0;
    src.lock(p, pitch);
    for (int i = 0; i < side * pitch; ++i) {
        static_cast<std::uint8_t*>(p)[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : i);
    }
    const std::uint32_t rop = transparent ? 0x80CC0020u : win::SRCCOPY;
    for (auto _ : state) {
        dst.blt(&src, 0, 0, side, side, 100, 0, rop, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * side * side);
    state.SetLabel(transparent ? "transparent" : "opaque");
}
BENCHMARK(BM_BltSquare)->ArgsProduct({{64, 480}, {0, 1}});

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

// What a drawing routine pays to leave the canvas as it found it: its drawing state saved and
// put back, on a clipped back buffer as in a partial redraw.
void BM_CanvasStateSaver(benchmark::State& state) {
    needApp();
    QZMemCanvas dst(640, 480, 8, 0);
    const QZRegion clip(QZRect(0, 0, 320, 240));
    dst.setClipRegion(&clip);
    for (auto _ : state) {
        const QZCanvasStateSaver saved(dst);
        dst.setTextColor(QZColor(249));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CanvasStateSaver);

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
