// The double answer: two animations at two points, each with its own text label centred on
// it, one attribute text and one value. Its home point is the upper left of the two points.
#pragma once
#include <cstdint>
#include <string>

#include "ranswer.h"

class QZFont;
class RText;

// The two halves are kept as numbered pairs of members, and the private helpers take the index i,
// 1 or 2, to tell them apart. A change to one half's handling usually has to be made for the other
// as well.
class RDoubleGraphicTextAnswer : public RAnswer {
public:
    RDoubleGraphicTextAnswer(std::int32_t x1, std::int32_t y1, std::int16_t graphic1,
                             const char* text1, std::int32_t x2, std::int32_t y2,
                             std::int16_t graphic2, const char* text2, std::int32_t layer,
                             const char* attribute, std::int32_t value);
    ~RDoubleGraphicTextAnswer() override;

    // Copying is not offered: a caller that asks for a duplicate gets null and has to test for it.
    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;

    static QZScriptableObject* create();

    void setGraphic1(std::int16_t id);
    void setGraphic2(std::int16_t id);
    void playAnimations(std::int32_t flag1, std::int32_t flag2);
    void stopAnimations(std::int32_t flag1, std::int32_t flag2);
    void setFont(QZFont* font, std::int16_t colour);
    void setFont(std::int16_t nfntID, std::int16_t colour);
    void setFont(const char* faceName, std::int32_t style, std::int32_t size, std::int16_t colour);
    void setText1(const char* text);
    void setText2(const char* text);
    void setTextColorIndex(std::int16_t colour);
    void setText1Offset(std::int32_t x, std::int32_t y);
    void setText2Offset(std::int32_t x, std::int32_t y);
    // Layer offset of graphic i := z, of its label z + 1.
    void setGraphic1OffsetZ(std::int32_t z);
    void setGraphic2OffsetZ(std::int32_t z);

    // Label i (1 or 2), or null.
    RText* getLabel(std::int32_t i) const;
    // The text of label i, empty without it.
    const char* getText(std::int32_t i) const;
    // Hands out the held pointer without adding a use, so a caller that keeps the font longer than
    // this object needs a use of its own.
    QZFont* getFont() const { return font; }
    std::int16_t getTextColorIndex() const { return textColorIndex; }
    // The points and offsets come back by value: changing the result moves nothing on the screen.
    QZPoint getPoint1() const { return point1; }
    QZPoint getPoint2() const { return point2; }
    QZPoint getText1Offset() const { return text1Offset; }
    QZPoint getText2Offset() const { return text2Offset; }
    const std::string& getAttributeString() const { return attribute; }
    // Null is turned into an empty string first, because assigning a null char pointer to a
    // std::string is undefined.
    void setAttributeString(const char* text) { attribute = text ? text : ""; }
    std::int32_t getValue() const { return value; }
    // Only stores the number; no event is fired and nothing is redrawn from here.
    void setValue(std::int32_t v) { value = v; }

private:
    void makeGraphic(std::int32_t i, std::int16_t id, const char* text);
    void replaceGraphic(std::int32_t i, std::int16_t id);
    void adoptFont(QZFont* font, std::int16_t colour);
    // The offset is passed by reference so that one routine can serve both labels; i and stored
    // have to belong to the same label.
    void moveLabel(std::int32_t i, QZPoint& stored, std::int32_t x, std::int32_t y);
    void getNothing(void* b);
    void getOffsetZ1Text(void* b);
    void getOffsetZ2Text(void* b);
    void getText1Text(void* b);
    void getText2Text(void* b);
    void setText1XText(void* v);
    void getText1XText(void* b);
    void setText1YText(void* v);
    void getText1YText(void* b);
    void setText2XText(void* v);
    void getText2XText(void* b);
    void setText2YText(void* v);
    void getText2YText(void* b);
    void scriptSetFont();
    void scriptPlayAnimations();
    void scriptStopAnimations();

    std::string attribute;
    // Has no initializer here, unlike the font and the offsets, so the constructor must set it
    // before getValue is used.
    std::int32_t value;
    QZFont* font = nullptr; // one use held
    QZPoint point1;
    QZPoint point2;
    QZPoint text1Offset{0, 0};
    QZPoint text2Offset{0, 0};
    std::int16_t textColorIndex = 0;
};
