// The fabric container: the segment layout and the selection under an answer, then the
// container: segments and the information graphic, lighting while an answer is flown on and
// tracked, placement, the taken-over drag link and its return, and the settings.
#include <gtest/gtest.h>

#include <vector>

#include "cntgeom.h"

namespace {

TEST(FabricGeometry, SegmentTops) {
    struct Case {
        int i, y, pitch, height, columns, top;
    };
    const Case cases[] = {
        {0, 100, 50, 20, 3, 100},
        {1, 100, 50, 20, 3, 115}, // (1 * 31) / 2
        {2, 100, 50, 20, 3, 131}, // the group's last: pitch - height + 1 below its top
        {3, 100, 50, 20, 3, 150}, // the next group, pitch down
        {4, 100, 50, 20, 3, 165},
        {1, 100, 10, 20, 2, 91},  // a pitch below the height spreads upwards: -9 truncated
        {3, 100, 50, 20, 1, 250}, // one column: pitch apart, nothing spread
        {2, 100, 50, 20, 0, 200}, // and no division by zero below that
    };
    for (const Case& c : cases)
        EXPECT_EQ(fabricSegmentTop(c.i, c.y, c.pitch, c.height, c.columns), c.top)
            << c.i << " of " << c.columns;
}

TEST(FabricGeometry, SelectionRunsFromTheMostCoveredSegmentToTheLast) {
    // Five segments of 100 x 20, one under the other from y = 0.
    std::vector<QZRect> s;
    for (int i = 0; i < 5; ++i)
        s.push_back(QZRect(0, i * 20, 100, i * 20 + 20));
    struct Case {
        QZRect drop;
        int selected;
    };
    const Case cases[] = {
        {QZRect(10, 70, 30, 90), 2},  // 3 and 4 by the same area: the upper one wins
        {QZRect(10, 85, 30, 100), 1}, // only the last
        {QZRect(10, 0, 30, 15), 5},   // the first most: all of them
        {QZRect(10, 30, 30, 55), 3},  // 10 rows of segment 1, 15 of segment 2
        {QZRect(200, 0, 220, 20), 0}, // none
        {QZRect(0, 0, -1, -1), 0},    // the empty rectangle covers nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(fabricSelection(s, c.drop), c.selected) << c.drop.top;
    std::vector<QZRect> none;
    EXPECT_EQ(fabricSelection(none, QZRect(0, 0, 10, 10)), 0);
}

} // namespace
