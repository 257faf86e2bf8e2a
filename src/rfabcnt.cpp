/*
 * Builds a column of segment animations from one resource and lights a run at its end according to
 * where an answer lies. answerFlyOn swaps the answer's drag link for a tracking link; a drag step
 * then goes through trackAnswer, which measures the covered segments, switches their frames,
 * updates the information graphic and calls the replaced link. Flying off, removal, a takeover by
 * another container and destruction hand the saved link back through release. Child index 1 is the
 * information graphic, and segment i has index i + 2.
 */
#include "rfabcnt.h"

#include "cntgeom.h"
#include "gamelog.h"
#include "gameutil.h"
#include "qzalert.h"
#include "qzanim.h"
#include "qzlink.h"
#include "ranswer.h"

#include <array>
#include <string>

namespace {

using Link = QZLinkToObj<RFabricContainer>;

QZSR sRFabricContainerClass("RFabricContainer", RFabricContainer::create);

constexpr const char* kOutOfRange = "RFabricContainer: correctSegments out of range";

} // namespace

// The drag link that a fabric container gives the answer it follows.
class FabricTrackLink : public QZLink {
public:
    // The link shares the container's pointer cell instead of holding the container itself. The
    // destructor sets the cell to null, so a link or clone that outlives the container finds null
    // and does nothing.
    FabricTrackLink(std::shared_ptr<RFabricContainer*> owner, RAnswer* answer)
        : owner(std::move(owner)), answer(answer) {}
    void call() override { run(); }
    void callWith(void*) override { run(); }
    QZLink* clone() const override { return new FabricTrackLink(*this); }
    // The object of the link it passes the steps on to: the link stands in for that one, so
    // that its owner still knows it for its own.
    void* getObject() const override {
        const QZLink* next = *owner ? (*owner)->passedOnLink() : nullptr;
        return next ? next->getObject() : nullptr;
    }
    RFabricContainer* container() const { return *owner; }

private:
    FabricTrackLink(const FabricTrackLink&) = default;
    void run() {
        QZLinkCallScope scope;
        if (RFabricContainer* c = *owner)
            c->trackAnswer(answer);
    }

    std::shared_ptr<RFabricContainer*> owner;
    RAnswer* answer;
};

RFabricContainer::RFabricContainer(std::int16_t resource, std::int32_t x, std::int32_t y,
                                   std::int32_t z, std::int32_t pitch, std::int32_t columns,
                                   std::int32_t rows)
    : RContainer(z), self(std::make_shared<RFabricContainer*>(this)) {
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    // Leaves a container without segments: segmentCount stays 0 and the selection can then only be
    // 0.
    if (columns <= 0 || rows <= 0 || !QZAnimation::sourceURL || !w)
        return;
    // Multiplied in 64 bits, since two large 32-bit arguments could overflow before the limit is
    // applied.
    const std::int64_t wanted = std::int64_t(columns) * rows;
    if (wanted > kMaxSegments)
        logFormat(kLogWarning, "RFabricContainer: %lld segments asked, %d made", (long long)wanted,
                  kMaxSegments);
    const std::int32_t count = std::int32_t(std::min<std::int64_t>(wanted, kMaxSegments));
    std::int32_t height = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        QZIStream* stream = QZAnimation::sourceURL(resource);
        if (!stream)
            break;
        const std::int32_t top = i == 0 ? y : fabricSegmentTop(i, y, pitch, height, columns);
        auto* s = new QZAnimation(stream, x, top, w);
        // The first segment's height is needed to place the ones after it, so it is measured once
        // here.
        if (i == 0)
            height = s->getBounds()->bottom - s->getBounds()->top;
        // Frame 1 is the unselected look; select switches to frame 2 for the lit one.
        s->setFrame(1, 0);
        addTrinket(s, i, i + 2, 1);
        // Counts the segments really made: when the stream for i = 3 is missing, the loop ends
        // with a count of 3.
        segmentCount = i + 1;
    }
}

RFabricContainer::~RFabricContainer() {
    announceDeath();
    // Must run before the cell is cleared: release recognises its own tracking link through
    // container(), which reads that cell.
    release();
    *self = nullptr;
}

QZScriptableObject* RFabricContainer::create() {
    std::array<std::int32_t, 7> n;
    // A loop fixes the reading order, which the arguments of one constructor call would not. The
    // order is resource, x, y, z, pitch, columns, rows.
    for (std::int32_t& v : n)
        v = parseScriptNumberWrapped(nextArg());
    return new RFabricContainer(std::int16_t(n[0]), n[1], n[2], n[3], n[4], n[5], n[6]);
}

// ---- segments

void RFabricContainer::collectSegments() const {
    // Slots start as null, so a segment that is no longer among the children leaves a gap that
    // callers must test for.
    segs.assign(std::size_t(segmentCount), nullptr);
    for (const auto* e = getChildren().getHead(); e; e = e->next) {
        const std::int32_t i = e->data->index - 2;
        if (i >= 0 && i < segmentCount)
            segs[std::size_t(i)] = dynamic_cast<QZAnimation*>(e->data->trinket);
    }
}

QZAnimation* RFabricContainer::segment(std::int32_t i) const {
    return i >= 0 && i < segmentCount ? dynamic_cast<QZAnimation*>(getTrinket(i + 2)) : nullptr;
}

QZAnimation* RFabricContainer::infoGraphic() const {
    return dynamic_cast<QZAnimation*>(getTrinket(1));
}

std::int32_t RFabricContainer::segmentsUnder(RAnswer* answer) {
    collectSegments();
    segRects.clear();
    // A missing segment gets an empty rectangle, which keeps positions in segRects equal to
    // segment indices.
    for (QZAnimation* s : segs)
        segRects.push_back(s ? *s->getBounds() : QZRect::emptyRect);
    return fabricSelection(segRects, answer->getDropRect());
}

void RFabricContainer::select(std::int32_t n) {
    n = std::max(0, std::min(n, segmentCount));
    if (n != selected) {
        collectSegments();
        // The selection is the last n segments, so only those between the old and new start
        // change. With 8 segments, going from 3 to 5 gives lo = 3 and hi = 5, and segments 3 and 4
        // turn to frame 2; going back turns the same two to frame 1.
        const std::int32_t lo = segmentCount - std::max(n, selected);
        const std::int32_t hi = segmentCount - std::min(n, selected);
        const std::int32_t frame = n > selected ? 2 : 1;
        for (std::int32_t i = lo; i < hi; ++i)
            if (QZAnimation* s = segs[std::size_t(i)])
                s->setFrame(frame, 0);
    }
    selected = n;
}

void RFabricContainer::showInfo() {
    // The frame is one more than the selection, so frame 1 stands for nothing selected.
    if (QZAnimation* info = infoGraphic())
        info->setFrame(selected + 1, 0);
}

// ---- following the answer

RAnswer* RFabricContainer::followedAnswer() const {
    return followed.get();
}

void RFabricContainer::release() {
    RAnswer* a = followedAnswer();
    auto* t = a ? dynamic_cast<FabricTrackLink*>(a->mouseDragLink) : nullptr;
    // The saved link goes back only if the answer still carries this container's tracking link.
    // Otherwise something else has taken that place, or the answer is gone, and the saved link,
    // owned here, is retired instead.
    if (t && t->container() == this) {
        QZLinkRetire(a->mouseDragLink);
        a->mouseDragLink = savedDragLink;
    } else {
        QZLinkRetire(savedDragLink);
    }
    // Cleared so that a second release cannot retire a link that now belongs to the answer.
    savedDragLink = nullptr;
    followed = nullptr;
}

void RFabricContainer::trackAnswer(RAnswer* answer) {
    QZLinkCallScope scope;
    select(segmentsUnder(answer));
    showInfo();
    // Null when the answer had no drag link of its own.
    if (savedDragLink)
        savedDragLink->call();
}

void RFabricContainer::answerFlyOn(RAnswer* answer) {
    if (!answer)
        return;
    QZGuard alive(*this);
    select(segmentsUnder(answer));
    // One container follows an answer at a time, and never passes a step on to a tracking
    // link (its own least of all): whoever follows the answer now gives its link back first.
    if (auto* t = dynamic_cast<FabricTrackLink*>(answer->mouseDragLink))
        if (RFabricContainer* owner = t->container())
            owner->release();
    if (followedAnswer())
        release();
    // Read after the releases above, because they may have changed it: an earlier read could save
    // a tracking link that has since been retired.
    savedDragLink = answer->mouseDragLink;
    answer->mouseDragLink = new FabricTrackLink(self, answer);
    followed = answer;
    showInfo();
    RContainer::answerFlyOn(answer);
}

void RFabricContainer::answerFlyOff(RAnswer* answer) {
    // The selection is dropped whichever answer leaves, while the link is given back only for the
    // followed one.
    select(0);
    if (answer && followedAnswer() == answer)
        release();
    showInfo();
    RContainer::answerFlyOff(answer);
}

void RFabricContainer::removeAnswer(RAnswer* answer) {
    // Checked before the base class call, while the answer still counts as held. A picked-up
    // answer skips this and keeps both selection and tracking link.
    if (answer && holds(answer) && !answer->isPickedUp()) {
        select(0);
        showInfo();
        if (followedAnswer() == answer)
            release();
    }
    RContainer::removeAnswer(answer);
}

// ---- judging and placing

bool RFabricContainer::accepts(RAnswer* answer, std::int32_t& score) {
    if (!answer)
        return false;
    // The score is set even when the answer is then refused; with a null answer it is left
    // untouched.
    score = overlapScore(*getBounds(), answer->getDropRect());
    return enabled && answerCount() == 0 && answer->intersectsRect(*getBounds()) &&
           !rejectIncorrectAnswers;
}

void RFabricContainer::answerPlaced(RAnswer* answer) {
    if (!answer)
        return;
    QZRect target = *getBounds();
    // The run starts at segmentCount - selected: with 8 segments and 3 selected, the answer snaps
    // to segment 5, the first lit one. Without a selection it snaps to the whole container.
    if (selected > 0)
        if (QZAnimation* s = segment(segmentCount - selected))
            target = *s->getBounds();
    answer->snapTo(target);
    answer->setZ(getZ() + segmentCount);
    showInfo();
    answerPlacedThenLock(answer);
}

// ---- settings

bool RFabricContainer::setCorrectSegments(std::int32_t n) {
    // -1 means no right length: the selection is never negative, so isSolved cannot hold. 0 is
    // refused, and a refused number leaves the old setting in place.
    if (n != -1 && (n < 1 || n > segmentCount)) {
        QZAlert(kOutOfRange, kQZAlertStyle, nullptr); // the alert alone, no log line
        return false;
    }
    correctSegments = n;
    return true;
}

void RFabricContainer::setInfoAOID(std::int16_t id) {
    removeTrinkets(1);
    // Kept even when no graphic can be made, so the property reads back what was set.
    infoAOID = id;
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    QZIStream* stream = QZAnimation::sourceURL && w ? QZAnimation::sourceURL(id) : nullptr;
    if (!stream)
        return;
    auto* info = new QZAnimation(stream, kQZEmbeddedCoordinate, kQZEmbeddedCoordinate, w);
    const QZRect& b = *getBounds();
    const QZRect& g = *info->getBounds();
    // Set once the graphic exists, as centring needs its width: a container from 100 to 300 and a
    // graphic 50 wide give 100 + (200 - 50) / 2 = 175.
    info->setPosition(b.left + ((b.right - b.left) - (g.right - g.left)) / 2,
                      b.top + infoVerticalOffset);
    info->setFrame(selected + 1, 0);
    addTrinket(info, 0, 1, 1);
}

void RFabricContainer::setInfoVerticalOffset(std::int32_t offset) {
    // Stored even without a graphic, for setInfoAOID to use later.
    infoVerticalOffset = offset;
    if (QZAnimation* info = infoGraphic())
        info->setY(getY() + infoVerticalOffset);
}

void RFabricContainer::replacePaletteEntry(std::uint8_t from, std::uint8_t to) {
    // Covers the segments; the information graphic keeps its colours.
    collectSegments();
    for (QZAnimation* s : segs)
        if (s)
            s->replaceColorIndices(from, to, -2);
}

// ---- the script interface

void RFabricContainer::replacePaletteMethod() {
    // Two statements keep the order from, then to. Both are cut to 8 bits, so 256 becomes 0.
    const auto from = std::uint8_t(parseScriptNumberWrapped(nextArg()));
    const auto to = std::uint8_t(parseScriptNumberWrapped(nextArg()));
    replacePaletteEntry(from, to);
}

void RFabricContainer::registerInterface() {
    RContainer::registerInterface();
    using F = RFabricContainer;
    // Writes go through the setters, so a script gets the same range check and graphic updates as
    // a C++ caller; reads take the fields directly.
    static const QZSDataRow<RFabricContainer> kData[] = {
        QZSRow<&F::setCorrectSegments, &F::correctSegments, parseScriptNumberWrapped>{
            "correctSegments"},
        QZSRow<&F::setInfoAOID, &F::infoAOID, parseScriptNumberWrapped>{"infoAOID"},
        QZSRow<&F::setInfoVerticalOffset, &F::infoVerticalOffset, parseScriptNumberWrapped>{
            "infoVerticalOffset"},
    };
    addDataProperties(kData);
    const Link replace(this, &RFabricContainer::replacePaletteMethod);
    addMethod("replacePaletteEntry", &replace);
}
