// Processor use of an idle scene on the sdl backend: the main loop with twenty
// idle tasks for two seconds. Reported as cpu_percent (of one core).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <vector>

#include "qzapp.h"
#include "qzlink.h"
#include "qzwindow.h"
#include "win/headless.h"
#include "win/screen.h"
#include "win/sdl_host.h"

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Stopper {
    QZApp* app;
    std::chrono::steady_clock::time_point end;
    static void step(void* self) {
        auto* s = static_cast<Stopper*>(self);
        if (std::chrono::steady_clock::now() >= s->end)
            s->app->quit();
    }
};

void nothing(void*) {}

void BM_SdlIdleCpu(benchmark::State& state) {
    std::unique_ptr<win::Host> h = win::sdl::makeHost();
    if (!h->open(win::screen(), false)) {
        state.SkipWithError(h->message());
        for (auto _ : state) {
        }
        return;
    }
    win::setHost(std::move(h));
    QZApp::setInitialized(true);
    QZApp::useGDI();
    auto app = std::make_unique<QZApp>(2, QZRect(0, 0, 640, 480), QZColor::fromRGB8(0, 0, 0), 8, 0);
    auto* w = new QZWindow(QZRect(0, 0, 640, 480), kQZWindowPlain, true);
    w->select();
    w->activateWindow();
    QZLinkToFct idle(nothing);
    std::vector<std::unique_ptr<QZTask>> tasks;
    for (int i = 0; i < 19; ++i) {
        tasks.push_back(std::make_unique<QZTask>(&idle, 0));
        app->addTask(tasks.back().get());
    }
    Stopper stopper{app.get(), {}};
    QZLinkToFct stopLink(Stopper::step, &stopper);
    QZTask last(&stopLink, 0);
    app->addTask(&last);
    double percent = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        stopper.end = t0 + std::chrono::seconds(2);
        double c0 = cpuSeconds();
        app->run();
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        percent = 100.0 * (cpuSeconds() - c0) / wall;
    }
    state.counters["cpu_percent"] = percent;
    app->removeTask(&last);
    tasks.clear();
    delete w;
    app.reset();
    win::useHeadlessHost();
}

} // namespace

BENCHMARK(BM_SdlIdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
