// The trinket window's update: the headline frame (a 640x480 8-bit window with an image
// background and 50 moving 64x64 trinkets: step, dirty redraw, one flush) beside a plain
// memcpy of one frame, the idle update with nothing dirty, and the animation step through its
// control entries.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "aseqfix.h"
#include "benchapp.h"
#include "qzanim.h"
#include "qzao.h"
#include "qzapp.h"
#include "qzcanvas.h"
#include "qzistream.h"
#include "win/headless.h"

namespace {

// A 64x64 picture that moves a few pixels every step and bounces off the edges.
class Sprite : public QZTrinket {
public:
    Sprite(QZTrinketWindow* w, QZMemCanvas* picture, int i, bool moving)
        : QZTrinket(w, kQZRedrawBoundingRect), picture(picture), vx(moving ? 1 + i % 3 : 0),
          vy(moving ? 1 + i % 2 : 0) {
        const int x = (i * 97) % (640 - 64), y = (i * 53) % (480 - 64);
        bounds = QZRect(x, y, x + 64, y + 64);
        setRedrawAll();
    }
    QZScriptableObject* duplicate() override { return nullptr; }
    void step() override {
        int x = bounds.left + vx, y = bounds.top + vy;
        if (x < 0 || x > 640 - 64)
            vx = -vx, x = bounds.left + vx;
        if (y < 0 || y > 480 - 64)
            vy = -vy, y = bounds.top + vy;
        setPosition(x, y);
    }
    void draw() override {
        window->getBackBuffer()->blt(picture, 0, 0, 64, 64, bounds.left, bounds.top, win::SRCCOPY,
                                     nullptr);
    }

private:
    QZMemCanvas* picture;
    int vx, vy;
};

struct Scene {
    std::unique_ptr<QZMemCanvas> picture;
    std::unique_ptr<QZTrinketWindow> window;
    std::vector<std::unique_ptr<Sprite>> sprites;

    Scene(int count, bool moving) {
        needHeadlessApp();
        picture = std::make_unique<QZMemCanvas>(64, 64, 8, 1);
        auto* bg = new AOBackground(640, 480, 8);
        fillPattern(*bg->getCanvas(), 10);
        fillPattern(*picture, 100);
        window = std::make_unique<QZTrinketWindow>(QZRect(0, 0, 640, 480), bg, 0, 0);
        window->select();
        for (int i = 0; i < count; ++i)
            sprites.push_back(std::make_unique<Sprite>(window.get(), picture.get(), i, moving));
        window->update();
        window->update();
    }
    ~Scene() {
        sprites.clear();
        window.reset();
    }
};

void BM_MemcpyFrame(benchmark::State& state) {
    copyFrameReference(state);
}
BENCHMARK(BM_MemcpyFrame);

// One update per iteration: every sprite steps (moves), the dirty area is redrawn and
// flushed to the window.
void BM_HeadlineFrame(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), true);
    for (auto _ : state) {
        scene.window->update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HeadlineFrame)->Arg(50);

// The same scene standing still: every sprite steps, nothing is dirty.
void BM_IdleUpdate(benchmark::State& state) {
    Scene scene(50, false);
    for (auto _ : state) {
        scene.window->update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_IdleUpdate);

// The animation step alone: each step passes a sound entry (no sound service: skipped), another
// command, a special entry or the loop before its next frame, always the same frame in the same
// place, so that nothing is drawn. The window steps its 100 animations once per iteration, the
// clock a 60th of a second further each time.
void BM_StepControlEntries(benchmark::State& state) {
    needHeadlessApp();
    static const fixtures::Bytes bytes = [] {
        fixtures::AseqAnimation a;
        a.framesPerSecond = 60;
        a.frames.push_back(fixtures::aseqSolidFrame(16, 16, 20));
        a.sequences.push_back({fixtures::aseqShow(0),
                               fixtures::aseqCommand(fixtures::kAseqSound, 7),
                               fixtures::aseqShow(0), fixtures::aseqCommand(-7),
                               fixtures::aseqShow(0), fixtures::aseqCommand(fixtures::kAseqSpecial),
                               fixtures::aseqShow(0), fixtures::aseqCommand(fixtures::kAseqLoop),
                               fixtures::aseqCommand(fixtures::kAseqEnd)});
        return fixtures::buildAseq(a);
    }();
    auto* bg = new AOBackground(640, 480, 8);
    QZTrinketWindow window(QZRect(0, 0, 640, 480), bg, 0, 0);
    window.select();
    std::vector<std::unique_ptr<QZAnimation>> animations;
    for (int i = 0; i < 100; ++i)
        animations.push_back(std::make_unique<QZAnimation>(
            new QZIStreamMem(bytes.data(), std::int32_t(bytes.size())), (i * 37) % 600,
            (i * 23) % 440, &window));
    window.update();
    auto& host = static_cast<win::HeadlessHost&>(win::host());
    for (auto _ : state) {
        host.advance(17);
        window.stepTrinkets();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 100);
    animations.clear();
}
BENCHMARK(BM_StepControlEntries);

} // namespace

BENCHMARK_MAIN();
