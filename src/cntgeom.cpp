/*
 * Scores overlaps between rectangles and shifts the spans of a row in place, keeping their widths.
 * A span's right edge may equal the next one's left, which counts as touching and not as
 * overlapping. rowMakeRoom knows nothing of the row's own edges and may move a span out on the
 * left; rowPushInside is the pass that applies them.
 */
#include "cntgeom.h"

#include <limits>

std::int32_t overlapScore(const QZRect& a, const QZRect& b) {
    const QZRect i = a.intersection(b);
    if (i.isEmptyRect())
        return 0;
    // Widened before multiplying: 50000 by 50000 is 2500000000, which 32 bits cannot hold and
    // which is then cut to 2147483647.
    const std::int64_t area = std::int64_t(i.right - i.left) * (i.bottom - i.top);
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    return std::int32_t(area > kMax ? kMax : area);
}

bool holdsPoint(const QZRect& r, const QZPoint& p) {
    return !r.isEmptyRect() && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool rowMakeRoom(std::span<RowSpan> held, std::int32_t newLeft) {
    std::size_t n = 0; // spans passed: the neighbour is the one before n
    while (n < held.size() && held[n].left < newLeft)
        ++n;
    bool moved = false;
    std::int32_t edge = newLeft;
    // With spans 0-10 and 10-20 and newLeft 15, the second moves to 5-15 and the first to -5-5.
    // The first gap ends the loop, as the spans further left are then not in the way.
    while (n > 0 && held[n - 1].right >= edge) {
        RowSpan& s = held[n - 1];
        const std::int32_t d = edge - s.right;
        s.left += d;
        s.right += d;
        moved = true;
        edge = s.left;
        --n;
    }
    return moved;
}

bool rowPushInside(std::span<RowSpan> held, std::int32_t rowLeft, std::int32_t rowRight) {
    bool moved = false;
    std::int32_t edge = rowLeft;
    for (RowSpan& s : held) {
        if (s.left < edge) {
            s.right += edge - s.left;
            s.left = edge;
            moved = true;
        }
        edge = s.right;
    }
    // This pass runs last, so the right edge wins when the spans are too wide together: 0-15 and
    // 10-25 in a row 0-20 end as -10-5 and 5-20.
    edge = rowRight;
    for (std::size_t i = held.size(); i-- > 0;) {
        RowSpan& s = held[i];
        if (s.right > edge) {
            s.left -= s.right - edge;
            s.right = edge;
            moved = true;
        }
        edge = s.left;
    }
    return moved;
}

std::int32_t fabricSegmentTop(std::int32_t i, std::int32_t y, std::int32_t pitch,
                              std::int32_t height, std::int32_t columns) {
    if (columns <= 1)
        return y + i * pitch;
    // Multiplying before dividing loses less to rounding. With pitch 20, height 11 and 3 columns
    // the tops lie 0, 5 and 10 below y, and segment 4 lies 5 + 20 = 25 below it.
    const std::int64_t spread = std::int64_t(i % columns) * (pitch - height + 1) / (columns - 1);
    return std::int32_t(y + spread + std::int64_t(i / columns) * pitch);
}

std::int32_t fabricSelection(std::span<const QZRect> segments, const QZRect& drop) {
    std::int32_t best = 0;
    std::size_t winner = segments.size();
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::int32_t area = overlapScore(segments[i], drop);
        // Strictly greater, so the earlier of equal segments stays the winner and one without
        // overlap never becomes it. Winner 3 of 5 segments gives 2.
        if (area > best) {
            best = area;
            winner = i;
        }
    }
    return winner == segments.size() ? 0 : std::int32_t(segments.size() - winner);
}
