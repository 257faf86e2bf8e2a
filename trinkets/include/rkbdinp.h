// Keyboard input for scripts: while an object exists it takes the key-down link of the target
// window, remembers each key and raises "keyPressed"; "key" names the key ("A", "Enter",
// "Ctrl-A"). Objects nest: destroying one, in any order, gives the window back the handling
// that was there before it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qzscrptb.h"

class QZLink;
class QZTKeyHolder;
class QZWindow;

class RKbdInp : public QZScriptableObject {
public:
    RKbdInp();
    ~RKbdInp() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;

    static QZScriptableObject* create();
    // Defined with the class, so that a program that sets the target also links the class's
    // registration.
    static void setTargetWindow(QZWindow* window);
    static QZWindow* getTargetWindow();

    // The name of a key code as delivered; with control, "Ctrl-" and the name of code + 0x40.
    static std::string keyName(std::int32_t code, bool control);
    // What "key" answers now: "" before the first key.
    std::string currentKeyName() const;

    // The target of the window's link: takes the key of the current message.
    void onKey();

    static constexpr std::int32_t kNoKey = -1;
    std::int32_t key = kNoKey;

private:
    static QZWindow* targetWindow;
    // The target window's key link while this object lives; it nests with the other
    // holders of the window (dialogs too).
    std::unique_ptr<QZTKeyHolder> hold;
};
