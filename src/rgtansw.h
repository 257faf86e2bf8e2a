// The labelled picture answer: one animation at the home point with a text label centred on
// it, an attribute text and a value. Its font comes from the font factory.
#pragma once
#include <cstdint>
#include <string>

#include "ranswer.h"

class QZFont;
class RText;

class RGraphicTextAnswer : public RAnswer {
public:
    RGraphicTextAnswer(std::int32_t homeX, std::int32_t homeY, std::int32_t layer,
                       std::int16_t graphicID, const char* text, const char* attribute,
                       std::int32_t value);
    ~RGraphicTextAnswer() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;

    static QZScriptableObject* create();

    void setGraphic(std::int16_t id);
    void playAnimation();
    void stopAnimation();
    // Takes one use of the font (the answer's), gives the one held back, and passes the font
    // and the colour to the label.
    void setFont(QZFont* font, std::int16_t colour);
    void setFont(std::int16_t nfntID, std::int16_t colour);
    void setFont(const char* faceName, std::int32_t style, std::int32_t size, std::int16_t colour);
    void setText(const char* text);
    void setTextColorIndex(std::int16_t colour);
    // Moves the label to this offset from where it was first anchored.
    void setTextOffset(std::int32_t x, std::int32_t y);

    RText* getLabel() const;
    // The label's text, empty without a label.
    const char* getText() const;
    QZFont* getFont() const { return font; }
    std::int16_t getTextColorIndex() const { return textColorIndex; }
    QZPoint getTextOffset() const { return textOffset; }
    const std::string& getAttributeString() const { return attribute; }
    void setAttributeString(const char* text) { attribute = text ? text : ""; }
    std::int32_t getValue() const { return value; }
    void setValue(std::int32_t v) { value = v; }

private:
    // Adopts a font that already carries the use taken for the answer.
    void adoptFont(QZFont* font, std::int16_t colour);
    void getNothing(void* b);
    void setOffsetXText(void* v);
    void getOffsetXText(void* b);
    void setOffsetYText(void* v);
    void getOffsetYText(void* b);
    void scriptSetFont();

    std::string attribute;
    std::int32_t value;
    QZFont* font = nullptr; // one use held
    QZPoint textOffset{0, 0};
    std::int16_t textColorIndex = 0;
};
