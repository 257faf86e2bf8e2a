// Script threads: compiling a 60 KB script, and running a counted loop of about 1,000,000
// instructions; each beside its reference (scanning the same text for line ends; the heap
// operations of the loop's body done directly).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "qzapp.h"
#include "qzistream.h"
#include "rthread.h"
#include "rvar.h"
#include "win/headless.h"
#include "win/msgbox.h"

namespace {

// Answers a message box at once with its default, so no benchmark waits for a user.
int silent(win::HWND, win::LPCSTR, win::LPCSTR, win::UINT type) {
    return win::defaultMessageBoxAnswer(type);
}

// Both thread benchmarks and the heap reference call this, but only the first call does the work.
// The application is never deleted, so it lasts for the whole process.
void ensureApp() {
    static bool made = false;
    if (made)
        return;
    made = true;
    win::useHeadlessHost();
    win::setMessageBoxHandler(silent);
    QZApp::setInitialized(true);
    new QZApp(2, QZRect(0, 0, 640, 480), QZColor(), 8, 0);
}

// About 60 KB of varied statements.
std::string sixtyKilobytes() {
    std::string s;
    int n = 0;
    while (s.size() < 60000) {
        std::string k = std::to_string(n++);
        s += "v" + k + "=v" + k + "+" + k + "*2\r";
        s += "if v" + k + ">10\r[\r say 'big' v" + k + "\r]\relse\r  say small\r";
        s += "for i" + k + " 1 3\r  w.i" + k + "=i" + k + "\r";
    }
    s.resize(60000);
    // The cut at 60,000 bytes can fall inside a statement; dropping everything after the last line
    // end keeps the final line whole.
    s.resize(s.find_last_of('\r') + 1);
    return s;
}

void BM_Compile60KB(benchmark::State& state) {
    ensureApp();
    const std::string text = sixtyKilobytes();
    for (auto _ : state) {
        // Each round needs a new stream so that compiling starts at the beginning of the text. The
        // text is built outside the loop and outlives both stream and thread.
        QZIStreamMem stream(text.data(), static_cast<std::int32_t>(text.size()));
        YThread thread(&stream);
        if (!thread.loaded)
            state.SkipWithError("did not compile");
        benchmark::DoNotOptimize(thread.code.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Compile60KB)->Unit(benchmark::kMillisecond);

void BM_Reference_ScanText(benchmark::State& state) {
    const std::string text = sixtyKilobytes();
    for (auto _ : state) {
        // Counting has to visit each byte of the same text, so its bytes per second compare
        // directly with the compile rate.
        std::int64_t lines = std::count(text.begin(), text.end(), '\r');
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Reference_ScanText)->Unit(benchmark::kMillisecond);

// Four instructions a round: loop iteration, jump-if-false, assignment, jump.
constexpr std::int32_t kRounds = 250000;
// 4 * 250,000 = 1,000,000; the few statements ahead of the loop aren't counted.
constexpr std::int64_t kInstructions = 4LL * kRounds;

void BM_RunLoop(benchmark::State& state) {
    ensureApp();
    const std::string text = "yield off\rx=0\rfor i 1 " + std::to_string(kRounds) + "\r  x=x+1\r";
    YThread::setInstructionBudget(2000000000);
    // The cast is unchecked and holds only because ensureApp() has installed the headless host.
    auto& host = static_cast<win::HeadlessHost&>(win::host());
    double nanoseconds = 0;
    for (auto _ : state) {
        // Compiling and starting the thread stay out of the measured time. The separate clock
        // below brackets runAll() alone, so the counter also leaves out the cost of pausing and
        // the thread's destruction.
        state.PauseTiming();
        QZIStreamMem stream(text.data(), static_cast<std::int32_t>(text.size()));
        YThread thread(&stream);
        thread.start();
        host.advance(10);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        YThread::runAll();
        nanoseconds +=
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                .count();
        state.PauseTiming();
        // x gains 1 a round from 0, so any value but 250,000 means that runAll() returned before
        // the loop was done.
        if (YHeap::instance().at(YHeap::instance().indexOf("x"))->getInt() != kRounds)
            state.SkipWithError("the loop did not finish");
        state.ResumeTiming();
    }
    state.counters["ns_per_instruction"] =
        nanoseconds / static_cast<double>(state.iterations() * kInstructions);
}
BENCHMARK(BM_RunLoop)->Unit(benchmark::kMillisecond);

// The loop body's heap work without the executor: evaluate x+1 and store it, a quarter of
// the instructions above.
void BM_Reference_DirectHeap(benchmark::State& state) {
    ensureApp();
    YHeap& heap = YHeap::instance();
    heap.clear();
    heap.setUp();
    // Both indices are taken after the heap is reset and reused below, which keeps name look-up
    // and compiling out of the timing.
    const std::int32_t x = heap.findOrAdd("x");
    const std::int32_t expr = heap.compileOperand("x+1", 3);
    double nanoseconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Starting from 0 each time keeps the values in the script's range, 1 to 250,000, instead
        // of growing with every iteration.
        heap.at(x)->setInt(0);
        for (std::int32_t r = 0; r < kRounds; ++r) {
            std::string value;
            heap.at(expr)->evaluate(value);
            heap.at(x)->set(value);
        }
        nanoseconds +=
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                .count();
    }
    // Divides by all four instructions of a round although only one is done here: 100 ns for an
    // evaluate and store shows as 25, directly comparable with BM_RunLoop.
    state.counters["ns_per_instruction"] =
        nanoseconds / static_cast<double>(state.iterations() * kInstructions);
    heap.clear();
}
BENCHMARK(BM_Reference_DirectHeap)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
