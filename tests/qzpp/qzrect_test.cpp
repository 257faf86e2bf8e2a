// Rectangles and regions of the framework.
#include "qzrect.h"
#include "qzregion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Tests rectangle arithmetic and GDI region combinations, mostly through tables that give the
// operands and the exact result expected. Rectangles are checked first, alone and then against
// regions; after that come the regions' own operations, from null regions through in-place and
// by-value combinations to shapes. The text form of a rectangle goes into traces and failure
// messages, so a failing row can be told from the others. Throughout, a null region (no handle)
// and a region with a handle but no area are separate cases with different expected results.
std::string str(const QZRect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// The handle made here belongs to the returned region and is deleted with the caller's variable. A
// rectangle without area still gives a handle, so (0,0,0,0) yields an empty region and not a null
// one.
QZRegion rectRegion(const QZRect& r) {
    QZRegion g;
    g.setRect(r);
    return g;
}

// The result expected when an intersection has no area, and also the box of a null region. It
// differs from (0,0,0,0), which has no area either, so the two can't be exchanged in the tables
// below.
const QZRect kEmpty(0, 0, -1, -1);

TEST(QZRect, Defaults) {
    EXPECT_TRUE(QZRect().equals(kEmpty));
    EXPECT_TRUE(QZRect::emptyRect.equals(kEmpty));
    EXPECT_EQ(QZPoint().x, 0);
    EXPECT_EQ(QZPoint().y, 0);
    QZRect r(1, 2, 3, 4);
    r.assign(r);
    EXPECT_TRUE(r.equals({1, 2, 3, 4}));
    // Each side moves inward: left 1+1=2, top 2+2=4, right 3-1=2, bottom 4-2=2. The bottom now
    // lies above the top, and the result is kept that way instead of turning into the empty
    // rectangle.
    r.inset(1, 2);
    EXPECT_TRUE(r.equals({2, 4, 2, 2}));
}

TEST(QZRect, IntersectionUnionAndInside) {
    struct Case {
        QZRect a, b, intersection, unionOf;
        bool aInsideB;
    };
    // With {0,0,10,10} and {5,-5,15,5}, the larger left and top and the smaller right and bottom
    // give (5,0,10,5); the opposite choices give the union (0,-5,15,10). An operand without area
    // adds nothing to a union with one that has area, so {5,5,5,9} does not count. A rectangle
    // without area is inside one with area wherever it lies, but {1,1,1,1} is not inside
    // {2,2,2,2}.
    const Case cases[] = {
        // Touching edges share no pixel.
        {{10, 10, 20, 20}, {20, 10, 30, 20}, kEmpty, {10, 10, 30, 20}, false},
        {kEmpty, {0, 0, 10, 10}, kEmpty, {0, 0, 10, 10}, true},
        {{0, 0, 10, 10}, kEmpty, kEmpty, {0, 0, 10, 10}, false},
        {kEmpty, kEmpty, kEmpty, kEmpty, true},
        {{0, 0, 0, 0}, {0, 0, 10, 10}, kEmpty, {0, 0, 10, 10}, true},
        {kEmpty, {5, 5, 5, 5}, kEmpty, {5, 5, 5, 5}, true},
        {{1, 1, 1, 1}, {2, 2, 2, 2}, kEmpty, {0, 0, 0, 0}, false},
        {{0, 0, 0, 0}, {3, 3, 8, 8}, kEmpty, {3, 3, 8, 8}, true},
        {{3, 3, 8, 8}, kEmpty, kEmpty, {3, 3, 8, 8}, false},
        {{4, 4, 6, 6}, {3, 3, 8, 8}, {4, 4, 6, 6}, {3, 3, 8, 8}, true},
        {{0, 0, 10, 10}, {5, -5, 15, 5}, {5, 0, 10, 5}, {0, -5, 15, 10}, false},
        {{5, 5, 5, 9}, {0, 0, 10, 10}, kEmpty, {0, 0, 10, 10}, true},
        {{8, 8, 3, 3}, {3, 3, 8, 8}, kEmpty, {3, 3, 8, 8}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.a) + " " + str(c.b));
        // The by-value calls must leave their operand as it was. The in-place form overwrites its
        // own rectangle, so it runs on a copy.
        const QZRect before = c.a;
        EXPECT_TRUE(c.a.intersection(c.b).equals(c.intersection)) << str(c.a.intersection(c.b));
        EXPECT_TRUE(c.a.unionOf(c.b).equals(c.unionOf)) << str(c.a.unionOf(c.b));
        EXPECT_TRUE(c.a.equals(before));
        QZRect inPlace = c.a;
        inPlace.intersectWith(c.b);
        EXPECT_TRUE(inPlace.equals(c.intersection));
        EXPECT_EQ(c.a.isInside(c.b), c.aInsideB);
    }
}

TEST(QZRect, Overlaps) {
    struct Case {
        QZRect a, b;
        bool overlaps;
    };
    // {2,2,2,8} has no width but passes: 0<2, 2<10, 0<8 and 2<10. The empty rectangle passes
    // against {-5,-5,5,5} because -5<-1, and fails against {0,0,5,5} because 0<-1 is false. A true
    // result therefore does not promise an intersection with area.
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false},
        {{0, 0, 10, 10}, {9, 9, 20, 20}, true},
        {{0, 0, 10, 10}, {0, 10, 10, 20}, false},
        {{0, 0, 10, 10}, {-5, -5, 1, 1}, true},
        {{0, 0, 10, 10}, {2, 2, 2, 8}, true},
        // Only the four strict comparisons decide, even for the empty rectangle.
        {kEmpty, {-5, -5, 5, 5}, true},
        {kEmpty, {0, 0, 5, 5}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.overlaps(c.b), c.overlaps) << str(c.a) << " " << str(c.b);
    }
}

TEST(QZRect, AgainstRegions) {
    // This one has no handle, while emptyArea below has a handle but no area. The pair leaves the
    // columns from 10 to 20 uncovered.
    QZRegion none;
    QZRegion square = rectRegion({0, 0, 10, 10});
    QZRegion pair = square.unionOf(rectRegion({20, 0, 30, 10}));
    QZRegion emptyArea = rectRegion({0, 0, 0, 0});
    struct Case {
        QZRect rect;
        const QZRegion* region;
        bool intersects, inside;
    };
    // {10,0,20,10} fills exactly the gap of the pair, so it neither meets the region nor lies
    // inside it, although it is within the bounding box. Widened by one column on each side to
    // {9,0,21,10}, it meets both squares but is still not inside.
    const Case cases[] = {
        {kEmpty, &none, false, true},
        {kEmpty, &square, false, true},
        {{1, 1, 2, 2}, &none, false, false},
        {{1, 1, 2, 2}, &square, true, true},
        {{5, 5, 15, 15}, &square, true, false},
        {{10, 0, 20, 10}, &pair, false, false},
        {{9, 0, 21, 10}, &pair, true, false},
        {{20, 2, 30, 8}, &pair, true, true},
        {{5, 5, 5, 9}, &square, false, true},
        {{5, 5, 5, 9}, &emptyArea, false, true},
        {{1, 1, 2, 2}, &emptyArea, false, false},
        {{8, 8, 3, 3}, &square, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.rect));
        EXPECT_EQ(c.rect.intersectsRegion(*c.region), c.intersects);
        EXPECT_EQ(c.rect.isInsideRegion(*c.region), c.inside);
    }
}

class QZRegionTest : public ::testing::Test {
protected:
    // Handles may already be alive when a test starts, so the count is compared with this value
    // and not with zero.
    void SetUp() override { live_ = win::gdiLiveCount(); }
    // Runs after the test body has ended and its local regions are destroyed, so a handle still
    // counted here has lost its owner.
    void TearDown() override { EXPECT_EQ(win::gdiLiveCount(), live_) << "region handles leaked"; }

private:
    std::size_t live_ = 0;
};

TEST_F(QZRegionTest, NullRegionIsEmptyEverywhere) {
    QZRegion none;
    QZRegion square = rectRegion({0, 0, 10, 10});
    EXPECT_EQ(none.getHandle(), nullptr);
    EXPECT_TRUE(none.boundingRect().equals(kEmpty));
    // A null region behaves like the empty set: it meets nothing, not even itself, yet it is
    // inside any region, itself included.
    EXPECT_FALSE(none.intersects(square));
    EXPECT_FALSE(square.intersects(none));
    EXPECT_FALSE(none.intersects(none));
    EXPECT_TRUE(none.isInside(square));
    EXPECT_TRUE(none.isInside(none));
    EXPECT_FALSE(square.isInside(none));
    EXPECT_TRUE(square.intersects(square)) << "the same handle";
}

TEST_F(QZRegionTest, InPlaceCombinations) {
    const QZRect a(0, 0, 10, 10);
    const QZRect farAway(50, 50, 60, 60);
    const QZRect crossing(5, 5, 15, 15);
    enum Op { Unite, Subtract, Intersect, Xor };
    struct Case {
        const char* name;
        Op op;
        // When this flag or otherNull is set, that region is left without a handle and the
        // rectangle next to it is ignored.
        bool thisNull;
        QZRect self;
        bool otherNull;
        QZRect other;
        bool resultNull;
        QZRect box;
    };
    // Boxes alone don't show the shape. Subtracting the crossing square takes a corner from the
    // first one, whose box stays (0,0,10,10), and the exclusive-or loses the shared middle but
    // still spans (0,0,15,15). Subtract, intersect and exclusive-or end in a null region when
    // nothing is left, while uniting two empty areas keeps a handle with a box of zeros.
    const Case cases[] = {
        {"unite into null", Unite, true, {}, false, a, false, a},
        {"unite null", Unite, false, a, true, {}, false, a},
        {"unite disjoint", Unite, false, a, false, farAway, false, {0, 0, 60, 60}},
        {"unite empty areas stands",
         Unite,
         false,
         {0, 0, 0, 0},
         false,
         {1, 1, 1, 1},
         false,
         {0, 0, 0, 0}},
        {"subtract null", Subtract, false, a, true, {}, false, a},
        {"subtract from null", Subtract, true, {}, false, a, true, kEmpty},
        {"subtract itself", Subtract, false, a, false, a, true, kEmpty},
        {"subtract part", Subtract, false, a, false, crossing, false, a},
        {"intersect null this", Intersect, true, {}, false, a, true, kEmpty},
        {"intersect null other", Intersect, false, a, true, {}, true, kEmpty},
        {"intersect disjoint", Intersect, false, a, false, farAway, true, kEmpty},
        {"intersect crossing", Intersect, false, a, false, crossing, false, {5, 5, 10, 10}},
        {"xor into null", Xor, true, {}, false, a, false, a},
        {"xor null", Xor, false, a, true, {}, false, a},
        {"xor itself", Xor, false, a, false, a, true, kEmpty},
        {"xor crossing", Xor, false, a, false, crossing, false, {0, 0, 15, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QZRegion self;
        QZRegion other;
        if (!c.thisNull) {
            self.setRect(c.self);
        }
        if (!c.otherNull) {
            other.setRect(c.other);
        }
        // Taken before the operation, to show afterwards that the operand still owns the same
        // handle.
        const win::HRGN otherHandle = other.getHandle();
        switch (c.op) {
        case Unite:
            self.unite(other);
            break;
        case Subtract:
            self.subtract(other);
            break;
        case Intersect:
            self.intersect(other);
            break;
        case Xor:
            self.exclusiveOr(other);
            break;
        }
        EXPECT_EQ(self.getHandle() == nullptr, c.resultNull);
        EXPECT_TRUE(self.boundingRect().equals(c.box)) << str(self.boundingRect());
        EXPECT_EQ(other.getHandle(), otherHandle);
        // A region without area does not give back the rectangle it was made from, so the row with
        // {1,1,1,1} is left out.
        if (!c.otherNull && c.other.hasArea()) {
            EXPECT_TRUE(other.boundingRect().equals(c.other)) << "the other is never changed";
        }
        // Two regions sharing a handle would both delete it. Null results are skipped because both
        // handles can then be null, as in "intersect null other".
        if (!c.resultNull && !c.thisNull) {
            EXPECT_NE(self.getHandle(), otherHandle);
        }
    }
}

TEST_F(QZRegionTest, UniteHoldsBothAreasAndByValueLeavesOperands) {
    const QZRegion a = rectRegion({0, 0, 10, 10});
    const QZRegion b = rectRegion({20, 0, 30, 10});
    const QZRegion both = a.unionOf(b);
    EXPECT_TRUE(QZRect(2, 2, 3, 3).isInsideRegion(both));
    EXPECT_TRUE(QZRect(22, 2, 23, 3).isInsideRegion(both));
    EXPECT_FALSE(QZRect(12, 2, 13, 3).intersectsRegion(both));
    EXPECT_TRUE(a.isInside(both));
    EXPECT_FALSE(both.isInside(a));

    // Taking the first square away leaves the second. The exclusive-or with b further down does
    // the reverse: b cancels itself and the first square remains.
    const QZRegion diff = both.difference(a);
    EXPECT_TRUE(diff.boundingRect().equals({20, 0, 30, 10}));
    EXPECT_EQ(both.intersection(a).boundingRect().right, 10);
    EXPECT_TRUE(both.exclusiveOrOf(b).boundingRect().equals({0, 0, 10, 10}));
    // Checked again after the calls above, since none of them may change its operands.
    EXPECT_TRUE(both.boundingRect().equals({0, 0, 30, 10}));
    EXPECT_TRUE(a.boundingRect().equals({0, 0, 10, 10}));
    EXPECT_EQ(a.difference(a).getHandle(), nullptr);
    EXPECT_TRUE(a.exclusiveOrOf(QZRegion()).boundingRect().equals({0, 0, 10, 10}));
}

TEST_F(QZRegionTest, AssignCopyAndMove) {
    QZRegion a = rectRegion({0, 0, 10, 10});
    const win::HRGN h = a.getHandle();
    // Assigning a region to itself must not delete the handle it is about to read.
    a.assign(a);
    EXPECT_EQ(a.getHandle(), h);
    EXPECT_TRUE(a.boundingRect().equals({0, 0, 10, 10}));

    QZRegion copy(a);
    EXPECT_NE(copy.getHandle(), h);
    EXPECT_NE(copy.getHandle(), nullptr);
    EXPECT_TRUE(win::EqualRgn(copy.getHandle(), h));

    // The temporary null region holds no handle, so the assignment has to lower this count by
    // exactly one.
    const std::size_t live = win::gdiLiveCount();
    copy.assign(QZRegion());
    EXPECT_EQ(copy.getHandle(), nullptr);
    EXPECT_EQ(win::gdiLiveCount(), live - 1) << "assigning a null region deletes the handle";

    // A move hands over the handle itself and leaves the source null, so just one region deletes
    // it.
    QZRegion moved(std::move(a));
    EXPECT_EQ(moved.getHandle(), h);
    EXPECT_EQ(a.getHandle(), nullptr); // NOLINT(bugprone-use-after-move)
    copy = std::move(moved);
    EXPECT_EQ(copy.getHandle(), h);
}

TEST_F(QZRegionTest, Shapes) {
    QZRegion r;
    r.setShape(2, 3, 12, 9, 0);
    EXPECT_EQ(win::GetRgnBox(r.getHandle(), nullptr), win::ERROR);
    EXPECT_TRUE(r.boundingRect().equals({2, 3, 12, 9}));
    const win::HRGN kept = r.getHandle();
    r.setShape(0, 0, 4, 4, 0);
    EXPECT_EQ(r.getHandle(), kept) << "a rectangle reuses the handle";
    EXPECT_TRUE(QZRect(0, 0, 1, 1).isInsideRegion(r));

    r.setShape(0, 0, 4, 4, 1);
    // In a 4 by 4 box the circle has centre (2,2) and radius 2. The corner pixel's centre
    // (0.5,0.5) is about 2.12 away and falls outside; that of pixel (1,0) is about 1.58 away and
    // falls inside.
    EXPECT_FALSE(QZRect(0, 0, 1, 1).intersectsRegion(r)) << "corner outside the ellipse";
    EXPECT_TRUE(QZRect(1, 0, 3, 4).isInsideRegion(r));

    // Box (8, 7, 13, 14): halves truncated toward zero.
    r.setEllipse({10, 10}, 5, 7);
    // Across, 10-2=8 and 8+5=13; down, 10-3=7 and 7+7=14.
    EXPECT_TRUE(r.boundingRect().equals({8, 7, 13, 14})) << str(r.boundingRect());
    r.setEllipse({10, 10}, -5, 7);
    EXPECT_NE(r.getHandle(), nullptr);
    EXPECT_TRUE(r.boundingRect().equals({0, 0, 0, 0})) << "a box without area holds nothing";

    // In the top row the slanted edge passes x=9.5, just the centre of pixel 9. That pixel is left
    // out, so the box ends at 9 and not at 10.
    const QZPoint tri[] = {{0, 0}, {10, 0}, {0, 10}};
    r.setPolygon(tri, 3);
    // Centres on the slanted right edge are outside.
    EXPECT_TRUE(r.boundingRect().equals({0, 0, 9, 9})) << str(r.boundingRect());
    EXPECT_TRUE(QZRect(0, 0, 2, 2).isInsideRegion(r));
    EXPECT_FALSE(QZRect(6, 6, 7, 7).intersectsRegion(r));
    // No points give a null region, unlike the ellipse without area above, which keeps a handle.
    r.setPolygon(tri, 0);
    EXPECT_EQ(r.getHandle(), nullptr);
}

TEST_F(QZRegionTest, IsInsideWithEmptyAreas) {
    const QZRegion none;
    const QZRegion emptyArea = rectRegion({0, 0, 0, 0});
    const QZRegion square = rectRegion({3, 3, 8, 8});
    EXPECT_TRUE(emptyArea.isInside(square));
    EXPECT_TRUE(emptyArea.isInside(emptyArea));
    // Having no area is not enough here: a region with a handle is not inside a null one.
    EXPECT_FALSE(emptyArea.isInside(none));
    EXPECT_FALSE(square.isInside(emptyArea));
    QZRegion ring = rectRegion({0, 0, 20, 20});
    ring.subtract(rectRegion({5, 5, 15, 15}));
    const QZRegion hole = rectRegion({6, 6, 9, 9});
    EXPECT_FALSE(hole.isInside(ring)) << "inside the box but not the area";
    EXPECT_FALSE(hole.intersects(ring));
    // The square covers 3 to 8 and the ring's hole begins at 5, so the square touches the ring's
    // border but also reaches into the hole.
    EXPECT_TRUE(square.intersects(ring));
    EXPECT_FALSE(square.isInside(ring));
}

} // namespace
