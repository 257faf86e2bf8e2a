// The hub's widgets: the level buttons of an activity and the group that keeps them, the
// automatic-levelling check box and the map buttons. They read and write World Memory through
// the hub's world port and compare locations with the place the hub was opened from, so they
// live only while a hub does.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "qzanim.h"
#include "qzmulti.h"
#include "rpbutton.h"

class QZIStream;
class QZLink;
class RWorldPort;

// What the hub shares with its widgets.
namespace hubshared {

RWorldPort* worldPort();
void setWorldPort(RWorldPort* port);
// The location id the hub was opened from; 0 without a hub.
std::int32_t currentLocation();
void setCurrentLocation(std::int32_t id);

// A property of the world port with its arguments: the text ("" without a port or when it
// cannot be read) or the number (0 for those).
std::string readText(const char* name, std::initializer_list<const char*> args = {});
std::int32_t readNumber(const char* name, std::initializer_list<const char*> args = {});
// Nothing without a port.
void write(const char* name, const char* value, std::initializer_list<const char*> args = {});

} // namespace hubshared

// One level of one activity: colour, level and selection choose the picture.
class BigOleButton : public QZAnimation {
public:
    BigOleButton(QZIStream* stream, std::int32_t x, std::int32_t y, std::int32_t levelColor,
                 std::int32_t level, std::int32_t selected, const QZLink* pressLink,
                 QZTrinketWindow* window);
    ~BigOleButton() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void mouseDown() override;
    void mouseUp() override;
    void mouseDrag() override;
    void doubleClick() override;

    void setSelected(std::int32_t flag);
    std::int32_t getBaseFrame() const { return baseFrame; }

    // The rest picture: 16 frames per colour, 4 per level, then normal, pressed, selected,
    // selected pressed.
    static std::int32_t frameFor(std::int32_t levelColor, std::int32_t level,
                                 std::int32_t selected);

private:
    std::int32_t baseFrame;
    QZLink* pressLink = nullptr; // owned
};

// The four level buttons of an activity; asks before some changes.
class BigOleButtonGroup : public QZMultiTrinket {
public:
    BigOleButtonGroup(QZIStream* stream, const char* activityCode, std::int32_t x, std::int32_t y,
                      QZTrinketWindow* window);

    void selectLevel(std::int32_t level);
    void applyLevel();
    void levelDialogDone(void* buttonValue);

    const std::string& getActivityCode() const { return code; }
    std::int32_t getRequestedLevel() const { return requestedLevel; }
    std::int32_t hasChanged() const { return changed; }
    BigOleButton* button(std::int32_t level) const;

    // The confirmation: its backgrounds, its picture and its two buttons (their own values).
    static constexpr std::int16_t kQuestion = 30569;
    static constexpr std::int16_t kCMAQuestion = 30570;
    static constexpr std::int16_t kQuestionGraphic = 30561;
    static constexpr std::int16_t kYes = 30563;
    static constexpr std::int16_t kNo = 30564;

    // The open confirmation, or null.
    QZMultiTrinket* dialog() const;

private:
    bool needsConfirmation() const;
    void openConfirmation();
    void levelPressed(void* level);

    std::int32_t changed = 0;
    std::string code;
    std::int32_t requestedLevel = 1;
};

// Automatic levelling of one activity on (frame 1) or off (frame 2).
class AutoLevelCheckBox : public QZAnimation {
public:
    AutoLevelCheckBox(const char* activityCode, QZIStream* stream, std::int32_t x, std::int32_t y,
                      QZTrinketWindow* window);

    QZScriptableObject* duplicate() override { return nullptr; }
    void mouseDown() override;
    void mouseUp() override;
    void mouseDrag() override;
    void doubleClick() override;

    std::int32_t isEnabled() const { return enabled; }

private:
    std::int32_t enabled;
    std::string code;
};

// A location on a map: visited (1), the hub's own location (2) or never visited (3).
class MapButton : public RPButton {
public:
    MapButton(std::int16_t resId, const QZLink* pressLink, std::int32_t locationId,
              QZTrinketWindow* window);
    ~MapButton() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void mouseDown() override;
    void mouseUp() override;
    void mouseDrag() override;
    void doubleClick() override;

    std::int32_t getState() const { return state; }

    // Called with 30513 when a never-visited location is pressed.
    static void setNotVisitedLink(const QZLink* link);
    static QZLink* getNotVisitedLink();

    static constexpr std::int16_t kNotVisitedSpeech = 30513;

private:
    QZLink* pressLink = nullptr; // owned
    std::int32_t state;
};
