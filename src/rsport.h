// The scene port: a scene script's handle on what belongs to the whole application. Every port
// hears the broadcasts (the quit dialog's "paused", "resumed" and "exittingGame", the keys
// space and Return); the newest port hears the clicks on the main window's background. The one
// background music of the program, with its fades and its nested pauses, is class-wide state
// that every port shares.
#pragma once

#include <cstdint>

#include "qzhook.h"
#include "qzlist.h"
#include "qzscrptb.h"

class QZIStream;
class QZLink;
class QZTask;
class QZTrinketWindow;
class QZWaveSound;

class RScenePort : public QZScriptableObject {
public:
    RScenePort();
    ~RScenePort() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;

    static QZScriptableObject* create();

    // ---- the background music
    static void startBackgroundMusic(std::int16_t id, std::int32_t volume,
                                     std::int32_t fadeSeconds);
    static void stopBackgroundMusic(std::int32_t fadeSeconds);
    static void pauseBackgroundMusic();
    static void resumeBackgroundMusic();
    static void setBackgroundMusicEnabled(std::int32_t flag);
    static std::int32_t isBackgroundMusicEnabled();
    // Deletes the music, its stream and the fade (shutdown).
    static void killBackgroundMusic();
    static std::int16_t getBackgroundMusicID();
    static std::int32_t getBackgroundMusicVolume();
    static void setBackgroundMusicVolume(std::int32_t volume);
    // The playing music, or null.
    static QZWaveSound* getBackgroundMusic();
    static std::int32_t getPauseCount();
    // A fade is in progress (its task is in the task list, suspended while paused).
    static bool isFading();

    // ---- broadcasts, in the order in which the ports were made
    static void broadcastExittingGame();
    static void broadcastPaused();
    static void broadcastResumed();
    // Space and Return of the current message go to every port and answer 1, also with no
    // port; any other key answers 0.
    static std::int32_t handleKey();

    // ---- class-wide settings
    static void setTrinketWindow(QZTrinketWindow* window);
    static QZTrinketWindow* getTrinketWindow();
    using StreamURL = QZIStream* (*)(std::int16_t id, std::int32_t buffering);
    static void setStreamURL(StreamURL url);
    static StreamURL getStreamURL();
    static void setDeleteHook(const QZLink* hook) { deleteHook.set(hook); }
    static QZLink* getDeleteHook() { return deleteHook.get(); }
    static const QZList<RScenePort>& getPorts();

private:
    // Told with every object of the class destroyed.
    static inline QZClassHook<QZLink> deleteHook;
    static void broadcast(const char* event);
    static void fadeStep();
    void backgroundClicked(void* point);
    void setIDText(void* v);
    void scriptPause();
    void scriptResume();
    void scriptStart();
    void scriptStop();

    // Owned clone: the background's click link as this port found it.
    QZLink* savedClickLink = nullptr;
    // This port put its own link into the background.
    bool tookClicks = false;
};
