// The movie trinket: its two modes, the task swaps, palettes, signals and the script
// interface.
#include "rsmkmov.h"

#include <cstdio>
#include <cstring>

#include "qzapp.h"
#include "qzcachef.h"
#include "qzcanvas.h"
#include "qzcursor.h"
#include "qzlink.h"
#include "qzpath.h"
#include "qzsound.h"
#include "qztask.h"

namespace {

constexpr std::int32_t kOpenFlags = 0xFE400;
constexpr std::int32_t kSummaryCount = 21;

// The index is the one getSummaryText uses. Entries 16 and 17 have no value there, so labels 18 to
// 20 belong to summary values 16 to 18; adding or dropping an entry shifts every later pair.
const char* const kSummaryLabels[kSummaryCount] = {
    "Total playback time in milliseconds (not including open time)",
    "Milliseconds*100 per frame (15 frames/sec = 6666)",
    "Time to open the file",
    "Total frames actually played",
    "Frames that were skipped to keep up with the audio",
    "Total number of sound skips",
    "Time necessary to blit to the screen",
    "Time necessary to read from the device",
    "Time necessary to decompress the frames",
    "Time necessary to read from the device during SmackWaits (normally idle time)",
    "Speed of the device in bytes/second (usually around 2x the spin speed)",
    "Time in milliseconds of the slowest frame",
    "Time in milliseconds of the second slowest frame",
    "The number of the slowest frame",
    "The number of the second slowest frame",
    "The size of the average frame in bytes",
    "",
    "",
    "The highest amount of memory used to playback this animation",
    "Total amount of memory allocated for the extra buffer",
    "Highest amount of data used in the extra buffer",
};

// The signal set at frame, if any.
FrameNumber* signalAt(const QZList<FrameNumber>& signals, std::int32_t frame) {
    // Walks the list from its head and answers the list's own element, which removeSignals
    // compares with the cursor and then deletes.
    for (auto* e = signals.getHead(); e; e = e->next)
        if (e->data->frame == frame)
            return e->data;
    return nullptr;
}

// Answers 1 for an existing signal at or before the new one (5 against 9) and 0 for a later one (9
// against 5). The list has to stay in rising frame order, because step() tests only the signal at
// the cursor and would miss a lower frame standing behind it.
std::int32_t compareFrames(FrameNumber* existing, FrameNumber* item) {
    return existing->frame <= item->frame ? 1 : 0;
}

// Goes through unsigned text because writeResult's number form takes 32 signed bits and would show
// a large count as negative. The longest 64-bit value has 20 digits, so 24 bytes hold it with its
// terminator.
void writeUnsigned(void* buffer, unsigned long v) {
    char text[24];
    std::snprintf(text, sizeof text, "%lu", v);
    QZScriptableObject::writeResult(buffer, text);
}

using Link = QZLinkToObj<RSmackerMovie>;

QZSR sRSmackerMovieClass("RSmackerMovie", RSmackerMovie::create);

} // namespace

// Opens the movie but does not play it. A movie that fails to open stays a valid object with a
// null smack, which the other methods test before they use it. The finish link is cloned, so the
// caller keeps its own.
RSmackerMovie::RSmackerMovie(const char* name, std::int32_t x, std::int32_t y, const QZLink* finish,
                             std::int32_t extra, std::int32_t palette, std::int32_t preloadFile)
    : QZTrinket(QZTrinketWindow::firstWindow, kQZRedrawRegion), nextSignal(signals),
      preload(preloadFile), usePalette(palette), finishLink(finish ? finish->clone() : nullptr),
      extraBuffer(extra), fileName(name ? name : "") {
    signals.compare = compareFrames;
    setTopLayer(0);
    setMovable(0);
    // Counted even when the open fails, since the destructor counts every movie down. Only the
    // first movie alive silences the program, and only the last one to go brings the sound back.
    if (movieCount++ == 0) {
        QZSound::pauseAllSounds();
        QZWaveSound::closeDevice();
    }
    // Has to be read before the first frame, as step() replaces the window's palette;
    // restorePalette() puts this copy back.
    if (usePalette && window && window->getBackBuffer()) {
        window->getBackBuffer()->getPalette(savedPalette);
        paletteSaved = true;
    }
    if (char* path = QZPathResolveFilename(fileName.c_str())) {
        // The default of -1 from create() arrives here as 0xFFFFFFFF through the cast.
        const std::uint32_t flags = kOpenFlags | (preload ? win::SMACKPRELOAD : 0);
        smack = win::SmackOpen(path, flags, static_cast<std::uint32_t>(extraBuffer));
        delete[] path;
    }
    if (smack == nullptr) {
        // A movie that cannot play is finished at once (the link may not touch this movie).
        if (finishLink)
            finishLink->call();
    } else {
        // Right and bottom lie one past the last pixel: a 320 by 240 movie at 100, 50 gets the
        // bounds 100, 50, 420, 290. makeOffscreen() relies on them, so they are set before it can
        // run.
        setBoundsLTRB(x, y, x + std::int32_t(smack->Width), y + std::int32_t(smack->Height));
    }
    setUpdateState(0);
    // A movie that holds the screen keeps it: a second one starts off screen.
    if (currentMovie && currentMovie->tookWindow)
        makeOffscreen();
    else
        currentMovie = this;
}

RSmackerMovie::~RSmackerMovie() {
    // Set first, because release() reaches finish() through stop() and a movie being destroyed
    // must not send its end notice.
    destroying = true;
    if (currentMovie == this)
        currentMovie = nullptr;
    connect("finished", nullptr, nullptr);
    connect("signal", nullptr, nullptr);
    release();
    giveScreen();
    resumeCaching();
    delete finishLink;
    finishLink = nullptr;
    delete offscreen;
    offscreen = nullptr;
    // Undoes the constructor's two steps in reverse: the device comes back before the sounds that
    // play on it.
    if (--movieCount == 0) {
        QZWaveSound::probeDevice(1);
        QZSound::resumeAllSounds();
    }
    signals.flush(true);
}

// Reads the arguments in the order getCreationArgs() writes them: name, x, y, extra buffer,
// palette use, off screen. An argument not given reads as an empty text, which gives -1 for the
// extra buffer, 1 for the palette use and on screen for the mode.
QZScriptableObject* RSmackerMovie::create() {
    if (QZTrinketWindow::firstWindow == nullptr)
        return nullptr;
    // Copied, since the text from nextArg is valid only until the argument list changes.
    const std::string name = nextArg();
    const std::int32_t x = readIntClamped(nextArg());
    const std::int32_t y = readIntClamped(nextArg());
    const char* extra = nextArg();
    const std::int32_t extraBuffer = *extra ? readIntClamped(extra) : -1;
    const char* palette = nextArg();
    const std::int32_t usePalette = *palette ? readIntClamped(palette) : 1;
    const bool offscreenMode = std::strcmp(nextArg(), "1") == 0;
    auto* movie = new RSmackerMovie(name.c_str(), x, y, nullptr, extraBuffer, usePalette, 0);
    if (offscreenMode)
        movie->goOffscreen();
    return movie;
}

void RSmackerMovie::getCreationArgs(std::string& args) {
    char text[64];
    std::snprintf(text, sizeof text, " %d %d %ld %d %d", bounds.left, bounds.top,
                  static_cast<long>(extraBuffer), usePalette, offscreen ? 1 : 0);
    args = fileName + text;
}

// While the movie holds the screen, takeScreen() has hidden the cursor, so cursor shapes are left
// to the off-screen mode.
void RSmackerMovie::showPressCursor() {
    if (offscreen)
        QZTrinket::showPressCursor();
}

void RSmackerMovie::showHoverCursor() {
    if (offscreen)
        QZTrinket::showHoverCursor();
}

// Stops the window's own update task and puts the frame task in its place, so that step() alone
// paints while the movie runs on screen. May be called again while the screen is held: tookWindow
// keeps the cursor from being hidden twice, and giveScreen() shows it just once.
void RSmackerMovie::takeScreen() {
    QZApp* app = QZApp::getApp();
    if (!tookWindow && window) {
        QZCursorHide();
        if (app)
            app->removeTask(window->updateTask);
        window->dirty = 0;
        tookWindow = true;
    }
    if (frameTask == nullptr) {
        const Link run(this, &RSmackerMovie::step);
        frameTask = new QZTask(&run, 0);
    }
    if (app) {
        // Removing before adding keeps the task from standing in the list twice when it is already
        // there.
        app->removeTask(frameTask);
        app->addTask(frameTask);
    }
}

void RSmackerMovie::giveScreen() {
    // The task's destructor takes it off the list; deleting it from its own run is safe, as
    // nothing of the task is touched after its link returns.
    delete frameTask;
    frameTask = nullptr;
    // Makes repeated calls harmless, which release() and the destructor rely on as they call this
    // after stop() may have done so.
    if (!tookWindow)
        return;
    tookWindow = false;
    // A window being destroyed has already let go of its update task.
    if (window && !window->destroying) {
        if (QZApp* app = QZApp::getApp()) {
            app->removeTask(window->updateTask);
            app->addTask(window->updateTask);
        }
        // step() copied its frames straight to the window's canvas, so the whole window has to be
        // drawn again.
        window->invalidateAll();
    }
    QZCursorShow();
}

void RSmackerMovie::suspendCaching() {
    // A movie that is not preloaded reads its file while it plays, so background caching pauses
    // meanwhile. The flag matches each suspend with one resume, however often either method is
    // called.
    if (!preload && !cachingSuspended) {
        QZCachedFile::suspendBkgd();
        cachingSuspended = true;
    }
}

void RSmackerMovie::resumeCaching() {
    if (cachingSuspended) {
        cachingSuspended = false;
        QZCachedFile::resumeBkgd();
    }
}

// Does nothing without an open movie or while one is already playing. On screen the frame task
// drives step(); off screen the window keeps its update task and the movie takes no task of its
// own.
void RSmackerMovie::start() {
    if (smack == nullptr || playing)
        return;
    if (offscreen == nullptr)
        takeScreen();
    suspendCaching();
    nextSignal.first();
    playing = 1;
}

void RSmackerMovie::stop() {
    if (smack == nullptr || !playing)
        return;
    // Cleared before the rest, so that a stop() called from the end notice returns at the test
    // above.
    playing = 0;
    if (offscreen == nullptr)
        giveScreen();
    resumeCaching();
    restorePalette();
    finish();
}

// The end notice, last: its handler may delete this movie.
void RSmackerMovie::finish() {
    if (destroying)
        return;
    // A finish link takes the place of the event: with one set, "finished" is not raised.
    if (finishLink)
        finishLink->call();
    else
        fireEvent("finished");
}

void RSmackerMovie::release() {
    // stop() may send the end notice, and its handler may delete this movie; the guard tells
    // whether any member can still be touched.
    QZGuard alive(*this);
    stop();
    if (!alive)
        return;
    if (smack) {
        win::SmackClose(smack);
        // From here on start(), stop() and step() return at once, so a released movie cannot be
        // played again.
        smack = nullptr;
    }
    // Whatever the playing state said, the window gets its update back.
    giveScreen();
    resumeCaching();
}

void RSmackerMovie::restorePalette() {
    // The saved copy is kept, so a movie that is played several times restores the same palette
    // after each stop.
    if (usePalette && paletteSaved && window)
        window->setPalette(savedPalette, 1);
}

// Needs the bounds, an open movie and a back buffer; without them the movie stays as it is. The
// new canvas takes the back buffer's depth and palette, and starts with the picture now under the
// movie, so draw() has something sensible to show before the first frame is decoded.
void RSmackerMovie::makeOffscreen() {
    if (offscreen || smack == nullptr || window == nullptr || window->getBackBuffer() == nullptr)
        return;
    QZMemCanvas* back = window->getBackBuffer();
    offscreen = new QZMemCanvas(std::int32_t(smack->Width), std::int32_t(smack->Height),
                                back->getDepth(), 1);
    QZColor colors[256];
    back->getPalette(colors);
    offscreen->setPalette(colors);
    offscreen->blt(back, bounds.left, bounds.top, bounds.width(), bounds.height(), 0, 0,
                   win::SRCCOPY, nullptr);
    setRedrawAll();
}

// Leaves the playing state alone, so a running movie goes on in the new mode. The screen goes back
// to the window first, whose drawing then shows the canvas through draw().
void RSmackerMovie::goOffscreen() {
    if (smack == nullptr || offscreen)
        return;
    if (currentMovie == this)
        currentMovie = nullptr;
    giveScreen();
    makeOffscreen();
}

// Refused while another movie is the current one, as only one may own the screen.
void RSmackerMovie::goOnscreen() {
    if (smack == nullptr || offscreen == nullptr ||
        (currentMovie != nullptr && currentMovie != this) || window == nullptr)
        return;
    // The last picture goes to both the back buffer and the window before the canvas is deleted,
    // so the image stays in place until the next frame.
    if (QZMemCanvas* back = window->getBackBuffer()) {
        back->blt(offscreen, 0, 0, bounds.width(), bounds.height(), bounds.left, bounds.top,
                  win::SRCCOPY, nullptr);
        if (QZWndCanvas* c = window->getCanvas())
            c->blt(offscreen, 0, 0, bounds.width(), bounds.height(), bounds.left, bounds.top,
                   win::SRCCOPY, nullptr);
    }
    delete offscreen;
    offscreen = nullptr;
    currentMovie = this;
    // A stopped movie takes the window's task only when it starts.
    if (playing)
        takeScreen();
}

// Turns the movie's raw palette bytes into 256 colours with 16 bits per component. Of the type
// bits, 1 means two bytes per component, 2 means the first and third components are swapped, and 4
// means a spare fourth component. With 8 set as well as 4, the spare one comes first.
void RSmackerMovie::buildPalette(const win::Smack& smk, QZColor* colors) {
    const std::uint32_t type = smk.PalType;
    const std::size_t size = sizeof smk.Palette;
    // A type with wide entries can ask for bytes beyond the palette array; those read as 0.
    auto byteAt = [&](std::size_t i) -> std::uint32_t { return i < size ? smk.Palette[i] : 0; };
    const bool wide = type & 1;
    const bool bgr = type & 2;
    const std::size_t step = wide ? ((type & 4) ? 8 : 6) : ((type & 4) ? 4 : 3);
    const std::size_t first = (type & 0xC) == 0xC ? (wide ? 2 : 1) : 0;
    const std::size_t part = wide ? 2 : 1;
    for (int i = 0; i < 256; ++i) {
        std::uint32_t c[3];
        for (int k = 0; k < 3; ++k) {
            // Type 0 finds entry 10 at bytes 30, 31 and 32. Type 12 has step 4 and first 1, so
            // entry 2 is at 9, 10 and 11. Type 13 has step 8 and first 2, so entry 1 starts at 10,
            // 12 and 14.
            const std::size_t at = first + std::size_t(i) * step + std::size_t(k) * part;
            // Wide components are stored low byte first: 0x34, 0x12 gives 0x1234. Multiplying a
            // single byte by 257 repeats it in both halves, so 255 becomes 65535 and 128 becomes
            // 0x8080.
            c[k] = wide ? byteAt(at) | byteAt(at + 1) << 8 : byteAt(at) * 257;
        }
        if (bgr)
            std::swap(c[0], c[2]);
        colors[i] = QZColor(std::uint16_t(c[0]), std::uint16_t(c[1]), std::uint16_t(c[2]));
        colors[i].index = -1;
    }
}

// Plays at most one frame per call: wait, palette, decode, show, then the end or a signal, then
// move on. The end notice and the signal can both delete the movie, so nothing of it may be used
// after them without a check.
void RSmackerMovie::step() {
    if (!playing || smack == nullptr)
        return;
    // Playing on screen without the screen (the game set playing again after goOnscreen):
    // the window's step hands over to the frame task.
    if (offscreen == nullptr && !tookWindow) {
        takeScreen();
        return;
    }
    // Non-zero means the frame is not due yet; a later call tries again.
    if (win::SmackWait(smack))
        return;
    // The new colours go in before the frame that needs them is decoded. The filter runs first, so
    // window and canvas get the same altered colours.
    if (usePalette && smack->NewPalette) {
        QZColor colors[256];
        buildPalette(*smack, colors);
        if (paletteFilter)
            paletteFilter(colors, 0);
        if (window)
            window->setPalette(colors, 1);
        if (offscreen)
            offscreen->setPalette(colors);
        smack->NewPalette = 0;
    }
    QZMemCanvas* target = offscreen ? offscreen : window ? window->getBackBuffer() : nullptr;
    void* pixels = nullptr;
    std::int32_t pitch = 0;
    // Nothing has been decoded yet, so a failed lock leaves the same frame for the next call.
    if (target == nullptr || !target->lock(pixels, pitch))
        return;
    // The movie fills its own canvas from 0, 0, but lies at its bounds within the back buffer.
    const std::int32_t left = offscreen ? 0 : bounds.left;
    const std::int32_t top = offscreen ? 0 : bounds.top;
    // The whole destination: the layer clips the frame to it.
    win::SmackToBuffer(smack, left, top, std::uint32_t(pitch), std::uint32_t(target->getHeight()),
                       pixels, QZMemCanvas::isTopDown() ? 0 : win::SMACKBUFFERREVERSED);
    // Decodes into the pixels given to SmackToBuffer, so it must run between lock and unlock.
    win::SmackDoFrame(smack);
    target->unlock();
    QZWndCanvas* canvas = window ? window->getCanvas() : nullptr;
    // Each call yields one changed rectangle of the frame, until it answers 0.
    while (win::SmackToBufferRect(smack, 0)) {
        QZRect r(std::int32_t(smack->LastRectx), std::int32_t(smack->LastRecty),
                 std::int32_t(smack->LastRectx + smack->LastRectw),
                 std::int32_t(smack->LastRecty + smack->LastRecth));
        if (offscreen == nullptr) {
            if (canvas)
                canvas->blt(target, r.left, r.top, r.width(), r.height(), r.left, r.top,
                            win::SRCCOPY, nullptr);
        } else {
            // Rectangles on the canvas become window positions: with the movie at 100, 50, the
            // corner 8, 16 becomes 108, 66. Drawing itself is left to draw().
            scratch.setRect(QZRect(r.left + bounds.left, r.top + bounds.top, r.right + bounds.left,
                                   r.bottom + bounds.top));
            addRedrawRegion(scratch);
        }
    }
    // FrameNum counts from 0, so of 100 frames the last is number 99.
    if (smack->FrameNum + 1 >= smack->Frames) {
        stop(); // the end notice is the last thing it does
        return;
    }
    const FrameNumber* signal = nextSignal.current();
    if (signal && std::uint32_t(signal->frame) == smack->FrameNum) {
        // Moves on before the event, because the handler may remove this signal, or stop and start
        // the movie, which sets the cursor itself.
        nextSignal.advance(1);
        QZGuard alive(*this);
        fireEvent("signal");
        // The handler may have deleted the movie or released it, which closes smack.
        if (!alive || smack == nullptr)
            return;
    }
    // Comes after the signal, so a handler that reads "frame" gets the frame it was signalled for.
    win::SmackNextFrame(smack);
}

// Serves the off-screen mode only; on screen step() paints by itself.
void RSmackerMovie::draw() {
    if (offscreen == nullptr || window == nullptr || window->getBackBuffer() == nullptr)
        return;
    const QZRect r = getUpdateRegion(window->currentBuffer).boundingRect();
    if (!r.hasArea())
        return;
    // The region is in window positions, so the bounds come off to find the source: with the movie
    // at 100, 50, a region at 110, 60 is read from 10, 10.
    window->getBackBuffer()->blt(offscreen, r.left - bounds.left, r.top - bounds.top, r.width(),
                                 r.height(), r.left, r.top, win::SRCCOPY, nullptr);
}

bool RSmackerMovie::hasSignal(std::int32_t frame) const {
    return signalAt(signals, frame) != nullptr;
}

// Takes frame numbers until the arguments run out. Scripts count from 1 and the list from 0, so
// "5" is stored as 4; 0 and numbers below -1 become the first frame. -1 marks every frame and ends
// the call. A frame already marked is not added again.
void RSmackerMovie::addSignals() {
    for (;;) {
        const char* arg = nextArg();
        if (*arg == '\0')
            return;
        const std::int32_t n = readIntClamped(arg);
        if (n == -1) {
            for (std::uint32_t f = 0; smack && f < smack->Frames; ++f)
                if (!hasSignal(std::int32_t(f)))
                    signals.add(new FrameNumber{std::int32_t(f)});
            return;
        }
        const std::int32_t frame = n < 1 ? 0 : n - 1;
        if (!hasSignal(frame))
            signals.add(new FrameNumber{frame});
    }
}

void RSmackerMovie::removeSignals() {
    for (;;) {
        const char* arg = nextArg();
        if (*arg == '\0')
            return;
        const std::int32_t n = readIntClamped(arg);
        if (n == -1) {
            signals.flush(true);
            // The cursor must not stay on an element that has just been flushed.
            nextSignal.first();
            return;
        }
        const std::int32_t frame = n < 1 ? 0 : n - 1;
        FrameNumber* found = signalAt(signals, frame);
        if (found == nullptr)
            continue;
        // Moved off the element before it is unlinked and deleted, as step() reads the cursor on
        // its next frame.
        if (nextSignal.current() == found)
            nextSignal.advance(1);
        signals.remove(found);
        delete found;
    }
}

// ---- the script interface

void RSmackerMovie::registerInterface() {
    // Rows with a null setter can be read but not set.
    static const QZSDataRow<RSmackerMovie> kData[] = {
        {"frame", &RSmackerMovie::setFrameText, &RSmackerMovie::getFrameText},
        {"frames", nullptr, &RSmackerMovie::getFramesText},
        {"rate", nullptr, &RSmackerMovie::getRateText},
        {"height", nullptr, &RSmackerMovie::getHeightText},
        {"width", nullptr, &RSmackerMovie::getWidthText},
        {"summary", nullptr, &RSmackerMovie::getSummaryText},
        {"summaryText", nullptr, &RSmackerMovie::getSummaryLabelText},
        {"collecting", &RSmackerMovie::setCollectingText, &RSmackerMovie::getCollectingText},
    };
    addDataProperties(kData);
    static const QZSMethodRow<RSmackerMovie> kMethods[] = {
        {"default", &RSmackerMovie::start},
        {"start", &RSmackerMovie::start},
        {"stop", &RSmackerMovie::stop},
        {"release", &RSmackerMovie::release},
        {"addSignals", &RSmackerMovie::addSignals},
        {"removeSignals", &RSmackerMovie::removeSignals},
    };
    addMethods(kMethods);
    addEvent("finished");
    addEvent("signal");
    QZTrinket::registerInterface();
}

void RSmackerMovie::getFrameText(void* buffer) {
    // Counts from 1 as scripts do; 0 means that no movie is open.
    writeUnsigned(buffer, smack ? smack->FrameNum + 1ul : 0ul);
}

void RSmackerMovie::setFrameText(void* text) {
    if (smack)
        win::SmackGoto(smack, std::uint32_t(readIntClamped(static_cast<const char*>(text))));
}

void RSmackerMovie::getFramesText(void* buffer) {
    writeUnsigned(buffer, smack ? smack->Frames : 0ul);
}

void RSmackerMovie::getRateText(void* buffer) {
    // MSPerFrame is in hundredths of a millisecond, so a second is 100000 of them: 6666 gives 15,
    // and 3337 gives 29, as the division rounds down. A zero is caught before it divides.
    writeUnsigned(buffer, smack && smack->MSPerFrame ? 100000ul / smack->MSPerFrame : 0ul);
}

void RSmackerMovie::getWidthText(void* buffer) {
    writeUnsigned(buffer, smack ? smack->Width : 0ul);
}

void RSmackerMovie::getHeightText(void* buffer) {
    writeUnsigned(buffer, smack ? smack->Height : 0ul);
}

// Answers the value at the cursor and moves on, so repeated reads walk through the summary. An
// argument sets the cursor first: 3 answers value 3, and the next read gives value 4. A negative
// cursor restarts both this and the label cursor at 0.
void RSmackerMovie::getSummaryText(void* buffer) {
    if (summaryIndex < 0)
        summaryIndex = summaryTextIndex = 0;
    const char* arg = nextArg();
    if (*arg)
        summaryIndex = readIntClamped(arg);
    const std::int32_t i = summaryIndex++;
    // Cleared so that every value reads 0 when no movie is open.
    std::memset(&summary, 0, sizeof summary);
    if (smack)
        win::SmackSummary(smack, &summary);
    // Read as a plain run of 32-bit values. Positions 0 to 15 match directly, while 18 to 20 read
    // values 16 to 18; any other position answers 0.
    const auto* values = reinterpret_cast<const std::uint32_t*>(&summary);
    std::uint32_t v = 0;
    if (i >= 0 && i <= 15)
        v = values[i];
    else if (i >= 18 && i <= 20)
        v = values[i - 2];
    writeUnsigned(buffer, v);
}

// Walks the labels with a cursor of its own, so a script can read values and labels in turn and
// keep them paired.
void RSmackerMovie::getSummaryLabelText(void* buffer) {
    if (summaryTextIndex < 0)
        summaryIndex = summaryTextIndex = 0;
    const char* arg = nextArg();
    if (*arg)
        summaryTextIndex = readIntClamped(arg);
    const std::int32_t i = summaryTextIndex++;
    writeResult(buffer, i >= 0 && i < kSummaryCount ? kSummaryLabels[i] : "");
}

void RSmackerMovie::getCollectingText(void* buffer) {
    writeResult(buffer, offscreen ? 1 : 0);
}

// Either switch may decline, for instance when another movie is current, so only reading the
// property back tells the mode in force.
void RSmackerMovie::setCollectingText(void* text) {
    if (readIntClamped(static_cast<const char*>(text)))
        goOffscreen();
    else
        goOnscreen();
}
