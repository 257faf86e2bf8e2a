// Areas of pixels over one platform region handle.
#pragma once

#include "qzrect.h"
#include "win/region.h"

#include <cstddef>
#include <cstdint>

// A null handle is the empty region in every operation; a non-null handle may also hold an
// empty area. The region owns its handle; copies copy the area into a handle of their own.
class QZRegion {
public:
    QZRegion() = default;
    explicit QZRegion(const QZRect& r) { setRect(r); }
    QZRegion(const QZRegion& other) { assign(other); }
    QZRegion(QZRegion&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    QZRegion& operator=(const QZRegion& other) { return assign(other); }
    QZRegion& operator=(QZRegion&& other) noexcept;
    ~QZRegion() { clear(); }

    win::HRGN getHandle() const { return handle_; }

    QZRegion& assign(const QZRegion& other);
    void clear();

    void setRect(const QZRect& r);
    // The rectangle, or with elliptic non-zero the ellipse inscribed in it.
    void setShape(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                  std::int32_t elliptic);
    // The union of the rectangles, built at once (rectangles without area add nothing).
    void setRects(const QZRect* rects, std::size_t count);
    // The ellipse in the width x height box around the centre (halves truncated toward zero).
    void setEllipse(const QZPoint& centre, std::int32_t width, std::int32_t height);
    // The polygon through the points, alternate fill.
    void setPolygon(const QZPoint* points, std::int32_t count);

    // The bounding box; the empty rectangle for a null handle.
    void getBoundingRect(QZRect& r) const;
    QZRect boundingRect() const;

    bool intersects(const QZRegion& other) const;
    bool isInside(const QZRegion& other) const;

    // In place; the other region is never changed.
    void unite(const QZRegion& other);
    void subtract(const QZRegion& other);
    void intersect(const QZRegion& other);
    void exclusiveOr(const QZRegion& other);

    // By value; both operands unchanged.
    QZRegion unionOf(const QZRegion& other) const;
    QZRegion difference(const QZRegion& other) const;
    QZRegion intersection(const QZRegion& other) const;
    QZRegion exclusiveOrOf(const QZRegion& other) const;

private:
    // Combines the other into this handle (both non-null); an empty or failed result clears
    // this region unless keepEmpty.
    void combineWith(const QZRegion& other, int mode, bool keepEmpty);

    win::HRGN handle_ = nullptr;
};
