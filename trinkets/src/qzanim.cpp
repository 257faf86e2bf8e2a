// The animation player: stepping, sounds, editing, drawing, stamps and the image helpers.
#include "qzanim.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "qzalert.h"
#include "qzcanvas.h"
#include "qzdebug.h"
#include "qzistream.h"
#include "qzlink.h"
#include "qzres.h"
#include "qzsound.h"
#include "qzsys.h"
#include "win/user.h"

namespace {

using AnimLink = QZLinkToObj<QZAnimation>;

// An entry value that no command uses: skipped by the player.
constexpr std::int16_t kNoCommand = -3;

// The screen palette that loadPalette made last.
AOPaletteRecord* gScreenPalette = nullptr;

// Takes the pointer by reference and sets it to null, so a later test of the same member finds no
// link instead of a freed one.
void deleteLink(QZLink*& l) {
    delete l;
    l = nullptr;
}

QZLink* cloneLink(const QZLink* l) {
    return l ? l->clone() : nullptr;
}

// Without a window or a back buffer the depth counts as 8, so such an animation takes the
// indexed-colour way: no palette record and no frame cache.
std::int32_t depthOf(QZTrinketWindow* w) {
    return w && w->getBackBuffer() ? w->getBackBuffer()->getDepth() : 8;
}

// The window background draws animation images through this.
void drawBackgroundImage(const void* bytes, std::int32_t size, QZMemCanvas* canvas) {
    QZAnimation::drawResourceImage(canvas, bytes, size, 0);
}
// The comma expression runs setImageDrawer while the program's static objects are being set up;
// the constant holds nothing but true. The stream constructor mentions it so that it counts as
// used.
const bool kImageDrawerInstalled = (AOBackground::setImageDrawer(&drawBackgroundImage), true);

QZSR sQZAnimationClass("QZAnimation", QZAnimation::create);

} // namespace

// Records and shared data --------------------------------------------------------------------

AOSoundRecord::AOSoundRecord(QZWaveSound* s, QZIStream* src, std::int16_t soundId)
    : sound(s), source(src), id(soundId) {}

// getSound builds the sound on this same stream, so the sound goes first, while its stream still
// exists.
AOSoundRecord::~AOSoundRecord() {
    delete sound;
    delete source;
}

// The sound records go before the animation's own stream and resource. This runs when the last
// animation holding the block lets go of it.
AOShared::~AOShared() {
    sounds.flush(true);
    delete stream;
    delete res;
}

// Construction -------------------------------------------------------------------------------

QZAnimation::QZAnimation(QZIStream* stream, std::int32_t x, std::int32_t y, QZTrinketWindow* w)
    : QZTrinket(w, depthOf(w) > 8 ? kQZRedrawRegion : kQZRedrawBoundingRect),
      useEmbedded(useEmbeddedCoordinates), soundOn(defaultSoundOn) {
    (void)kImageDrawerInstalled;
    // The shared block takes over the stream and deletes it at its own end. Copies of this
    // animation hold the same block, so the stream lives as long as the last of them.
    shared = std::make_shared<AOShared>();
    shared->stream = stream;
    if (stream) {
        // shareCount is the number of users besides the first: 0 here, 1 once there is one copy.
        // The copy constructor and the destructor keep it at users - 1.
        stream->shareCount = 0;
        stream->seek(0);
        std::int32_t n = stream->fill();
        // Every animation of one resource plays the same bytes.
        const std::string source = stream->sourceName();
        // A cached stream has its whole content behind getData after one fill, so the buffer can
        // be handed over as it stands. A fill that brought nothing goes the same way with its
        // count n.
        if (stream->isCached() || n <= 0) {
            shared->bytes = AOResourceBytes::forSource(source, stream->getData(), n);
        } else {
            // A chunked stream: the resource is gathered first.
            std::vector<std::uint8_t> all(stream->getData(), stream->getData() + n);
            // The first chunk is already in the vector; further fills are appended until one
            // answers 0 or less. Chunks of 4096, 4096 and 100 bytes make one resource of 8292.
            while ((n = stream->fill()) > 0)
                all.insert(all.end(), stream->getData(), stream->getData() + n);
            shared->bytes = AOResourceBytes::forSource(source, all.data(),
                                                       static_cast<std::int32_t>(all.size()));
        }
    } else {
        shared->bytes = AOResourceBytes::make(nullptr, 0);
    }
    construct(x, y);
}

QZAnimation::QZAnimation(QZRes* res, std::int32_t x, std::int32_t y, QZTrinketWindow* w)
    : QZTrinket(w, kQZRedrawBoundingRect), useEmbedded(useEmbeddedCoordinates),
      soundOn(defaultSoundOn) {
    // The shared block owns the resource from here on. The lock taken below stays until this
    // animation's destructor unlocks it, because the frames are read from that memory.
    shared = std::make_shared<AOShared>();
    shared->res = res;
    void* data = nullptr;
    if (res) {
        res->lock(&data);
        // A module's resource stays where it was loaded: its address names it.
        char source[48];
        std::snprintf(source, sizeof source, "res:%p", data);
        shared->bytes = AOResourceBytes::forSource(data ? source : "", data,
                                                   data ? std::int32_t(res->size) : 0);
    } else
        shared->bytes = AOResourceBytes::make(nullptr, 0);
    construct(x, y);
}

// The common second half of both constructors. It needs shared->bytes to be set, since the view,
// the sequences and the frames come from there. It counts this animation as the first user, puts
// it on the list of animations, goes to entry 0 of sequence 0 and gives the trinket the place and
// size of its first picture.
void QZAnimation::construct(std::int32_t x, std::int32_t y) {
    shared->users = 1;
    animations.add(this);
    view = shared->bytes->getView();
    sequenceCount = static_cast<std::int32_t>(view.sequences.size());
    // Without sequences the frame count is taken as 0 too, so the editing methods refuse any frame
    // number and the frame cache gets no slots.
    resourceFrameCount = sequenceCount ? view.frameCount : 0;
    framesPerSecond = view.framesPerSecond;
    regX = view.regX;
    regY = view.regY;
    regZ = view.regZ;
    // These are pointers to the resource's own entry lists. The zeros in ownsSequence say so: the
    // destructor must not delete them, and an edit copies a list before writing to it.
    sequences = view.sequences;
    ownsSequence.assign(static_cast<std::size_t>(sequenceCount), 0);
    // Forced, because sequence 0 may already be the current number while entries is not set yet.
    setSequence(0, 1);

    // The marker value asks for the resource's registration point; if embedded coordinates are
    // off, it stands for 0. Each axis is tested by itself, so a caller can fix one and leave the
    // other to the resource.
    if (x == kQZEmbeddedCoordinate)
        x = useEmbedded ? regX : 0;
    if (y == kQZEmbeddedCoordinate)
        y = useEmbedded ? regY : 0;
    if (useEmbedded)
        setZ(regZ);
    // Commands before the first frame are looked past to find a picture, but position stays on
    // entry 0, so they still run at the first step. With the entries sound, sound, frame 4 the
    // bounds fit frame 4 while position is 0.
    const std::int32_t first = firstFrameEntryFrom(position);
    if (first >= 0) {
        const AOEntry& e = entries[first];
        currentFrameData = view.frame(e.frame);
        currentFrameRows = view.rowsOf(e.frame);
        shownPosition = first;
        // The bounds include the offset of the entry shown, as updateFrame expects when it moves
        // by differences. With x = 100 and dx = 5 the left edge is 105; a next entry with dx = 8
        // moves it by 3 to 108.
        x += e.dx;
        y += e.dy;
        setBoundsLTRB(x, y, x + aoFrameWidth(currentFrameData),
                      y + aoFrameHeight(currentFrameData));
    } else {
        // No frame to show: an empty rectangle marks the place.
        setBoundsLTRB(x, y, x, y);
    }
    // Above 8 bits the colours come from the palette record that is current now, and this
    // animation takes its own use of it, given back in the destructor. The cache gets one empty
    // slot per resource frame, filled when the frame is first shown.
    if (deep()) {
        palette = AOPaletteRecord::current();
        if (palette)
            palette->use();
        shared->frameCache.resize(static_cast<std::size_t>(resourceFrameCount));
        if (first >= 0) {
            cachedFrame = entries[first].frame;
            buildFrameCache();
        }
    }
    // A pause point at the very start is stepped over here instead of being run: position moves to
    // the first frame entry and no paused notice is raised for it.
    if (entries && entries[0].frame == kAOPausePoint)
        setFrame(1, 0);
}

// The copy shares the bytes, the sounds and the frame cache with its original through the shared
// block, but has its own clones of the links and its own copies of edited sequences. Its sound
// counts are not taken over: sounds already playing report to the animation that hooked them.
QZAnimation::QZAnimation(const QZAnimation& o)
    : QZTrinket(o), palette(o.palette), cachedFrame(o.cachedFrame), regX(o.regX), regY(o.regY),
      regZ(o.regZ), useEmbedded(o.useEmbedded), soundOn(o.soundOn),
      waitForSoundStart(o.waitForSoundStart), loopCount(o.loopCount), soundLatency(o.soundLatency),
      nextTime(o.nextTime), catchUp(o.catchUp), preciseInvalidation(o.preciseInvalidation),
      mutePausedLink(o.mutePausedLink), muteLoopLink(o.muteLoopLink),
      waitForSounds(o.waitForSounds), loopLink(cloneLink(o.loopLink)),
      pausedLink(cloneLink(o.pausedLink)), soundsDoneLink(cloneLink(o.soundsDoneLink)),
      stepLink(cloneLink(o.stepLink)), specialLink(cloneLink(o.specialLink)),
      stopPosition(o.stopPosition), resourceId(o.resourceId), shared(o.shared), view(o.view),
      sequenceCount(o.sequenceCount), resourceFrameCount(o.resourceFrameCount),
      framesPerSecond(o.framesPerSecond), state(o.state), currentFrameData(o.currentFrameData),
      currentFrameRows(o.currentFrameRows), drawDirection(o.drawDirection) {
    if (palette)
        palette->use();
    // The count must rise before the copy is used: lastUser reads it to decide whether the sound
    // records may be deleted.
    ++shared->users;
    if (shared->stream)
        shared->stream->shareCount = shared->users - 1;
    // Each copy locks the resource once for itself, to match the one unlock in its destructor.
    if (shared->res) {
        void* data = nullptr;
        shared->res->lock(&data);
    }
    animations.add(this);
    sequences.resize(o.sequences.size());
    ownsSequence.assign(o.ownsSequence.size(), 0);
    // A list that lies in the shared bytes is shared by pointer. An edited one is duplicated with
    // its end entry, since both animations would otherwise delete it: three entries before the end
    // give n = 3 and an array of four.
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        if (!o.ownsSequence[i]) {
            sequences[i] = o.sequences[i];
            continue;
        }
        std::int32_t n = 0;
        while (o.sequences[i][n].frame != kAOEnd)
            ++n;
        sequences[i] = new AOEntry[static_cast<std::size_t>(n + 1)];
        std::copy(o.sequences[i], o.sequences[i] + n + 1, sequences[i]);
        ownsSequence[i] = 1;
    }
    // setSequence sets position and shownPosition to 0, so both are restored afterwards.
    // shownPosition comes first: gotoEntry may call updateFrame, which moves the copied bounds by
    // the difference to the shown entry, and measured from entry 0 an offset already in the bounds
    // would be added again.
    setSequence(o.sequence, 1);
    shownPosition = o.shownPosition;
    gotoEntry(o.position, 0);
}

QZAnimation::~QZAnimation() {
    // The stamp is taken back; the picture does not show again (no hover on a dying object).
    if (isStamped()) {
        // The background gets its saved pixels back, and the area is marked dirty so that the
        // window repaints it without the picture.
        popBackgroundStamp();
        stamped = 0;
        if (window)
            window->addDirtyRect(bounds);
    }
    animations.remove(this);
    freeAllSounds();
    // Sounds that still call this animation are unhooked: they may outlive it in the copies.
    for (const auto* e = shared->sounds.getHead(); e; e = e->next)
        if (e->data->hookedBy == this)
            unhookSound(e->data);
    deleteLink(loopLink);
    deleteLink(pausedLink);
    deleteLink(soundsDoneLink);
    deleteLink(stepLink);
    deleteLink(specialLink);
    for (std::size_t i = 0; i < sequences.size(); ++i)
        if (ownsSequence[i])
            delete[] sequences[i];
    // This must come after freeAllSounds. With one copy left, counting down first would make
    // lastUser answer true and delete the records the copy still plays.
    --shared->users;
    if (shared->stream && shared->users > 0)
        shared->stream->shareCount = shared->users - 1;
    // The unlock must come before the shared block is let go, because the last holder deletes the
    // resource there.
    if (shared->res)
        shared->res->unlock();
    if (palette)
        palette->release();
    shared.reset(); // the last user frees the bytes, the sounds and the frame caches
}

bool QZAnimation::deep() const {
    return depthOf(window) > 8;
}

// Also true for 0, so that the test still holds when the count has already been taken down.
bool QZAnimation::lastUser() const {
    return shared->users <= 1;
}

// The copy constructor carries over the playing state; the script properties are copied
// separately, once the new object exists.
QZScriptableObject* QZAnimation::duplicate() {
    auto* copy = new QZAnimation(*this);
    QZScriptableObject::copyProperties(this, copy);
    return copy;
}

// The order is the one in which create reads its arguments: x, y, resource number. The position is
// the present one, not the one given at creation.
void QZAnimation::getCreationArgs(std::string& args) {
    char text[48];
    std::snprintf(text, sizeof text, "%d %d %d", getX(), getY(), resourceId);
    args = text;
}

// Any state other than playing answers 1. A resource without a fixed rate answers 0 while it
// plays, as its timing then stands in the entries (see frameDelay).
std::int32_t QZAnimation::getFrameRate() {
    return state == kQZAnimPlaying ? framesPerSecond : 1;
}

// Unless precise invalidation is asked for, a change marks the whole trinket for redrawing instead
// of leaving the base class to work out the area.
void QZAnimation::invalidate() {
    if (preciseInvalidation)
        QZTrinket::invalidate();
    else
        setRedrawAll();
}

void QZAnimation::invalidateRegion(QZRegion& region) {
    if (preciseInvalidation)
        QZTrinket::invalidateRegion(region);
    else
        setRedrawAll();
}

// The three arguments are read before anything can fail. The number is cut to 16 bits. With
// embedded coordinates in force the x and y that were read are not used.
QZScriptableObject* QZAnimation::create() {
    const std::int32_t x = readIntClamped(nextArg());
    const std::int32_t y = readIntClamped(nextArg());
    const auto id = static_cast<std::int16_t>(readIntClamped(nextArg()));
    if (!sourceURL)
        return nullptr;
    QZIStream* stream = sourceURL(id);
    if (!stream)
        return nullptr;
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    AOPaletteRecord* found = nullptr;
    // The palette is found or made before the animation, because construct takes the record that
    // is current at that moment. The number is looked up as an unsigned value, so -1 is found
    // under 65535.
    if (depthOf(w) > 8) {
        found = AOPaletteRecord::find(static_cast<std::uint16_t>(id));
        if (!found && paletteURL) {
            if (QZIStream* p = paletteURL(id)) {
                p->seek(0);
                const std::int32_t n = p->fill();
                found = new AOPaletteRecord(static_cast<std::uint16_t>(id), p->getData(), n);
                delete p;
            }
        }
    }
    auto* a = useEmbeddedCoordinates
                  ? new QZAnimation(stream, kQZEmbeddedCoordinate, kQZEmbeddedCoordinate, w)
                  : new QZAnimation(stream, x, y, w);
    if (found)
        found->release(); // the animation holds its own use
    // The sounds of the current sequence are loaded now, so the first pass does not have to load
    // them at its sound entries.
    a->loadSounds(-1);
    a->resourceId = id;
    return a;
}

// Sequences and positions --------------------------------------------------------------------

void QZAnimation::findLastPosition() {
    // lastPosition is the index of the end entry and so also the number of entries before it:
    // frame, frame, loop, end gives 3. The loops over entries rely on it as their limit, so it
    // must be renewed whenever entries changes.
    lastPosition = 0;
    if (entries)
        while (entries[lastPosition].frame != kAOEnd)
            ++lastPosition;
}

// A number out of range is moved to the nearest sequence: of three sequences, 7 means 2 and -4
// means 0. Asking for the current one without force changes nothing; otherwise both positions go
// back to 0. The picture and the bounds stay as they are until updateFrame runs.
void QZAnimation::setSequence(std::int32_t n, std::int32_t force) {
    if (sequenceCount <= 0)
        return;
    n = std::clamp(n, 0, sequenceCount - 1);
    if (!force && n == sequence && entries)
        return;
    sequence = n;
    entries = sequences[static_cast<std::size_t>(n)];
    shownPosition = 0;
    position = 0;
    findLastPosition();
}

// The position is clamped to 0..lastPosition, the end entry included. Going to a command entry
// moves the position but leaves the picture; the command runs at the next step that is due.
void QZAnimation::gotoEntry(std::int32_t pos, std::int32_t force) {
    if (!entries)
        return;
    pos = std::clamp(pos, 0, lastPosition);
    if (!force && pos == position)
        return;
    position = pos;
    if (entries[position].frame >= 0)
        updateFrame(force);
}

// Answers an index into the current sequence, or -1 when no frame entry lies between pos and the
// end entry. A negative pos searches from the start.
std::int32_t QZAnimation::firstFrameEntryFrom(std::int32_t pos) const {
    if (!entries)
        return -1;
    for (std::int32_t i = std::max(pos, 0); i < lastPosition; ++i)
        if (entries[i].frame >= 0)
            return i;
    return -1;
}

// Frame entries are counted from 1. In sound, frame, frame, loop the second frame entry has index
// 2. When there are fewer than n, the answer is lastPosition, the place of the end entry, which
// setFrame and addSound make use of.
std::int32_t QZAnimation::indexOfFrameEntry(std::int32_t n) const {
    std::int32_t i = 0, seen = 0;
    for (; i < lastPosition; ++i)
        if (entries[i].frame >= 0 && ++seen == n)
            break;
    return i;
}

// Counts the frame entries up to and including the position. On a sound before the first frame the
// answer is 0; on a command after two frames it is 2.
std::int32_t QZAnimation::currentFrame() const {
    if (!entries)
        return 0;
    std::int32_t n = 0;
    for (std::int32_t i = 0; i <= position && i < lastPosition; ++i)
        if (entries[i].frame >= 0)
            ++n;
    return n;
}

// Counts the frame entries of the current sequence, not the resource's frames: a frame that is
// used twice counts twice.
std::int32_t QZAnimation::frameCount() const {
    if (!entries)
        return 0;
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < lastPosition; ++i)
        if (entries[i].frame >= 0)
            ++n;
    return n;
}

// -1 means the current position, and the end entry may be asked for too. The pointer leads into
// the sequence itself, so it must not be kept across an edit, which may replace the array.
AOEntry* QZAnimation::entryAt(std::int32_t pos) {
    if (pos == -1)
        pos = position;
    QZ_FATAL_IF_AS(!entries || (pos < 0) || (pos > lastPosition), "(pos < 0) || (pos > lastSeqPos)",
                   "Invalid sequence position");
    return entries + pos;
}

// With a fixed rate the result is in whole milliseconds: 15 frames a second give 66. Rate 0 means
// that the frame entries carry their own delays; on a command entry, whose delay field can mean
// something else such as a sound number, the answer is then 0.
std::int32_t QZAnimation::frameDelay() const {
    if (framesPerSecond == 0)
        return entries && entries[position].frame >= 0 ? entries[position].delay : 0;
    return 1000 / framesPerSecond;
}

// n is a frame number of the resource, not a place in the sequence; a number without a frame has
// width 0.
std::int32_t QZAnimation::frameWidth(std::int32_t n) const {
    const std::uint8_t* f = view.frame(n);
    return f ? aoFrameWidth(f) : 0;
}

std::int32_t QZAnimation::frameHeight(std::int32_t n) const {
    const std::uint8_t* f = view.frame(n);
    return f ? aoFrameHeight(f) : 0;
}

// State --------------------------------------------------------------------------------------

void QZAnimation::play() {
    // With 0 the next step is due at once, and a schedule that catches up starts afresh from the
    // present time instead of from an old due time.
    nextTime = 0;
    state = kQZAnimPlaying;
    setRedrawAll();
}

// Goes to the first frame entry past any leading commands, so play after reset does not run those
// until the sequence loops. The sounds are left alone.
void QZAnimation::reset() {
    state = kQZAnimStopped;
    if (!entries)
        return;
    const std::int32_t first = firstFrameEntryFrom(0);
    position = first >= 0 ? first : 0;
    updateFrame(0);
}

// Works from the waiting state alone; a stopped animation needs play. If the wait was for a
// sound's start, that wait is given up, and a late start notice then merely counts the sound.
void QZAnimation::unpause() {
    if (state == kQZAnimWaiting) {
        state = kQZAnimPlaying;
        nextTime = 0;
        awaitingStart = false;
    }
}

void QZAnimation::stopSounds() {
    // A stopped sound's finished notice may end this animation: nothing is touched then.
    const std::shared_ptr<AOShared> keep = shared;
    QZGuard g(*this);
    // The next element is read before stop is called, since the finished notice runs foreign code.
    // The started link is removed first so that a late start is not counted; the finished link
    // stays, because soundFinished has to take the counts down.
    for (const auto* e = keep->sounds.getHead(); e;) {
        AOSoundRecord* r = e->data;
        e = e->next;
        if (r->sound) {
            r->sound->setStartedLink(nullptr);
            r->sound->stop();
            if (!g)
                return;
        }
    }
}

// A stopped animation stays stopped; any other waits at its position. The pending pause is cleared
// before the sounds are stopped, or the last finished notice would report a pause through paused.
void QZAnimation::stop() {
    if (state != kQZAnimStopped)
        state = kQZAnimWaiting;
    pausePending = 0;
    awaitingStart = false;
    stopSounds();
}

// The sounds are held, not stopped, so they still count as playing and resume can let them go on.
void QZAnimation::pause() {
    if (state != kQZAnimStopped)
        state = kQZAnimWaiting;
    for (const auto* e = shared->sounds.getHead(); e; e = e->next)
        if (e->data->sound)
            e->data->sound->pause();
}

void QZAnimation::resume() {
    // With pausePending set, the animation reached a pause of its own and is waiting for its
    // sounds to end. Resuming then lets the sounds go on but does not carry the sequence past that
    // pause.
    if (state == kQZAnimWaiting && !pausePending) {
        state = kQZAnimPlaying;
        nextTime = 0;
    }
    for (const auto* e = shared->sounds.getHead(); e; e = e->next)
        if (e->data->sound)
            e->data->sound->resume();
}

// n counts frame entries from 1; 0 and less are ignored. The animation is left waiting there, or
// stopped if it was stopped before.
void QZAnimation::setFrame(std::int32_t n, std::int32_t force) {
    if (n <= 0 || !entries)
        return;
    std::int32_t i = indexOfFrameEntry(n);
    // Needed when n is beyond the last frame. In frame, frame, loop, end a request for 9 gives
    // index 3, and the walk back ends at 1, the last frame.
    while (i > 0 && entries[i].frame < 0)
        --i;
    gotoEntry(i, force);
    stop();
}

// Stepping -----------------------------------------------------------------------------------

void QZAnimation::advance(std::int32_t move) {
    // Once the position is on the end entry nobody is told and nothing moves.
    if (position >= lastPosition)
        return;
    // The observer and the link are told while the position is still on the entry just done. With
    // move = 0 they are told in the same way, but the caller sets the position itself, as a loop
    // and the end do.
    if (stepObserver || stepLink) {
        // Either may delete the animation; the guard is taken only when one is told.
        QZGuard g(*this);
        if (stepObserver) {
            stepObserver->stepped(this);
            if (!g)
                return;
        }
        if (stepLink) {
            stepLink->call();
            if (!g)
                return;
        }
    }
    if (move)
        ++position;
}

// A single frame followed by an endless loop, with nobody listening and no stop position. Reading
// entry 1 is allowed because entry 0 is a frame, so at least the end entry follows it.
bool QZAnimation::isStill() const {
    return entries && entries[0].frame >= 0 && entries[1].frame == kAOLoop && loopCount <= 0 &&
           !loopLink && !stepLink && !specialLink && !stepObserver && stopPosition == -1;
}

// Tells the main loop when the next frame is due, so that its wait ends by then. A still picture
// steps whenever the loop turns, but the loop does not wake for it.
void QZAnimation::announceDue(std::int32_t now) const {
    if (isStill())
        return;
    // nextTime is in the window's clock while yieldUntil takes system time, so just the remaining
    // span is carried over. A frame already overdue gives 0 instead of a huge unsigned number.
    const std::int32_t left = nextTime - now;
    win::yieldUntil(QZSysMilliseconds() + static_cast<std::uint32_t>(left > 0 ? left : 0));
}

// One step's way through the entries up to the frame it shows. The helpers below take one
// entry each and answer whether the animation still lives: any callback may delete it. The
// step itself, after them, is their dispatch. They are inline and come first so that the step,
// which runs for every animation at every window update, compiles as one function.
struct QZAnimation::StepPass {
    // The step's own guard. It must be tested after any call that can run foreign code, before a
    // member of the animation is touched.
    const QZGuard& alive;
    // The clock is read once per step, so all helpers work with the same time.
    std::int32_t now;
    bool show = true;        // the frame the entries lead to is shown in this step
    bool loopedBack = false; // the step went back to entry 0 once
};

inline bool QZAnimation::reportLostPause() {
    if (!pausePending || soundsPlaying > 0 || state != kQZAnimWaiting)
        return true;
    // The sounds ended without their notice reaching this animation.
    QZGuard alive(*this);
    // pausePending is still set, so paused skips its look at the sounds and reports the pause now.
    paused();
    return alive.alive();
}

// Decides whether anything is due; false ends the step. It also turns a finished wait for a sound
// into playing again and sets the time of the frame after this one.
inline bool QZAnimation::startStep(std::int32_t now) {
    if (state == kQZAnimWaiting && awaitingStart && now - soundLatency >= soundStartTimeout) {
        // The sound never started (no device, or output held): go on without it.
        awaitingStart = false;
        state = kQZAnimResuming;
    }
    if (state == kQZAnimResuming) {
        // While the animation waits, soundLatency holds the time at which play was called; here it
        // becomes the length of the wait. A sound asked for at 1000 and resumed at 1040 gives 40,
        // which leadSound uses later.
        soundLatency = now - soundLatency;
        nextTime = now;
        state = kQZAnimPlaying;
    } else if (state != kQZAnimPlaying || now < nextTime) {
        if (state == kQZAnimPlaying) {
            announceDue(now);
        } else if (state == kQZAnimWaiting && awaitingStart) {
            // The wait for a sound's start ends by its timeout.
            const std::int32_t left = soundLatency + soundStartTimeout - now;
            win::yieldUntil(QZSysMilliseconds() + static_cast<std::uint32_t>(left > 0 ? left : 0));
        }
        return false;
    }
    // The delay is that of the entry at which the step begins, read before any command moves the
    // position.
    const std::int32_t d = frameDelay();
    // With catchUp the due times keep an even grid; without it each delay counts from the step
    // that was made. If a frame was due at 1000, is stepped at 1030 and lasts 100, the next is due
    // at 1100 or at 1130.
    nextTime = d + ((catchUp && nextTime != 0) ? nextTime : now);
    announceDue(now);
    return true;
}

// Runs one command entry. The end entry acts as a loop while loopCount is not 0, so a sequence
// without a loop entry can be repeated too. Values from kAOSpecial downwards count as special
// commands; any other unknown value is passed over.
inline bool QZAnimation::controlEntry(StepPass& pass, std::int16_t command) {
    switch (command) {
    case kAOSound:
        return soundEntry(pass);
    case kAOPausePoint:
        return pausePointEntry(pass);
    case kAOLoop:
        return loopEntry(pass);
    case kAOEnd:
        return loopCount != 0 ? loopEntry(pass) : endEntry(pass);
    default:
        return command <= kAOSpecial ? specialEntry(pass) : otherEntry(pass);
    }
}

inline bool QZAnimation::soundEntry(StepPass& pass) {
    if (soundOn && soundURL) {
        // In a sound entry the delay field holds the sound's number.
        const std::int16_t id = entries[position].delay;
        AOSoundRecord* r = getSound(id) ? recordOf(id) : nullptr;
        if (r && r->sound) {
            const bool wait = waitForSoundStart != 0;
            // The waiting state is set up before play is called, because the start notice may come
            // during that call and soundStartedResume acts only on a wait it finds in place.
            if (wait) {
                state = kQZAnimWaiting;
                pass.show = false;
                soundLatency = pass.now;
                awaitingStart = true;
            }
            hookSound(r, wait);
            const std::int32_t ok = r->sound->play(1);
            if (!pass.alive)
                return false;
            // The wait is undone. soundLatency goes back to 0 because it holds a clock time at
            // this point, which leadSound would otherwise subtract from the next due time.
            if (!ok && wait && awaitingStart) {
                // It cannot start: do not wait for it.
                awaitingStart = false;
                state = kQZAnimPlaying;
                soundLatency = 0;
                pass.show = true;
            }
        }
    }
    // The position moves on even while the animation waits, so after the start the sequence goes
    // on behind the sound entry and does not play it again.
    advance(1);
    return pass.alive.alive();
}

// Waits there unless loops are still to come; the frame after it still shows in this step.
inline bool QZAnimation::pausePointEntry(StepPass& pass) {
    // With loops still counted the pause point is merely passed. Otherwise the animation waits,
    // but pass.show stays true, so the step goes on to the next frame; frameEntry then leaves the
    // position on it.
    if (loopCount == 0) {
        state = kQZAnimWaiting;
        paused();
        if (!pass.alive)
            return false;
    }
    advance(1);
    return pass.alive.alive();
}

// A loop entry, or the end entry while loops are counted: back to entry 0, at most once a step.
inline bool QZAnimation::loopEntry(StepPass& pass) {
    // loopCount counts whole passes. With 3, the first two arrivals here make it 2 and then 1 and
    // go back; the third ends the last pass. Zero or a negative number goes back each time without
    // being counted.
    if (loopCount == 1)
        return lastLoopEntry(pass);
    // Without this a sequence that has no frame between its start and its loop would keep the step
    // running for ever.
    if (pass.loopedBack) {
        // Back at the same loop without a frame shown: the next step goes on.
        pass.show = false;
        return true;
    }
    pass.loopedBack = true;
    // The observers are told while the position is still on the loop entry; the jump to 0 follows.
    advance(0);
    if (!pass.alive)
        return false;
    position = 0;
    if (loopCount > 0)
        --loopCount;
    if (loopLink && !muteLoopLink)
        loopLink->call();
    return pass.alive.alive();
}

// The last pass is over: the animation waits on its last frame.
inline bool QZAnimation::lastLoopEntry(StepPass& pass) {
    // The count is 0 before the pause is reported, so a callback that sets a new number of loops
    // is not overwritten.
    loopCount = 0;
    state = kQZAnimWaiting;
    paused();
    if (!pass.alive)
        return false;
    advance(0);
    if (!pass.alive)
        return false;
    // From the loop or end entry back to the frame before it. Nothing is redrawn, and the next
    // step after unpause goes on from that frame.
    while (position > 0 && entries[position].frame < 0)
        --position;
    pass.show = false;
    return true;
}

// The end without loops: stopped, hidden and rewound.
inline bool QZAnimation::endEntry(StepPass& pass) {
    // The state changes first, so whatever hiding sets off already finds the animation stopped.
    // The position is put back to 0 at the very end, after the observers have been told, so that
    // play starts from the beginning.
    state = kQZAnimStopped;
    setVisible(0);
    if (!pass.alive)
        return false;
    setUpdateState(0);
    advance(0);
    if (!pass.alive)
        return false;
    position = 0;
    pass.show = false;
    return true;
}

// The link is told before the script event, and either may delete the animation. Whether the step
// goes on to a frame then depends on the state they leave, which otherEntry tests.
inline bool QZAnimation::specialEntry(StepPass& pass) {
    if (specialLink) {
        specialLink->call();
        if (!pass.alive)
            return false;
    }
    fireEvent("special");
    if (!pass.alive)
        return false;
    return otherEntry(pass);
}

// Any other command is passed over; a callback of the advance may have stopped the animation.
inline bool QZAnimation::otherEntry(StepPass& pass) {
    advance(1);
    if (!pass.alive)
        return false;
    pass.show = state == kQZAnimPlaying;
    return true;
}

inline bool QZAnimation::frameEntry(StepPass& pass) {
    updateFrame(0);
    if (!pass.alive)
        return false;
    // A waiting animation keeps its position on the frame it shows. In other states the position
    // goes on to the entry that the next step will handle.
    if (state != kQZAnimWaiting)
        advance(1);
    return pass.alive.alive();
}

// The frame before a sound is cut short by the last measured wait for a sound's start, so that
// the sound starts on time.
inline void QZAnimation::leadSound() {
    if (!soundOn || !waitForSoundStart || !soundURL)
        return;
    // The position is already on the entry to come. A loop counts as a sound when entry 0 is one,
    // since the next step goes straight from one to the other. With a measured wait of 40 a frame
    // due at 5000 becomes due at 4960.
    const std::int16_t here = entries[position].frame;
    if (here == kAOSound || (here == kAOLoop && entries[0].frame == kAOSound))
        nextTime -= soundLatency;
}

// One step runs commands until a frame entry is reached, shows that frame and moves past it; a
// command that clears pass.show ends it without a new frame. A pause left pending is settled
// first, then the time is tested.
void QZAnimation::step() {
    if (!window || !entries)
        return;
    const std::int32_t now = window->getClock();
    if (!reportLostPause() || !startStep(now))
        return;
    QZGuard alive(*this);
    StepPass pass{alive, now};
    while (pass.show && entries[position].frame < 0)
        if (!controlEntry(pass, entries[position].frame))
            return;
    // Still showing: the entry at the position is a frame.
    if (pass.show && !frameEntry(pass))
        return;
    // Tested after the move, so the animation stops before the entry at stopPosition is run. It
    // works once: -1 is put back, but only if the animation outlives the notices of its stopped
    // sounds.
    if (stopPosition != -1 && stopPosition == position) {
        stop();
        if (alive)
            stopPosition = -1;
        return;
    }
    leadSound();
}

// Brings the picture and the bounds to the entry at position. Entries without a frame leave both
// as they are.
void QZAnimation::updateFrame(std::int32_t force) {
    if (!entries)
        return;
    const AOEntry& e = entries[position];
    const AOEntry& o = entries[shownPosition];
    if (e.frame < 0)
        return;
    // Entry offsets count relative to the entry shown last. So a trinket that was moved from
    // outside keeps its new place: going from dx = 5 to dx = 8 shifts it by 3 from wherever it
    // stands.
    const std::int32_t ddx = e.dx - o.dx, ddy = e.dy - o.dy;
    if (!force && ddx == 0 && ddy == 0 && o.frame == e.frame && currentFrameData)
        return;
    shownPosition = position;
    QZGuard g(*this);
    // The old area is marked while the bounds still describe it; after setBoundsLTRB it would be
    // lost.
    invalidate();
    if (!g)
        return;
    currentFrameData = view.frame(e.frame);
    currentFrameRows = view.rowsOf(e.frame);
    std::int32_t w = 0, h = 0;
    if (currentFrameData)
        aoDrawnSize(currentFrameData, drawDirection, w, h);
    std::int32_t left = getX() + ddx, top = getY() + ddy;
    // Drawn mirrored, the picture hangs on its right edge and the offset counts to the left. With
    // right = 200, ddx = 3 and w = 50 the new left is 147 and the right edge 197. Bit 2 does the
    // same with the bottom edge.
    if (drawDirection & 1)
        left = bounds.right - ddx - w;
    if (drawDirection & 2)
        top = bounds.bottom - ddy - h;
    setBoundsLTRB(left, top, left + w, top + h);
    if (!g)
        return;
    if (!shared->frameCache.empty()) {
        cachedFrame = e.frame;
        buildFrameCache();
    }
}

void QZAnimation::paused() {
    // The first call with a sound still playing just notes the pause. soundFinished, or failing
    // that the next step, calls again with pausePending set, and the pause is reported then.
    if (waitForSounds && !pausePending) {
        for (const auto* e = shared->sounds.getHead(); e; e = e->next) {
            if (e->data->playing > 0) {
                pausePending = 1;
                return;
            }
        }
    }
    // Cleared before the callbacks, so one that plays on and pauses again starts with a fresh
    // state. The order is link, script event, completion; mutePausedLink silences just the link.
    pausePending = 0;
    QZGuard g(*this);
    if (pausedLink && !mutePausedLink) {
        pausedLink->call();
        if (!g)
            return;
    }
    fireEvent("paused");
    if (!g)
        return;
    fireCompletion();
}

// Sounds -------------------------------------------------------------------------------------

AOSoundRecord* QZAnimation::recordOf(std::int16_t id) const {
    for (const auto* e = shared->sounds.getHead(); e; e = e->next)
        if (e->data->id == id)
            return e->data;
    return nullptr;
}

// A sound is loaded when first asked for and then kept in the shared records, so copies use the
// same one. A failure is not remembered: the next call asks soundURL again.
QZSound* QZAnimation::getSound(std::int16_t id) {
    if (AOSoundRecord* r = recordOf(id))
        return r->sound;
    if (!soundURL)
        return nullptr;
    QZIStream* s = soundURL(id);
    if (!s)
        return nullptr;
    auto* r = new AOSoundRecord(new QZWaveSound(s, 1), s, id);
    shared->sounds.add(r);
    return r->sound;
}

// A record reports to one animation at a time, the one that hooked it last. This must run before
// play, so that the notices of the new play reach this animation and are counted once.
void QZAnimation::hookSound(AOSoundRecord* r, bool awaitStart) {
    if (r->hookedBy && r->hookedBy != this && r->startCounted) {
        // A copy takes over a sound that another still hears: for that one it is over (a
        // pause it holds back for it is reported at its next step).
        if (r->hookedBy->soundsPlaying > 0)
            --r->hookedBy->soundsPlaying;
        if (r->playing > 0)
            --r->playing;
    }
    r->hookedBy = this;
    r->startCounted = false;
    const AnimLink started(
        this, awaitStart ? &QZAnimation::soundStartedResume : &QZAnimation::soundStarted, r);
    r->sound->setStartedLink(&started);
    const AnimLink finished(this, &QZAnimation::soundFinished, r);
    r->sound->setFinishedLink(&finished);
}

// Cuts the sound off from the animation, which may be about to go. The counts of playing sounds
// are not changed here.
void QZAnimation::unhookSound(AOSoundRecord* r) {
    if (r->sound) {
        r->sound->setStartedLink(nullptr);
        r->sound->setFinishedLink(nullptr);
    }
    r->hookedBy = nullptr;
}

void QZAnimation::soundStarted(void* record) {
    auto* r = static_cast<AOSoundRecord*>(record);
    // The link stays installed until the next play replaces it: count one start per play.
    if (r->startCounted)
        return;
    r->startCounted = true;
    // Two counts are kept: the record's, which all copies can see, and this animation's own, which
    // tells when its last sound has ended.
    ++r->playing;
    ++soundsPlaying;
}

void QZAnimation::soundStartedResume(void* record) {
    // Only the state changes here; the next step measures the wait by the window's clock. If the
    // wait was already given up by the timeout or by unpause, the sound is just counted.
    if (awaitingStart) {
        awaitingStart = false;
        if (state == kQZAnimWaiting)
            state = kQZAnimResuming;
    }
    soundStarted(record);
}

void QZAnimation::soundFinished(void* record) {
    auto* r = static_cast<AOSoundRecord*>(record);
    if (!r->startCounted)
        return; // stopped before it started
    r->startCounted = false;
    if (r->playing > 0)
        --r->playing;
    if (soundsPlaying <= 0)
        return;
    // With two sounds playing, the first end takes the count to 1 and stops here; the second takes
    // it to 0 and goes on to the notices.
    if (--soundsPlaying > 0)
        return;
    QZGuard g(*this);
    // A pause that was held back is reported before soundsDoneLink is called. It is dropped from
    // this notice if the animation has been set going again in the meantime.
    if (pausePending && state != kQZAnimPlaying && state != kQZAnimResuming) {
        paused();
        if (!g)
            return;
    }
    if (soundsDoneLink)
        soundsDoneLink->call();
}

// -1 means the current sequence. Another one is made current for the search, because the loop
// reads entries and lastPosition, and the old one is selected again at the end.
void QZAnimation::loadSounds(std::int32_t seq) {
    const std::int32_t old = sequence;
    if (seq != -1)
        setSequence(seq, 0);
    for (std::int32_t i = 0; entries && i < lastPosition; ++i)
        if (entries[i].frame == kAOSound)
            getSound(entries[i].delay);
    if (seq != -1)
        setSequence(old, 0);
}

void QZAnimation::deleteRecords(bool all, std::int32_t seq) {
    if (shared->sounds.isEmpty())
        return;
    // Copies that share the records keep them; the last user frees them.
    if (!lastUser())
        return;
    if (all) {
        // The links are cleared before the records are deleted, so that a sound on its way out
        // cannot call this animation.
        for (const auto* e = shared->sounds.getHead(); e; e = e->next)
            if (e->data->hookedBy == this)
                unhookSound(e->data);
        shared->sounds.flush(true);
        return;
    }
    const std::int32_t old = sequence;
    if (seq != -1)
        setSequence(seq, 0);
    for (std::int32_t i = 0; entries && i < lastPosition; ++i) {
        if (entries[i].frame != kAOSound)
            continue;
        // Repeated until no record has this number; a second sound entry with the same number then
        // finds nothing left to do.
        while (AOSoundRecord* r = recordOf(entries[i].delay)) {
            shared->sounds.remove(r);
            unhookSound(r);
            delete r;
        }
    }
    if (seq != -1)
        setSequence(old, 0);
}

void QZAnimation::freeSounds(std::int32_t seq) {
    deleteRecords(false, seq);
}

void QZAnimation::loadAllSounds() {
    const std::int32_t old = sequence;
    for (std::int32_t i = 0; i < sequenceCount; ++i) {
        setSequence(i, 0);
        loadSounds(-1);
    }
    setSequence(old, 0);
}

// With all set the sequence argument plays no part. While a copy shares the records this does
// nothing.
void QZAnimation::freeAllSounds() {
    deleteRecords(true, -1);
}

// The records are shared, so a sound started by a copy counts as sounding here too. Either pointer
// may be null. A stopped animation is not paused.
bool QZAnimation::isPausedAndSilent(bool* p, bool* s) const {
    bool silent = true;
    for (const auto* e = shared->sounds.getHead(); e; e = e->next)
        if (e->data->playing > 0)
            silent = false;
    const bool isPaused = state == kQZAnimWaiting;
    if (p)
        *p = isPaused;
    if (s)
        *s = silent;
    return isPaused && silent;
}

// Not the opposite of isPausedAndSilent: a stopped animation without sound gets false from both.
bool QZAnimation::isBusy(bool* p, bool* s) const {
    bool sounding = false;
    for (const auto* e = shared->sounds.getHead(); e; e = e->next)
        if (e->data->playing > 0)
            sounding = true;
    const bool isPlaying = state == kQZAnimPlaying || state == kQZAnimResuming;
    if (p)
        *p = isPlaying;
    if (s)
        *s = sounding;
    return isPlaying || sounding;
}

// Starts a walk over the sound entries of the current sequence, which nextSoundCommand continues
// from soundCursor. There is one cursor per animation, so two walks cannot run at the same time.
QZSound* QZAnimation::firstSoundCommand(std::int16_t* id, std::int32_t* frame) {
    soundCursor = 0;
    return nextSoundCommand(id, frame);
}

QZSound* QZAnimation::nextSoundCommand(std::int16_t* id, std::int32_t* frame) {
    for (; entries && soundCursor < lastPosition; ++soundCursor) {
        if (entries[soundCursor].frame != kAOSound)
            continue;
        // The frame reported is the one before which the sound starts, counted from 1: in frame,
        // sound, frame it is 2. That is the same number addSound takes.
        std::int32_t before = 0;
        for (std::int32_t i = 0; i < soundCursor; ++i)
            if (entries[i].frame >= 0)
                ++before;
        const std::int16_t sid = entries[soundCursor].delay;
        ++soundCursor;
        if (id)
            *id = sid;
        if (frame)
            *frame = before + 1;
        return getSound(sid);
    }
    // The end of the walk is told by frame = 0. A null result alone does not show it, since a
    // sound that cannot be loaded gives null as well.
    if (id)
        *id = 0;
    if (frame)
        *frame = 0;
    return nullptr;
}

// Editing ------------------------------------------------------------------------------------

void QZAnimation::ownSequence(std::int32_t extra) {
    // Replaces the current sequence by a private copy with extra free entries behind its end: five
    // entries, the end and extra = 1 make an array of seven. An older private copy is freed after
    // its entries are copied; lists in the resource's bytes are left alone.
    const auto s = static_cast<std::size_t>(sequence);
    auto* copy = new AOEntry[static_cast<std::size_t>(lastPosition + 1 + extra)];
    std::copy(entries, entries + lastPosition + 1, copy);
    if (ownsSequence[s])
        delete[] sequences[s];
    sequences[s] = copy;
    ownsSequence[s] = 1;
    entries = copy;
}

void QZAnimation::addSequence(const AOEntry* list) {
    // A null list leaves n at 0 and gives a sequence that holds an end entry and nothing else.
    std::int32_t n = 0;
    if (list)
        while (list[n].frame != kAOEnd)
            ++n;
    auto* copy = new AOEntry[static_cast<std::size_t>(n + 1)];
    if (list)
        std::copy(list, list + n + 1, copy);
    else
        copy[0] = AOEntry{0, 0, kAOEnd, 0};
    // Frame entries beyond the resource's frames would be drawn from nowhere.
    for (std::int32_t i = 0; i < n; ++i)
        if (copy[i].frame >= resourceFrameCount)
            copy[i].frame = kNoCommand;
    sequences.push_back(copy);
    ownsSequence.push_back(1);
    ++sequenceCount;
    modified = 1;
    // In an animation that had no sequence, the first one added becomes the current one.
    if (!entries)
        setSequence(0, 1);
}

void QZAnimation::removeSequence(std::int32_t seq) {
    if (seq == -1)
        seq = sequence;
    QZ_FATAL_IF_AS((seq < 0) || (seq >= sequenceCount), "(seq < 0) || (seq >= numberOfSequences)",
                   "Invalid sequence");
    if (sequenceCount <= 1)
        return; // the table keeps at least one sequence
    const auto s = static_cast<std::size_t>(seq);
    if (ownsSequence[s])
        delete[] sequences[s];
    sequences.erase(sequences.begin() + seq);
    ownsSequence.erase(ownsSequence.begin() + seq);
    --sequenceCount;
    modified = 1;
    // The sequence that moved into the gap becomes current, or the new last one if the last was
    // removed: of three, removing number 2 selects 1. The change is forced because the number may
    // be unchanged while entries still points to the removed list.
    if (seq == sequenceCount)
        seq = seq - 1;
    setSequence(seq, 1);
}

void QZAnimation::setEntry(const AOEntry& entry, std::int32_t pos) {
    if (pos == -1)
        pos = position;
    QZ_FATAL_IF_AS(!entries || (pos < 0) || (pos >= lastPosition),
                   "(pos < 0) || (pos >= lastSeqPos)", "Invalid sequence position");
    if (entry.frame >= resourceFrameCount || entry.frame == kAOEnd)
        return; // no frame from nowhere, no end in the middle
    // A list that is not owned lies in the bytes that other animations of the resource play, so it
    // is copied before the write.
    if (!ownsSequence[static_cast<std::size_t>(sequence)])
        ownSequence(0);
    entries[pos] = entry;
    modified = 1;
}

void QZAnimation::setEntryValues(std::int16_t frame, std::int16_t dx, std::int16_t dy,
                                 std::int16_t delay, std::int32_t pos) {
    setEntry(AOEntry{dx, dy, frame, delay}, pos);
}

void QZAnimation::removeEntry(std::int32_t pos) {
    if (pos == -1)
        pos = position;
    QZ_FATAL_IF_AS(!entries || (pos < 0) || (pos >= lastPosition),
                   "(pos < 0) || (pos >= lastSeqPos)", "Invalid sequence position");
    // The current entry cannot simply vanish: the animation first goes to the entry after it, and
    // the count-down below makes up for the shift. Removing entry 2 at position 2 goes to 3 and
    // ends at 2, on the same entry.
    if (pos == position)
        gotoEntry(pos + 1, 0);
    if (!ownsSequence[static_cast<std::size_t>(sequence)])
        ownSequence(0);
    if (position > pos)
        --position;
    if (shownPosition > pos)
        --shownPosition;
    // The end entry is moved down with the rest, so the list stays closed.
    std::copy(entries + pos + 1, entries + lastPosition + 1, entries + pos);
    --lastPosition;
    modified = 1;
}

void QZAnimation::insertEntry(const AOEntry& entry, std::int32_t pos) {
    if (pos == -1)
        pos = position;
    QZ_FATAL_IF_AS(!entries || (pos < 0) || (pos > lastPosition), "(pos < 0) || (pos > lastSeqPos)",
                   "Invalid sequence position");
    if (entry.frame >= resourceFrameCount || entry.frame == kAOEnd)
        return;
    // A fresh copy is made even of a list that is already owned, because the array has no room for
    // one more entry.
    ownSequence(1);
    // Copied from the back because the two ranges overlap by all but one entry; the end entry
    // moves too.
    std::copy_backward(entries + pos, entries + lastPosition + 1, entries + lastPosition + 2);
    entries[pos] = entry;
    ++lastPosition;
    // The entries at and behind pos have moved up by one, and the positions go with them, so the
    // animation stays on the entry it was on: at position 4, an insertion at 4 makes it 5.
    if (pos <= shownPosition)
        ++shownPosition;
    if (pos <= position)
        ++position;
    modified = 1;
}

void QZAnimation::insertEntryValues(std::int16_t frame, std::int16_t dx, std::int16_t dy,
                                    std::int16_t delay, std::int32_t pos) {
    insertEntry(AOEntry{dx, dy, frame, delay}, pos);
}

// Puts the sound directly before the n-th frame entry, or before the current one for -1. An n
// beyond the last frame puts it before the end entry. Nothing happens while no frame has been
// reached, when currentFrame is 0.
void QZAnimation::addSound(std::int16_t id, std::int32_t n) {
    if (n == -1)
        n = currentFrame();
    if (n <= 0 || !entries)
        return;
    insertEntryValues(kAOSound, 0, 0, id, indexOfFrameEntry(n));
}

// Drawing ------------------------------------------------------------------------------------

void QZAnimation::buildFrameCache() {
    // Decodes a frame into its own canvas the first time it is shown; later calls find the slot
    // filled. The slots belong to the shared block, so copies draw from the same canvases.
    if (cachedFrame < 0 || cachedFrame >= static_cast<std::int32_t>(shared->frameCache.size()))
        return;
    auto& slot = shared->frameCache[static_cast<std::size_t>(cachedFrame)];
    if (slot || !window || !window->getBackBuffer())
        return;
    const std::uint8_t* f = view.frame(cachedFrame);
    std::int32_t w = 0, h = 0;
    aoDrawnSize(f, drawDirection, w, h);
    slot = std::make_unique<QZMemCanvas>(std::max(w, 1), std::max(h, 1),
                                         window->getBackBuffer()->getDepth(), 1);
    // The background and the transparent colour are the same, so the pixels that the decoding
    // leaves untouched are the transparent ones when the canvas is drawn.
    slot->setBkgdColor(QZColor(0, 0, 0, kQZColorRGB));
    slot->setTransparentColor(QZColor(0, 0, 0, kQZColorRGB));
    aoDecodeFrame(0, 0, f, slot.get(), drawDirection, palette, view.rowsOf(cachedFrame));
}

void QZAnimation::draw() {
    QZMemCanvas* back = window ? window->getBackBuffer() : nullptr;
    if (!back || !currentFrameData)
        return;
    // A cached canvas is copied whole, without looking at the corral or the update region. Without
    // one the frame is decoded straight into the back buffer below.
    if (cachedFrame >= 0 && cachedFrame < static_cast<std::int32_t>(shared->frameCache.size())) {
        if (QZMemCanvas* cache = shared->frameCache[static_cast<std::size_t>(cachedFrame)].get()) {
            back->blt(cache, 0, 0, cache->getWidth(), cache->getHeight(), getX(), getY(),
                      0x80CC0020u, nullptr);
            return;
        }
    }
    // The picture may be drawn inside the corral and, when only a region of this buffer needs
    // updating, inside that region's bounding box. Bounds that lie wholly inside take the decoder
    // that does no clipping; an empty clip draws nothing.
    QZRect clip = corral;
    const std::int32_t b = window->currentBuffer;
    if (updateState[b] == 1)
        clip = clip.intersection(updateRegion[b].boundingRect());
    if (bounds.isInside(clip))
        drawFrameAt(getX(), getY(), currentFrameData, drawDirection);
    else if (!clip.isEmptyRect())
        drawFrameClipped(getX(), getY(), currentFrameData, clip, drawDirection);
}

void QZAnimation::drawFrameAt(std::int32_t x, std::int32_t y, const std::uint8_t* frame,
                              std::uint8_t direction) {
    if (window)
        aoDecodeFrame(x, y, frame, window->getBackBuffer(), direction, palette, rowsOf(frame));
}

void QZAnimation::drawFrameClipped(std::int32_t x, std::int32_t y, const std::uint8_t* frame,
                                   const QZRect& clip, std::uint8_t direction) {
    if (window)
        aoDecodeFrameClipped(x, y, frame, window->getBackBuffer(), clip, direction, palette,
                             rowsOf(frame));
}

void QZAnimation::drawAtClipped(const QZPoint& p, const QZRect& clip) {
    if (currentFrameData)
        drawFrameClipped(p.x, p.y, currentFrameData, clip, drawDirection);
}

void QZAnimation::drawClipped(const QZRect& clip) {
    drawAtClipped(QZPoint(getX(), getY()), clip);
}

// Draws at p but clips to the trinket's own bounds. With a picture 50 wide and bounds from 0 to
// 50, drawing at x = 30 shows just its left 20 columns.
void QZAnimation::drawAtPoint(const QZPoint& p) {
    drawAtClipped(p, bounds);
}

void QZAnimation::drawCurrent() {
    drawAtClipped(QZPoint(getX(), getY()), bounds);
}

// Works on any canvas, clipped to its size, and needs no window; stamp uses it to paint into the
// background.
void QZAnimation::drawInto(std::int32_t x, std::int32_t y, QZMemCanvas* canvas) {
    if (currentFrameData && canvas)
        aoDecodeFrameClipped(x, y, currentFrameData, canvas,
                             QZRect(0, 0, canvas->getWidth(), canvas->getHeight()), drawDirection,
                             palette, currentFrameRows);
}

// n is a frame number of the resource. There is no clip here, so the frame must fit on the canvas
// at x, y; drawFrameIntoClipped takes a clip.
void QZAnimation::drawFrameInto(std::int32_t n, std::int32_t x, std::int32_t y,
                                QZMemCanvas* canvas) {
    if (const std::uint8_t* f = view.frame(n))
        aoDecodeFrame(x, y, f, canvas, drawDirection, palette, view.rowsOf(n));
}

void QZAnimation::drawFrameIntoClipped(std::int32_t n, std::int32_t x, std::int32_t y,
                                       QZMemCanvas* canvas, const QZRect& clip) {
    if (const std::uint8_t* f = view.frame(n))
        aoDecodeFrameClipped(x, y, f, canvas, clip, drawDirection, palette, view.rowsOf(n));
}

bool QZAnimation::contains(const QZPoint& p) {
    // Outside the bounds is outside their part inside the corral (the hover test asks every
    // animation at every move).
    if (p.x < bounds.left || p.x >= bounds.right || p.y < bounds.top || p.y >= bounds.bottom)
        return false;
    // The part outside the corral does not count as hit, and neither does a transparent pixel,
    // which the last test finds out. The right and bottom edges lie outside.
    const QZRect r = bounds.intersection(corral);
    if (r.isEmptyRect() || p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom)
        return false;
    return isOpaqueAt(p.x, p.y);
}

bool QZAnimation::isOpaqueAt(std::int32_t x, std::int32_t y) {
    return currentFrameData &&
           aoIsOpaqueAt(currentFrameData, x - getX(), y - getY(), drawDirection);
}

void QZAnimation::setDrawDirection(std::uint8_t d) {
    if (d == drawDirection)
        return;
    invalidate();
    // Bit 4 exchanges width and height, so the bounds turn about their top-left corner when that
    // bit changes: 40 x 20 becomes 20 x 40. The old area has been marked before that.
    if ((d ^ drawDirection) & 4)
        setBoundsLTRB(bounds.left, bounds.top, bounds.left + bounds.height(),
                      bounds.top + bounds.width());
    drawDirection = d;
}

// Paints the picture into the background, after the area under it has been saved, and hides the
// trinket, so it stays visible without being drawn again. Without a background canvas nothing is
// painted, but the trinket is stopped and hidden all the same.
void QZAnimation::stamp() {
    if (isStamped())
        return;
    if (QZMemCanvas* c = pushBackgroundStamp())
        drawInto(getX(), getY(), c);
    state = kQZAnimStopped;
    setVisible(0);
    setUpdateState(0);
}

void QZAnimation::unstamp() {
    if (!isStamped())
        return;
    // Takes back the saved area, then shows the trinket again in the waiting state, so it stays on
    // its frame until unpause or play.
    popBackgroundStamp();
    state = kQZAnimWaiting;
    setVisible(1);
    QZTrinket::invalidate();
}

void QZAnimation::colorTool(const char* what, std::int32_t count, const std::uint8_t* from,
                            const std::uint8_t* to, std::int32_t frame) {
    // -2 means all frames of the resource and -1 the frame at the current position; any other
    // value is a frame number. On a command entry -1 finds no frame, and nothing is done.
    const std::int32_t first =
        frame == -2   ? 0
        : frame == -1 ? (entries && entries[position].frame >= 0 ? entries[position].frame : -1)
                      : frame;
    const std::int32_t last = frame == -2 ? resourceFrameCount - 1 : first;
    if (first < 0 || last >= resourceFrameCount)
        return;
    const std::int32_t depth = depthOf(window);
    for (std::int32_t i = first; i <= last; ++i) {
        if (depth != 8) {
            char text[80];
            std::snprintf(text, sizeof text, "Can't %s color indices in a %d-bit canvas.", what,
                          depth);
            QZAlert(text, kQZAlertStyle);
            continue;
        }
        // This changes the frame's pixels in the shared bytes, so other animations that play them
        // get the new colours when they are next drawn; only this one is marked for redrawing.
        aoMapColorIndices(view.frame(i), count, from, to);
    }
    if (depth == 8)
        invalidate();
}

void QZAnimation::replaceColorIndices(std::uint8_t from, std::uint8_t to, std::int32_t frame) {
    colorTool("replace", 1, &from, &to, frame);
}

void QZAnimation::swapColorIndices(std::uint8_t a, std::uint8_t b, std::int32_t frame) {
    // Both exchanges go into one call. Two replacements in a row, a to b and then b to a, would
    // turn all these pixels into a.
    const std::uint8_t from[] = {a, b}, to[] = {b, a};
    colorTool("swap", 2, from, to, frame);
}

void QZAnimation::mapColorIndices(std::int32_t count, const std::uint8_t* from,
                                  const std::uint8_t* to, std::int32_t frame) {
    colorTool("replace", count, from, to, frame);
}

// Images and palettes ------------------------------------------------------------------------

void QZAnimation::drawResourceImage(QZMemCanvas* canvas, const void* bytes, std::int32_t size,
                                    std::uint8_t direction) {
    // Draws just the first frame, at the top-left corner and clipped to the canvas. Bytes in which
    // no frame is found leave the canvas as it was.
    if (!canvas || !bytes || size <= 0)
        return;
    // The reader converts in place: a private copy leaves the caller's bytes alone.
    std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(bytes),
                                   static_cast<const std::uint8_t*>(bytes) + size);
    const std::uint8_t* f = aoFirstFrameOfResource(copy.data(), size);
    if (!f)
        return;
    aoDecodeFrameClipped(0, 0, f, canvas, QZRect(0, 0, canvas->getWidth(), canvas->getHeight()),
                         direction, canvas->getDepth() > 8 ? AOPaletteRecord::current() : nullptr);
}

// Takes over the stream and deletes it, even when the canvas is null and nothing is drawn. The
// image is read with a single fill, so it has to arrive whole in that one.
void QZAnimation::drawStreamImage(QZMemCanvas* canvas, QZIStream* stream, std::uint8_t direction) {
    if (!stream)
        return;
    stream->seek(0);
    const std::int32_t n = stream->fill();
    drawResourceImage(canvas, stream->getData(), n, direction);
    delete stream;
}

// Takes over the resource: it is unlocked and deleted here whether or not it could be drawn.
void QZAnimation::drawResImage(QZMemCanvas* canvas, QZRes* res, std::uint8_t direction) {
    if (!res)
        return;
    void* data = nullptr;
    res->lock(&data);
    if (data)
        drawResourceImage(canvas, data, res->size, direction);
    res->unlock();
    delete res;
}

namespace {

// A record of the colours becomes current; the one made before loses the use held here
// (animations keep their own).
void makeScreenPalette(const QZColor* colors) {
    // Animations made from now on take the new record, while older ones keep the colours they were
    // made with.
    AOPaletteRecord* old = gScreenPalette;
    gScreenPalette = new AOPaletteRecord(colors);
    if (old)
        old->release();
}

} // namespace

// Fills the caller's 256 colours at any depth and deletes the stream. A screen record is made in
// addition only when the conversion succeeded and the first window is deeper than 8 bits.
void QZAnimation::loadPalette(QZIStream* stream, QZColor* colors) {
    QZ_FATAL_IF_AS(!colors, "!palette", "no palette");
    if (!stream)
        return;
    stream->seek(0);
    const std::int32_t n = stream->fill();
    const bool ok = aoConvertPalette(stream->getData(), n, colors);
    delete stream;
    if (ok && depthOf(QZTrinketWindow::firstWindow) > 8)
        makeScreenPalette(colors);
}

// The same for a resource, which is unlocked and deleted here. If the lock gives no data, ok stays
// false and the current palette record is kept.
void QZAnimation::loadPaletteRes(QZRes* res, QZColor* colors) {
    QZ_FATAL_IF_AS(!colors, "!palette", "no palette");
    if (!res)
        return;
    void* data = nullptr;
    bool ok = false;
    res->lock(&data);
    if (data)
        ok = aoConvertPalette(static_cast<const std::uint8_t*>(data), res->size, colors);
    res->unlock();
    delete res;
    if (ok && depthOf(QZTrinketWindow::firstWindow) > 8)
        makeScreenPalette(colors);
}
