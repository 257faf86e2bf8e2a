// Script values on a heap of 2,000 variables: a 10-operator arithmetic expression, a
// 3-part compound name, and, as the reference, the linear first-match name search that the
// heap's name index stands in for.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "rvar.h"

namespace {

void fillHeap() {
    YHeap& heap = YHeap::instance();
    heap.clear();
    heap.setUp();
    for (int i = 0; heap.getCount() < 2000; ++i)
        heap.at(heap.findOrAdd("var" + std::to_string(i)))->set(std::to_string(i));
    heap.at(heap.findOrAdd("a"))->set("7");
    heap.at(heap.findOrAdd("b"))->set("3");
    heap.at(heap.findOrAdd("c"))->set("2.5");
    heap.at(heap.findOrAdd("i"))->set("12");
    heap.at(heap.findOrAdd("j"))->set("3");
    heap.at(heap.findOrAdd("board.12.3"))->set("found");
}

void BM_Expression10Operators(benchmark::State& state) {
    fillHeap();
    YHeap& heap = YHeap::instance();
    const char* text = "a+b*c-4/2+(a-b)*3-c\\2+a%b-1";
    const std::int32_t index =
        heap.compileOperand(text, static_cast<std::int32_t>(std::strlen(text)));
    YVariable* v = heap.at(index);
    std::string out;
    for (auto _ : state) {
        v->evaluate(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(out);
}
BENCHMARK(BM_Expression10Operators);

void BM_CompoundName3Parts(benchmark::State& state) {
    fillHeap();
    YHeap& heap = YHeap::instance();
    YVariable* v = heap.at(heap.findOrAdd("board.i.j"));
    std::string out;
    for (auto _ : state) {
        v->resolveText(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(out);
}
BENCHMARK(BM_CompoundName3Parts);

// The reference: one linear first-match search of the 2,000 names, as a compound name's
// look-up would do without the index.
void BM_LinearNameSearchReference(benchmark::State& state) {
    fillHeap();
    YHeap& heap = YHeap::instance();
    const std::string wanted = "board.12.3";
    for (auto _ : state) {
        std::int32_t found = -1;
        for (std::int32_t k = 0; k < heap.getCount(); ++k) {
            if (heap.at(k)->name == wanted) {
                found = k;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LinearNameSearchReference);

} // namespace

BENCHMARK_MAIN();
