// The picture dialog: a multi-trinket of a full-screen hot spot that swallows every click below
// it, a background animation, graphics and push buttons. While it exists the window's key link
// is taken away. A released button becomes the selected one, fires "buttonPressed" and calls
// the completion link with the button's value. The dialog never closes itself: its owner
// deletes it, also from inside the completion link.
#pragma once

#include <cstdint>
#include <memory>

#include "qzmulti.h"

class QZLink;
class QZTKeyHolder;
class RPButton;

class RDialog : public QZMultiTrinket {
public:
    // Layers of the children above the dialog's own.
    static constexpr std::int32_t kBlockerOffset = 1;
    static constexpr std::int32_t kBackgroundOffset = 2;
    static constexpr std::int32_t kGraphicOffset = 3;
    static constexpr std::int32_t kButtonOffset = 4;

    // The completion link (cloned, may be null) is called with the button's value.
    RDialog(std::int16_t backgroundId, std::int32_t layer, const QZLink* completion,
            QZTrinketWindow* window);
    ~RDialog() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;

    // A button of the animation that answers value; skipped when the animation is missing.
    void addButton(std::int16_t animationId, std::int32_t value);
    // A picture that takes no clicks; skipped when the animation is missing.
    void addGraphic(std::int16_t animationId);
    // A button of the dialog was released over itself.
    void buttonPressed(void* button);

    RPButton* getSelectedButton() const { return selectedButton; }
    // How many buttons were added (those whose animation was missing are not).
    std::int32_t getButtonCount() const { return buttonCount; }
    QZTrinket* getBlocker() const { return blocker; }

    // Background animation id and layer; in the first trinket window, without completion.
    static QZScriptableObject* create();

private:
    void getSelectedText(void* b);
    void ignore(void*) {}
    void scriptAddButton();
    void scriptAddGraphic();

    std::unique_ptr<QZTKeyHolder> keyHold;
    QZLink* completion = nullptr; // owned
    RPButton* selectedButton = nullptr;
    QZTrinket* blocker = nullptr; // a child
    std::int32_t buttonCount = 0;
};
