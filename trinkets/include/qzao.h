// Trinkets, the visible scriptable objects of a scene, and the trinket window that keeps them
// in layer order, routes the mouse to them and redraws only what changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qzguard.h"
#include "qzlist.h"
#include "qzrect.h"
#include "qzregion.h"
#include "qzscrptb.h"
#include "qztbkgd.h"
#include "qzwindow.h"

class QZCursor;
class QZLink;
class QZMemCanvas;
class QZTask;
class QZTrinketWindow;
template <class T> class QZLinkToObj;

// Bits of QZTrinket::flags.
inline constexpr std::uint32_t kQZTrinketNoMouseDown = 0x001; // never hit, no mouse-down
inline constexpr std::uint32_t kQZTrinketNoMouseUp = 0x002;
inline constexpr std::uint32_t kQZTrinketNoDrag = 0x004;
inline constexpr std::uint32_t kQZTrinketNoDoubleClick = 0x008;
inline constexpr std::uint32_t kQZTrinketNoKey = 0x020;
inline constexpr std::uint32_t kQZTrinketNoFlyOn = 0x080;
inline constexpr std::uint32_t kQZTrinketNoFlyOff = 0x100;
inline constexpr std::uint32_t kQZTrinketFrozen = 0x200; // step is not called

// Layers: what scripts and setZ reach; the three above are the top layers.
inline constexpr std::int32_t kQZTrinketMaxZ = 32764;
inline constexpr std::int32_t kQZTrinketMinLiveZ = -32767;

// captureState values.
inline constexpr std::int32_t kQZTrinketPressed = 0;
inline constexpr std::int32_t kQZTrinketFree = 1;
inline constexpr std::int32_t kQZTrinketCaptured = 2;
inline constexpr std::int32_t kQZTrinketCapturedHover = 3;

// The codes of QZTrinket::setAttribute, the one setter behind setX to unstamp.
inline constexpr std::int32_t kQZAttributeX = 0;        // x := a
inline constexpr std::int32_t kQZAttributeY = 1;        // y := a
inline constexpr std::int32_t kQZAttributePosition = 2; // x := a, y := b
inline constexpr std::int32_t kQZAttributeZ = 3;
inline constexpr std::int32_t kQZAttributeVisible = 4;
inline constexpr std::int32_t kQZAttributeMovable = 5;
inline constexpr std::int32_t kQZAttributeStamped = 6;
inline constexpr std::int32_t kQZAttributeTouchy = 7;

// Redraw modes: how much of a trinket partly in the dirty area is drawn again.
inline constexpr std::int32_t kQZRedrawWhole = 0;
inline constexpr std::int32_t kQZRedrawBoundingRect = 1;
inline constexpr std::int32_t kQZRedrawRegion = 2;

class QZTrinket : public QZScriptableObject {
public:
    QZTrinket(QZTrinketWindow* window, std::int32_t redrawMode);
    // A copy in the same window; the script interface is copied separately.
    QZTrinket(const QZTrinket& other);
    QZTrinket& operator=(const QZTrinket&) = delete;

    ~QZTrinket() override;
    void getCreationArgs(std::string& args) override;
    void registerInterface() override;

    virtual std::int32_t getFrameRate() { return 1; }
    virtual std::int32_t reservedQuery() { return 0; }
    virtual void invalidate();
    virtual void invalidateRegion(QZRegion& region);
    virtual void showPressCursor();
    virtual void showHoverCursor();
    virtual void setAttribute(std::int32_t code, std::int32_t a, std::int32_t b = 0);
    // The trinket's area; the bounds rectangle here.
    virtual QZRegion getRegion();
    virtual bool contains(const QZPoint& p);
    virtual bool intersectsRect(const QZRect& r);
    virtual bool intersectsRegion(const QZRegion& region);
    virtual bool intersects(QZTrinket* other);
    virtual bool overlaps(QZTrinket* other) { return intersects(other); }
    virtual QZRect* getBounds() { return &bounds; }
    virtual void updateZOrder();
    virtual void setX(std::int32_t x) { setAttribute(kQZAttributeX, x); }
    virtual std::int32_t getX() { return bounds.left; }
    virtual void setY(std::int32_t y) { setAttribute(kQZAttributeY, y); }
    virtual std::int32_t getY() { return bounds.top; }
    virtual void setPosition(std::int32_t x, std::int32_t y) {
        setAttribute(kQZAttributePosition, x, y);
    }
    virtual void getPosition(std::int32_t& x, std::int32_t& y) {
        x = bounds.left;
        y = bounds.top;
    }
    virtual void setZ(std::int32_t newZ) { setAttribute(kQZAttributeZ, newZ); }
    virtual std::int32_t getZ() { return z; }
    virtual void bringToFront();
    virtual void sendToBack();
    virtual void setVisible(std::int32_t v) { setAttribute(kQZAttributeVisible, v); }
    virtual std::int32_t isVisible() { return visible; }
    virtual void setMovable(std::int32_t v) { setAttribute(kQZAttributeMovable, v); }
    virtual std::int32_t isMovable() { return movable; }
    virtual void setStamped(std::int32_t v) { setAttribute(kQZAttributeStamped, v); }
    virtual std::int32_t isStamped() { return stamped; }
    virtual void setTouchy(std::int32_t v) { setAttribute(kQZAttributeTouchy, v); }
    virtual std::int32_t isTouchy() { return touchy; }
    virtual void show() { setAttribute(kQZAttributeVisible, 1); }
    virtual void hide() { setAttribute(kQZAttributeVisible, 0); }
    virtual void enableMoving() { setAttribute(kQZAttributeMovable, 1); }
    virtual void disableMoving() { setAttribute(kQZAttributeMovable, 0); }
    virtual void stamp() { setAttribute(kQZAttributeStamped, 1); }
    virtual void unstamp() { setAttribute(kQZAttributeStamped, 0); }
    virtual void flyOn();
    virtual void flyOff();
    virtual void keyDown();
    virtual void mouseDown();
    virtual void mouseUp();
    virtual void mouseDrag();
    virtual void doubleClick();
    virtual void snapToGrid();
    virtual void offset(std::int32_t& dx, std::int32_t& dy);
    virtual void offsetBy(std::int32_t& dx, std::int32_t& dy) { offset(dx, dy); }
    virtual void setRedrawAll();
    virtual void setRedrawRegion(QZRegion& region);
    virtual void addRedrawRegion(QZRegion& region);
    virtual void updateHover();
    virtual void setBounds(const QZRect& r);
    virtual void setBoundsLTRB(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
    virtual void setUpdateRegion(QZRegion& region);
    virtual void addUpdateRegion(QZRegion& region);
    virtual void setUpdateState(std::int32_t state);
    virtual void constrainToCorral(std::int32_t& dx, std::int32_t& dy);
    virtual void showDefaultCursor();
    virtual void step() {}
    virtual void draw() = 0;
    virtual void redraw();

    // On: the trinket receives drag and release wherever the pointer goes (with hover
    // tracking: the hover state follows the pointer meanwhile); off: released.
    void setCapture(std::int32_t on, std::int32_t hoverTracking);
    // 0, 1 or 2: the layers 32765, 32766, 32767.
    void setTopLayer(std::int32_t layer);
    QZTrinketWindow* getWindow() const { return window; }
    QZRegion& getUpdateRegion(int buffer);

    std::int32_t redrawMode;
    std::int32_t updateState[2] = {0, 0};
    // The changed part per buffer. While updateWhole[b] is set it stands for the rectangle
    // updateWholeRect[b] without having been made: read it through getUpdateRegion.
    QZRegion updateRegion[2];
    std::int32_t updateWhole[2] = {0, 0};
    QZRect updateWholeRect[2];
    QZTrinketWindow* window; // borrowed
    std::int32_t captureState = kQZTrinketFree;
    std::uint32_t flags = 0;
    std::int32_t corralled = 1;
    QZRect snapArea;
    QZRect bounds;
    // Set by a class whose contains may answer true outside bounds; the window's hit test
    // passes over the others where their bounds miss the point.
    bool hitsBeyondBounds = false;
    std::int32_t z = 0;
    std::int32_t userValue = 0;
    std::int32_t tag = 0;
    QZRect corral;
    std::int32_t touchy = 1;
    std::int32_t gridX = 0;
    std::int32_t gridY = 0;
    std::int32_t gridOriginX = 0;
    std::int32_t gridOriginY = 0;
    // Where a drag held back by the corral would have put the trinket, per axis, while
    // hasOvershootX / hasOvershootY say that one is kept.
    std::int32_t overshootX = 0;
    std::int32_t overshootY = 0;
    std::int32_t hasOvershootX = 0;
    std::int32_t hasOvershootY = 0;
    std::int32_t visible;
    std::int32_t movable = 1;
    std::int32_t stamped = 0;
    // Owned; called with call() from the operations of the same names.
    QZLink* mouseDownLink = nullptr;
    QZLink* mouseUpLink = nullptr;
    QZLink* mouseDragLink = nullptr;
    QZLink* doubleClickLink = nullptr;
    QZLink* keyDownLink = nullptr;
    QZLink* focusLostLink = nullptr;
    QZLink* flyOnLink = nullptr;
    QZLink* flyOffLink = nullptr;
    QZCursor* hoverCursor; // borrowed
    QZCursor* pressCursor; // borrowed

    static inline std::int32_t defaultVisible = 1;
    static inline QZCursor* defaultCursor = nullptr;
    static inline QZCursor* defaultPressCursor = nullptr;
    static inline QZCursor* defaultHoverCursor = nullptr;
    static inline std::int32_t corralNormalization = 1;
    // The trinket under the pointer; null once it is gone.
    static inline QZWeak<QZTrinket> hoverTrinket;

protected:
    // Moves the bounds unless they are the empty rectangle.
    void moveBounds(std::int32_t dx, std::int32_t dy);
    // The background side of a stamp, for trinkets that leave their picture in the window's
    // background. Pushing saves what the bounds cover there, marks the trinket stamped,
    // invalidates it and answers the canvas to paint the picture into (null without one).
    // Popping puts the saved pixels back and marks it unstamped; stamps come off last in, first
    // out. Without a background neither does anything.
    QZMemCanvas* pushBackgroundStamp();
    void popBackgroundStamp();
    void setCanvasCursor(QZCursor* cursor);

private:
    // The script interface's methods.
    void scriptPlace();
    void scriptOffset();
};

// QZTInputRecord::kind: the mouse message the record tells of.
inline constexpr std::int32_t kQZTInputMouseDown = 1;
inline constexpr std::int32_t kQZTInputMouseUp = 2;
inline constexpr std::int32_t kQZTInputMouseMove = 3;
inline constexpr std::int32_t kQZTInputDoubleClick = 4;

// Where and how the mouse was at the last mouse message.
struct QZTInputRecord {
    std::int32_t kind = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class QZTrinketWindow : public QZWindow {
public:
    // The window owns the background (may be null). Page flipping is asked for with flip.
    QZTrinketWindow(const QZRect& rect, QZTBackground* background, std::int32_t kind,
                    std::int32_t flip);
    ~QZTrinketWindow() override;

    void keyDown() override;
    void doubleClick() override;
    void mouseDown() override;
    void mouseMove() override;
    void mouseUp() override;
    void update() override;

    virtual void captureToBackground();
    virtual void refresh();
    virtual void trinketMouseDown(const QZPoint& p);
    virtual void trinketMouseUp(const QZPoint& p);
    virtual void trinketMouseDrag(const QZPoint& p);
    virtual void trinketDoubleClick(const QZPoint& p);
    virtual void setBackground(QZTBackground* newBackground);
    virtual void invalidateAll();
    virtual void addFlushRegion(const QZRegion& region);
    virtual void stepTrinkets();
    virtual void redrawTrinkets();
    virtual void drawDirty();
    virtual void flush();
    virtual void updateHover(const QZPoint& p);

    // With blank set and an 8-bit screen, a change of the scene colours (entries 10-245)
    // first fills the screen black.
    void setPalette(const QZColor* colors, std::int32_t blank);
    void addPausedTime(std::int32_t ms);
    void setMinLiveZ(std::int32_t z);
    std::int32_t getMinLiveZ() const { return minLiveZ; }

    static QZTrinket* getFocus() { return focusTrinket; }
    static bool hasFocus(QZTrinket* t) { return t == focusTrinket; }
    void setFocus(QZTrinket* t);
    void unfocus(QZTrinket* t);

    void setTrinketFlags(std::uint32_t bits, const char* className);
    void clearTrinketFlags(std::uint32_t bits, const char* className);
    std::int32_t indexOf(QZTrinket* t) const;
    void clearCurrentRegions();

    // The hover state at the pointer's present position.
    void updateHoverAtPointer();
    // Unites the region into the dirty region (both buffers when flipping) and sets dirty.
    void addDirtyRegion(const QZRegion& region);
    void addDirtyRect(const QZRect& r);
    // Rectangles join the dirty and flush regions in batches; these bring the regions up to
    // date. Whoever reads dirtyRegion or flushRegion directly merges first.
    void mergeDirty();
    void mergeFlush();
    // The flush region of the current buffer together with the rectangles still to join it.
    bool flushMeets(const QZRect& r) const;
    void addFlushRect(const QZRect& r);

    QZTrinket* getTarget() const { return target.get(); }
    void setTarget(QZTrinket* t) { target = t; }
    QZMemCanvas* getBackBuffer() const { return backBuffer; }
    QZTBackground* getBackground() const { return background; }
    const QZList<QZTrinket>& getTrinkets() const { return trinkets; }
    std::int32_t getClock() const { return clock; }

    static std::int32_t compareZ(QZTrinket* existing, QZTrinket* item);

    std::int32_t flipMode = 0;
    std::int32_t currentBuffer = 0;
    std::int32_t debugDelay = 0;
    std::int32_t dirty = 1;
    std::int32_t drawBackground = 1;
    QZList<QZTrinket> trinkets;
    std::int32_t minLiveZ = kQZTrinketMinLiveZ;
    QZLinkToObj<QZTrinketWindow>* pauseLink = nullptr;
    std::int32_t clock = 0;
    std::int32_t pausedTime = 0;
    QZTask* updateTask = nullptr;
    std::int32_t showing = 1;
    QZRegion flushRegion[2];
    QZRegion dirtyRegion[2];
    QZTBackground* background = nullptr;
    QZMemCanvas* backBuffer = nullptr;
    std::int32_t lowestZ = 0;
    std::int32_t highestZ = 0;
    // The trinket that receives the mouse; null once it is gone.
    QZWeak<QZTrinket> target;
    QZLink* cursorMoveLink = nullptr; // owned; callWith(&inputRecord) on every move
    std::uint32_t defaultTrinketFlags = 0;
    // While 0 the window and its trinkets leave the canvas's cursor alone.
    std::int32_t managesCursors = 1;
    // Set while the window is being destroyed: no hover event is raised meanwhile.
    std::int32_t destroying = 0;
    // A hover update put off to the next update (a trinket under the pointer went away).
    std::int32_t hoverPending = 0;
    // A working region of the redraw, kept so that it needs no new handle.
    QZRegion scratch;
    // Rectangles waiting to join the dirty and the flush region of the current buffer.
    std::vector<QZRect> pendingDirty;
    std::vector<QZRect> pendingFlush;

    static inline QZTrinketWindow* firstWindow = nullptr;
    static inline QZTrinket* focusTrinket = nullptr;
    static inline QZTInputRecord inputRecord;
    static inline QZPoint lastMousePoint;
    static inline std::int32_t frameCount = 0;
    static inline std::uint32_t frameStart = 0;
    static inline bool frameCounting = false;

private:
    void pauseListener(void* ms);
    void setOrClearFlags(std::uint32_t bits, const char* className, bool set);
    // The topmost trinket that the mouse may hit at the point, or null.
    QZTrinket* topCandidate(const QZPoint& p) const;
    bool isHitCandidate(QZTrinket* t, const QZPoint& p) const;
    void hitTest(const QZPoint& p);
    bool inBackBuffer(const QZPoint& p) const;
    // Outlines a region on the window canvas in the colour and waits the delay when asked.
    void outline(const QZRegion& region, const QZColor& colour, bool wait);
    void delay();
    // Unites the rectangles into the region and empties the list.
    void uniteRects(QZRegion& into, std::vector<QZRect>& rects);
    // The union of the rectangles last united, kept for the next list that is the same.
    QZRegion united;
    std::vector<QZRect> unitedRects;

    friend class QZTrinket;
};
