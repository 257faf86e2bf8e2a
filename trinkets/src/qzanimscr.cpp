// The script interface of animations: "frame", "sequence", "drawDirection", "param" and
// "soundOn", the default method, "forever", "stamp" and "unstamp", the events "paused" and
// "special".
#include "qzanim.h"
#include "qzlink.h"
#include "qzsound.h"

namespace {

using Link = QZLinkToObj<QZAnimation>;

// The field selector of "param": 0 or 1 frame, 2 dx, 3 dy, 4 delay.
std::int16_t* paramField(AOEntry& e, std::uint32_t selector) {
    // The selector is unsigned, so a negative script value such as -1 wraps to 4294967295 and ends
    // at the null default like any other unknown selector.
    switch (selector) {
    case 0:
    case 1:
        return &e.frame;
    case 2:
        return &e.dx;
    case 3:
        return &e.dy;
    case 4:
        return &e.delay;
    default:
        return nullptr;
    }
}

} // namespace

void QZAnimation::registerInterface() {
    QZTrinket::registerInterface();
    // This follows the base class's registration, so that the removal acts on what the base has
    // already put in place.
    removeProperty("dblClick");
    addEvent("paused");
    addEvent("special");
    static const QZSDataRow<QZAnimation> kData[] = {
        QZSRow<&QZAnimation::setFrameText, &QZAnimation::currentFrame>{"frame"},
        {"sequence", &QZAnimation::setSequenceText, &QZAnimation::getSequenceText},
        QZSRow<&QZAnimation::setDrawDirection, &QZAnimation::drawDirection, readIntClamped>{
            "drawDirection"},
        {"param", &QZAnimation::setParamText, &QZAnimation::getParamText},
        QZSRow<&QZAnimation::setSoundOnText, &QZAnimation::soundOn>{"soundOn"},
    };
    addDataProperties(kData);
    const Link unpauseLink(this, &QZAnimation::scriptUnpause);
    addDefaultMethod(&unpauseLink);
    const Link forever(this, &QZAnimation::scriptForever);
    addMethod("forever", &forever);
    const Link stampLink(this, &QZAnimation::scriptStamp);
    addMethod("stamp", &stampLink);
    const Link unstampLink(this, &QZAnimation::scriptUnstamp);
    addMethod("unstamp", &unstampLink);
}

void QZAnimation::scriptUnpause() {
    unpause();
}

void QZAnimation::scriptForever() {
    // The count is set before unpause, so it already holds when the animation moves again.
    setLoopCount(-1);
    unpause();
}

void QZAnimation::scriptStamp() {
    stamp();
}

void QZAnimation::scriptUnstamp() {
    unstamp();
}

void QZAnimation::setFrameText(void* v) {
    setFrame(readIntClamped(v), 0);
}

void QZAnimation::setSequenceText(void* v) {
    // Scripts count sequences from 1 and the class from 0: assigning 3 selects index 2, and
    // getSequenceText adds the 1 back to answer 3.
    setSequence(readIntClamped(v) - 1, 0);
    play();
}

void QZAnimation::getSequenceText(void* b) {
    writeResult(b, sequence + 1);
}

void QZAnimation::setParamText(void* v) {
    // The selector is fetched before entries is tested, so the extra argument is consumed even
    // when there is nothing to change.
    const auto selector = static_cast<std::uint32_t>(readIntClamped(nextArg()));
    if (!entries)
        return;
    std::int16_t* field = paramField(entries[position], selector);
    if (!field)
        return;
    // Narrowing comes before the checks, so they judge exactly the sixteen-bit value that would be
    // stored.
    const auto value = static_cast<std::int16_t>(readIntClamped(v));
    // Comparing addresses singles out selectors 0 and 1; the rules below do not apply to dx, dy
    // and delay.
    if (field == &entries[position].frame) {
        // A frame that exists or a command; the end entry stays where it is, and no other
        // entry becomes one.
        if (value >= resourceFrameCount || position == lastPosition || value == kAOEnd)
            return;
    }
    *field = value;
}

void QZAnimation::getParamText(void* b) {
    const auto selector = static_cast<std::uint32_t>(readIntClamped(nextArg()));
    // Missing entries and an unknown selector both give a null field, which reads as 0.
    std::int16_t* field = entries ? paramField(entries[position], selector) : nullptr;
    writeResult(b, field ? *field : 0);
}

void QZAnimation::setSoundOnText(void* v) {
    const std::int32_t value = readIntClamped(v);
    if (value == soundOn)
        return;
    // Any other value is only stored; 0 also drops a pending pause and silences what is playing.
    soundOn = value;
    if (value == 0) {
        pausePending = 0;
        stopSounds();
    }
}
