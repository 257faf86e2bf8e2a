// The draggable piece of the drag-and-drop puzzles: a group of graphics with a home point and
// a home layer, picked up and dropped with the mouse, snapped into containers, sent home, with
// a pick-up, a snap and a go-home sound. Its kinds give it its graphics and properties.
#pragma once
#include <cstdint>

#include "qzhook.h"
#include "qzmulti.h"

class QZCursor;
class QZLink;
class RContainer;

class RAnswer : public QZMultiTrinket {
public:
    // play(sound id, completion link or null, loop flag) -> handle, -1 when nothing plays.
    using SoundURLEx = std::int32_t (*)(std::int16_t id, const QZLink* link, std::int32_t loop);
    using StopSoundURL = void (*)(std::int32_t handle);

    RAnswer(std::int32_t homeX, std::int32_t homeY, std::int32_t homeLayer);
    // Leaves the container's list without events. A kind's destructor calls announceDeath
    // first, so that those told of the death still find the whole answer.
    ~RAnswer() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;

    virtual void lock();
    virtual void goHome();
    virtual void snapTo(QZRect r);
    virtual void unlock();

    void pickUp();
    void drop();
    void setContainer(RContainer* c);
    RContainer* getContainer() const { return container; }
    // The container let go of the answer (it is being destroyed): no events.
    void forgetContainer() { setContainerQuietly(nullptr); }
    bool isUsed() const { return container != nullptr; }
    QZRect getDropRect();

    void setDroppedLink(const QZLink* link);
    void setPickedUpLink(const QZLink* link);
    QZLink* getDroppedLink() const { return droppedLink; }
    QZLink* getPickedUpLink() const { return pickedUpLink; }

    void setHome(std::int32_t x, std::int32_t y);
    std::int32_t getHomeX() const { return homeX; }
    std::int32_t getHomeY() const { return homeY; }
    std::int32_t getHomeLayer() const { return homeLayer; }
    std::int32_t isPickedUp() const { return pickedUp; }

    std::int32_t extraBottom = 0;
    std::int32_t extraLeft = 0;
    std::int32_t extraRight = 0;
    std::int32_t extraTop = 0;
    std::int16_t goHomeSound;
    std::int16_t pickUpSound;
    std::int16_t snapSound;

    static void setDefaultGoHomeSound(std::int16_t id) { defaultGoHomeSound = id; }
    static void setDefaultPickUpSound(std::int16_t id) { defaultPickUpSound = id; }
    static void setDefaultSnapSound(std::int16_t id) { defaultSnapSound = id; }
    static std::int16_t getDefaultGoHomeSound() { return defaultGoHomeSound; }
    static std::int16_t getDefaultPickUpSound() { return defaultPickUpSound; }
    static std::int16_t getDefaultSnapSound() { return defaultSnapSound; }
    static void setDefaultPressCursor(QZCursor* c) { defaultAnswerPressCursor = c; }
    static void setDefaultHoverCursor(QZCursor* c) { defaultAnswerHoverCursor = c; }
    static QZCursor* getDefaultPressCursor() { return defaultAnswerPressCursor; }
    static QZCursor* getDefaultHoverCursor() { return defaultAnswerHoverCursor; }
    static void setSoundURLEx(SoundURLEx hook) { soundURLEx.set(hook); }
    static SoundURLEx getSoundURLEx() { return soundURLEx.get(); }
    static void setStopSoundURL(StopSoundURL hook) { stopSoundURL.set(hook); }
    static StopSoundURL getStopSoundURL() { return stopSoundURL.get(); }

    // "SetAnswerGoHomeSound", "SetAnswerPickUpSound", "SetAnswerSnapSound".
    static void registerGlobalFunctions();

protected:
    // Tells those interested in this answer's death, once.
    void announceDeath();

private:
    void setContainerQuietly(RContainer* c);
    void containerDied(void* container);
    void playSound(std::int16_t id);
    void onDoubleClick();
    void setHomeXText(void* v);
    void setHomeYText(void* v);

    std::int32_t homeX;
    std::int32_t homeY;
    std::int32_t pickedUp = 0;
    std::int32_t homeLayer;
    QZLink* droppedLink = nullptr;
    QZLink* pickedUpLink = nullptr;
    RContainer* container = nullptr;
    bool announced = false;

    static inline std::int16_t defaultGoHomeSound = -1;
    static inline std::int16_t defaultPickUpSound = -1;
    static inline std::int16_t defaultSnapSound = -1;
    static inline QZCursor* defaultAnswerPressCursor = nullptr;
    static inline QZCursor* defaultAnswerHoverCursor = nullptr;
    static inline QZClassHook<SoundURLEx> soundURLEx;
    static inline QZClassHook<StopSoundURL> stopSoundURL;
};
