// Animation frames: decoding a 64x64 frame (a character-like picture: a transparent margin,
// runs and literals) into a 640x480 8-bit canvas, unclipped and clipped, without and with the
// row and span tables of a checked resource, against the plain transparent-key copy of the
// same picture already expanded to a bitmap; and the trinket
// window's headline frame (640x480, image background, 50 moving 64x64 pictures: step, dirty
// redraw, one flush) with 50 real animations beside the same frame with 50 bitmap copies.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "aseqfix.h"
#include "benchapp.h"
#include "qzanim.h"
#include "qzaodraw.h"
#include "qzapp.h"
#include "qzaseq.h"
#include "qzcanvas.h"
#include "qzistream.h"
#include "win/headless.h"

namespace {

// A disc of a few colours with literal noise inside, transparent around it.
std::vector<std::uint8_t> picture() {
    std::mt19937 rng(1);
    std::vector<std::uint8_t> px(64 * 64, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int dx = x - 32, dy = y - 32;
            if (dx * dx + dy * dy < 30 * 30)
                px[y * 64 + x] = rng() % 4 ? std::uint8_t(10 + (x / 8 + y / 8) % 3)
                                           : std::uint8_t(rng() % 256 | 1);
        }
    return px;
}

const fixtures::Bytes& frame() {
    static const fixtures::Bytes bytes = [] {
        fixtures::AseqFrame f = fixtures::aseqFrame(64, 64, picture(), 0);
        fixtures::Bytes b = {0, 0, 64, 0, 64, 0};
        const fixtures::Bytes codes = fixtures::encodeAseqFrame(f);
        b.insert(b.end(), codes.begin(), codes.end());
        return b;
    }();
    return bytes;
}

void BM_CopyExpanded64(benchmark::State& state) {
    const std::vector<std::uint8_t> src = picture();
    std::vector<std::uint8_t> screen(640 * 480, 5);
    for (auto _ : state) {
        for (int y = 0; y < 64; ++y) {
            const std::uint8_t* s = &src[y * 64];
            std::uint8_t* d = &screen[(100 + y) * 640 + 200];
            for (int x = 0; x < 64; ++x)
                if (s[x])
                    d[x] = s[x];
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyExpanded64);

void BM_DecodeFrame64(benchmark::State& state) {
    needHeadlessApp();
    QZMemCanvas canvas(640, 480, 8, 0);
    const std::uint8_t* f = frame().data();
    const auto dir = static_cast<std::uint8_t>(state.range(0));
    for (auto _ : state) {
        aoDecodeFrame(200, 100, f, &canvas, dir, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeFrame64)->Arg(0)->Arg(1)->Arg(4);

void BM_DecodeFrame64Clipped(benchmark::State& state) {
    needHeadlessApp();
    QZMemCanvas canvas(640, 480, 8, 0);
    const std::uint8_t* f = frame().data();
    // Half the frame lies outside the clip, cut through its runs and literals.
    const QZRect clip(232, 100, 640, 148);
    for (auto _ : state) {
        aoDecodeFrameClipped(200, 100, f, &canvas, clip, 0, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeFrame64Clipped);

// The same frame from a checked resource, with its row and span tables: direction 0 goes
// straight into the canvas, direction 1 (mirrored) through the scratch row.
void BM_DecodeFrame64Rows(benchmark::State& state) {
    needHeadlessApp();
    QZMemCanvas canvas(640, 480, 8, 0);
    fixtures::AseqAnimation a;
    a.frames.push_back(fixtures::aseqFrame(64, 64, picture(), 0));
    a.sequences.push_back({fixtures::aseqShow(0), fixtures::aseqCommand(fixtures::kAseqEnd)});
    const fixtures::Bytes bytes = fixtures::buildAseq(a);
    const auto res = AOResourceBytes::make(bytes.data(), std::int32_t(bytes.size()));
    const std::uint8_t* f = res->getView().frame(0);
    const std::uint32_t* rows = res->getView().rowsOf(0);
    const auto dir = static_cast<std::uint8_t>(state.range(0));
    for (auto _ : state) {
        aoDecodeFrame(200, 100, f, &canvas, dir, nullptr, rows);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeFrame64Rows)->Arg(0)->Arg(1);

// ---- the headline frame

// Eight frames of the picture; the sequence moves it 2 pixels right per frame and back.
const fixtures::Bytes& movingAnimation() {
    static const fixtures::Bytes bytes = [] {
        fixtures::AseqAnimation a;
        a.framesPerSecond = 60;
        const std::vector<std::uint8_t> px = picture();
        for (int i = 0; i < 8; ++i) {
            std::vector<std::uint8_t> p = px;
            for (auto& v : p)
                if (v)
                    v = static_cast<std::uint8_t>(v + i);
            a.frames.push_back(fixtures::aseqFrame(64, 64, p, 0));
        }
        std::vector<fixtures::AseqEntry> seq;
        for (int i = 0; i < 16; ++i) {
            const int k = i < 8 ? i : 15 - i;
            seq.push_back(fixtures::aseqShow(std::int16_t(k), std::int16_t(2 * k), 0));
        }
        seq.push_back(fixtures::aseqCommand(fixtures::kAseqLoop));
        seq.push_back(fixtures::aseqCommand(fixtures::kAseqEnd));
        a.sequences.push_back(seq);
        return fixtures::buildAseq(a);
    }();
    return bytes;
}

// The reference: a 64x64 bitmap copied at a position that moves 2 pixels a step and back.
class Sprite : public QZTrinket {
public:
    Sprite(QZTrinketWindow* w, QZMemCanvas* pic, int x, int y)
        : QZTrinket(w, kQZRedrawBoundingRect), pic(pic), x0(x) {
        bounds = QZRect(x, y, x + 64, y + 64);
        setRedrawAll();
    }
    QZScriptableObject* duplicate() override { return nullptr; }
    void step() override {
        n = (n + 1) % 16;
        const int k = n < 8 ? n : 15 - n;
        setPosition(x0 + 2 * k, bounds.top);
    }
    void draw() override {
        window->getBackBuffer()->blt(pic, 0, 0, 64, 64, bounds.left, bounds.top,
                                     kQZCanvasTransparentCopy | win::SRCCOPY, nullptr);
    }

private:
    QZMemCanvas* pic;
    int x0;
    int n = 0;
};

struct Scene {
    std::unique_ptr<QZMemCanvas> pic;
    std::unique_ptr<QZTrinketWindow> window;
    std::vector<std::unique_ptr<QZTrinket>> trinkets;

    Scene(int count, bool animations) {
        needHeadlessApp();
        auto* bg = new AOBackground(640, 480, 8);
        fillPattern(*bg->getCanvas(), 10);
        pic = std::make_unique<QZMemCanvas>(64, 64, 8, 1);
        fillPattern(*pic, 100);
        pic->setTransparentColor(QZColor(0));
        window = std::make_unique<QZTrinketWindow>(QZRect(0, 0, 640, 480), bg, 0, 0);
        window->select();
        const fixtures::Bytes& bytes = movingAnimation();
        for (int i = 0; i < count; ++i) {
            const int x = (i * 97) % (640 - 80), y = (i * 53) % (480 - 64);
            if (animations)
                trinkets.push_back(std::make_unique<QZAnimation>(
                    new QZIStreamMem(bytes.data(), std::int32_t(bytes.size())), x, y,
                    window.get()));
            else
                trinkets.push_back(std::make_unique<Sprite>(window.get(), pic.get(), x, y));
        }
        window->update();
    }
    ~Scene() {
        trinkets.clear();
        window.reset();
    }
};

// One update per iteration, the clock a 60th of a second further each time.
void headline(benchmark::State& state, bool animations) {
    Scene scene(static_cast<int>(state.range(0)), animations);
    auto& host = static_cast<win::HeadlessHost&>(win::host());
    for (auto _ : state) {
        host.advance(17);
        scene.window->update();
        benchmark::ClobberMemory();
    }
}

void BM_HeadlineFrameBitmaps(benchmark::State& state) {
    headline(state, false);
}
BENCHMARK(BM_HeadlineFrameBitmaps)->Arg(50);

void BM_HeadlineFrameAnimations(benchmark::State& state) {
    headline(state, true);
}
BENCHMARK(BM_HeadlineFrameAnimations)->Arg(50);

} // namespace

BENCHMARK_MAIN();
