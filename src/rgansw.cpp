/*
 * Gives an answer its picture, and holds helpers for making, playing and labelling pictures and
 * for reading script arguments. The picture is the child with index 1; setGraphic replaces it
 * there, and playing, stopping and recolouring look it up again by that index, so they do nothing
 * when no picture could be made. Scripts reach the class through create and the table in
 * registerInterface. The hot point is kept as an offset and turned into a screen position when
 * asked for.
 */
#include "rgansw.h"

#include <string>

#include "fontfact.h"
#include "gamelog.h"
#include "gameutil.h"
#include "qzanim.h"
#include "qzscrptb.h"
#include "rtext.h"

namespace {

using Link = QZLinkToObj<RGraphicAnswer>;

QZSR sRGraphicAnswerClass("RGraphicAnswer", RGraphicAnswer::create);

} // namespace

// ---- the shared pieces

namespace answerparts {

QZAnimation* makeGraphic(std::int16_t id, std::int32_t x, std::int32_t y) {
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    // Tested before the source is called, so no stream is opened that no window could show.
    if (!QZAnimation::sourceURL || !w)
        return nullptr;
    QZIStream* stream = QZAnimation::sourceURL(id);
    if (!stream)
        return nullptr;
    auto* a = new QZAnimation(stream, x, y, w);
    a->play();
    return a;
}

RText* makeLabel(const char* text, const QZRect& on) {
    // Half the width is added to the left edge, rounding down: 10 to 21 gives 10 + 5 = 15.
    const std::int32_t x = on.left + (on.right - on.left) / 2;
    const std::int32_t y = on.top + (on.bottom - on.top) / 2;
    return new RText(text, nullptr, 0, x, y, 1, QZTrinketWindow::firstWindow);
}

QZFont* readFontArgs(std::int16_t& colour) {
    // Four arguments are taken in either form, before the form is known.
    const std::string first = QZScriptableObject::nextArg();
    const std::string second = QZScriptableObject::nextArg();
    const std::string third = QZScriptableObject::nextArg();
    const std::string fourth = QZScriptableObject::nextArg();
    // The colour's place depends on the form: "12", "3" means NFNT font 12 in colour 3, while the
    // longer form has its colour in fourth place.
    if (third.empty()) {
        colour = parseScriptShort(second.c_str());
        return FontFactory::useNFNTFont(parseScriptShort(first.c_str()));
    }
    colour = parseScriptShort(fourth.c_str());
    return FontFactory::useTTFont(first.c_str(), parseScriptNumberWrapped(second.c_str()),
                                  parseScriptNumberWrapped(third.c_str()));
}

void readAnimationFlags(std::int32_t& flag1, std::int32_t& flag2) {
    const std::string first = QZScriptableObject::nextArg();
    const std::string second = QZScriptableObject::nextArg();
    // The first argument's number counts only when it stands alone: "3" gives 3 and 0. The second
    // alone gives 0 and 1, and two arguments give 1 and 1 whatever they say, even "0" and "0".
    if (second.empty()) {
        flag1 = parseScriptNumberWrapped(first.c_str());
        flag2 = 0;
    } else if (first.empty()) {
        flag1 = 0;
        flag2 = 1;
    } else {
        flag1 = flag2 = 1;
    }
}

void playGraphic(QZTrinket* graphic) {
    // The cast gives null for a missing child or another kind of trinket, and the call then has no
    // effect.
    if (auto* a = dynamic_cast<QZAnimation*>(graphic)) {
        a->setLoopCount(-1);
        a->unpause();
    }
}

void stopGraphic(QZTrinket* graphic) {
    if (auto* a = dynamic_cast<QZAnimation*>(graphic))
        a->stop();
}

} // namespace answerparts

// ---- the picture answer

RGraphicAnswer::RGraphicAnswer(std::int32_t x, std::int32_t y, std::int32_t layer,
                               std::int16_t graphicID, const char* attr, std::int32_t v)
    : RAnswer(x, y, layer), attribute(attr ? attr : ""), value(v) {
    // When no picture can be made the answer still exists, with its attribute and value but no
    // child at index 1.
    if (QZAnimation* g = answerparts::makeGraphic(graphicID, x, y))
        addTrinket(g, 0, 1, 1);
}

RGraphicAnswer::~RGraphicAnswer() {
    // Called while the attribute and the other members still exist; they are gone by the time the
    // base destructor runs.
    announceDeath();
    attribute.clear();
}

QZScriptableObject* RGraphicAnswer::create() {
    const std::int32_t x = parseScriptNumberWrapped(nextArg());
    const std::int32_t y = parseScriptNumberWrapped(nextArg());
    const std::int32_t layer = parseScriptNumberWrapped(nextArg());
    const std::int16_t id = parseScriptShort(nextArg());
    const std::string attr = nextArg();
    const std::int32_t v = parseScriptNumberWrapped(nextArg());
    // Tested after the six arguments are read, so they are consumed even when no answer is made.
    if (!QZTrinketWindow::firstWindow)
        return nullptr;
    return new RGraphicAnswer(x, y, layer, id, attr.c_str(), v);
}

void RGraphicAnswer::setGraphic(std::int16_t id) {
    // The old picture goes first and is not restored: if the new one cannot be made, the answer is
    // left without any. The new one is placed at the home point, wherever the answer is now.
    removeTrinkets(1);
    if (QZAnimation* g = answerparts::makeGraphic(id, getHomeX(), getHomeY()))
        addTrinket(g, 0, 1, 1);
}

void RGraphicAnswer::playAnimation() {
    answerparts::playGraphic(getTrinket(1));
}

void RGraphicAnswer::stopAnimation() {
    answerparts::stopGraphic(getTrinket(1));
}

void RGraphicAnswer::replacePaletteEntry(std::uint8_t from, std::uint8_t to) {
    if (auto* a = dynamic_cast<QZAnimation*>(getTrinket(1)))
        a->replaceColorIndices(from, to, -2);
}

QZPoint RGraphicAnswer::getHotPoint() {
    // Taken from the present bounds, so the point moves with the answer: a left edge of 100 and an
    // offset of 12 give 112.
    const QZRect& b = *getBounds();
    return QZPoint(b.left + hotPoint.x, b.top + hotPoint.y);
}

// ---- the script interface

void RGraphicAnswer::getNothing(void* b) {
    // Stands in as the reader of "graphicID", which can be set but reads as empty text.
    writeResult(b, std::string_view());
}
void RGraphicAnswer::setHotPointXText(void* v) {
    // Writing sets the offset, while reading gives the screen position: with the left edge at 100,
    // a script that writes 12 reads back 112. The y pair works the same way.
    hotPoint.x = parseScriptNumberWrapped(v);
}
void RGraphicAnswer::getHotPointXText(void* b) {
    writeResult(b, getHotPoint().x);
}
void RGraphicAnswer::setHotPointYText(void* v) {
    hotPoint.y = parseScriptNumberWrapped(v);
}
void RGraphicAnswer::getHotPointYText(void* b) {
    writeResult(b, getHotPoint().y);
}

void RGraphicAnswer::scriptReplacePaletteEntry() {
    const std::int32_t from = parseScriptNumberWrapped(nextArg());
    const std::int32_t to = parseScriptNumberWrapped(nextArg());
    // Cut to 8 bits, so 300 becomes 44.
    replacePaletteEntry(std::uint8_t(from), std::uint8_t(to));
}

void RGraphicAnswer::registerInterface() {
    RAnswer::registerInterface();
    // Built once and shared by the instances, while the method links below are made for this
    // object.
    static const QZSDataRow<RGraphicAnswer> kData[] = {
        QZSRow<&RGraphicAnswer::setAttributeString, &RGraphicAnswer::attribute>{"attribute"},
        QZSNumberRow<&RGraphicAnswer::value, parseScriptNumberWrapped>{"value"},
        QZSRow<&RGraphicAnswer::setGraphic, &RGraphicAnswer::getNothing, parseScriptNumberWrapped>{
            "graphicID"},
        {"hotPointX", &RGraphicAnswer::setHotPointXText, &RGraphicAnswer::getHotPointXText},
        {"hotPointY", &RGraphicAnswer::setHotPointYText, &RGraphicAnswer::getHotPointYText},
        QZSNumberRow<&RGraphicAnswer::isUsingHotPoint, parseScriptNumberWrapped>{"isUsingHotPoint"},
    };
    addDataProperties(kData);
    const Link play(this, &RGraphicAnswer::playAnimation);
    const Link stop(this, &RGraphicAnswer::stopAnimation);
    const Link replace(this, &RGraphicAnswer::scriptReplacePaletteEntry);
    addMethod("playAnimation", &play);
    addMethod("stopAnimation", &stop);
    addMethod("replacePaletteEntry", &replace);
}
