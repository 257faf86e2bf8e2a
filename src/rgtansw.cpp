/*
 * Shows an answer as two child trinkets, a picture at index 1 and a text label at index 2, and
 * opens it to scripts. Neither child is kept in a field: methods look them up by index, and the
 * label methods test for a missing one. The setFont overloads and scriptSetFont differ in where
 * the font comes from and meet in adoptFont, which holds one factory use at a time until the
 * destructor gives back the last.
 */
#include "rgtansw.h"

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

using Link = QZLinkToObj<RGraphicTextAnswer>;

QZSR sRGraphicTextAnswerClass("RGraphicTextAnswer", RGraphicTextAnswer::create);

} // namespace

RGraphicTextAnswer::RGraphicTextAnswer(std::int32_t x, std::int32_t y, std::int32_t layer,
                                       std::int16_t graphicID, const char* text, const char* attr,
                                       std::int32_t v)
    : RAnswer(x, y, layer), attribute(attr ? attr : ""), value(v) {
    if (QZAnimation* g = answerparts::makeGraphic(graphicID, x, y))
        addTrinket(g, 0, 1, 1);
    // The label is built from the answer's bounds as they stand at this point, so the picture has
    // to be added first.
    addTrinket(answerparts::makeLabel(text, *getBounds()), 1, 2, 1);
}

RGraphicTextAnswer::~RGraphicTextAnswer() {
    // Comes before the clean-up, while the attribute and the font are still in place.
    announceDeath();
    attribute.clear();
    if (font) {
        FontFactory::doneUsingFont(font);
        font = nullptr;
    }
}

QZScriptableObject* RGraphicTextAnswer::create() {
    // nextArg hands out the script arguments one after another, so each gets its own statement;
    // inside the constructor call their order of evaluation would not be fixed.
    const std::int32_t x = parseScriptNumberWrapped(nextArg());
    const std::int32_t y = parseScriptNumberWrapped(nextArg());
    const std::int32_t layer = parseScriptNumberWrapped(nextArg());
    const std::int16_t id = parseScriptShort(nextArg());
    const std::string text = nextArg();
    const std::string attr = nextArg();
    const std::int32_t v = parseScriptNumberWrapped(nextArg());
    if (!QZTrinketWindow::firstWindow)
        return nullptr;
    return new RGraphicTextAnswer(x, y, layer, id, text.c_str(), attr.c_str(), v);
}

RText* RGraphicTextAnswer::getLabel() const {
    // A null or differently typed trinket at index 2 gives null here, which is why callers test
    // the result.
    return dynamic_cast<RText*>(getTrinket(2));
}

const char* RGraphicTextAnswer::getText() const {
    const RText* label = getLabel();
    return label ? label->getText() : "";
}

void RGraphicTextAnswer::setGraphic(std::int16_t id) {
    // The old picture goes even when no new one can be made. The label is not moved.
    removeTrinkets(1);
    if (QZAnimation* g = answerparts::makeGraphic(id, getHomeX(), getHomeY()))
        addTrinket(g, 0, 1, 1);
}

void RGraphicTextAnswer::playAnimation() {
    answerparts::playGraphic(getTrinket(1));
}

void RGraphicTextAnswer::stopAnimation() {
    answerparts::stopGraphic(getTrinket(1));
}

// Callers take the new use before this runs, so choosing the current font again goes from one use
// to two and back to one, not through zero. The first call has no old font to give back.
void RGraphicTextAnswer::adoptFont(QZFont* next, std::int16_t colour) {
    QZFont* old = font;
    font = next;
    if (old)
        FontFactory::doneUsingFont(old);
    textColorIndex = colour;
    if (RText* label = getLabel()) {
        label->setFont(font);
        label->setColorIndex(colour);
    }
    recomputeBounds();
}

void RGraphicTextAnswer::setFont(QZFont* f, std::int16_t colour) {
    // A null font stands for the system font.
    adoptFont(FontFactory::useFont(f ? f : new QZSysFont()), colour);
}

void RGraphicTextAnswer::setFont(std::int16_t nfntID, std::int16_t colour) {
    adoptFont(FontFactory::useNFNTFont(nfntID), colour);
}

void RGraphicTextAnswer::setFont(const char* faceName, std::int32_t style, std::int32_t size,
                                 std::int16_t colour) {
    adoptFont(FontFactory::useTTFont(faceName ? faceName : "", style, size), colour);
}

void RGraphicTextAnswer::setText(const char* text) {
    if (RText* label = getLabel()) {
        label->setText(text);
        recomputeBounds();
    }
}

void RGraphicTextAnswer::setTextColorIndex(std::int16_t colour) {
    textColorIndex = colour;
    if (RText* label = getLabel())
        label->setColorIndex(colour);
}

void RGraphicTextAnswer::setTextOffset(std::int32_t x, std::int32_t y) {
    if (RText* label = getLabel()) {
        // The label moves by the difference from the stored offset, so repeated calls don't add
        // up: going from (5, 0) to (8, 2) shifts it by (3, 2).
        std::int32_t dx = x - textOffset.x, dy = y - textOffset.y;
        label->offset(dx, dy);
    }
    textOffset = QZPoint(x, y);
    recomputeBounds();
}

// ---- the script interface

void RGraphicTextAnswer::getNothing(void* b) {
    // Serves as the getter of "graphicID", whose number isn't kept: reading the property gives an
    // empty text.
    writeResult(b, std::string_view());
}
void RGraphicTextAnswer::setOffsetXText(void* v) {
    // Changes one coordinate and passes the other on as stored, so both properties go through
    // setTextOffset.
    setTextOffset(parseScriptNumberWrapped(v), textOffset.y);
}
void RGraphicTextAnswer::getOffsetXText(void* b) {
    writeResult(b, textOffset.x);
}
void RGraphicTextAnswer::setOffsetYText(void* v) {
    setTextOffset(textOffset.x, parseScriptNumberWrapped(v));
}
void RGraphicTextAnswer::getOffsetYText(void* b) {
    writeResult(b, textOffset.y);
}

void RGraphicTextAnswer::scriptSetFont() {
    std::int16_t colour = 0;
    // The font comes back with its use already taken, as adoptFont expects, and the colour through
    // the reference.
    QZFont* f = answerparts::readFontArgs(colour);
    adoptFont(f, colour);
}

void RGraphicTextAnswer::registerInterface() {
    RAnswer::registerInterface();
    static const QZSDataRow<RGraphicTextAnswer> kData[] = {
        QZSRow<&RGraphicTextAnswer::setAttributeString, &RGraphicTextAnswer::attribute>{
            "attribute"},
        QZSNumberRow<&RGraphicTextAnswer::value, parseScriptNumberWrapped>{"value"},
        QZSRow<&RGraphicTextAnswer::setGraphic, &RGraphicTextAnswer::getNothing,
               parseScriptNumberWrapped>{"graphicID"},
        QZSRow<&RGraphicTextAnswer::setText, &RGraphicTextAnswer::getText>{"text"},
        QZSRow<&RGraphicTextAnswer::setTextColorIndex, &RGraphicTextAnswer::textColorIndex,
               parseScriptNumberWrapped>{"textColorIndex"},
        {"textOffsetX", &RGraphicTextAnswer::setOffsetXText, &RGraphicTextAnswer::getOffsetXText},
        {"textOffsetY", &RGraphicTextAnswer::setOffsetYText, &RGraphicTextAnswer::getOffsetYText},
    };
    addDataProperties(kData);
    // Unlike the static property table, these links are bound to this object and so are made on
    // each call.
    const Link play(this, &RGraphicTextAnswer::playAnimation);
    const Link stop(this, &RGraphicTextAnswer::stopAnimation);
    const Link font(this, &RGraphicTextAnswer::scriptSetFont);
    addMethod("playAnimation", &play);
    addMethod("stopAnimation", &stop);
    addMethod("setFont", &font);
}
