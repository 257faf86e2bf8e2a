// Regions as y-x banded rectangles, and the GDI region calls over them.
#include "win/region.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "win/copy.h"

namespace win {
namespace {

using i64 = std::int64_t;

// Stands for the next edge or top of an operand that has run out. It lies beyond any LONG, so
// std::min picks the other operand.
constexpr i64 kInf = std::numeric_limits<i64>::max();

// The limit that setEllipse and setPolygon put on their input, both ends included; setRect does
// not apply it.
bool inRange(i64 v) {
    return v >= -Region::kMaxCoord && v <= Region::kMaxCoord;
}

const RECT* bandEnd(const RECT* p, const RECT* end) {
    // Reads p->top before comparing with end, so the band must not be empty.
    const LONG top = p->top;
    while (p != end && p->top == top) {
        ++p;
    }
    return p;
}

// The first of [p, end) for which before() is false; before() must hold for a prefix. Written
// without branches on the data, which suits the unpredictable searches of hit tests.
template <class Before> const RECT* partitionPoint(const RECT* p, const RECT* end, Before before) {
    // The answer stays within [p, p + n]. Both outcomes of a test keep n - half elements, so the
    // number of rounds depends on n alone: 5 shrinks to 3, 2 and 1, and the last element is tested
    // after the loop.
    std::size_t n = static_cast<std::size_t>(end - p);
    if (n == 0) {
        return p;
    }
    while (n > 1) {
        const std::size_t half = n / 2;
        p = before(p[half - 1]) ? p + half : p;
        n -= half;
    }
    return p + (before(*p) ? 1 : 0);
}

// The first rectangle whose bottom is below y: bands are ordered by top and by bottom alike.
const RECT* firstBelow(const RECT* p, const RECT* end, i64 y) {
    // Bottoms are exclusive, so a rectangle with bottom == y already lies above row y and is
    // passed over.
    return partitionPoint(p, end, [y](const RECT& r) { return r.bottom <= y; });
}

// Scratch list for results, reused so that combining allocates nothing once it has grown.
RectList& scratch() {
    // One list per thread, shared by combine, setUnion, setEllipse and setPolygon. Its contents
    // last until the next of these calls, and combine and setUnion may swap it with the list of a
    // region.
    thread_local RectList list;
    return list;
}

// Appends bands in order; a band that touches the band above with equal spans is merged into it.
// The list is written through a pointer into room made ahead; finish() gives it its length.
class BandWriter {
public:
    explicit BandWriter(RectList& out) : out_(out) {
        // The list is stretched over its whole capacity so that spans can be stored through cur_
        // without push_back. Until finish() its size counts unused places too, so out must not be
        // read before then.
        out_.resize(std::max<std::size_t>(out_.capacity(), 64));
        cur_ = out_.data();
        end_ = cur_ + out_.size();
    }

    void finish() { out_.resize(size()); }

    void beginBand(i64 top, i64 bottom) {
        // An index and not a pointer, because grow() can move the storage while the band is being
        // written.
        start_ = size();
        top_ = static_cast<LONG>(top);
        bottom_ = static_cast<LONG>(bottom);
    }
    [[gnu::always_inline]] void span(i64 left, i64 right) {
        // Spans are half-open, and the caller passes them from left to right with a gap between
        // neighbours; nothing here sorts or joins them.
        if (cur_ == end_) {
            grow(1);
        }
        *cur_++ = RECT{static_cast<LONG>(left), top_, static_cast<LONG>(right), bottom_};
    }
    // Room for up to most more rectangles, written through the pointer answered.
    // edgesUpTo then keeps, as spans of the band begun last, those before the pointer it is
    // given, of which only the left and right edges were written.
    RECT* roomFor(std::size_t most) {
        // Growing moves the storage, so a pointer answered earlier is invalid after another call
        // that needs room.
        if (static_cast<std::size_t>(end_ - cur_) < most) {
            grow(most);
        }
        return cur_;
    }
    void edgesUpTo(RECT* p) {
        // Completes the rectangles of which SpanUnion wrote just the left and right edges. They
        // are not part of the list until cur_ moves past them.
        for (RECT* r = cur_; r != p; ++r) {
            r->top = top_;
            r->bottom = bottom_;
        }
        cur_ = p;
    }
    void endBand() {
        const std::size_t n = size() - start_;
        // A band without spans leaves no trace. The prev fields keep describing the last band
        // written, and the rows skipped show up as prevBottom_ != top_, which prevents a merge
        // across the gap.
        if (n == 0) {
            return;
        }
        RECT* const base = out_.data();
        // Span 10-20 on rows 0-5 followed by the same span on rows 5-8 becomes one rectangle on
        // rows 0-8: the upper bottom is moved down and the new copy is dropped by resetting cur_.
        // The first band cannot match, as prevCount_ starts at 0 and n is at least 1.
        if (n == prevCount_ && prevBottom_ == top_ &&
            sameSpans(base + prevStart_, base + start_, n)) {
            for (std::size_t i = 0; i < n; ++i) {
                base[prevStart_ + i].bottom = bottom_;
            }
            cur_ = base + start_;
            prevBottom_ = bottom_;
            return;
        }
        prevStart_ = start_;
        prevCount_ = n;
        prevBottom_ = bottom_;
    }
    // The spans [p, e) of one band, in the band begun last.
    void spans(const RECT* p, const RECT* e) {
        // The source must not lie in the list being written, since making room can move that list.
        RECT* o = roomFor(static_cast<std::size_t>(e - p));
        for (; p != e; ++p) {
            *o++ = RECT{p->left, top_, p->right, bottom_};
        }
        cur_ = o;
    }
    // Whole bands [p, q) of one operand, unchanged.
    void bands(const RECT* p, const RECT* q) {
        // The first band goes through endBand because it may continue the band written before it.
        // The bands after it come from one operand that is already merged, so they cannot join
        // among themselves and are copied as a block.
        const RECT* e = bandEnd(p, q);
        beginBand(p->top, p->bottom);
        spans(p, e);
        endBand();
        if (e == q) {
            return;
        }
        const auto n = static_cast<std::size_t>(q - e);
        CopyMemory(roomFor(n), e, n * sizeof(RECT));
        cur_ += n;
        // Finds where the last copied band begins, so that the next band written can still be
        // merged into it.
        const RECT* last = q - 1;
        while (last != e && (last - 1)->top == last->top) {
            --last;
        }
        prevCount_ = static_cast<std::size_t>(q - last);
        prevStart_ = size() - prevCount_;
        prevBottom_ = last->bottom;
    }
    // A writer needs the whole sweep; AnySink is the sink that ends it early.
    static constexpr bool done() { return false; }

private:
    std::size_t size() const { return static_cast<std::size_t>(cur_ - out_.data()); }
    void grow(std::size_t more) {
        const std::size_t n = size();
        // At least doubles the list: a full one of 64 grows to 128 when one more place is needed.
        // cur_ and end_ are then set anew, as the old storage may be gone.
        out_.resize(std::max(2 * out_.size(), n + more));
        cur_ = out_.data() + n;
        end_ = out_.data() + out_.size();
    }
    static bool sameSpans(const RECT* a, const RECT* b, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            // Top and bottom are left out on purpose: the two bands compared lie one above the
            // other, so those edges differ.
            if (a[i].left != b[i].left || a[i].right != b[i].right) {
                return false;
            }
        }
        return true;
    }

    RectList& out_;
    RECT* cur_ = nullptr;
    RECT* end_ = nullptr;
    std::size_t start_ = 0;
    std::size_t prevStart_ = 0;
    std::size_t prevCount_ = 0;
    LONG prevBottom_ = 0;
    LONG top_ = 0;
    LONG bottom_ = 0;
};

// Stops the sweep at the first pixel of the result.
struct AnySink {
    // Set at the first span that reaches the sink. This type has no roomFor or edgesUpTo, so it
    // cannot be used with the OpOr form of mergeSpans.
    bool found = false;
    void beginBand(i64, i64) {}
    void span(i64, i64) { found = true; }
    void spans(const RECT* p, const RECT* e) { found = found || p != e; }
    void bands(const RECT* p, const RECT* q) { found = found || p != q; }
    void endBand() {}
    bool done() const { return found; }
};

// keepA: the pixels of a alone are in the result; keepB likewise.
struct OpAnd {
    // In these four types keepA must equal op(true, false) and keepB op(false, true). runAlone
    // goes by the constants and mergeSpans by the operator, so a mismatch would make the result
    // depend on how the bands happen to line up.
    static constexpr bool keepA = false;
    static constexpr bool keepB = false;
    bool operator()(bool a, bool b) const { return a && b; }
};
struct OpOr {
    static constexpr bool keepA = true;
    static constexpr bool keepB = true;
    bool operator()(bool a, bool b) const { return a || b; }
};
struct OpXor {
    static constexpr bool keepA = true;
    static constexpr bool keepB = true;
    // Spans that touch come out joined: with a at 0-5 and b at 5-9 both states flip at 5, the
    // result stays true, and one span 0-9 is emitted.
    bool operator()(bool a, bool b) const { return a != b; }
};
struct OpDiff {
    static constexpr bool keepA = true;
    static constexpr bool keepB = false;
    // With a at 0-10 and b at 4-6 this turns true at 0, false at 4, true at 6 and false at 10, so
    // mergeSpans emits 0-4 and 6-10.
    bool operator()(bool a, bool b) const { return a && !b; }
};

// Merges the spans of one band of each operand (either may be empty) into the sink.
template <class Op, class Sink>
void mergeSpans(const RECT* a, const RECT* ae, const RECT* b, const RECT* be, Op op, Sink& sink) {
    bool inA = false;
    bool inB = false;
    bool in = false;
    i64 start = 0;
    while (a != ae || b != be) {
        // The next edge of a is the right one while the walk is inside its current span and the
        // left one otherwise. An operand that has run out answers kInf.
        const i64 xa = a != ae ? (inA ? a->right : a->left) : kInf;
        const i64 xb = b != be ? (inB ? b->right : b->left) : kInf;
        const i64 x = std::min(xa, xb);
        // Both operands take an edge at the same x before op is asked. Asking in between could
        // emit a span of no width or split one in two.
        if (xa == x) {
            if (inA) {
                ++a;
            }
            inA = !inA;
        }
        if (xb == x) {
            if (inB) {
                ++b;
            }
            inB = !inB;
        }
        const bool now = op(inA, inB);
        // A span is emitted when the result turns false. None is left open at the end, because all
        // four operators give false outside both operands.
        if (now != in) {
            if (now) {
                start = x;
            } else {
                sink.span(start, x);
            }
            in = now;
        }
    }
}

// Builds a band's union from spans taken in order of their left edges, each one that reaches
// the span being built extending it. Each span is written ahead and kept when a gap follows it,
// which spares an unpredictable branch per span.
class SpanUnion {
public:
    // Takes the first span of the band, so the union has at least one span from the start.
    SpanUnion(RECT* out, LONG left, LONG right) : o_(out), left_(left), right_(right) {}
    [[gnu::always_inline]] void take(LONG left, LONG right) {
        // Strictly greater: a span that begins exactly where the current one ends extends it,
        // which keeps touching spans out of the result.
        const bool gap = left > right_;
        o_->left = left_;
        o_->right = right_;
        // The slot is written on each call, but o_ moves on after a gap alone; without one the
        // next write replaces it. For 0-5, 3-8 and 10-12 the second call widens the span to 0-8,
        // the third keeps it, and end() adds 10-12.
        o_ += gap ? 1 : 0;
        left_ = gap ? left : left_;
        right_ = std::max(right_, right);
    }
    // Past the last span.
    RECT* end() {
        // The span still being built has not been kept by take(), so it is stored here.
        o_->left = left_;
        o_->right = right_;
        return o_ + 1;
    }

private:
    RECT* o_;
    LONG left_;
    LONG right_;
};

// The union of one band of each operand.
template <class Sink>
void mergeSpans(const RECT* a, const RECT* ae, const RECT* b, const RECT* be, OpOr, Sink& sink) {
    if (a == ae && b == be) {
        return;
    }
    // The most that can come out is one span for each one that goes in, when none of them touch.
    RECT* const o = sink.roomFor(static_cast<std::size_t>((ae - a) + (be - b)));
    // Starts with the span whose left edge is smallest, since SpanUnion relies on that order. The
    // tests for an empty side come before the reads of a->left and b->left.
    const RECT* p = b == be || (a != ae && a->left <= b->left) ? a++ : b++;
    SpanUnion u(o, p->left, p->right);
    while (a != ae && b != be) {
        const bool fromA = a->left <= b->left;
        const RECT* q = fromA ? a : b;
        a += fromA ? 1 : 0;
        b += fromA ? 0 : 1;
        u.take(q->left, q->right);
    }
    for (; a != ae; ++a) {
        u.take(a->left, a->right);
    }
    for (; b != be; ++b) {
        u.take(b->left, b->right);
    }
    sink.edgesUpTo(u.end());
}

// Passes on the part of one operand's bands from y up to limit (the other operand's next band),
// in bulk where whole bands fit, or skips it when that operand alone gives nothing.
template <bool keep, class Sink>
void runAlone(const RECT*& p, const RECT*& band, const RECT* end, i64& y, i64 limit, Sink& sink) {
    if (keep) {
        // Writes what is left of the current band, from y down to its bottom or to where the other
        // operand starts. With this band on rows 0-10 and the other operand starting at row 4,
        // rows 0-4 are written here and the rest is left for mergeSpans.
        const i64 bottom = std::min<i64>(p->bottom, limit);
        sink.beginBand(y, bottom);
        sink.spans(p, band);
        sink.endBand();
        y = bottom;
        // The band was cut at limit, so p and band must go on naming it for the rows that remain.
        if (p->bottom > y) {
            return;
        }
        p = band;
        // Bands that end at or above limit do not meet the other operand, so they are passed on
        // whole. One that crosses limit stays for the next round of sweep.
        const RECT* q = firstBelow(p, end, limit);
        if (q != p) {
            sink.bands(p, q);
            // The bulk copy may cover gaps between bands, so y is taken from the last band copied.
            y = (q - 1)->bottom;
            p = q;
        }
    } else {
        // Skips the bands that end by limit. Once the other operand has run out limit is kInf,
        // which skips everything and ends the sweep.
        p = firstBelow(p, end, limit);
        y = limit;
    }
    band = p != end ? bandEnd(p, end) : end;
}

// Walks the y intervals on which both operands keep the same spans, in order.
template <class Op, class Sink>
void sweep(std::span<const RECT> a, std::span<const RECT> b, Op op, Sink& sink) {
    const RECT* pa = a.data();
    const RECT* ea = pa + a.size();
    const RECT* pb = b.data();
    const RECT* eb = pb + b.size();
    // pa up to bandA is the current band of a, and pb up to bandB that of b. The pair has to move
    // together.
    const RECT* bandA = pa != ea ? bandEnd(pa, ea) : ea;
    const RECT* bandB = pb != eb ? bandEnd(pb, eb) : eb;
    i64 y = std::numeric_limits<i64>::min();
    while (pa != ea || pb != eb) {
        const i64 ta = pa != ea ? pa->top : kInf;
        const i64 tb = pb != eb ? pb->top : kInf;
        // Jumps over rows that neither operand covers, at the start as well as between bands.
        if (y < ta && y < tb) {
            y = std::min(ta, tb);
        }
        // A band that ended at or above y has already been left behind, so a top at or above y
        // means that the current band covers row y.
        const bool inA = ta <= y;
        const bool inB = tb <= y;
        if (!inB) {
            runAlone<Op::keepA>(pa, bandA, ea, y, tb, sink);
        } else if (!inA) {
            runAlone<Op::keepB>(pb, bandB, eb, y, ta, sink);
        } else {
            // Both bands cover y, and their spans stay the same until the first of them ends. A on
            // rows 0-10 and B on rows 4-12 share rows 4-10 here; the rest goes through runAlone.
            const i64 next = std::min(pa->bottom, pb->bottom);
            sink.beginBand(y, next);
            mergeSpans(pa, bandA, pb, bandB, op, sink);
            sink.endBand();
            y = next;
            // Both tests are needed, since the two bands may end on the same row.
            if (pa->bottom <= y) {
                pa = bandA;
                bandA = pa != ea ? bandEnd(pa, ea) : ea;
            }
            if (pb->bottom <= y) {
                pb = bandB;
                bandB = pb != eb ? bandEnd(pb, eb) : eb;
            }
        }
        // Lets AnySink end the walk after the first band that gives a pixel.
        if (sink.done()) {
            return;
        }
    }
}

// Combines without storing a result; intersects and isSubsetOf use it to ask whether the result
// would be empty.
template <class Op> bool anyPixel(const Region& a, const Region& b, Op op) {
    AnySink sink;
    sweep(a.rects(), b.rects(), op, sink);
    return sink.found;
}

// False when either box has no area.
bool boxesOverlap(const RECT& a, const RECT& b) {
    // Edges are half-open, so boxes that merely touch do not overlap: 0-5 and 5-9 share no column.
    return a.left < a.right && b.left < b.right && a.left < b.right && b.left < a.right &&
           a.top < b.bottom && b.top < a.bottom;
}

// Equal boxes contain each other. An empty region has the box 0, 0, 0, 0, so callers deal with
// empty operands before asking.
bool boxContains(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// Largest s with s * s <= v.
std::uint64_t isqrt(std::uint64_t v) {
    // Above 2^53 a double cannot hold each integer, so the root may be slightly off; the two loops
    // step it down or up to the exact answer.
    std::uint64_t s = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(v)));
    while (s > 0 && s * s > v) {
        --s;
    }
    while ((s + 1) * (s + 1) <= v) {
        ++s;
    }
    return s;
}

// Ceiling of n / d for d > 0.
i64 ceilDiv(i64 n, i64 d) {
    // Integer division cuts toward zero, which already is the ceiling for a negative quotient: 7 /
    // 2 gives 4 here, and -7 / 2 gives -3.
    return n >= 0 ? (n + d - 1) / d : -((-n) / d);
}

} // namespace

void Region::setEmpty() {
    // A region has three forms: empty, with a zero box and no list; one rectangle, held in box_
    // alone; and two or more, held in many_ with box_ as their bounds. The methods choose their
    // path by many_.empty(), so a list of one must not be stored.
    box_ = {0, 0, 0, 0};
    many_.clear();
}

void Region::setRect(LONG left, LONG top, LONG right, LONG bottom) {
    many_.clear();
    // Edges that are equal or reversed give the empty region; they are not swapped.
    if (right <= left || bottom <= top) {
        box_ = {0, 0, 0, 0};
    } else {
        box_ = {left, top, right, bottom};
    }
}

int Region::kind() const {
    if (empty()) {
        return NULLREGION;
    }
    return many_.empty() ? SIMPLEREGION : COMPLEXREGION;
}

std::size_t Region::rectCount() const {
    if (!many_.empty()) {
        return many_.size();
    }
    return empty() ? 0 : 1;
}

std::span<const RECT> Region::rects() const {
    // The span points into this region, at many_ or at box_ itself, so it must not be used after
    // the region changes.
    if (!many_.empty()) {
        return many_;
    }
    if (empty()) {
        return {};
    }
    return {&box_, 1};
}

void Region::assignBanded(std::span<const RECT> list) {
    // The list must already be in banded, merged form, as BandWriter leaves it; nothing is checked
    // here. Lists of none or one take the forms without many_.
    if (list.empty()) {
        setEmpty();
        return;
    }
    if (list.size() == 1) {
        box_ = list.front();
        many_.clear();
        return;
    }
    copyList(list.data(), list.size());
    setBoxFromList();
}

void Region::copyList(const RECT* list, std::size_t n) {
    // Growing sets only the new places before they are overwritten.
    many_.resize(n);
    // n is 0 when combine copies a region without a list; many_ is then just emptied.
    if (n != 0) {
        CopyMemory(many_.data(), list, n * sizeof(RECT));
    }
}

void Region::setBoxFromList() {
    // Any band may reach furthest left or right, so the whole list is scanned. Bands run downward,
    // so the first gives the top and the last the bottom. The list must not be empty.
    LONG left = many_.front().left;
    LONG right = many_.front().right;
    for (const RECT& r : many_) {
        left = std::min(left, r.left);
        right = std::max(right, r.right);
    }
    box_ = {left, many_.front().top, right, many_.back().bottom};
}

bool Region::contains(LONG x, LONG y) const {
    // Also turns away each point of an empty region, whose box has no area.
    if (x < box_.left || x >= box_.right || y < box_.top || y >= box_.bottom) {
        return false;
    }
    if (many_.empty()) {
        return true;
    }
    const RECT* end = many_.data() + many_.size();
    // Lands on the first rectangle of the first band that ends below row y. If that band starts
    // below y too, the point lies in a gap between bands.
    const RECT* p = firstBelow(many_.data(), end, y);
    if (p == end || p->top > y) {
        return false;
    }
    // The spans of a band are ordered by left and by right alike.
    const LONG top = p->top;
    // The test on top makes lower bands fail, so the true answers form a prefix as partitionPoint
    // requires. With spans 0-10 and 20-30 and x = 15 it stops at 20-30, whose left edge is past x,
    // so the point is outside.
    p = partitionPoint(p, end, [top, x](const RECT& r) { return r.top == top && r.right <= x; });
    return p != end && p->top == top && p->left <= x;
}

bool Region::intersects(const RECT& r) const {
    if (r.right <= r.left || r.bottom <= r.top || !boxesOverlap(box_, r)) {
        return false;
    }
    if (many_.empty()) {
        return true;
    }
    const RECT* end = many_.data() + many_.size();
    // Starting at the first band that ends below r.top and stopping at one that starts at or below
    // r.bottom settles the rows, so the loop compares columns alone.
    for (const RECT* p = firstBelow(many_.data(), end, r.top); p != end && p->top < r.bottom; ++p) {
        if (p->left < r.right && p->right > r.left) {
            return true;
        }
    }
    return false;
}

bool Region::intersects(const Region& other) const {
    if (empty() || other.empty() || !boxesOverlap(box_, other.box_)) {
        return false;
    }
    // Two plain rectangles are their own boxes, so the overlap found above is the answer.
    if (many_.empty() && other.many_.empty()) {
        return true;
    }
    return anyPixel(*this, other, OpAnd{});
}

bool Region::isSubsetOf(const Region& other) const {
    if (empty()) {
        return true;
    }
    if (!boxContains(other.box_, box_)) {
        return false;
    }
    if (other.many_.empty()) {
        return true;
    }
    // A subset leaves nothing when the other region is taken away from it, and the search stops at
    // the first pixel left over.
    return !anyPixel(*this, other, OpDiff{});
}

bool Region::operator==(const Region& other) const {
    const auto a = rects();
    const auto b = other.rects();
    // Comparing lists is enough because equal sets of pixels have equal lists: touching spans and
    // equal touching bands are merged when a region is built.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right ||
            a[i].bottom != b[i].bottom) {
            return false;
        }
    }
    return true;
}

bool Region::offset(LONG dx, LONG dy) {
    // Moving an empty region would give it a box other than zero, which isValid refuses.
    if (empty()) {
        return true;
    }
    constexpr i64 lo = std::numeric_limits<LONG>::min();
    constexpr i64 hi = std::numeric_limits<LONG>::max();
    // The rectangles lie within the box, so checking the box in 64 bits covers them too. The check
    // comes before anything moves: a refused offset leaves the region unchanged.
    if (i64{box_.left} + dx < lo || i64{box_.right} + dx > hi || i64{box_.top} + dy < lo ||
        i64{box_.bottom} + dy > hi) {
        return false;
    }
    auto move = [dx, dy](RECT& r) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    };
    move(box_);
    for (RECT& r : many_) {
        move(r);
    }
    return true;
}

bool Region::combine(const Region& a, const Region& b, int mode) {
    auto copyOf = [this](const Region& src) {
        // The destination may be one of the operands, and then it already holds the answer.
        if (&src != this) {
            box_ = src.box_;
            copyList(src.many_.data(), src.many_.size());
        }
        return true;
    };
    // The result is built here and not in many_, because a or b may be this region and must stay
    // readable during the sweep.
    RectList& out = scratch();
    switch (mode) {
    case RGN_COPY:
        return copyOf(a);
    case RGN_AND: {
        if (!boxesOverlap(a.box_, b.box_)) {
            setEmpty();
            return true;
        }
        if (a.many_.empty() && b.many_.empty()) {
            // The edges are computed and passed by value before setRect changes anything, so an
            // operand may be this region.
            setRect(std::max(a.box_.left, b.box_.left), std::max(a.box_.top, b.box_.top),
                    std::min(a.box_.right, b.box_.right), std::min(a.box_.bottom, b.box_.bottom));
            return true;
        }
        // A rectangle that covers the other operand does not change an intersection, so a copy
        // replaces the sweep.
        if (a.many_.empty() && boxContains(a.box_, b.box_)) {
            return copyOf(b);
        }
        if (b.many_.empty() && boxContains(b.box_, a.box_)) {
            return copyOf(a);
        }
        BandWriter w(out);
        sweep(a.rects(), b.rects(), OpAnd{}, w);
        w.finish();
        break;
    }
    case RGN_OR: {
        // An empty operand is tested for by itself, since its zero box says nothing about what it
        // covers.
        if (b.empty() || (a.many_.empty() && boxContains(a.box_, b.box_))) {
            return copyOf(a);
        }
        if (a.empty() || (b.many_.empty() && boxContains(b.box_, a.box_))) {
            return copyOf(b);
        }
        BandWriter w(out);
        sweep(a.rects(), b.rects(), OpOr{}, w);
        w.finish();
        break;
    }
    case RGN_XOR: {
        if (b.empty()) {
            return copyOf(a);
        }
        if (a.empty()) {
            return copyOf(b);
        }
        BandWriter w(out);
        sweep(a.rects(), b.rects(), OpXor{}, w);
        w.finish();
        break;
    }
    case RGN_DIFF: {
        // Where the boxes do not meet there is nothing to take away.
        if (!boxesOverlap(a.box_, b.box_)) {
            return copyOf(a);
        }
        if (b.many_.empty() && boxContains(b.box_, a.box_)) {
            setEmpty();
            return true;
        }
        BandWriter w(out);
        sweep(a.rects(), b.rects(), OpDiff{}, w);
        w.finish();
        break;
    }
    default:
        // An unknown mode leaves this region as it was.
        return false;
    }
    if (out.size() < 2) {
        assignBanded(out);
    } else {
        // Keeps the old list as the next scratch list: no copy, and no allocation once both
        // have grown.
        many_.swap(out);
        // Both operands have pixels here, as the empty ones returned earlier, so the two boxes
        // give the bounds without a scan. The other modes can lose pixels at the edges and need
        // the scan.
        if (mode == RGN_OR) {
            box_ = {std::min(a.box_.left, b.box_.left), std::min(a.box_.top, b.box_.top),
                    std::max(a.box_.right, b.box_.right), std::max(a.box_.bottom, b.box_.bottom)};
        } else {
            setBoxFromList();
        }
    }
    return true;
}

void Region::setUnion(std::span<const RECT> list) {
    // Rectangles waiting by top, and the edges of those crossing the current band ordered by
    // left.
    thread_local RectList waiting;
    thread_local std::vector<LONG, UnsetAllocator<LONG>> edges;
    // The input is copied before this region changes, so list may point into its own storage. The
    // work then goes down row by row: rectangles enter at their top and leave at their bottom, and
    // the rows between two such changes form one band.
    waiting.clear();
    // The box of the union is the box of its rectangles.
    RECT box{std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::max(),
             std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::min()};
    for (const RECT& r : list) {
        // Rectangles without area are dropped, as they would otherwise add spans of no width and
        // stretch the box.
        if (r.left < r.right && r.top < r.bottom) {
            waiting.push_back(r);
            box = RECT{std::min(box.left, r.left), std::min(box.top, r.top),
                       std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
        }
    }
    if (waiting.size() < 2) {
        assignBanded(waiting);
        return;
    }
    // The order among equal tops does not matter, because the insertion below sorts by left.
    std::sort(waiting.begin(), waiting.end(),
              [](const RECT& a, const RECT& b) { return a.top < b.top; });
    const std::size_t n = waiting.size();
    // One block holds three arrays of n. At most n rectangles cross a band, so none of the three
    // runs into the next. The block does not shrink between calls.
    if (edges.size() < 3 * n) {
        edges.resize(3 * n);
    }
    LONG* const lefts = edges.data();
    LONG* const rights = lefts + n;
    LONG* const bottoms = rights + n;
    constexpr LONG kNone = std::numeric_limits<LONG>::max();
    std::size_t live = 0;
    LONG lowest = kNone; // the first bottom among those crossing
    RectList& out = scratch();
    BandWriter w(out);
    const RECT* next = waiting.data();
    const RECT* const end = next + n;
    LONG y = next->top;
    while (next != end || live != 0) {
        // Nothing crosses here, so y jumps over the gap to the next rectangle.
        if (live == 0) {
            y = next->top;
        }
        // Those starting here join in order of left (a few at a time: by insertion).
        for (; next != end && next->top == y; ++next) {
            std::size_t i = live++;
            for (; i > 0 && lefts[i - 1] > next->left; --i) {
                lefts[i] = lefts[i - 1];
                rights[i] = rights[i - 1];
                bottoms[i] = bottoms[i - 1];
            }
            lefts[i] = next->left;
            rights[i] = next->right;
            bottoms[i] = next->bottom;
            lowest = std::min(lowest, next->bottom);
        }
        // The band ends at the next change. Rectangles on rows 0-10 and 4-12 give bands 0-4, 4-10
        // and 10-12. Those starting at y have been taken in, so bottom is below y and the loop
        // moves on.
        const LONG bottom = next != end ? std::min(lowest, next->top) : lowest;
        w.beginBand(y, bottom);
        SpanUnion u(w.roomFor(live), lefts[0], rights[0]);
        for (std::size_t i = 1; i < live; ++i) {
            u.take(lefts[i], rights[i]);
        }
        w.edgesUpTo(u.end());
        w.endBand();
        // Those ending at the band's bottom leave.
        if (lowest == bottom) {
            std::size_t kept = 0;
            LONG nextLowest = kNone;
            for (std::size_t i = 0; i < live; ++i) {
                const LONG b = bottoms[i];
                // Each entry is copied down to kept, which moves on when the entry stays, so one
                // that leaves is overwritten. The order by left survives.
                lefts[kept] = lefts[i];
                rights[kept] = rights[i];
                bottoms[kept] = b;
                const bool stays = b > bottom;
                kept += stays ? 1 : 0;
                nextLowest = std::min(nextLowest, stays ? b : kNone);
            }
            live = kept;
            lowest = nextLowest;
        }
        y = bottom;
    }
    w.finish();
    // Rectangles that join into one must end up in box_ alone.
    if (out.size() < 2) {
        assignBanded(out);
        return;
    }
    many_.swap(out);
    box_ = box;
}

bool Region::setEllipse(LONG left, LONG top, LONG right, LONG bottom) {
    // Emptied first, so refused coordinates leave an empty region behind; a box without area is
    // accepted and gives one too.
    setEmpty();
    if (!inRange(left) || !inRange(top) || !inRange(right) || !inRange(bottom)) {
        return false;
    }
    if (right <= left || bottom <= top) {
        return true;
    }
    // In doubled coordinates about the centre, X = 2x + 1 - (left + right) and
    // Y = 2y + 1 - (top + bottom); a pixel is inside when X²B² + Y²A² <= A²B².
    const i64 a = i64{right} - left;
    const i64 b = i64{bottom} - top;
    // The products of two squares below can pass 64 bits, hence the wider type.
    const __int128 a2 = static_cast<__int128>(a) * a;
    const __int128 b2 = static_cast<__int128>(b) * b;
    const i64 sumX = i64{left} + right;
    const i64 sumY = i64{top} + bottom;
    BandWriter w(scratch());
    for (i64 y = top; y < bottom; ++y) {
        const i64 yy = 2 * y + 1 - sumY;
        // The largest X² allowed in this row. Rounding down loses nothing, since X² is a whole
        // number. |yy| is at most b - 1, so m is not negative.
        const __int128 m = a2 * (b2 - static_cast<__int128>(yy) * yy) / b2;
        i64 s = static_cast<i64>(isqrt(static_cast<std::uint64_t>(m)));
        // X always has the parity of a + 1.
        if ((s & 1) == (a & 1)) {
            --s;
        }
        // No pixel centre of this row lies inside: s was 0 and had the wrong parity.
        if (s < 0) {
            continue;
        }
        w.beginBand(y, y + 1);
        // Solves X = -s and X = s for x, and adds 1 for the exclusive right edge. For the box 0,
        // 0, 4, 4, row 0 has m = 7 and s = 2, lowered to 1, which gives columns 1-3; row 1 has s =
        // 3 and gives 0-4. The parity step makes both halvings exact, below zero as well.
        w.span((sumX - 1 - s) / 2, (sumX - 1 + s) / 2 + 1);
        w.endBand();
    }
    w.finish();
    assignBanded(scratch());
    return true;
}

bool Region::setPolygon(const POINT* points, std::size_t count, int mode) {
    // Emptied first, so a refusal, even one in the middle of the points, leaves an empty region.
    setEmpty();
    if ((mode != ALTERNATE && mode != WINDING) || (points == nullptr && count > 0)) {
        return false;
    }
    struct Edge {
        // Stored with y0 < y1; dir keeps the direction it was drawn in, 1 for down and -1 for up,
        // which WINDING needs.
        i64 x0, y0, x1, y1;
        int dir;
    };
    std::vector<Edge> edges;
    edges.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const POINT& p = points[i];
        // The last point is joined to the first, so the caller need not repeat it.
        const POINT& q = points[(i + 1) % count];
        if (!inRange(p.x) || !inRange(p.y)) {
            return false;
        }
        // A horizontal edge crosses the centre of no row, and would make dy zero further down.
        if (p.y == q.y) {
            continue;
        }
        if (p.y < q.y) {
            edges.push_back({p.x, p.y, q.x, q.y, 1});
        } else {
            edges.push_back({q.x, q.y, p.x, p.y, -1});
        }
    }
    if (edges.empty()) {
        return true;
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.y0 < r.y0; });
    i64 yEnd = edges.front().y1;
    for (const Edge& e : edges) {
        yEnd = std::max(yEnd, e.y1);
    }
    // An edge crosses the centres of rows y0 .. y1 - 1. A crossing at x = xc starts or ends the
    // pixels whose centre is at or right of xc: those from ceil(xc - 0.5) on.
    std::vector<const Edge*> active;
    std::vector<std::pair<i64, int>> cross;
    BandWriter w(scratch());
    std::size_t nextEdge = 0;
    i64 y = edges.front().y0;
    while (y < yEnd) {
        if (active.empty() && nextEdge < edges.size() && edges[nextEdge].y0 > y) {
            y = edges[nextEdge].y0;
        }
        // Edges enter at y0 and leave at y1, so where one edge ends and the next goes on downward,
        // the shared corner is counted once.
        while (nextEdge < edges.size() && edges[nextEdge].y0 <= y) {
            active.push_back(&edges[nextEdge++]);
        }
        std::erase_if(active, [y](const Edge* e) { return e->y1 <= y; });
        if (active.empty()) {
            if (nextEdge == edges.size()) {
                break;
            }
            // Rows between separate parts: active is empty now, so the next round jumps to the
            // next edge.
            continue;
        }
        cross.clear();
        for (const Edge* e : active) {
            const i64 dy = e->y1 - e->y0;
            // The crossing less one half, as a fraction over 2 * dy, so no rounding creeps in. For
            // an edge from (0, 0) to (4, 4), row 1 gives n = -4 + 12 = 8 over 8, column 1, whose
            // centre 1.5 lies right on the edge.
            const i64 n = (2 * e->x0 - 1) * dy + (2 * (y - e->y0) + 1) * (e->x1 - e->x0);
            cross.emplace_back(ceilDiv(n, 2 * dy), e->dir);
        }
        std::sort(cross.begin(), cross.end());
        w.beginBand(y, y + 1);
        int wind = 0;
        bool in = false;
        i64 start = 0;
        for (std::size_t i = 0; i < cross.size();) {
            const i64 x = cross[i].first;
            // Crossings in the same column are taken together before deciding, so no span of zero
            // width is written.
            for (; i < cross.size() && cross[i].first == x; ++i) {
                // ALTERNATE counts crossings and WINDING adds directions. Inside two nested
                // squares drawn the same way the sum is 2: a hole for ALTERNATE, filled for
                // WINDING.
                wind += mode == ALTERNATE ? 1 : cross[i].second;
            }
            const bool now = mode == ALTERNATE ? (wind & 1) != 0 : wind != 0;
            if (now != in) {
                if (now) {
                    start = x;
                } else {
                    w.span(start, x);
                }
                in = now;
            }
        }
        // Rows with the same spans as the row above are merged here, so an upright rectangle ends
        // up as one rectangle.
        w.endBand();
        ++y;
    }
    w.finish();
    assignBanded(scratch());
    return true;
}

bool Region::isValid() const {
    // Checks the form that the other methods and operator== rely on.
    const auto list = rects();
    if (list.empty()) {
        return box_.left == 0 && box_.top == 0 && box_.right == 0 && box_.bottom == 0 &&
               many_.empty();
    }
    // One rectangle belongs in box_, without a list.
    if (list.size() == 1 && !many_.empty()) {
        return false;
    }
    RECT box = list.front();
    const RECT* prev = nullptr; // first rectangle of the band above
    std::size_t prevCount = 0;
    const RECT* p = list.data();
    const RECT* end = p + list.size();
    while (p != end) {
        const RECT* e = bandEnd(p, end);
        for (const RECT* r = p; r != e; ++r) {
            if (r->left >= r->right || r->top >= r->bottom || r->bottom != p->bottom) {
                return false;
            }
            // Spans need a real gap between them, since touching ones count as one span.
            if (r != p && (r - 1)->right >= r->left) {
                return false;
            }
        }
        if (prev != nullptr) {
            if (p->top < prev->bottom) {
                return false;
            }
            // Bands that touch must differ in their spans; otherwise they should be one band.
            if (p->top == prev->bottom && prevCount == static_cast<std::size_t>(e - p)) {
                bool same = true;
                for (std::size_t i = 0; i < prevCount; ++i) {
                    same = same && prev[i].left == p[i].left && prev[i].right == p[i].right;
                }
                if (same) {
                    return false;
                }
            }
        }
        // The spans were found to run from left to right, so the first and the last give the
        // extent of the band.
        box.left = std::min(box.left, p->left);
        box.right = std::max(box.right, (e - 1)->right);
        box.bottom = p->bottom;
        prev = p;
        prevCount = static_cast<std::size_t>(e - p);
        p = e;
    }
    return box.left == box_.left && box.top == box_.top && box.right == box_.right &&
           box.bottom == box_.bottom;
}

// The GDI calls.

Region* regionOf(HRGN rgn) {
    // The calls below that take a handle go through here, and get null for one that is not a live
    // region.
    return gdiIsLive(rgn, OBJ_REGION) ? &rgn->region : nullptr;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto* obj = new RegionObject;
    // Edges without area still give a handle, to an empty region; null is not used for that.
    obj->region.setRect(left, top, right, bottom);
    return obj;
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (rect == nullptr) {
        return nullptr;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
    Region* r = regionOf(rgn);
    if (r == nullptr) {
        return FALSE;
    }
    r->setRect(left, top, right, bottom);
    return TRUE;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    auto* obj = new RegionObject;
    // Fails when an edge is outside the accepted range; the object has no owner yet and is deleted
    // here.
    if (!obj->region.setEllipse(left, top, right, bottom)) {
        delete obj;
        return nullptr;
    }
    return obj;
}

HRGN CreateEllipticRgnIndirect(const RECT* rect) {
    if (rect == nullptr) {
        return nullptr;
    }
    return CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    // Two points pass but enclose nothing: the edge there and the edge back cross each row in the
    // same column, and the region is empty.
    if (points == nullptr || count < 2) {
        return nullptr;
    }
    auto* obj = new RegionObject;
    if (!obj->region.setPolygon(points, static_cast<std::size_t>(count), fillMode)) {
        delete obj;
        return nullptr;
    }
    return obj;
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    Region* d = regionOf(dest);
    const Region* a = regionOf(src1);
    if (d == nullptr || a == nullptr) {
        return ERROR;
    }
    // Copying does not look at src2, so that handle may be null. For other modes it must be a live
    // region.
    if (mode == RGN_COPY) {
        d->combine(*a, *a, RGN_COPY);
        return d->kind();
    }
    const Region* b = regionOf(src2);
    // dest may also be src1 or src2; combine allows for that.
    if (b == nullptr || !d->combine(*a, *b, mode)) {
        return ERROR;
    }
    return d->kind();
}

BOOL EqualRgn(HRGN a, HRGN b) {
    const Region* ra = regionOf(a);
    const Region* rb = regionOf(b);
    if (ra == nullptr || rb == nullptr) {
        return FALSE;
    }
    return *ra == *rb ? TRUE : FALSE;
}

int GetRgnBox(HRGN rgn, LPRECT box) {
    const Region* r = regionOf(rgn);
    if (r == nullptr || box == nullptr) {
        return ERROR;
    }
    *box = r->bounds();
    // The box is filled in for an empty region too, and the answer tells the caller which kind it
    // is.
    return r->kind();
}

BOOL RectInRegion(HRGN rgn, const RECT* rect) {
    const Region* r = regionOf(rgn);
    if (r == nullptr || rect == nullptr) {
        return FALSE;
    }
    return r->intersects(*rect) ? TRUE : FALSE;
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    const Region* r = regionOf(rgn);
    return r != nullptr && r->contains(x, y) ? TRUE : FALSE;
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    Region* r = regionOf(rgn);
    // ERROR also covers a move past the range of LONG, in which case the region stays where it
    // was.
    if (r == nullptr || !r->offset(dx, dy)) {
        return ERROR;
    }
    return r->kind();
}

DWORD GetRegionData(HRGN rgn, DWORD size, LPRGNDATA data) {
    const Region* r = regionOf(rgn);
    if (r == nullptr) {
        return 0;
    }
    const auto list = r->rects();
    const std::size_t bytes = list.size() * sizeof(RECT);
    // For three rectangles of 16 bytes each this is the header plus 48 bytes.
    const std::size_t needed = sizeof(RGNDATAHEADER) + bytes;
    if (needed > std::numeric_limits<DWORD>::max()) {
        return 0;
    }
    // Without a buffer, or with one too small, nothing is written and the answer is the size to
    // provide. An empty region still needs room for the header.
    if (data == nullptr || size < needed) {
        return static_cast<DWORD>(needed);
    }
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(list.size());
    data->rdh.nRgnSize = static_cast<DWORD>(bytes);
    data->rdh.rcBound = r->bounds();
    if (bytes > 0) {
        std::memcpy(data->Buffer, list.data(), bytes);
    }
    return size;
}

} // namespace win
