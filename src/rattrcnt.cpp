/*
 * Judges whether an answer fits a container for one answer, and works out where it lands once
 * placed. accepts gives a verdict and, apart from it, a score for how well the answer lies;
 * answerPlaced builds a target rectangle, lets the answer snap to it, lifts it above the container
 * and hands it on for locking. The hot point and the attribute are read as script properties of
 * the answer, so no particular kind of answer has to be known here.
 */
#include "rattrcnt.h"

#include "cntgeom.h"
#include "gamelog.h"
#include "gameutil.h"
#include "qzalert.h"
#include "qzanim.h"
#include "qzlink.h"
#include "ranswer.h"

namespace {

using Link = QZLinkToObj<RAttributeContainer>;

QZSR sRAttributeContainerClass("RAttributeContainer", RAttributeContainer::create);

constexpr const char* kNoHotPoint =
    "RAttributeContainer attempting pixel comparison: RAnswer must have hot point enabled";

QZRect moved(QZRect r, std::int32_t dx, std::int32_t dy) {
    return QZRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}

} // namespace

// A null text becomes an empty attribute, because a std::string can't be built from a null
// pointer.
RAttributeContainer::RAttributeContainer(const QZRect& rect, std::int32_t z, const char* text)
    : RShapedContainer(rect, z), attribute(text ? text : "") {}

RAttributeContainer::RAttributeContainer(std::int16_t resource, std::int32_t x, std::int32_t y,
                                         std::int32_t z, const char* text)
    : RShapedContainer(resource, x, y, z), attribute(text ? text : "") {}

RAttributeContainer::~RAttributeContainer() {
    // Announced here because attribute and warned are destroyed before the base destructors run;
    // listeners still find them whole.
    announceDeath();
}

QZScriptableObject* RAttributeContainer::create() {
    return createFromArgs<RAttributeContainer, const char*>();
}

void RAttributeContainer::warnNoHotPoint(RAnswer* answer) {
    // One pass both prunes and searches. Entries whose answer is gone are erased, and erase
    // already yields the next element, so only the last branch steps on. A match ends the pass and
    // leaves later dead entries for another call.
    for (auto it = warned.begin(); it != warned.end();) {
        if (!*it) {
            it = warned.erase(it);
        } else if (*it == answer) {
            logMessage(kLogWarning, kNoHotPoint);
            return;
        } else {
            ++it;
        }
    }
    // The first time the alert alone; the log hears of the later ones.
    warned.emplace_back(answer);
    QZAlert(kNoHotPoint, kQZAlertStyle, nullptr);
}

// A null answer is refused with score left as it was. Otherwise score is set even when the
// container is disabled or occupied, so a refusal can come with a score above zero.
bool RAttributeContainer::accepts(RAnswer* answer, std::int32_t& score) {
    if (!answer)
        return false;
    const bool base = enabled && answerCount() == 0;
    bool hasHotFlag = false;
    const bool usesHotPoint = numberOf(answer, "isUsingHotPoint", &hasHotFlag) != 0;
    // A lambda, so that the coordinates are read only by the two tests that use them.
    auto hotPoint = [&] {
        return QZPoint(numberOf(answer, "hotPointX"), numberOf(answer, "hotPointY"));
    };
    bool result;
    // Without a graphic there are no pixels to test, and the rectangle tests below take over even
    // if doPixelCompare is set.
    if (doPixelCompare && graphic()) {
        if (hasHotFlag && !usesHotPoint)
            warnNoHotPoint(answer);
        score = contains(hotPoint()) ? 1 : 0;
        result = base && score;
    } else if (!usesHotPoint) {
        // Acceptance asks the answer whether it meets the bounds, while the score measures the
        // drop rectangle, which the extras change.
        result = base && answer->intersectsRect(*getBounds());
        score = overlapScore(*getBounds(), answer->getDropRect());
    } else {
        score = holdsPoint(*getBounds(), hotPoint()) ? 1 : 0;
        result = base && score;
    }
    // Tested last and only on a hit, so a wrong attribute turns the verdict but leaves the score.
    if (result && rejectIncorrectAnswers)
        result = propertyIs(answer, "attribute", attribute);
    return result;
}

bool RAttributeContainer::isSolved() {
    // The count is checked first, since an empty list has no head to read.
    return answerCount() == 1 && propertyIs(answers.getHead()->data, "attribute", attribute);
}

// The answer goes to the container's centre, or with anchoring to the anchor point; an
// answer with a hot point is moved back by the hot point's offset from its corner, so that
// with anchoring the hot point lands on the anchor.
void RAttributeContainer::answerPlaced(RAnswer* answer) {
    if (!answer)
        return;
    const QZRect b = *answer->getBounds();
    QZRect r = *getBounds();
    // The target takes the answer's own size, which leaves snapTo no margin to share out when the
    // extras are zero. With the container at x 200, an anchor of 50 and an answer 40 wide, r runs
    // from 250 to 290 and the answer's left edge lands on 250.
    if (anchorAnswerAtPoint && !b.isEmptyRect()) {
        const std::int32_t x = getX() + answerAnchorPointX, y = getY() + answerAnchorPointY;
        r = QZRect(x, y, x + (b.right - b.left), y + (b.bottom - b.top));
    }
    if (numberOf(answer, "isUsingHotPoint") != 0 && !r.isEmptyRect()) {
        // The hot point is in the same coordinates as the bounds, so subtracting the corner gives
        // its offset inside the answer. An offset of 10 moves the target from 250 to 240, and the
        // hot point comes to lie on 250.
        const std::int32_t hx = numberOf(answer, "hotPointX") - b.left;
        const std::int32_t hy = numberOf(answer, "hotPointY") - b.top;
        r = moved(r, -hx, -hy);
    }
    // Snapping and layering come before the lock step, so that step sees the answer at its final
    // place, one layer above the container.
    answer->snapTo(r);
    answer->setZ(getZ() + 1);
    answerPlacedThenLock(answer);
}

// ---- the script interface

void RAttributeContainer::getAnswerProperty(void* b) {
    // The argument names the property wanted. Without an answer, or when the answer gives null for
    // that name, the result is empty text.
    const std::string name = nextArg();
    std::string value;
    if (answerCount() == 1)
        if (const char* v = answers.getHead()->data->getProperty(name.c_str()))
            value = v;
    writeResult(b, value);
}

void RAttributeContainer::replacePaletteMethod() {
    // Two statements fix the order of reading, which isn't specified among the arguments of one
    // call. The casts keep the low byte, so 256 would count as 0.
    const auto from = std::uint8_t(parseScriptNumberWrapped(nextArg()));
    const auto to = std::uint8_t(parseScriptNumberWrapped(nextArg()));
    replacePaletteEntry(from, to);
}

void RAttributeContainer::registerInterface() {
    RShapedContainer::registerInterface();
    using A = RAttributeContainer;
    static const QZSDataRow<RAttributeContainer> kData[] = {
        QZSNumberRow<&A::anchorAnswerAtPoint, parseScriptNumberWrapped>{"anchorAnswerAtPoint"},
        QZSNumberRow<&A::answerAnchorPointX, parseScriptNumberWrapped>{"answerAnchorPointX"},
        QZSNumberRow<&A::answerAnchorPointY, parseScriptNumberWrapped>{"answerAnchorPointY"},
        QZSRow<kQZSIgnoreValue, &A::getAnswerProperty>{"answerProperty"},
        QZSRow<&A::setAttributeText, &A::attribute>{"attribute"},
        QZSNumberRow<&A::doPixelCompare, parseScriptNumberWrapped>{"doPixelCompare"},
    };
    addDataProperties(kData);
    const Link replace(this, &RAttributeContainer::replacePaletteMethod);
    addMethod("replacePaletteEntry", &replace);
}
