// Copies of 64 B, 640 B, 4 KB, 64 KB and 300 KB by the C library's memcpy and by
// win::CopyMemory, between page-aligned blocks with the destination 0, 1 or 16 bytes further
// into its page than the source (the string move of some processors is many times slower at
// some of these distances). The
// program then runs itself again with glibc's string-move path switched off
// (GLIBC_TUNABLES=glibc.cpu.x86_rep_movsb_threshold=2000000000), so that one run prints the
// figures of both settings; each table names its setting.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win/copy.h"

namespace {

constexpr char kTunable[] = "glibc.cpu.x86_rep_movsb_threshold=2000000000";
constexpr char kSecondRun[] = "BRIVAL_COPY_BENCH_TUNED";

template <bool Library> void copyBytes(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto offset = static_cast<std::size_t>(state.range(1));
    const std::size_t room = (n + 64 + 4095) / 4096 * 4096;
    auto* src = static_cast<std::uint8_t*>(std::aligned_alloc(4096, room));
    auto* dst = static_cast<std::uint8_t*>(std::aligned_alloc(4096, room));
    std::memset(src, 1, room);
    std::memset(dst, 2, room);
    for (auto _ : state) {
        if constexpr (Library)
            std::memcpy(dst + offset, src, n);
        else
            win::CopyMemory(dst + offset, src, n);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    std::free(src);
    std::free(dst);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (std::int64_t n : {64, 640, 4096, 65536, 307200})
        for (std::int64_t offset : {0, 1, 16})
            b->Args({n, offset});
}

void BM_Memcpy(benchmark::State& state) {
    copyBytes<true>(state);
}
BENCHMARK(BM_Memcpy)->Apply(sizes);

void BM_CopyMemory(benchmark::State& state) {
    copyBytes<false>(state);
}
BENCHMARK(BM_CopyMemory)->Apply(sizes);

} // namespace

int main(int argc, char** argv) {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    const bool tuned = tunables && std::strstr(tunables, "x86_rep_movsb_threshold");
    benchmark::AddCustomContext("GLIBC_TUNABLES", tuned ? tunables : "(not set)");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (tuned || std::getenv(kSecondRun))
        return 0;
    // The same benchmarks with the string-move path off, in a program of their own: glibc
    // reads the setting when a program starts.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        setenv("GLIBC_TUNABLES", kTunable, 1);
        setenv(kSecondRun, "1", 1);
        execv("/proc/self/exe", argv);
        _exit(127);
    }
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return 0;
}
