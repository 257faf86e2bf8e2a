// The row containers: the make-room and push passes on spans, then the rows themselves:
// acceptance by widths, fullness, placement with its pushes and slide sound, ordering by left
// edge, layers, match strings and sums, the factory forms and a handler that deletes the row.
#include <gtest/gtest.h>

#include <vector>

#include "cntgeom.h"

namespace {

std::vector<RowSpan> spansOf(std::initializer_list<std::pair<int, int>> list) {
    std::vector<RowSpan> v;
    for (auto [l, r] : list)
        v.push_back({l, r});
    return v;
}

std::vector<std::pair<int, int>> pairs(const std::vector<RowSpan>& v) {
    std::vector<std::pair<int, int>> p;
    for (const RowSpan& s : v)
        p.push_back({s.left, s.right});
    return p;
}

TEST(RowPasses, MakingRoomLeftOfTheNewAnswer) {
    struct Case {
        std::vector<RowSpan> held;
        int newLeft;
        std::vector<std::pair<int, int>> after;
        bool moved;
    };
    const Case cases[] = {
        // No neighbour: the head starts at or after the new left.
        {spansOf({{50, 70}}), 50, {{50, 70}}, false},
        {spansOf({{60, 70}}), 50, {{60, 70}}, false},
        // A neighbour that ends before the new answer stays.
        {spansOf({{0, 20}}), 30, {{0, 20}}, false},
        // Right against it: moved by 0, but it counts.
        {spansOf({{0, 30}}), 30, {{0, 30}}, true},
        // Overlapped by 10: pushed 10 left, and the one before it as far as they touch.
        {spansOf({{5, 25}, {25, 40}}), 30, {{-5, 15}, {15, 30}}, true},
        // A gap before the neighbour's new left stops the chain.
        {spansOf({{0, 10}, {20, 40}}), 30, {{0, 10}, {10, 30}}, true},
        // Answers right of the new left are not touched.
        {spansOf({{0, 40}, {60, 80}}), 30, {{-10, 30}, {60, 80}}, true},
        {{}, 30, {}, false},
    };
    for (const Case& c : cases) {
        std::vector<RowSpan> held = c.held;
        EXPECT_EQ(rowMakeRoom(held, c.newLeft), c.moved) << c.newLeft;
        EXPECT_EQ(pairs(held), c.after) << c.newLeft;
    }
}

TEST(RowPasses, PushingEveryAnswerInsideTheRow) {
    struct Case {
        std::vector<RowSpan> held;
        std::vector<std::pair<int, int>> after;
        bool moved;
    };
    // The row runs from 0 to 100.
    const Case cases[] = {
        {spansOf({{10, 30}, {40, 60}}), {{10, 30}, {40, 60}}, false},  // gaps stay
        {spansOf({{-10, 10}, {15, 30}}), {{0, 20}, {20, 35}}, true},   // past the left edge
        {spansOf({{20, 40}, {30, 50}}), {{20, 40}, {40, 60}}, true},   // an overlap
        {spansOf({{50, 70}, {90, 110}}), {{50, 70}, {80, 100}}, true}, // past the right edge
        // Both ways in one call.
        {spansOf({{-10, 20}, {15, 45}, {80, 110}}), {{0, 30}, {30, 60}, {70, 100}}, true},
    };
    for (const Case& c : cases) {
        std::vector<RowSpan> held = c.held;
        EXPECT_EQ(rowPushInside(held, 0, 100), c.moved);
        EXPECT_EQ(pairs(held), c.after);
    }
}

} // namespace
