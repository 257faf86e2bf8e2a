// QZList on 1,000 items: sorted and unsorted insertion, removal, apply and find.
#include "qzlist.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Measures the list operations on the same 1000 tasks, which live in a vector while the list is
// given only their addresses, so the vector must neither grow nor go away while a list is in use.
// The insertion and removal benchmarks build a list inside the timed loop; the apply and find ones
// mostly fill it once beforehand and time the walk alone. Rates count 1000 items per iteration,
// whatever is done to an item.
struct Task {
    std::uint32_t priority = 0;
    std::int32_t runs = 0;
    std::int32_t run() {
        ++runs;
        return 0;
    }
};

// Ties count as in order: priorities 5 and 5 give 1, 6 and 5 give 0.
std::int32_t byPriority(Task* existing, Task* item) {
    return existing->priority <= item->priority;
}

constexpr int kItems = 1000;

std::vector<Task> makeTasks() {
    std::vector<Task> tasks(kItems);
    std::uint32_t seed = 1;
    for (Task& t : tasks) {
        // The fixed seed gives the same priorities in every run, and the unsigned arithmetic wraps
        // by definition. The first seed becomes 22695478, whose upper half is 346, and its low six
        // bits give priority 26. Values stay within 0 to 63, so many of the 1000 tasks share one.
        seed = seed * 22695477u + 1u;
        t.priority = (seed >> 16) & 0x3F;
    }
    return tasks;
}

void BM_AddUnsorted(benchmark::State& state) {
    std::vector<Task> tasks = makeTasks();
    for (auto _ : state) {
        // A new list per iteration starts empty; its destruction at the end of the body is timed
        // too.
        QZList<Task> list;
        for (Task& t : tasks)
            list.add(&t);
        benchmark::DoNotOptimize(list.getCount());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_AddUnsorted);

void BM_AddSorted(benchmark::State& state) {
    std::vector<Task> tasks = makeTasks();
    for (auto _ : state) {
        QZList<Task> list;
        // Set before the first add, so that every insertion is made with the comparison in place.
        list.compare = byPriority;
        for (Task& t : tasks)
            list.add(&t);
        benchmark::DoNotOptimize(list.getCount());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_AddSorted);

// Removal by item, each from the head of the rest (the cheapest walk).
void BM_AddRemoveFromHead(benchmark::State& state) {
    std::vector<Task> tasks = makeTasks();
    for (auto _ : state) {
        QZList<Task> list;
        for (Task& t : tasks)
            list.add(&t);
        for (Task& t : tasks)
            list.remove(&t);
        benchmark::DoNotOptimize(list.getCount());
    }
    // An item here stands for one add and one remove together.
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_AddRemoveFromHead);

// Removal by item from the tail end: each remove walks the whole list.
void BM_RemoveFromTail(benchmark::State& state) {
    std::vector<Task> tasks = makeTasks();
    for (auto _ : state) {
        QZList<Task> list;
        for (Task& t : tasks)
            list.add(&t);
        for (auto it = tasks.rbegin(); it != tasks.rend(); ++it)
            list.remove(&*it);
        benchmark::DoNotOptimize(list.getCount());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_RemoveFromTail);

void BM_ApplyMember(benchmark::State& state) {
    std::vector<Task> tasks = makeTasks();
    QZList<Task> list;
    for (Task& t : tasks)
        list.add(&t);
    for (auto _ : state) {
        list.apply(&Task::run);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ApplyMember);

std::int32_t runTask(Task* t) {
    return t->run();
}

void BM_ApplyFunction(benchmark::State& state) {
    std::vector<Task> tasks = makeTasks();
    QZList<Task> list;
    for (Task& t : tasks)
        list.add(&t);
    for (auto _ : state) {
        list.apply(runTask);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ApplyFunction);

// Apply whose callable removes its own item: the cursor moves on to the next one.
QZList<Task>* gWalked = nullptr;
// Works on the list in gWalked, which has to be the one being applied.
std::int32_t removeSelf(Task* t) {
    gWalked->remove(t);
    return 0;
}

void BM_AddApplyRemoveEach(benchmark::State& state) {
    std::vector<Task> tasks = makeTasks();
    QZList<Task> list;
    gWalked = &list;
    for (auto _ : state) {
        for (Task& t : tasks)
            list.add(&t);
        // Leaves the list empty, so the next iteration can add the same tasks again without
        // putting them in twice.
        list.apply(removeSelf);
        benchmark::DoNotOptimize(list.getCount());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_AddApplyRemoveEach);

std::int32_t hasPriority(Task* t, std::intptr_t p) {
    return t->priority == p;
}

void BM_FindMissing(benchmark::State& state) {
    std::vector<Task> tasks = makeTasks();
    QZList<Task> list;
    for (Task& t : tasks)
        list.add(&t);
    // Priorities end at 63, so 1000 matches nothing and the search has to look at all the items.
    for (auto _ : state)
        benchmark::DoNotOptimize(list.find(hasPriority, 1000));
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_FindMissing);

} // namespace

BENCHMARK_MAIN();
