// The value containers, which judge answers by their "value" number: the value container
// holds one answer and is solved when its value equals the container's; the stacking
// container piles answers from its bottom edge up while their heights fit and is solved when
// the pile's values add up to its target (with, when asked, a given number of answers).
#pragma once

#include <cstdint>

#include "rshpcnt.h"

class RValueContainer : public RShapedContainer {
public:
    RValueContainer(const QZRect& rect, std::int32_t z, std::int32_t value);
    RValueContainer(std::int16_t resource, std::int32_t x, std::int32_t y, std::int32_t z,
                    std::int32_t value);
    ~RValueContainer() override;

    void registerInterface() override;
    void answerPlaced(RAnswer* answer) override;
    bool accepts(RAnswer* answer, std::int32_t& score) override;
    bool isFull() override { return answerCount() == 1; }
    bool isSolved() override;

    std::int32_t value;

    static QZScriptableObject* create();
};

class RStackingContainer : public RShapedContainer {
public:
    RStackingContainer(const QZRect& rect, std::int32_t z, std::int32_t value,
                       std::int32_t solvedAnswerCount);
    RStackingContainer(std::int16_t resource, std::int32_t x, std::int32_t y, std::int32_t z,
                       std::int32_t value, std::int32_t solvedAnswerCount);
    ~RStackingContainer() override;

    void registerInterface() override;
    void answerPlaced(RAnswer* answer) override;
    bool accepts(RAnswer* answer, std::int32_t& score) override;
    // True while the pile has room (an empty container too); false once it is as high as
    // the container. The puzzle's "containersFull" counts on this reading.
    bool isFull() override;
    bool isSolved() override;
    void removeAnswer(RAnswer* answer) override;

    // The y on which the next answer lands: the bottom edge less the pile's height, so the
    // pile moves with the container.
    std::int32_t stackTop() const { return bounds.bottom - stackHeight(); }
    // The drop heights of the held answers (so an answer destroyed in the pile leaves it).
    std::int32_t stackHeight() const;
    // The sum of the held answers' values.
    std::int32_t answerValue();

    std::int32_t solvedAnswerCount;
    std::int32_t value;
    std::int16_t droppedSound = -1;

    static QZScriptableObject* create();
};
