// The backpack: the player's inventory on screen, a picture with twelve cells (four columns,
// three rows), each holding one collected item as a small animation that the player can drag
// out. It fills itself from the current player's backpack, tells World Memory when a script
// adds or removes an item, reports an item dropped outside it, and closes through a hot spot.
#pragma once

#include <cstdint>

#include "qzhook.h"
#include "qzmulti.h"

class QZCursor;
class RAnimation;
class RHotSpot;

struct BackpackItem {
    RAnimation* animation; // owned
    std::int32_t item;     // 1..28
    std::int32_t xOffset;  // from the backpack's position
    std::int32_t yOffset;
};

class RBackPack : public QZMultiTrinket {
public:
    static constexpr std::int32_t kSlots = 12;

    RBackPack(std::int32_t x, std::int32_t y, std::int32_t layer, QZTrinketWindow* window);
    ~RBackPack() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;
    void offset(std::int32_t& dx, std::int32_t& dy) override;

    // Slot -1 takes the first free one. A refusal is shown and changes nothing.
    void addObject(std::int32_t item, std::int32_t slot);
    void scriptAddObject();
    void scriptRemoveObject();
    // The mouse-up link of the item in that slot.
    void objectDropped(std::int32_t slot);
    // The mouse-down link of the close hot spot.
    void close();
    void enableItems(std::int32_t flag);

    const BackpackItem* slotAt(std::int32_t slot) const;
    RHotSpot* getCloseHotSpot() const { return closeHotSpot; }
    std::int32_t getDroppedObjectIndex() const { return droppedObjectIndex; }

    using CursorURL = QZCursor* (*)(std::int16_t id);
    static void setCursorURL(CursorURL url) { cursorURL.set(url); }
    static CursorURL getCursorURL() { return cursorURL.get(); }
    static QZScriptableObject* create();

private:
    void placeItem(const BackpackItem& item);
    void deleteItem(std::int32_t slot);
    void droppedLink(void* slot);
    void getDroppedID(void* b);

    std::int32_t droppedObjectIndex = -1;
    std::int32_t droppedObjectX = 0, droppedObjectY = 0;
    std::int32_t droppedObjectW = 0, droppedObjectH = 0;
    BackpackItem* slots[kSlots] = {};
    RHotSpot* closeHotSpot = nullptr;
    // The backpack's position: its cells and hot spot lie relative to it.
    std::int32_t originX, originY;

    static inline QZClassHook<CursorURL> cursorURL;
};
