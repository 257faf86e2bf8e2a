// The hub: the screen from which the player picks the next location or activity, looks at and
// changes the activities' levels, switches the music, goes back to the sign-in or leaves. It
// shows one screen at a time (a background and its buttons, all its children), talks through
// the sound-by-id service, chatters when left idle, and tells the scene script only "closed"
// and "locationSelected"; it never deletes itself.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qzhook.h"
#include "qzmulti.h"

class QZCursor;
class QZLink;
class QZTask;
class RHotSpot;
class RWorldPort;

class RQuibbit : public QZMultiTrinket {
public:
    using SoundURLEx = std::int32_t (*)(std::int16_t id, const QZLink* link, std::int32_t loop);
    using StopSoundURL = void (*)(std::int32_t handle);

    // A location id of 0 takes the player's current location from World Memory.
    RQuibbit(std::int32_t z, std::int32_t locationId, QZTrinketWindow* window);
    ~RQuibbit() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;

    // z and a location name; none without the animation source.
    static QZScriptableObject* create();

    static void setExitLink(const QZLink* link);
    static QZLink* getExitLink();
    static void setStopSoundURL(StopSoundURL function) { stopSoundURL.set(function); }
    static StopSoundURL getStopSoundURL() { return stopSoundURL.get(); }
    static void setSoundURLEx(SoundURLEx function) { soundURLEx.set(function); }
    static SoundURLEx getSoundURLEx() { return soundURLEx.get(); }
    static void setCursor(QZCursor* cursor) { cursor_ = cursor; }
    static QZCursor* getCursor() { return cursor_; }

    // The screens.
    void showMainMenu();
    void showChooseActivity();
    void showCairoMap();
    void showOasisMap();
    void showProgressLevels();
    void showOptions();
    void showTopicMenu();
    void showTopic(std::int32_t n);
    void showPage1();
    void showPage2();
    void showPage3();
    void showPage4();

    // Speech: a new one stops the last; link runs when it ends by itself.
    void speak(std::int16_t id, const QZLink* link);
    void speakById(void* id);
    void stopSpeech();
    void speechFinished();
    void idleTick();

    void selectLocation(std::int32_t id);
    void close();
    void setMusicOff(std::int32_t flag);

    std::int32_t getSpeechHandle() const { return speechHandle; }
    std::int32_t getSelectedLocation() const { return selectedLocation; }
    std::uint32_t getNextIdleTime() const { return nextIdleTime; }
    // The background of the screen shown, 0 while none could be made.
    std::int32_t getBackgroundId() const { return backgroundId; }
    RHotSpot* getHotSpot() const { return hotSpot; }
    // Children of a screen that has gone, still to be deleted.
    std::size_t retiredCount() const { return retired.size(); }

    static constexpr std::int32_t kIdleTicks = 420;
    static constexpr std::int16_t kClickSound = 30507;

private:
    using Action = void (RQuibbit::*)();
    using ActionWithArg = void (RQuibbit::*)(void*);

    QZTrinket* addButton(std::int16_t resId, const QZLink* link, std::int32_t frame = 1);
    QZTrinket* addButtonAt(std::int16_t resId, std::int32_t x, std::int32_t y, const QZLink* link,
                           std::int32_t frame = 1);
    QZTrinket* placeButton(QZTrinket* button, const QZLink* link, std::int32_t frame);
    std::int32_t setBackground(std::int16_t resId, std::int32_t covers);
    // The screen's children leave the hub; they are deleted by the next idle tick.
    void retireScreen();
    void deleteRetired();
    // Every screen's start: the last screen goes, the speech stops, the new background.
    std::int32_t beginScreen(std::int16_t background, std::int32_t covers);
    // Reads a seen-flag; when it was clear, speaks and sets it.
    void firstTimeSpeech(const char* flag, std::int16_t speech);

    // Link targets with an argument.
    void selectLocationArg(void* id);
    void showTopicArg(void* n);
    void setMusicOffArg(void* flag);
    void getSelectedLocationText(void* buffer);
    static void speechDone(void* serial);

    std::int32_t speechHandle = -1;
    std::int32_t savedMinLiveZ;
    std::uint32_t nextIdleTime = 0;
    std::unique_ptr<RWorldPort> worldPort;
    std::unique_ptr<QZLink> pendingSpeechLink;
    std::unique_ptr<QZTask> idleTask;
    std::int32_t selectedLocation = 0;
    std::int32_t backgroundId = 0;
    RHotSpot* hotSpot = nullptr;     // a child
    std::vector<QZTrinket*> retired; // owned, hidden
    // Numbers the speeches, so that a completion that comes late (after the speech was
    // stopped, or after the hub went) is recognised.
    std::uint32_t speechSerial = 0;
    std::uint32_t finishedSerial = 0;

    static inline QZLink* exitLink = nullptr; // owned
    static inline QZClassHook<StopSoundURL> stopSoundURL;
    static inline QZClassHook<SoundURLEx> soundURLEx;
    static inline QZCursor* cursor_ = nullptr;
    static inline RQuibbit* liveHub = nullptr;
};
