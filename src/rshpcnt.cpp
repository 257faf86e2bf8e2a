/*
 * Gives a container its bounds from a rectangle or a playing animation, and passes highlight,
 * play, stop and palette calls on to that animation. They reach it through graphic(), so without
 * one nothing changes on screen. The static helpers turn script values into rectangles, numbers
 * and comparisons.
 */
#include "rshpcnt.h"

#include "gamelog.h"
#include "qzanim.h"
#include "qzlink.h"

namespace {

using Link = QZLinkToObj<RShapedContainer>;

} // namespace

RShapedContainer::RShapedContainer(const QZRect& rect, std::int32_t z) : RContainer(z) {
    setBounds(rect);
}

RShapedContainer::RShapedContainer(std::int16_t resource, std::int32_t x, std::int32_t y,
                                   std::int32_t z)
    : RContainer(z) {
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    // Needs both the hook and a window; without them, or without a stream, the container is left
    // with no graphic.
    QZIStream* stream = QZAnimation::sourceURL && w ? QZAnimation::sourceURL(resource) : nullptr;
    if (!stream)
        return;
    auto* a = new QZAnimation(stream, x, y, w);
    a->play();
    addTrinket(a, 0, 1, 1);
}

QZAnimation* RShapedContainer::graphic() const {
    // Null both for a missing child 1 and for one that is no animation, so callers test the
    // result.
    return dynamic_cast<QZAnimation*>(getTrinket(1));
}

void RShapedContainer::setHighlighted(std::int32_t flag) {
    // Stored as given, even without a graphic: 5 reads back as 5 and shows frame 2.
    highlighted = flag;
    if (QZAnimation* g = graphic())
        g->setFrame(flag ? 2 : 1, 0);
}

void RShapedContainer::playAnimation() {
    if (QZAnimation* g = graphic()) {
        g->setLoopCount(-1);
        g->unpause();
    }
}

void RShapedContainer::stopAnimation() {
    if (QZAnimation* g = graphic())
        g->stop();
}

void RShapedContainer::replacePaletteEntry(std::uint8_t from, std::uint8_t to) {
    if (QZAnimation* g = graphic())
        g->replaceColorIndices(from, to, -2);
}

QZRect RShapedContainer::rectOf(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    // Unsigned sums wrap instead of overflowing: x 2147483647 with width 1 gives the right edge
    // -2147483648.
    return QZRect(x, y, std::int32_t(std::uint32_t(x) + std::uint32_t(w)),
                  std::int32_t(std::uint32_t(y) + std::uint32_t(h)));
}

std::int32_t RShapedContainer::numberOf(QZScriptableObject* answer, const char* name,
                                        bool* present) {
    const char* v = answer ? answer->getProperty(name) : nullptr;
    // Tells a missing property from one that reads as 0, since both return 0.
    if (present)
        *present = v != nullptr;
    return v ? parseScriptNumberWrapped(v) : 0;
}

bool RShapedContainer::propertyIs(QZScriptableObject* answer, const char* name,
                                  const std::string& text) {
    const char* v = answer ? answer->getProperty(name) : nullptr;
    return v && text == v;
}

// ---- the script interface

void RShapedContainer::registerInterface() {
    RContainer::registerInterface();
    // Script writes go through setHighlighted, so the frame follows the value.
    static const QZSDataRow<RShapedContainer> kData[] = {
        QZSRow<&RShapedContainer::setHighlighted, &RShapedContainer::highlighted,
               parseScriptNumberWrapped>{"highlighted"},
    };
    addDataProperties(kData);
    const Link play(this, &RShapedContainer::playAnimation);
    const Link stop(this, &RShapedContainer::stopAnimation);
    addMethod("playAnimation", &play);
    addMethod("stopAnimation", &stop);
}
