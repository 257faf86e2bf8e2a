/*
 * Runs a puzzle in which answers are dragged into containers, and judges the result after each
 * drop. Playing picks a random entry of the data set, deals its records to the listed answers and
 * containers, and creates the entry's pictures and texts. The puzzle owns those pictures and
 * texts, but only refers to answers and containers, and learns of their deletion through death
 * interests. Links set on each answer bring pick-up, drag and drop here, where the best-scoring
 * container is sought. Calls to other objects and events may delete the puzzle or the answer, so
 * guards are tested before either is used again.
 */
#include "rpuzzle.h"

#include <memory>
#include <vector>

#include "deathint.h"
#include "fontfact.h"
#include "gamelog.h"
#include "gamerand.h"
#include "gameutil.h"
#include "qzanim.h"
#include "qzguard.h"
#include "qzlink.h"
#include "ranswer.h"
#include "rcontain.h"
#include "rtext.h"
#include "rvar.h"

namespace {

using Link = QZLinkToObj<RPuzzle>;

QZSR sRPuzzleClass("RPuzzle", RPuzzle::create);

// Deletes every trinket the list owns, each taken off it and its death interest dropped first.
template <class T> void deleteOwned(QZList<T>& list, const void* owner) {
    // The head is fetched afresh on each pass because the pass itself unlinks it. The interest has
    // to go before the delete, or the death callback would run into the owner, which may be in its
    // own destructor.
    while (const auto* head = list.getHead()) {
        T* t = head->data;
        list.remove(t);
        removeDeathInterest(t, owner);
        delete t;
    }
}

// Loops that call out walk this copy, since the calls can change the list. The copied pointers may
// be stale by the time they are reached, so such loops ask the live list with contains before they
// use one.
template <class T> std::vector<T*> snapshot(const QZList<T>& list) {
    std::vector<T*> v;
    v.reserve(std::size_t(list.getCount()));
    for (const auto* e = list.getHead(); e; e = e->next)
        v.push_back(e->data);
    return v;
}

} // namespace

// ---- the data set

void DSEntry::addAnswer(const char* attribute, const char* value) {
    // The order of adding matters: without scrambling, play gives record k to answer k. A null
    // argument is stored as an empty string.
    answers.push_back({attribute ? attribute : "", value ? value : ""});
}

void DSEntry::addContainer(const char* attribute) {
    containers.push_back({attribute ? attribute : ""});
}

void DSEntry::addGraphic(std::int32_t x, std::int32_t y, std::int32_t z, std::int16_t id) {
    graphics.push_back({x, y, z, id});
}

void DSEntry::addPointText(std::int16_t id, std::int32_t x, std::int32_t y, std::int32_t z,
                           const char* text, std::int32_t centred) {
    // Width -1 marks a text placed at a point; play chooses the RText constructor by it.
    texts.push_back({id, x, y, -1, -1, z, text ? text : "", centred});
}

void DSEntry::addBoxText(std::int16_t id, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, std::int32_t z, const char* text) {
    texts.push_back({id, x, y, width, height, z, text ? text : "", 1});
}

DSEntry* DataSet::getEntry(std::int32_t n) {
    if (n < 0 || n >= kMaxEntries)
        return nullptr;
    // Asking for an entry creates it and the blank ones before it: with 2 entries, n = 4 makes the
    // size 5. Growth can move the entries, so a pointer from an earlier call must not be kept
    // across this one.
    if (std::size_t(n) >= entries.size())
        entries.resize(std::size_t(n) + 1);
    return &entries[std::size_t(n)];
}

DSEntry* DataSet::pickRandomEntry() {
    if (entries.empty())
        return nullptr;
    // No index equals -1, so nothing is avoided and the same entry may come up twice running.
    return &entries[std::size_t(RPuzzle::randomIndex(entryCount(), -1))];
}

// ---- the puzzle

RPuzzle::RPuzzle() = default;

// Pictures and texts are deleted, while answers and containers are only let go, because they live
// on without the puzzle. Their links and interests must be taken off here, or they would call into
// a deleted object. The delete hook runs last, when the lists are already empty.
RPuzzle::~RPuzzle() {
    if (font) {
        FontFactory::doneUsingFont(font);
        font = nullptr;
    }
    deleteOwned(graphics, this);
    while (const auto* head = answers.getHead()) {
        RAnswer* a = head->data;
        answers.remove(a);
        releaseAnswer(a);
    }
    while (const auto* head = containers.getHead()) {
        RContainer* c = head->data;
        containers.remove(c);
        removeDeathInterest(c, this);
    }
    currentContainer = nullptr;
    deleteOwned(texts, this);
    deleteHook.callWith(this);
}

QZScriptableObject* RPuzzle::create() {
    return new RPuzzle();
}

std::int32_t RPuzzle::randomIndex(std::int32_t n, std::int32_t avoid) {
    // With one choice or none the answer is 0, even if avoid is 0. The remainder below is a valid
    // index only while gameRand gives no negative number.
    if (n <= 1)
        return 0;
    std::int32_t r = gameRand() % n;
    // A hit on avoid moves to the next index and wraps at the end: with n = 4, avoid 2 gives 3 and
    // avoid 3 gives 0.
    if (r == avoid)
        r = (r + 1) % n;
    return r;
}

void RPuzzle::scramble(std::int32_t* indices, std::int32_t n) {
    if (n < 2)
        return;
    // Makes 2n swaps of two different places, 10 for 5 indices. Swapping keeps each index in the
    // array exactly once, which is why play never deals one record to two answers.
    for (std::int32_t k = 0; k < 2 * n; ++k) {
        const std::int32_t i = randomIndex(n, -1);
        const std::int32_t j = randomIndex(n, i);
        std::swap(indices[i], indices[j]);
    }
}

// ---- answers and containers

void RPuzzle::addAnswerObject(RAnswer* answer) {
    if (!answer)
        return;
    // Adding a listed answer again makes no second entry, but sets the links and the death
    // interest anew, which takes the answer back if another puzzle had claimed its links.
    if (!answers.contains(answer))
        answers.add(answer);
    const Link dropped(this, &RPuzzle::onDropped);
    const Link picked(this, &RPuzzle::onPickedUp);
    // The drag link is built with the answer, because onDragged casts its argument back to one.
    const Link dragged(this, &RPuzzle::onDragged, answer);
    answer->setDroppedLink(&dropped);
    answer->setPickedUpLink(&picked);
    QZLinkReplace(answer->mouseDragLink, &dragged);
    const Link died(this, &RPuzzle::answerDied);
    registerDeathInterest(answer, this, &died);
}

void RPuzzle::addContainerObject(RContainer* container) {
    if (!container)
        return;
    if (!containers.contains(container))
        containers.add(container);
    // The container receives the two settings as they stand now; adding a listed container again
    // hands over the current values.
    container->setLockCorrectAnswers(lockCorrectAnswers);
    container->setRejectIncorrectAnswers(rejectIncorrectAnswers);
    const Link died(this, &RPuzzle::containerDied);
    registerDeathInterest(container, this, &died);
}

// Takes the puzzle's links and its death interest off the answer.
void RPuzzle::releaseAnswer(RAnswer* answer) {
    // Only the puzzle's own links go: another puzzle may have taken the answer over since.
    if (answer->getDroppedLink() && answer->getDroppedLink()->getObject() == this)
        answer->setDroppedLink(nullptr);
    if (answer->getPickedUpLink() && answer->getPickedUpLink()->getObject() == this)
        answer->setPickedUpLink(nullptr);
    // The field is cleared before the link is retired, so the answer is not left pointing at a
    // link that is gone.
    QZLink* drag = answer->mouseDragLink;
    if (drag && drag->getObject() == this) {
        answer->mouseDragLink = nullptr;
        QZLinkRetire(drag);
    }
    removeDeathInterest(answer, this);
}

void RPuzzle::removeAnswerObject(RAnswer* answer) {
    if (!answer || !answers.contains(answer))
        return;
    // The answer leaves the list and loses its links before any container is told, so whatever
    // those calls set off already finds it outside the puzzle.
    answers.remove(answer);
    releaseAnswer(answer);
    QZGuard self(*this);
    QZGuard alive(*answer);
    for (RContainer* c : snapshot(containers)) {
        if (!containers.contains(c))
            continue;
        c->removeAnswer(answer);
        if (!self || !alive)
            return;
    }
}

void RPuzzle::removeContainerObject(RContainer* container) {
    if (!container || !containers.contains(container))
        return;
    containers.remove(container);
    removeDeathInterest(container, this);
    // Otherwise the next drag would still take this container for the one under the answer.
    if (currentContainer == container)
        currentContainer = nullptr;
}

// Containers are still told to drop the dying answer, so that none keeps a pointer to it. Its
// links are not released as in removeAnswerObject, and only the puzzle needs a guard.
void RPuzzle::answerDied(void* dying) {
    auto* answer = static_cast<RAnswer*>(dying);
    answers.remove(answer);
    QZGuard self(*this);
    for (RContainer* c : snapshot(containers)) {
        if (!containers.contains(c))
            continue;
        c->removeAnswer(answer);
        if (!self)
            return;
    }
}

void RPuzzle::containerDied(void* dying) {
    auto* container = static_cast<RContainer*>(dying);
    containers.remove(container);
    if (currentContainer == container)
        currentContainer = nullptr;
}

// One callback serves both owned lists. The dying trinket is in one of them, and the code counts
// on remove doing nothing for the other.
void RPuzzle::ownedDied(void* dying) {
    graphics.remove(static_cast<QZAnimation*>(dying));
    texts.remove(static_cast<RText*>(dying));
}

// Works in a fixed order: out of the old container, then the answer's own reference, then
// answerPlaced, which therefore sees the answer already assigned. Each step may delete any of the
// three objects, hence three guards. If the answer is already in this container, the removal is
// skipped.
void RPuzzle::placeAnswer(RAnswer* answer, RContainer* container) {
    if (!answer || !container)
        return;
    QZGuard self(*this);
    QZGuard alive(*answer);
    QZGuard target(*container);
    RContainer* old = answer->getContainer();
    if (old && old != container) {
        old->removeAnswer(answer);
        if (!self || !alive || !target)
            return;
    }
    answer->setContainer(container);
    if (!self || !alive || !target)
        return;
    container->answerPlaced(answer);
}

// Does nothing unless the answer really sits in this container. The container lets go first and
// the answer's reference is cleared after. The puzzle may be gone on return, so callers that go on
// using it hold a guard.
void RPuzzle::takeAnswerOut(RAnswer* answer, RContainer* container) {
    if (!answer || !container || answer->getContainer() != container)
        return;
    QZGuard alive(*answer);
    container->removeAnswer(answer);
    if (!alive)
        return;
    answer->setContainer(nullptr);
}

// ---- judging

RContainer* RPuzzle::bestContainer(RAnswer* answer) {
    // The score to beat starts at 0, so a container that accepts with 0 or less is not chosen.
    // Only a higher score replaces the best, so the first of equals wins: scores 30, 50, 50 choose
    // the second container.
    RContainer* best = nullptr;
    std::int32_t bestScore = 0;
    for (const auto* e = containers.getHead(); e; e = e->next) {
        std::int32_t score = 0;
        if (e->data->accepts(answer, score) && score > bestScore) {
            best = e->data;
            bestScore = score;
        }
    }
    return best;
}

// True for an empty list, as are areContainersFull and isSolved; a puzzle without containers
// therefore counts as solved.
bool RPuzzle::areAnswersUsed() const {
    for (const auto* e = answers.getHead(); e; e = e->next)
        if (!e->data->isUsed())
            return false;
    return true;
}

bool RPuzzle::areContainersFull() const {
    for (const auto* e = containers.getHead(); e; e = e->next)
        if (!e->data->isFull())
            return false;
    return true;
}

bool RPuzzle::isSolved() const {
    for (const auto* e = containers.getHead(); e; e = e->next)
        if (!e->data->isSolved())
            return false;
    return true;
}

// ---- the drag-and-drop road

void RPuzzle::onPickedUp(void* answer) {
    // The scope spans the whole handler, in which the answer may be removed and the drag link
    // retired while a link call is still running. The two handlers below do the same.
    QZLinkCallScope scope;
    answerPickedUp(static_cast<RAnswer*>(answer));
}

void RPuzzle::onDragged(void* answer) {
    QZLinkCallScope scope;
    answerDragged(static_cast<RAnswer*>(answer));
}

void RPuzzle::onDropped(void* answer) {
    QZLinkCallScope scope;
    answerDropped(static_cast<RAnswer*>(answer));
}

void RPuzzle::answerPickedUp(RAnswer* answer) {
    if (!answer)
        return;
    RContainer* c = answer->getContainer();
    // Remembering the container it came from keeps the first drag over that container from
    // counting as flying onto it. This is set before takeAnswerOut, after which the puzzle may no
    // longer exist.
    currentContainer = c;
    if (c)
        takeAnswerOut(answer, c);
}

void RPuzzle::answerDragged(RAnswer* answer) {
    if (!answer)
        return;
    RContainer* best = bestContainer(answer);
    // Drags within the same container, or over none, report nothing. Going from A to B gives a
    // fly-off for A and a fly-on for B; going from A to bare ground gives only the fly-off.
    if (best == currentContainer)
        return;
    RContainer* old = currentContainer;
    // The new state is stored before the calls, so that a container removed during them can still
    // be cleared from currentContainer.
    currentContainer = best;
    QZGuard self(*this);
    QZGuard alive(*answer);
    // An answer can be picked up out of a container this puzzle does not list, and then old is not
    // one of its own. The test for best matters because the fly-off call may have removed it.
    if (old && containers.contains(old)) {
        old->answerFlyOff(answer);
        if (!self || !alive)
            return;
    }
    if (best && containers.contains(best))
        best->answerFlyOn(answer);
}

void RPuzzle::answerDropped(RAnswer* answer) {
    if (!answer)
        return;
    QZGuard self(*this);
    // The container is sought anew at the spot of the drop rather than taken from the last drag.
    RContainer* best = bestContainer(answer);
    if (!best) {
        answer->goHome();
        // Sending an answer home can complete the puzzle: if it was a surplus or wrong one, its
        // removal on pick-up may have left every container solved.
        if (self && isSolved())
            fireEvent("puzzleSolved");
        return;
    }
    placeAnswer(answer, best);
    if (!self)
        return;
    // Wrong is announced only along with a full set of containers or a full use of answers. With
    // three containers, a wrong second answer alone stays silent; a third that fills them all
    // fires containersFull and then puzzleWrong. A solved puzzle is announced in any case.
    bool reported = false;
    if (areContainersFull()) {
        fireEvent("containersFull");
        if (!self)
            return;
        reported = true;
    }
    if (areAnswersUsed()) {
        fireEvent("answersUsed");
        if (!self)
            return;
        reported = true;
    }
    if (isSolved())
        fireEvent("puzzleSolved");
    else if (reported)
        fireEvent("puzzleWrong");
}

// ---- playing

std::int32_t RPuzzle::setNested(QZScriptableObject* object, const char* name, const char* value) {
    // The call on the other object can disturb the call depth and the pending alert of the script
    // call now running, so both are saved and put back. An alert raised inside is dropped with the
    // swapped string, which lets play try a property that may be refused.
    const std::int32_t depth = inScriptCall;
    std::string alert = pendingAlert;
    const std::int32_t result = object->setProperty(name, value);
    inScriptCall = depth;
    pendingAlert.swap(alert);
    return result;
}

void RPuzzle::clearPlay() {
    deleteOwned(graphics, this);
    deleteOwned(texts, this);
}

void RPuzzle::play() {
    // The last round's pictures and texts go even when there is no entry to deal.
    clearPlay();
    DSEntry* entry = dataSet.pickRandomEntry();
    if (!entry)
        return;

    // The entry is read by index: setting a property runs no script, so it stays put.
    const std::vector<RAnswer*> dealt = snapshot(answers);
    std::vector<std::int32_t> indices(dealt.size());
    for (std::size_t k = 0; k < indices.size(); ++k)
        indices[k] = std::int32_t(k);
    if (scrambleAnswers)
        scramble(indices.data(), std::int32_t(indices.size()));
    QZGuard self(*this);
    for (std::size_t k = 0; k < dealt.size(); ++k) {
        // An answer whose index has no record keeps what it had. With 4 answers, 3 records and the
        // indices 2, 0, 3, 1, the third answer gets nothing and the others get records 2, 0 and 1.
        const std::size_t r = std::size_t(indices[k]);
        if (r >= entry->answers.size() || !answers.contains(dealt[k]))
            continue;
        const DSAnswer record = entry->answers[r];
        setNested(dealt[k], "attribute", record.attribute.c_str());
        if (!self)
            return;
        // The record does not say which kind of value it holds: it is tried as text, and a result
        // of 0 makes it a picture number instead.
        if (!setNested(dealt[k], "text", record.value.c_str()) && self)
            setNested(dealt[k], "graphicID", record.value.c_str());
        if (!self)
            return;
    }
    const std::vector<RContainer*> given = snapshot(containers);
    // Containers are not scrambled: container k takes attribute k, and the shorter of the two
    // lists ends the loop.
    for (std::size_t k = 0; k < given.size() && k < entry->containers.size(); ++k) {
        if (!containers.contains(given[k]))
            continue;
        setNested(given[k], "attribute", entry->containers[k].attribute.c_str());
        if (!self)
            return;
    }

    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    if (!w)
        return;
    const Link died(this, &RPuzzle::ownedDied);
    for (const DSGraphic& g : entry->graphics) {
        // Without a source hook, or when the hook has no stream for the number, this picture is
        // left out and the rest go on.
        QZIStream* stream = QZAnimation::sourceURL ? QZAnimation::sourceURL(g.graphicID) : nullptr;
        if (!stream)
            continue;
        auto* a = new QZAnimation(stream, g.x, g.y, w);
        a->play();
        a->setZ(g.z);
        a->setTouchy(0);
        // The list makes the puzzle the owner, and the interest takes out a picture deleted
        // elsewhere, so clearPlay won't delete it a second time.
        graphics.add(a);
        registerDeathInterest(a, this, &died);
    }
    for (const DSText& t : entry->texts) {
        // A box is stored as a corner and a size, while QZRect takes edges: 100, 50 with size 200
        // x 40 becomes 100, 50, 300, 90. The sums are done unsigned, so huge script numbers wrap
        // instead of overflowing a signed type.
        RText* text =
            t.width == -1
                ? new RText(t.text.c_str(), font, puzzleTextColorIndex, t.x, t.y, t.centred, w)
                : new RText(t.text.c_str(), font, puzzleTextColorIndex,
                            QZRect(t.x, t.y,
                                   std::int32_t(std::uint32_t(t.x) + std::uint32_t(t.width)),
                                   std::int32_t(std::uint32_t(t.y) + std::uint32_t(t.height))),
                            0, w);
        text->setZ(t.z);
        text->setTouchy(0);
        texts.add(text);
        registerDeathInterest(text, this, &died);
    }
}

void RPuzzle::reset() {
    QZGuard self(*this);
    // Only answers inside a container are sent home; loose ones stay where they were dropped.
    // Taking one out may delete it or the puzzle, so both are tested before goHome.
    for (RAnswer* a : snapshot(answers)) {
        if (!answers.contains(a))
            continue;
        RContainer* c = a->getContainer();
        if (!c)
            continue;
        QZGuard alive(*a);
        takeAnswerOut(a, c);
        if (!self)
            return;
        if (alive)
            a->goHome();
    }
}

void RPuzzle::anchorAnswers() {
    for (const auto* e = answers.getHead(); e; e = e->next)
        e->data->lock();
}

void RPuzzle::unanchorAnswers() {
    for (const auto* e = answers.getHead(); e; e = e->next)
        e->data->unlock();
}

void RPuzzle::shiftAnswers(std::int32_t dx, std::int32_t dy) {
    for (const auto* e = answers.getHead(); e; e = e->next) {
        // Answers in use stay with their container.
        if (e->data->isUsed())
            continue;
        // Fresh copies for each answer, so that a change offset makes to them does not carry over
        // to the next one.
        std::int32_t x = dx, y = dy;
        e->data->offset(x, y);
    }
}

void RPuzzle::shiftContainers(std::int32_t dx, std::int32_t dy) {
    for (const auto* e = containers.getHead(); e; e = e->next) {
        std::int32_t x = dx, y = dy;
        e->data->offset(x, y);
    }
}

// Takes over the caller's use of the new font and gives back the use of the old one. Font and
// colour apply to the texts that the next play creates.
void RPuzzle::setPuzzleTextFont(QZFont* next, std::int16_t colour) {
    QZFont* old = font;
    font = next;
    if (old)
        FontFactory::doneUsingFont(old);
    puzzleTextColorIndex = colour;
}

// ---- the script interface

RAnswer* RPuzzle::answerArg() {
    const char* name = nextArg();
    // An unknown name, or one that belongs to another kind of object, ends as null, which the
    // callers ignore.
    return dynamic_cast<RAnswer*>(YHeap::instance().valueOf(name));
}

RContainer* RPuzzle::containerArg() {
    const char* name = nextArg();
    return dynamic_cast<RContainer*>(YHeap::instance().valueOf(name));
}

DSEntry* RPuzzle::entryArg() {
    // Scripts count entries from 1, so 4 means index 3. A number below 1 gives null; a valid one
    // creates the entry if it isn't there yet.
    const std::int32_t n = parseScriptNumberWrapped(nextArg());
    return n >= 1 ? dataSet.getEntry(n - 1) : nullptr;
}

void RPuzzle::scriptAddAnswer() {
    addAnswerObject(answerArg());
}

void RPuzzle::scriptAddAnswerToContainer() {
    // The arguments are read in separate statements because each nextArg call moves on, and C++
    // does not fix the order in which the arguments of one call are evaluated.
    RAnswer* a = answerArg();
    RContainer* c = containerArg();
    if (a && c)
        placeAnswer(a, c);
}

void RPuzzle::scriptAddContainer() {
    addContainerObject(containerArg());
}

void RPuzzle::scriptRemoveAnswer() {
    removeAnswerObject(answerArg());
}

void RPuzzle::scriptRemoveAnswerFromContainer() {
    RAnswer* a = answerArg();
    RContainer* c = containerArg();
    // Nothing happens, not even the trip home, if the answer is in another container or in none.
    if (!a || !c || a->getContainer() != c)
        return;
    QZGuard alive(*a);
    takeAnswerOut(a, c);
    if (alive)
        a->goHome();
}

void RPuzzle::scriptRemoveContainer() {
    removeContainerObject(containerArg());
}

void RPuzzle::scriptSetAnswer() {
    DSEntry* entry = entryArg();
    if (!entry)
        return;
    // Reads pairs until an empty attribute, which is also what the end of the arguments must look
    // like. The arguments 2, red, apple, blue, sky add two answers to the second entry; a further
    // call for that entry appends more.
    for (;;) {
        const std::string attribute = nextArg();
        if (attribute.empty())
            break;
        const std::string value = nextArg();
        entry->addAnswer(attribute.c_str(), value.c_str());
    }
}

void RPuzzle::scriptSetContainer() {
    DSEntry* entry = entryArg();
    if (!entry)
        return;
    for (;;) {
        const std::string attribute = nextArg();
        if (attribute.empty())
            break;
        entry->addContainer(attribute.c_str());
    }
}

void RPuzzle::scriptSetPuzzleGraphic() {
    DSEntry* entry = entryArg();
    std::string a[4];
    for (std::string& s : a)
        s = nextArg();
    if (!entry)
        return;
    // An empty third field means the short form of z and picture number, placed at the picture's
    // own position. After the entry number, 5, 300 is picture 300 at z 5, while 10, 20, 5, 300
    // puts it at 10, 20.
    if (a[2].empty()) {
        entry->addGraphic(kQZEmbeddedCoordinate, kQZEmbeddedCoordinate,
                          parseScriptNumberWrapped(a[0].c_str()), parseScriptShort(a[1].c_str()));
        return;
    }
    entry->addGraphic(parseScriptNumberWrapped(a[0].c_str()),
                      parseScriptNumberWrapped(a[1].c_str()),
                      parseScriptNumberWrapped(a[2].c_str()), parseScriptShort(a[3].c_str()));
}

void RPuzzle::scriptSetPuzzleText() {
    DSEntry* entry = entryArg();
    std::string a[7]; // id, x, y, then four or five more
    for (std::string& s : a)
        s = nextArg();
    if (!entry)
        return;
    const std::int16_t id = parseScriptShort(a[0].c_str());
    const std::int32_t x = parseScriptNumberWrapped(a[1].c_str()),
                       y = parseScriptNumberWrapped(a[2].c_str());
    // The number of filled fields selects the form. 7, 100, 50, 2, Hello is a centred text at a
    // point with z 2; a sixth field sets the centring; seven fields, as in 7, 100, 50, 200, 40, 2,
    // Hello, give a box 200 x 40.
    if (a[5].empty()) {
        entry->addPointText(id, x, y, parseScriptNumberWrapped(a[3].c_str()), a[4].c_str(), 1);
    } else if (a[6].empty()) {
        entry->addPointText(id, x, y, parseScriptNumberWrapped(a[3].c_str()), a[4].c_str(),
                            parseScriptNumberWrapped(a[5].c_str()));
    } else {
        entry->addBoxText(id, x, y, parseScriptNumberWrapped(a[3].c_str()),
                          parseScriptNumberWrapped(a[4].c_str()),
                          parseScriptNumberWrapped(a[5].c_str()), a[6].c_str());
    }
}

void RPuzzle::scriptSetPuzzleTextFont() {
    std::string a[4];
    for (std::string& s : a)
        s = nextArg();
    // Two arguments are an NFNT number and a colour. With a third the first is a TrueType font
    // name, and the colour moves to fourth place.
    if (a[2].empty()) {
        setPuzzleTextFont(FontFactory::useNFNTFont(parseScriptShort(a[0].c_str())),
                          parseScriptShort(a[1].c_str()));
        return;
    }
    setPuzzleTextFont(FontFactory::useTTFont(a[0].c_str(), parseScriptNumberWrapped(a[1].c_str()),
                                             parseScriptNumberWrapped(a[2].c_str())),
                      parseScriptShort(a[3].c_str()));
}

void RPuzzle::scriptShiftAnswers() {
    const std::int32_t dx = parseScriptNumberWrapped(nextArg());
    const std::int32_t dy = parseScriptNumberWrapped(nextArg());
    shiftAnswers(dx, dy);
}

void RPuzzle::scriptShiftContainers() {
    const std::int32_t dx = parseScriptNumberWrapped(nextArg());
    const std::int32_t dy = parseScriptNumberWrapped(nextArg());
    shiftContainers(dx, dy);
}

void RPuzzle::registerInterface() {
    // The first three rows name judging methods rather than fields, so a script gets the state
    // worked out at the moment it asks.
    static const QZSDataRow<RPuzzle> kData[] = {
        QZSRow<kQZSIgnoreValue, &RPuzzle::areAnswersUsed>{"areAnswersUsed"},
        QZSRow<kQZSIgnoreValue, &RPuzzle::areContainersFull>{"areContainersFull"},
        QZSRow<kQZSIgnoreValue, &RPuzzle::isSolved>{"isSolved"},
        QZSNumberRow<&RPuzzle::lockCorrectAnswers, parseScriptNumberWrapped>{"lockCorrectAnswers"},
        QZSNumberRow<&RPuzzle::puzzleTextColorIndex, parseScriptNumberWrapped>{
            "puzzleTextColorIndex"},
        QZSNumberRow<&RPuzzle::rejectIncorrectAnswers, parseScriptNumberWrapped>{
            "rejectIncorrectAnswers"},
        QZSNumberRow<&RPuzzle::scrambleAnswers, parseScriptNumberWrapped>{"scrambleAnswers"},
    };
    addDataProperties(kData);
    // Methods without arguments are bound directly; the others go through a wrapper that reads its
    // arguments first. Both play and start begin a round.
    static const QZSMethodRow<RPuzzle> kMethods[] = {
        {"addAnswer", &RPuzzle::scriptAddAnswer},
        {"addAnswerToContainer", &RPuzzle::scriptAddAnswerToContainer},
        {"addContainer", &RPuzzle::scriptAddContainer},
        {"anchorAnswers", &RPuzzle::anchorAnswers},
        {"play", &RPuzzle::play},
        {"removeAnswer", &RPuzzle::scriptRemoveAnswer},
        {"removeAnswerFromContainer", &RPuzzle::scriptRemoveAnswerFromContainer},
        {"removeContainer", &RPuzzle::scriptRemoveContainer},
        {"reset", &RPuzzle::reset},
        {"setAnswer", &RPuzzle::scriptSetAnswer},
        {"setContainer", &RPuzzle::scriptSetContainer},
        {"setPuzzleGraphic", &RPuzzle::scriptSetPuzzleGraphic},
        {"setPuzzleText", &RPuzzle::scriptSetPuzzleText},
        {"setPuzzleTextFont", &RPuzzle::scriptSetPuzzleTextFont},
        {"shiftAnswers", &RPuzzle::scriptShiftAnswers},
        {"shiftContainers", &RPuzzle::scriptShiftContainers},
        {"start", &RPuzzle::play},
        {"unanchorAnswers", &RPuzzle::unanchorAnswers},
    };
    addMethods(kMethods);
    // These names must match the strings that answerDropped fires.
    addEvent("containersFull");
    addEvent("answersUsed");
    addEvent("puzzleSolved");
    addEvent("puzzleWrong");
}
