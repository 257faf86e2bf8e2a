/*
 * Carries an answer through being picked up, dropped, snapped or sent home, and keeps its tie to
 * at most one container. The mouse links lead to pickUp and drop, which set the picked-up flag,
 * fire the script event and then call the stored link. A change of container goes through
 * setContainer, which fires events, or setContainerQuietly, which fires none and keeps the death
 * interest in step with the container pointer. A handler may destroy the answer, so a QZGuard is
 * tested after an event before a member is touched again.
 */
#include "ranswer.h"

#include "deathint.h"
#include "gamelog.h"
#include "qzguard.h"
#include "qzlink.h"
#include "rcontain.h"
#include "rthread.h"

namespace {

using Link = QZLinkToObj<RAnswer>;

// The function pointer travels as the link's void* argument and the captureless lambda casts it
// back, so one link type can serve any plain function.
void addFunction(const char* name, void (*function)()) {
    const QZLinkToFct link([](void* f) { reinterpret_cast<void (*)()>(f)(); },
                           reinterpret_cast<void*>(function));
    YThread::addKeyword(name, &link);
}

// Narrowing keeps the low 16 bits: a parsed 65535 becomes -1, which playSound treats as silence.
std::int16_t soundArg() {
    return std::int16_t(parseScriptNumberWrapped(QZScriptableObject::nextArg()));
}

} // namespace

RAnswer::RAnswer(std::int32_t x, std::int32_t y, std::int32_t layer)
    : QZMultiTrinket(QZTrinketWindow::firstWindow, kQZRedrawRegion),
      goHomeSound(defaultGoHomeSound), pickUpSound(defaultPickUpSound), snapSound(defaultSnapSound),
      homeX(x), homeY(y), homeLayer(layer) {
    QZTrinket::setZ(homeLayer);
    corralled = 0;
    const Link down(this, &RAnswer::pickUp);
    const Link twice(this, &RAnswer::onDoubleClick);
    const Link up(this, &RAnswer::drop);
    QZLinkReplace(mouseDownLink, &down);
    QZLinkReplace(doubleClickLink, &twice);
    QZLinkReplace(mouseUpLink, &up);
    // A class-wide default wins over the cursor the base class left; without a default that cursor
    // stays.
    pressCursor = defaultAnswerPressCursor ? defaultAnswerPressCursor : pressCursor;
    hoverCursor = defaultAnswerHoverCursor ? defaultAnswerHoverCursor : hoverCursor;
    if (window)
        window->updateHoverAtPointer();
}

RAnswer::~RAnswer() {
    announceDeath();
    // The pointer is cleared and the death interest withdrawn before the container is told, so a
    // call back from forgetAnswer already finds the answer free.
    if (RContainer* c = container) {
        setContainerQuietly(nullptr);
        c->forgetAnswer(this);
    }
    delete droppedLink;
    droppedLink = nullptr;
    delete pickedUpLink;
    pickedUpLink = nullptr;
}

void RAnswer::announceDeath() {
    if (announced)
        return;
    // Set before the notification, so a second call, from a listener or from a base destructor,
    // returns at once.
    announced = true;
    notifyObjectDeath(this);
}

void RAnswer::playSound(std::int16_t id) {
    if (id != -1 && soundURLEx)
        soundURLEx(id, nullptr, 0);
}

// ---- the mouse

void RAnswer::pickUp() {
    // Raised before the event: a handler sees the answer as picked up, and a goHome called from it
    // does nothing.
    pickedUp = 1;
    playSound(pickUpSound);
    QZGuard alive(*this);
    fireEvent("pickedUp");
    if (!alive)
        return;
    if (pickedUpLink) {
        QZLink* link = pickedUpLink->clone(); // the handler may replace or delete ours
        link->callWith(this);
        delete link;
    }
}

// A double click picks the answer up again; the window keeps its target (this answer's
// graphic) until the button goes up, so the drop that follows reaches the answer.
void RAnswer::onDoubleClick() {
    QZTrinketWindow* w = window;
    QZGuard alive(*this);
    pickUp();
    if (!alive || !w)
        return;
    // The target may be one of the group's graphics instead of the answer itself, hence groupOf.
    // Only a free capture state is changed, so one that the handlers have set meanwhile is kept.
    QZTrinket* t = w->getTarget();
    if (t && (t == this || QZMultiTrinket::groupOf(t) == this) && t->captureState == kQZTrinketFree)
        t->captureState = kQZTrinketPressed;
}

void RAnswer::drop() {
    // Cleared before the event, so that a "dropped" handler can call goHome, which ignores an
    // answer still in hand.
    pickedUp = 0;
    QZGuard alive(*this);
    fireEvent("dropped");
    if (!alive)
        return;
    if (droppedLink) {
        QZLink* link = droppedLink->clone();
        link->callWith(this);
        delete link;
    }
}

// ---- places

void RAnswer::lock() {
    // The qualified calls bypass overrides, so just the QZTrinket versions run here and in unlock.
    QZTrinket::setMovable(0);
    QZTrinket::setTouchy(0);
}

void RAnswer::unlock() {
    QZTrinket::setMovable(1);
    QZTrinket::setTouchy(1);
}

void RAnswer::goHome() {
    if (pickedUp)
        return;
    setPosition(homeX, homeY);
    setZ(homeLayer);
    playSound(goHomeSound);
}

// Positive extras shrink the bounds: left 10 and right 110 with extraLeft 5 and extraRight 15 give
// 15 to 95. Negative ones widen them.
QZRect RAnswer::getDropRect() {
    const QZRect b = *getBounds();
    return QZRect(b.left + extraLeft, b.top + extraTop, b.right - extraRight,
                  b.bottom - extraBottom);
}

void RAnswer::snapTo(QZRect r) {
    const QZRect d = getDropRect();
    // The drop rectangle is centred, but setPosition places the corner of the bounds, so the left
    // extra is taken off again. For r from 100 to 200, a drop width of 80 and extraLeft 5, x is
    // 100 + 10 - 5 = 105 and the drop rectangle starts at 110.
    const std::int32_t x = r.left + ((r.right - r.left) - (d.right - d.left)) / 2 - extraLeft;
    const std::int32_t y = r.top + ((r.bottom - r.top) - (d.bottom - d.top)) / 2 - extraTop;
    setPosition(x, y);
    playSound(snapSound);
}

void RAnswer::setContainer(RContainer* c) {
    if (c == container)
        return;
    QZGuard alive(*this);
    // Through both events the container pointer still holds its earlier value; it changes at the
    // end. In a first "addedToContainer" isUsed is therefore still false.
    if (container) {
        fireEvent("removedFromContainer");
        if (!alive)
            return;
    }
    if (c) {
        // A handler may destroy the new container: the answer then stays free.
        QZGuard target(*c);
        fireEvent("addedToContainer");
        if (!alive)
            return;
        if (!target) {
            RContainer* old = container;
            setContainerQuietly(nullptr);
            // The old container is told only if it still lists the answer, because a handler may
            // have taken it out already.
            if (old && old->holds(this))
                old->forgetAnswer(this);
            return;
        }
    }
    setContainerQuietly(c);
}

// The container is watched while it is the answer's: however it goes, the answer is free.
void RAnswer::setContainerQuietly(RContainer* c) {
    if (c == container)
        return;
    // The interest must be withdrawn while the old pointer is still known, or the old container's
    // death would go on being reported here.
    if (container)
        removeDeathInterest(container, this);
    container = c;
    if (c) {
        const Link died(this, &RAnswer::containerDied);
        registerDeathInterest(c, this, &died);
    }
}

void RAnswer::containerDied(void* dying) {
    // The pointers are compared and not followed, as the object is dying. A report from a
    // container that is no longer the answer's changes nothing.
    if (container == dying)
        container = nullptr;
}

// Moves the answer at once, without a sound and without touching homeLayer.
void RAnswer::setHome(std::int32_t x, std::int32_t y) {
    homeX = x;
    homeY = y;
    setPosition(x, y);
}

void RAnswer::setDroppedLink(const QZLink* link) {
    QZLinkReplace(droppedLink, link);
}

void RAnswer::setPickedUpLink(const QZLink* link) {
    QZLinkReplace(pickedUpLink, link);
}

// ---- the script interface

void RAnswer::setHomeXText(void* v) {
    // Only this axis moves; the answer keeps its present y even when that isn't its home y.
    homeX = parseScriptNumberWrapped(v);
    setX(homeX);
}
void RAnswer::setHomeYText(void* v) {
    homeY = parseScriptNumberWrapped(v);
    setY(homeY);
}

void RAnswer::registerInterface() {
    QZMultiTrinket::registerInterface();
    static const QZSDataRow<RAnswer> kData[] = {
        QZSNumberRow<&RAnswer::extraBottom, parseScriptNumberWrapped>{"extraBottom"},
        QZSNumberRow<&RAnswer::extraLeft, parseScriptNumberWrapped>{"extraLeft"},
        QZSNumberRow<&RAnswer::extraRight, parseScriptNumberWrapped>{"extraRight"},
        QZSNumberRow<&RAnswer::extraTop, parseScriptNumberWrapped>{"extraTop"},
        QZSNumberRow<&RAnswer::goHomeSound, parseScriptNumberWrapped>{"goHomeSound"},
        QZSRow<&RAnswer::setHomeXText, &RAnswer::homeX>{"homeX"},
        QZSRow<&RAnswer::setHomeYText, &RAnswer::homeY>{"homeY"},
        QZSRow<kQZSIgnoreValue, &RAnswer::isUsed>{"isUsed"},
        QZSNumberRow<&RAnswer::pickUpSound, parseScriptNumberWrapped>{"pickUpSound"},
        QZSNumberRow<&RAnswer::snapSound, parseScriptNumberWrapped>{"snapSound"},
    };
    addDataProperties(kData);
    addEvent("addedToContainer");
    addEvent("dropped");
    addEvent("pickedUp");
    addEvent("removedFromContainer");
}

// The constructor copies these defaults into the answer's own fields, so a new default reaches
// only answers made afterwards.
void RAnswer::registerGlobalFunctions() {
    addFunction("SetAnswerGoHomeSound", [] { setDefaultGoHomeSound(soundArg()); });
    addFunction("SetAnswerPickUpSound", [] { setDefaultPickUpSound(soundArg()); });
    addFunction("SetAnswerSnapSound", [] { setDefaultSnapSound(soundArg()); });
}
