// The fabric container: a column of equal segment graphics. An answer dragged over it
// selects the run of segments from the one it covers most down to the last; the selection
// lights up while the answer moves, an optional information graphic shows its length, and
// the container is solved when the selection equals "correctSegments". It holds one answer.
// While an answer is flown on, the container takes over the answer's drag link to follow it,
// passing every drag step on to the link it replaced.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qzguard.h"
#include "rcontain.h"

class QZAnimation;

class RFabricContainer : public RContainer {
public:
    // Segments beyond this many are not made.
    static constexpr std::int32_t kMaxSegments = 256;

    RFabricContainer(std::int16_t resource, std::int32_t x, std::int32_t y, std::int32_t z,
                     std::int32_t pitch, std::int32_t columns, std::int32_t rows);
    // Gives a followed answer its own drag link back.
    ~RFabricContainer() override;

    void registerInterface() override;
    void answerPlaced(RAnswer* answer) override;
    void answerFlyOff(RAnswer* answer) override;
    void answerFlyOn(RAnswer* answer) override;
    bool accepts(RAnswer* answer, std::int32_t& score) override;
    bool isFull() override { return answerCount() == 1; }
    // The selection is right; an empty container that no answer is over is not solved.
    bool isSolved() override {
        return (answerCount() > 0 || followedAnswer()) && selected == correctSegments;
    }
    // An answer that leaves other than by being picked up takes its selection with it and
    // gets its own drag link back.
    void removeAnswer(RAnswer* answer) override;

    // A drag step of the followed answer: the selection follows it, then the replaced link
    // runs.
    void trackAnswer(RAnswer* answer);
    // The selection under the answer's drop rectangle.
    std::int32_t segmentsUnder(RAnswer* answer);

    std::int32_t getSelected() const { return selected; }
    std::int32_t getSegmentCount() const { return segmentCount; }
    std::int32_t getCorrectSegments() const { return correctSegments; }
    // -1 or 1..segmentCount; otherwise the alert and false.
    bool setCorrectSegments(std::int32_t n);
    std::int16_t getInfoAOID() const { return infoAOID; }
    void setInfoAOID(std::int16_t id);
    std::int32_t getInfoVerticalOffset() const { return infoVerticalOffset; }
    void setInfoVerticalOffset(std::int32_t offset);
    // Every frame of every segment.
    void replacePaletteEntry(std::uint8_t from, std::uint8_t to);
    // Segment i (from 0), or null.
    QZAnimation* segment(std::int32_t i) const;
    QZAnimation* infoGraphic() const;
    // The answer whose drag link this container holds, or null.
    RAnswer* followedAnswer() const;
    // The followed answer's own drag link, to which each step is passed on; or null.
    const QZLink* passedOnLink() const { return savedDragLink; }

    static QZScriptableObject* create();

private:
    void collectSegments() const;
    // Switches the segments from the old selection to n.
    void select(std::int32_t n);
    void showInfo();
    // Puts the followed answer's own drag link back.
    void release();
    void replacePaletteMethod();

    std::int32_t selected = 0;
    std::int32_t correctSegments = -1;
    std::int32_t infoVerticalOffset = 0;
    std::int32_t segmentCount = 0;
    std::int16_t infoAOID = 0;

    // The followed answer and the drag link taken from it.
    QZWeak<RAnswer> followed;
    QZLink* savedDragLink = nullptr; // owned
    // Null once the container is gone: the tracking links' way back to it.
    std::shared_ptr<RFabricContainer*> self;

    mutable std::vector<QZAnimation*> segs; // by index, refreshed before use
    std::vector<QZRect> segRects;
};
