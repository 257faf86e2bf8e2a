// Geometry that the containers share: overlap scores, the hot-point rule, the passes that
// make room in a row and keep its answers inside it, and the fabric's segment layout and
// selection. Plain functions over rectangles, so that they are tested without trinkets.
#pragma once

#include <cstdint>
#include <span>

#include "qzrect.h"

// The area of the shared pixels of the two rectangles; 0 when they share none. Saturates at
// the largest 32-bit value.
std::int32_t overlapScore(const QZRect& a, const QZRect& b);

// The point lies in the rectangle: left and top inclusive, right and bottom exclusive. Never
// in the empty rectangle.
bool holdsPoint(const QZRect& r, const QZPoint& p);

// One answer of a row: the left and right edges of its drop rectangle.
struct RowSpan {
    std::int32_t left;
    std::int32_t right;
};

// Makes room left of a new answer whose drop rectangle starts at newLeft. The held spans are
// in row order, the new one not among them: the last span whose left is less than newLeft
// is its left neighbour; it and the spans before it that reach to the edge are moved left
// so that each ends where the next begins. True when a span was moved, also by 0 (a
// neighbour right against the new answer).
bool rowMakeRoom(std::span<RowSpan> held, std::int32_t newLeft);

// Pushes the spans (in row order) right so that none starts before the row's left or
// before the end of the one before it, then left so that none ends after the row's right
// or after the start of the one after it. True when a span moved.
bool rowPushInside(std::span<RowSpan> held, std::int32_t rowLeft, std::int32_t rowRight);

// The top of fabric segment i (from 0): groups of columns segments follow each other pitch
// apart; within a group the tops are spread evenly from the group's top down to
// pitch - height + 1 below it. One column spreads nothing.
std::int32_t fabricSegmentTop(std::int32_t i, std::int32_t y, std::int32_t pitch,
                              std::int32_t height, std::int32_t columns);

// How many segments, counted from the last, an answer with the drop rectangle selects: from
// the segment it covers most (of equal areas the upper one) down to the last; 0 when it
// covers none.
std::int32_t fabricSelection(std::span<const QZRect> segments, const QZRect& drop);
