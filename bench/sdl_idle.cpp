// The main loop on the sdl backend (needs a display; skipped without one):
//  - processor use of an idle scene (twenty idle tasks) over 5 s, after two seconds that show
//    the first frame and let the movie decoder load, beside the same scene with the yield held
//    to 1 ms every turn;
//  - background caching of a 64 MB file from the disk cache, beside plain 8 KB reads of it;
//  - frames due 16 ms apart, some after long pauses: how late each one is drawn.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qzapp.h"
#include "qzcachef.h"
#include "qzlink.h"
#include "qzwindow.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/gdiobj.h"
#include "win/headless.h"
#include "win/kernel.h"
#include "win/mmsystem.h"
#include "win/screen.h"
#include "win/sdl_host.h"
#include "win/user.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The application on the sdl host with one window, for one benchmark.
struct Scene {
    std::unique_ptr<QZApp> app;
    QZWindow* window = nullptr;
    bool open = false;

    explicit Scene(benchmark::State& state) {
        std::unique_ptr<win::Host> h = win::sdl::makeHost();
        if (!h->open(win::screen(), false)) {
            state.SkipWithError(h->message());
            return;
        }
        win::setHost(std::move(h));
        QZApp::setInitialized(true);
        QZApp::useGDI();
        app = std::make_unique<QZApp>(2, QZRect(0, 0, 640, 480), QZColor::fromRGB8(0, 0, 0), 8, 0);
        window = new QZWindow(QZRect(0, 0, 640, 480), 0, true);
        window->select();
        window->activateWindow();
        open = true;
    }
    ~Scene() {
        if (!open)
            return;
        delete window;
        app.reset();
        win::useHeadlessHost();
    }
    // Runs the loop until the time passes or stop() is called.
    void runFor(double seconds) {
        end = Clock::now() +
              std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        QZLinkToFct link(&Scene::check, this);
        QZTask t(&link, 0xFFFFFFFFu);
        app->addTask(&t);
        app->run();
        app->removeTask(&t);
    }
    static void check(void* self) {
        auto* s = static_cast<Scene*>(self);
        const auto now = Clock::now();
        if (now >= s->end) {
            s->app->quit();
            return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(s->end - now);
        win::yieldUntil(win::timeGetTime() + static_cast<win::DWORD>(left.count()) + 1);
    }
    Clock::time_point end;
};

void nothing(void*) {}
void holdYieldShort(void*) {
    win::yieldUntil(win::timeGetTime() + 1);
}

// Range 0: the yield as the loop chooses it; 1: held to 1 ms every turn (the reference).
void BM_SdlIdleCpu(benchmark::State& state) {
    Scene scene(state);
    if (!scene.open) {
        for (auto _ : state) {
        }
        return;
    }
    QZLinkToFct idle(nothing);
    QZLinkToFct shortYield(holdYieldShort);
    std::vector<std::unique_ptr<QZTask>> tasks;
    for (int i = 0; i < 20; ++i) {
        tasks.push_back(
            std::make_unique<QZTask>(i == 0 && state.range(0) ? &shortYield : &idle, 0));
        scene.app->addTask(tasks.back().get());
    }
    // One run: the first two seconds show the first frame, the next five are measured.
    struct Window {
        Clock::time_point start, end;
        double c0 = -1, percent = 0;
        static void step(void* self) {
            auto* w = static_cast<Window*>(self);
            const auto now = Clock::now();
            if (w->c0 < 0 && now >= w->start) {
                w->c0 = cpuSeconds();
                w->start = now;
            } else if (w->c0 >= 0 && now >= w->end) {
                const double wall = std::chrono::duration<double>(now - w->start).count();
                w->percent = 100.0 * (cpuSeconds() - w->c0) / wall;
                w->end = Clock::time_point::max();
                return;
            }
            // The loop wakes for the start and the end of the measure.
            const auto next = w->c0 < 0 ? w->start : w->end;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
            win::yieldUntil(win::timeGetTime() + static_cast<win::DWORD>(left.count()) + 1);
        }
    };
    double percent = 0;
    for (auto _ : state) {
        Window w;
        w.start = Clock::now() + std::chrono::seconds(2);
        w.end = w.start + std::chrono::seconds(5);
        // The run lasts until the measure has ended.
        QZLinkToFct link(&Window::step, &w);
        QZTask measure(&link, 0);
        scene.app->addTask(&measure);
        scene.runFor(7.05);
        scene.app->removeTask(&measure);
        percent = w.percent;
    }
    state.counters["cpu_percent"] = percent;
    state.SetLabel(state.range(0) ? "reference: 1 ms yield" : "idle policy");
}
BENCHMARK(BM_SdlIdleCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

std::filesystem::path bigFile() {
    // Kept past the benchmarks' end: the exit handler removes the file.
    static const std::filesystem::path& path = *new std::filesystem::path([] {
        auto p = std::filesystem::temp_directory_path() /
                 ("brival-cache-" + std::to_string(getpid()) + ".bin");
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 7);
        std::FILE* f = std::fopen(p.c_str(), "wb");
        for (int i = 0; f && i < 64; ++i)
            std::fwrite(block.data(), 1, block.size(), f);
        if (f)
            std::fclose(f);
        std::atexit([] { std::filesystem::remove(bigFile()); });
        return p;
    }());
    return path;
}

void finished(void* flag) {
    *static_cast<bool*>(flag) = true;
}

// Range 0: cached in the background by the main loop; 1: read in 8 KB pieces (the reference).
void BM_SdlBackgroundCaching(benchmark::State& state) {
    const std::filesystem::path file = bigFile();
    const auto bytes = static_cast<double>(std::filesystem::file_size(file));
    const std::string name = "C:" + file.string(); // C: is /
    if (state.range(0) == 1) {
        std::vector<char> buf(8192);
        for (auto _ : state) {
            const int fd = open(file.c_str(), O_RDONLY);
            const auto t0 = Clock::now();
            while (read(fd, buf.data(), buf.size()) > 0) {
            }
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            close(fd);
            state.counters["MB_per_s"] = bytes / s / 1e6;
        }
        state.SetLabel("reference: 8 KB reads");
        return;
    }
    Scene scene(state);
    if (!scene.open) {
        for (auto _ : state) {
        }
        return;
    }
    QZLinkToFct idle(nothing);
    std::vector<std::unique_ptr<QZTask>> tasks;
    for (int i = 0; i < 20; ++i) {
        tasks.push_back(std::make_unique<QZTask>(&idle, 0));
        scene.app->addTask(tasks.back().get());
    }
    scene.runFor(0.5);
    for (auto _ : state) {
        bool done = false;
        QZLinkToFct whenDone(finished, &done);
        const auto t0 = Clock::now();
        QZCachedFile* f = QZCachedFile::cacheInBkgd(name.c_str(), &whenDone, 0, true);
        if (!f) {
            state.SkipWithError("the file could not be cached");
            break;
        }
        struct Watch {
            bool* done;
            QZApp* app;
            static void step(void* self) {
                auto* w = static_cast<Watch*>(self);
                if (*w->done)
                    w->app->quit();
            }
        } watch{&done, scene.app.get()};
        QZLinkToFct watchLink(&Watch::step, &watch);
        QZTask watchTask(&watchLink, 0);
        scene.app->addTask(&watchTask);
        scene.runFor(60.0);
        scene.app->removeTask(&watchTask);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.counters["MB_per_s"] = done ? bytes / s / 1e6 : 0.0;
        QZCachedFile::uncache(name.c_str());
        QZCachedFile::closeModule();
        QZCachedFile::startModule();
    }
    state.SetLabel("main loop");
}
BENCHMARK(BM_SdlBackgroundCaching)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Frames 16 ms apart, every fifth after a pause of 400 ms (long enough for the loop to go idle).
struct Frames {
    QZApp* app;
    QZWindow* window;
    Clock::time_point due;
    int shown = 0;
    double worstMs = 0;
    double totalMs = 0;
    static void step(void* self) {
        auto* f = static_cast<Frames*>(self);
        const auto now = Clock::now();
        if (now < f->due) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(f->due - now);
            win::yieldUntil(win::timeGetTime() + static_cast<win::DWORD>(left.count()));
            return;
        }
        const double late = std::chrono::duration<double, std::milli>(now - f->due).count();
        f->worstMs = std::max(f->worstMs, late);
        f->totalMs += late;
        ++f->shown;
        // A frame: a small square in a new colour.
        win::RECT r{10, 10, 42, 42};
        win::HDC dc = win::GetDC(f->window->getWindowRef());
        win::HBRUSH b = win::CreateSolidBrush(static_cast<win::COLORREF>(f->shown * 0x050A0F));
        win::FillRect(dc, &r, b);
        win::DeleteObject(b);
        win::ReleaseDC(f->window->getWindowRef(), dc);
        f->due += std::chrono::milliseconds(f->shown % 5 == 0 ? 400 : 16);
        if (f->shown == 40) {
            f->app->quit();
            return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(f->due - now);
        win::yieldUntil(win::timeGetTime() + static_cast<win::DWORD>(left.count()));
    }
};

void BM_SdlFrameLateness(benchmark::State& state) {
    Scene scene(state);
    if (!scene.open) {
        for (auto _ : state) {
        }
        return;
    }
    scene.runFor(0.5);
    for (auto _ : state) {
        Frames f{scene.app.get(), scene.window, Clock::now() + std::chrono::milliseconds(400)};
        QZLinkToFct link(&Frames::step, &f);
        QZTask task(&link, 0);
        scene.app->addTask(&task);
        scene.runFor(30.0);
        scene.app->removeTask(&task);
        state.counters["worst_late_ms"] = f.worstMs;
        state.counters["mean_late_ms"] = f.shown ? f.totalMs / f.shown : 0;
    }
}
BENCHMARK(BM_SdlFrameLateness)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
