// Draws the sample game's pictures: its palette ("RRGB") and its animations ("ASEQ") of
// backgrounds, a figure, buttons and boxes, framed panels, boards, pentomino pieces, the
// backpack and cursors, from a few shapes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "aseqfix.h"
#include "pentofix.h"
#include "wavefix.h"

using namespace fixtures;

namespace {

const char kHelp[] = "usage: makeart palette OUT\n"
                     "       makeart background title|meadow|exit OUT\n"
                     "       makeart panel X Y WIDTH HEIGHT HUE OUT\n"
                     "       makeart figure X Y OUT\n"
                     "       makeart button X Y HUE OUT\n"
                     "       makeart cursor arrow|hand OUT\n"
                     "       makeart tile X Y WIDTH HEIGHT HUE FRAMES OUT\n"
                     "       makeart grid X Y COLUMNS ROWS CELL HUE OUT\n"
                     "       makeart pento PIECE CELL HUE X Y OUT\n"
                     "       makeart backpack OUT\n"
                     "Draws the sample game's palette and animation resources.\n";

// Palette layout: 0 black, 255 white; six ramps of 39 shades from index 10.
constexpr int kRampStart = 10;
constexpr int kRampLength = 39;
enum Ramp { Sky, Grass, Earth, Red, Gold, Grey };
const int kRampColours[6][3] = {{70, 140, 230}, {60, 170, 60},  {150, 100, 50},
                                {220, 50, 50},  {240, 200, 40}, {200, 200, 200}};

std::uint8_t shade(Ramp ramp, double level) { // level 0 dark .. 1 light
    const int k = static_cast<int>(std::lround(std::clamp(level, 0.0, 1.0) * (kRampLength - 1)));
    return static_cast<std::uint8_t>(kRampStart + ramp * kRampLength + k);
}

Bytes palette() {
    Bytes out;
    auto put = [&](int r, int g, int b) {
        for (int v : {r, g, b}) {
            out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(0);
        }
    };
    for (int i = 0; i < 256; ++i) {
        if (i == 0) {
            put(0, 0, 0);
        } else if (i >= kRampStart && i < kRampStart + 6 * kRampLength) {
            const int ramp = (i - kRampStart) / kRampLength;
            const double level = ((i - kRampStart) % kRampLength) / double(kRampLength - 1);
            const int* c = kRampColours[ramp];
            auto mix = [&](int v) { return static_cast<int>(v * (0.35 + 0.65 * level)); };
            put(mix(c[0]), mix(c[1]), mix(c[2]));
        } else if (i == 255) {
            put(255, 255, 255);
        } else {
            put(i, i, i);
        }
    }
    return out;
}

struct Canvas {
    int w, h;
    std::vector<std::uint8_t> px;
    Canvas(int w, int h, std::uint8_t fill = 0) : w(w), h(h), px(std::size_t(w) * h, fill) {}
    void set(int x, int y, std::uint8_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            px[std::size_t(y) * w + x] = c;
    }
    void rect(int l, int t, int r, int b, std::uint8_t c) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                set(x, y, c);
    }
    void disc(int cx, int cy, int radius, Ramp ramp) {
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x) {
                const double d = std::hypot(x - cx, y - cy) / radius;
                if (d <= 1.0)
                    set(x, y, shade(ramp, 1.0 - 0.6 * d));
            }
    }
    AseqFrame frame(int transparent) const {
        AseqFrame f;
        f.width = static_cast<std::int16_t>(w);
        f.height = static_cast<std::int16_t>(h);
        f.pixels = px;
        f.transparent = transparent;
        return f;
    }
};

Bytes still(const Canvas& c, int x, int y, int transparent) {
    AseqAnimation a;
    setAseqRegistration(a, x, y, 0);
    a.frames.push_back(c.frame(transparent));
    // Frames count from 0; the loop keeps the picture up (an end would hide it).
    a.sequences.push_back({{0, 0, 0, 0}, {0, 0, kAseqLoop, 0}, {0, 0, kAseqEnd, 0}});
    return buildAseq(a);
}

Bytes background(const std::string& kind) {
    Canvas c(640, 480);
    if (kind == "exit") { // a dark sky behind the quit question
        for (int y = 0; y < 480; ++y)
            c.rect(0, y, 640, y + 1, shade(Sky, 0.3 * (1.0 - double(y) / 480)));
        return still(c, 0, 0, -1);
    }
    const bool title = kind == "title";
    const int horizon = title ? 320 : 260;
    for (int y = 0; y < 480; ++y) {
        const bool sky = y < horizon;
        const double level =
            sky ? 1.0 - double(y) / horizon : double(y - horizon) / (480 - horizon);
        c.rect(0, y, 640, y + 1,
               shade(sky ? Sky : (title ? Grass : Earth), sky ? level : 1 - level));
    }
    if (title) {
        c.disc(520, 90, 50, Gold);
        c.rect(120, 120, 520, 180, shade(Red, 0.8)); // the name board
        c.rect(130, 130, 510, 170, shade(Gold, 0.9));
    } else {
        for (int i = 0; i < 7; ++i)
            c.disc(60 + i * 90, horizon + 10, 40, Grass);
        c.rect(0, 420, 640, 480, shade(Grey, 0.4));
    }
    return still(c, 0, 0, -1);
}

Bytes figure(int x, int y) {
    AseqAnimation a;
    setAseqRegistration(a, x, y, 0);
    const int frames = 8;
    std::vector<AseqEntry> seq;
    for (int i = 0; i < frames; ++i) {
        Canvas c(64, 96);
        const int lift = static_cast<int>(std::lround(std::sin(M_PI * i / frames) * 32));
        c.disc(32, 64 - lift, 28, Red);
        a.frames.push_back(c.frame(0));
        seq.push_back({0, 0, static_cast<std::int16_t>(i), 0});
    }
    seq.push_back({0, 0, kAseqLoop, 0});
    seq.push_back({0, 0, kAseqEnd, 0}); // every sequence closes with an end
    a.sequences.push_back(seq);
    return buildAseq(a);
}

Bytes button(int x, int y, int hue) {
    AseqAnimation a;
    setAseqRegistration(a, x, y, 0);
    const Ramp ramp = static_cast<Ramp>(std::clamp(hue, 0, 5));
    const double light[3] = {0.8, 0.45, 0.15}; // normal, pressed, disabled
    std::vector<AseqEntry> seq;
    for (int i = 0; i < 3; ++i) {
        Canvas c(120, 44, shade(Grey, 0.2));
        c.rect(3, 3, 117, 41, shade(i == 2 ? Grey : ramp, light[i]));
        c.rect(40, 18, 80, 26, shade(Grey, i == 1 ? 0.3 : 1.0)); // the arrow's shaft
        for (int k = 0; k < 10; ++k)
            c.rect(80 + k, 12 + k, 81 + k, 32 - k, shade(Grey, i == 1 ? 0.3 : 1.0));
        a.frames.push_back(c.frame(-1));
        seq.push_back({0, 0, static_cast<std::int16_t>(i), 0}); // frame i + 1 shows it
    }
    seq.push_back({0, 0, kAseqLoop, 0});
    seq.push_back({0, 0, kAseqEnd, 0});
    a.sequences.push_back(seq);
    return buildAseq(a);
}

// A framed rectangle of one hue at (x, y).
Bytes panel(int x, int y, int w, int h, int hue) {
    const Ramp ramp = static_cast<Ramp>(std::clamp(hue, 0, 5));
    Canvas c(std::clamp(w, 8, 640), std::clamp(h, 8, 480), shade(Grey, 0.2));
    c.rect(4, 4, c.w - 4, c.h - 4, shade(ramp, 0.85));
    return still(c, x, y, -1);
}

// FRAMES framed boxes of one size at (x, y): up to three are a button's normal, pressed and
// grey disabled frames; more go from dark to light.
Bytes tile(int x, int y, int w, int h, int hue, int frames) {
    const Ramp ramp = static_cast<Ramp>(std::clamp(hue, 0, 5));
    w = std::clamp(w, 2, 640);
    h = std::clamp(h, 2, 480);
    frames = std::clamp(frames, 1, 64);
    AseqAnimation a;
    setAseqRegistration(a, x, y, 0);
    std::vector<AseqEntry> seq;
    for (int i = 0; i < frames; ++i) {
        Canvas c(w, h, shade(Grey, 0.2));
        // Up to three frames are a button's: normal, pressed, disabled; more are a ramp.
        const double button[3] = {0.8, 0.45, 0.6};
        const double level = frames <= 3 ? button[i] : 0.3 + 0.7 * i / (frames - 1);
        const int edge = std::min({3, w / 4, h / 4});
        c.rect(edge, edge, w - edge, h - edge, shade(i == 2 ? Grey : ramp, level));
        a.frames.push_back(c.frame(-1));
        // One entry per frame: a shown frame number picks its entry.
        seq.push_back({0, 0, static_cast<std::int16_t>(i), 0});
    }
    seq.push_back({0, 0, kAseqLoop, 0});
    seq.push_back({0, 0, kAseqEnd, 0});
    a.sequences.push_back(seq);
    return buildAseq(a);
}

// A board of columns x rows square cells with dark lines between them, at (x, y).
Bytes grid(int x, int y, int columns, int rows, int cell, int hue) {
    const Ramp ramp = static_cast<Ramp>(std::clamp(hue, 0, 5));
    cell = std::clamp(cell, 4, 160);
    columns = std::clamp(columns, 1, 640 / cell);
    rows = std::clamp(rows, 1, 480 / cell);
    Canvas c(columns * cell, rows * cell, shade(ramp, 0.2));
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < columns; ++k)
            c.rect(k * cell + 1, r * cell + 1, (k + 1) * cell - 1, (r + 1) * cell - 1,
                   shade(ramp, (r + k) % 2 ? 0.7 : 0.8));
    return still(c, x, y, -1);
}

// The backpack: 180 x 170 with its twelve cells of 36 x 28 from (16, 74) and its red close
// spot at (80, 18) to (100, 48).
Bytes backpack() {
    Canvas c(180, 170, shade(Grey, 0.2));
    c.rect(4, 4, 176, 166, shade(Earth, 0.7));
    for (int s = 0; s < 12; ++s) {
        const int x = 16 + (s % 4) * 36, y = 74 + (s / 4) * 28;
        c.rect(x, y, x + 36, y + 28, shade(Earth, 0.35));
        c.rect(x + 1, y + 1, x + 35, y + 27, shade(Earth, 0.55));
    }
    c.rect(80, 18, 100, 48, shade(Red, 0.8));
    return still(c, 0, 0, -1);
}

Bytes cursor(const std::string& kind) {
    Canvas c(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x <= y && x < 12; ++x) {
            const bool edge = x == 0 || x == y || y == 15;
            if (kind == "hand" && y > 11)
                continue;
            c.set(x, y, edge ? 1 : 255);
        }
    return still(c, 0, 0, 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::fputs(kHelp, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string what = argv[1];
    Bytes out;
    if (what == "palette" && argc == 3)
        out = palette();
    else if (what == "background" && argc == 4)
        out = background(argv[2]);
    else if (what == "figure" && argc == 5)
        out = figure(std::atoi(argv[2]), std::atoi(argv[3]));
    else if (what == "button" && argc == 6)
        out = button(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    else if (what == "panel" && argc == 8)
        out = panel(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                    std::atoi(argv[6]));
    else if (what == "tile" && argc == 9)
        out = tile(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                   std::atoi(argv[6]), std::atoi(argv[7]));
    else if (what == "grid" && argc == 9)
        out = grid(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                   std::atoi(argv[6]), std::atoi(argv[7]));
    else if (what == "pento" && argc == 8) {
        const int piece = std::atoi(argv[2]);
        if (piece < 1 || piece > 12) {
            std::fputs("makeart: a pentomino piece is 1 to 12\n", stderr);
            return 2;
        }
        out = buildAseq(pentominoPieceAseq(
            piece - 1, std::clamp(std::atoi(argv[3]), 1, 64), std::clamp(std::atoi(argv[3]), 1, 64),
            shade(static_cast<Ramp>(std::clamp(std::atoi(argv[4]), 0, 5)), 0.75),
            std::atoi(argv[5]), std::atoi(argv[6])));
    } else if (what == "backpack" && argc == 3)
        out = backpack();
    else if (what == "cursor" && argc == 4)
        out = cursor(argv[2]);
    else {
        std::fputs(kHelp, stderr);
        return 2;
    }
    if (!writeBytes(argv[argc - 1], out)) {
        std::fprintf(stderr, "makeart: cannot write %s\n", argv[argc - 1]);
        return 1;
    }
    return 0;
}
