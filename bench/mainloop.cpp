// One turn of the main loop with twenty tasks and no message (headless host).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "qzapp.h"
#include "qzlink.h"
#include "win/headless.h"

namespace {

// Times whole calls of QZApp::run with nineteen do-nothing tasks and one counting task, which
// calls quit on its 1000th turn so that run returns. An iteration therefore covers 1000 turns, and
// the inverted rate divides them out again: 320 microseconds per iteration print as 320n per turn.
constexpr int kTurns = 1000;

struct Counter {
    int turns = 0;
    QZApp* app = nullptr;
    static void step(void* self) {
        auto* c = static_cast<Counter*>(self);
        if (++c->turns >= kTurns)
            c->app->quit();
    }
};

void nothing(void*) {}

void BM_MainLoopTurn(benchmark::State& state) {
    win::useHeadlessHost();
    QZApp::setInitialized(true);
    QZApp::useGDI();
    auto app = std::make_unique<QZApp>(2, QZRect(0, 0, 640, 480), QZColor::fromRGB8(0, 0, 0), 8, 0);
    QZLinkToFct idle(nothing);
    std::vector<std::unique_ptr<QZTask>> tasks;
    for (int i = 0; i < 19; ++i) {
        tasks.push_back(std::make_unique<QZTask>(&idle, 0));
        app->addTask(tasks.back().get());
    }
    Counter counter;
    counter.app = app.get();
    QZLinkToFct stepLink(Counter::step, &counter);
    QZTask last(&stepLink, 0);
    app->addTask(&last);
    for (auto _ : state) {
        // The count starts again before each run; left at 1000, it would make the counting task
        // quit on the first turn of the next run.
        counter.turns = 0;
        app->run();
    }
    // Seconds per turn (printed with its SI prefix, e.g. "320n").
    state.counters["turn"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kTurns,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    app->removeTask(&last);
    tasks.clear();
    app.reset();
}

} // namespace

BENCHMARK(BM_MainLoopTurn)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
