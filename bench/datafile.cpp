// The players' data file as a screen transition writes it: thirty players, written safely
// (temporary file, flush to the disk, rename) against the same bytes without the flushes,
// and the part a transition waits for: the bytes made and handed to the writer thread.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "gamerand.h"
#include "win/files.h"
#include "worldmem.h"

namespace {

std::string gHost;

// World Memory with thirty players whose file lies in a folder of its own.
void setUp() {
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    std::string folder = (std::filesystem::temp_directory_path() / "brival-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    if (::chdir(folder.c_str()) != 0) // the log lies beside the file
        std::abort();
    gHost = folder + "/BRIVAL.DAT";
    std::string path = "C:";
    for (char c : gHost)
        path += c == '/' ? '\\' : c;
    setDataFilePath(path.c_str());
    startWorldMemory();
    activateDataFile();
    gameSrand(1);
    for (int i = 0; i < 30; ++i)
        activateNamedPlayer(("player " + std::to_string(i)).c_str());
}

void BM_WriteDataFileSafely(benchmark::State& state) {
    setUp();
    for (auto _ : state)
        benchmark::DoNotOptimize(writeDataFile());
}
BENCHMARK(BM_WriteDataFileSafely)->Unit(benchmark::kMicrosecond);

void BM_WriteDataFileWithoutFlush(benchmark::State& state) {
    setUp();
    win::setHostFileCallsForTesting(nullptr, [](int) { return 0; });
    for (auto _ : state)
        benchmark::DoNotOptimize(writeDataFile());
    win::setHostFileCallsForTesting(nullptr, nullptr);
}
BENCHMARK(BM_WriteDataFileWithoutFlush)->Unit(benchmark::kMicrosecond);

// What StartTransition spends on the main loop: the file's bytes made and handed over (the
// writer takes the newest waiting save and drops the ones it replaces).
void BM_SaveHandedToTheWriter(benchmark::State& state) {
    setUp();
    for (auto _ : state)
        benchmark::DoNotOptimize(writeDataFileInBackground());
    waitForDataFileSaves(); // after the timed loop
}
BENCHMARK(BM_SaveHandedToTheWriter)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
