// The attribute container: holds one answer and is solved when the answer's "attribute"
// equals its own. It takes an answer by the overlap of rectangles, by the answer's hot point
// inside it, or by the hot point on an opaque pixel of its graphic, and either centres a
// placed answer on itself or anchors it at a point.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qzguard.h"
#include "rshpcnt.h"

class RAttributeContainer : public RShapedContainer {
public:
    RAttributeContainer(const QZRect& rect, std::int32_t z, const char* attribute);
    RAttributeContainer(std::int16_t resource, std::int32_t x, std::int32_t y, std::int32_t z,
                        const char* attribute);
    ~RAttributeContainer() override;

    void registerInterface() override;
    void answerPlaced(RAnswer* answer) override;
    bool accepts(RAnswer* answer, std::int32_t& score) override;
    bool isFull() override { return answerCount() == 1; }
    bool isSolved() override;

    const std::string& getAttributeText() const { return attribute; }
    void setAttributeText(const char* text) { attribute = text ? text : ""; }

    std::int32_t anchorAnswerAtPoint = 0;
    std::int32_t doPixelCompare = 0;
    std::int32_t answerAnchorPointX = 0;
    std::int32_t answerAnchorPointY = 0;

    static QZScriptableObject* create();

private:
    // The alert for a pixel test of an answer without hot point: a box the first time for
    // each answer, the log afterwards.
    void warnNoHotPoint(RAnswer* answer);

    void getAnswerProperty(void* b);
    void replacePaletteMethod();

    std::string attribute;
    // The answers already warned of; those that have gone since read null.
    std::vector<QZWeak<RAnswer>> warned;
};
