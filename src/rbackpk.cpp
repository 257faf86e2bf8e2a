/*
 * Shows the collected items in cells and keeps World Memory informed of what scripts change. The
 * items and the close hot spot are not added to the group as trinkets, so placing, moving and
 * deleting them is done by hand here. addObject ties the slot number into the item's mouse-up
 * link; a release comes back through droppedLink to objectDropped, which reports a drop outside
 * and returns the item to its cell. Filling from World Memory in the constructor calls addObject
 * directly, so nothing is reported back to it.
 */
#include "rbackpk.h"

#include "action.h"
#include "places.h"
#include "qzanim.h"
#include "qzapp.h"
#include "qzlink.h"
#include "ranim.h"
#include "rhotspot.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

QZSR sRBackPackClass("RBackPack", RBackPack::create);

using Link = QZLinkToObj<RBackPack>;

constexpr std::int16_t kPicture = 20;
constexpr std::int16_t kCloseCursor = 26;
constexpr std::int16_t kItemHoverCursor = 28;
constexpr std::int16_t kItemPressCursor = 29;
constexpr std::int32_t kCellW = 36, kCellH = 28;

// A World Memory port, as scripts make one.
std::unique_ptr<QZScriptableObject> worldPort() {
    return std::unique_ptr<QZScriptableObject>(
        QZScriptableObject::create("RWorldPort", QZScriptableObject::argsEnd));
}

void refuse(const std::string& text) {
    actionWarning(text);
}

} // namespace

RBackPack::RBackPack(std::int32_t x, std::int32_t y, std::int32_t layer, QZTrinketWindow* w)
    : QZMultiTrinket(w, 2), originX(x), originY(y) {
    // The layer has to be set before the slots are filled, because addObject puts items at getZ()
    // + 1.
    setZ(layer);
    corralled = 1;
    if (QZAnimation::sourceURL && w)
        if (QZIStream* stream = QZAnimation::sourceURL(kPicture)) {
            auto* picture = new QZAnimation(stream, x, y, w);
            picture->play();
            addTrinket(picture, 0, 1, 1);
        }
    if (auto port = worldPort()) {
        for (std::int32_t s = 0; s < kSlots; ++s) {
            // Each pass hands the property one argument, the slot number; clearing first drops the
            // one from the pass before.
            clearArgs();
            pushArg(std::to_string(s).c_str());
            const char* value = port->getProperty("backpackItemPresent");
            // A null value and 0 both stand for an empty slot.
            const std::int32_t item = value ? readIntClamped(value) : 0;
            if (item != 0)
                addObject(item, s);
        }
    }
    droppedObjectIndex = -1;
    // Two layers up, the hot spot lies above the items, which are one layer up.
    closeHotSpot = new RHotSpot(x + 80, y + 18, x + 100, y + 48, layer + 2, w);
    const Link closing(this, &RBackPack::close);
    // closing is a local, so the hot spot is given a heap copy.
    closeHotSpot->mouseDownLink = closing.clone();
    closeHotSpot->setAOCursor(kCloseCursor);
}

RBackPack::~RBackPack() {
    // Deleting the group wouldn't reach the items, so they go here. After close the hot spot is
    // already null, and deleting null does nothing.
    for (std::int32_t s = 0; s < kSlots; ++s)
        deleteItem(s);
    delete closeHotSpot;
    closeHotSpot = nullptr;
}

QZScriptableObject* RBackPack::create() {
    const std::int32_t x = readIntClamped(nextArg());
    const std::int32_t y = readIntClamped(nextArg());
    const std::int32_t layer = readIntClamped(nextArg());
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    return w ? new RBackPack(x, y, layer, w) : nullptr;
}

// Null stands both for an index out of range, such as the initial -1, and for an empty slot.
const BackpackItem* RBackPack::slotAt(std::int32_t slot) const {
    return slot >= 0 && slot < kSlots ? slots[slot] : nullptr;
}

void RBackPack::deleteItem(std::int32_t slot) {
    BackpackItem* item = slots[slot];
    if (!item)
        return;
    // The slot is emptied before the animation is destroyed, so code run by that destruction can't
    // find a half-deleted item.
    slots[slot] = nullptr;
    delete item->animation;
    delete item;
}

// The position is worked out afresh from the origin, which is how a dragged item gets back to its
// cell.
void RBackPack::placeItem(const BackpackItem& item) {
    item.animation->setPosition(originX + item.xOffset, originY + item.yOffset);
}

void RBackPack::addObject(std::int32_t item, std::int32_t slot) {
    if (item < 0 || item > 28) {
        refuse(actionText("RBackPack: invalid object: %d", item));
        return;
    }
    // The item is looked up before a slot is sought, so an item without an animation is refused
    // even by a full backpack.
    const std::int16_t id = backpackItemResourceId(item);
    if (id == -1) {
        refuse(actionText("RBackPack: object %d animation not found.", item));
        return;
    }
    if (slot == -1) {
        // The second condition ends the search at the first free slot; slot still being -1
        // afterwards means that all are taken.
        for (std::int32_t s = 0; s < kSlots && slot == -1; ++s)
            if (!slots[s])
                slot = s;
        if (slot == -1) {
            refuse("RBackPack: Backpack is full.");
            return;
        }
    } else if (slot < 0 || slot >= kSlots) {
        refuse(actionText("RBackPack: Invalid slot index: %d", slot));
        return;
    } else if (slots[slot]) {
        refuse(actionText("RBackPack: Slot %d is taken.", slot));
        return;
    }
    // Without a source hook, a window or a stream the call ends with no message and the slot stays
    // free.
    QZIStream* stream = QZAnimation::sourceURL && window ? QZAnimation::sourceURL(id) : nullptr;
    if (!stream)
        return;
    auto* animation = new RAnimation(stream, kQZEmbeddedCoordinate, kQZEmbeddedCoordinate, window);
    const QZRect& b = *animation->getBounds();
    const std::int32_t w = b.right - b.left;
    const std::int32_t h = b.bottom - b.top;
    // The item is centred in its cell; the remainder gives the column and the quotient the row. A
    // 20 by 20 animation in slot 5 gets x = 8 + 36 + 16 = 60 and y = 4 + 28 + 74 = 106.
    auto* record = new BackpackItem{animation, item, (kCellW - w) / 2 + (slot % 4) * kCellW + 16,
                                    (kCellH - h) / 2 + (slot / 4) * kCellH + 74};
    slots[slot] = record;
    placeItem(*record);
    animation->setZ(getZ() + 1);
    if (cursorURL) {
        animation->pressCursor = cursorURL(kItemPressCursor);
        animation->hoverCursor = cursorURL(kItemHoverCursor);
        window->updateHover(QZEventGetLocation());
    }
    // The slot number travels as the link's pointer argument and is never followed as a pointer.
    // This holds because an item stays in one slot until it is deleted.
    const Link dropped(this, &RBackPack::droppedLink,
                       reinterpret_cast<void*>(static_cast<std::intptr_t>(slot)));
    QZLinkReplace(animation->mouseUpLink, &dropped);
}

void RBackPack::scriptAddObject() {
    // Kept as a string because it is used twice: parsed for the backpack and passed on as written.
    const std::string text = nextArg();
    addObject(readIntClamped(text.c_str()), -1);
    // World Memory hears of it whatever the backpack made of it.
    if (auto port = worldPort())
        port->invokeMethod("backpackAddObject", text.c_str(), argsEnd);
}

void RBackPack::scriptRemoveObject() {
    // Unlike an addition, a refused removal returns early and World Memory doesn't hear of it.
    const std::int32_t slot = readIntClamped(nextArg());
    if (slot < 0 || slot >= kSlots) {
        refuse(actionText("RBackPack: Invalid slot index: %d", slot));
        return;
    }
    if (!slots[slot]) {
        refuse(actionText("RBackPack: No object in slot %d", slot));
        return;
    }
    deleteItem(slot);
    if (auto port = worldPort())
        port->invokeMethod("backpackRemoveObject", std::to_string(slot).c_str(), argsEnd);
}

void RBackPack::droppedLink(void* slot) {
    objectDropped(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(slot)));
}

void RBackPack::objectDropped(std::int32_t slot) {
    if (slot < 0 || slot >= kSlots)
        return;
    // Recorded even when the item is let go over the backpack; the position and size below change
    // only for a drop outside.
    droppedObjectIndex = slot;
    BackpackItem* item = slots[slot];
    if (!item)
        return;
    if (!item->animation->intersectsRegion(getRegion())) {
        // Saved before the event, so that the handler can read where the item was dropped;
        // afterwards it goes back to its cell.
        const QZRect& b = *item->animation->getBounds();
        droppedObjectX = b.left;
        droppedObjectY = b.top;
        droppedObjectW = b.right - b.left;
        droppedObjectH = b.bottom - b.top;
        const QZGuard alive(*this);
        fireEvent("objectDropped");
        if (!alive)
            return;
    }
    // The handler may have emptied the slot.
    if (slots[slot])
        placeItem(*slots[slot]);
}

void RBackPack::close() {
    enableItems(0);
    RHotSpot* hotSpot = closeHotSpot;
    // Cleared before the deletion, so that offset and the destructor can't reach a deleted hot
    // spot.
    closeHotSpot = nullptr;
    delete hotSpot;
    // Fired last: a handler may destroy the backpack, and no member is used after it.
    fireEvent("closed");
}

void RBackPack::enableItems(std::int32_t flag) {
    for (BackpackItem* item : slots)
        if (item)
            item->animation->setTouchy(flag);
}

void RBackPack::offset(std::int32_t& dx, std::int32_t& dy) {
    // The group may be held by its corral: the items and the hot spot follow what it moved.
    QZMultiTrinket::offset(dx, dy);
    if (dx == 0 && dy == 0)
        return;
    // The origin moves first because placeItem computes from it. The items are placed anew from
    // their offsets, while the hot spot is shifted by the distance.
    originX += dx;
    originY += dy;
    for (BackpackItem* item : slots)
        if (item)
            placeItem(*item);
    if (closeHotSpot)
        closeHotSpot->setPosition(closeHotSpot->getX() + dx, closeHotSpot->getY() + dy);
}

// Script interface ----------------------------------------------------------------------------

void RBackPack::registerInterface() {
    QZMultiTrinket::registerInterface();
    // All six rows ignore writes, so scripts can only read the details of the last drop.
    static const QZSDataRow<RBackPack> kData[] = {
        QZSRow<kQZSIgnoreValue, &RBackPack::droppedObjectH>{"droppedObjectH"},
        QZSRow<kQZSIgnoreValue, &RBackPack::getDroppedID>{"droppedObjectID"},
        QZSRow<kQZSIgnoreValue, &RBackPack::droppedObjectIndex>{"droppedObjectIndex"},
        QZSRow<kQZSIgnoreValue, &RBackPack::droppedObjectW>{"droppedObjectW"},
        QZSRow<kQZSIgnoreValue, &RBackPack::droppedObjectX>{"droppedObjectX"},
        QZSRow<kQZSIgnoreValue, &RBackPack::droppedObjectY>{"droppedObjectY"},
    };
    addDataProperties(kData);
    const Link add(this, &RBackPack::scriptAddObject);
    addMethod("addObject", &add);
    const Link remove(this, &RBackPack::scriptRemoveObject);
    addMethod("removeObject", &remove);
    addEvent("closed");
    addEvent("objectDropped");
}

void RBackPack::getDroppedID(void* b) {
    // No item dropped, or its slot emptied since: no item number.
    if (const BackpackItem* item = slotAt(droppedObjectIndex))
        writeResult(b, item->item);
    else
        writeResult(b, std::string_view());
}
