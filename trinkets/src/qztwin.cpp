// The trinket window: its layer-ordered trinkets, the update task with the dirty-region redraw
// through the back buffer, hit testing, hover tracking and the mouse and key routing.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "qzao.h"
#include "qzapp.h"
#include "qzcanvas.h"
#include "qzcursor.h"
#include "qzlink.h"
#include "qzsound.h"
#include "qzsys.h"
#include "qztask.h"
#include "qztregion.h"
#include "win/kernel.h"

namespace {

// Enough for a busy scene: the lists keep their room, so a frame allocates none.
constexpr std::size_t kPendingReserve = 512;

using qzt::emptyRegion;
using qzt::regionEmpty;

// Raises a script event on a trinket.
void fire(QZTrinket* t, const char* name) {
    t->fireEvent(name);
}

} // namespace

// ---- making and destroying

QZTrinketWindow::QZTrinketWindow(const QZRect& rect, QZTBackground* bg, std::int32_t kind,
                                 std::int32_t flip)
    : QZWindow(rect, kind, true), background(bg) {
    if (firstWindow == nullptr)
        firstWindow = this;
    const std::int32_t depth = QZCanvas::usingDirectDraw() ? QZSysNumColors() : 8;
    backBuffer = new QZMemCanvas(rect.width(), rect.height(), depth, flip ? 3 : 1);
    // Flip mode needs DirectDraw, a window canvas and a chain that accepts the back buffer; it
    // decides whether one or two sets of regions are kept up.
    if (flip && QZCanvas::usingDirectDraw() && getCanvas())
        flipMode = getCanvas()->attachToFlipChain(backBuffer) ? 1 : 0;
    currentBuffer = 0;
    dirty = 1;
    trinkets.compare = compareZ;
    pendingDirty.reserve(kPendingReserve);
    pendingFlush.reserve(kPendingReserve);
    unitedRects.reserve(kPendingReserve);
    invalidateAll();

    QZLinkToObj<QZTrinketWindow> run(this, &QZTrinketWindow::update);
    updateTask = new QZTask(&run, 0);
    pauseLink = new QZLinkToObj<QZTrinketWindow>(this, &QZTrinketWindow::pauseListener);
    QZSound::pauseListeners.add(pauseLink);
    if (QZApp* app = QZApp::getApp()) {
        app->removeTask(updateTask);
        app->addTask(updateTask);
    }
}

QZTrinketWindow::~QZTrinketWindow() {
    // Stops updateHover from raising fly events while the trinkets are being deleted below.
    destroying = 1;
    // The task goes first, so that it runs no update on a window half taken down.
    if (QZApp* app = QZApp::getApp())
        app->removeTask(updateTask);
    delete updateTask;
    QZSound::pauseListeners.remove(pauseLink);
    delete pauseLink;
    // The cursor leaves while the trinkets still exist: an animated cursor's picture is one of
    // them.
    if (QZWndCanvas* c = getCanvas())
        c->setCursor(nullptr);
    // Each trinket takes itself out of the list; one may take others with it.
    while (!trinkets.isEmpty())
        delete trinkets.getHead()->data;
    if (flipMode && getCanvas())
        getCanvas()->detachFromFlipChain(backBuffer);
    delete backBuffer;
    backBuffer = nullptr;
    delete background;
    background = nullptr;
    QZLinkRetire(cursorMoveLink, nullptr);
    if (firstWindow == this)
        firstWindow = nullptr;
}

// Lower z comes nearer the head. Equal z counts as coming before, so a new trinket of z 5 lands
// after an old one of z 5 and is drawn over it.
std::int32_t QZTrinketWindow::compareZ(QZTrinket* existing, QZTrinket* item) {
    return existing->z <= item->z ? 1 : 0;
}

// The pointer carries the milliseconds themselves, not an address.
void QZTrinketWindow::pauseListener(void* ms) {
    addPausedTime(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(ms)));
}

// Paused time is taken off the clock in stepTrinkets: at 10000 ms with 3000 paused, the trinkets
// see 7000. Without trinkets there is nothing to hold back.
void QZTrinketWindow::addPausedTime(std::int32_t ms) {
    if (!trinkets.isEmpty())
        pausedTime += ms;
}

// Out-of-range values are pulled to the nearest bound. isHitCandidate passes over trinkets below
// this z.
void QZTrinketWindow::setMinLiveZ(std::int32_t z) {
    if (z < kQZTrinketMinLiveZ)
        z = kQZTrinketMinLiveZ;
    if (z > kQZTrinketMaxZ)
        z = kQZTrinketMaxZ;
    minLiveZ = z;
}

// ---- regions

void QZTrinketWindow::addDirtyRegion(const QZRegion& region) {
    // With flipping, two buffers take turns and each has to catch up on what changed, so both
    // regions get the area.
    dirtyRegion[0].unite(region);
    if (flipMode)
        dirtyRegion[1].unite(region);
    dirty = 1;
}

void QZTrinketWindow::addDirtyRect(const QZRect& r) {
    if (!r.hasArea())
        return;
    dirty = 1;
    // Without flipping the rectangles wait in a list and are united in one go by mergeDirty, which
    // is why that serves region 0 alone.
    if (flipMode) {
        scratch.setRect(r);
        addDirtyRegion(scratch);
        return;
    }
    pendingDirty.push_back(r);
}

void QZTrinketWindow::addFlushRect(const QZRect& r) {
    if (!r.hasArea())
        return;
    pendingFlush.push_back(r);
}

// Looks through the waiting rectangles as well as the region, so that the answer is right before
// mergeFlush has run.
bool QZTrinketWindow::flushMeets(const QZRect& r) const {
    if (r.intersectsRegion(flushRegion[currentBuffer]))
        return true;
    for (const QZRect& p : pendingFlush)
        if (p.overlaps(r))
            return true;
    return false;
}

void QZTrinketWindow::mergeDirty() {
    uniteRects(dirtyRegion[0], pendingDirty);
}

void QZTrinketWindow::mergeFlush() {
    uniteRects(flushRegion[currentBuffer], pendingFlush);
}

void QZTrinketWindow::uniteRects(QZRegion& into, std::vector<QZRect>& rects) {
    const std::size_t n = rects.size();
    if (n == 0)
        return;
    // What moved last frame dirties its old places now: the rectangles of a frame's flush are
    // often the next frame's dirty ones, in the same order.
    const bool same = n == unitedRects.size() &&
                      std::equal(rects.begin(), rects.end(), unitedRects.begin(),
                                 [](const QZRect& a, const QZRect& b) { return a.equals(b); });
    // unitedRects lists what united was built from, so equal lists in equal order let the region
    // be used again; both have to change together.
    if (!same) {
        united.setRects(rects.data(), n);
        unitedRects.assign(rects.begin(), rects.end());
    }
    into.unite(united);
    rects.clear();
}

void QZTrinketWindow::addFlushRegion(const QZRegion& region) {
    flushRegion[0].unite(region);
    if (flipMode)
        flushRegion[1].unite(region);
}

void QZTrinketWindow::invalidateAll() {
    if (background == nullptr || backBuffer == nullptr)
        return;
    scratch.setRect(QZRect(0, 0, backBuffer->getWidth(), backBuffer->getHeight()));
    addDirtyRegion(scratch);
    addFlushRegion(scratch);
}

void QZTrinketWindow::clearCurrentRegions() {
    flushRegion[currentBuffer].clear();
    dirtyRegion[currentBuffer].clear();
    pendingFlush.clear();
    pendingDirty.clear();
}

// The window owns its background and deletes the old one, unless the same one is set again, which
// only forces a full redraw.
void QZTrinketWindow::setBackground(QZTBackground* newBackground) {
    if (newBackground != background)
        delete background;
    background = newBackground;
    invalidateAll();
}

// ---- the update

void QZTrinketWindow::update() {
    // A step or a hover handler may delete this window, so the guard is asked after each before a
    // member is touched.
    QZGuard alive(*this);
    stepTrinkets();
    if (!alive)
        return;
    if (hoverPending) {
        // Cleared before the call, so that a request made by a handler waits for the next update.
        hoverPending = 0;
        updateHoverAtPointer();
        if (!alive)
            return;
    }
    if (!dirty)
        return;
    // Cleared before drawing, so that anything marked dirty while drawing gets its redraw in a
    // later update.
    dirty = 0;
    if (drawBackground)
        drawDirty();
    redrawTrinkets();
    if (showing)
        flush();
}

namespace {
std::int32_t stepOne(QZTrinket* t) {
    if (!(t->flags & kQZTrinketFrozen))
        t->step();
    return 0;
}
} // namespace

void QZTrinketWindow::stepTrinkets() {
    clock = static_cast<std::int32_t>(QZSysMilliseconds()) - pausedTime;
    // The walk survives trinkets made or destroyed by a step.
    trinkets.apply(stepOne);
}

void QZTrinketWindow::drawDirty() {
    if (background == nullptr || background->hidden || backBuffer == nullptr)
        return;
    const int b = currentBuffer;
    mergeDirty();
    QZRect changed = QZRect::emptyRect;
    // A background that returns non-zero reports an area it changed by itself; it joins the dirty
    // region, so that the trinkets over it are redrawn too.
    if (background->draw(backBuffer, &dirtyRegion[b], changed) && changed.hasArea()) {
        scratch.setRect(changed);
        dirtyRegion[0].unite(scratch);
        if (flipMode)
            dirtyRegion[1].unite(scratch);
        addFlushRegion(scratch);
    }
    if (debugDelay && !regionEmpty(dirtyRegion[b])) {
        outline(dirtyRegion[b], QZColor(static_cast<std::uint16_t>(0xFFFF >> b), 0, 0), true);
    }
}

void QZTrinketWindow::redrawTrinkets() {
    const int b = currentBuffer;
    // drawDirty may have been skipped or have returned early, and then the rectangles are still
    // waiting.
    mergeDirty();
    pendingFlush.clear();
    // The flush region takes over the dirty one, which is emptied below anyway.
    std::swap(flushRegion[b], dirtyRegion[b]);
    // Head to tail runs from the lowest z to the highest, so higher trinkets paint over lower
    // ones. flushRegion now holds this frame's dirty area, and rectangles that a redraw adds wait
    // in pendingFlush until the walk is over.
    for (const QZListElement<QZTrinket>* e = trinkets.getHead(); e; e = e->next)
        e->data->redraw();
    mergeFlush();
    // After the swap this is the previous flush region, not this frame's dirty one.
    emptyRegion(dirtyRegion[b]);
}

void QZTrinketWindow::flush() {
    const int b = currentBuffer;
    mergeFlush();
    QZRegion& f = flushRegion[b];
    if (regionEmpty(f))
        return;
    const std::uint32_t now = QZSysMilliseconds();
    // Counts the frames that follow the starting one within a second. The unsigned difference
    // stays right when the clock wraps: from 0xFFFFFF00 to 0x100 is 512 ms.
    if (!frameCounting) {
        frameCounting = true;
        frameStart = now;
        frameCount = 0;
    } else if (now - frameStart < 1000) {
        ++frameCount;
    } else {
        if (firstWindow) {
            char title[24];
            std::snprintf(title, sizeof title, "%ld", static_cast<long>(frameCount));
            firstWindow->setTitle(title);
        }
        frameCount = 0;
        frameStart = now;
    }
    if (debugDelay)
        outline(f, QZColor(0, 0, static_cast<std::uint16_t>(0xFFFF >> b)), true);
    QZWndCanvas* c = getCanvas();
    if (!flipMode) {
        if (debugDelay)
            delay();
        // The copy is limited to the region's box, and the region is emptied only afterwards
        // because the copy is still given it.
        const QZRect box = f.boundingRect();
        if (c && backBuffer)
            c->blt(backBuffer, box.left, box.top, box.width(), box.height(), box.left, box.top,
                   win::SRCCOPY, &f);
        emptyRegion(f);
    } else {
        emptyRegion(f);
        currentBuffer = 1 - currentBuffer;
        if (c)
            c->flip();
    }
}

// Without flipping the back buffer still holds the picture, so a plain copy repairs the window;
// with flipping the next update has to redraw it all.
void QZTrinketWindow::refresh() {
    if (!showing)
        return;
    if (flipMode) {
        invalidateAll();
        return;
    }
    QZWndCanvas* c = getCanvas();
    if (c && backBuffer)
        c->blt(backBuffer, 0, 0, backBuffer->getWidth(), backBuffer->getHeight(), 0, 0,
               win::SRCCOPY, nullptr);
}

void QZTrinketWindow::captureToBackground() {
    if (background == nullptr || backBuffer == nullptr)
        return;
    // The plain background has no canvas, and then nothing is captured. Otherwise the trinkets
    // drawn so far become part of the image.
    if (QZMemCanvas* c = background->getCanvas())
        c->blt(backBuffer, 0, 0, backBuffer->getWidth(), backBuffer->getHeight(), 0, 0,
               win::SRCCOPY, nullptr);
}

void QZTrinketWindow::setPalette(const QZColor* colors, std::int32_t blank) {
    if (colors == nullptr)
        return;
    QZWndCanvas* c = getCanvas();
    // On an 8-bit window a new palette recolours the pixels already shown, so the window is
    // blacked out first, but only if the palette differs.
    if (blank && c && c->getDepth() == 8) {
        QZColor present[256];
        c->getPalette(present);
        bool differs = false;
        // Windows keeps the first and last ten entries of an 8-bit palette for itself, so just 10
        // to 245 are compared; one difference ends the loop.
        for (int i = 10; i < 246 && !differs; ++i) {
            std::uint8_t r = colors[i].red8(), g = colors[i].green8(), bl = colors[i].blue8();
            // The canvas keeps no scene entry at pure black or white: compare as it will hold it.
            if (r == 0 && g == 0 && bl == 0)
                r = g = bl = 1;
            else if (r == 255 && g == 255 && bl == 255)
                r = g = bl = 254;
            differs =
                r != present[i].red8() || g != present[i].green8() || bl != present[i].blue8();
        }
        if (differs) {
            c->setFill(true);
            c->setFrame(false);
            c->setFillColor(QZColor(0, 0, 0));
            c->rectangle(QZRect(0, 0, c->getWidth(), c->getHeight()));
        }
    }
    if (backBuffer)
        backBuffer->setPalette(colors);
    if (background)
        background->setPalette(colors);
    if (c)
        c->setPalette(colors);
}

// ---- redraw debugging

void QZTrinketWindow::delay() {
    if (debugDelay <= 0)
        return;
    // Waits the ticks, a millisecond at a time; a clock that stands still (a test's virtual
    // one) ends the wait after as many sleeps as the ticks would take.
    const std::uint32_t start = QZSysTicks();
    const std::uint32_t wanted = static_cast<std::uint32_t>(debugDelay);
    for (std::uint32_t slept = 0; QZSysTicks() - start < wanted && slept <= wanted * 17; ++slept)
        win::Sleep(1);
}

void QZTrinketWindow::outline(const QZRegion& region, const QZColor& colour, bool wait) {
    QZWndCanvas* c = getCanvas();
    if (c && region.getHandle()) {
        c->setFill(false);
        c->setFrame(true);
        c->setFrameWidth(1);
        c->setFrameColor(colour);
        c->fillRegion(region);
    }
    if (wait)
        delay();
}

// ---- focus and flags

void QZTrinketWindow::setFocus(QZTrinket* t) {
    // The old focus is told before the new one is set, so its handler finds no trinket focused.
    // Setting the same trinket again also goes through this.
    unfocus(focusTrinket);
    focusTrinket = t;
}

void QZTrinketWindow::unfocus(QZTrinket* t) {
    if (t == nullptr || t != focusTrinket)
        return;
    focusTrinket = nullptr;
    if (t->focusLostLink) {
        QZLinkCallScope scope;
        t->focusLostLink->call();
    }
}

void QZTrinketWindow::setOrClearFlags(std::uint32_t bits, const char* className, bool set) {
    // The window's default mask changes whatever className says; the name narrows only the walk
    // over existing trinkets.
    if (set)
        defaultTrinketFlags |= bits;
    else
        defaultTrinketFlags &= ~bits;
    for (const QZListElement<QZTrinket>* e = trinkets.getHead(); e; e = e->next) {
        QZTrinket* t = e->data;
        const char* name = t->getClassName();
        if (className && (name == nullptr || std::strcmp(name, className) != 0))
            continue;
        if (set)
            t->flags |= bits;
        else
            t->flags &= ~bits;
    }
}

void QZTrinketWindow::setTrinketFlags(std::uint32_t bits, const char* className) {
    setOrClearFlags(bits, className, true);
}

void QZTrinketWindow::clearTrinketFlags(std::uint32_t bits, const char* className) {
    setOrClearFlags(bits, className, false);
}

// Counts from the head, so 0 is the lowest trinket; -1 means it is not in this window.
std::int32_t QZTrinketWindow::indexOf(QZTrinket* t) const {
    std::int32_t i = 0;
    for (const QZListElement<QZTrinket>* e = trinkets.getHead(); e; e = e->next, ++i)
        if (e->data == t)
            return i;
    return -1;
}

// ---- hit testing and hover

namespace {
// The hover follows every move of every trinket: most are passed over by their bounds.
inline bool missedByBounds(const QZTrinket* t, const QZPoint& p) {
    // Right and bottom are outside: with bounds from 10 to 20, 19 can hit and 20 cannot. A trinket
    // with hitsBeyondBounds is not ruled out here.
    const QZRect& b = t->bounds;
    return !t->hitsBeyondBounds &&
           (p.x < b.left || p.x >= b.right || p.y < b.top || p.y >= b.bottom);
}
} // namespace

bool QZTrinketWindow::isHitCandidate(QZTrinket* t, const QZPoint& p) const {
    if (missedByBounds(t, p))
        return false;
    // contains is asked last, only once flags, visibility and minLiveZ have let the trinket
    // through.
    return t->isTouchy() && t->isVisible() && !(t->flags & kQZTrinketNoMouseDown) &&
           t->z >= minLiveZ && t->contains(p);
}

QZTrinket* QZTrinketWindow::topCandidate(const QZPoint& p) const {
    for (const QZListElement<QZTrinket>* e = trinkets.getTail(); e; e = e->prev)
        if (!missedByBounds(e->data, p) && isHitCandidate(e->data, p))
            return e->data;
    return nullptr;
}

void QZTrinketWindow::hitTest(const QZPoint& p) {
    target = topCandidate(p);
}

bool QZTrinketWindow::inBackBuffer(const QZPoint& p) const {
    return backBuffer && p.x >= 0 && p.y >= 0 && p.x < backBuffer->getWidth() &&
           p.y < backBuffer->getHeight();
}

void QZTrinketWindow::updateHoverAtPointer() {
    const QZPoint screen = QZSysGetMouse();
    updateHover(screenToClient(screen));
}

void QZTrinketWindow::updateHover(const QZPoint& p) {
    if (destroying)
        return;
    // A pressed or captured target freezes the hover; only a hover capture lets it follow the
    // pointer during the drag.
    if (target && target->captureState != kQZTrinketCapturedHover)
        return;
    QZGuard alive(*this);
    QZTrinket* t = topCandidate(p);
    QZTrinket* h = QZTrinket::hoverTrinket.get();
    if (t == h)
        return;
    if (h && !(h->flags & kQZTrinketNoFlyOff)) {
        // Moved before the leaving handlers run, so that they see the new hover and the test
        // further down can tell whether they changed it.
        QZTrinket::hoverTrinket = t;
        // flyOff may delete the trinket that is left; then no script event is raised on it.
        QZGuard left(*h);
        h->flyOff();
        if (!alive)
            return;
        if (left)
            fire(h, "flyOff");
        if (!alive)
            return;
        // A handler may have deleted the trinket entered or moved the hover elsewhere.
        if (QZTrinket::hoverTrinket != t)
            return;
    }
    QZTrinket::hoverTrinket = t;
    if (t == nullptr) {
        if (managesCursors)
            if (QZWndCanvas* c = getCanvas())
                c->setCursor(QZTrinket::defaultCursor);
        return;
    }
    QZGuard entered(*t);
    // The flag silences the entering calls alone; the cursor is still shown.
    if (!(t->flags & kQZTrinketNoFlyOn)) {
        t->flyOn();
        if (!alive || !entered)
            return;
        fire(t, "flyOn");
        if (!alive || !entered)
            return;
    }
    t->showHoverCursor();
}

// ---- mouse and keys

void QZTrinketWindow::mouseDown() {
    const QZPoint p = QZEventGetLocation();
    inputRecord = {kQZTInputMouseDown, p.x, p.y};
    trinketMouseDown(p);
}

void QZTrinketWindow::mouseUp() {
    const QZPoint p = QZEventGetLocation();
    inputRecord = {kQZTInputMouseUp, p.x, p.y};
    trinketMouseUp(p);
}

void QZTrinketWindow::mouseMove() {
    const QZPoint p = QZEventGetLocation();
    inputRecord = {kQZTInputMouseMove, p.x, p.y};
    if (cursorMoveLink) {
        // The cursor's move comes before the drag. The guard stands outside the inner block, so
        // that the call scope has ended before the window is checked.
        QZGuard alive(*this);
        {
            QZLinkCallScope scope;
            cursorMoveLink->callWith(&inputRecord);
        }
        if (!alive)
            return;
    }
    trinketMouseDrag(p);
}

void QZTrinketWindow::doubleClick() {
    const QZPoint p = QZEventGetLocation();
    inputRecord = {kQZTInputDoubleClick, p.x, p.y};
    trinketDoubleClick(p);
}

void QZTrinketWindow::trinketMouseDown(const QZPoint& p) {
    QZGuard alive(*this);
    // A target held from before, such as a capture, keeps the press wherever it falls; only
    // without one is the point tested.
    if (target == nullptr)
        hitTest(p);
    if (target && !(target->flags & kQZTrinketNoMouseDown)) {
        target->mouseDown();
        if (!alive)
            return;
        // mouseDown may have deleted the target or let it go, so it is asked for again before each
        // use.
        if (target)
            fire(target.get(), "mouseDown");
        if (!alive)
            return;
        if (target) {
            // A trinket that cannot move is let go right after the press unless captured, so the
            // later mouse up goes to the background or the window. A movable one is held as
            // pressed until trinketMouseUp.
            if (!target->isMovable()) {
                if (target->captureState == kQZTrinketFree)
                    target = nullptr;
            } else {
                target->updateZOrder();
                target->showPressCursor();
                if (target->captureState == kQZTrinketFree)
                    target->captureState = kQZTrinketPressed;
            }
        }
    } else {
        target = nullptr;
        QZPoint at = p;
        // The background's link gets the press when it is set, not masked, and the point lies in
        // the back buffer; otherwise the window's own handler does.
        if (background && background->mouseDownLink &&
            !(background->flags & kQZTBackgroundNoMouseDown) && inBackBuffer(p)) {
            QZLinkCallScope scope;
            background->mouseDownLink->callWith(&at);
        } else
            QZWindow::mouseDown();
        if (!alive)
            return;
    }
    // The start of a possible drag: trinketMouseDrag measures from here.
    lastMousePoint = p;
}

void QZTrinketWindow::trinketMouseDrag(const QZPoint& p) {
    QZGuard alive(*this);
    if (target && !(target->flags & kQZTrinketNoDrag)) {
        // The step since the last event: from 100,50 to 104,47 gives 4 and -3.
        std::int32_t dx = p.x - lastMousePoint.x;
        std::int32_t dy = p.y - lastMousePoint.y;
        target->mouseDrag();
        if (!alive)
            return;
        if (target && target->isMovable())
            target->offset(dx, dy);
        if (!alive)
            return;
        if (target && target->captureState == kQZTrinketCapturedHover)
            updateHover(p);
    } else {
        QZPoint at = p;
        if (background && background->dragLink && !(background->flags & kQZTBackgroundNoDrag) &&
            inBackBuffer(p)) {
            QZLinkCallScope scope;
            background->dragLink->callWith(&at);
        } else
            QZWindow::mouseMove();
        if (!alive)
            return;
        updateHover(p);
    }
    if (!alive)
        return;
    lastMousePoint = p;
}

void QZTrinketWindow::trinketMouseUp(const QZPoint& p) {
    QZGuard alive(*this);
    if (target && !(target->flags & kQZTrinketNoMouseUp)) {
        // The overshoot belongs to the drag that ends here, so it is reset before the snap.
        target->overshootX = target->overshootY = 0;
        target->hasOvershootX = target->hasOvershootY = 0;
        target->showHoverCursor();
        if (target)
            target->snapToGrid();
        if (target)
            target->mouseUp();
        if (!alive)
            return;
        if (target)
            fire(target.get(), "mouseUp");
        if (!alive)
            return;
        // A pressed or free target lets go; a capture holds on.
        if (target &&
            (target->captureState == kQZTrinketPressed || target->captureState == kQZTrinketFree)) {
            target->captureState = kQZTrinketFree;
            target = nullptr;
        }
    } else {
        QZPoint at = p;
        if (background && background->mouseUpLink &&
            !(background->flags & kQZTBackgroundNoMouseUp) && inBackBuffer(p)) {
            QZLinkCallScope scope;
            background->mouseUpLink->callWith(&at);
        } else
            QZWindow::mouseUp();
        if (!alive)
            return;
    }
    // The hover stood still while the target was pressed, so it catches up here; while a capture
    // other than the hover kind holds on, the call still does nothing.
    updateHover(p);
}

void QZTrinketWindow::trinketDoubleClick(const QZPoint& p) {
    QZGuard alive(*this);
    if (target == nullptr)
        hitTest(p);
    if (target && !(target->flags & kQZTrinketNoDoubleClick)) {
        target->doubleClick();
        if (!alive)
            return;
        if (target)
            fire(target.get(), "dblClick");
        if (!alive)
            return;
        // A free target is dropped again, so that the next press picks its own; a held one stays.
        if (target && target->captureState == kQZTrinketFree)
            target = nullptr;
    } else {
        target = nullptr;
        QZPoint at = p;
        if (background && background->doubleClickLink &&
            !(background->flags & kQZTBackgroundNoDoubleClick) && inBackBuffer(p)) {
            QZLinkCallScope scope;
            background->doubleClickLink->callWith(&at);
        } else
            QZWindow::doubleClick();
    }
}

void QZTrinketWindow::keyDown() {
    if (focusTrinket) {
        // A focused trinket that refuses keys still keeps them from the window.
        if (!(focusTrinket->flags & kQZTrinketNoKey))
            focusTrinket->keyDown();
        return;
    }
    QZWindow::keyDown();
}
