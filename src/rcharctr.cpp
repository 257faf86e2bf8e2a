/*
 * Runs a character that rests in a settle pose, fidgets at random intervals and plays animations
 * or speeches on request. Children are found by index: the settle pose at 1, a single playback at
 * 2, cached speeches from 1000, and fidgets at the numbers nextFidgetIndex hands out. A task calls
 * tick, which starts a fidget only when nothing else is going on. playAnim and playSpeech end the
 * fidget, hide the pose and lead the animation's pausedLink to animFinished, which restores the
 * pose, fires "finished" and runs the completion link. An index of -1 in animIndex or speechIndex
 * means no such playback.
 */
#include "rcharctr.h"

#include "gamerand.h"
#include "qzalert.h"
#include "qzanim.h"
#include "qzapp.h"
#include "qzlink.h"
#include "qzsobexc.h"
#include "qzsys.h"
#include "qztask.h"

#include <algorithm>
#include <cstdio>

namespace {

QZSR sRCharacterClass("RCharacter", RCharacter::create);

using Link = QZLinkToObj<RCharacter>;

// A static inside a function is built on first use, so the table is ready even for code that runs
// during static initialisation. The same holds for the two links below.
std::vector<RCharacter::SpeechRecord>& table() {
    static std::vector<RCharacter::SpeechRecord> t;
    return t;
}

std::unique_ptr<QZLink>& loadWholeLink() {
    static std::unique_ptr<QZLink> l;
    return l;
}

std::unique_ptr<QZLink>& streamLink() {
    static std::unique_ptr<QZLink> l;
    return l;
}

// The slot gets its own clone and the caller keeps the link passed in; null empties the slot.
void storeLink(std::unique_ptr<QZLink>& slot, const QZLink* link) {
    slot.reset(link ? link->clone() : nullptr);
}

// Alert, then a posted warning.
void fail(const char* format, std::int32_t id) {
    // snprintf cuts a longer text to fit and still ends it with a zero.
    char text[96];
    std::snprintf(text, sizeof text, format, static_cast<int>(id));
    QZAlert(text, kQZAlertStyle, nullptr);
    QZSobExceptionPostWarning(text, nullptr);
}

// The clone keeps the running link alive even if its handler deletes or replaces the one passed
// in.
void callOnce(const QZLink* link) {
    if (link) {
        std::unique_ptr<QZLink> running(link->clone());
        running->call();
    }
}

// A method's bracketed arguments, read in order: an empty one counts as absent, and once one
// is absent so are the later ones (a later one is only given with the earlier).
class OptionalArgs {
public:
    // For playAnim with an empty repeat count and a showSettle of 0, both take their fallback: the
    // first empty argument sets the flag, and the second is not even read.
    std::int32_t next(std::int32_t fallback) {
        if (absent)
            return fallback;
        const char* a = QZScriptableObject::nextArg();
        absent = *a == '\0';
        return absent ? fallback : QZScriptableObject::readIntClamped(a);
    }

private:
    bool absent = false;
};

// Signed, so that the difference of two times can be compared with zero.
std::int32_t ticksNow() {
    return static_cast<std::int32_t>(QZSysTicks());
}

} // namespace

// Fidget groups -------------------------------------------------------------------------------

void FidgetGroup::schedule() {
    // The upper bound is left out: with 5 and 10 the spread is 5, and a draw of 13 gives 5 + 3 = 8
    // seconds, or 480 ticks at 60 a second. The test for zero also avoids a division by zero in
    // the remainder.
    const std::int32_t spread = maxSeconds - minSeconds;
    // Equal bounds leave nothing to draw from: the group waits the minimum.
    const std::int32_t seconds = minSeconds + (spread != 0 ? gameRand() % spread : 0);
    nextTick = seconds * 60 + ticksNow();
}

void FidgetGroup::removeFidgets(RCharacter& character) {
    // Ending the current fidget reads its record and its group, so the records must outlive this
    // loop. available only points into all and is therefore cleared first.
    for (const auto& f : all)
        character.removeFidget(f.get());
    available.clear();
    all.clear();
}

// Construction --------------------------------------------------------------------------------

RCharacter::RCharacter(std::int16_t settleID, std::int32_t x, std::int32_t y, std::int32_t layer,
                       QZTrinketWindow* w)
    : QZMultiTrinket(w, 2) {
    setZ(layer);
    corralled = 0;
    pressCursor = defaultPress;
    hoverCursor = defaultHover;
    if (window)
        window->updateHover(QZEventGetLocation());
    settlePoseID = settleID;
    if (QZAnimation* settle = loadAO(settleID, x, y)) {
        // The pose loops without end and sits at index 1, where settlePose looks for it. If it
        // can't be loaded, the character goes on without one.
        settle->setLoopCount(-1);
        addTrinket(settle, 0, 1, 1);
    }
    const Link link(this, &RCharacter::tick);
    task = std::make_unique<QZTask>(&link, 0);
    if (QZApp* app = QZApp::getApp()) {
        // Removing before adding leaves the task on the list just once, whether or not it was
        // there already.
        app->removeTask(task.get());
        app->addTask(task.get());
    }
}

RCharacter::~RCharacter() {
    // Dropped first, so that nothing set off by the teardown can run the caller's completion.
    completion.reset();
    // The groups go while the children still exist, because ending the current fidget touches its
    // animation and the settle pose.
    for (const auto& g : groups)
        g->removeFidgets(*this);
    groups.clear();
    speechRecords.clear();
    task.reset(); // leaves the task list
}

QZScriptableObject* RCharacter::create() {
    // Two forms share these reads: settle pose and layer, or settle pose, x, y and layer. An empty
    // third argument marks the short form, in which the second is the layer and the embedded
    // coordinates are used.
    const std::string first = nextArg();
    const std::string second = nextArg();
    const std::string third = nextArg();
    const std::string fourth = nextArg();
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    if (!w)
        return nullptr;
    const auto settle = static_cast<std::int16_t>(readIntClamped(first.c_str()));
    if (third.empty())
        return new RCharacter(settle, kQZEmbeddedCoordinate, kQZEmbeddedCoordinate,
                              readIntClamped(second.c_str()), w);
    return new RCharacter(settle, readIntClamped(second.c_str()), readIntClamped(third.c_str()),
                          readIntClamped(fourth.c_str()), w);
}

// Returns null without a source hook, a window or a stream. The caller owns the result until it is
// added as a child.
QZAnimation* RCharacter::loadAO(std::int16_t animID, std::int32_t x, std::int32_t y) {
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    QZIStream* stream = QZAnimation::sourceURL && w ? QZAnimation::sourceURL(animID) : nullptr;
    if (!stream)
        return nullptr;
    auto* a = new QZAnimation(stream, x, y, w);
    a->pressCursor = defaultPress;
    a->hoverCursor = defaultHover;
    w->updateHover(QZEventGetLocation());
    return a;
}

// Children ------------------------------------------------------------------------------------

QZAnimation* RCharacter::childAnimation(std::int32_t index) const {
    // A script may add any trinket through "addTrinket": only animations count here.
    return dynamic_cast<QZAnimation*>(getTrinket(index));
}

QZAnimation* RCharacter::settlePose() const {
    return childAnimation(1);
}

QZAnimation* RCharacter::playing() const {
    if (animIndex != -1)
        return childAnimation(animIndex);
    if (speechIndex != -1)
        return childAnimation(speechIndex);
    return nullptr;
}

// A hidden or paused character counts as busy too, which is what keeps tick from starting a fidget
// then.
bool RCharacter::isBusy() {
    return !isVisible() || animIndex != -1 || speechIndex != -1 || currentFidget || paused;
}

void RCharacter::setCompletion(const QZLink* link) {
    completion.reset(link ? link->clone() : nullptr);
}

// Fidgets -------------------------------------------------------------------------------------

FidgetGroup* RCharacter::findGroup(std::int32_t id) const {
    // Ids aren't checked for duplicates. The first match wins, so a later group with the same id
    // is out of reach until the first is removed.
    for (const auto& g : groups)
        if (g->id == id)
            return g.get();
    return nullptr;
}

void RCharacter::addFidgetGroup(std::int32_t id, std::int32_t minSeconds, std::int32_t maxSeconds,
                                std::int32_t noRepeat) {
    auto g = std::make_unique<FidgetGroup>();
    g->noRepeat = noRepeat;
    g->minSeconds = minSeconds;
    g->maxSeconds = maxSeconds;
    g->id = id;
    // The first fidget is due only after a full wait, counted from now.
    g->schedule();
    groups.push_back(std::move(g));
}

void RCharacter::addFidget(std::int32_t groupID, std::int16_t animID, std::int32_t hidesSettle) {
    FidgetGroup* g = findGroup(groupID);
    if (!g) {
        fail("RCharacter: Unknown fidget group %d", groupID);
        return;
    }
    QZAnimation* a = loadAO(animID, kQZEmbeddedCoordinate, kQZEmbeddedCoordinate);
    if (!a) {
        fail("RCharacter: Unable to load fidget animation %d", animID);
        return;
    }
    // The record keeps a plain pointer to its group. That stays valid when the groups vector
    // grows, because the vector holds owning pointers and not the groups themselves.
    auto f = std::make_unique<FidgetRecord>(FidgetRecord{hidesSettle, g, nextFidgetIndex});
    ++nextFidgetIndex;
    addTrinket(a, hidesSettle ? 0 : 1, f->childIndex, 1);
    a->setVisible(0);
    // A hidden fidget waits: played on while hidden it would come to its end unasked.
    a->stop();
    // The record's address goes with the link so that fidgetDone can tell which fidget ended;
    // moving the unique_ptr into the list later doesn't change that address.
    const Link done(this, &RCharacter::fidgetDone, f.get());
    QZLinkReplace(a->pausedLink, &done);
    a->waitForSounds = 0;
    g->available.push_back(f.get());
    g->all.push_back(std::move(f));
}

void RCharacter::fidgetDone(void* record) {
    // Only the fidget in front ends the fidget.
    if (record == currentFidget)
        endFidget();
}

void RCharacter::removeFidget(FidgetRecord* fidget) {
    // A fidget in progress is ended before its animation is removed, so that its group is
    // rescheduled and a hidden settle pose comes back.
    if (fidget == currentFidget)
        endFidget();
    removeTrinkets(fidget->childIndex);
}

void RCharacter::removeFidgetGroup(std::int32_t id) {
    const auto it =
        std::find_if(groups.begin(), groups.end(), [id](const auto& g) { return g->id == id; });
    if (it == groups.end()) {
        fail("RCharacter: unknown fidget group %d", id);
        return;
    }
    // The group leaves the list first but lives until the end of this function, because endFidget
    // may still call schedule on it.
    std::unique_ptr<FidgetGroup> gone = std::move(*it);
    groups.erase(it);
    gone->removeFidgets(*this);
}

// Looks for the first group that is due and starts at most one fidget per call. Groups not yet due
// only ask to be woken at their time.
void RCharacter::tick() {
    for (const auto& g : groups) {
        // The sign of the difference decides: at tick 1000 a group due at 1300 gives -300 and
        // waits. Comparing the two times directly would go wrong where the counter wraps.
        if (ticksNow() - g->nextTick < 0) {
            QZSysWakeAtTick(static_cast<std::uint32_t>(g->nextTick));
            continue;
        }
        if (isBusy()) {
            // A group that comes due while the character is busy draws a new wait instead of
            // starting as soon as it is free. Later groups are looked at on another call.
            g->schedule();
            return;
        }
        // A group without fidgets stays due and holds back the groups after it.
        if (g->available.empty())
            return;
        const auto k = static_cast<std::size_t>(gameRand()) % g->available.size();
        FidgetRecord* f = g->available[k];
        // Set before a child is shown or hidden, so the character already counts as busy for code
        // that this sets off.
        currentFidget = f;
        if (g->noRepeat) {
            // With noRepeat a drawn fidget sits out until the others have had their turn, then the
            // list is refilled from all. With three fidgets, three draws show each once; the last
            // of one round may still open the next.
            g->available.erase(g->available.begin() + static_cast<std::ptrdiff_t>(k));
            if (g->available.empty())
                for (const auto& each : g->all)
                    g->available.push_back(each.get());
        }
        QZGuard guard(*this);
        if (f->hidesSettle)
            if (QZAnimation* settle = settlePose())
                settle->setVisible(0);
        // Hiding the pose may run other code, so the fidget goes on only if the character is still
        // there and this is still the current fidget.
        if (!guard || currentFidget != f)
            return;
        if (QZAnimation* a = childAnimation(f->childIndex)) {
            a->setVisible(1);
            a->setFrame(1, 0);
            a->unpause();
        }
        return;
    }
}

void RCharacter::endFidget() {
    FidgetRecord* f = currentFidget;
    if (!f)
        return;
    // Cleared before the animation is stopped: should stopping call its pausedLink, fidgetDone no
    // longer matches and the fidget isn't ended twice.
    currentFidget = nullptr;
    // The next wait is counted from the end of the fidget, not from its start.
    f->group->schedule();
    QZGuard guard(*this);
    if (QZAnimation* a = childAnimation(f->childIndex)) {
        a->setVisible(0);
        a->stop();
    }
    if (!guard)
        return;
    if (f->hidesSettle)
        if (QZAnimation* settle = settlePose())
            settle->setVisible(1);
}

// Speech --------------------------------------------------------------------------------------

void RCharacter::addSpeechRecord(std::int16_t animID, std::int16_t soundID, std::int32_t sequence) {
    table().push_back({soundID, animID, sequence});
}

void RCharacter::clearSpeechRecords() {
    // Characters hold copies of the records they picked up, so speeches already added go on
    // working.
    table().clear();
}

const std::vector<RCharacter::SpeechRecord>& RCharacter::speechTable() {
    return table();
}

void RCharacter::setSpeechLoadWholeLink(const QZLink* link) {
    storeLink(loadWholeLink(), link);
}
QZLink* RCharacter::getSpeechLoadWholeLink() {
    return loadWholeLink().get();
}
void RCharacter::setSpeechStreamLink(const QZLink* link) {
    storeLink(streamLink(), link);
}
QZLink* RCharacter::getSpeechStreamLink() {
    return streamLink().get();
}

void RCharacter::addSpeechAnim(std::int16_t animID) {
    bool listed = false;
    // Listed records take precedence; only an animation without any is loaded and searched for its
    // sounds.
    for (const SpeechRecord& r : table()) {
        if (r.animID == animID) {
            speechRecords.push_back(r);
            listed = true;
        }
    }
    if (listed)
        return;
    const std::int32_t soundOn = QZAnimation::defaultSoundOn;
    // The animation is loaded only to be read, so sound is off by default during the load. The old
    // setting is put back before the result is tested, which covers a failed load too.
    QZAnimation::defaultSoundOn = 0;
    std::unique_ptr<QZAnimation> a(loadAO(animID, kQZEmbeddedCoordinate, kQZEmbeddedCoordinate));
    QZAnimation::defaultSoundOn = soundOn;
    if (!a) {
        fail("RCharacter: unable to load animation %d", animID);
        return;
    }
    for (std::int32_t s = 0; s < a->getSequenceCount(); ++s) {
        a->setSequence(s, 0);
        for (std::int32_t i = 0; a->hasFrames() && i < a->getLastPosition(); ++i) {
            const AOEntry* e = a->entryAt(i);
            // An entry with frame -101 holds a sound id in its delay field. One with delay 4012 in
            // sequence 2 makes sound 4012 play this animation's sequence 2. The animation itself
            // is deleted on return.
            if (e->frame == -101)
                speechRecords.push_back({e->delay, animID, s});
        }
    }
}

// Playing -------------------------------------------------------------------------------------

void RCharacter::playAnim(std::int16_t animID, const QZLink* link, std::int32_t repeatCount,
                          std::int32_t showSettle) {
    // A refused request still calls the link, so a caller waiting for the end isn't left hanging.
    // The animation under way is not disturbed.
    if (animIndex != -1 || speechIndex != -1) {
        fail("RCharacter: busy, cannot play animation %d", animID);
        callOnce(link);
        return;
    }
    // Ended before the load, so the fidget is over even if the animation then can't be found.
    endFidget();
    QZAnimation* a = loadAO(animID, kQZEmbeddedCoordinate, kQZEmbeddedCoordinate);
    if (!a) {
        fail("RCharacter: animation %d not found", animID);
        callOnce(link);
        return;
    }
    if (QZAnimation* settle = settlePose())
        settle->setVisible(0);
    a->setLoopCount(repeatCount);
    a->loadSounds(-1);
    a->unpause();
    const Link done(this, &RCharacter::animFinished);
    QZLinkReplace(a->pausedLink, &done);
    a->waitForSounds = 1;
    // Kept for the end of the playback: both animFinished and stop read it to decide whether the
    // character stays visible.
    showSettleWhenDone = showSettle;
    setCompletion(link);
    animIndex = 2;
    addTrinket(a, 0, 2, 1);
}

void RCharacter::playSpeech(std::int16_t soundID, const QZLink* link, std::int32_t showSettle,
                            std::int32_t stream) {
    if (animIndex != -1 || speechIndex != -1) {
        fail("RCharacter: busy, cannot play speech %d", soundID);
        callOnce(link);
        return;
    }
    // If several records name the same sound, the one added first is used.
    const auto record =
        std::find_if(speechRecords.begin(), speechRecords.end(),
                     [soundID](const SpeechRecord& r) { return r.soundID == soundID; });
    if (record == speechRecords.end()) {
        fail("RCharacter: unknown animation for speech ID %d", soundID);
        callOnce(link);
        return;
    }
    // Copied because the calls below run other code, which could change speechRecords and leave
    // the iterator dangling.
    const SpeechRecord speech = *record;
    endFidget();

    QZAnimation* a = nullptr;
    std::int32_t index = 2;
    bool cached = false;
    if (cacheSpeechAnims) {
        // Cached speeches fill the indices from 1000 without gaps, and tag tells which animation
        // each one is. When none matches, the loop stops at the first empty index, where the new
        // one goes: with 1000 and 1001 taken, that is 1002.
        for (index = 1000; QZTrinket* t = getTrinket(index); ++index) {
            if (t->tag == speech.animID && (a = dynamic_cast<QZAnimation*>(t)) != nullptr) {
                cached = true;
                break;
            }
        }
    }
    if (!a)
        a = loadAO(speech.animID, kQZEmbeddedCoordinate, kQZEmbeddedCoordinate);
    if (!a) {
        fail("RCharacter: animation %d not found", speech.animID);
        callOnce(link);
        return;
    }
    // Only a speech that will play says how its sound loads.
    std::int16_t id = soundID;
    // The link is given the address of a local, so the id can be read only during this call.
    if (QZLink* arm = stream ? streamLink().get() : loadWholeLink().get())
        arm->callWith(&id);
    speechIndex = index;
    // A cached animation is already a child and needs only to be shown. A new one is tagged before
    // it is added, so that the next speech with it can find it.
    if (cached) {
        a->setVisible(1);
    } else {
        if (cacheSpeechAnims)
            a->tag = speech.animID;
        addTrinket(a, 0, index, 1);
    }
    if (QZAnimation* settle = settlePose())
        settle->setVisible(0);
    a->setSequence(speech.sequence, 0);
    // Back to the first frame, because a cached animation stays where its last speech ended.
    a->setFrame(1, 0);
    a->loadSounds(-1);
    a->unpause();
    const Link done(this, &RCharacter::animFinished);
    QZLinkReplace(a->pausedLink, &done);
    a->waitForSounds = 1;
    showSettleWhenDone = showSettle;
    setCompletion(link);
}

void RCharacter::animFinished() {
    QZGuard guard(*this);
    if (animIndex != -1) {
        const std::int32_t index = animIndex;
        // Reset before the child is removed, so that code run by the removal sees the character as
        // free and a repeated call finds nothing to finish. The speech branch does the same.
        animIndex = -1;
        removeTrinkets(index);
    } else if (speechIndex != -1) {
        const std::int32_t index = speechIndex;
        speechIndex = -1;
        if (!cacheSpeechAnims) {
            removeTrinkets(index);
        } else if (QZAnimation* a = childAnimation(index)) {
            // A cached animation stays as a hidden child, but its sounds are released and get
            // loaded again for the next speech.
            a->setVisible(0);
            a->freeSounds(-1);
        }
    }
    if (!guard)
        return;
    // The pose is shown before the character may be hidden. setVisible(0) then hides the pose as
    // the front child; the other way round it would be left showing.
    if (QZAnimation* settle = settlePose())
        settle->setVisible(1);
    if (!showSettleWhenDone)
        setVisible(0);
    if (!guard)
        return;
    fireEvent("finished");
    if (!guard || !completion)
        return;
    // The link may replace or drop the stored one, or destroy the character.
    std::unique_ptr<QZLink> running(completion->clone());
    running->call();
}

// Ends a playback without the "finished" event and without running the completion link, which is
// dropped. Does nothing when neither an animation nor a speech is playing.
void RCharacter::stop() {
    if (animIndex == -1 && speechIndex == -1)
        return;
    QZGuard guard(*this);
    if (animIndex != -1) {
        const std::int32_t index = animIndex;
        animIndex = -1;
        removeTrinkets(index);
    } else {
        const std::int32_t index = speechIndex;
        speechIndex = -1;
        if (!cacheSpeechAnims) {
            removeTrinkets(index);
        } else if (QZAnimation* a = childAnimation(index)) {
            a->setVisible(0);
            a->stop();
            a->setFrame(1, 0);
            a->freeSounds(-1);
        }
    }
    if (!guard)
        return;
    completion.reset();
    if (QZAnimation* settle = settlePose())
        settle->setVisible(1);
    if (!showSettleWhenDone)
        setVisible(0);
}

// Picks what moves at the moment: a playback first, then a fidget, then the settle pose if it is
// animated. Null means that nothing is in motion.
QZAnimation* RCharacter::showing() const {
    QZAnimation* a = playing();
    if (!a && currentFidget)
        a = childAnimation(currentFidget->childIndex);
    if (!a && animateSettled)
        a = settlePose();
    return a;
}

void RCharacter::pause() {
    // A second pause leaves the animation alone. The flag is set even when nothing moves, and it
    // holds back fidgets until resume.
    if (!paused) {
        if (QZAnimation* a = showing())
            a->pause();
    }
    paused = 1;
}

void RCharacter::resume() {
    if (paused) {
        if (QZAnimation* a = showing())
            a->resume();
    }
    paused = 0;
}

void RCharacter::setAnimateSettled(std::int32_t flag) {
    animateSettled = flag;
    QZAnimation* settle = settlePose();
    if (!settle)
        return;
    if (flag)
        settle->unpause();
    else
        settle->setFrame(1, 0);
}

void RCharacter::setSettlePose(std::int16_t animID) {
    QZAnimation* old = settlePose();
    // The new pose takes over the visibility of the old one, so a change in the middle of a speech
    // doesn't bring the pose up beside it.
    const std::int32_t shown = old ? old->isVisible() : isVisible();
    QZAnimation* a = loadAO(animID, kQZEmbeddedCoordinate, kQZEmbeddedCoordinate);
    if (!a) {
        // An id of -1 that yields no animation is passed over without an alert. In any failed load
        // the old pose stays, because it is removed only once the new one is there.
        if (animID != -1)
            fail("RCharacter: unable to load settle pose %d", animID);
        return;
    }
    removeTrinkets(1);
    addTrinket(a, 0, 1, 1);
    a->setVisible(shown);
}

void RCharacter::setVisible(std::int32_t flag) {
    if (flag == isVisible())
        return;
    // The qualified call sets the group's own flag, and below only the front child follows it.
    // Waiting fidgets and cached speeches thus stay hidden when the character is shown again.
    QZTrinket::setAttribute(kQZAttributeVisible, flag);
    QZGuard guard(*this);
    // Ending a fidget may show the settle pose, so this comes before the front child gets its
    // final visibility.
    endFidget();
    if (!guard)
        return;
    QZAnimation* front = playing();
    if (!front)
        front = settlePose();
    if (front)
        front->setVisible(flag);
}

// Script interface ----------------------------------------------------------------------------

void RCharacter::registerInterface() {
    QZMultiTrinket::registerInterface();
    // "enabled" is the character's touchiness under another name: it decides whether the mouse
    // reaches it, not whether it plays.
    static const QZSDataRow<RCharacter> kData[] = {
        QZSRow<&RCharacter::setAnimateSettled, &RCharacter::animateSettled, readIntClamped>{
            "animateSettled"},
        QZSRow<&RCharacter::setTouchy, &RCharacter::isTouchy, readIntClamped>{"enabled"},
        QZSRow<&RCharacter::setSettlePose, &RCharacter::settlePoseID, readIntClamped>{
            "settlePoseID"},
    };
    addDataProperties(kData);
    static const QZSMethodRow<RCharacter> kMethods[] = {
        {"addFidget", &RCharacter::scriptAddFidget},
        {"addFidgetGroup", &RCharacter::scriptAddFidgetGroup},
        {"addSpeechAnim", &RCharacter::scriptAddSpeechAnim},
        {"pause", &RCharacter::scriptPause},
        {"playAnim", &RCharacter::scriptPlayAnim},
        {"playSpeech", &RCharacter::scriptPlaySpeech},
        {"removeFidgetGroup", &RCharacter::scriptRemoveFidgetGroup},
        {"resume", &RCharacter::scriptResume},
        {"setAOCursor", &RCharacter::scriptSetCursor},
        {"stop", &RCharacter::scriptStop},
    };
    addMethods(kMethods);
    addEvent("finished");
}

void RCharacter::scriptAddFidget() {
    const std::int32_t group = readIntClamped(nextArg());
    const auto anim = static_cast<std::int16_t>(readIntClamped(nextArg()));
    OptionalArgs optional;
    // Left out, the last argument is 1, and the fidget hides the settle pose while it runs.
    addFidget(group, anim, optional.next(1));
}

void RCharacter::scriptAddFidgetGroup() {
    const std::int32_t id = readIntClamped(nextArg());
    const std::int32_t minSeconds = readIntClamped(nextArg());
    const std::int32_t maxSeconds = readIntClamped(nextArg());
    OptionalArgs optional;
    addFidgetGroup(id, minSeconds, maxSeconds, optional.next(1));
}

void RCharacter::scriptAddSpeechAnim() {
    addSpeechAnim(static_cast<std::int16_t>(readIntClamped(nextArg())));
}

void RCharacter::scriptPlayAnim() {
    const auto anim = static_cast<std::int16_t>(readIntClamped(nextArg()));
    OptionalArgs optional;
    const std::int32_t repeat = optional.next(1);
    const std::int32_t showSettle = optional.next(1);
    // Scripts pass no completion link; they learn of the end through the "finished" event.
    playAnim(anim, nullptr, repeat, showSettle);
}

void RCharacter::scriptPlaySpeech() {
    const auto sound = static_cast<std::int16_t>(readIntClamped(nextArg()));
    OptionalArgs optional;
    const std::int32_t showSettle = optional.next(1);
    // A script that doesn't say otherwise gets the streaming link, not the one for loading the
    // sound whole.
    const std::int32_t stream = optional.next(1);
    playSpeech(sound, nullptr, showSettle, stream);
}

void RCharacter::scriptRemoveFidgetGroup() {
    removeFidgetGroup(readIntClamped(nextArg()));
}

void RCharacter::scriptSetCursor() {
    // The hover cursor comes first in the script call and the press cursor second; both are read
    // even when no cursor hook is set.
    const auto hover = static_cast<std::int16_t>(readIntClamped(nextArg()));
    const auto press = static_cast<std::int16_t>(readIntClamped(nextArg()));
    if (cursorURL) {
        setPressCursor(cursorURL(press));
        setHoverCursor(cursorURL(hover));
    }
    if (window)
        window->updateHover(QZEventGetLocation());
}
