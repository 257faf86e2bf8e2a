// The trigger lever: an animation whose frames show the positions of a lever or slider. While
// the button is held on it, the frame follows the pointer's horizontal movement, one frame per
// framePixelDelta pixels from the frame shown at the press; the release fires "clicked" on the
// starting frame and "fired" on another. A drag sound plays once per press.
#pragma once

#include <cstdint>
#include <string>

#include "qzanim.h"
#include "qzhook.h"

class QZCursor;
class QZLink;

class RTrigger : public QZAnimation {
public:
    RTrigger(QZIStream* stream, std::int32_t layer, QZTrinketWindow* window);
    ~RTrigger() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;
    void mouseDown() override;
    void mouseUp() override;
    void mouseDrag() override;

    const char* getUserData() const { return userData ? userData->c_str() : ""; }

    std::int32_t sfxPlayed = 0;
    std::int32_t framePixelDelta = 5;
    std::int32_t startFrame = 1;
    std::int32_t startX = 0;
    std::int16_t sfxID = -1;

    // (sound id, completion link or none, loop flag) → handle, −1 when nothing plays.
    using SoundURLEx = std::int32_t (*)(std::int16_t id, const QZLink* link, std::int32_t loop);
    using StopSoundURL = void (*)(std::int32_t handle);
    static void setSoundURLEx(SoundURLEx url) { soundURLEx.set(url); }
    static SoundURLEx getSoundURLEx() { return soundURLEx.get(); }
    static void setStopSoundURL(StopSoundURL url) { stopSoundURL.set(url); }
    static StopSoundURL getStopSoundURL() { return stopSoundURL.get(); }
    static void setDeleteHook(const QZLink* hook) { deleteHook.set(hook); }
    static QZLink* getDeleteHook() { return deleteHook.get(); }
    static void setDefaultPressCursor(QZCursor* c) { defaultPress = c; }
    static void setDefaultHoverCursor(QZCursor* c) { defaultHover = c; }
    // Resource id and layer; null without a stream for the id.
    static QZScriptableObject* create();

private:
    // Told with every object of the class destroyed.
    static inline QZClassHook<QZLink> deleteHook;
    void setUserDataText(void* v);

    std::string* userData = nullptr; // owned; null until first set

    static inline QZClassHook<SoundURLEx> soundURLEx;
    static inline QZClassHook<StopSoundURL> stopSoundURL;
    static inline QZCursor* defaultPress = QZTrinket::defaultPressCursor;
    static inline QZCursor* defaultHover = QZTrinket::defaultHoverCursor;
};
