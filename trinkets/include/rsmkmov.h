// The movie trinket: a Smacker movie played straight into the window's back buffer (on
// screen, with a frame task of its own in place of the window's update) or into a canvas of
// its own that the window redraws like any other trinket (off screen, "collecting").
#pragma once

#include <cstdint>
#include <string>

#include "qzao.h"
#include "qzcolor.h"
#include "qzlist.h"
#include "win/smack.h"

class QZLink;
class QZMemCanvas;
class QZTask;

// One signalled frame, 0-based.
struct FrameNumber {
    std::int32_t frame;
};

class RSmackerMovie : public QZTrinket {
public:
    // finishLink may be null; it is cloned. extraBuffer −1 lets the decoder choose.
    RSmackerMovie(const char* fileName, std::int32_t x, std::int32_t y, const QZLink* finishLink,
                  std::int32_t extraBuffer, std::int32_t usePalette, std::int32_t preload);
    ~RSmackerMovie() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void getCreationArgs(std::string& args) override;
    void registerInterface() override;
    void showPressCursor() override;
    void showHoverCursor() override;
    void step() override;
    void draw() override;

    void start();
    void stop();
    void release();
    void restorePalette();
    void goOffscreen();
    void goOnscreen();
    void addSignals();
    void removeSignals();

    // The 256 colours of the handle's palette, by its palette type; bytes past the
    // palette's end read as 0.
    static void buildPalette(const win::Smack& smk, QZColor* colors);
    // The script class's factory.
    static QZScriptableObject* create();

    bool isOnscreen() const { return offscreen == nullptr; }
    // True while the movie keeps the window's update task off the task list.
    bool holdsScreen() const { return tookWindow; }
    win::Smack* getSmack() const { return smack; }

    QZTask* frameTask = nullptr;
    QZList<FrameNumber> signals;
    QZListLocator<FrameNumber> nextSignal;
    std::int32_t preload;
    std::int32_t playing = 0;
    std::int32_t usePalette;
    QZMemCanvas* offscreen = nullptr;
    QZLink* finishLink = nullptr;
    win::Smack* smack = nullptr;
    win::SmackSum summary{};
    std::int32_t summaryIndex = -1;
    std::int32_t summaryTextIndex = -1;
    std::int32_t extraBuffer;
    std::string fileName;
    // With usePalette: the back buffer's palette as this movie found it when it was made,
    // which its end gives back.
    QZColor savedPalette[256];
    bool paletteSaved = false;

    static inline RSmackerMovie* currentMovie = nullptr;
    static inline std::int32_t movieCount = 0;
    using PaletteFilter = void (*)(QZColor* colors, std::int32_t n);
    static inline PaletteFilter paletteFilter = nullptr;

private:
    // Takes the window's update task off the list, hides the cursor, runs the frame task.
    void takeScreen();
    // Gives back whatever takeScreen took.
    void giveScreen();
    // Makes the own canvas with the picture now under the trinket.
    void makeOffscreen();
    void suspendCaching();
    void resumeCaching();
    void finish();
    bool hasSignal(std::int32_t frame) const;

    void getFrameText(void* buffer);
    void setFrameText(void* text);
    void getFramesText(void* buffer);
    void getRateText(void* buffer);
    void getWidthText(void* buffer);
    void getHeightText(void* buffer);
    void getSummaryText(void* buffer);
    void getSummaryLabelText(void* buffer);
    void getCollectingText(void* buffer);
    void setCollectingText(void* text);

    QZRegion scratch; // a changed rectangle off screen, kept so that it needs no new handle
    bool tookWindow = false;
    bool cachingSuspended = false;
    bool destroying = false;
};
