// Word wrap of the text trinket: a 60 KB text of short words laid out in a 600-pixel box and
// in a box 2,000,000,000 pixels wide, where the whole text is one line. Laying out measures
// each word once, so the wide box costs about what the narrow one does.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "benchapp.h"
#include "fontfact.h"
#include "nfntfix.h"
#include "qzao.h"
#include "qzistream.h"
#include "qztbkgd.h"
#include "rtext.h"

namespace {

const fixtures::Bytes& fontBytes() {
    static const fixtures::Bytes b = fixtures::writeNfnt(fixtures::sampleNfnt());
    return b;
}

QZIStream* fontHook(std::int16_t id) {
    if (id != 1)
        return nullptr;
    return new QZIStreamMem(fontBytes().data(), std::int32_t(fontBytes().size()));
}

// 60 KB of words of 1 to 9 letters, one space apart.
std::string sixtyKilobytes() {
    std::string t;
    std::uint32_t seed = 12345;
    while (t.size() < 60 * 1024) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t length = 1 + (seed >> 16) % 9;
        for (std::size_t i = 0; i < length; ++i)
            t += char('a' + (seed >> (i + 8)) % 26);
        t += ' ';
    }
    t.resize(60 * 1024);
    return t;
}

// The font factory's log lines go to a folder of their own.
void logElsewhere() {
    static const bool moved = [] {
        std::string folder =
            (std::filesystem::temp_directory_path() / "brival-bench-XXXXXX").string();
        return ::mkdtemp(folder.data()) && ::chdir(folder.c_str()) == 0;
    }();
    if (!moved)
        std::abort();
}

void wrapIn(benchmark::State& state, std::int32_t width) {
    logElsewhere();
    needHeadlessApp();
    FontFactory::setNFNTURL(fontHook);
    QZTrinketWindow window(QZRect(0, 0, 640, 480), new QZTBackground(), 0, 0);
    window.select();
    QZFont* font = FontFactory::useNFNTFont(1);
    const std::string text = sixtyKilobytes();
    auto box = std::make_unique<RText>(text.c_str(), font, 5, QZRect(0, 0, width, 400), 1, &window);
    FontFactory::doneUsingFont(font);
    for (auto _ : state) {
        box->setWrap(1); // lays the text out again
        benchmark::DoNotOptimize(box->lines().data());
    }
    state.counters["lines"] = double(box->lines().size());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    box.reset();
    FontFactory::setNFNTURL(nullptr);
}

void BM_WrapText600(benchmark::State& state) {
    wrapIn(state, 600);
}
BENCHMARK(BM_WrapText600)->Unit(benchmark::kMicrosecond);

void BM_WrapTextWide(benchmark::State& state) {
    wrapIn(state, 2000000000);
}
BENCHMARK(BM_WrapTextWide)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
