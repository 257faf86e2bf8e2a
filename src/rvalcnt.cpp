/*
 * Decides which answers a container takes, where they land and when it is solved. An answer is
 * first offered to accepts(), which also reports an overlap score, and then placed through
 * answerPlaced(), which snaps it into position before handing it on. Pile height and value total
 * are recomputed from the held answers at each request, so there is no running total to keep in
 * step.
 */
#include "rvalcnt.h"

#include "cntgeom.h"
#include "gamelog.h"
#include "gameutil.h"
#include "qzanim.h"
#include "qzlink.h"
#include "ranswer.h"

#include <string>

namespace {

QZSR sRValueContainerClass("RValueContainer", RValueContainer::create);
QZSR sRStackingContainerClass("RStackingContainer", RStackingContainer::create);

std::int32_t heightOf(RAnswer* a) {
    const QZRect d = a->getDropRect();
    return d.bottom - d.top;
}

// Sums that wrap as 32-bit sums do, without overflowing.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}

} // namespace

// ---- the value container

RValueContainer::RValueContainer(const QZRect& rect, std::int32_t z, std::int32_t v)
    : RShapedContainer(rect, z), value(v) {}

RValueContainer::RValueContainer(std::int16_t resource, std::int32_t x, std::int32_t y,
                                 std::int32_t z, std::int32_t v)
    : RShapedContainer(resource, x, y, z), value(v) {}

RValueContainer::~RValueContainer() {
    // Called from this destructor because virtual calls still reach this class here; in a base
    // destructor they no longer would.
    announceDeath();
}

QZScriptableObject* RValueContainer::create() {
    return createFromArgs<RValueContainer, std::int32_t>();
}

bool RValueContainer::accepts(RAnswer* answer, std::int32_t& score) {
    if (!answer)
        return false;
    // The score is written before the tests, so a refused answer has one too; a null answer leaves
    // it untouched.
    score = overlapScore(*getBounds(), answer->getDropRect());
    if (!enabled || answerCount() != 0 || !answer->intersectsRect(*getBounds()))
        return false;
    if (rejectIncorrectAnswers) {
        bool present = false;
        const std::int32_t v = numberOf(answer, "value", &present);
        // An answer without a "value" is refused, whatever number was read for it.
        return present && v == value;
    }
    return true;
}

bool RValueContainer::isSolved() {
    if (answerCount() != 1)
        return false;
    bool present = false;
    const std::int32_t v = numberOf(answers.getHead()->data, "value", &present);
    return present && v == value;
}

void RValueContainer::answerPlaced(RAnswer* answer) {
    if (!answer)
        return;
    answer->snapTo(*getBounds());
    // One layer above the container, so the answer isn't level with it.
    answer->setZ(getZ() + 1);
    answerPlacedThenLock(answer);
}

void RValueContainer::registerInterface() {
    RShapedContainer::registerInterface();
    static const QZSDataRow<RValueContainer> kData[] = {
        QZSNumberRow<&RValueContainer::value, parseScriptNumberWrapped>{"value"},
    };
    addDataProperties(kData);
}

// ---- the stacking container

RStackingContainer::RStackingContainer(const QZRect& rect, std::int32_t z, std::int32_t v,
                                       std::int32_t count)
    : RShapedContainer(rect, z), solvedAnswerCount(count), value(v) {}

RStackingContainer::RStackingContainer(std::int16_t resource, std::int32_t x, std::int32_t y,
                                       std::int32_t z, std::int32_t v, std::int32_t count)
    : RShapedContainer(resource, x, y, z), solvedAnswerCount(count), value(v) {}

RStackingContainer::~RStackingContainer() {
    announceDeath();
}

QZScriptableObject* RStackingContainer::create() {
    return createFromArgs<RStackingContainer, std::int32_t, std::int32_t>();
}

bool RStackingContainer::accepts(RAnswer* answer, std::int32_t& score) {
    if (!answer)
        return false;
    score = overlapScore(*getBounds(), answer->getDropRect());
    const QZRect& b = *getBounds();
    // Summed in 64 bits so that the test can't overflow. An exact fit counts: in a container 100
    // high with a pile of 70, an answer 30 high is accepted and one of 31 is not.
    return enabled && std::int64_t(heightOf(answer)) + stackHeight() <= b.bottom - b.top &&
           answer->intersectsRect(b);
}

bool RStackingContainer::isFull() {
    return stackHeight() < getBounds()->bottom - getBounds()->top;
}

std::int32_t RStackingContainer::stackHeight() const {
    std::int32_t sum = 0;
    for (const auto* e = answers.getHead(); e; e = e->next)
        sum = wrapAdd(sum, heightOf(e->data));
    return sum;
}

std::int32_t RStackingContainer::answerValue() {
    std::int32_t sum = 0;
    for (const auto* e = answers.getHead(); e; e = e->next)
        sum = wrapAdd(sum, numberOf(e->data, "value"));
    return sum;
}

bool RStackingContainer::isSolved() {
    // A count of -1 switches the count test off. An empty pile adds up to 0, so it is solved at
    // once if the target is 0 and the count is -1 or 0.
    return answerValue() == value &&
           (solvedAnswerCount == -1 || solvedAnswerCount == answerCount());
}

void RStackingContainer::answerPlaced(RAnswer* answer) {
    if (!answer)
        return;
    // An answer already in the pile keeps its place: stackTop() counts its height, so snapping it
    // again would lift it by that much.
    if (!holds(answer)) {
        const std::int32_t h = heightOf(answer);
        const QZRect& b = *getBounds();
        // Read before the answer joins the pile. With the bottom edge at 200 and a pile of 50, an
        // answer 30 high lands between 120 and 150.
        const std::int32_t top = stackTop();
        answer->snapTo(QZRect(b.left, top - h, b.right, top));
    }
    RContainer::answerPlaced(answer);
}

// Closes the gap before the answer is let go, while its height and position can still be compared
// with the rest. If answers have their tops at 170, 150 and 110 and the middle one, 20 high, is
// taken, the one at 110 drops to 130 and the one at 170 stays.
void RStackingContainer::removeAnswer(RAnswer* answer) {
    if (answer && holds(answer)) {
        const std::int32_t h = heightOf(answer);
        const std::int32_t y0 = answer->getDropRect().top;
        bool moved = false;
        for (const auto* e = answers.getHead(); e; e = e->next) {
            if (e->data == answer || e->data->getDropRect().top >= y0)
                continue;
            // Set afresh for each answer, because offset() takes both by reference and may change
            // them.
            std::int32_t dx = 0, dy = h;
            e->data->offset(dx, dy);
            moved = true;
        }
        // One sound for the whole drop, and none when the topmost answer was taken.
        if (moved)
            playSound(droppedSound);
    }
    RContainer::removeAnswer(answer);
}

void RStackingContainer::registerInterface() {
    RShapedContainer::registerInterface();
    static const QZSDataRow<RStackingContainer> kData[] = {
        QZSRow<kQZSIgnoreValue, &RStackingContainer::answerValue>{"answerValue"},
        QZSNumberRow<&RStackingContainer::droppedSound, parseScriptNumberWrapped>{"droppedSound"},
        QZSNumberRow<&RStackingContainer::solvedAnswerCount, parseScriptNumberWrapped>{
            "solvedAnswerCount"},
        QZSNumberRow<&RStackingContainer::value, parseScriptNumberWrapped>{"value"},
    };
    addDataProperties(kData);
}
