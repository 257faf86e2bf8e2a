// The dirty-region workload of the trinket window: unite 200 small rectangles scattered over
// 640x480, subtract 50, then walk the rectangles; through the region value and the GDI calls.
#include "win/region.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Builds one fixed set of rectangles and runs it through two region interfaces, so their times can
// be compared on equal work. Both start each iteration from an empty region, unite, subtract, then
// sum the areas of the resulting rectangles, and report how many there were. The hit test builds
// its region once from the added rectangles alone and times only the lookups.
struct Workload {
    std::vector<win::RECT> added;
    std::vector<win::RECT> removed;
};

const Workload& workload() {
    static const Workload w = [] {
        Workload w;
        // A constant seed, and a set built once on first use, give both interfaces the same
        // rectangles.
        std::mt19937 rng(20261219);
        auto rect = [&rng](int maxSide) {
            const int x = static_cast<int>(rng() % 640);
            const int y = static_cast<int>(rng() % 480);
            const int wd = 4 + static_cast<int>(rng() % maxSide);
            const int ht = 4 + static_cast<int>(rng() % maxSide);
            // Sides run from 4 to maxSide + 3 before the cut at the screen edge: x 630 with width
            // 20 ends at 640, not 650. Since x is at most 639 and y at most 479, no rectangle
            // comes out empty.
            return win::RECT{x, y, std::min(640, x + wd), std::min(480, y + ht)};
        };
        for (int i = 0; i < 200; ++i) {
            w.added.push_back(rect(48));
        }
        for (int i = 0; i < 50; ++i) {
            w.removed.push_back(rect(32));
        }
        return w;
    }();
    return w;
}

void DirtyRegionValue(benchmark::State& state) {
    const Workload& w = workload();
    win::Region dirty;
    std::size_t rects = 0;
    for (auto _ : state) {
        dirty.setEmpty();
        for (const win::RECT& r : w.added) {
            dirty.unite(r);
        }
        for (const win::RECT& r : w.removed) {
            dirty.subtract(r);
        }
        // The sum makes the walk read every rectangle, and handing it to DoNotOptimize keeps the
        // compiler from dropping the loop.
        long area = 0;
        for (const win::RECT& r : dirty.rects()) {
            area += static_cast<long>(r.right - r.left) * (r.bottom - r.top);
        }
        benchmark::DoNotOptimize(area);
        rects = dirty.rectCount();
    }
    state.counters["rects"] = static_cast<double>(rects);
}
BENCHMARK(DirtyRegionValue);

void DirtyRegionGdi(benchmark::State& state) {
    const Workload& w = workload();
    win::HRGN dirty = win::CreateRectRgn(0, 0, 0, 0);
    // CombineRgn takes regions, not rectangles, so this one is reused to carry each rectangle in
    // turn.
    win::HRGN piece = win::CreateRectRgn(0, 0, 0, 0);
    std::vector<char> buf;
    std::size_t rects = 0;
    for (auto _ : state) {
        win::SetRectRgn(dirty, 0, 0, 0, 0);
        for (const win::RECT& r : w.added) {
            win::SetRectRgn(piece, r.left, r.top, r.right, r.bottom);
            win::CombineRgn(dirty, dirty, piece, win::RGN_OR);
        }
        for (const win::RECT& r : w.removed) {
            win::SetRectRgn(piece, r.left, r.top, r.right, r.bottom);
            win::CombineRgn(dirty, dirty, piece, win::RGN_DIFF);
        }
        // Called without a buffer, GetRegionData returns the size in bytes it needs. The work is
        // the same each time, so the buffer grows only in the first iteration.
        const win::DWORD need = win::GetRegionData(dirty, 0, nullptr);
        if (buf.size() < need) {
            buf.resize(need);
        }
        auto* data = reinterpret_cast<win::RGNDATA*>(buf.data());
        win::GetRegionData(dirty, need, data);
        long area = 0;
        const win::RECT* list = win::rgnDataRects(data);
        for (win::DWORD i = 0; i < data->rdh.nCount; ++i) {
            area +=
                static_cast<long>(list[i].right - list[i].left) * (list[i].bottom - list[i].top);
        }
        benchmark::DoNotOptimize(area);
        rects = data->rdh.nCount;
    }
    state.counters["rects"] = static_cast<double>(rects);
    win::DeleteObject(piece);
    win::DeleteObject(dirty);
}
BENCHMARK(DirtyRegionGdi);

// Hit tests against the finished dirty region.
void DirtyRegionContains(benchmark::State& state) {
    const Workload& w = workload();
    win::Region dirty;
    for (const win::RECT& r : w.added) {
        dirty.unite(r);
    }
    int x = 0;
    int y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dirty.contains(x, y));
        // 37 and 23 share no factor with 640 and 480, so the points reach every column and every
        // row, and repeat only after 1920 tests.
        x = (x + 37) % 640;
        y = (y + 23) % 480;
    }
}
BENCHMARK(DirtyRegionContains);

} // namespace

BENCHMARK_MAIN();
