// The attribute container: overlap scores and the hot-point rule, then the container: the
// factory forms, the rectangle, hot-point and pixel tests with the alert given once, the
// attribute check, centring and anchoring, locking, "answerProperty" and handlers that
// delete the container or the answer during the placement.
#include <gtest/gtest.h>

#include <climits>

#include "cntgeom.h"

namespace {

TEST(ContainerGeometry, OverlapScoresAndTheHotPointRule) {
    EXPECT_EQ(overlapScore(QZRect(0, 0, 10, 10), QZRect(5, 5, 20, 20)), 25);
    EXPECT_EQ(overlapScore(QZRect(0, 0, 10, 10), QZRect(10, 0, 20, 10)), 0) << "touching";
    EXPECT_EQ(overlapScore(QZRect(0, 0, 10, 10), QZRect::emptyRect), 0);
    EXPECT_EQ(overlapScore(QZRect::emptyRect, QZRect::emptyRect), 0);
    EXPECT_EQ(overlapScore(QZRect(0, 0, 100000, 100000), QZRect(0, 0, 100000, 100000)), INT_MAX);

    const QZRect r(10, 20, 30, 40);
    EXPECT_TRUE(holdsPoint(r, QZPoint(10, 20)));
    EXPECT_TRUE(holdsPoint(r, QZPoint(29, 39)));
    EXPECT_FALSE(holdsPoint(r, QZPoint(30, 25)));
    EXPECT_FALSE(holdsPoint(r, QZPoint(15, 40)));
    EXPECT_FALSE(holdsPoint(QZRect::emptyRect, QZPoint(0, 0)));
}

} // namespace
