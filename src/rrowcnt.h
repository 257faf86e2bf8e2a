// The row containers: answers laid side by side, left to right, like words of a sentence or
// numbers of a sum. A row keeps its answers ordered by their left edges, makes room where an
// answer is dropped between others, keeps every answer inside itself and free of overlaps,
// stacks their layers and plays a slide sound when it pushed answers aside. It takes an
// answer while the widths of all its answers fit. The horizontal container is solved when the
// "attribute" texts, joined from left to right, spell one of its match strings; the value row
// when the "value" numbers add up to its value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cntgeom.h"
#include "rshpcnt.h"

class RRowContainer : public RShapedContainer {
public:
    RRowContainer(const QZRect& rect, std::int32_t z);
    RRowContainer(std::int16_t resource, std::int32_t x, std::int32_t y, std::int32_t z);
    ~RRowContainer() override;

    // "deltaZ", "slideSound" and the shape's names.
    void registerInterface() override;
    void answerPlaced(RAnswer* answer) override;
    bool accepts(RAnswer* answer, std::int32_t& score) override;
    bool isFull() override;

    // The leftmost answer in layer z + 1 (z + 1 - deltaZ * n for a negative step), each next
    // one deltaZ above the one before.
    void restackAnswers();
    std::int32_t getDeltaZ() const { return deltaZ; }
    void setDeltaZ(std::int32_t d);
    std::int16_t slideSound = -1;

private:
    // The held answers' drop-rectangle edges, in list order, into spans.
    void readSpans();
    // Moves each held answer by how far its span moved.
    void applySpans();

    std::int32_t deltaZ = 0;
    std::vector<RowSpan> spans;  // kept between drops
    std::vector<RowSpan> before; // likewise
};

class RHorizontalContainer : public RRowContainer {
public:
    using RRowContainer::RRowContainer;
    ~RHorizontalContainer() override;

    void registerInterface() override;
    bool isSolved() override;

    void addAnswerMatch(const char* text) { matches.emplace_back(text ? text : ""); }
    void dumpAnswerMatches() { matches.clear(); }
    // The held answers' "attribute" texts in list order, joined without separator.
    std::string getAnswerMatchString();
    const std::vector<std::string>& getAnswerMatches() const { return matches; }

    static QZScriptableObject* create();

private:
    void addMatchMethod();

    std::vector<std::string> matches;
};

class RHorizontalValueContainer : public RRowContainer {
public:
    RHorizontalValueContainer(const QZRect& rect, std::int32_t z, std::int32_t value);
    RHorizontalValueContainer(std::int16_t resource, std::int32_t x, std::int32_t y, std::int32_t z,
                              std::int32_t value);
    ~RHorizontalValueContainer() override;

    void registerInterface() override;
    bool isSolved() override { return getAnswerValue() == value; }

    // The sum of the held answers' "value" numbers.
    std::int32_t getAnswerValue();
    std::int32_t value;

    static QZScriptableObject* create();
};
