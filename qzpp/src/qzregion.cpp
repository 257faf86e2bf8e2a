// Regions of pixels over one platform region handle.
#include "qzregion.h"

#include <vector>

// Holds an area of pixels in one platform region handle that the object owns, where a null handle
// means no area. The setters replace the area, the combining methods change it in place through
// combineWith(), and unionOf() and the like work on a copy. Moving deletes the old handle, takes
// the other's and leaves the other null, so that a handle has one owner. Moving onto itself must
// do nothing, or clear() would delete the handle being kept.
QZRegion& QZRegion::operator=(QZRegion&& other) noexcept {
    if (&other != this) {
        clear();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

// Copies the area and not the handle, so the two regions can be changed and deleted separately.
QZRegion& QZRegion::assign(const QZRegion& other) {
    if (&other == this) {
        return *this;
    }
    if (other.handle_ == nullptr) {
        clear();
        return *this;
    }
    if (handle_ == nullptr) {
        // CombineRgn writes into an existing region, so an empty one is made first.
        handle_ = win::CreateRectRgn(0, 0, 0, 0);
    }
    if (win::CombineRgn(handle_, other.handle_, nullptr, win::RGN_COPY) == win::ERROR) {
        clear();
    }
    return *this;
}

// Can be called repeatedly, since the handle is set to null once deleted.
void QZRegion::clear() {
    if (handle_ != nullptr) {
        win::DeleteObject(handle_);
        handle_ = nullptr;
    }
}

void QZRegion::setRect(const QZRect& r) {
    if (handle_ == nullptr) {
        handle_ = win::CreateRectRgn(r.left, r.top, r.right, r.bottom);
    } else {
        win::SetRectRgn(handle_, r.left, r.top, r.right, r.bottom);
    }
}

void QZRegion::setRects(const QZRect* rects, std::size_t count) {
    if (handle_ == nullptr) {
        handle_ = win::CreateRectRgn(0, 0, 0, 0);
        if (handle_ == nullptr) {
            return;
        }
    }
    // Kept per thread between calls, so that its memory is reused; it must be cleared before each
    // use.
    thread_local std::vector<win::RECT> list;
    list.clear();
    // Null rects or a count of 0 leave the list empty, which gives a region that has a handle but
    // covers nothing.
    for (std::size_t i = 0; rects != nullptr && i < count; ++i) {
        list.push_back({rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
    }
    handle_->region.setUnion(list);
}

void QZRegion::setShape(std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom, std::int32_t elliptic) {
    // Only the rectangle can reuse the present handle; an ellipse always gets a new one.
    if (elliptic == 0) {
        setRect({left, top, right, bottom});
        return;
    }
    clear();
    handle_ = win::CreateEllipticRgn(left, top, right, bottom);
}

void QZRegion::setEllipse(const QZPoint& centre, std::int32_t width, std::int32_t height) {
    clear();
    const std::int32_t left = centre.x - width / 2;
    const std::int32_t top = centre.y - height / 2;
    // Right and bottom are counted from left and top, so an odd size is kept: centre 10 and width
    // 5 run from 8 to 13.
    handle_ = win::CreateEllipticRgn(left, top, left + width, top + height);
}

void QZRegion::setPolygon(const QZPoint* points, std::int32_t count) {
    clear();
    // Without points the region is left with no handle.
    if (points == nullptr || count <= 0) {
        return;
    }
    std::vector<win::POINT> copy(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < copy.size(); ++i) {
        copy[i] = {points[i].x, points[i].y};
    }
    // In ALTERNATE mode, parts that the outline of a self-crossing polygon encloses an even number
    // of times are left out.
    handle_ = win::CreatePolygonRgn(copy.data(), count, win::ALTERNATE);
}

// No handle or a failed query gives the empty rectangle, so r is set in every case.
void QZRegion::getBoundingRect(QZRect& r) const {
    win::RECT box;
    if (handle_ == nullptr || win::GetRgnBox(handle_, &box) == win::ERROR) {
        r.assign(QZRect::emptyRect);
        return;
    }
    r.set(box.left, box.top, box.right, box.bottom);
}

QZRect QZRegion::boundingRect() const {
    QZRect r;
    getBoundingRect(r);
    return r;
}

bool QZRegion::intersects(const QZRegion& other) const {
    if (handle_ != nullptr && handle_ == other.handle_) {
        return true;
    }
    // A region without a handle intersects nothing.
    if (handle_ == nullptr || other.handle_ == nullptr) {
        return false;
    }
    // Asks the areas directly instead of building the intersection.
    return handle_->region.intersects(other.handle_->region);
}

bool QZRegion::isInside(const QZRegion& other) const {
    // No area is inside anything, even inside another region without a handle.
    if (handle_ == nullptr) {
        return true;
    }
    // Comparing the boxes is cheap and settles many cases before the exact test.
    if (!boundingRect().isInside(other.boundingRect())) {
        return false;
    }
    if (other.handle_ == nullptr) {
        return false;
    }
    // This united with the other equals the other exactly when this adds nothing to it.
    return handle_->region.isSubsetOf(other.handle_->region);
}

// Uses this handle as both source and target, so the callers make sure beforehand that both
// handles exist. An empty result is turned into a null handle unless keepEmpty is set.
void QZRegion::combineWith(const QZRegion& other, int mode, bool keepEmpty) {
    const int kind = win::CombineRgn(handle_, handle_, other.handle_, mode);
    if (kind == win::ERROR || (kind == win::NULLREGION && !keepEmpty)) {
        clear();
    }
}

void QZRegion::unite(const QZRegion& other) {
    if (handle_ == nullptr) {
        // A union with no area is the other region, which is copied so that the handles stay
        // separate.
        assign(other);
    } else if (other.handle_ != nullptr) {
        combineWith(other, win::RGN_OR, true);
    }
}

void QZRegion::subtract(const QZRegion& other) {
    // If either handle is missing there is nothing to take away, and this region stays as it is.
    if (handle_ != nullptr && other.handle_ != nullptr) {
        combineWith(other, win::RGN_DIFF, false);
    }
}

void QZRegion::intersect(const QZRegion& other) {
    if (handle_ == nullptr) {
        return;
    }
    // An intersection with no area is no area, so the handle is dropped.
    if (other.handle_ == nullptr) {
        clear();
        return;
    }
    combineWith(other, win::RGN_AND, false);
}

void QZRegion::exclusiveOr(const QZRegion& other) {
    if (handle_ == nullptr) {
        assign(other);
    } else if (other.handle_ != nullptr) {
        // Combining two equal areas leaves nothing, and this region then ends with a null handle.
        combineWith(other, win::RGN_XOR, false);
    }
}

QZRegion QZRegion::unionOf(const QZRegion& other) const {
    // The copy is what changes; this region and the other keep their areas.
    QZRegion r(*this);
    r.unite(other);
    return r;
}

QZRegion QZRegion::difference(const QZRegion& other) const {
    QZRegion r(*this);
    r.subtract(other);
    return r;
}

QZRegion QZRegion::intersection(const QZRegion& other) const {
    QZRegion r(*this);
    r.intersect(other);
    return r;
}

QZRegion QZRegion::exclusiveOrOf(const QZRegion& other) const {
    QZRegion r(*this);
    r.exclusiveOr(other);
    return r;
}
