// Trinkets: position, layer, switches, corral and grid, invalidation and the per-trinket step
// of the window's redraw.
#include "qzao.h"

#include <cmath>
#include <cstdio>

#include "qzcanvas.h"
#include "qzcursor.h"
#include "qzlink.h"
#include "qztregion.h"

namespace {

// Only the local link pointer is used here and nothing of the trinket is read after the call,
// because a handler may delete the trinket that owns the link.
void callIfSet(QZLink* link) {
    if (link) {
        QZLinkCallScope scope;
        link->call();
    }
}

using qzt::emptyRegion;
using qzt::regionEmpty;

// Keeps one axis of a drag inside [lo, hi): pos is the trinket's edge, size its extent.
void constrainAxis(std::int32_t pos, std::int32_t size, std::int32_t lo, std::int32_t hi,
                   std::int32_t& d, std::int32_t& over, std::int32_t& has) {
    std::int32_t n;
    if (!has) {
        // Example with range [0, 100), pos 70, size 20 and d 25: n is 95 and would end at 115, so
        // 95 is kept in over, n becomes 80 and d leaves as 10.
        n = pos + d;
        // The would-be position is kept, whichever side held the trinket back first.
        if (n + size > hi) {
            over = n;
            has = 1;
            n = hi - size;
        }
        // A trinket larger than the range fails both tests, and the low side wins because it is
        // tested last: size 120 in [0, 100) ends up at 0.
        if (n < lo) {
            if (!has) {
                over = n;
                has = 1;
            }
            n = lo;
        }
    } else {
        // While held back, the drag moves only the remembered position. Continuing the example at
        // pos 80 with over 95, a d of -10 gives 85, which still ends at 105, so d becomes 0;
        // another -10 gives 75, which fits, and the trinket jumps there with d -5. This keeps it
        // in step with the pointer.
        over += d;
        n = pos;
        if (lo <= over && over + size <= hi) {
            n = over;
            over = 0;
            has = 0;
        }
    }
    d = n - pos;
}

// The multiple of grid (from origin) nearest to v; ties go down.
std::int32_t snapDelta(std::int32_t v, std::int32_t grid, std::int32_t origin) {
    if (grid == 0)
        return 0;
    // Dividing as double lets floor and ceil work on both sides of the origin; integer division
    // would round negative quotients toward zero.
    const double q = static_cast<double>(v - origin) / grid;
    const double lo = std::floor(q);
    const double hi = std::ceil(q);
    // With grid 10 and origin 0, v 17 gives q 1.7 and a delta of 3, while v 15 is a tie, takes lo
    // and gives -5. A value already on the grid has lo equal to hi and gives 0.
    const double k = (hi - q < q - lo) ? hi : lo;
    return static_cast<std::int32_t>(k * grid) + origin - v;
}

} // namespace

// ---- making and destroying

QZTrinket::QZTrinket(QZTrinketWindow* w, std::int32_t mode)
    : redrawMode(mode), window(w), visible(defaultVisible), hoverCursor(defaultHoverCursor),
      pressCursor(defaultPressCursor) {
    if (window) {
        // A trinket made without a window keeps its default flags and corral and joins no list.
        flags = window->defaultTrinketFlags;
        if (window->backBuffer)
            corral = QZRect(0, 0, window->backBuffer->getWidth(), window->backBuffer->getHeight());
        window->trinkets.add(this);
    }
    setRedrawAll();
}

// The links are cloned rather than shared because each destructor retires its own. The pending
// redraw state of both buffers is copied too, so the copy owes the same drawing as its source.
QZTrinket::QZTrinket(const QZTrinket& o)
    : QZScriptableObject(), redrawMode(o.redrawMode), window(o.window),
      captureState(o.captureState), flags(o.flags), corralled(o.corralled), snapArea(o.snapArea),
      bounds(o.bounds), hitsBeyondBounds(o.hitsBeyondBounds), z(o.z), userValue(o.userValue),
      tag(o.tag), corral(o.corral), touchy(o.touchy), gridX(o.gridX), gridY(o.gridY),
      gridOriginX(o.gridOriginX), gridOriginY(o.gridOriginY), overshootX(o.overshootX),
      overshootY(o.overshootY), hasOvershootX(o.hasOvershootX), hasOvershootY(o.hasOvershootY),
      visible(o.visible), movable(o.movable), stamped(o.stamped),
      mouseDownLink(QZLinkClone(o.mouseDownLink)), mouseUpLink(QZLinkClone(o.mouseUpLink)),
      mouseDragLink(QZLinkClone(o.mouseDragLink)), doubleClickLink(QZLinkClone(o.doubleClickLink)),
      keyDownLink(QZLinkClone(o.keyDownLink)), focusLostLink(QZLinkClone(o.focusLostLink)),
      flyOnLink(QZLinkClone(o.flyOnLink)), flyOffLink(QZLinkClone(o.flyOffLink)),
      hoverCursor(o.hoverCursor), pressCursor(o.pressCursor) {
    for (int b = 0; b < 2; ++b) {
        updateState[b] = o.updateState[b];
        updateRegion[b] = o.updateRegion[b];
        updateWhole[b] = o.updateWhole[b];
        updateWholeRect[b] = o.updateWholeRect[b];
    }
    if (window)
        window->trinkets.add(this);
}

QZTrinket::~QZTrinket() {
    // Focus and screen area are given up while the window and bounds are still usable; the
    // invalidation makes the window repaint the place the trinket leaves.
    if (window) {
        window->unfocus(this);
        invalidate();
    }
    // One of them may be the call that destroys this trinket.
    for (QZLink** l : {&mouseDownLink, &mouseUpLink, &mouseDragLink, &doubleClickLink, &keyDownLink,
                       &focusLostLink, &flyOnLink, &flyOffLink})
        QZLinkRetire(*l, nullptr);
    // This must be read before revokeGuards, after which hoverTrinket no longer points here and
    // the cursor would not be reset.
    const bool hovered = hoverTrinket == this;
    // From here the window's target and the hover read null: nothing reaches this trinket.
    revokeGuards();
    if (window)
        window->trinkets.remove(this);
    if (hovered) {
        showDefaultCursor();
        // No handler runs on a half-destroyed trinket: the next update finds the new hover.
        if (window)
            window->hoverPending = 1;
    }
}

void QZTrinket::getCreationArgs(std::string& args) {
    // Four 32-bit numbers take at most 11 characters each; with three spaces and the terminator
    // that is 48 bytes, so 64 always suffices.
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d %d", bounds.left, bounds.top, bounds.right,
                  bounds.bottom);
    args = text;
}

// ---- area and hit tests

QZRegion QZTrinket::getRegion() {
    return QZRegion(bounds);
}

bool QZTrinket::contains(const QZPoint& p) {
    // The bounds region, tested without making one.
    return bounds.hasArea() && p.x >= bounds.left && p.x < bounds.right && p.y >= bounds.top &&
           p.y < bounds.bottom;
}

bool QZTrinket::intersectsRect(const QZRect& r) {
    return r.intersectsRegion(getRegion());
}

bool QZTrinket::intersectsRegion(const QZRegion& region) {
    return getRegion().intersects(region);
}

bool QZTrinket::intersects(QZTrinket* other) {
    return other != nullptr && getRegion().intersects(other->getRegion());
}

// ---- invalidation

void QZTrinket::invalidate() {
    // A hidden trinket marks nothing, so code that hides or moves one has to call this while it is
    // still visible and in its old place.
    if (!window || !visible || z < window->minLiveZ)
        return;
    setRedrawAll();
    window->addDirtyRect(bounds);
}

QZMemCanvas* QZTrinket::pushBackgroundStamp() {
    QZTBackground* bg = window ? window->getBackground() : nullptr;
    if (!bg)
        return nullptr;
    setStamped(1);
    bg->pushStamp(bounds);
    // The qualified call runs this class's invalidation even if a derived class has its own.
    QZTrinket::invalidate();
    return bg->getCanvas();
}

void QZTrinket::popBackgroundStamp() {
    if (QZTBackground* bg = window ? window->getBackground() : nullptr) {
        bg->popStamp();
        setStamped(0);
    }
}

void QZTrinket::invalidateRegion(QZRegion& region) {
    // An empty region marks nothing (a region without a handle would clip nothing).
    if (!window || !visible || z < window->minLiveZ || regionEmpty(region))
        return;
    setRedrawRegion(region);
    window->addDirtyRegion(region);
}

void QZTrinket::setRedrawAll() {
    // In flip mode each of the two buffers has its own record of what is owed, since a redraw
    // serves only the current one. Marking just one would leave old pixels in the other.
    const int n = window && window->flipMode ? 2 : 1;
    for (int b = 0; b < n; ++b) {
        // The region is made only when something reads it or adds to it.
        updateWhole[b] = 1;
        updateWholeRect[b] = bounds;
        // States as redraw reads them: 0 owes nothing, 1 owes the update region, 2 owes the whole
        // bounds.
        updateState[b] = 2;
    }
    if (window)
        window->dirty = 1;
}

void QZTrinket::setRedrawRegion(QZRegion& region) {
    if (regionEmpty(region))
        return;
    // This replaces the region noted earlier, where addRedrawRegion extends it.
    setUpdateRegion(region);
    setUpdateState(1);
    if (window)
        window->dirty = 1;
}

void QZTrinket::addRedrawRegion(QZRegion& region) {
    if (regionEmpty(region))
        return;
    // Going down to state 1 does not lose a pending whole redraw: the noted rectangle is turned
    // into a region before the new part is united with it.
    addUpdateRegion(region);
    setUpdateState(1);
    if (window)
        window->dirty = 1;
}

QZRegion& QZTrinket::getUpdateRegion(int b) {
    if (updateWhole[b]) {
        // The flag is cleared as the region is made, so later additions to the region are not
        // overwritten by the rectangle on the next call.
        updateWhole[b] = 0;
        updateRegion[b].setRect(updateWholeRect[b]);
    }
    return updateRegion[b];
}

void QZTrinket::setUpdateRegion(QZRegion& region) {
    // Without clearing the flag, the next getUpdateRegion would replace the new region with the
    // old rectangle.
    updateWhole[0] = 0;
    updateRegion[0] = region;
    if (window && window->flipMode) {
        updateWhole[1] = 0;
        updateRegion[1] = region;
    }
}

void QZTrinket::addUpdateRegion(QZRegion& region) {
    getUpdateRegion(0).unite(region);
    if (window && window->flipMode)
        getUpdateRegion(1).unite(region);
}

void QZTrinket::setUpdateState(std::int32_t state) {
    updateState[0] = state;
    if (window && window->flipMode)
        updateState[1] = state;
}

// ---- cursors

void QZTrinket::setCanvasCursor(QZCursor* cursor) {
    if (!window || !window->managesCursors || window->destroying)
        return;
    if (QZWndCanvas* c = window->getCanvas())
        c->setCursor(cursor);
}

void QZTrinket::showPressCursor() {
    setCanvasCursor(pressCursor);
}

void QZTrinket::showHoverCursor() {
    setCanvasCursor(hoverCursor);
}

void QZTrinket::showDefaultCursor() {
    setCanvasCursor(defaultCursor);
}

// ---- attributes

void QZTrinket::moveBounds(std::int32_t dx, std::int32_t dy) {
    if (bounds.isEmptyRect())
        return;
    bounds.left += dx;
    bounds.right += dx;
    bounds.top += dy;
    bounds.bottom += dy;
}

void QZTrinket::setAttribute(std::int32_t code, std::int32_t a, std::int32_t b) {
    switch (code) {
    case kQZAttributeX:
    case kQZAttributeY:
    case kQZAttributePosition: {
        // For the single-axis codes the value is in a and the other delta stays 0: code Y with a
        // 50 and top 20 gives dx 0 and dy 30. This path does not go through the corral, unlike
        // offset.
        const std::int32_t dx = code == kQZAttributeY ? 0 : a - bounds.left;
        const std::int32_t dy =
            code == kQZAttributeX ? 0 : (code == kQZAttributeY ? a : b) - bounds.top;
        if (dx != 0 || dy != 0) {
            // Invalidating before the move gives the window the old area to repaint. The new area
            // needs no second call: the state 2 left behind makes redraw add the bounds, by then
            // the moved ones, to the flush.
            invalidate();
            moveBounds(dx, dy);
        }
        break;
    }
    case kQZAttributeZ:
        // The cap keeps the values above it free for setTopLayer.
        if (a > kQZTrinketMaxZ)
            a = kQZTrinketMaxZ;
        if (a != z) {
            z = a;
            updateZOrder();
            if (window) {
                // These extremes are what bringToFront and sendToBack count from. They only widen
                // and do not shrink when a trinket leaves the extreme.
                if (z > window->highestZ)
                    window->highestZ = z;
                else if (z < window->lowestZ)
                    window->lowestZ = z;
            }
        }
        break;
    case kQZAttributeVisible:
        if (visible && !a) {
            // The order matters: once visible is 0, invalidate would return at once and the
            // trinket would stay on screen.
            invalidate();
            if (hoverTrinket == this)
                hoverTrinket = nullptr;
        } else if (!visible && a) {
            // invalidate would do nothing here, as visible is still 0; state 2 is enough, because
            // redraw adds the bounds to the flush itself.
            setRedrawAll();
        }
        visible = a;
        break;
    case kQZAttributeMovable:
        movable = a;
        break;
    case kQZAttributeStamped:
        stamped = a;
        break;
    case kQZAttributeTouchy:
        touchy = a;
        // A trinket that stops being touchy while it is the target lets go of the capture, so the
        // window does not keep it as target.
        if (!a && window && window->target == this) {
            window->target = nullptr;
            captureState = kQZTrinketFree;
        }
        break;
    default:
        break;
    }
}

void QZTrinket::updateZOrder() {
    if (window) {
        // Callers store the new z first; taking the trinket out and adding it again lets the list
        // place it anew.
        window->trinkets.remove(this);
        window->trinkets.add(this);
    }
    setRedrawAll();
}

void QZTrinket::bringToFront() {
    setAttribute(kQZAttributeZ, window ? window->highestZ + 1 : z + 1);
}

void QZTrinket::sendToBack() {
    setAttribute(kQZAttributeZ, window ? window->lowestZ - 1 : z - 1);
}

void QZTrinket::setTopLayer(std::int32_t layer) {
    if (layer < 0 || layer > 2)
        return;
    // Layers 0 to 2 become kQZTrinketMaxZ + 1 to + 3, above anything setAttribute can assign.
    // highestZ is left alone, so bringToFront goes on counting from ordinary trinkets.
    const std::int32_t top = kQZTrinketMaxZ + 1 + layer;
    if (top != z) {
        z = top;
        updateZOrder();
    }
}

void QZTrinket::setCapture(std::int32_t on, std::int32_t hoverTracking) {
    if (on) {
        if (window)
            window->target = this;
        captureState = hoverTracking ? kQZTrinketCapturedHover : kQZTrinketCaptured;
    } else {
        // Only the present target may clear the window's target; releasing a trinket that has lost
        // the capture to another leaves the other's in place.
        if (window && window->target == this)
            window->target = nullptr;
        captureState = kQZTrinketFree;
    }
}

// ---- events of the trinket itself

void QZTrinket::flyOn() {
    callIfSet(flyOnLink);
}
void QZTrinket::flyOff() {
    callIfSet(flyOffLink);
}
void QZTrinket::keyDown() {
    callIfSet(keyDownLink);
}
void QZTrinket::mouseDown() {
    callIfSet(mouseDownLink);
}
void QZTrinket::mouseUp() {
    callIfSet(mouseUpLink);
}
void QZTrinket::mouseDrag() {
    callIfSet(mouseDragLink);
}
void QZTrinket::doubleClick() {
    callIfSet(doubleClickLink);
}

// ---- moving

void QZTrinket::offset(std::int32_t& dx, std::int32_t& dy) {
    // dx and dy are in and out: on return they hold the distance the corral allowed, which may be
    // 0.
    constrainToCorral(dx, dy);
    if (dx != 0 || dy != 0) {
        invalidate();
        moveBounds(dx, dy);
    }
}

void QZTrinket::constrainToCorral(std::int32_t& dx, std::int32_t& dy) {
    if (!corralNormalization || !corralled)
        return;
    // The axes are handled apart, each with its own overshoot, so a trinket held at one side can
    // still slide along it.
    constrainAxis(bounds.left, bounds.width(), corral.left, corral.right, dx, overshootX,
                  hasOvershootX);
    constrainAxis(bounds.top, bounds.height(), corral.top, corral.bottom, dy, overshootY,
                  hasOvershootY);
}

void QZTrinket::snapToGrid() {
    if (gridX == 0 && gridY == 0)
        return;
    // An empty snap area means snapping everywhere; otherwise the trinket must overlap it.
    if (!snapArea.isEmptyRect() && !snapArea.overlaps(bounds))
        return;
    std::int32_t dx = snapDelta(bounds.left, gridX, gridOriginX);
    std::int32_t dy = snapDelta(bounds.top, gridY, gridOriginY);
    offset(dx, dy);
    // The overshoot is forgotten after the move, so the next drag starts from where the trinket
    // now lies and not from a remembered position.
    overshootX = overshootY = 0;
    hasOvershootX = hasOvershootY = 0;
}

void QZTrinket::updateHover() {
    if (window)
        window->updateHoverAtPointer();
}

void QZTrinket::setBounds(const QZRect& r) {
    bounds = r;
    // A hover handler may delete this trinket: nothing of it is touched afterwards.
    updateHover();
}

void QZTrinket::setBoundsLTRB(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    setBounds(QZRect(l, t, r, b));
}

// ---- the redraw step

void QZTrinket::redraw() {
    QZTrinketWindow* w = window;
    if (!w || !visible || z < w->minLiveZ)
        return;
    const int b = w->currentBuffer;
    QZRegion& f = w->flushRegion[b];
    QZRegion& u = updateRegion[b]; // made below where the partial case reads it
    bool clipped = false;
    bool unitesBounds = true;
    switch (updateState[b]) {
    case 0:
        // A trinket owing nothing is still drawn when the flush touches it, since what was redrawn
        // there may have covered it. It then goes through the partial case with an empty region of
        // its own.
        if (!w->flushMeets(bounds))
            return;
        [[fallthrough]];
    case 1:
        if (redrawMode != kQZRedrawWhole) {
            // Rectangles added by addFlushRect have to be merged into the flush region before f is
            // read below. Whole-mode trinkets skip this work because they use no regions.
            w->mergeFlush();
            getUpdateRegion(b);
        }
        if (redrawMode == kQZRedrawWhole || bounds.isInsideRegion(f)) {
            setRedrawAll();
        } else {
            QZRegion& p = w->scratch;
            p.setRect(bounds);
            p.intersect(f);
            if (!regionEmpty(p)) {
                if (redrawMode == kQZRedrawBoundingRect) {
                    // One rectangle spans both parts: (0, 0, 10, 10) and (20, 0, 30, 10) become
                    // (0, 0, 30, 10).
                    const QZRect ub = regionEmpty(u) ? p.boundingRect()
                                                     : u.boundingRect().unionOf(p.boundingRect());
                    p.setRect(ub);
                    setRedrawRegion(p);
                } else {
                    addRedrawRegion(p);
                }
            }
            // u is the region just extended. Comparing its bounding rectangle is enough to choose
            // a whole redraw: two opposite corners already span the bounds, and drawing then runs
            // unclipped.
            if (bounds.isInside(u.boundingRect())) {
                setRedrawAll();
            } else {
                // What is drawn here joins the flush, so trinkets stepped after this one see it
                // and redraw their overlapping parts.
                f.unite(u);
                clipped = true;
                unitesBounds = false;
            }
        }
        break;
    case 2:
        break;
    default:
        // Any other state draws unclipped but adds nothing to the flush.
        unitesBounds = false;
        break;
    }
    if (unitesBounds)
        w->addFlushRect(bounds);
    if (w->debugDelay) {
        // The shift tells the buffers apart: 65535 is full green for buffer 0, 32767 half green
        // for buffer 1.
        const QZColor green(0, static_cast<std::uint16_t>(0xFFFF >> b), 0);
        if (clipped) {
            w->outline(u, green, false);
        } else {
            w->scratch.setRect(bounds);
            w->outline(w->scratch, green, false);
        }
    }
    QZMemCanvas* back = w->backBuffer;
    // Clipped to nothing, nothing is drawn.
    const bool drawn = !clipped || !regionEmpty(u);
    if (clipped && back && drawn)
        back->setClipRegion(&u);
    if (drawn)
        draw();
    // The clip is lifted again so that the next trinket does not draw through this one's region.
    if (clipped && back && drawn)
        back->setClipRegion(nullptr);
    // Only the current buffer's record is cleared; in flip mode the other keeps what was noted
    // above until its own turn.
    updateWhole[b] = 0;
    emptyRegion(u);
    updateState[b] = 0;
}
