// Cursor trinkets and the animated cursor.
#include "qztcrsr.h"

#include <cstdlib>

#include "qzcanvas.h"
#include "qzdebug.h"
#include "qzistream.h"
#include "qzlink.h"
#include "qzsys.h"

namespace {

QZPoint mouseInClient(QZTrinketWindow* w) {
    return w ? w->screenToClient(QZSysGetMouse()) : QZPoint();
}

// The picture of an animated cursor: a trinket of the window, which may delete it first.
class CursorPicture : public QZAnimation {
public:
    CursorPicture(QZIStream* stream, std::int32_t x, std::int32_t y, QZTrinketWindow* w,
                  QZAnimCursor* cursor)
        : QZAnimation(stream, x, y, w), owner(cursor) {}
    // When the window deletes the picture first, the cursor is told to drop its pointer. A cursor
    // that deletes its own picture clears owner beforehand, so no call comes back.
    ~CursorPicture() override {
        if (owner)
            owner->pictureGone();
    }
    QZAnimCursor* owner;
};

} // namespace

QZTCursor::QZTCursor(QZTrinketWindow* w) : QZTrinket(w, kQZRedrawRegion), QZCursor() {
    touchy = 0;
    movable = 0;
    setTopLayer(2);
    corralled = 0;
    QZTrinket::setVisible(0);
}

QZTCursor::~QZTCursor() {
    leaveCurrent();
}

// While the window has a canvas the cursor is dropped through it; without one, as after
// pictureGone, the current cursor is cleared directly.
void QZTCursor::leaveCurrent() {
    if (QZCursor::getCurrent() != this)
        return;
    if (QZWndCanvas* c = window ? window->getCanvas() : nullptr)
        c->setCursor(nullptr);
    else
        QZCursor::setCurrent(nullptr);
}

// The cursor must be current already. From here on the window's mouseMove reaches cursorMoved
// through cursorMoveLink, until uninstall takes the link back.
void QZTCursor::install(QZWndCanvas*) {
    if (QZCursor::getCurrent() != this)
        QZDebugFatal("!imCurrent()", "Setting non-current cursor", __FILE__, __LINE__);
    if (!window)
        return;
    QZLinkRetire(window->cursorMoveLink, nullptr);
    window->cursorMoveLink = new QZLinkToObj<QZTCursor>(this, &QZTCursor::cursorMoved);
    if (QZWindow::getCurrent() == window)
        moveTo(mouseInClient(window), 1);
}

void QZTCursor::uninstall() {
    if (QZCursor::getCurrent() != this)
        QZDebugFatal("!imCurrent()", "Uninstalling non-current cursor", __FILE__, __LINE__);
    QZLink* l = window ? window->cursorMoveLink : nullptr;
    if (!l || l->getObject() != static_cast<void*>(this))
        QZDebugFatal("!l || (this != l->getInstance())",
                     "CursorMove link not set for current QZTCursor", __FILE__, __LINE__);
    // The window's pointer is cleared before the link is deleted, so that no dead link hangs on
    // the window.
    window->cursorMoveLink = nullptr;
    delete l;
    setVisible(0);
}

void QZTCursor::activate() {
    moveTo(mouseInClient(window), 1);
}

void QZTCursor::deactivate() {
    // Read first, since the next call hides the picture. The update then wipes it from the window
    // at once rather than at the next task run.
    const bool wasVisible = isVisible() != 0;
    showTrinketCursor(0);
    if (wasVisible && window)
        window->update();
}

void QZTCursor::hideCursor() {
    showTrinketCursor(0);
}

// Passes the hot spot's present place, so nothing moves; the forced call only settles anew, by the
// corral, whether the picture or the system cursor shows.
void QZTCursor::showCursor() {
    moveTo(QZPoint(getX() + hotSpot.x, getY() + hotSpot.y), 1);
}

void QZTCursor::cursorMoved(void* record) {
    if (const auto* r = static_cast<const QZTInputRecord*>(record))
        moveTo(QZPoint(r->x, r->y), 0);
}

void QZTCursor::setHotSpot(const QZPoint& p) {
    hotSpot = p;
    std::int32_t dx = -p.x, dy = -p.y;
    offset(dx, dy);
}

// Keeps picture and system cursor apart: show 1 gives the picture, show 0 the system cursor, and
// with QZCursor hidden neither shows.
void QZTCursor::showTrinketCursor(std::int32_t show) {
    const bool hidden = QZCursor::isHidden();
    setVisible(show && !hidden ? 1 : 0);
    QZSysShowCursor(!show && !hidden);
}

// Left and top belong to the corral, right and bottom do not: with 0 to 100, x 99 is inside and
// 100 outside. An empty corral holds no point.
bool QZTCursor::isInCorral(const QZPoint& p) {
    return !corral.isEmptyRect() && p.x >= corral.left && p.x < corral.right && p.y >= corral.top &&
           p.y < corral.bottom;
}

void QZTCursor::moveTo(const QZPoint& p, std::int32_t force) {
    const bool inside = isInCorral(p);
    // The move is measured from the hot spot: a picture at 96,50 with hot spot 4,4 points at
    // 100,54, so a mouse at 103,54 shifts it by 3,0. Visibility is settled only when forced or
    // when the corral's edge is crossed.
    const QZPoint at(getX() + hotSpot.x, getY() + hotSpot.y);
    if (force || isInCorral(at) != inside)
        showTrinketCursor(inside ? 1 : 0);
    std::int32_t dx = p.x - at.x, dy = p.y - at.y;
    offset(dx, dy);
}

// Animated cursors ---------------------------------------------------------------------------

QZAnimCursor::QZAnimCursor(std::int32_t cursorId, QZTrinketWindow* w) : QZTCursor(w) {
    attachAnimation(
        new QZIStreamDLL16(std::abs(cursorId), "ASEQ", "cursors.rsc", kQZIStreamCache, nullptr));
}

QZAnimCursor::QZAnimCursor(QZIStream* stream, QZTrinketWindow* w) : QZTCursor(w) {
    attachAnimation(stream);
}

QZAnimCursor::~QZAnimCursor() {
    leaveCurrent(); // while the animation still exists
    if (animation) {
        static_cast<CursorPicture*>(animation)->owner = nullptr;
        delete animation;
        animation = nullptr;
    }
}

// With window cleared too, leaveCurrent no longer reaches for a window that may be going away.
void QZAnimCursor::pictureGone() {
    animation = nullptr;
    window = nullptr;
}

void QZAnimCursor::attachAnimation(QZIStream* stream) {
    // The picture stands in the window's list in place of the cursor, which passes its trinket
    // calls on to it.
    if (window)
        window->trinkets.remove(this);
    const QZPoint mouse = QZSysGetMouse();
    // The default is shared, so it is lowered just for the making of the picture, which is to
    // start hidden, and then put back.
    const std::int32_t saved = QZTrinket::defaultVisible;
    QZTrinket::defaultVisible = 0;
    QZAnimation* a = new CursorPicture(stream, mouse.x, mouse.y, window, this);
    QZTrinket::defaultVisible = saved;
    if (animation) {
        static_cast<CursorPicture*>(animation)->owner = nullptr;
        delete animation;
    }
    animation = a;
    a->setTouchy(0);
    a->setMovable(0);
    a->setVisible(0);
    a->setTopLayer(2);
    setHotSpot(QZPoint(0, 0));
    a->corralled = 0;
    a->play();
}

void QZAnimCursor::invalidate() {
    if (animation)
        animation->invalidate();
}

void QZAnimCursor::invalidateRegion(QZRegion& region) {
    if (animation)
        animation->invalidateRegion(region);
}

// Without a picture the cursor's own bounds answer; the setters below then do nothing.
QZRect* QZAnimCursor::getBounds() {
    return animation ? animation->getBounds() : QZTCursor::getBounds();
}

std::int32_t QZAnimCursor::getX() {
    return animation ? animation->getX() : QZTCursor::getX();
}

std::int32_t QZAnimCursor::getY() {
    return animation ? animation->getY() : QZTCursor::getY();
}

void QZAnimCursor::setPosition(std::int32_t x, std::int32_t y) {
    if (animation)
        animation->setPosition(x, y);
}

void QZAnimCursor::setVisible(std::int32_t v) {
    if (animation)
        animation->setVisible(v);
}

std::int32_t QZAnimCursor::isVisible() {
    return animation ? animation->isVisible() : 0;
}

void QZAnimCursor::offset(std::int32_t& dx, std::int32_t& dy) {
    if (animation)
        animation->offset(dx, dy);
}

void QZAnimCursor::setRedrawAll() {
    if (animation)
        animation->setRedrawAll();
}

void QZAnimCursor::setBounds(const QZRect& r) {
    if (animation)
        animation->setBounds(r);
}

void QZAnimCursor::setBoundsLTRB(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    if (animation)
        animation->setBoundsLTRB(l, t, r, b);
}

void QZAnimCursor::setCorralled(std::int32_t v) {
    if (animation)
        animation->corralled = v;
}

std::int32_t QZAnimCursor::isCorralled() {
    return animation ? animation->corralled : 0;
}
