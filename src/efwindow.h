// The game's main window: a 640 x 480 trinket window with a background picture and a palette
// loaded by resource number, a black screen that hides a scene while the next one is built,
// double clicks that can count as presses, and two timed transitions (an iris and a wipe).
#pragma once

#include <cstdint>
#include <memory>

#include "qzao.h"
#include "qzcolor.h"
#include "qzrect.h"

class QZIStream;
class QZLink;
class QZTask;

class EffectsWindow : public QZTrinketWindow {
public:
    using StreamHook = QZIStream* (*)(std::int16_t id);
    using PaletteFilter = void (*)(QZColor* palette, std::int32_t flag);

    explicit EffectsWindow(const QZRect& rect);
    ~EffectsWindow() override;
    EffectsWindow(const EffectsWindow&) = delete;
    EffectsWindow& operator=(const EffectsWindow&) = delete;

    void doubleClick() override;
    void update() override;

    using QZTrinketWindow::setBackground;
    using QZTrinketWindow::setPalette;
    // The first frame of animation backgroundId becomes the background, then palette
    // paletteId is loaded; 0 when either is missing (a missing background changes nothing).
    std::int32_t setBackground(std::int16_t backgroundId, std::int16_t paletteId);
    // The same, handing the background object a clone of the link as its mouse-down link.
    std::int32_t setBackground(std::int16_t backgroundId, std::int16_t paletteId,
                               const QZLink* link);
    void removeBackgroundLink();
    // Reads palette paletteId through the filter onto the window; 0 when it cannot be opened.
    std::int32_t setPalette(std::int16_t paletteId);

    // The screen turns black and stays so (updates draw but copy nothing) until shown again.
    void blankScreen();
    // The whole scene is drawn and shown now (inside an update: by that update).
    void showScreen();
    // Marks the screen shown without a forced redraw and drops pending input.
    void markScreenShown();
    bool isScreenShown() const { return showing != 0; }

    void setDoubleClicksDisabled(std::int32_t flag) { doubleClicksDisabled = flag; }
    std::int32_t getDoubleClicksDisabled() const { return doubleClicksDisabled; }

    static void setBackgroundURL(StreamHook hook) { backgroundHook = hook; }
    static void setPaletteURL(StreamHook hook) { paletteHook = hook; }
    static void setPaletteFilter(PaletteFilter filter) { paletteFilter = filter; }
    static StreamHook getBackgroundURL() { return backgroundHook; }
    static StreamHook getPaletteURL() { return paletteHook; }
    static PaletteFilter getPaletteFilter() { return paletteFilter; }

    // Reads an "RRGB" palette (256 records of three 16-bit little-endian channels) into
    // palette and deletes the stream; false when it holds fewer than 1536 bytes.
    static bool readPalette(QZIStream* stream, QZColor* palette);

    // The iris closes or opens to a circle of endRadius around endCentre (400: the canvas
    // centre, -1: the start radius) over duration ticks; finish is cloned and called at the end.
    void startIris(std::int32_t duration, const QZPoint& endCentre, std::int32_t endRadius,
                   const QZLink* finish);
    // A vertical edge moves across the window: direction 0 from the right, 1 from the left;
    // closing blacks the screen out, otherwise it uncovers it.
    void startWipe(std::int32_t direction, std::int32_t duration, std::int32_t closing,
                   const QZLink* finish);
    // Ends a running transition without calling its finish link.
    void stopTransition();
    std::int32_t getTransitionKind() const { return transitionKind; }

private:
    // Keeps finish, then steps kind (1 iris, 2 wipe) on every task pass from now.
    void beginTransition(std::int32_t kind, const QZLink* finish);
    void stepTransition();
    void stepIris(std::int32_t elapsed);
    void stepWipe(std::int32_t elapsed);
    void endTransition();
    QZRect clipBox(bool& narrow);

    std::int32_t doubleClicksDisabled = 0;
    std::int32_t inUpdate = 0;
    std::int32_t transitionKind = 0; // 0 none, 1 iris, 2 wipe
    std::int32_t irisStartRadius = 0;
    std::int32_t irisEndRadius = 0;
    std::int32_t duration = 0;
    std::int64_t rateX = 0; // 16.16 pixels per tick
    std::int64_t rateY = 0;
    std::int64_t radiusRate = 0;
    std::uint32_t startTick = 0;
    std::unique_ptr<QZLink> finishLink;
    QZPoint startCentre;
    QZPoint endCentre;
    std::unique_ptr<QZTask> transitionTask;
    std::unique_ptr<QZTask> retiredTask; // ended inside its own step; freed by the next update
    std::int32_t closing = 0;
    std::int32_t wipeDirection = 0;
    std::int32_t wipeWidth = 0;

    static inline StreamHook backgroundHook = nullptr;
    static inline StreamHook paletteHook = nullptr;
    static inline PaletteFilter paletteFilter = nullptr;
};
