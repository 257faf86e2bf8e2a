// A brute-force model of regions as pixel sets on a small grid, for checking the region engine.
#pragma once

#include <bitset>
#include <cstddef>
#include <utility>
#include <vector>

#include "win/region.h"

namespace fixtures {

template <int Lo, int Hi> struct PixelGrid {
    static constexpr int kLo = Lo;
    static constexpr int kHi = Hi;
    static constexpr int kSide = Hi - Lo;
    using Pixels = std::bitset<static_cast<std::size_t>(kSide) * kSide>;

    static std::size_t at(int x, int y) {
        return static_cast<std::size_t>((y - kLo) * kSide + (x - kLo));
    }

    static Pixels rect(const win::RECT& r) {
        Pixels p;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                p.set(at(x, y));
            }
        }
        return p;
    }

    // Pixel centres inside the inscribed ellipse, in exact integer arithmetic.
    static Pixels ellipse(const win::RECT& r) {
        Pixels p;
        const long long a = r.right - r.left;
        const long long b = r.bottom - r.top;
        if (a <= 0 || b <= 0) {
            return p;
        }
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const long long dx = 2LL * x + 1 - r.left - r.right;
                const long long dy = 2LL * y + 1 - r.top - r.bottom;
                if (dx * dx * b * b + dy * dy * a * a <= a * a * b * b) {
                    p.set(at(x, y));
                }
            }
        }
        return p;
    }

    // Pixel centres inside the polygon: the crossings of the row through the centres that lie
    // at or left of a centre decide.
    static Pixels polygon(const std::vector<win::POINT>& pts, int mode) {
        Pixels p;
        std::vector<std::pair<double, int>> cross;
        for (int y = kLo; y < kHi; ++y) {
            const double cy = y + 0.5;
            cross.clear();
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const win::POINT& s = pts[i];
                const win::POINT& e = pts[(i + 1) % pts.size()];
                if ((s.y <= cy) != (e.y <= cy)) {
                    cross.emplace_back(s.x + (cy - s.y) * (e.x - s.x) /
                                                 static_cast<double>(e.y - s.y),
                                       e.y > s.y ? 1 : -1);
                }
            }
            for (int x = kLo; x < kHi; ++x) {
                int wind = 0;
                int count = 0;
                for (const auto& [xc, dir] : cross) {
                    if (xc <= x + 0.5) {
                        ++count;
                        wind += dir;
                    }
                }
                if (mode == win::ALTERNATE ? (count & 1) != 0 : wind != 0) {
                    p.set(at(x, y));
                }
            }
        }
        return p;
    }

    // The pixel set of CombineRgn's mode; RGN_COPY gives a.
    static Pixels combine(const Pixels& a, const Pixels& b, int mode) {
        switch (mode) {
        case win::RGN_AND:
            return a & b;
        case win::RGN_OR:
            return a | b;
        case win::RGN_XOR:
            return a ^ b;
        case win::RGN_DIFF:
            return a & ~b;
        default:
            return a;
        }
    }
};

} // namespace fixtures
