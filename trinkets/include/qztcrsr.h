// Cursor trinkets: a mouse pointer drawn by the trinket window, in its topmost layer, that
// follows the mouse with its hot spot under the pointer and gives way to the system arrow
// outside its corral. QZAnimCursor's picture is an animation.
#pragma once

#include <cstdint>

#include "qzanim.h"
#include "qzcursor.h"

class QZTCursor : public QZTrinket, public QZCursor {
public:
    explicit QZTCursor(QZTrinketWindow* window);
    ~QZTCursor() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void draw() override = 0;

    // QZCursor
    void install(QZWndCanvas* canvas) override;
    void uninstall() override;
    void activate() override;
    void deactivate() override;
    void hideCursor() override;
    void showCursor() override;

    virtual void moveTo(const QZPoint& p, std::int32_t force);
    // The trinket window's cursor-move link: the argument is its QZTInputRecord.
    virtual void cursorMoved(void* record);

    // Moves the picture up and left by the new hot spot.
    void setHotSpot(const QZPoint& p);
    const QZPoint& getHotSpot() const { return hotSpot; }
    void showTrinketCursor(std::int32_t show);
    bool isInCorral(const QZPoint& p);

protected:
    // Stops being the current cursor (uninstalling while the derived parts still exist).
    void leaveCurrent();

    QZPoint hotSpot;
};

class QZAnimCursor : public QZTCursor {
public:
    // Resource |id| of type "ASEQ" from the library "cursors.rsc".
    QZAnimCursor(std::int32_t id, QZTrinketWindow* window);
    QZAnimCursor(QZIStream* stream, QZTrinketWindow* window);
    ~QZAnimCursor() override;

    void attachAnimation(QZIStream* stream);

    void invalidate() override;
    void invalidateRegion(QZRegion& region) override;
    QZRect* getBounds() override;
    std::int32_t getX() override;
    std::int32_t getY() override;
    void setPosition(std::int32_t x, std::int32_t y) override;
    void setVisible(std::int32_t v) override;
    std::int32_t isVisible() override;
    void offset(std::int32_t& dx, std::int32_t& dy) override;
    void setRedrawAll() override;
    void setBounds(const QZRect& r) override;
    void setBoundsLTRB(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) override;
    void draw() override {} // the animation draws itself
    virtual void setCorralled(std::int32_t v);
    virtual std::int32_t isCorralled();

    QZAnimation* getAnimation() const { return animation; }
    // The window deleted the picture with its other trinkets: the cursor is left without
    // picture or window.
    void pictureGone();

    // Set and read by the cursor's maker (a resource number, sign-extended); the framework
    // cursor's own id is left alone.
    std::int32_t id = 0;

private:
    QZAnimation* animation = nullptr; // owned
};
