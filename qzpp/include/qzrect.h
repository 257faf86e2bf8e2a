// Rectangles and points in pixels.
#pragma once

#include "win/types.h"

#include <cstdint>

class QZRegion;

struct QZPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    QZPoint() = default;
    QZPoint(std::int32_t px, std::int32_t py) : x(px), y(py) {}
};

// Right and bottom are exclusive: the width is right - left. (0, 0, -1, -1) is the empty
// rectangle, which several operations treat specially; a rectangle without area that is not
// exactly that one is not the empty rectangle.
class QZRect {
public:
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;

    static const QZRect emptyRect;

    QZRect() : left(0), top(0), right(-1), bottom(-1) {}
    constexpr QZRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
        : left(l), top(t), right(r), bottom(b) {}
    QZRect(const QZRect& other) = default;
    QZRect& operator=(const QZRect& other) { return assign(other); }

    void set(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    QZRect& assign(const QZRect& other) {
        if (&other != this) {
            set(other.left, other.top, other.right, other.bottom);
        }
        return *this;
    }

    bool equals(const QZRect& other) const {
        return left == other.left && top == other.top && right == other.right &&
               bottom == other.bottom;
    }
    bool isEmptyRect() const { return left == 0 && top == 0 && right == -1 && bottom == -1; }
    bool hasArea() const { return right > left && bottom > top; }
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }

    // Strict on every side: rectangles that only touch do not overlap.
    bool overlaps(const QZRect& other) const {
        return other.right > left && other.left < right && other.bottom > top && other.top < bottom;
    }

    // In place. The empty rectangle stays; with the empty rectangle this becomes it; otherwise
    // the shared pixels, or the empty rectangle when there are none.
    void intersectWith(const QZRect& other);
    QZRect intersection(const QZRect& other) const;
    // The bounding box of both; see the source for the cases without area.
    QZRect unionOf(const QZRect& other) const;
    bool isInside(const QZRect& other) const;

    // True when a pixel of this rectangle lies in the region.
    bool intersectsRegion(const QZRegion& region) const;
    // True when every pixel of this rectangle lies in the region; the empty rectangle is inside
    // every region.
    bool isInsideRegion(const QZRegion& region) const;

    void inset(std::int32_t dx, std::int32_t dy) {
        left += dx;
        top += dy;
        right -= dx;
        bottom -= dy;
    }

    win::RECT toRECT() const { return {left, top, right, bottom}; }
    static QZRect fromRECT(const win::RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
};

inline constexpr QZRect QZRect::emptyRect{0, 0, -1, -1};
