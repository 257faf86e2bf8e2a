/*
 * Makes a set of trinkets behave as one trinket. Adding a child writes a record into the group's
 * list and an entry into a map shared by all groups, copies the group's state onto the child and
 * points the child's mouse links back here; releasing a record undoes the map entry and, for a
 * child that lives on, the links. Moves go through offset, which gives the whole group one step
 * and keeps the relative places. Mouse events of a child fire the group's script event first and
 * then run the plain trinket behaviour, unless the handler destroyed the group.
 */
#include "qzmulti.h"

#include "deathint.h"
#include "qzapp.h"
#include "qzlink.h"
#include "rvar.h"

#include <unordered_map>

namespace {

// Which group holds each child.
std::unordered_map<const QZTrinket*, QZMultiTrinket*> sGroupOf;

QZSR sQZMultiTrinketClass("QZMultiTrinket", QZMultiTrinket::create);

using Link = QZLinkToObj<QZMultiTrinket>;

bool nonEmpty(const QZRect& r) {
    return !r.isEmptyRect();
}

} // namespace

QZMultiTrinket::QZMultiTrinket(QZTrinketWindow* window, std::int32_t updateMode)
    : QZTrinket(window, updateMode) {
    // Stays empty until a child with a non-empty rectangle joins; offset does not move an empty
    // rectangle.
    bounds = QZRect::emptyRect;
    // Hit where its children are, whatever its own bounds.
    hitsBeyondBounds = true;
}

// Children go first, while the list is still whole, because the ones that live on carry links into
// this group. The user data pointer is cleared before the hook runs, so code called from the hook
// meets null and not freed text.
QZMultiTrinket::~QZMultiTrinket() {
    removeAllTrinkets();
    delete userData;
    userData = nullptr;
    deleteHook.callWith(this);
    children.flush(false);
}

// The map is keyed by address, so an entry has to be erased before the trinket's memory can be
// used again.
QZMultiTrinket* QZMultiTrinket::groupOf(const QZTrinket* trinket) {
    const auto it = sGroupOf.find(trinket);
    return it == sGroupOf.end() ? nullptr : it->second;
}

// A scripted group is put into the first window; when there is none the result is null.
QZScriptableObject* QZMultiTrinket::create() {
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    return w ? new QZMultiTrinket(w, 2) : nullptr;
}

// Children ------------------------------------------------------------------------------------

TrinketRecord* QZMultiTrinket::recordOf(const QZTrinket* child) const {
    for (const auto* e = children.getHead(); e; e = e->next)
        if (e->data->trinket == child)
            return e->data;
    return nullptr;
}

// The group's present state is copied onto the child, so a trinket added to a hidden group is
// hidden at once. The owned flag decides later, in releaseRecord, whether the child is deleted or
// only let go.
bool QZMultiTrinket::addTrinket(QZTrinket* child, std::int32_t layerOffset, std::int32_t index,
                                std::int32_t owned) {
    if (!child || groupOf(child))
        return false;
    // The walk starts at this group and climbs through its holders. If A holds B and A is offered
    // to B, the walk goes B, then A, and refuses. A circle would make calls that pass down to
    // children, such as getRegion, recurse without end.
    for (const QZTrinket* up = this; up; up = groupOf(up))
        if (up == child)
            return false;
    children.add(new TrinketRecord{owned, child, layerOffset, index});
    sGroupOf[child] = this;
    // Layers are relative: a group at 10 with an offset of 3 puts the child at 13.
    child->setZ(getZ() + layerOffset);
    child->setTouchy(isTouchy());
    child->setVisible(isVisible());
    child->setMovable(isMovable());
    child->setStamped(isStamped());
    child->corral = corral;
    child->gridX = gridX;
    child->gridY = gridY;
    child->gridOriginX = gridOriginX;
    child->gridOriginY = gridOriginY;
    child->corralled = corralled;
    const Link dbl(this, &QZMultiTrinket::onChildDoubleClick);
    QZLinkReplace(child->doubleClickLink, &dbl);
    const Link down(this, &QZMultiTrinket::onChildMouseDown);
    QZLinkReplace(child->mouseDownLink, &down);
    // The drag link carries the child, since onChildDrag has to know which one was pulled; the
    // other mouse links need no argument.
    const Link drag(this, &QZMultiTrinket::onChildDrag, child);
    QZLinkReplace(child->mouseDragLink, &drag);
    const Link up(this, &QZMultiTrinket::onChildMouseUp);
    QZLinkReplace(child->mouseUpLink, &up);
    const Link off(this, &QZMultiTrinket::onChildFlyOff);
    QZLinkReplace(child->flyOffLink, &off);
    const Link on(this, &QZMultiTrinket::onChildFlyOn);
    QZLinkReplace(child->flyOnLink, &on);
    recomputeBounds();
    // A child destroyed while it belongs (a script's, or a group deleted by its handler)
    // leaves at once instead of staying behind as a dangling record.
    const Link died(this, &QZMultiTrinket::onChildDeath);
    registerDeathInterest(child, this, &died);
    child->pressCursor = pressCursor;
    child->hoverCursor = hoverCursor;
    // The pointer may already rest on the new child, so the hover is worked out again with the
    // cursors just copied.
    if (child->window)
        child->window->updateHover(QZEventGetLocation());
    return true;
}

// An index need not be unique; the first child in list order wins.
QZTrinket* QZMultiTrinket::getTrinket(std::int32_t index) const {
    for (const auto* e = children.getHead(); e; e = e->next)
        if (e->data->index == index)
            return e->data->trinket;
    return nullptr;
}

// The record must already be off the children list. The map entry and the death interest go before
// the delete, so the end of an owned child is not reported back to onChildDeath.
void QZMultiTrinket::releaseRecord(TrinketRecord* record) {
    QZTrinket* child = record->trinket;
    sGroupOf.erase(child);
    removeDeathInterest(child, this);
    if (record->owned) {
        delete child;
    } else {
        // A child that is not owned outlives its membership, and a link left on it would call into
        // a group it no longer belongs to or one that is gone. Links it had before addTrinket are
        // not put back.
        for (QZLink** link : {&child->doubleClickLink, &child->mouseDownLink, &child->mouseDragLink,
                              &child->mouseUpLink, &child->flyOffLink, &child->flyOnLink}) {
            QZLinkRetire(*link, nullptr);
        }
    }
    delete record;
}

void QZMultiTrinket::removeTrinket(QZTrinket* child) {
    TrinketRecord* r = recordOf(child);
    if (!r)
        return;
    children.remove(r);
    releaseRecord(r);
    recomputeBounds();
}

// Takes out every child with this index. The search begins at the head again after each removal,
// so no step is taken from an element that has been removed. The bounds are worked out once, at
// the end.
void QZMultiTrinket::removeTrinkets(std::int32_t index) {
    for (;;) {
        TrinketRecord* found = nullptr;
        for (const auto* e = children.getHead(); e && !found; e = e->next)
            if (e->data->index == index)
                found = e->data;
        if (!found)
            break;
        children.remove(found);
        releaseRecord(found);
    }
    recomputeBounds();
}

void QZMultiTrinket::removeAllTrinkets() {
    while (const auto* head = children.getHead()) {
        TrinketRecord* r = head->data;
        children.remove(r);
        releaseRecord(r);
    }
    recomputeBounds();
}

// The answer 0 can mean an offset of 0 or an index that no child has.
std::int32_t QZMultiTrinket::layerOffsetOf(std::int32_t index) const {
    for (const auto* e = children.getHead(); e; e = e->next)
        if (e->data->index == index)
            return e->data->layerOffset;
    return 0;
}

std::int32_t QZMultiTrinket::layerOffsetOfTrinket(QZTrinket* child) const {
    const TrinketRecord* r = recordOf(child);
    return r ? r->layerOffset : 0;
}

// Changes all children that share the index, and moves each to its new layer right away.
void QZMultiTrinket::setLayerOffset(std::int32_t index, std::int32_t offset) {
    for (const auto* e = children.getHead(); e; e = e->next) {
        if (e->data->index == index) {
            e->data->layerOffset = offset;
            e->data->trinket->setZ(getZ() + offset);
        }
    }
}

void QZMultiTrinket::setLayerOffsetOfTrinket(QZTrinket* child, std::int32_t offset) {
    if (TrinketRecord* r = recordOf(child)) {
        r->layerOffset = offset;
        child->setZ(getZ() + offset);
    }
}

void QZMultiTrinket::setPressCursor(QZCursor* cursor) {
    pressCursor = cursor;
    for (const auto* e = children.getHead(); e; e = e->next)
        e->data->trinket->pressCursor = cursor;
}

// The hover is worked out after each change, so a pointer at rest shows the new cursor without a
// mouse move.
void QZMultiTrinket::setHoverCursor(QZCursor* cursor) {
    hoverCursor = cursor;
    if (window)
        window->updateHover(QZEventGetLocation());
    for (const auto* e = children.getHead(); e; e = e->next) {
        e->data->trinket->hoverCursor = cursor;
        if (window)
            window->updateHover(QZEventGetLocation());
    }
}

// Children at (0, 0, 10, 10) and (20, 5, 30, 25), as left, top, right and bottom, give (0, 0, 30,
// 25). Empty rectangles are skipped, as their corners would stretch the union; with no other child
// the result is empty.
void QZMultiTrinket::recomputeBounds() {
    QZRect u = QZRect::emptyRect;
    for (const auto* e = children.getHead(); e; e = e->next) {
        const QZRect& r = *e->data->trinket->getBounds();
        if (!nonEmpty(r))
            continue;
        // The first usable rectangle is taken whole, because a minimum against the empty start
        // value would pull its corner in.
        if (u.isEmptyRect()) {
            u = r;
        } else {
            u.left = std::min(u.left, r.left);
            u.top = std::min(u.top, r.top);
            u.right = std::max(u.right, r.right);
            u.bottom = std::max(u.bottom, r.bottom);
        }
    }
    setBounds(u);
}

// Group operations ----------------------------------------------------------------------------

void QZMultiTrinket::setAttribute(std::int32_t code, std::int32_t a, std::int32_t b) {
    QZTrinket::setAttribute(code, a, b);
    for (const auto* e = children.getHead(); e; e = e->next) {
        // Every other code goes to the children unchanged, but a layer is shifted by each child's
        // own offset: the group set to 5 puts a child with offset 2 at 7. A group among the
        // children repeats this for its own.
        if (code == kQZAttributeZ)
            e->data->trinket->setAttribute(kQZAttributeZ, a + e->data->layerOffset, 0);
        else
            e->data->trinket->setAttribute(code, a, b);
    }
}

QZRegion QZMultiTrinket::getRegion() {
    // A region of its own per call: a group inside a group keeps every child.
    QZRegion all;
    for (const auto* e = children.getHead(); e; e = e->next)
        all.unite(e->data->trinket->getRegion());
    return all;
}

// The group's own bounds are not asked, so a point in a gap between two children is no hit, and
// hidden children do not count.
bool QZMultiTrinket::contains(const QZPoint& p) {
    for (const auto* e = children.getHead(); e; e = e->next)
        if (e->data->trinket->isVisible() && e->data->trinket->contains(p))
            return true;
    return false;
}

// An absolute place becomes a step from the present left edge: with left at 40, a wish for 100 is
// a step of 60. The corral may alter that step in offset, so the group need not arrive at x.
void QZMultiTrinket::setX(std::int32_t x) {
    std::int32_t dx = x - bounds.left, dy = 0;
    offset(dx, dy);
}

void QZMultiTrinket::setY(std::int32_t y) {
    std::int32_t dx = 0, dy = y - bounds.top;
    offset(dx, dy);
}

void QZMultiTrinket::setPosition(std::int32_t x, std::int32_t y) {
    std::int32_t dx = x - bounds.left, dy = y - bounds.top;
    offset(dx, dy);
}

void QZMultiTrinket::forEachChild(void (QZTrinket::*op)()) {
    for (const auto* e = children.getHead(); e; e = e->next)
        (e->data->trinket->*op)();
}

// setAttribute already reaches the group and its children; the second pass calls each child's own
// show, so overrides in trinket classes run too. The five methods below follow the same pattern.
void QZMultiTrinket::show() {
    setAttribute(kQZAttributeVisible, 1);
    forEachChild(&QZTrinket::show);
}
void QZMultiTrinket::hide() {
    setAttribute(kQZAttributeVisible, 0);
    forEachChild(&QZTrinket::hide);
}
void QZMultiTrinket::enableMoving() {
    setAttribute(kQZAttributeMovable, 1);
    forEachChild(&QZTrinket::enableMoving);
}
void QZMultiTrinket::disableMoving() {
    setAttribute(kQZAttributeMovable, 0);
    forEachChild(&QZTrinket::disableMoving);
}
void QZMultiTrinket::stamp() {
    setAttribute(kQZAttributeStamped, 1);
    forEachChild(&QZTrinket::stamp);
}
void QZMultiTrinket::unstamp() {
    setAttribute(kQZAttributeStamped, 0);
    forEachChild(&QZTrinket::unstamp);
}

void QZMultiTrinket::offset(std::int32_t& dx, std::int32_t& dy) {
    QZRect moved = bounds;
    // The corral is applied once to the step of the whole group, before a child moves, and the
    // caller gets the resulting step back through the references.
    constrainToCorral(dx, dy);
    for (const auto* e = children.getHead(); e; e = e->next) {
        // Each child gets its own copy, because its offset can write to its arguments and would
        // otherwise change the step of the children after it.
        std::int32_t cx = dx, cy = dy;
        e->data->trinket->offset(cx, cy);
    }
    if (!moved.isEmptyRect()) {
        moved.left += dx;
        moved.right += dx;
        moved.top += dy;
        moved.bottom += dy;
        setBounds(moved);
    }
}

// Child events --------------------------------------------------------------------------------

bool QZMultiTrinket::fireChildEvent(const char* name, std::uint32_t mask) {
    // The script handler may destroy this group. After fireEvent nothing but the guard is read,
    // and callers must not touch a member once the result is false.
    QZGuard guard(*this);
    if (!(flags & mask))
        fireEvent(name);
    return static_cast<bool>(guard);
}

void QZMultiTrinket::onChildMouseDown() {
    if (!isTouchy())
        return;
    if (!fireChildEvent("mouseDown", kQZTrinketNoMouseDown))
        return;
    // Drag steps are measured from here. The anchor is set after the handler, when the group is
    // known to exist still.
    anchor = QZEventGetLocation();
    QZTrinket::mouseDown();
}

void QZMultiTrinket::onChildMouseUp() {
    if (!isTouchy())
        return;
    if (fireChildEvent("mouseUp", kQZTrinketNoMouseUp))
        QZTrinket::mouseUp();
}

// Double clicks, like the two fly events below, are passed on without asking isTouchy; only press
// and release ask it.
void QZMultiTrinket::onChildDoubleClick() {
    if (fireChildEvent("dblClick", kQZTrinketNoDoubleClick))
        QZTrinket::doubleClick();
}

void QZMultiTrinket::onChildFlyOn() {
    if (fireChildEvent("flyOn", kQZTrinketNoFlyOn))
        QZTrinket::flyOn();
}

void QZMultiTrinket::onChildFlyOff() {
    if (fireChildEvent("flyOff", kQZTrinketNoFlyOff))
        QZTrinket::flyOff();
}

void QZMultiTrinket::onChildDrag(void* arg) {
    auto* child = static_cast<QZTrinket*>(arg);
    QZGuard guard(*this);
    if (isMovable() && recordOf(child)) {
        const QZPoint p = QZEventGetLocation();
        std::int32_t dx = p.x - anchor.x, dy = p.y - anchor.y;
        anchor = p;
        // The child has already followed the pointer by itself, and offset moves it along with the
        // others. With the anchor at 100 and the pointer at 107 it first goes back by 7, then the
        // whole group advances by 7; without the step back it would move twice.
        std::int32_t back_x = -dx, back_y = -dy;
        child->offset(back_x, back_y);
        offset(dx, dy);
    }
    // The drag is reported even when the group is not movable, as long as the group still exists.
    if (guard)
        mouseDrag();
}

void QZMultiTrinket::onChildDeath(void* child) {
    // The child is being destroyed (its links are gone already): only its record goes.
    auto* gone = static_cast<QZTrinket*>(child);
    TrinketRecord* r = recordOf(gone);
    if (!r)
        return;
    // The record leaves the list before recomputeBounds, which asks each listed child for its
    // rectangle and must not ask this one.
    children.remove(r);
    sGroupOf.erase(gone);
    delete r;
    recomputeBounds();
}

// Script interface ----------------------------------------------------------------------------

void QZMultiTrinket::registerInterface() {
    QZTrinket::registerInterface();
    // Width and height follow from the children's bounds, so a script can read them but a value
    // written to them is ignored.
    static const QZSDataRow<QZMultiTrinket> kData[] = {
        QZSRow<kQZSIgnoreValue, &QZMultiTrinket::getHeightText>{"height"},
        QZSNumberRow<&QZMultiTrinket::corralled, readIntClamped>{"isCorralled"},
        {"userData", &QZMultiTrinket::setUserDataText, &QZMultiTrinket::getUserDataText},
        QZSRow<kQZSIgnoreValue, &QZMultiTrinket::getWidthText>{"width"},
    };
    addDataProperties(kData);
    const Link add(this, &QZMultiTrinket::scriptAddTrinket);
    addMethod("addTrinket", &add);
    const Link remove(this, &QZMultiTrinket::scriptRemoveTrinkets);
    addMethod("removeTrinkets", &remove);
}

void QZMultiTrinket::scriptAddTrinket() {
    // The arguments come out in call order: name, layer offset, index. The name is copied so that
    // it survives the next calls of nextArg.
    const std::string name = nextArg();
    const std::int32_t layer = readIntClamped(nextArg());
    const std::int32_t index = readIntClamped(nextArg());
    // An object that is not a trinket gives null here and the call does nothing. The trinket is
    // added as not owned, so the group never deletes it.
    auto* t = dynamic_cast<QZTrinket*>(YHeap::instance().valueOf(name.c_str()));
    if (t)
        addTrinket(t, layer, index, 0);
}

void QZMultiTrinket::scriptRemoveTrinkets() {
    const char* arg = nextArg();
    // An argument removes the children with that index; an empty one removes them all.
    if (*arg) {
        removeTrinkets(readIntClamped(arg));
        return;
    }
    while (const auto* head = children.getHead())
        removeTrinket(head->data->trinket);
    recomputeBounds();
}

void QZMultiTrinket::getHeightText(void* b) {
    writeResult(b, bounds.bottom - bounds.top);
}
void QZMultiTrinket::getWidthText(void* b) {
    writeResult(b, bounds.right - bounds.left);
}
void QZMultiTrinket::getUserDataText(void* b) {
    writeResult(b, std::string_view(userData ? userData->c_str() : ""));
}
void QZMultiTrinket::setUserDataText(void* v) {
    // The copy is made before the old text is freed, so a value that points into the old text can
    // still be read. Null is stored as an empty text.
    auto* copy = new std::string(v ? static_cast<const char*>(v) : "");
    delete userData;
    userData = copy;
}
