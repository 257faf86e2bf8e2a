// What several benchmarks share: the headless 640x480 8-bit application, a patterned canvas
// and the plain copy of one 640x480 8-bit frame that frame costs are measured against: the
// faster of the C library's copy and the platform's, so that a ratio is always against the
// machine's real copy speed.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qzapp.h"
#include "qzcanvas.h"
#include "win/copy.h"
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

// The reference: one width x height 8-bit frame copied per iteration by memcpy or by
// win::CopyMemory, whichever copies it faster here (the label names it).
inline void copyFrameReference(benchmark::State& state, int width = 640, int height = 480) {
    const std::size_t bytes = std::size_t(width) * std::size_t(height);
    std::vector<std::uint8_t> a(bytes, 1);
    std::vector<std::uint8_t> b(bytes, 2);
    using Copy = void* (*)(void*, const void*, std::size_t);
    const Copy library = [](void* d, const void* s, std::size_t n) { return std::memcpy(d, s, n); };
    const Copy platform = [](void* d, const void* s, std::size_t n) {
        win::CopyMemory(d, s, n);
        return d;
    };
    auto timeOf = [&](Copy copy) {
        auto best = std::chrono::steady_clock::duration::max();
        for (int round = 0; round < 5; ++round) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < 20; ++i) {
                copy(b.data(), a.data(), bytes);
                benchmark::ClobberMemory();
            }
            best = std::min(best, std::chrono::steady_clock::now() - t0);
        }
        return best;
    };
    const bool useLibrary = timeOf(library) <= timeOf(platform);
    const Copy copy = useLibrary ? library : platform;
    for (auto _ : state) {
        copy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(useLibrary ? "memcpy" : "win::CopyMemory");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
