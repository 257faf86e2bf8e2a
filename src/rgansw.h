// The picture answer: one animation at the home point, an attribute text, a value and a hot
// point (an offset from the answer's upper left corner that the attribute container can put
// on its anchor). Also the pieces that the three answer kinds share.
#pragma once
#include <cstdint>
#include <string>

#include "qzlink.h"
#include "ranswer.h"

class QZAnimation;
class QZFont;
class RText;

namespace answerparts {

// A started animation of the resource at (x, y) in the first trinket window, or null without
// the animation source hook, a stream or a window.
QZAnimation* makeGraphic(std::int16_t id, std::int32_t x, std::int32_t y);
// A centred point-form label in the system font and colour 0, centred on the rectangle.
RText* makeLabel(const char* text, const QZRect& on);
// The font of a script "setFont" call (NFNT form when the third argument is empty, else face,
// style and size), with one use taken, and its colour (a missing one reads 0).
QZFont* readFontArgs(std::int16_t& colour);
// The flags of "playAnimations" and "stopAnimations", chosen by which arguments are given.
void readAnimationFlags(std::int32_t& flag1, std::int32_t& flag2);
// Loops the graphic endlessly and unpauses it.
void playGraphic(QZTrinket* graphic);
void stopGraphic(QZTrinket* graphic);

} // namespace answerparts

class RGraphicAnswer : public RAnswer {
public:
    RGraphicAnswer(std::int32_t homeX, std::int32_t homeY, std::int32_t layer,
                   std::int16_t graphicID, const char* attribute, std::int32_t value);
    ~RGraphicAnswer() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;

    static QZScriptableObject* create();

    void setGraphic(std::int16_t id);
    void playAnimation();
    void stopAnimation();
    void replacePaletteEntry(std::uint8_t from, std::uint8_t to);
    // The hot point on the screen.
    QZPoint getHotPoint();

    const std::string& getAttributeString() const { return attribute; }
    void setAttributeString(const char* text) { attribute = text ? text : ""; }
    std::int32_t getValue() const { return value; }
    void setValue(std::int32_t v) { value = v; }
    std::int32_t getUsingHotPoint() const { return isUsingHotPoint; }
    void setUsingHotPoint(std::int32_t flag) { isUsingHotPoint = flag; }
    void setHotPointOffset(std::int32_t x, std::int32_t y) { hotPoint = QZPoint(x, y); }
    QZPoint getHotPointOffset() const { return hotPoint; }

private:
    void getNothing(void* b);
    void setHotPointXText(void* v);
    void getHotPointXText(void* b);
    void setHotPointYText(void* v);
    void getHotPointYText(void* b);
    void scriptReplacePaletteEntry();

    std::int32_t isUsingHotPoint = 0;
    std::string attribute;
    std::int32_t value;
    QZPoint hotPoint{0, 0};
};
