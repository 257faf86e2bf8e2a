// Rectangles and points: intersection, union, containment.
#include "qzrect.h"

#include "qzregion.h"

#include <algorithm>
#include <cstdint>

// Computes intersections, unions and containment of rectangles, and tests a rectangle against a
// region. The empty rectangle and rectangles without area are handled before any edges are
// compared. This method changes the rectangle in place, whereas intersection() and unionOf()
// return a new one and isInside() builds on the union.
void QZRect::intersectWith(const QZRect& other) {
    if (isEmptyRect()) {
        return;
    }
    if (other.isEmptyRect() || !hasArea() || !other.hasArea()) {
        assign(emptyRect);
        return;
    }
    const std::int32_t l = std::max(left, other.left);
    const std::int32_t t = std::max(top, other.top);
    const std::int32_t r = std::min(right, other.right);
    const std::int32_t b = std::min(bottom, other.bottom);
    // Rectangles that merely touch share nothing: 0 to 10 and 10 to 20 give l = r = 10.
    if (l >= r || t >= b) {
        assign(emptyRect);
        return;
    }
    set(l, t, r, b);
}

QZRect QZRect::intersection(const QZRect& other) const {
    QZRect r(*this);
    r.intersectWith(other);
    return r;
}

QZRect QZRect::unionOf(const QZRect& other) const {
    if (isEmptyRect()) {
        return other;
    }
    if (other.isEmptyRect()) {
        return *this;
    }
    const bool mine = hasArea();
    const bool theirs = other.hasArea();
    if (!mine && !theirs) {
        return {0, 0, 0, 0};
    }
    if (!theirs) {
        return *this;
    }
    if (!mine) {
        return other;
    }
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
}

bool QZRect::isInside(const QZRect& other) const {
    // Equality is asked first because the union of two rectangles without area is {0,0,0,0}, even
    // when they are the same.
    return equals(other) || unionOf(other).equals(other);
}

bool QZRect::intersectsRegion(const QZRegion& region) const {
    // The differences are taken in 64 bits, since they can overflow 32 bits when the edges lie far
    // apart.
    if (std::int64_t{right} - left < 0 || std::int64_t{bottom} - top < 0 ||
        region.getHandle() == nullptr) {
        return false;
    }
    const win::RECT r = toRECT();
    return win::RectInRegion(region.getHandle(), &r) != win::FALSE;
}

bool QZRect::isInsideRegion(const QZRegion& region) const {
    // The empty rectangle counts as inside any region, even one without a handle.
    if (isEmptyRect()) {
        return true;
    }
    const win::Region* area = win::regionOf(region.getHandle());
    if (area == nullptr) {
        return false;
    }
    // This rectangle united with the region equals the region exactly when it adds nothing.
    return win::Region(toRECT()).isSubsetOf(*area);
}
