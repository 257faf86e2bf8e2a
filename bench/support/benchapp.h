// What several benchmarks share: the headless 640x480 8-bit application, a patterned canvas
// and the plain copy of one 640x480 8-bit frame that frame costs are measured against.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "qzapp.h"
#include "qzcanvas.h"
#include "win/headless.h"

// The application object, made once on the headless host under GDI.
inline void needHeadlessApp() {
    static QZApp* app = [] {
        win::useHeadlessHost();
        QZApp::setInitialized(true);
        QZApp::useGDI();
        return new QZApp(kQZDisplayPopup, QZRect(0, 0, 640, 480), QZColor(), 8, 0);
    }();
    (void)app;
}

// Fills an 8-bit canvas with diagonal stripes starting at base.
inline void fillPattern(QZMemCanvas& c, std::uint8_t base) {
    void* p = nullptr;
    std::int32_t pitch = 0;
    if (!c.lock(p, pitch))
        return;
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x)
            static_cast<std::uint8_t*>(p)[y * pitch + x] = static_cast<std::uint8_t>(base + x + y);
    c.unlock();
}

// The reference: memcpy of one width x height 8-bit frame per iteration.
inline void copyFrameReference(benchmark::State& state, int width = 640, int height = 480) {
    const std::size_t bytes = std::size_t(width) * std::size_t(height);
    std::vector<std::uint8_t> a(bytes, 1);
    std::vector<std::uint8_t> b(bytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
