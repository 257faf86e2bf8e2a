// Regions: combinations against a pixel model, banding, sizes and bad arguments.
#include "win/region.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bitset>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "pixelgrid.h"
#include "win/gdi.h"

// Counts heap allocations so that the tests can show where regions allocate nothing.
namespace {
// Counts for the whole test program, not just for regions, so code between two readings must not
// allocate by itself. Atomic because other threads may allocate as well.
std::atomic<long> gAllocations{0};
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Replaces the global operator. A request for 0 bytes asks malloc for 1, because operator new must
// not answer null while malloc(0) may.
void* operator new(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n == 0 ? 1 : n)) {
        return p;
    }
    throw std::bad_alloc();
}
// The memory came from malloc, so both forms of delete must give it back with free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using win::POINT;
using win::RECT;
using win::Region;

// The pixels of a test grid covering every shape the generators make.
using Grid = fixtures::PixelGrid<-6, 34>;
using Pixels = Grid::Pixels;
// The grid runs from -6 up to but not including 34. The generators stay within -2 to 30 and the
// moves within -4 to 3, so a moved shape still fits: -2 - 4 = -6 and 30 + 3 = 33.
constexpr int kLo = Grid::kLo;
constexpr int kHi = Grid::kHi;
std::size_t at(int x, int y) {
    return Grid::at(x, y);
}

std::string str(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// The box starts inside out, so the first pixel found sets all four edges. Right and bottom are
// exclusive: a single pixel at 3,4 gives (3,4,4,5). An empty set gives all zeros, as an empty
// region's bounds do.
RECT boxOf(const Pixels& p) {
    RECT box{kHi, kHi, kLo, kLo};
    for (int y = kLo; y < kHi; ++y) {
        for (int x = kLo; x < kHi; ++x) {
            if (p.test(at(x, y))) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max<int>(box.right, x + 1),
                       std::max<int>(box.bottom, y + 1)};
            }
        }
    }
    return p.none() ? RECT{0, 0, 0, 0} : box;
}

// A set that fills its bounding box is one rectangle; anything less is complex. An L of 10x10 over
// 20x10 has 300 pixels in a box of 400.
int kindOf(const Pixels& p) {
    if (p.none()) {
        return win::NULLREGION;
    }
    const RECT b = boxOf(p);
    const std::size_t area = static_cast<std::size_t>(b.right - b.left) * (b.bottom - b.top);
    return p.count() == area ? win::SIMPLEREGION : win::COMPLEXREGION;
}

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The first pixel where two sets differ, for failure messages.
std::string firstDifference(const Pixels& got, const Pixels& want) {
    // Goes row by row from the top, so the pixel reported is the topmost and then the leftmost
    // one.
    for (int y = kLo; y < kHi; ++y) {
        for (int x = kLo; x < kHi; ++x) {
            if (got.test(at(x, y)) != want.test(at(x, y))) {
                return "pixel " + std::to_string(x) + "," + std::to_string(y) +
                       (want.test(at(x, y)) ? " missing" : " extra");
            }
        }
    }
    return "none";
}

// Checks a region against the pixel set: membership, banding, rectangle cover, box and kind.
void expectRegion(const Region& r, const Pixels& want, const std::string& what) {
    SCOPED_TRACE(what);
    // An assertion here leaves just this function, and the calling test goes on with its next
    // check.
    ASSERT_TRUE(r.isValid());
    Pixels covered;
    std::size_t area = 0;
    for (const RECT& rc : r.rects()) {
        // Must come before the rectangle is turned into pixels, since the grid has no bits outside
        // its range.
        ASSERT_TRUE(rc.left >= kLo && rc.right <= kHi && rc.top >= kLo && rc.bottom <= kHi)
            << str(rc);
        area += static_cast<std::size_t>(rc.right - rc.left) * (rc.bottom - rc.top);
        covered |= Grid::rect(rc);
    }
    // The areas are summed one by one while the bits are merged, so a pixel covered twice makes
    // the sum larger. Two 2x2 squares sharing one pixel give 8 against 7.
    EXPECT_EQ(area, covered.count()) << "rectangles overlap";
    EXPECT_TRUE(covered == want) << "rectangles: " << firstDifference(covered, want);
    Pixels inside;
    for (int y = kLo; y < kHi; ++y) {
        for (int x = kLo; x < kHi; ++x) {
            // Membership is asked for separately from the rectangle list, because the lookup can
            // be wrong while the list is right.
            if (r.contains(x, y)) {
                inside.set(at(x, y));
            }
        }
    }
    EXPECT_TRUE(inside == want) << "contains: " << firstDifference(inside, want);
    EXPECT_TRUE(sameRect(r.bounds(), boxOf(want))) << str(r.bounds());
    EXPECT_EQ(r.kind(), kindOf(want));
}

// Mixed must stay last: make picks the parts of a mixed shape with rng() % 3, which means the
// first three.
enum class Shape { Rect, Ellipse, Polygon, Mixed };

// One shape in three forms: built directly, as a pixel set, and behind a handle. The handle
// belongs to whoever called make and has to be deleted.
struct Built {
    Region region;
    Pixels pixels;
    win::HRGN handle; // the same shape made through the GDI calls
};

int coord(std::mt19937& rng) {
    return std::uniform_int_distribution<int>(-2, 30)(rng);
}

// Makes the same random shape three ways from a single set of draws. The result depends on how
// many numbers are drawn and in what order, so a change here changes the cases behind every seed.
Built make(Shape s, std::mt19937& rng) {
    Built b{};
    switch (s) {
    case Shape::Rect: {
        // The edges are drawn independently, so left may exceed right and top may exceed bottom.
        // The region, the pixel model and the GDI call have to agree on those as well.
        const RECT r{coord(rng), coord(rng), coord(rng), coord(rng)};
        b.region.setRect(r.left, r.top, r.right, r.bottom);
        b.pixels = Grid::rect(r);
        b.handle = win::CreateRectRgnIndirect(&r);
        break;
    }
    case Shape::Ellipse: {
        const RECT r{coord(rng), coord(rng), coord(rng), coord(rng)};
        EXPECT_TRUE(b.region.setEllipse(r.left, r.top, r.right, r.bottom));
        b.pixels = Grid::ellipse(r);
        b.handle = win::CreateEllipticRgnIndirect(&r);
        break;
    }
    case Shape::Polygon: {
        // Three to eight random corners often cross each other, and there the two fill modes
        // differ.
        std::vector<POINT> pts(std::uniform_int_distribution<std::size_t>(3, 8)(rng));
        for (POINT& p : pts) {
            p = {coord(rng), coord(rng)};
        }
        const int mode = (rng() & 1) != 0 ? win::ALTERNATE : win::WINDING;
        EXPECT_TRUE(b.region.setPolygon(pts.data(), pts.size(), mode));
        b.pixels = Grid::polygon(pts, mode);
        b.handle = win::CreatePolygonRgn(pts.data(), static_cast<int>(pts.size()), mode);
        break;
    }
    case Shape::Mixed: {
        // Never picks Mixed, so the recursion is one level deep.
        Built x = make(static_cast<Shape>(rng() % 3), rng);
        Built y = make(static_cast<Shape>(rng() % 3), rng);
        // Gives 1 to 4, that is AND, OR, XOR and DIFF. RGN_COPY, 5, is left out because it would
        // ignore the second shape.
        const int mode = static_cast<int>(rng() % 4) + 1;
        b.region.combine(x.region, y.region, mode);
        b.pixels = Grid::combine(x.pixels, y.pixels, mode);
        b.handle = x.handle;
        // The first handle is both destination and source and lives on as the result; the second
        // is no longer needed and is deleted here.
        win::CombineRgn(b.handle, x.handle, y.handle, mode);
        win::DeleteObject(y.handle);
        break;
    }
    }
    return b;
}

struct PropertyCase {
    const char* name;
    Shape a;
    Shape b;
    std::uint32_t seed;
    int rounds;
};

class RegionProperty : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(RegionProperty, CombinationsMatchPixelSets) {
    const PropertyCase& c = GetParam();
    std::mt19937 rng(c.seed);
    // Each round deletes the handles it makes, so the number of live objects at the end must equal
    // this one.
    const std::size_t liveBefore = win::gdiLiveCount();
    for (int round = 0; round < c.rounds; ++round) {
        const std::string where = std::string(c.name) + " round " + std::to_string(round);
        Built a = make(c.a, rng);
        Built b = make(c.b, rng);
        ASSERT_NE(a.handle, nullptr);
        ASSERT_NE(b.handle, nullptr);
        expectRegion(a.region, a.pixels, where + " a");
        expectRegion(b.region, b.pixels, where + " b");
        EXPECT_TRUE(*win::regionOf(a.handle) == a.region);
        // Starts empty and serves as the destination for all five modes, so each call must replace
        // what the one before left there.
        win::HRGN out = win::CreateRectRgn(0, 0, 0, 0);
        for (int mode : {win::RGN_AND, win::RGN_OR, win::RGN_XOR, win::RGN_DIFF, win::RGN_COPY}) {
            const std::string what = where + " mode " + std::to_string(mode);
            const Pixels want = Grid::combine(a.pixels, b.pixels, mode);
            Region r;
            ASSERT_TRUE(r.combine(a.region, b.region, mode));
            expectRegion(r, want, what);
            // In place, with either operand as the destination.
            Region left = a.region;
            // The destination is also an operand here, which goes wrong if combine overwrites its
            // input before it has finished reading it. The result must equal that of the fresh
            // region.
            left.combine(left, b.region, mode);
            EXPECT_TRUE(left == r) << what;
            Region right = b.region;
            right.combine(a.region, right, mode);
            EXPECT_TRUE(right == r) << what;
            // Through the GDI calls.
            EXPECT_EQ(win::CombineRgn(out, a.handle, b.handle, mode), kindOf(want)) << what;
            EXPECT_TRUE(*win::regionOf(out) == r) << what;
            // Asked of unequal sets too, so both answers of EqualRgn are tested.
            EXPECT_EQ(win::EqualRgn(out, a.handle) != 0, want == a.pixels) << what;
        }
        // Equal sets have one representation however they were built.
        Region x1, x2, aMinusB, bMinusA;
        // The symmetric difference is built directly and as (a minus b) united with (b minus a).
        // The comparison goes by the stored rectangles, so it fails if two routes cut the same
        // pixels into different bands.
        x1.combine(a.region, b.region, win::RGN_XOR);
        aMinusB.combine(a.region, b.region, win::RGN_DIFF);
        bMinusA.combine(b.region, a.region, win::RGN_DIFF);
        x2.combine(aMinusB, bMinusA, win::RGN_OR);
        EXPECT_TRUE(x1 == x2) << where;
        // Queries against the pixel sets.
        EXPECT_EQ(a.region.intersects(b.region), (a.pixels & b.pixels).any()) << where;
        // A subset leaves nothing of a outside b; an empty a is therefore a subset of anything.
        EXPECT_EQ(a.region.isSubsetOf(b.region), (a.pixels & ~b.pixels).none()) << where;
        for (int i = 0; i < 8; ++i) {
            // The query may be reversed or without area, and the pixel model decides what it
            // should hit.
            const RECT q{coord(rng), coord(rng), coord(rng), coord(rng)};
            EXPECT_EQ(win::RectInRegion(a.handle, &q) != 0, (Grid::rect(q) & a.pixels).any())
                << where << " " << str(q) << " in " << str(a.region.bounds()) << " n "
                << a.region.rectCount();
        }
        const int dx = std::uniform_int_distribution<int>(-4, 3)(rng);
        const int dy = std::uniform_int_distribution<int>(-4, 3)(rng);
        Pixels moved;
        for (int y = kLo; y < kHi; ++y) {
            for (int x = kLo; x < kHi; ++x) {
                if (a.pixels.test(at(x, y))) {
                    // There is no range check here; the ranges of coord and of the move keep each
                    // target inside the grid.
                    moved.set(at(x + dx, y + dy));
                }
            }
        }
        // Moves just the shape behind the handle. From here on a.region still has the old place,
        // and the checks use the moved pixels.
        EXPECT_EQ(win::OffsetRgn(a.handle, dx, dy), kindOf(moved));
        expectRegion(*win::regionOf(a.handle), moved, where + " offset");
        for (int i = 0; i < 16; ++i) {
            // The points are moved along with the shape and reach at most 33, the grid's last
            // column and row.
            const int x = coord(rng) + dx;
            const int y = coord(rng) + dy;
            EXPECT_EQ(win::PtInRegion(a.handle, x, y) != 0, moved.test(at(x, y))) << x << "," << y;
        }
        // The region data list the same rectangles.
        std::vector<char> buf(win::GetRegionData(b.handle, 0, nullptr));
        // The call with no buffer answered the size needed, and this one fills a buffer of exactly
        // that size.
        auto* data = reinterpret_cast<win::RGNDATA*>(buf.data());
        ASSERT_EQ(win::GetRegionData(b.handle, static_cast<win::DWORD>(buf.size()), data),
                  buf.size());
        // Has to hold before the loop, which uses the same index into both lists.
        ASSERT_EQ(data->rdh.nCount, b.region.rectCount());
        for (std::size_t i = 0; i < data->rdh.nCount; ++i) {
            EXPECT_TRUE(sameRect(win::rgnDataRects(data)[i], b.region.rects()[i]));
        }
        EXPECT_TRUE(win::DeleteObject(out));
        EXPECT_TRUE(win::DeleteObject(a.handle));
        EXPECT_TRUE(win::DeleteObject(b.handle));
    }
    // A difference means that a call above made or kept an object that nobody deleted.
    EXPECT_EQ(win::gdiLiveCount(), liveBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RegionProperty,
    ::testing::Values(PropertyCase{"rects", Shape::Rect, Shape::Rect, 11, 60},
                      PropertyCase{"ellipses", Shape::Ellipse, Shape::Ellipse, 12, 30},
                      PropertyCase{"polygons", Shape::Polygon, Shape::Polygon, 13, 30},
                      PropertyCase{"rect_ellipse", Shape::Rect, Shape::Ellipse, 14, 30},
                      PropertyCase{"polygon_rect", Shape::Polygon, Shape::Rect, 15, 30},
                      PropertyCase{"mixed", Shape::Mixed, Shape::Mixed, 16, 40}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Region, KindsAndBanding) {
    // Rectangles lie in bands that share a top and a bottom, and neighbouring bands with the same
    // spans become one. The cross gives three: the upper arm, the full-width middle and the lower
    // arm. In "merged below copied bands" the last two rectangles have the same span and join, so
    // four inputs leave three.
    struct Case {
        const char* name;
        std::vector<RECT> united;
        int kind;
        std::size_t rects;
    };
    const Case cases[] = {
        {"nothing", {}, win::NULLREGION, 0},
        {"no area", {{5, 5, 5, 9}, {9, 9, 3, 3}}, win::NULLREGION, 0},
        {"side by side", {{0, 0, 10, 10}, {10, 0, 20, 10}}, win::SIMPLEREGION, 1},
        {"stacked", {{0, 0, 10, 10}, {0, 10, 10, 20}}, win::SIMPLEREGION, 1},
        {"overlapping same rows", {{0, 0, 10, 10}, {5, 0, 15, 10}}, win::SIMPLEREGION, 1},
        {"two apart", {{0, 0, 10, 10}, {11, 0, 20, 10}}, win::COMPLEXREGION, 2},
        {"L shape", {{0, 0, 10, 10}, {0, 10, 20, 20}}, win::COMPLEXREGION, 2},
        {"cross", {{10, 0, 20, 30}, {0, 10, 30, 20}}, win::COMPLEXREGION, 3},
        {"merged below copied bands",
         {{0, 0, 10, 10}, {0, 10, 20, 20}, {0, 20, 10, 30}, {0, 30, 10, 40}},
         win::COMPLEXREGION,
         3},
        {"two spans merged below copied bands",
         {{0, 0, 10, 10},
          {0, 10, 20, 20},
          {0, 20, 5, 30},
          {8, 20, 10, 30},
          {0, 30, 5, 40},
          {8, 30, 10, 40}},
         win::COMPLEXREGION,
         4},
        {"merged above copied bands",
         {{0, 10, 10, 20}, {0, 20, 20, 30}, {0, 30, 10, 40}, {0, 0, 10, 10}},
         win::COMPLEXREGION,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Region r;
        for (const RECT& rc : c.united) {
            // Added one at a time in the listed order; the last case adds its top rectangle at the
            // end, so a merge has to work upwards too.
            r.unite(rc);
        }
        EXPECT_TRUE(r.isValid());
        EXPECT_EQ(r.kind(), c.kind);
        EXPECT_EQ(r.rectCount(), c.rects);
    }
}

TEST(Region, OneRectangleAndSteadyStateAllocateNothing) {
    Region a(0, 0, 100, 100);
    Region b(20, 20, 50, 50);
    std::mt19937 rng(7);
    // Makes a region of many pieces from the generator's next numbers: 40 small rectangles united,
    // then ten 30x30 holes cut.
    auto dirty = [&rng](Region& r) {
        // Clearing has to keep the storage, or each rebuild would allocate again.
        r.setEmpty();
        for (int i = 0; i < 40; ++i) {
            const int x = static_cast<int>(rng() % 600);
            const int y = static_cast<int>(rng() % 440);
            r.unite(RECT{x, y, x + 1 + static_cast<int>(rng() % 40),
                         y + 1 + static_cast<int>(rng() % 40)});
        }
        for (int i = 0; i < 10; ++i) {
            const int x = static_cast<int>(rng() % 600);
            const int y = static_cast<int>(rng() % 440);
            r.subtract(RECT{x, y, x + 30, y + 30});
        }
    };
    Region d;
    std::mt19937 warm(7);
    // Both generators start from the same seed. Swapped in, one is used up by the warm-up; swapped
    // back, the other is still untouched, so the measured run repeats the first warm-up number for
    // number and needs no more room than that did.
    std::swap(rng, warm);
    for (int i = 0; i < 3; ++i) {
        dirty(d); // grows the lists once
    }
    std::swap(rng, warm);
    const long before = gAllocations.load();
    // From here to the offset each result is a single rectangle, which a region must hold without
    // heap memory, even when copied or built as a temporary.
    Region c = a;
    c.intersect(b);
    c.unite(Region(30, 30, 40, 40));
    c.setRect(1, 2, 3, 4);
    c.offset(5, 5);
    // The rectangle 1,2,3,4 moved by 5,5 is 6,7,8,9, so this is its top-left pixel, which belongs
    // to it.
    EXPECT_TRUE(c.contains(6, 7));
    EXPECT_TRUE(a.intersects(b));
    EXPECT_TRUE(b.isSubsetOf(a));
    dirty(d);
    for (const RECT& r : d.rects()) {
        // This runs between the two readings, so neither the list access nor a passing check may
        // allocate.
        EXPECT_LT(r.left, r.right);
    }
    EXPECT_EQ(gAllocations.load(), before);
}

TEST(Region, MovedFromIsEmpty) {
    Region a;
    // Two rectangles with a gap between them, so there is a list to hand over and not just a
    // single box.
    a.unite(RECT{0, 0, 10, 10}).unite(RECT{20, 0, 30, 10});
    ASSERT_EQ(a.kind(), win::COMPLEXREGION);
    Region b(std::move(a));
    EXPECT_EQ(b.rectCount(), 2u);
    EXPECT_TRUE(a.isValid() && a.empty()); // NOLINT(bugprone-use-after-move)
    // A moved-from region can be given a new value; the next line then moves a longer list over
    // that value.
    a = Region(5, 5, 6, 6);
    a = std::move(b);
    EXPECT_EQ(a.rectCount(), 2u);
    EXPECT_TRUE(b.isValid() && b.empty()); // NOLINT(bugprone-use-after-move)
}

TEST(Region, GetRegionDataSizes) {
    win::HRGN h = win::CreateRectRgn(0, 0, 10, 10);
    win::HRGN two = win::CreateRectRgn(20, 0, 30, 10);
    ASSERT_EQ(win::CombineRgn(h, h, two, win::RGN_OR), win::COMPLEXREGION);
    // With 32-bit fields the header takes 32 bytes and a rectangle 16, so this is 64.
    const win::DWORD need = sizeof(win::RGNDATAHEADER) + 2 * sizeof(RECT);
    EXPECT_EQ(win::GetRegionData(h, 0, nullptr), need);
    // Filled with a marker, so that any byte written where none should be shows up.
    std::vector<char> buf(need + 8, '\x5a');
    auto* data = reinterpret_cast<win::RGNDATA*>(buf.data());
    // One byte short: the answer is the size needed, and the buffer stays as it was.
    EXPECT_EQ(win::GetRegionData(h, need - 1, data), need);
    EXPECT_EQ(buf[0], '\x5a') << "a short buffer is left alone";
    // Given more than enough, the call answers the size passed in, 72, and not the 64 bytes it
    // fills.
    EXPECT_EQ(win::GetRegionData(h, need + 8, data), need + 8);
    EXPECT_EQ(data->rdh.dwSize, sizeof(win::RGNDATAHEADER));
    EXPECT_EQ(data->rdh.iType, win::RDH_RECTANGLES);
    EXPECT_EQ(data->rdh.nCount, 2u);
    EXPECT_EQ(data->rdh.nRgnSize, 2 * sizeof(RECT));
    // The bound spans the gap between the two rectangles.
    EXPECT_TRUE(sameRect(data->rdh.rcBound, RECT{0, 0, 30, 10}));
    EXPECT_TRUE(sameRect(win::rgnDataRects(data)[0], RECT{0, 0, 10, 10}));
    EXPECT_TRUE(sameRect(win::rgnDataRects(data)[1], RECT{20, 0, 30, 10}));
    EXPECT_EQ(buf[need], '\x5a') << "nothing written past the data";

    // An empty region has no rectangles, so its data are the header alone.
    win::HRGN empty = win::CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(win::GetRegionData(empty, 0, nullptr), sizeof(win::RGNDATAHEADER));
    EXPECT_TRUE(win::DeleteObject(h));
    EXPECT_TRUE(win::DeleteObject(two));
    EXPECT_TRUE(win::DeleteObject(empty));
}

TEST(Region, BadHandlesAndArguments) {
    win::HRGN h = win::CreateRectRgn(0, 0, 10, 10);
    // Deleted at once, so the calls below get a handle that was once good and not merely null.
    win::HRGN gone = win::CreateRectRgn(0, 0, 10, 10);
    ASSERT_TRUE(win::DeleteObject(gone));
    RECT box{};
    EXPECT_EQ(win::CombineRgn(h, h, gone, win::RGN_OR), win::ERROR);
    // A dead destination is refused just as a dead source is; the next line has good handles and
    // an unknown mode.
    EXPECT_EQ(win::CombineRgn(gone, h, h, win::RGN_OR), win::ERROR);
    EXPECT_EQ(win::CombineRgn(h, h, h, 9), win::ERROR);
    // RGN_COPY reads the first source alone, so a null second one is accepted.
    EXPECT_EQ(win::CombineRgn(h, h, nullptr, win::RGN_COPY), win::SIMPLEREGION);
    EXPECT_EQ(win::GetRgnBox(gone, &box), win::ERROR);
    EXPECT_EQ(win::GetRgnBox(h, &box), win::SIMPLEREGION);
    EXPECT_EQ(win::EqualRgn(h, gone), win::FALSE);
    EXPECT_EQ(win::PtInRegion(gone, 1, 1), win::FALSE);
    EXPECT_EQ(win::RectInRegion(h, nullptr), win::FALSE);
    EXPECT_EQ(win::OffsetRgn(gone, 1, 1), win::ERROR);
    EXPECT_EQ(win::SetRectRgn(gone, 0, 0, 1, 1), win::FALSE);
    EXPECT_EQ(win::GetRegionData(gone, 0, nullptr), 0u);
    const POINT pts[] = {{0, 0}, {10, 0}, {0, 10}};
    // One point encloses nothing; the next line has enough points and a fill mode that is neither
    // of the two.
    EXPECT_EQ(win::CreatePolygonRgn(pts, 1, win::ALTERNATE), nullptr);
    EXPECT_EQ(win::CreatePolygonRgn(pts, 3, 7), nullptr);
    // One past the largest coordinate a region takes, so no region is made.
    EXPECT_EQ(win::CreateEllipticRgn(0, 0, Region::kMaxCoord + 1, 10), nullptr);
    // The right edge, 10, plus this distance would overflow an int. The move is refused as a
    // whole, and the box read next is still 0,0,10,10, which also shows that the failed
    // combinations above left it alone.
    EXPECT_EQ(win::OffsetRgn(h, 0x7fffffff, 0), win::ERROR);
    EXPECT_EQ(win::GetRgnBox(h, &box), win::SIMPLEREGION);
    EXPECT_TRUE(sameRect(box, RECT{0, 0, 10, 10})) << "a failed move changes nothing";
    EXPECT_TRUE(win::DeleteObject(h));
}

TEST(Region, ShapeCoverage) {
    // The rectangles are listed in the region's own order, by band from the top, because the check
    // goes index by index.
    struct Case {
        const char* name;
        Region region;
        std::vector<RECT> rects;
    };
    auto ellipse = [](RECT r) {
        Region e;
        e.setEllipse(r.left, r.top, r.right, r.bottom);
        return e;
    };
    auto polygon = [](std::vector<POINT> pts, int mode) {
        Region p;
        p.setPolygon(pts.data(), pts.size(), mode);
        return p;
    };
    // A five-pointed star: the centre is outside with alternate fill, inside with winding.
    const std::vector<POINT> star = {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}};
    // The 4x4 ellipse loses its four corner pixels: the middle two in rows 0 and 3, all four in
    // rows 1 and 2, hence three bands. The square's far edges are exclusive, as with a rectangle.
    // The flat polygon encloses no area and leaves no rectangle.
    const Case cases[] = {
        {"1x1 ellipse", ellipse({3, 3, 4, 4}), {{3, 3, 4, 4}}},
        {"2x2 ellipse", ellipse({0, 0, 2, 2}), {{0, 0, 2, 2}}},
        {"4x4 ellipse", ellipse({0, 0, 4, 4}), {{1, 0, 3, 1}, {0, 1, 4, 3}, {1, 3, 3, 4}}},
        {"square polygon",
         polygon({{2, 2}, {6, 2}, {6, 5}, {2, 5}}, win::ALTERNATE),
         {{2, 2, 6, 5}}},
        {"flat polygon", polygon({{0, 3}, {9, 3}, {4, 3}}, win::WINDING), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.region.isValid());
        // Stops here when the counts differ, since the loop would otherwise read past the shorter
        // list.
        ASSERT_EQ(c.region.rectCount(), c.rects.size());
        for (std::size_t i = 0; i < c.rects.size(); ++i) {
            EXPECT_TRUE(sameRect(c.region.rects()[i], c.rects[i])) << str(c.region.rects()[i]);
        }
    }
    // The outline goes round the centre twice: an even number is outside with alternate fill,
    // while any number but 0 is inside with winding. The upper point, tested last, is enclosed
    // once and so is inside with alternate fill too.
    EXPECT_FALSE(polygon(star, win::ALTERNATE).contains(10, 10));
    EXPECT_TRUE(polygon(star, win::WINDING).contains(10, 10));
    EXPECT_TRUE(polygon(star, win::ALTERNATE).contains(10, 3));
}

} // namespace

// The union of a list equals the same rectangles united one by one, band for band, in cases
// of shared edges, touching and nested rectangles, rectangles without area and repeats.
TEST(Region, UnionOfManyMatchesOneByOne) {
    std::mt19937 rng(11);
    // Nothing at all, rectangles without area, one alone, side by side, stacked, nested with a
    // repeat, a bridge between two, and negative coordinates.
    const std::vector<std::vector<RECT>> fixed = {
        {},
        {{5, 5, 5, 9}, {3, 8, 1, 9}},
        {{0, 0, 10, 10}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}},
        {{0, 0, 10, 10}, {0, 10, 10, 20}},
        {{0, 0, 30, 30}, {10, 10, 20, 20}, {10, 10, 20, 20}},
        {{0, 0, 10, 10}, {20, 0, 30, 10}, {5, 5, 25, 6}},
        {{-40, -40, -30, -30}, {-35, -45, 0, -38}},
    };
    std::vector<std::vector<RECT>> cases = fixed;
    for (int round = 0; round < 300; ++round) {
        // Up to 59 rectangles, and sometimes none.
        std::vector<RECT> list(rng() % 60);
        for (RECT& r : list) {
            // The sides added below are -8, 8, 24, 40 or 56 long; a side of -8 makes a reversed
            // rectangle, which must add nothing.
            const int x = static_cast<int>(rng() % 200) - 50;
            const int y = static_cast<int>(rng() % 200) - 50;
            // Coarse sizes make shared and touching edges common; some have no area.
            r = {x, y, x + static_cast<int>(rng() % 5) * 16 - 8,
                 y + static_cast<int>(rng() % 5) * 16 - 8};
        }
        cases.push_back(std::move(list));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Region one;
        for (const RECT& r : cases[i]) {
            one.unite(r);
        }
        // Begins with something in it, so a setUnion that added to the old content instead of
        // replacing it would differ.
        Region all(1, 1, 2, 2);
        all.setUnion(cases[i]);
        EXPECT_TRUE(all.isValid()) << "case " << i;
        // Compares the stored rectangles, so the banding must agree as well as the area.
        EXPECT_TRUE(all == one) << "case " << i;
        EXPECT_EQ(all.kind(), one.kind()) << "case " << i;
        const RECT& a = all.bounds();
        const RECT& o = one.bounds();
        EXPECT_TRUE(a.left == o.left && a.top == o.top && a.right == o.right &&
                    a.bottom == o.bottom)
            << "case " << i;
    }
    // Once its lists have grown, a union of the same size allocates nothing.
    Region d;
    // Run twice before counting, so that whatever lists the union uses have reached their size.
    d.setUnion(cases.back());
    d.setUnion(cases.back());
    const long before = gAllocations.load();
    d.setUnion(cases.back());
    EXPECT_EQ(gAllocations.load(), before);
}

// A blit through a clip of many pieces, as the window's redraw makes every frame: the clip and
// the target's area take lists that have already grown, and only the clip's pixels change.
TEST(Region, ABlitThroughAClipOfManyPiecesAllocatesNothingOnceWarm) {
    using namespace win;
    // A 64x64 bitmap of 8 bits a pixel, filled with one index and selected into its own memory DC.
    // It owns both and gives them back at the end of the test.
    struct Dib {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bmp = nullptr;
        BYTE* bits = nullptr;
        explicit Dib(BYTE v) {
            // Room for the 40-byte header and 256 colour entries of 4 bytes, 1064 in all. Both
            // bitmaps have the same colour table, and the test expects indices to be copied
            // unchanged.
            std::vector<BYTE> info(40 + 256 * 4, 0);
            auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
            bi->bmiHeader.biSize = 40;
            bi->bmiHeader.biWidth = 64;
            // A negative height puts the top row first in memory, which lets the checks use y * 64
            // + x.
            bi->bmiHeader.biHeight = -64;
            bi->bmiHeader.biPlanes = 1;
            bi->bmiHeader.biBitCount = 8;
            void* p = nullptr;
            bmp = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &p, nullptr, 0);
            bits = static_cast<BYTE*>(p);
            // A row of 64 bytes is already a multiple of four, so there is no padding and this
            // covers the whole bitmap.
            std::memset(bits, v, 64 * 64);
            SelectObject(dc, bmp);
        }
        ~Dib() {
            // The DC goes first, because a bitmap cannot be deleted while it is selected into one.
            DeleteDC(dc);
            DeleteObject(bmp);
        }
    };
    Dib src(7), dst(1);
    std::vector<RECT> pieces;
    for (int i = 0; i < 40; ++i) {
        // Steps of 13 and 29 modulo 56 scatter the pieces. The furthest edges are at most 55 + 8 =
        // 63 and 55 + 6 = 61, so each piece lies inside the bitmap.
        const int x = (i * 13) % 56, y = (i * 29) % 56;
        pieces.push_back(RECT{x, y, x + 1 + i % 8, y + 2 + i % 5});
    }
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    regionOf(clip)->setUnion(pieces);
    // Guards the test itself: if the pieces merged into a few, the blit would prove little.
    ASSERT_GT(regionOf(clip)->rectCount(), 20u);
    auto blit = [&] {
        // The clip is set and removed each time, so the cost of selecting it is measured along
        // with the copy.
        SelectClipRgn(dst.dc, clip);
        BitBlt(dst.dc, 0, 0, 64, 64, src.dc, 0, 0, SRCCOPY);
        SelectClipRgn(dst.dc, nullptr);
    };
    blit();
    blit();
    // The warm-up has already drawn the clip's pixels; without this reset the check below would
    // pass even if the measured blit drew nothing.
    std::memset(dst.bits, 1, 64 * 64);
    const long before = gAllocations.load();
    blit();
    EXPECT_EQ(gAllocations.load(), before);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Checks both sides: the source's 7 inside the clip and the untouched 1 outside it.
            ASSERT_EQ(dst.bits[y * 64 + x], regionOf(clip)->contains(x, y) ? 7 : 1)
                << x << "," << y;
        }
    }
    // The clip is still consulted in the loop above, so it can go just now.
    DeleteObject(clip);
}
