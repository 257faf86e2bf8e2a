// Opening a library of 2,000 resources through the resource manager and looking up 10,000 ids.
#include "qzresmgr.h"
#include "rsclib.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// Builds the library once and returns its path. WAVE ids run 1, 4, 7 up to 2998 and ASEQ ids 2000
// to 2999, so both stay within 16 bits.
std::string writeLibrary() {
    fixtures::RscLibrary lib;
    lib.shift = 4;
    fixtures::RscType wave{0, "WAVE", {}}, aseq{0, "ASEQ", {}};
    for (int i = 0; i < 1000; ++i) {
        wave.resources.push_back(
            {static_cast<std::uint16_t>(1 + i * 3), {}, fixtures::Bytes(16, 1)});
        aseq.resources.push_back(
            {static_cast<std::uint16_t>(2000 + i), {}, fixtures::Bytes(16, 2)});
    }
    lib.types = {wave, aseq};
    fixtures::Bytes image;
    fixtures::buildRscLibrary(lib, image);
    std::string path = (std::filesystem::temp_directory_path() / "bench-2000.rsc").string();
    fixtures::writeFileBytes(path, image);
    return path;
}

void BM_OpenLibraryAndLookUp(benchmark::State& state) {
    static const std::string path = writeLibrary();
    std::string name = "C:" + path;
    // The manager is given a drive path with backslashes: /tmp/bench-2000.rsc becomes
    // C:\tmp\bench-2000.rsc.
    for (char& c : name)
        if (c == '/')
            c = '\\';
    for (auto _ : state) {
        QZResMgrUseDLL16(name.c_str(), true);
        std::int32_t found = 0;
        // Even i asks for ASEQ, odd i for WAVE, mixing hits and misses: i=3 gives WAVE 22, which
        // exists, and i=1 gives WAVE 8, which doesn't.
        for (int i = 0; i < 10000; ++i)
            found += QZResMgrGetIStreamInfo(1 + (i * 7) % 3500, (i & 1) ? "WAVE" : "ASEQ");
        benchmark::DoNotOptimize(found);
        QZResMgrStopUsing(name.c_str(), true);
    }
}
BENCHMARK(BM_OpenLibraryAndLookUp)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
