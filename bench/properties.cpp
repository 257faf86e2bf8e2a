// What a script's set and get of a property cost: a number kept in a member of a game class
// (the peg game's "pegMovingZ") and a trinket's position through its accessors ("x"), each
// written and read back once per iteration as a script does it.
#include <benchmark/benchmark.h>

#include <memory>

#include "benchapp.h"
#include "qzao.h"
#include "qzapp.h"
#include "rpeg.h"

namespace {

class Still : public QZTrinket {
public:
    explicit Still(QZTrinketWindow* w) : QZTrinket(w, kQZRedrawBoundingRect) {
        bounds = QZRect(10, 10, 74, 74);
    }
    QZScriptableObject* duplicate() override { return nullptr; }
    void draw() override {}
};

void setAndGet(benchmark::State& state, QZScriptableObject& object, const char* name) {
    const char* values[] = {"12", "-345", "6789"};
    std::size_t i = 0;
    for (auto _ : state) {
        object.setProperty(name, values[i]);
        benchmark::DoNotOptimize(object.getProperty(name));
        i = (i + 1) % 3;
    }
}

void BM_SetGetMemberNumber(benchmark::State& state) {
    RPegGame game(100);
    game.registerInterface();
    setAndGet(state, game, "pegMovingZ");
}
BENCHMARK(BM_SetGetMemberNumber);

void BM_SetGetTrinketX(benchmark::State& state) {
    needHeadlessApp();
    auto window = std::make_unique<QZTrinketWindow>(QZRect(0, 0, 640, 480), nullptr, 0, 0);
    {
        Still trinket(window.get());
        trinket.registerInterface();
        setAndGet(state, trinket, "x");
    }
    window.reset();
}
BENCHMARK(BM_SetGetTrinketX);

} // namespace

BENCHMARK_MAIN();
