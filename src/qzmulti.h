// The multi-trinket: a trinket made of other trinkets of the same window. It draws nothing;
// it keeps its children in a band of layers from its own, moves, shows, hides, stamps and
// re-layers them together, takes the union of their bounds as its own, and turns each
// child's mouse events into its own.
#pragma once

#include <cstdint>
#include <string>

#include "qzao.h"
#include "qzhook.h"
#include "qzlist.h"

class QZCursor;
class QZLink;

struct TrinketRecord {
    std::int32_t owned;
    QZTrinket* trinket;
    std::int32_t layerOffset;
    std::int32_t index;
};

class QZMultiTrinket : public QZTrinket {
public:
    QZMultiTrinket(QZTrinketWindow* window, std::int32_t updateMode);
    ~QZMultiTrinket() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;
    void setAttribute(std::int32_t code, std::int32_t a, std::int32_t b = 0) override;
    QZRegion getRegion() override;
    bool contains(const QZPoint& p) override;
    void setX(std::int32_t x) override;
    std::int32_t getX() override { return bounds.left; }
    void setY(std::int32_t y) override;
    std::int32_t getY() override { return bounds.top; }
    void setPosition(std::int32_t x, std::int32_t y) override;
    void getPosition(std::int32_t& x, std::int32_t& y) override {
        x = bounds.left;
        y = bounds.top;
    }
    void show() override;
    void hide() override;
    void enableMoving() override;
    void disableMoving() override;
    void stamp() override;
    void unstamp() override;
    void offset(std::int32_t& dx, std::int32_t& dy) override;
    void step() override {}
    void draw() override {}

    // Refused (false) for a trinket already in a group, for the group itself and for a
    // group that holds this one, however deep.
    bool addTrinket(QZTrinket* child, std::int32_t layerOffset, std::int32_t index,
                    std::int32_t owned);
    QZTrinket* getTrinket(std::int32_t index) const;
    // Nothing for a trinket that is not a child.
    void removeTrinket(QZTrinket* child);
    void removeTrinkets(std::int32_t index);
    void removeAllTrinkets();
    std::int32_t layerOffsetOf(std::int32_t index) const;
    std::int32_t layerOffsetOfTrinket(QZTrinket* child) const;
    void setLayerOffset(std::int32_t index, std::int32_t offset);
    void setLayerOffsetOfTrinket(QZTrinket* child, std::int32_t offset);
    void setPressCursor(QZCursor* cursor);
    void setHoverCursor(QZCursor* cursor);
    void recomputeBounds();
    const QZList<TrinketRecord>& getChildren() const { return children; }
    // The group that holds the trinket, or null.
    static QZMultiTrinket* groupOf(const QZTrinket* trinket);

    static void setDeleteHook(const QZLink* hook) { deleteHook.set(hook); }
    static QZLink* getDeleteHook() { return deleteHook.get(); }
    static QZScriptableObject* create();

private:
    // Told with every object of the class destroyed.
    static inline QZClassHook<QZLink> deleteHook;
    TrinketRecord* recordOf(const QZTrinket* child) const;
    void releaseRecord(TrinketRecord* record);
    void forEachChild(void (QZTrinket::*op)());

    void onChildMouseDown();
    void onChildMouseUp();
    void onChildDoubleClick();
    void onChildFlyOn();
    void onChildFlyOff();
    void onChildDrag(void* child);
    void onChildDeath(void* child);
    // Fires the event unless masked; false when the group was destroyed meanwhile.
    bool fireChildEvent(const char* name, std::uint32_t mask);

    void scriptAddTrinket();
    void scriptRemoveTrinkets();
    void getHeightText(void* b);
    void getWidthText(void* b);
    void getUserDataText(void* b);
    void setUserDataText(void* v);

    std::string* userData = nullptr; // owned; null until first set
    QZList<TrinketRecord> children;
    QZPoint anchor{0, 0};
};
