/*
 * Lays dropped answers out in a row and judges the result. accepts compares summed widths with the
 * row; answerPlaced shifts the neighbours, lets the base class take the answer, then corrects
 * layers and positions. Both shifts work on a copy of the answers' edges: readSpans fills it, a
 * geometry helper changes it, and applySpans moves the answers by the difference. The two derived
 * kinds judge by walking the same ordered list, joining texts or adding numbers.
 */
#include "rrowcnt.h"

#include "gamelog.h"
#include "gameutil.h"
#include "qzanim.h"
#include "qzlink.h"
#include "ranswer.h"

#include <algorithm>

namespace {

QZSR sRHorizontalContainerClass("RHorizontalContainer", RHorizontalContainer::create);
QZSR sRHorizontalValueContainerClass("RHorizontalValueContainer",
                                     RHorizontalValueContainer::create);

// An answer goes after the held ones whose left edge is strictly smaller.
std::int32_t byLeftEdge(RAnswer* existing, RAnswer* item) {
    return existing->getDropRect().left < item->getDropRect().left;
}

std::int64_t widthOf(RAnswer* a) {
    const QZRect d = a->getDropRect();
    // Subtracted in 64 bits, so edges near the ends of the 32-bit range can't overflow.
    return std::int64_t(d.right) - d.left;
}

} // namespace

// ---- both rows

RRowContainer::RRowContainer(const QZRect& rect, std::int32_t z) : RShapedContainer(rect, z) {
    // Set before any answer arrives, since spans, layers and the joined text all take list order
    // as left to right.
    answers.compare = byLeftEdge;
}

RRowContainer::RRowContainer(std::int16_t resource, std::int32_t x, std::int32_t y, std::int32_t z)
    : RShapedContainer(resource, x, y, z) {
    answers.compare = byLeftEdge;
}

RRowContainer::~RRowContainer() {
    announceDeath();
}

bool RRowContainer::accepts(RAnswer* answer, std::int32_t& score) {
    if (!answer)
        return false;
    const QZRect& row = *getBounds();
    // Written before the enabled test, so a disabled row still reports its overlap; a null answer
    // leaves score untouched.
    score = overlapScore(row, answer->getDropRect());
    if (!enabled)
        return false;
    std::int64_t widths = widthOf(answer);
    for (const auto* e = answers.getHead(); e; e = e->next)
        widths += widthOf(e->data);
    // An exact fit passes: in a row 300 wide holding widths 120 and 100, an answer of 80 makes 300
    // and is taken, one of 81 is refused.
    return widths <= std::int64_t(row.right) - row.left && answer->intersectsRect(row);
}

bool RRowContainer::isFull() {
    std::int64_t widths = 0;
    for (const auto* e = answers.getHead(); e; e = e->next)
        widths += widthOf(e->data);
    const QZRect& row = *getBounds();
    return widths >= std::int64_t(row.right) - row.left;
}

void RRowContainer::readSpans() {
    spans.clear();
    for (const auto* e = answers.getHead(); e; e = e->next) {
        const QZRect d = e->data->getDropRect();
        spans.push_back({d.left, d.right});
    }
    // applySpans measures against this copy, so a new change of spans needs a fresh readSpans
    // first.
    before = spans;
}

void RRowContainer::applySpans() {
    std::size_t i = 0;
    // Entries pair with answers by position, so the list must not change after readSpans. An
    // answer read at left 40 whose span now starts at 55 moves by 15.
    for (const auto* e = answers.getHead(); e && i < spans.size(); e = e->next, ++i) {
        std::int32_t dx = spans[i].left - before[i].left, dy = 0;
        if (dx != 0)
            e->data->offset(dx, dy);
    }
}

void RRowContainer::answerPlaced(RAnswer* answer) {
    if (!answer)
        return;
    const QZRect r = answer->getDropRect();
    bool moved = false;
    // An answer already held has its own span in the list, so room is made just for a newcomer.
    if (!holds(answer)) {
        readSpans();
        moved = rowMakeRoom(spans, r.left);
        applySpans();
    }
    // Both guards are tested after the base call, before the row or the answer is touched again.
    QZGuard alive(*this);
    QZGuard answerAlive(*answer);
    RContainer::answerPlaced(answer);
    if (!alive || !answerAlive)
        return;
    const QZRect& row = *getBounds();
    answer->snapTo(QZRect(r.left, row.top, r.right, row.bottom));
    restackAnswers();
    // Read again because the list now includes the newcomer at its snapped place.
    readSpans();
    // The call stands left of the || so that it runs even when room was already made.
    moved = rowPushInside(spans, row.left, row.right) || moved;
    applySpans();
    if (moved)
        playSound(slideSound);
}

void RRowContainer::restackAnswers() {
    const std::int64_t n = answerCount();
    std::int64_t layer = std::int64_t(getZ()) + 1;
    // A negative step starts higher, so the stack stays above the row: z 10, deltaZ -2 and three
    // answers give 17, 15, 13. With deltaZ 2 they get 11, 13, 15.
    if (deltaZ < 0)
        layer -= std::int64_t(deltaZ) * n;
    for (const auto* e = answers.getHead(); e; e = e->next) {
        e->data->setZ(std::int32_t(std::clamp<std::int64_t>(layer, INT32_MIN, INT32_MAX)));
        layer += deltaZ;
    }
}

void RRowContainer::setDeltaZ(std::int32_t d) {
    deltaZ = d;
    restackAnswers();
}

void RRowContainer::registerInterface() {
    RShapedContainer::registerInterface();
    // deltaZ has a setter, so a script's write restacks the held answers at once; slideSound is
    // merely stored for the next slide.
    static const QZSDataRow<RRowContainer> kData[] = {
        QZSRow<&RRowContainer::setDeltaZ, &RRowContainer::deltaZ, parseScriptNumberWrapped>{
            "deltaZ"},
        QZSNumberRow<&RRowContainer::slideSound, parseScriptNumberWrapped>{"slideSound"},
    };
    addDataProperties(kData);
}

// ---- the horizontal container

RHorizontalContainer::~RHorizontalContainer() {
    announceDeath();
}

QZScriptableObject* RHorizontalContainer::create() {
    return createFromArgs<RHorizontalContainer>();
}

std::string RHorizontalContainer::getAnswerMatchString() {
    std::string s;
    // An answer without the property adds nothing. With no separator, "ca" then "t" gives the same
    // "cat" as "c" then "at".
    for (const auto* e = answers.getHead(); e; e = e->next)
        if (const char* v = e->data->getProperty("attribute"))
            s += v;
    return s;
}

bool RHorizontalContainer::isSolved() {
    const std::string s = getAnswerMatchString();
    // One exact match is enough; with no match strings added, the row can't be solved.
    return std::find(matches.begin(), matches.end(), s) != matches.end();
}

void RHorizontalContainer::addMatchMethod() {
    addAnswerMatch(nextArg());
}

void RHorizontalContainer::registerInterface() {
    RRowContainer::registerInterface();
    static const QZSDataRow<RHorizontalContainer> kData[] = {
        QZSRow<kQZSIgnoreValue, &RHorizontalContainer::getAnswerMatchString>{"answerMatchString"},
    };
    addDataProperties(kData);
    using Link = QZLinkToObj<RHorizontalContainer>;
    const Link add(this, &RHorizontalContainer::addMatchMethod);
    const Link dump(this, &RHorizontalContainer::dumpAnswerMatches);
    addMethod("addAnswerMatch", &add);
    addMethod("dumpAnswerMatches", &dump);
}

// ---- the value row

RHorizontalValueContainer::RHorizontalValueContainer(const QZRect& rect, std::int32_t z,
                                                     std::int32_t v)
    : RRowContainer(rect, z), value(v) {}

RHorizontalValueContainer::RHorizontalValueContainer(std::int16_t resource, std::int32_t x,
                                                     std::int32_t y, std::int32_t z, std::int32_t v)
    : RRowContainer(resource, x, y, z), value(v) {}

RHorizontalValueContainer::~RHorizontalValueContainer() {
    announceDeath();
}

QZScriptableObject* RHorizontalValueContainer::create() {
    // The extra type is the value after z: three arguments mean resource, z, value; five mean
    // resource, x, y, z, value; six mean x, y, width, height, z, value.
    return createFromArgs<RHorizontalValueContainer, std::int32_t>();
}

std::int32_t RHorizontalValueContainer::getAnswerValue() {
    // Unsigned, so overflow wraps: 2147483647 and 1 give -2147483648. An answer without the number
    // counts as 0.
    std::uint32_t sum = 0;
    for (const auto* e = answers.getHead(); e; e = e->next)
        sum += std::uint32_t(numberOf(e->data, "value"));
    return std::int32_t(sum);
}

void RHorizontalValueContainer::registerInterface() {
    RRowContainer::registerInterface();
    using V = RHorizontalValueContainer;
    static const QZSDataRow<RHorizontalValueContainer> kData[] = {
        QZSRow<kQZSIgnoreValue, &V::getAnswerValue>{"answerValue"},
        QZSNumberRow<&V::value, parseScriptNumberWrapped>{"value"},
    };
    addDataProperties(kData);
}
