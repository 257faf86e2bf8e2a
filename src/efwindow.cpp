/*
 * Gives the window its background picture and palette, blanks and restores the screen, and runs
 * the iris and wipe. Pictures and palettes come from static stream hooks that must be installed
 * before the first load. A transition starts by stopping the one before it, measures the canvas's
 * present clip, works out its speed and registers a task; each pass of that task turns the ticks
 * gone by into a radius or an edge, paints black and sets the clip, until the end is reached and
 * the finish link is called. The clip region is the shared state: it holds the visible shape
 * between steps, and the next transition measures it.
 */
#include "efwindow.h"

#include "qzapp.h"
#include "qzcanvas.h"
#include "qzdebug.h"
#include "qzguard.h"
#include "qzistream.h"
#include "qzlink.h"
#include "qzregion.h"
#include "qzsys.h"
#include "qztask.h"
#include "qztbkgd.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int32_t kPaletteBytes = 256 * 6;

} // namespace

EffectsWindow::EffectsWindow(const QZRect& rect) : QZTrinketWindow(rect, nullptr, 0, 0) {
    QZWndCanvas* canvas = getCanvas();
    if (canvas)
        canvas->setBkgdColor(QZColor(0));
    if (backBuffer)
        backBuffer->setBkgdColor(QZColor(0));
    select();
    if (canvas)
        canvas->setBkgdColor(QZColor::none());
    QZLinkToObj<QZTrinketWindow> paint(this, &QZTrinketWindow::refresh);
    setEventLink4(&paint);
    activateWindow();
}

// The task calls back into this window, so it is taken off the application's list before it is
// freed; otherwise the application would keep a pointer to a dead task.
EffectsWindow::~EffectsWindow() {
    if (transitionTask) {
        if (QZApp* app = QZApp::getApp())
            app->removeTask(transitionTask.get());
        transitionTask.reset();
    }
    retiredTask.reset();
    finishLink.reset();
}

void EffectsWindow::doubleClick() {
    if (doubleClicksDisabled)
        mouseDown();
    else
        QZTrinketWindow::doubleClick();
}

void EffectsWindow::update() {
    retiredTask.reset(); // a transition's task that ended in its own step
    // Read by showScreen: code that runs during the drawing may ask for the scene to be shown, and
    // must not start a second update inside this one.
    inUpdate = 1;
    QZTrinketWindow::update();
    inUpdate = 0;
}

// Takes over the stream: once it is not null it is deleted whether or not the read succeeds. The
// palette is written only when all 256 records are there, so a short stream leaves it as it was.
bool EffectsWindow::readPalette(QZIStream* stream, QZColor* palette) {
    if (!stream)
        return false;
    stream->seek(0);
    std::int32_t got = 0;
    const std::uint8_t* bytes = nullptr;
    // Only a stream that reports the cache buffer size is filled and read through its data
    // pointer. With any other, bytes stays null and the result is false.
    if (stream->getBufSize() == kQZIStreamCache) {
        got = stream->fill();
        bytes = stream->data;
    }
    bool ok = false;
    if (bytes && got >= kPaletteBytes) {
        for (int i = 0; i < 256; ++i) {
            const std::uint8_t* r = bytes + i * 6;
            // The shift by 8 and the cut to 16 bits leave the first byte of the pair as the high
            // byte and drop the second: bytes 0x12 0x34 make 0x3412, shifted 0x341200, kept
            // 0x1200.
            auto channel = [](const std::uint8_t* p) {
                return static_cast<std::uint16_t>((p[0] | (p[1] << 8)) << 8);
            };
            palette[i] = QZColor(channel(r), channel(r + 2), channel(r + 4), kQZColorRGB);
        }
        ok = true;
    }
    delete stream;
    return ok;
}

// The filter changes a local copy before the window gets the colours. When the stream is missing
// or too short, the window keeps its present palette.
std::int32_t EffectsWindow::setPalette(std::int16_t paletteId) {
    QZ_FATAL_IF_AS(paletteHook == nullptr, "paletteURL == NULL",
                   "Palette URL is not installed in EffectsWindow");
    QZIStream* stream = paletteHook(paletteId);
    if (!stream)
        return 0;
    QZColor palette[256];
    if (!readPalette(stream, palette))
        return 0;
    if (paletteFilter)
        paletteFilter(palette, 0);
    QZTrinketWindow::setPalette(palette, 0);
    return 1;
}

// The first call creates the background object; later ones only give it a new image stream, so its
// mouse-down link and hidden flag carry over. The picture is changed before the palette is tried,
// so a result of 0 can still mean a new picture with the old palette.
std::int32_t EffectsWindow::setBackground(std::int16_t backgroundId, std::int16_t paletteId) {
    QZ_FATAL_IF_AS(backgroundHook == nullptr, "backgroundURL == NULL",
                   "Background URL is not installed in EffectsWindow");
    QZIStream* stream = backgroundHook(backgroundId);
    if (!stream)
        return 0;
    if (!background) {
        QZWndCanvas* canvas = getCanvas();
        // The canvas depth counts only under DirectDraw, and never goes below 8: a depth of 16
        // gives 16, a depth of 4 gives 8, and without DirectDraw or a canvas it is 8.
        const std::int32_t depth =
            QZApp::usingDirectDraw() && canvas ? std::max<std::int32_t>(canvas->getDepth(), 8) : 8;
        auto* image = new AOBackground(canvas ? canvas->getWidth() : 640,
                                       canvas ? canvas->getHeight() : 480, depth);
        image->setImageStream(stream);
        QZTrinketWindow::setBackground(image);
        if (canvas)
            canvas->setBkgdColor(QZColor::none());
        if (backBuffer)
            backBuffer->setBkgdColor(QZColor(0));
    } else {
        background->setImageStream(stream);
        invalidateAll();
        drawDirty();
    }
    return setPalette(paletteId);
}

std::int32_t EffectsWindow::setBackground(std::int16_t backgroundId, std::int16_t paletteId,
                                          const QZLink* link) {
    const std::int32_t done = setBackground(backgroundId, paletteId);
    // A failed palette does not keep the link from being set, as long as the background has a
    // canvas to be clicked on.
    if (background && (done || background->getCanvas())) {
        // The click that runs the old link may be the one that sets the new.
        QZLinkReplace(background->mouseDownLink, link);
    }
    return done;
}

void EffectsWindow::removeBackgroundLink() {
    if (!background)
        return;
    QZLinkRetire(background->mouseDownLink, nullptr);
}

void EffectsWindow::blankScreen() {
    // A step still to come would set a clip and draw over the black, so the transition goes first,
    // and its finish link with it.
    if (transitionKind)
        stopTransition();
    if (QZWndCanvas* canvas = getCanvas()) {
        // A transition may have left a narrower clip; without lifting it the fill would miss the
        // rest of the canvas.
        canvas->setClipRegion(nullptr);
        canvas->setFillColor(QZColor(0));
        canvas->setFrame(false);
        canvas->setFill(true);
        canvas->fillRegion(QZRegion(QZRect(0, 0, canvas->getWidth(), canvas->getHeight())));
    }
    showing = 0;
    if (background)
        background->hidden = 1;
    refresh();
}

void EffectsWindow::markScreenShown() {
    showing = 1;
    if (background)
        background->hidden = 0;
    QZSysFlushInput();
}

void EffectsWindow::showScreen() {
    showing = 1;
    if (background)
        background->hidden = 0;
    invalidateAll();
    // A nested update would also set inUpdate back to 0 while the outer one is still drawing.
    if (!inUpdate)
        update();
    QZSysFlushInput();
}

// ---- transitions ----------------------------------------------------------------------

QZRect EffectsWindow::clipBox(bool& narrow) {
    // Measures the visible shape a transition starts from: the bounding box of the clip, or the
    // whole canvas when there is no clip.
    QZWndCanvas* canvas = getCanvas();
    const QZRect whole(0, 0, canvas ? canvas->getWidth() : 640, canvas ? canvas->getHeight() : 480);
    narrow = false;
    if (!canvas || !canvas->getClipRegion().getHandle())
        return whole;
    const QZRect box = canvas->getClipRegion().boundingRect();
    // A clip under two pixels in either direction, such as 1 x 200, counts as closed. The whole
    // canvas is returned with narrow set, so that an opening has a full size to work with.
    if (box.right - box.left < 2 || box.bottom - box.top < 2) {
        narrow = true;
        return whole;
    }
    return box;
}

// The starting circle is the one through the corners of the present clip box, so nothing visible
// is cut off by the first step. For a full 640 x 480 canvas the halves are 320 and 240 and the
// radius is 400.
void EffectsWindow::startIris(std::int32_t ticks, const QZPoint& centre, std::int32_t endRadius,
                              const QZLink* finish) {
    stopTransition();
    QZWndCanvas* canvas = getCanvas();
    if (!canvas)
        return;
    bool narrow = false;
    const QZRect box = clipBox(narrow);
    const std::int32_t hw = (box.right - box.left) / 2;
    const std::int32_t hh = (box.bottom - box.top) / 2;
    startCentre = QZPoint(box.left + hw, box.top + hh);
    irisStartRadius =
        narrow ? 0 : static_cast<std::int32_t>(std::sqrt(double(hw) * hw + double(hh) * hh));
    // A radius of 400 reaches the corners of a 640 x 480 canvas only from its middle, so the
    // caller's centre is ignored here.
    if (endRadius == 400)
        endCentre = QZPoint(canvas->getWidth() / 2, canvas->getHeight() / 2);
    else
        endCentre = centre;
    irisEndRadius = endRadius == -1 ? irisStartRadius : endRadius;
    if (irisEndRadius < irisStartRadius && narrow)
        return; // already closed
    closing = irisEndRadius < irisStartRadius;
    duration = std::max(ticks, 0);
    // Keeps the divisions below from dividing by zero; a duration of 0 ends in its first step,
    // which uses the end values and not the rates.
    const std::int64_t d = std::max<std::int64_t>(duration, 1);
    rateX = (std::int64_t(endCentre.x) - startCentre.x) * 65536 / d;
    rateY = (std::int64_t(endCentre.y) - startCentre.y) * 65536 / d;
    // From radius 400 to 0 in 60 ticks the rate is -436906. After 30 ticks that gives -199 once
    // the fraction is dropped, so the radius is 201.
    radiusRate = (std::int64_t(irisEndRadius) - irisStartRadius) * 65536 / d;
    beginTransition(1, finish);
}

void EffectsWindow::startWipe(std::int32_t direction, std::int32_t ticks, std::int32_t close,
                              const QZLink* finish) {
    stopTransition();
    QZWndCanvas* canvas = getCanvas();
    if (!canvas)
        return;
    bool narrow = false;
    const QZRect box = clipBox(narrow);
    // The finish link is neither kept nor called in this case.
    if (close && narrow)
        return; // already black
    wipeWidth = canvas->getWidth();
    const std::int32_t clipWidth = narrow ? wipeWidth : box.right - box.left;
    wipeDirection = direction ? 1 : 0;
    closing = close ? 1 : 0;
    duration = std::max(ticks, 0);
    // A width of 640 over 64 ticks gives 655360, which is 10 pixels per tick.
    rateX = std::int64_t(clipWidth) * 65536 / std::max<std::int64_t>(duration, 1);
    beginTransition(2, finish);
}

// The finish link is cloned, so the caller's may be a temporary. The rates, duration and end
// values must be set before this call, because a duration of 0 runs the only step right here. The
// finish link can then run, and even delete the window, before startIris or startWipe returns.
void EffectsWindow::beginTransition(std::int32_t kind, const QZLink* finish) {
    finishLink.reset(finish ? finish->clone() : nullptr);
    transitionKind = kind;
    startTick = QZSysTicks();
    QZLinkToObj<EffectsWindow> step(this, &EffectsWindow::stepTransition);
    transitionTask = std::make_unique<QZTask>(&step, 0);
    if (QZApp* app = QZApp::getApp())
        app->addTask(transitionTask.get());
    if (duration == 0)
        stepTransition();
}

void EffectsWindow::stepTransition() {
    if (!transitionKind)
        return;
    const std::int64_t since = static_cast<std::int64_t>(QZSysTicks() - startTick);
    // Progress comes from the clock and not from the number of steps, so late or missed passes do
    // not stretch the transition. The cap at duration lets the last step land on the end values.
    const std::int32_t elapsed = static_cast<std::int32_t>(std::min<std::int64_t>(since, duration));
    // The next step comes with the next tick (said before this one, whose end may call out).
    QZSysWakeAtTick(QZSysTicks() + 1);
    if (transitionKind == 1)
        stepIris(elapsed);
    else
        stepWipe(elapsed);
}

void EffectsWindow::stepIris(std::int32_t elapsed) {
    QZWndCanvas* canvas = getCanvas();
    // The end values are used as they are, since the rates were rounded and would stop slightly
    // short.
    const bool last = elapsed >= duration;
    const QZPoint centre =
        last ? endCentre
             : QZPoint(startCentre.x + static_cast<std::int32_t>(elapsed * rateX / 65536),
                       startCentre.y + static_cast<std::int32_t>(elapsed * rateY / 65536));
    const std::int32_t radius =
        last ? irisEndRadius
             : irisStartRadius + static_cast<std::int32_t>(elapsed * radiusRate / 65536);
    const QZRect whole(0, 0, canvas->getWidth(), canvas->getHeight());
    // Only what is still visible needs blacking out. When closing, this leaves the ring between
    // the previous clip and the new circle.
    QZRegion area =
        canvas->getClipRegion().getHandle() ? QZRegion(canvas->getClipRegion()) : QZRegion(whole);
    // With a radius of 0 the circle stays without a handle, and the whole visible area is painted
    // black.
    QZRegion circle;
    if (radius > 0)
        circle.setEllipse(centre, 2 * radius, 2 * radius);
    QZRegion outside = circle.getHandle() ? area.difference(circle) : area;
    if (outside.getHandle()) {
        canvas->setClipRegion(nullptr);
        canvas->setFillColor(QZColor(0));
        canvas->setFrame(false);
        canvas->setFill(true);
        canvas->fillRegion(outside);
    }
    const QZRect box = circle.boundingRect();
    // A circle under two pixels counts as closed, so a closing iris can end before its last tick.
    const bool finished =
        !circle.getHandle() || box.right - box.left < 2 || box.bottom - box.top < 2;
    if (!finished)
        canvas->setClipRegion(&circle);
    if (finished || last)
        endTransition();
}

void EffectsWindow::stepWipe(std::int32_t elapsed) {
    QZWndCanvas* canvas = getCanvas();
    const std::int32_t w = wipeWidth;
    const std::int32_t h = canvas->getHeight();
    // The distance the edge has moved, at most the canvas width; once the time is up it is exactly
    // that width.
    const std::int32_t d =
        elapsed >= duration
            ? w
            : static_cast<std::int32_t>(std::min<std::int64_t>(elapsed * rateX / 65536, w));
    QZRect strip;
    // The strip is the part left visible. With a width of 640 and d at 100, direction 0 closing
    // keeps 0 to 540 and opening shows 540 to 640; direction 1 closing keeps 100 to 640 and
    // opening shows 0 to 100.
    if (wipeDirection == 0)
        strip = closing ? QZRect(0, 0, w - d, h) : QZRect(w - d, 0, w, h);
    else
        strip = closing ? QZRect(d, 0, w, h) : QZRect(0, 0, d, h);
    const std::int32_t stripWidth = strip.right - strip.left;
    const QZRegion stripRegion(strip);
    if (closing) {
        const QZRegion rest = QZRegion(QZRect(0, 0, w, h)).difference(stripRegion);
        if (rest.getHandle()) {
            // The area to blacken lies outside the strip, so the clip is lifted for the fill and
            // set to the strip afterwards.
            canvas->setClipRegion(nullptr);
            canvas->setFillColor(QZColor(0));
            canvas->setFrame(false);
            canvas->setFill(true);
            canvas->fillRegion(rest);
        }
        canvas->setClipRegion(&stripRegion);
    } else {
        // Opening paints nothing itself: the clip grows and the strip is flushed.
        canvas->setClipRegion(&stripRegion);
        addFlushRegion(stripRegion);
        flush();
    }
    // The last two pixels are not waited for: with a width of 640 an opening ends at 638.
    const bool finished = closing ? stripWidth <= 2 : stripWidth >= w - 2;
    if (finished)
        endTransition();
}

void EffectsWindow::endTransition() {
    // Cleared before the finish link runs, so that the link finds no transition running and may
    // start the next one.
    transitionKind = 0;
    if (transitionTask) {
        if (QZApp* app = QZApp::getApp())
            app->removeTask(transitionTask.get());
        retiredTask = std::move(transitionTask); // not deleted during its own call
    }
    // The finish link may delete the window: nothing of it is touched afterwards.
    std::unique_ptr<QZLink> finish = std::move(finishLink);
    // The link was moved to a local because a transition started from inside it resets finishLink,
    // which would destroy the link during its own call.
    if (finish)
        finish->call();
}

void EffectsWindow::stopTransition() {
    transitionKind = 0;
    if (transitionTask) {
        if (QZApp* app = QZApp::getApp())
            app->removeTask(transitionTask.get());
        // Stopped from inside a step (a finish link that blanks the screen, say): keep the task
        // until the step has returned.
        retiredTask = std::move(transitionTask);
    }
    finishLink.reset();
}
