/*
 * Builds an answer from two graphics, each with a text label, and lets scripts restyle and animate
 * them. The parts are children found by id: graphic i has id i and its label id 2 + i, and the
 * methods look them up afresh instead of keeping pointers. A graphic that failed to load has no
 * label, so label code has to accept null. All font changes meet in adoptFont, which holds one
 * FontFactory font for both labels, and changes to a label's text, font or position end by
 * recomputing the bounds.
 */
#include "rdgtansw.h"

#include <algorithm>

#include "fontfact.h"
#include "gamelog.h"
#include "gameutil.h"
#include "qzanim.h"
#include "qzfont.h"
#include "qzlink.h"
#include "qzscrptb.h"
#include "rgansw.h"
#include "rtext.h"

namespace {

using Link = QZLinkToObj<RDoubleGraphicTextAnswer>;

// Ties the script class name to create, which reads its arguments from the script call.
QZSR sRDoubleGraphicTextAnswerClass("RDoubleGraphicTextAnswer", RDoubleGraphicTextAnswer::create);

} // namespace

// The base position is the smaller x and the smaller y taken separately, so it need not be either
// point: (40, 10) and (15, 60) give (15, 10). A null attribute is stored as an empty string.
RDoubleGraphicTextAnswer::RDoubleGraphicTextAnswer(std::int32_t x1, std::int32_t y1,
                                                   std::int16_t graphic1, const char* text1,
                                                   std::int32_t x2, std::int32_t y2,
                                                   std::int16_t graphic2, const char* text2,
                                                   std::int32_t layer, const char* attr,
                                                   std::int32_t v)
    : RAnswer(std::min(x1, x2), std::min(y1, y2), layer), attribute(attr ? attr : ""), value(v),
      point1(x1, y1), point2(x2, y2) {
    makeGraphic(1, graphic1, text1);
    makeGraphic(2, graphic2, text2);
}

RDoubleGraphicTextAnswer::~RDoubleGraphicTextAnswer() {
    // Comes first so that listeners still find the attribute and the font in place.
    announceDeath();
    attribute.clear();
    if (font) {
        FontFactory::doneUsingFont(font);
        font = nullptr;
    }
}

QZScriptableObject* RDoubleGraphicTextAnswer::create() {
    // Each nextArg call takes the following script argument, so the reads stand in separate
    // statements in the script's order; inside one argument list C++ would not fix their order.
    // The texts are copied into strings that last until the constructor returns.
    const std::int32_t x1 = parseScriptNumberWrapped(nextArg());
    const std::int32_t y1 = parseScriptNumberWrapped(nextArg());
    const std::int16_t g1 = parseScriptShort(nextArg());
    const std::string t1 = nextArg();
    const std::int32_t x2 = parseScriptNumberWrapped(nextArg());
    const std::int32_t y2 = parseScriptNumberWrapped(nextArg());
    const std::int16_t g2 = parseScriptShort(nextArg());
    const std::string t2 = nextArg();
    const std::int32_t layer = parseScriptNumberWrapped(nextArg());
    const std::string attr = nextArg();
    const std::int32_t v = parseScriptNumberWrapped(nextArg());
    // Tested only after all eleven arguments have been consumed; without a window no object is
    // made.
    if (!QZTrinketWindow::firstWindow)
        return nullptr;
    return new RDoubleGraphicTextAnswer(x1, y1, g1, t1.c_str(), x2, y2, g2, t2.c_str(), layer,
                                        attr.c_str(), v);
}

// Graphic i and, only when it came, its label centred on it.
void RDoubleGraphicTextAnswer::makeGraphic(std::int32_t i, std::int16_t id, const char* text) {
    const QZPoint at = i == 1 ? point1 : point2;
    QZAnimation* g = answerparts::makeGraphic(id, at.x, at.y);
    if (!g)
        return;
    // The graphic takes id i and the label 2 + i, so the labels are children 3 and 4. The label is
    // placed from the loaded graphic's bounds, which is why the graphic has to exist first.
    addTrinket(g, 0, i, 1);
    addTrinket(answerparts::makeLabel(text, *g->getBounds()), 1, 2 + i, 1);
}

void RDoubleGraphicTextAnswer::replaceGraphic(std::int32_t i, std::int16_t id) {
    // Only the child with id i goes; the label under 2 + i stays with its text. If the new graphic
    // does not load, the slot is left empty.
    removeTrinkets(i);
    const QZPoint at = i == 1 ? point1 : point2;
    if (QZAnimation* g = answerparts::makeGraphic(id, at.x, at.y))
        addTrinket(g, 0, i, 1);
}

void RDoubleGraphicTextAnswer::setGraphic1(std::int16_t id) {
    replaceGraphic(1, id);
}

void RDoubleGraphicTextAnswer::setGraphic2(std::int16_t id) {
    replaceGraphic(2, id);
}

void RDoubleGraphicTextAnswer::playAnimations(std::int32_t flag1, std::int32_t flag2) {
    if (flag1)
        answerparts::playGraphic(getTrinket(1));
    if (flag2)
        answerparts::playGraphic(getTrinket(2));
}

void RDoubleGraphicTextAnswer::stopAnimations(std::int32_t flag1, std::int32_t flag2) {
    if (flag1)
        answerparts::stopGraphic(getTrinket(1));
    if (flag2)
        answerparts::stopGraphic(getTrinket(2));
}

RText* RDoubleGraphicTextAnswer::getLabel(std::int32_t i) const {
    // Index 1 finds child 3 and index 2 finds child 4. Any other index gives null without a
    // lookup, and the cast also gives null for an absent child.
    return i == 1 || i == 2 ? dynamic_cast<RText*>(getTrinket(2 + i)) : nullptr;
}

const char* RDoubleGraphicTextAnswer::getText(std::int32_t i) const {
    const RText* label = getLabel(i);
    return label ? label->getText() : "";
}

// Takes over a font that the caller has already obtained from FontFactory, because a later change
// or the destructor hands it back through doneUsingFont. The colour is stored even if neither
// label exists.
void RDoubleGraphicTextAnswer::adoptFont(QZFont* next, std::int16_t colour) {
    QZFont* old = font;
    font = next;
    if (old)
        FontFactory::doneUsingFont(old);
    textColorIndex = colour;
    for (std::int32_t i : {1, 2}) {
        if (RText* label = getLabel(i)) {
            label->setFont(font);
            label->setColorIndex(colour);
        }
    }
    recomputeBounds();
}

void RDoubleGraphicTextAnswer::setFont(QZFont* f, std::int16_t colour) {
    // Null selects a new system font, so adoptFont receives a font from the factory here too.
    adoptFont(FontFactory::useFont(f ? f : new QZSysFont()), colour);
}

void RDoubleGraphicTextAnswer::setFont(std::int16_t nfntID, std::int16_t colour) {
    adoptFont(FontFactory::useNFNTFont(nfntID), colour);
}

void RDoubleGraphicTextAnswer::setFont(const char* faceName, std::int32_t style, std::int32_t size,
                                       std::int16_t colour) {
    adoptFont(FontFactory::useTTFont(faceName ? faceName : "", style, size), colour);
}

void RDoubleGraphicTextAnswer::setText1(const char* text) {
    // Without a label the text is dropped, not kept for later, and getText goes on returning an
    // empty string.
    if (RText* label = getLabel(1)) {
        label->setText(text);
        recomputeBounds();
    }
}

void RDoubleGraphicTextAnswer::setText2(const char* text) {
    if (RText* label = getLabel(2)) {
        label->setText(text);
        recomputeBounds();
    }
}

void RDoubleGraphicTextAnswer::setTextColorIndex(std::int16_t colour) {
    textColorIndex = colour;
    // No bounds are recomputed here, as a colour leaves the size of the text alone.
    for (std::int32_t i : {1, 2})
        if (RText* label = getLabel(i))
            label->setColorIndex(colour);
}

void RDoubleGraphicTextAnswer::moveLabel(std::int32_t i, QZPoint& stored, std::int32_t x,
                                         std::int32_t y) {
    if (RText* label = getLabel(i)) {
        // The label moves by the difference from the stored offset, so repeating a value moves
        // nothing. With (4, 0) stored, a request for (10, -3) moves it by 6 and -3. The
        // differences are local variables because offset takes them by reference.
        std::int32_t dx = x - stored.x, dy = y - stored.y;
        label->offset(dx, dy);
    }
    // Stores the requested offset even when there is no label to move.
    stored = QZPoint(x, y);
    recomputeBounds();
}

void RDoubleGraphicTextAnswer::setText1Offset(std::int32_t x, std::int32_t y) {
    moveLabel(1, text1Offset, x, y);
}

void RDoubleGraphicTextAnswer::setText2Offset(std::int32_t x, std::int32_t y) {
    moveLabel(2, text2Offset, x, y);
}

void RDoubleGraphicTextAnswer::setGraphic1OffsetZ(std::int32_t z) {
    // Keeps the label one layer offset above its graphic: z = 5 gives child 1 the offset 5 and
    // child 3 the offset 6.
    setLayerOffset(1, z);
    setLayerOffset(3, z + 1);
}

void RDoubleGraphicTextAnswer::setGraphic2OffsetZ(std::int32_t z) {
    setLayerOffset(2, z);
    setLayerOffset(4, z + 1);
}

// ---- the script interface

void RDoubleGraphicTextAnswer::getNothing(void* b) {
    // Serves as the getter for both graphic ids, which are not stored, so reading them yields an
    // empty string.
    writeResult(b, std::string_view());
}
void RDoubleGraphicTextAnswer::getOffsetZ1Text(void* b) {
    // Reads the graphic's own offset, not the label's, so a script gets back the z it set without
    // the added 1.
    writeResult(b, layerOffsetOf(1));
}
void RDoubleGraphicTextAnswer::getOffsetZ2Text(void* b) {
    writeResult(b, layerOffsetOf(2));
}
void RDoubleGraphicTextAnswer::getText1Text(void* b) {
    writeResult(b, getText(1));
}
void RDoubleGraphicTextAnswer::getText2Text(void* b) {
    writeResult(b, getText(2));
}
void RDoubleGraphicTextAnswer::setText1XText(void* v) {
    // Passes the stored y along with the new x, so only one axis moves: from (4, 7), setting x to
    // 9 shifts the label by 5 and 0.
    setText1Offset(parseScriptNumberWrapped(v), text1Offset.y);
}
void RDoubleGraphicTextAnswer::getText1XText(void* b) {
    writeResult(b, text1Offset.x);
}
void RDoubleGraphicTextAnswer::setText1YText(void* v) {
    setText1Offset(text1Offset.x, parseScriptNumberWrapped(v));
}
void RDoubleGraphicTextAnswer::getText1YText(void* b) {
    writeResult(b, text1Offset.y);
}
void RDoubleGraphicTextAnswer::setText2XText(void* v) {
    setText2Offset(parseScriptNumberWrapped(v), text2Offset.y);
}
void RDoubleGraphicTextAnswer::getText2XText(void* b) {
    writeResult(b, text2Offset.x);
}
void RDoubleGraphicTextAnswer::setText2YText(void* v) {
    setText2Offset(text2Offset.x, parseScriptNumberWrapped(v));
}
void RDoubleGraphicTextAnswer::getText2YText(void* b) {
    writeResult(b, text2Offset.y);
}

void RDoubleGraphicTextAnswer::scriptSetFont() {
    std::int16_t colour = 0;
    // A separate statement, because readFontArgs also fills in colour; nested in the adoptFont
    // call, colour might be read before it was set.
    QZFont* f = answerparts::readFontArgs(colour);
    adoptFont(f, colour);
}

void RDoubleGraphicTextAnswer::scriptPlayAnimations() {
    std::int32_t flag1 = 0, flag2 = 0;
    answerparts::readAnimationFlags(flag1, flag2);
    playAnimations(flag1, flag2);
}

void RDoubleGraphicTextAnswer::scriptStopAnimations() {
    std::int32_t flag1 = 0, flag2 = 0;
    answerparts::readAnimationFlags(flag1, flag2);
    stopAnimations(flag1, flag2);
}

void RDoubleGraphicTextAnswer::registerInterface() {
    RAnswer::registerInterface();
    using D = RDoubleGraphicTextAnswer;
    // One static table shared by all instances. The text offset rows name their handlers directly,
    // since each sets a single axis and must also move the label.
    static const QZSDataRow<RDoubleGraphicTextAnswer> kData[] = {
        QZSRow<&D::setAttributeString, &D::attribute>{"attribute"},
        QZSNumberRow<&D::value, parseScriptNumberWrapped>{"value"},
        QZSRow<&D::setGraphic1, &D::getNothing, parseScriptNumberWrapped>{"graphic1ID"},
        QZSRow<&D::setGraphic2, &D::getNothing, parseScriptNumberWrapped>{"graphic2ID"},
        QZSRow<&D::setGraphic1OffsetZ, &D::getOffsetZ1Text, parseScriptNumberWrapped>{
            "graphic1OffsetZ"},
        QZSRow<&D::setGraphic2OffsetZ, &D::getOffsetZ2Text, parseScriptNumberWrapped>{
            "graphic2OffsetZ"},
        QZSRow<&D::setText1, &D::getText1Text>{"text1"},
        QZSRow<&D::setText2, &D::getText2Text>{"text2"},
        QZSRow<&D::setTextColorIndex, &D::textColorIndex, parseScriptNumberWrapped>{
            "textColorIndex"},
        {"text1OffsetX", &D::setText1XText, &D::getText1XText},
        {"text1OffsetY", &D::setText1YText, &D::getText1YText},
        {"text2OffsetX", &D::setText2XText, &D::getText2XText},
        {"text2OffsetY", &D::setText2YText, &D::getText2YText},
    };
    addDataProperties(kData);
    const Link font(this, &D::scriptSetFont);
    const Link play(this, &D::scriptPlayAnimations);
    const Link stop(this, &D::scriptStopAnimations);
    addMethod("setFont", &font);
    addMethod("playAnimations", &play);
    addMethod("stopAnimations", &stop);
}
