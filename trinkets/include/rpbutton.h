// The push button: an animation whose first three frame entries show it up, pressed and
// disabled; pressed while the pointer is held inside it, a hit when the mouse is released
// inside, with a click sound. The hit goes to hitLink when set, else to the event "hit".
#pragma once

#include <cstdint>

#include "qzanim.h"

class QZWaveSound;

class RPButton : public QZAnimation {
public:
    // From QZAnimation::sourceURL's stream of the resource; without one the button is empty
    // and untouchable.
    RPButton(std::int16_t id, QZTrinketWindow* window);
    RPButton(const QZPoint& p, std::int16_t id, QZTrinketWindow* window);
    RPButton(const QZPoint& p, QZIStream* stream, QZTrinketWindow* window);
    RPButton(QZIStream* stream, QZTrinketWindow* window);
    ~RPButton() override;

    void getCreationArgs(std::string& args) override;
    void registerInterface() override;
    void showPressCursor() override;
    void mouseDown() override;
    void mouseUp() override;
    void mouseDrag() override;
    void doubleClick() override;
    void offset(std::int32_t& dx, std::int32_t& dy) override;
    void step() override;

    static QZScriptableObject* create();
    static SourceURL getSourceURL() { return sourceURL; }
    static SourceURL getSoundURL() { return soundURL; }
    // The press and hover cursors of buttons made later: the trinket defaults as they stood at
    // program start (none), until the game sets its own.
    static void setDefaultPressCursor(QZCursor* c) { defaultPress = c; }
    static void setDefaultHoverCursor(QZCursor* c) { defaultHover = c; }
    static QZCursor* getDefaultPressCursor() { return defaultPress; }
    static QZCursor* getDefaultHoverCursor() { return defaultHover; }

    // The default method: pressed now, up again playDelay milliseconds later.
    void press();
    void playClickSound();

    std::int32_t hitPending = 0;
    std::int16_t clickSoundID = -1;
    std::uint32_t pressTime = 0;
    std::int32_t playDelay = 250;
    QZLink* hitLink = nullptr; // owned

    QZWaveSound* getClickSound() const { return clickSound; }

private:
    void setUp();
    void clickDone();
    void raiseHit();
    void dropClick();
    void setEnabledText(void* v);
    void setPlayDelayText(void* v);

    static inline QZCursor* defaultPress = QZTrinket::defaultPressCursor;
    static inline QZCursor* defaultHover = QZTrinket::defaultHoverCursor;

    QZIStream* clickSource = nullptr;  // owned
    QZWaveSound* clickSound = nullptr; // owned
    // A finished click is deleted after its own notice, not during it.
    QZIStream* doneSource = nullptr;
    QZWaveSound* doneSound = nullptr;
};
