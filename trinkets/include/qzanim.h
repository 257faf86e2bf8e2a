// The animation trinket: plays the sequences of an animation resource on its window's clock,
// obeys their commands (end, loop, pause point, sound, special), plays the sounds they name
// and reports pauses. Copies share the resource bytes, the sound records and the frame
// caches; a sequence is copied before it is edited.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qzao.h"
#include "qzaodraw.h"
#include "qzaseq.h"
#include "qzlist.h"

class QZIStream;
class QZLink;
class QZMemCanvas;
class QZRes;
class QZSound;
class QZWaveSound;
class QZAnimation;

// One sound of an animation's sequences.
struct AOSoundRecord {
    AOSoundRecord(QZWaveSound* sound, QZIStream* source, std::int16_t id);
    ~AOSoundRecord(); // deletes the sound, then its source
    AOSoundRecord(const AOSoundRecord&) = delete;
    AOSoundRecord& operator=(const AOSoundRecord&) = delete;

    QZWaveSound* sound;
    QZIStream* source;
    std::int16_t id;
    std::int32_t playing = 0; // starts not yet matched by finishes
    // The animation whose links the sound calls, and whether this play's start was counted.
    QZAnimation* hookedBy = nullptr;
    bool startCounted = false;
};

// What the copies of one animation share; the last of them releases it.
struct AOShared {
    AOShared() = default;
    AOShared(const AOShared&) = delete;
    AOShared& operator=(const AOShared&) = delete;
    ~AOShared();

    std::shared_ptr<AOResourceBytes> bytes;
    QZIStream* stream = nullptr; // owned
    QZRes* res = nullptr;        // owned, locked once per animation
    QZList<AOSoundRecord> sounds;
    std::vector<std::unique_ptr<QZMemCanvas>> frameCache; // deep canvases only
    std::int32_t users = 0;
};

// Told at every advance of an animation's position.
class QZAnimationObserver {
public:
    virtual ~QZAnimationObserver() = default;
    virtual void stepped(QZAnimation* animation) = 0;
};

inline constexpr std::int32_t kQZAnimStopped = 0;
inline constexpr std::int32_t kQZAnimPlaying = 1;
inline constexpr std::int32_t kQZAnimWaiting = 2;
inline constexpr std::int32_t kQZAnimResuming = 3;

// The x or y that takes the resource's own coordinate.
inline constexpr std::int32_t kQZEmbeddedCoordinate = 11111;

class QZAnimation : public QZTrinket {
public:
    // Plays the bytes of a whole stream, which the animation takes over (shared with copies).
    QZAnimation(QZIStream* stream, std::int32_t x, std::int32_t y, QZTrinketWindow* window);
    // Plays a resource object, locked once per animation.
    QZAnimation(QZRes* res, std::int32_t x, std::int32_t y, QZTrinketWindow* window);
    QZAnimation(const QZAnimation& other);
    ~QZAnimation() override;

    QZScriptableObject* duplicate() override;
    void getCreationArgs(std::string& args) override;
    void registerInterface() override;
    std::int32_t getFrameRate() override;
    void invalidate() override;
    void invalidateRegion(QZRegion& region) override;
    bool contains(const QZPoint& p) override;
    void stamp() override;
    void unstamp() override;
    void step() override;
    void announceDue(std::int32_t now) const;
    // One frame shown for ever (a frame entry, then the loop), without a link or observer to
    // tell of the steps: its steps change nothing seen.
    bool isStill() const;
    void draw() override;

    virtual void updateFrame(std::int32_t force);
    virtual void paused();
    virtual bool isOpaqueAt(std::int32_t x, std::int32_t y);
    virtual void drawFrameAt(std::int32_t x, std::int32_t y, const std::uint8_t* frame,
                             std::uint8_t direction);
    virtual void drawFrameClipped(std::int32_t x, std::int32_t y, const std::uint8_t* frame,
                                  const QZRect& clip, std::uint8_t direction);
    virtual void drawAtClipped(const QZPoint& p, const QZRect& clip);
    virtual void drawClipped(const QZRect& clip);
    virtual void drawAtPoint(const QZPoint& p);
    virtual void drawCurrent();
    virtual void drawInto(std::int32_t x, std::int32_t y, QZMemCanvas* canvas);
    virtual void drawFrameInto(std::int32_t n, std::int32_t x, std::int32_t y, QZMemCanvas* canvas);
    virtual void drawFrameIntoClipped(std::int32_t n, std::int32_t x, std::int32_t y,
                                      QZMemCanvas* canvas, const QZRect& clip);
    virtual void play();
    virtual void reset();
    virtual void unpause();
    virtual void stop();
    virtual void pause();
    virtual void resume();
    virtual void setDrawDirection(std::uint8_t d);
    virtual void addSequence(const AOEntry* entries);
    virtual void removeSequence(std::int32_t seq);
    virtual void setFrame(std::int32_t n, std::int32_t force);
    virtual void removeEntry(std::int32_t pos);
    virtual void setEntry(const AOEntry& entry, std::int32_t pos);
    virtual void setEntryValues(std::int16_t frame, std::int16_t dx, std::int16_t dy,
                                std::int16_t delay, std::int32_t pos);
    virtual void insertEntry(const AOEntry& entry, std::int32_t pos);
    virtual void insertEntryValues(std::int16_t frame, std::int16_t dx, std::int16_t dy,
                                   std::int16_t delay, std::int32_t pos);
    virtual void addSound(std::int16_t id, std::int32_t frame);
    virtual void setStopPosition(std::int32_t pos) { stopPosition = pos; }
    virtual void setLoopCount(std::int32_t n) { loopCount = n; }
    virtual void loadSounds(std::int32_t seq);
    virtual void freeSounds(std::int32_t seq);
    virtual void loadAllSounds();
    virtual void freeAllSounds();
    virtual std::int32_t isModified() { return modified; }

    void setSequence(std::int32_t n, std::int32_t force);
    void gotoEntry(std::int32_t pos, std::int32_t force);
    // The 1-based number of the frame entry at the position.
    std::int32_t currentFrame() const;
    // The frame entries of the current sequence.
    std::int32_t frameCount() const;
    AOEntry* entryAt(std::int32_t pos);
    QZSound* getSound(std::int16_t id);
    std::int32_t frameDelay() const;
    bool isPausedAndSilent(bool* paused, bool* silent) const;
    bool isBusy(bool* playing, bool* sounding) const;
    QZSound* firstSoundCommand(std::int16_t* id, std::int32_t* frame);
    QZSound* nextSoundCommand(std::int16_t* id, std::int32_t* frame);
    std::int32_t frameWidth(std::int32_t n) const;
    std::int32_t frameHeight(std::int32_t n) const;

    // Colour tools (8-bit back buffers only): frame -2 every frame, -1 the frame at the
    // position, else a frame number.
    void replaceColorIndices(std::uint8_t from, std::uint8_t to, std::int32_t frame);
    void swapColorIndices(std::uint8_t a, std::uint8_t b, std::int32_t frame);
    void mapColorIndices(std::int32_t count, const std::uint8_t* from, const std::uint8_t* to,
                         std::int32_t frame);

    std::int32_t getState() const { return state; }
    std::int32_t getEntryIndex() const { return position; }
    std::int32_t getSequence() const { return sequence; }
    std::int32_t getSequenceCount() const { return sequenceCount; }
    std::int32_t getLastPosition() const { return lastPosition; }
    std::uint8_t getDrawDirection() const { return drawDirection; }
    const std::uint8_t* getCurrentFrameData() const { return currentFrameData; }
    const AOShared* getShared() const { return shared.get(); }
    std::int32_t getSoundsPlaying() const { return soundsPlaying; }
    // The resource's rate until set; 0 plays each entry at its own delay.
    std::int32_t getFramesPerSecond() const { return framesPerSecond; }
    void setFramesPerSecond(std::int32_t fps) { framesPerSecond = fps; }
    bool hasFrames() const { return entries != nullptr; }

    // ---- statics
    static QZScriptableObject* create();
    // The format and the decoders (qzaseq.h, qzaodraw.h) under the class's names; the
    // decoders draw deep canvases in drawPalette's colours.
    static std::uint8_t* firstFrameOfResource(std::uint8_t* bytes, std::int32_t size) {
        return aoFirstFrameOfResource(bytes, size);
    }
    static std::int32_t encodeRow(std::uint8_t* out, const std::uint8_t* row, std::int32_t width,
                                  std::uint8_t transparent) {
        return aoEncodeRow(out, row, width, transparent);
    }
    static std::uint8_t* packFrame(std::int32_t& outSize, QZMemCanvas* canvas, const QZRect& rect,
                                   std::uint8_t transparent) {
        return aoPackFrame(outSize, canvas, rect, transparent);
    }
    static void decodeFrame(std::int32_t x, std::int32_t y, const std::uint8_t* frame,
                            QZMemCanvas* canvas, std::uint8_t direction) {
        aoDecodeFrame(x, y, frame, canvas, direction, drawPalette);
    }
    static void decodeFrameClipped(std::int32_t x, std::int32_t y, const std::uint8_t* frame,
                                   QZMemCanvas* canvas, const QZRect& clip,
                                   std::uint8_t direction) {
        aoDecodeFrameClipped(x, y, frame, canvas, clip, direction, drawPalette);
    }
    static bool convertPalette(const std::uint8_t* rrgb, std::int32_t size, QZColor* colors) {
        return aoConvertPalette(rrgb, size, colors);
    }
    static inline AOPaletteRecord* drawPalette = nullptr;
    // The image helpers of the window background: the first frame of a resource at (0, 0).
    static void drawResourceImage(QZMemCanvas* canvas, const void* bytes, std::int32_t size,
                                  std::uint8_t direction);
    static void drawStreamImage(QZMemCanvas* canvas, QZIStream* stream, std::uint8_t direction);
    static void drawResImage(QZMemCanvas* canvas, QZRes* res, std::uint8_t direction);
    // Reads an RRGB palette (and deletes the stream or the resource); on a deep main window a
    // record of the colours becomes current.
    static void loadPalette(QZIStream* stream, QZColor* colors);
    static void loadPaletteRes(QZRes* res, QZColor* colors);
    static const QZList<QZAnimation>& allAnimations() { return animations; }

    using SourceURL = QZIStream* (*)(std::int16_t id);
    static inline SourceURL sourceURL = nullptr;
    static inline SourceURL soundURL = nullptr;
    static inline SourceURL paletteURL = nullptr;
    static inline QZAnimationObserver* stepObserver = nullptr;
    static inline std::int32_t useEmbeddedCoordinates = 1;
    static inline std::int32_t defaultSoundOn = 1;
    // How long a sound may take to start before the animation stops waiting for it.
    static inline std::int32_t soundStartTimeout = 2000;

    // ---- fields that owners set
    AOPaletteRecord* palette = nullptr; // one use held
    std::int32_t cachedFrame = -1;
    std::int32_t regX = 0;
    std::int32_t regY = 0;
    std::int32_t regZ = 0;
    std::int32_t useEmbedded;
    std::int32_t soundOn;
    // At a sound command: wait until the sound has started before going on.
    std::int32_t waitForSoundStart = 1;
    std::int32_t soundsPlaying = 0;
    std::int32_t pausePending = 0;
    std::int32_t loopCount = 0;
    std::int32_t soundLatency = 5;
    std::int32_t nextTime = 0;
    std::int32_t catchUp = 1;
    std::int32_t preciseInvalidation = 1;
    std::int32_t mutePausedLink = 0;
    std::int32_t muteLoopLink = 0;
    // A pause is reported only after this animation's sounds have finished.
    std::int32_t waitForSounds = 0;
    // Owned; null when not set.
    QZLink* loopLink = nullptr;
    QZLink* pausedLink = nullptr;
    QZLink* soundsDoneLink = nullptr;
    QZLink* stepLink = nullptr;
    QZLink* specialLink = nullptr;
    std::int32_t stopPosition = -1;
    std::int16_t resourceId = 0;

protected:
    void advance(std::int32_t move);
    // Deep canvases: the cache canvas of the frame at cachedFrame, built when missing.
    void buildFrameCache();
    bool deep() const;

private:
    // The step: a pause whose notice was lost, whether a frame is due (and when the next is),
    // one helper per kind of entry, each answering whether the animation still lives, and the
    // lead of the next sound.
    struct StepPass;
    bool reportLostPause();
    bool startStep(std::int32_t now);
    bool controlEntry(StepPass& pass, std::int16_t command);
    bool soundEntry(StepPass& pass);
    bool pausePointEntry(StepPass& pass);
    bool loopEntry(StepPass& pass);
    bool lastLoopEntry(StepPass& pass);
    bool endEntry(StepPass& pass);
    bool specialEntry(StepPass& pass);
    bool otherEntry(StepPass& pass);
    bool frameEntry(StepPass& pass);
    void leadSound();

    void construct(std::int32_t x, std::int32_t y);
    void enterWindow();
    std::int32_t firstFrameEntryFrom(std::int32_t pos) const;
    // The index of the n-th frame entry (1-based n), stopping at the end entry.
    std::int32_t indexOfFrameEntry(std::int32_t n) const;
    void ownSequence(std::int32_t extra);
    void findLastPosition();
    void colorTool(const char* what, std::int32_t count, const std::uint8_t* from,
                   const std::uint8_t* to, std::int32_t frame);
    bool lastUser() const;
    // The row table of the frame shown, for that frame; null for any other.
    const std::uint32_t* rowsOf(const std::uint8_t* frame) const {
        return frame == currentFrameData ? currentFrameRows : nullptr;
    }
    AOSoundRecord* recordOf(std::int16_t id) const;
    void hookSound(AOSoundRecord* r, bool awaitStart);
    void unhookSound(AOSoundRecord* r);
    void stopSounds();
    void soundStarted(void* record);
    void soundStartedResume(void* record);
    void soundFinished(void* record);
    void deleteRecords(bool all, std::int32_t seq);

    // Script interface.
    void scriptForever();
    void scriptStamp();
    void scriptUnstamp();
    void scriptUnpause();
    void setFrameText(void* v);
    void setSequenceText(void* v);
    void getSequenceText(void* b);
    void setParamText(void* v);
    void getParamText(void* b);
    void setSoundOnText(void* v);

    std::shared_ptr<AOShared> shared;
    AOResourceView view;
    AOEntry* entries = nullptr;
    std::int32_t sequenceCount = 0;
    std::int32_t resourceFrameCount = 0;
    std::int32_t framesPerSecond = 0;
    std::vector<AOEntry*> sequences;
    std::vector<std::uint8_t> ownsSequence;
    std::int32_t state = kQZAnimPlaying;
    const std::uint8_t* currentFrameData = nullptr;
    // Its row table (AOResourceView::rowsOf), for the decoders.
    const std::uint32_t* currentFrameRows = nullptr;
    std::int32_t position = 0;
    std::int32_t sequence = 0;
    std::int32_t shownPosition = 0;
    std::uint8_t drawDirection = 0;
    std::int32_t modified = 0;
    std::int32_t lastPosition = 0;
    // Waiting for a sound's start since soundLatency.
    bool awaitingStart = false;
    std::int32_t soundCursor = 0;

    static inline QZList<QZAnimation> animations;
};
