// Trinkets: layer order, attributes, invalidation, the corral with its overshoot memory and
// snapping to the grid.
#include "trinkets/support/trinketfix.h"

using namespace trinkettest;

namespace {

// Lists the trinkets from the bottom layer to the top one, so back() is the trinket that stands
// above the others.
std::vector<QZTrinket*> order(const QZTrinketWindow& w) {
    std::vector<QZTrinket*> v;
    for (const QZListElement<QZTrinket>* e = w.getTrinkets().getHead(); e; e = e->next)
        v.push_back(e->data);
    return v;
}

bool dirtyAt(QZTrinketWindow& w, int x, int y) {
    // Merging comes first so that the region tested holds what was invalidated up to now. The
    // region may have no handle when nothing is dirty, hence the check before PtInRegion.
    w.mergeDirty();
    return w.dirtyRegion[0].getHandle() && win::PtInRegion(w.dirtyRegion[0].getHandle(), x, y);
}

// Settles a window: one update draws everything pending.
void settle(QZTrinketWindow& w) {
    w.update();
    w.update();
}

} // namespace

class TrinketLayers : public TrinketTest {};

TEST_F(TrinketLayers, ListAscendsByZAndALaterTrinketGoesAboveAnEqualOne) {
    Window w;
    Box a(&w, QZRect(0, 0, 10, 10), 1), b(&w, QZRect(0, 0, 10, 10), 2),
        c(&w, QZRect(0, 0, 10, 10), 3);
    EXPECT_EQ(order(w), (std::vector<QZTrinket*>{&a, &b, &c}));
    // All three start in layer 0. With a at 5 and c at -3, b stays between them at 0.
    a.setZ(5);
    c.setZ(-3);
    EXPECT_EQ(order(w), (std::vector<QZTrinket*>{&c, &b, &a}));
    b.setZ(5); // ties: the one moved last stands above
    EXPECT_EQ(order(w), (std::vector<QZTrinket*>{&c, &a, &b}));
    EXPECT_EQ(w.lowestZ, -3);
    EXPECT_EQ(w.highestZ, 5);
    EXPECT_EQ(w.indexOf(&a), 1);

    // The top of two equal trinkets is hit first.
    w.trinketMouseDown(QZPoint(5, 5));
    // Both candidates have tag 0, so the journal only shows that one press arrived; the target
    // tells that it was b.
    EXPECT_EQ(journal(), (std::vector<std::string>{"down:0"}));
    EXPECT_EQ(w.getTarget(), &b);
    w.trinketMouseUp(QZPoint(5, 5));
}

TEST_F(TrinketLayers, ZLimitsFrontBackAndTopLayers) {
    Window w;
    Box a(&w, QZRect(0, 0, 10, 10), 1), b(&w, QZRect(0, 0, 10, 10), 2);
    a.setZ(40000);
    EXPECT_EQ(a.getZ(), 32764);
    // One layer above the highest would pass the limit, so b gets the same 32764 as a and stands
    // above it only because it was moved last.
    b.bringToFront(); // highest is already at the limit
    EXPECT_EQ(b.getZ(), 32764);
    EXPECT_EQ(order(w).back(), &b);
    // Each call goes one below the lowest layer the window remembers, from 0 to -1, -2 and -3,
    // although both trinkets stand at 32764 at the start.
    for (int i = 0; i < 3; ++i)
        b.sendToBack();
    EXPECT_EQ(b.getZ(), -3);
    b.setZ(-40000); // no lower limit
    EXPECT_EQ(b.getZ(), -40000);

    // Layers 0 to 2 map to 32765 plus the layer; a number outside that range, such as 3 or -1,
    // gives the topmost 32767.
    const struct {
        int layer;
        int z;
    } kTop[] = {{0, 32765}, {1, 32766}, {2, 32767}, {3, 32767}, {-1, 32767}};
    for (const auto& t : kTop) {
        a.setTopLayer(t.layer);
        EXPECT_EQ(a.getZ(), t.z) << t.layer;
    }
    EXPECT_EQ(w.highestZ, 32764); // top layers leave the window's range alone
    EXPECT_EQ(order(w).back(), &a);
}

TEST_F(TrinketLayers, BelowTheLowestLiveLayerNothingIsHitInvalidatedOrDrawn) {
    Window w;
    Box a(&w, QZRect(0, 0, 20, 20), 1);
    settle(w);
    // The lowest live layer is held between -32767 and 32764; values beyond are cut to the nearer
    // end.
    w.setMinLiveZ(-50000);
    EXPECT_EQ(w.getMinLiveZ(), -32767);
    w.setMinLiveZ(40000);
    EXPECT_EQ(w.getMinLiveZ(), 32764);
    // The trinket's layer is 0, so from here on it is below the live ones.
    w.setMinLiveZ(1);
    const int draws = a.draws;
    w.clearCurrentRegions();
    a.setX(30);
    // Neither the place it left nor the one it moved to is marked.
    EXPECT_FALSE(dirtyAt(w, 5, 5));
    EXPECT_FALSE(dirtyAt(w, 35, 5));
    w.invalidateAll();
    settle(w);
    EXPECT_EQ(a.draws, draws);
    w.trinketMouseDown(QZPoint(35, 5));
    EXPECT_EQ(w.getTarget(), nullptr);
    EXPECT_TRUE(journal().empty());

    // A trinket below -32767 stays out whatever the live layer.
    w.setMinLiveZ(-32767);
    a.setZ(-32768);
    w.trinketMouseDown(QZPoint(35, 5));
    EXPECT_EQ(w.getTarget(), nullptr);
}

class TrinketAttributes : public TrinketTest {};

TEST_F(TrinketAttributes, MovingInvalidatesTheOldPlaceOnlyWhenItChanges) {
    Window w;
    Box a(&w, QZRect(10, 10, 20, 20), 1);
    settle(w);
    w.clearCurrentRegions();
    // The flag is reset by hand along with the regions, so that a later change can come only from
    // the setters under test.
    w.dirty = 0;
    // Both calls give the position the trinket already has, so they must not mark anything.
    a.setX(10);
    a.setPosition(10, 10);
    EXPECT_FALSE(w.dirty);
    a.setY(40);
    EXPECT_TRUE(w.dirty);
    EXPECT_TRUE(dirtyAt(w, 15, 15)); // the old place
    // Only the position changes: top goes from 10 to 40 and bottom from 20 to 50, so the height
    // stays 10.
    EXPECT_EQ(a.bounds.top, 40);
    EXPECT_EQ(a.bounds.bottom, 50);
    a.setPosition(0, 0);
    EXPECT_EQ(a.getX(), 0);
    EXPECT_EQ(a.getY(), 0);

    // Empty bounds stay empty; only the invalidation happens.
    Box e(&w, QZRect::emptyRect, 2);
    e.setPosition(50, 60);
    EXPECT_TRUE(e.bounds.isEmptyRect());

    // A hidden trinket is not invalidated.
    settle(w);
    w.clearCurrentRegions();
    a.hide();
    // Hiding itself marks the place, since what lies beneath has to be drawn there. Moves made
    // while hidden mark neither place.
    EXPECT_TRUE(dirtyAt(w, 5, 5));
    w.clearCurrentRegions();
    a.setX(100);
    EXPECT_FALSE(dirtyAt(w, 5, 5));
    EXPECT_FALSE(dirtyAt(w, 105, 5));
}

TEST_F(TrinketAttributes, BooleansAreStoredAsGivenAndHidingDropsTheHoverSilently) {
    Window w;
    Box a(&w, QZRect(0, 0, 10, 10), 1);
    // The number is kept and not reduced to 1, so callers should test for nonzero and not compare
    // with 1.
    a.setVisible(5);
    EXPECT_EQ(a.isVisible(), 5);
    a.setMovable(7);
    EXPECT_EQ(a.isMovable(), 7);
    a.setStamped(1);
    EXPECT_EQ(a.isStamped(), 1);

    w.updateHover(QZPoint(5, 5));
    EXPECT_EQ(QZTrinket::hoverTrinket, &a);
    journal().clear();
    a.hide();
    EXPECT_EQ(QZTrinket::hoverTrinket, nullptr);
    EXPECT_TRUE(journal().empty()); // no flyOff

    // Turning touchiness off releases the mouse.
    a.show();
    a.setCapture(1, 0);
    EXPECT_EQ(w.getTarget(), &a);
    EXPECT_EQ(a.captureState, kQZTrinketCaptured);
    a.setTouchy(0);
    EXPECT_EQ(w.getTarget(), nullptr);
    EXPECT_EQ(a.captureState, kQZTrinketFree);

    std::string args;
    // Assigning bounds directly goes round the setters. The creation arguments are left, top,
    // right and bottom in decimal, with single spaces between.
    a.bounds = QZRect(3, 4, 13, 24);
    a.getCreationArgs(args);
    EXPECT_EQ(args, "3 4 13 24");
}

TEST_F(TrinketAttributes, DestroyingATrinketLeavesTheWindowClean) {
    Window w;
    auto* a = new Box(&w, QZRect(0, 0, 10, 10), 1);
    // The trinket is made focus, hover and mouse target at once, so that its destructor has each
    // of these pointers to clear; one left behind would dangle.
    w.setFocus(a);
    int lost = 0;
    FnLink f{[&] { ++lost; }};
    QZLinkToFct l = f.link();
    a->focusLostLink = l.clone();
    w.updateHover(QZPoint(5, 5));
    a->setCapture(1, 1);
    delete a;
    // The focus link runs during the delete, and exactly once.
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(QZTrinketWindow::getFocus(), nullptr);
    EXPECT_EQ(w.getTarget(), nullptr);
    EXPECT_EQ(QZTrinket::hoverTrinket, nullptr);
    EXPECT_TRUE(w.getTrinkets().isEmpty());
    EXPECT_TRUE(dirtyAt(w, 5, 5));
}

TEST_F(TrinketAttributes, RegionsAreValuesAndACopyStandsBesideItsOriginal) {
    Window w;
    Box a(&w, QZRect(0, 0, 10, 10), 1), b(&w, QZRect(5, 5, 15, 15), 2),
        c(&w, QZRect(20, 20, 30, 30), 3);
    // The three regions are fetched before any is checked: if the calls shared one region object,
    // ra and rb would now show the bounds of c.
    const QZRegion ra = a.getRegion();
    const QZRegion rb = b.getRegion();
    const QZRegion rc = c.getRegion(); // an earlier one stays what it was
    EXPECT_TRUE(ra.boundingRect().equals(a.bounds));
    EXPECT_TRUE(rb.boundingRect().equals(b.bounds));
    EXPECT_TRUE(rc.boundingRect().equals(c.bounds));
    EXPECT_TRUE(a.intersects(&b));
    EXPECT_FALSE(a.intersects(&c));
    // Right and bottom edges are exclusive. A rectangle from (9, 9) shares the pixel (9, 9) with
    // a, while one that starts at x = 10 only touches it.
    EXPECT_TRUE(a.intersectsRect(QZRect(9, 9, 12, 12)));
    EXPECT_FALSE(a.intersectsRect(QZRect(10, 0, 12, 12)));
    EXPECT_TRUE(c.intersectsRegion(rc));
    EXPECT_TRUE(a.contains(QZPoint(9, 9)));
    EXPECT_FALSE(a.contains(QZPoint(10, 9)));

    int calls = 0;
    FnLink f{[&] { ++calls; }};
    QZLinkToFct l = f.link();
    a.mouseUpLink = l.clone();
    a.tag = 7;
    a.userValue = 9;
    a.setZ(4);
    // The copy joins the same window with the layer, tag and user value of a, but has link objects
    // of its own. Both links reach the same function, so calling the copy's raises the one
    // counter.
    Box copy(a);
    EXPECT_EQ(copy.tag, 7);
    EXPECT_EQ(copy.userValue, 9);
    EXPECT_EQ(copy.getZ(), 4);
    EXPECT_TRUE(copy.bounds.equals(a.bounds));
    ASSERT_NE(copy.mouseUpLink, nullptr);
    EXPECT_NE(copy.mouseUpLink, a.mouseUpLink);
    copy.mouseUpLink->call();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(w.indexOf(&copy), 3); // above the original in its layer
}

class TrinketCorral : public TrinketTest {};

// One drag after another of a 20-wide trinket at x in a corral from left to 100.
TEST_F(TrinketCorral, HoldsBackAndResumesWhereTheDragHasArrived) {
    Window w;
    // Each drag counts from where the pointer would have put the trinket, not from where it was
    // held. At the right the limit is 100 - 20 = 80: from 70, +20 gives 90 and is held at 80, -5
    // gives 85 and is still held, -10 gives 75 and is taken.
    const struct {
        const char* what;
        int left;
        int startX;
        std::vector<int> drags;
        std::vector<int> xs;
    } kCases[] = {
        {"inside", 0, 10, {5, 5}, {15, 20}},
        {"stops at the right", 0, 70, {20, -5, -10, -4}, {80, 80, 75, 71}},
        {"stops at the left", 0, 10, {-30, 10, 15}, {0, 0, 5}},
        {"back to the edge", 0, 10, {-10, -10, 10, 5}, {0, 0, 0, 5}},
        // A would-be position of exactly 0 is held back like any other.
        {"overshoot at zero", 10, 15, {-15, 3, 4, 5, 1}, {10, 10, 10, 12, 13}},
        {"jumps back inside", 0, 70, {50, -40, -10}, {80, 80, 70}},
    };
    for (const auto& c : kCases) {
        // A new box for each case, so no overshoot carries over from the one before.
        Box a(&w, QZRect(c.startX, 0, c.startX + 20, 10), 1);
        a.corral = QZRect(c.left, 0, 100, 100);
        for (std::size_t i = 0; i < c.drags.size(); ++i) {
            // offset takes its arguments by reference and may change them, so they are filled
            // again for each step.
            std::int32_t dx = c.drags[i], dy = 0;
            a.offset(dx, dy);
            EXPECT_EQ(a.getX(), c.xs[i]) << c.what << " step " << i;
            EXPECT_EQ(a.bounds.width(), 20);
        }
    }
}

TEST_F(TrinketCorral, WiderThanTheCorralAndSwitchedOff) {
    Window w;
    Box a(&w, QZRect(0, 0, 150, 10), 1);
    a.corral = QZRect(0, 0, 100, 100);
    std::int32_t dx = 30, dy = 0;
    a.offset(dx, dy);
    EXPECT_EQ(a.getX(), 0);
    // After the call dx holds the distance really moved, here none.
    EXPECT_EQ(dx, 0);
    EXPECT_TRUE(a.hasOvershootX);
    EXPECT_EQ(a.overshootX, 30); // where the drag would have put it
    // Counted from the remembered 30, not from the held 0: 30 - 60 = -30.
    dx = -60;
    a.offset(dx, dy);
    EXPECT_EQ(a.getX(), 0);
    EXPECT_EQ(a.overshootX, -30);

    Box b(&w, QZRect(90, 0, 100, 10), 1);
    b.corral = QZRect(0, 0, 100, 100);
    // This switch is static and acts on all trinkets, so it is set back to 1 before the next case;
    // corralled switches off one trinket alone.
    QZTrinket::corralNormalization = 0;
    dx = 50;
    b.offset(dx, dy);
    EXPECT_EQ(b.getX(), 140);
    QZTrinket::corralNormalization = 1;
    b.corralled = 0;
    dx = 10;
    b.offset(dx, dy);
    EXPECT_EQ(b.getX(), 150);

    // Both axes at once, each with its own memory.
    Box c(&w, QZRect(0, 0, 10, 10), 1);
    c.corral = QZRect(0, 0, 100, 100);
    // x would be -5 and is held at 0; y would be 200 and is held at 100 - 10 = 90.
    dx = -5;
    dy = 200;
    c.offset(dx, dy);
    EXPECT_EQ(c.getX(), 0);
    EXPECT_EQ(c.getY(), 90);
}

TEST_F(TrinketCorral, SnapsToTheNearestGridLineWithTiesGoingDown) {
    Window w;
    // A grid size of 0 leaves that axis alone. Ties go to the lower number, not towards zero: -5
    // lies midway between -10 and 0 and becomes -10. With the origin at 3 the lines are 3, 13 and
    // so on, so 9 goes to 13; with the origin at 4, 9 is midway between 4 and 14 and goes to 4.
    const struct {
        int x, y, gridX, gridY, originX, originY, wantX, wantY;
    } kCases[] = {
        {15, 0, 10, 0, 0, 0, 10, 0},  {16, 0, 10, 0, 0, 0, 20, 0},  {14, 27, 10, 10, 0, 0, 10, 30},
        {9, 9, 10, 10, 3, 4, 13, 4},  {-6, 0, 10, 0, 0, 0, -10, 0}, {-5, 3, 10, 0, 0, 0, -10, 3},
        {12, 12, 0, 0, 0, 0, 12, 12},
    };
    for (const auto& c : kCases) {
        Box a(&w, QZRect(c.x, c.y, c.x + 5, c.y + 5), 1);
        // Without the corral the result depends on the grid alone.
        a.corralled = 0;
        a.gridX = c.gridX;
        a.gridY = c.gridY;
        a.gridOriginX = c.originX;
        a.gridOriginY = c.originY;
        a.snapToGrid();
        EXPECT_EQ(a.getX(), c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(a.getY(), c.wantY) << c.x << "," << c.y;
    }

    // Only inside the snap area; the corral applies to the snap.
    Box b(&w, QZRect(15, 15, 20, 20), 1);
    b.gridX = b.gridY = 10;
    b.snapArea = QZRect(100, 100, 200, 200);
    b.snapToGrid();
    EXPECT_EQ(b.getX(), 15);
    // The area now holds the top left corner (15, 15), though not the whole box, and that is
    // enough to snap: 15 is a tie and goes to 10.
    b.snapArea = QZRect(0, 0, 16, 16);
    b.corral = QZRect(0, 0, 24, 24);
    b.snapToGrid();
    EXPECT_EQ(b.getX(), 10);
    // An empty snap area sets no limit, so the trinket snaps wherever it is.
    b.snapArea = QZRect::emptyRect;
    b.setPosition(16, 16);
    b.snapToGrid(); // 20 would leave the corral
    // 16 is nearest to 20, but the right edge would then be 25; the corral ends at 24, which
    // leaves 24 - 5 = 19.
    EXPECT_EQ(b.getX(), 19);
    // The snap leaves no overshoot behind, so a later drag starts from 19 and not from the refused
    // 20.
    EXPECT_FALSE(b.hasOvershootX);
}
