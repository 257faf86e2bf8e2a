// The trinket window's background: what lies under the trinkets, and the stack of stamps that
// saves the background under an area before something is painted into it.
#pragma once

#include <cstdint>

#include "qzcanvas.h"
#include "qzlist.h"
#include "qzrect.h"
#include "qzregion.h"

class QZLink;
class QZRes;
class QZIStream;

// Bits of QZTBackground::flags: each stops one of the mouse links.
inline constexpr std::uint32_t kQZTBackgroundNoMouseDown = 0x1;
inline constexpr std::uint32_t kQZTBackgroundNoMouseUp = 0x2;
inline constexpr std::uint32_t kQZTBackgroundNoDrag = 0x4;
inline constexpr std::uint32_t kQZTBackgroundNoDoubleClick = 0x8;

// The plain background fills the dirty area white.
class QZTBackground {
public:
    QZTBackground() = default;
    QZTBackground(const QZTBackground&) = delete;
    QZTBackground& operator=(const QZTBackground&) = delete;

    virtual ~QZTBackground();
    virtual void setImageRes(QZRes* res);
    virtual void setImageStream(QZIStream* stream);
    virtual QZMemCanvas* getCanvas();
    virtual void pushStamp(const QZRect& r);
    virtual void popStamp();
    // Draws what lies in the region on the destination; answers non-zero when it also changed
    // the area it reports in changed.
    virtual std::int32_t draw(QZCanvas* dest, const QZRegion* region, QZRect& changed);
    virtual void setPalette(const QZColor* colors);

    // Owned; called with callWith(&point) for a mouse event that hits no trinket.
    QZLink* mouseDownLink = nullptr;
    QZLink* mouseUpLink = nullptr;
    QZLink* dragLink = nullptr;
    QZLink* doubleClickLink = nullptr;
    std::uint32_t flags = 0;
    // Set while the screen is blanked: the window then leaves the background undrawn.
    std::int32_t hidden = 0;
};

// One saved area of a background canvas.
class StampCanvas {
public:
    // Saves r of the source; an r without area saves nothing and restores nothing.
    StampCanvas(const QZRect& r, QZCanvas* source);
    StampCanvas(const StampCanvas&) = delete;
    StampCanvas& operator=(const StampCanvas&) = delete;
    ~StampCanvas();

    void restore(QZCanvas* dest);

    std::int32_t x = 0;
    std::int32_t y = 0;
    QZMemCanvas* canvas = nullptr; // owned; null when nothing was saved
};

// A full-window image behind the trinkets; the dirty area is copied back from it.
class AOBackground : public QZTBackground {
public:
    // The image canvas of width x height at the given depth, white until an image is set.
    AOBackground(std::int32_t width, std::int32_t height, std::int32_t depth);
    ~AOBackground() override;

    // Both draw the first frame of the animation image that they hold; set by the animation
    // layer (see setImageDrawer). Without a drawer they only release what they are given.
    void setImageRes(QZRes* res) override;
    void setImageStream(QZIStream* stream) override;
    QZMemCanvas* getCanvas() override { return canvas; }
    void pushStamp(const QZRect& r) override;
    void popStamp() override;
    std::int32_t draw(QZCanvas* dest, const QZRegion* region, QZRect& changed) override;
    void setPalette(const QZColor* colors) override;

    // Replaces the image with a copy of the source canvas, drawn at the top-left corner.
    void setImageCanvas(QZCanvas* source);

    // Draws the first frame of an animation image held in bytes at the top-left corner of
    // the canvas. The animation layer installs it; null draws nothing.
    using ImageDrawer = void (*)(const void* bytes, std::int32_t size, QZMemCanvas* canvas);
    static void setImageDrawer(ImageDrawer drawer) { imageDrawer = drawer; }
    static ImageDrawer getImageDrawer() { return imageDrawer; }

    std::int32_t stampCount() const { return stamps.getCount(); }

    QZMemCanvas* canvas = nullptr; // owned
    QZList<StampCanvas> stamps;    // owned, latest first

private:
    static inline ImageDrawer imageDrawer = nullptr;
};
