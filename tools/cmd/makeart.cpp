// Draws the sample game's pictures from a description: its palette ("RRGB") and its animations
// ("ASEQ") of backgrounds, panels, buttons, map places, level buttons, figures, boards, pieces
// and cursors, lettered with fonts drawn from an installed face (see facefont.h).
//
//   makeart DESCRIPTION OUTDIR     writes every picture the description names into OUTDIR
//
// A description holds one picture after the other. A picture starts with a line at the left
// margin; the indented lines after it draw on it. Blank lines and lines starting with '#' are
// skipped. Numbers are pixels; a picture's drawing is relative to its own top-left corner,
// which stands at (X, Y) on the screen.
//
//   palette FILE                     the palette: 0 black, 255 white, six ramps of 39 shades
//   picture FILE X Y W H [clear]     one still frame; clear: index 0 is transparent
//   button FILE X Y W H HUE          a push button: up, pressed and disabled frames
//   place FILE X Y W H HUE           a map place: visited, here (also pressed), never visited
//   levels FILE W H                  level buttons: 3 outcomes x 4 levels x (normal, pressed,
//                                    chosen, chosen pressed)
//   check FILE W H                   a check box: ticked, empty
//   figure FILE X Y HUE              a Brivalo that hops twice and then stands still
//   trail FILE W H HUE               a trail mark, bright and dimmed
//   piece FILE N CELL HUE X Y        pentomino piece N (1 to 12) in its first orientation
//   cursor FILE arrow|hand
//
// Drawing lines (COLOUR: black, white, ink (the button state's lettering), or a ramp with a
// lightness in percent: sky80, grass40, earth, red, gold, grey; RAMP: a ramp's name; FONT: sans
// or bold followed by the size in pixels, from "DejaVu Sans"; ALIGN: left, center or right of X;
// TEXT: UTF-8 in double quotes, written in Windows-1252, '|' breaking a paragraph's line):
//
//   fill COLOUR                      rect X Y W H COLOUR         border X Y W H COLOUR [T]
//   gradient X Y W H RAMP FROM TO    disc X Y R RAMP             dot X Y R COLOUR
//   ring X Y R T COLOUR              line X1 Y1 X2 Y2 W COLOUR
//   text X Y FONT COLOUR ALIGN TEXT  (Y: the top of the line)
//   para X Y W FONT COLOUR ALIGN TEXT (word-wrapped to W)
//   icon NAME X Y SIZE COLOUR        arrowleft, arrowright, house, check, cross, flag, star,
//                                    sun, leaf, note (centred on X, Y)
//   brivalo X Y SIZE HUE             a Brivalo's face (centred)
//
// Black is the darkest navy: index 0 is transparent in clear pictures, and the indexes 1 to 9
// and 246 to 254 are the system's on a palette display.
//
// Every picture but a figure holds each frame behind a pause point: its animation shows the
// first frame and waits until it is told which frame to show, so nothing blinks.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "aseqfix.h"
#include "facefont.h"
#include "manifest.h"
#include "pentofix.h"
#include "wavefix.h"

using namespace fixtures;

namespace {

const char kUsage[] = "usage: makeart DESCRIPTION OUTDIR\n"
                      "Draws the sample game's palette and pictures that DESCRIPTION names into\n"
                      "OUTDIR (the description's format is in tools/cmd/makeart.cpp).\n";

// Palette layout: 0 black, 255 white; six ramps of 39 shades from index 10; the rest greys.
constexpr int kRampStart = 10;
constexpr int kRampLength = 39;
enum Ramp { Sky, Grass, Earth, Red, Gold, Grey };
const char* const kRampNames[6] = {"sky", "grass", "earth", "red", "gold", "grey"};
const int kRampColours[6][3] = {{70, 140, 230}, {60, 170, 60},  {150, 100, 50},
                                {220, 50, 50},  {240, 200, 40}, {200, 200, 200}};
constexpr std::uint8_t kBlack = kRampStart; // the sky's darkest shade
constexpr std::uint8_t kWhite = 255;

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

// A description's fault, with its line.
struct Fault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Canvas {
    int w, h;
    std::vector<std::uint8_t> px;
    Canvas(int w, int h, std::uint8_t fill = 0) : w(w), h(h), px(std::size_t(w) * h, fill) {}
    void set(int x, int y, std::uint8_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            px[std::size_t(y) * w + x] = c;
    }
    void rect(int l, int t, int r, int b, std::uint8_t c) {
        for (int y = std::max(t, 0); y < std::min(b, h); ++y)
            for (int x = std::max(l, 0); x < std::min(r, w); ++x)
                px[std::size_t(y) * w + x] = c;
    }
    void border(int l, int t, int r, int b, int thick, std::uint8_t c) {
        rect(l, t, r, t + thick, c);
        rect(l, b - thick, r, b, c);
        rect(l, t, l + thick, b, c);
        rect(r - thick, t, r, b, c);
    }
    // Every pixel whose centre the test takes.
    void shape(int l, int t, int r, int b, const std::function<bool(double, double)>& inside,
               std::uint8_t c) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                if (inside(x + 0.5, y + 0.5))
                    set(x, y, c);
    }
    void dot(double cx, double cy, double radius, std::uint8_t c) {
        shape(
            int(cx - radius) - 1, int(cy - radius) - 1, int(cx + radius) + 2, int(cy + radius) + 2,
            [&](double x, double y) { return std::hypot(x - cx, y - cy) <= radius; }, c);
    }
    void disc(double cx, double cy, double radius, Ramp ramp) {
        for (int y = int(cy - radius) - 1; y <= int(cy + radius) + 1; ++y)
            for (int x = int(cx - radius) - 1; x <= int(cx + radius) + 1; ++x) {
                // Lit from the upper left.
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
                const double light =
                    std::hypot(x + 0.5 - (cx - radius / 3), y + 0.5 - (cy - radius / 3)) / radius;
                if (d <= 1.0)
                    set(x, y, shade(ramp, 1.0 - 0.55 * light));
            }
    }
    void line(double x1, double y1, double x2, double y2, double width, std::uint8_t c) {
        const double len = std::hypot(x2 - x1, y2 - y1);
        shape(
            int(std::min(x1, x2) - width) - 1, int(std::min(y1, y2) - width) - 1,
            int(std::max(x1, x2) + width) + 2, int(std::max(y1, y2) + width) + 2,
            [&](double x, double y) {
                const double t =
                    len > 0
                        ? std::clamp(((x - x1) * (x2 - x1) + (y - y1) * (y2 - y1)) / (len * len),
                                     0.0, 1.0)
                        : 0.0;
                return std::hypot(x - (x1 + t * (x2 - x1)), y - (y1 + t * (y2 - y1))) <= width / 2;
            },
            c);
    }
    void polygon(const std::vector<std::pair<double, double>>& pts, std::uint8_t c) {
        double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
        for (const auto& p : pts) {
            l = std::min(l, p.first);
            r = std::max(r, p.first);
            t = std::min(t, p.second);
            b = std::max(b, p.second);
        }
        shape(
            int(l) - 1, int(t) - 1, int(r) + 2, int(b) + 2,
            [&](double x, double y) {
                bool in = false;
                for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                    const auto& a = pts[i];
                    const auto& z = pts[j];
                    if ((a.second > y) != (z.second > y) &&
                        x < (z.first - a.first) * (y - a.second) / (z.second - a.second) + a.first)
                        in = !in;
                }
                return in;
            },
            c);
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

// The description's words: blanks part them, except inside double quotes (kept, with \" for a
// quote inside).
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i == line.size())
            break;
        std::string w;
        if (line[i] == '"') {
            w = "\"";
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size())
                    ++i;
                w += line[i];
            }
            if (i == line.size())
                throw Fault("a text without its closing quote");
            ++i;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                w += line[i++];
        }
        out.push_back(w);
    }
    return out;
}

struct Line {
    std::vector<std::string> words;
    int number = 0;
};

struct Picture {
    Line head;
    std::vector<Line> body;
};

std::vector<Picture> parse(const std::string& text) {
    std::vector<Picture> out;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::size_t first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#')
            continue;
        Line l;
        l.number = number;
        try {
            l.words = words(raw);
        } catch (const Fault& f) {
            throw Fault("line " + std::to_string(number) + ": " + f.what());
        }
        if (first == 0) {
            out.push_back({l, {}});
        } else if (out.empty()) {
            throw Fault("line " + std::to_string(number) + ": drawing before any picture");
        } else {
            out.back().body.push_back(l);
        }
    }
    return out;
}

int number(const std::string& w) {
    char* end = nullptr;
    const long v = std::strtol(w.c_str(), &end, 10);
    if (w.empty() || *end != '\0' || v < -4000 || v > 4000)
        throw Fault("not a number: " + w);
    return static_cast<int>(v);
}

Ramp ramp(const std::string& w) {
    for (int i = 0; i < 6; ++i)
        if (w == kRampNames[i])
            return static_cast<Ramp>(i);
    throw Fault("not a ramp: " + w);
}

// The text of a quoted word, in Windows-1252.
std::string quoted(const std::string& w) {
    if (w.empty() || w[0] != '"')
        throw Fault("a text in double quotes, not " + w);
    std::string out;
    std::size_t bad = 0;
    if (!utf8ToCp1252(std::string_view(w).substr(1), out, bad))
        throw Fault("a character Windows-1252 does not hold in " + w);
    return out;
}

// Fonts by name: sans or bold followed by the size.
class Fonts {
public:
    const NfntFont& get(const std::string& name) {
        auto it = fonts.find(name);
        if (it != fonts.end())
            return it->second;
        const bool bold = name.rfind("bold", 0) == 0;
        if (!bold && name.rfind("sans", 0) != 0)
            throw Fault("not a font: " + name);
        NfntFont f;
        std::string error;
        if (!faceFont(bold ? "DejaVu Sans:bold" : "DejaVu Sans", number(name.substr(4)), f, error))
            throw Fault(error + " (Debian: fonts-dejavu-core)");
        return fonts.emplace(name, std::move(f)).first->second;
    }

private:
    std::map<std::string, NfntFont> fonts;
};

int textWidth(const NfntFont& f, const std::string& text) {
    int w = 0;
    for (char ch : text) {
        auto it = f.glyphs.find(static_cast<unsigned char>(ch));
        if (it != f.glyphs.end())
            w += it->second.advance;
    }
    return w;
}

// One line with the top of its cell at y.
void drawText(Canvas& c, const NfntFont& f, int x, int y, const std::string& text,
              std::uint8_t colour) {
    for (char ch : text) {
        auto it = f.glyphs.find(static_cast<unsigned char>(ch));
        if (it == f.glyphs.end())
            continue;
        const NfntGlyph& g = it->second;
        for (std::size_t r = 0; r < g.rows.size(); ++r)
            for (std::size_t k = 0; k < g.rows[r].size(); ++k)
                if (g.rows[r][k] == '#')
                    c.set(x + f.kernMax + g.offset + int(k), y + int(r), colour);
        x += g.advance;
    }
}

int alignedX(const std::string& align, int x, int width) {
    if (align == "center")
        return x - width / 2;
    if (align == "right")
        return x - width;
    if (align == "left")
        return x;
    throw Fault("not an alignment: " + align);
}

// Breaks a paragraph into lines of at most width pixels ('|' breaks a line).
std::vector<std::string> wrap(const NfntFont& f, const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string para;
    std::istringstream parts(text);
    while (std::getline(parts, para, '|')) {
        std::istringstream in(para);
        std::string word, line;
        while (in >> word) {
            const std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && textWidth(f, longer) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// How a frame of a button is drawn: its lettering's colour and how far its drawing moves.
struct Style {
    std::uint8_t ink = kBlack;
    int shift = 0;
};

std::uint8_t colour(const std::string& w, const Style& s) {
    if (w == "ink")
        return s.ink;
    if (w == "black")
        return kBlack;
    if (w == "white")
        return kWhite;
    for (int i = 0; i < 6; ++i) {
        const std::size_t n = std::strlen(kRampNames[i]);
        if (w.compare(0, n, kRampNames[i]) == 0) {
            const std::string rest = w.substr(n);
            const int percent = rest.empty() ? 80 : number(rest);
            return shade(static_cast<Ramp>(i), percent / 100.0);
        }
    }
    throw Fault("not a colour: " + w);
}

void icon(Canvas& c, const std::string& name, double x, double y, double s, std::uint8_t ink) {
    const double h = s / 2;
    if (name == "arrowright" || name == "arrowleft") {
        const double d = name == "arrowright" ? 1 : -1;
        c.line(x - d * h, y, x, y, s / 4, ink);
        c.polygon(
            {{x + d * h, y}, {x - d * h * 0.05, y - h * 0.75}, {x - d * h * 0.05, y + h * 0.75}},
            ink);
    } else if (name == "house") {
        c.polygon({{x, y - h}, {x + h, y}, {x - h, y}}, ink);
        c.rect(int(x - h * 0.65), int(y), int(x + h * 0.65), int(y + h), ink);
    } else if (name == "check") {
        c.line(x - h * 0.7, y, x - h * 0.15, y + h * 0.55, s / 5, ink);
        c.line(x - h * 0.15, y + h * 0.55, x + h * 0.75, y - h * 0.6, s / 5, ink);
    } else if (name == "cross") {
        c.line(x - h * 0.6, y - h * 0.6, x + h * 0.6, y + h * 0.6, s / 5, ink);
        c.line(x - h * 0.6, y + h * 0.6, x + h * 0.6, y - h * 0.6, s / 5, ink);
    } else if (name == "flag") {
        c.rect(int(x - h * 0.6), int(y - h), int(x - h * 0.6 + std::max(2.0, s / 10)), int(y + h),
               kBlack);
        c.polygon({{x - h * 0.5, y - h}, {x + h, y - h * 0.55}, {x - h * 0.5, y - h * 0.1}}, ink);
    } else if (name == "star") {
        std::vector<std::pair<double, double>> pts;
        for (int k = 0; k < 10; ++k) {
            const double r = k % 2 ? h * 0.45 : h;
            const double a = -M_PI / 2 + k * M_PI / 5;
            pts.push_back({x + r * std::cos(a), y + r * std::sin(a)});
        }
        c.polygon(pts, ink);
    } else if (name == "sun") {
        for (int k = 0; k < 8; ++k) {
            const double a = k * M_PI / 4;
            c.line(x + h * 0.55 * std::cos(a), y + h * 0.55 * std::sin(a), x + h * std::cos(a),
                   y + h * std::sin(a), std::max(2.0, s / 10), shade(Gold, 0.55));
        }
        c.disc(x, y, h * 0.6, Gold);
    } else if (name == "leaf") {
        const double k = std::sqrt(0.5);
        c.shape(
            int(x - h) - 1, int(y - h) - 1, int(x + h) + 2, int(y + h) + 2,
            [&](double px, double py) {
                const double u = ((px - x) + (py - y)) * k / h;
                const double v = ((px - x) - (py - y)) * k / (h * 0.45);
                return u * u + v * v <= 1.0;
            },
            ink);
        c.line(x - h * 0.6, y - h * 0.6, x + h * 0.6, y + h * 0.6, std::max(1.0, s / 16),
               shade(Grass, 0.2));
    } else if (name == "note") {
        c.dot(x - h * 0.3, y + h * 0.55, h * 0.35, ink);
        c.rect(int(x - h * 0.3 + h * 0.2), int(y - h), int(x - h * 0.3 + h * 0.35) + 1,
               int(y + h * 0.55), ink);
        c.polygon({{x - h * 0.3 + h * 0.2, y - h},
                   {x + h * 0.6, y - h * 0.6},
                   {x + h * 0.6, y - h * 0.3},
                   {x - h * 0.3 + h * 0.2, y - h * 0.7}},
                  ink);
    } else {
        throw Fault("not an icon: " + name);
    }
}

// A Brivalo's face, centred on (x, y).
void brivalo(Canvas& c, double x, double y, double size, Ramp body) {
    const double r = size / 2;
    c.dot(x - r * 0.5, y + r * 0.9, r * 0.28, shade(body, 0.3)); // feet
    c.dot(x + r * 0.5, y + r * 0.9, r * 0.28, shade(body, 0.3));
    c.disc(x, y, r, body);
    for (const double side : {-1.0, 1.0}) {
        c.dot(x + side * r * 0.36, y - r * 0.2, r * 0.26, kWhite);
        c.dot(x + side * r * 0.32, y - r * 0.16, r * 0.12, kBlack);
    }
    const double thick = std::max(1.5, r * 0.1); // a smile: the lower part of a ring
    c.shape(
        int(x - r), int(y), int(x + r) + 1, int(y + r) + 1,
        [&](double px, double py) {
            const double d = std::hypot(px - x, py - (y - r * 0.05));
            return py > y + r * 0.25 && d >= r * 0.45 && d <= r * 0.45 + thick;
        },
        kBlack);
}

// Runs the drawing lines of a picture on one frame.
void draw(Canvas& c, const std::vector<Line>& body, const Style& s, Fonts& fonts) {
    for (const Line& line : body) {
        const std::vector<std::string>& w = line.words;
        auto need = [&](std::size_t n) {
            if (w.size() < n + 1)
                throw Fault("line " + std::to_string(line.number) + ": " + w[0] + " takes " +
                            std::to_string(n) + " values");
        };
        auto n = [&](std::size_t i) { return number(w[i]); };
        try {
            const std::string& op = w[0];
            const int dx = s.shift, dy = s.shift;
            if (op == "fill") {
                need(1);
                c.rect(0, 0, c.w, c.h, colour(w[1], s));
            } else if (op == "rect") {
                need(5);
                c.rect(n(1) + dx, n(2) + dy, n(1) + n(3) + dx, n(2) + n(4) + dy, colour(w[5], s));
            } else if (op == "border") {
                need(5);
                c.border(n(1) + dx, n(2) + dy, n(1) + n(3) + dx, n(2) + n(4) + dy,
                         w.size() > 6 ? n(6) : 2, colour(w[5], s));
            } else if (op == "gradient") {
                need(7);
                const Ramp r = ramp(w[5]);
                const int height = std::max(1, n(4) - 1);
                for (int y = 0; y < n(4); ++y)
                    c.rect(n(1) + dx, n(2) + y + dy, n(1) + n(3) + dx, n(2) + y + 1 + dy,
                           shade(r, (n(6) + (n(7) - n(6)) * double(y) / height) / 100.0));
            } else if (op == "disc") {
                need(4);
                c.disc(n(1) + dx, n(2) + dy, n(3), ramp(w[4]));
            } else if (op == "dot") {
                need(4);
                c.dot(n(1) + dx, n(2) + dy, n(3), colour(w[4], s));
            } else if (op == "ring") {
                need(5);
                const double cx = n(1) + dx, cy = n(2) + dy, r = n(3), t = n(4);
                c.shape(
                    int(cx - r) - 1, int(cy - r) - 1, int(cx + r) + 2, int(cy + r) + 2,
                    [&](double x, double y) {
                        const double d = std::hypot(x - cx, y - cy);
                        return d <= r && d > r - t;
                    },
                    colour(w[5], s));
            } else if (op == "line") {
                need(6);
                c.line(n(1) + dx, n(2) + dy, n(3) + dx, n(4) + dy, n(5), colour(w[6], s));
            } else if (op == "text") {
                need(6);
                const NfntFont& f = fonts.get(w[3]);
                const std::string t = quoted(w[6]);
                drawText(c, f, alignedX(w[5], n(1), textWidth(f, t)) + dx, n(2) + dy, t,
                         colour(w[4], s));
            } else if (op == "para") {
                need(7);
                const NfntFont& f = fonts.get(w[4]);
                const int step = f.ascent + f.descent + f.leading;
                int y = n(2);
                const int at = w[6] == "center" ? n(1) + n(3) / 2 : n(1);
                for (const std::string& l : wrap(f, quoted(w[7]), n(3))) {
                    drawText(c, f, alignedX(w[6], at, textWidth(f, l)) + dx, y + dy, l,
                             colour(w[5], s));
                    y += step;
                }
            } else if (op == "icon") {
                need(5);
                icon(c, w[1], n(2) + dx, n(3) + dy, n(4), colour(w[5], s));
            } else if (op == "brivalo") {
                need(4);
                brivalo(c, n(1) + dx, n(2) + dy, n(3), ramp(w[4]));
            } else {
                throw Fault("not a drawing: " + op);
            }
        } catch (const Fault& f) {
            const std::string what = f.what();
            throw Fault(what.rfind("line ", 0) == 0
                            ? what
                            : "line " + std::to_string(line.number) + ": " + what);
        }
    }
}

// Each frame behind a pause point; a loop after the last keeps a stray unpause from hiding it.
void stillFrames(AseqAnimation& a) {
    std::vector<AseqEntry> seq;
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
        seq.push_back(aseqCommand(kAseqPause));
        seq.push_back(aseqShow(static_cast<std::int16_t>(i)));
    }
    seq.push_back(aseqCommand(kAseqPause));
    seq.push_back(aseqCommand(kAseqLoop));
    seq.push_back(aseqCommand(kAseqEnd));
    a.sequences.push_back(seq);
}

Bytes stills(std::vector<Canvas> frames, int x, int y, int transparent) {
    AseqAnimation a;
    setAseqRegistration(a, x, y, 0);
    for (const Canvas& c : frames)
        a.frames.push_back(c.frame(transparent));
    stillFrames(a);
    return buildAseq(a);
}

int size(const std::string& w, int most) {
    const int v = number(w);
    if (v < 1 || v > most)
        throw Fault("a size of 1 to " + std::to_string(most) + ": " + w);
    return v;
}

// A raised face of the hue, or pressed in, or grey.
void face(Canvas& c, Ramp r, int state) {
    c.rect(0, 0, c.w, c.h, shade(Grey, 0.15));
    const Ramp body = state == 2 ? Grey : r;
    const double level = state == 1 ? 0.55 : state == 2 ? 0.6 : 0.78;
    c.rect(2, 2, c.w - 2, c.h - 2, shade(body, level));
    if (state != 1) { // light above, shadow below
        c.rect(2, 2, c.w - 2, 4, shade(body, level + 0.17));
        c.rect(2, c.h - 4, c.w - 2, c.h - 2, shade(body, level - 0.25));
    } else {
        c.rect(2, 2, c.w - 2, 4, shade(body, level - 0.25));
    }
}

std::uint8_t inkOn(Ramp r, int state) {
    if (state == 2)
        return shade(Grey, 0.85);
    return r == Gold || r == Grey ? shade(Earth, 0.0) : kWhite;
}

Bytes button(const Picture& p, Fonts& fonts) {
    const auto& w = p.head.words;
    const int width = size(w[4], 640), height = size(w[5], 480);
    const Ramp r = ramp(w[6]);
    std::vector<Canvas> frames;
    for (int state = 0; state < 3; ++state) {
        Canvas c(width, height);
        face(c, r, state);
        draw(c, p.body, {inkOn(r, state), state == 1 ? 1 : 0}, fonts);
        frames.push_back(c);
    }
    return stills(frames, number(w[2]), number(w[3]), -1);
}

// A map place: 1 visited, 2 here (and pressed), 3 never visited.
Bytes place(const Picture& p, Fonts& fonts) {
    const auto& w = p.head.words;
    const int width = size(w[4], 640), height = size(w[5], 480);
    const Ramp r = ramp(w[6]);
    std::vector<Canvas> frames;
    for (int state = 0; state < 3; ++state) {
        Canvas c(width, height, shade(Grey, 0.1));
        const Ramp body = state == 1 ? Gold : state == 2 ? Grey : r;
        c.rect(3, 3, width - 3, height - 3, shade(body, state == 2 ? 0.55 : 0.8));
        c.rect(3, 3, width - 3, 6, shade(body, state == 2 ? 0.7 : 0.97));
        if (state == 1)
            c.border(0, 0, width, height, 3, shade(Red, 0.45));
        draw(c, p.body,
             {state == 1   ? shade(Earth, 0.0)
              : state == 2 ? shade(Grey, 0.9)
                           : kWhite},
             fonts);
        frames.push_back(c);
    }
    return stills(frames, number(w[2]), number(w[3]), -1);
}

// Level buttons: frame 16 c + 4 (level - 1) + k + 1, k 0 normal, 1 pressed, 2 chosen, 3 chosen
// and pressed; c the outcome of automatic levelling (0 none, 1 went up, 2 went back).
Bytes levels(const Picture& p, Fonts& fonts) {
    const auto& w = p.head.words;
    const int width = size(w[2], 64), height = size(w[3], 64);
    const NfntFont& f = fonts.get("bold" + std::to_string(std::max(8, height - 3)));
    const Ramp outcome[3] = {Sky, Grass, Red};
    std::vector<Canvas> frames;
    for (int c = 0; c < 3; ++c)
        for (int level = 1; level <= 4; ++level)
            for (int k = 0; k < 4; ++k) {
                const bool chosen = k >= 2, pressed = k % 2 == 1;
                Canvas cv(width, height, shade(outcome[c], 0.25));
                const std::uint8_t body = chosen ? shade(Gold, pressed ? 0.7 : 0.95)
                                                 : shade(outcome[c], pressed ? 0.7 : 0.92);
                cv.rect(1, 1, width - 1, height - 1, body);
                if (chosen)
                    cv.border(0, 0, width, height, 2, kBlack);
                const std::string digit(1, char('0' + level));
                drawText(cv, f, (width - textWidth(f, digit)) / 2 + (pressed ? 1 : 0),
                         (height - f.ascent - f.descent) / 2 + (pressed ? 1 : 0), digit,
                         chosen ? kBlack : shade(outcome[c], 0.15));
                frames.push_back(cv);
            }
    return stills(frames, 0, 0, -1);
}

Bytes check(const Picture& p) {
    const auto& w = p.head.words;
    const int width = size(w[2], 64), height = size(w[3], 64);
    std::vector<Canvas> frames;
    for (int ticked = 1; ticked >= 0; --ticked) {
        Canvas c(width, height, shade(Earth, 0.1));
        c.rect(1, 1, width - 1, height - 1, kWhite);
        if (ticked)
            icon(c, "check", width / 2.0, height / 2.0, std::min(width, height) - 2,
                 shade(Grass, 0.35));
        frames.push_back(c);
    }
    return stills(frames, 0, 0, -1);
}

// A Brivalo that hops twice at ten frames a second and then stands, paused, on its first frame.
Bytes figure(const Picture& p) {
    const auto& w = p.head.words;
    AseqAnimation a;
    setAseqRegistration(a, number(w[2]), number(w[3]), 0);
    const Ramp body = ramp(w[4]);
    constexpr int kFrames = 8;
    for (int i = 0; i < kFrames; ++i) {
        Canvas c(64, 96);
        const double lift = std::sin(M_PI * i / kFrames) * 30;
        brivalo(c, 32, 62 - lift, 52, body);
        a.frames.push_back(c.frame(0));
    }
    std::vector<AseqEntry> seq;
    for (int hop = 0; hop < 2; ++hop)
        for (int i = 0; i < kFrames; ++i)
            seq.push_back(aseqShow(static_cast<std::int16_t>(i)));
    seq.push_back(aseqShow(0));
    seq.push_back(aseqCommand(kAseqPause));
    seq.push_back(aseqCommand(kAseqLoop));
    seq.push_back(aseqCommand(kAseqEnd));
    a.sequences.push_back(seq);
    return buildAseq(a);
}

Bytes trail(const Picture& p) {
    const auto& w = p.head.words;
    const int width = size(w[2], 64), height = size(w[3], 64);
    const Ramp r = ramp(w[4]);
    std::vector<Canvas> frames;
    for (double level : {0.85, 0.45}) {
        Canvas c(width, height);
        c.dot(width / 2.0, height / 2.0, std::min(width, height) / 2.0, shade(r, level));
        frames.push_back(c);
    }
    return stills(frames, 0, 0, 0);
}

Bytes piece(const Picture& p) {
    const auto& w = p.head.words;
    const int n = number(w[2]);
    if (n < 1 || n > 12)
        throw Fault("a pentomino piece is 1 to 12");
    const int cell = size(w[3], 64);
    const Ramp r = ramp(w[4]);
    const std::string rows = pentominoFirstRows(n - 1);
    std::vector<std::string> shape;
    std::istringstream in(rows);
    for (std::string row; std::getline(in, row, '/');)
        shape.push_back(row);
    std::size_t columns = 0;
    for (const std::string& row : shape)
        columns = std::max(columns, row.size());
    Canvas c(int(columns) * cell, int(shape.size()) * cell);
    for (std::size_t y = 0; y < shape.size(); ++y)
        for (std::size_t x = 0; x < shape[y].size(); ++x)
            if (shape[y][x] == 'X') {
                const int l = int(x) * cell, t = int(y) * cell;
                c.rect(l, t, l + cell, t + cell, shade(r, 0.4));
                c.rect(l + 2, t + 2, l + cell - 2, t + cell - 2, shade(r, 0.8));
                c.rect(l + 2, t + 2, l + cell - 2, t + 5, shade(r, 0.95));
            }
    return stills({c}, number(w[5]), number(w[6]), 0);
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
    return stills({c}, 0, 0, 0);
}

Bytes make(const Picture& p, Fonts& fonts) {
    const auto& w = p.head.words;
    const std::string& kind = w[0];
    const std::map<std::string, std::size_t> counts = {
        {"palette", 2}, {"picture", 6}, {"button", 7}, {"place", 7}, {"levels", 4},
        {"check", 4},   {"figure", 5},  {"trail", 5},  {"piece", 7}, {"cursor", 3}};
    const auto it = counts.find(kind);
    if (it == counts.end())
        throw Fault("not a kind of picture: " + kind);
    if (w.size() < it->second)
        throw Fault(kind + " takes " + std::to_string(it->second - 1) + " values");
    if (kind == "palette")
        return palette();
    if (kind == "button")
        return button(p, fonts);
    if (kind == "place")
        return place(p, fonts);
    if (kind == "levels")
        return levels(p, fonts);
    if (kind == "check")
        return check(p);
    if (kind == "figure")
        return figure(p);
    if (kind == "trail")
        return trail(p);
    if (kind == "piece")
        return piece(p);
    if (kind == "cursor")
        return cursor(w[2]);
    const bool clear = w.size() > 6 && w[6] == "clear";
    Canvas c(size(w[4], 640), size(w[5], 480));
    draw(c, p.body, {}, fonts);
    return stills({c}, number(w[2]), number(w[3]), clear ? 0 : -1);
}

} // namespace

int main(int argc, char** argv) {
    if (answerHelp(argc, argv, kUsage))
        return 0;
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "makeart: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    Fonts fonts;
    try {
        for (const Picture& p : parse(text)) {
            if (p.head.words.size() < 2)
                throw Fault("line " + std::to_string(p.head.number) + ": a picture needs a file");
            Bytes out;
            try {
                out = make(p, fonts);
            } catch (const Fault& f) {
                const std::string what = f.what();
                throw Fault(what.rfind("line ", 0) == 0
                                ? what
                                : "line " + std::to_string(p.head.number) + ": " + what);
            }
            const std::string path = std::string(argv[2]) + "/" + p.head.words[1];
            if (!writeBytes(path, out)) {
                std::fprintf(stderr, "makeart: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    } catch (const Fault& f) {
        std::fprintf(stderr, "makeart: %s: %s\n", argv[1], f.what());
        return 1;
    }
    return 0;
}
