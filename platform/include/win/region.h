// Regions: areas of pixels held as y-x banded rectangles, and the GDI region calls over them.
//
// A region is a list of rectangles sorted by top, then left. Rectangles with the same top share
// the same bottom and form a band; bands do not overlap, the spans of a band are disjoint and do
// not touch, and two bands that touch vertically never have equal spans (they are merged). With
// these rules every set of pixels has exactly one representation, so equality is a comparison of
// the lists. A region of one rectangle keeps it inline and allocates nothing.
//
// Pixel coverage of the shapes: a pixel (x, y) belongs to an ellipse or a polygon when its centre
// (x + 0.5, y + 0.5) lies inside the shape; a centre exactly on the shape's left or top edge is
// inside, one on its right or bottom edge is outside.
#pragma once

#include "win/gdiobj.h"
#include "win/types.h"

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace win {

// An allocator that leaves the new places of a growing list unset (a list is grown only to be
// written over), where std::allocator would clear each one first.
template <class T> struct UnsetAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = UnsetAllocator<U>; };
    UnsetAllocator() = default;
    template <class U> UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A region's rectangle list.
using RectList = std::vector<RECT, UnsetAllocator<RECT>>;

// Combination modes of CombineRgn.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// Polygon fill modes.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

inline constexpr DWORD RDH_RECTANGLES = 1;

class Region {
public:
    // Shapes are refused (made empty, answering false) beyond this distance from the origin.
    static constexpr LONG kMaxCoord = 1 << 27;

    Region() = default;
    Region(LONG left, LONG top, LONG right, LONG bottom) { setRect(left, top, right, bottom); }
    explicit Region(const RECT& r) { setRect(r.left, r.top, r.right, r.bottom); }
    // Copies move the rectangle list with CopyMemory: a region of some hundred rectangles is
    // kilobytes, where the C library's copy can be many times slower.
    Region(const Region& other) : box_(other.box_) {
        copyList(other.many_.data(), other.many_.size());
    }
    Region& operator=(const Region& other) {
        if (&other != this) {
            box_ = other.box_;
            copyList(other.many_.data(), other.many_.size());
        }
        return *this;
    }
    // A moved-from region is empty.
    Region(Region&& other) noexcept : box_(other.box_), many_(std::move(other.many_)) {
        other.setEmpty();
    }
    Region& operator=(Region&& other) noexcept {
        if (&other != this) {
            box_ = other.box_;
            many_.swap(other.many_);
            other.setEmpty();
        }
        return *this;
    }

    // A rectangle with no area (right <= left or bottom <= top) makes the empty region.
    void setRect(LONG left, LONG top, LONG right, LONG bottom);
    void setEmpty();
    // The ellipse inscribed in the box; false (and empty) when the box is out of range.
    bool setEllipse(LONG left, LONG top, LONG right, LONG bottom);
    // The polygon through the points, closed; mode ALTERNATE or WINDING. False (and empty) for a
    // bad mode, a null point list with a count, or points out of range.
    bool setPolygon(const POINT* points, std::size_t count, int mode);

    bool empty() const { return box_.left >= box_.right; }
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int kind() const;
    // The bounding box; (0, 0, 0, 0) for the empty region.
    const RECT& bounds() const { return box_; }
    std::size_t rectCount() const;
    // The rectangles in band order, without copying.
    std::span<const RECT> rects() const;

    bool contains(LONG x, LONG y) const;
    // True when any pixel of the rectangle is in the region.
    bool intersects(const RECT& r) const;
    bool intersects(const Region& other) const;
    // True when every pixel of this region is in the other.
    bool isSubsetOf(const Region& other) const;
    bool operator==(const Region& other) const;

    // Moves the region; false (and unchanged) when a coordinate would leave the LONG range.
    bool offset(LONG dx, LONG dy);

    // this := a op b, for RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF (b ignored by RGN_COPY). Either
    // operand may be this region. False for an unknown mode (this unchanged).
    bool combine(const Region& a, const Region& b, int mode);
    Region& unite(const Region& other) {
        combine(*this, other, RGN_OR);
        return *this;
    }
    Region& unite(const RECT& r) { return unite(Region(r)); }
    Region& subtract(const Region& other) {
        combine(*this, other, RGN_DIFF);
        return *this;
    }
    Region& subtract(const RECT& r) { return subtract(Region(r)); }
    Region& intersect(const Region& other) {
        combine(*this, other, RGN_AND);
        return *this;
    }
    Region& intersect(const RECT& r) { return intersect(Region(r)); }
    Region& exclusiveOr(const Region& other) {
        combine(*this, other, RGN_XOR);
        return *this;
    }

    // The union of the rectangles, in any order (those without area add nothing), built in one
    // sweep instead of one merge per rectangle.
    void setUnion(std::span<const RECT> list);

    // Checks the banding rules and the bounding box; for tests.
    bool isValid() const;

    // Replaces the region by a banded rectangle list (which must follow the rules above).
    void assignBanded(std::span<const RECT> rects);

private:
    void setBoxFromList();
    // many_ := the n rectangles at list.
    void copyList(const RECT* list, std::size_t n);

    RECT box_{0, 0, 0, 0};
    // The rectangles when there are two or more; empty otherwise (box_ is the one rectangle).
    RectList many_;
};

struct RegionObject : GdiObject {
    RegionObject() : GdiObject(OBJ_REGION) {}
    Region region;
};

struct RGNDATAHEADER {
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
};

struct RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];
};
using LPRGNDATA = RGNDATA*;

// The rectangles that follow a region data header.
inline const RECT* rgnDataRects(const RGNDATA* data) {
    return reinterpret_cast<const RECT*>(data->Buffer);
}

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
// Null for fewer than two points, a bad fill mode or coordinates out of range.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
// dest := src1 op src2 (src2 unused by RGN_COPY); answers the kind of dest, or ERROR.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
BOOL EqualRgn(HRGN a, HRGN b);
int GetRgnBox(HRGN rgn, LPRECT box);
BOOL RectInRegion(HRGN rgn, const RECT* rect);
BOOL PtInRegion(HRGN rgn, int x, int y);
int OffsetRgn(HRGN rgn, int dx, int dy);
// With a null buffer, or a size too small for the data, answers the size needed and writes
// nothing; otherwise writes the header and the rectangles and answers the size given. 0 for a
// bad handle.
DWORD GetRegionData(HRGN rgn, DWORD size, LPRGNDATA data);

// The region behind a live region handle, or null.
Region* regionOf(HRGN rgn);

} // namespace win
