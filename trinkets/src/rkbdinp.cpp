/*
 * Turns key presses in one target window into a keyPressed script event and a readable key name.
 * The constructor ties a key holder to targetWindow as it stands at that moment, so the window has
 * to be set before an object is created. A key then runs onKey, which stores the code before it
 * fires, so a handler can already read the new name through the key property.
 */
#include "rkbdinp.h"

#include "qzapp.h"
#include "qzlink.h"
#include "qztkeys.h"
#include "qzwindow.h"

namespace {

using Link = QZLinkToObj<RKbdInp>;

QZSR sRKbdInpClass("RKbdInp", RKbdInp::create);

// Indexed by code minus kFirstSpecial, so the order must follow consecutive key codes: Enter, at
// index 2, is kFirstSpecial + 2.
const char* const kSpecialNames[] = {
    "Backspace", "Tab", "Enter", "Pause", "Esc",    "PageUp", "PageDown", "End", "Home",
    "Left",      "Up",  "Right", "Down",  "Insert", "Delete", "F1",       "F2",  "F3",
    "F4",        "F5",  "F6",    "F7",    "F8",     "F9",     "F10",      "F11", "F12",
};
constexpr std::uint32_t kFirstSpecial = kQZKeyBackspace;
constexpr std::uint32_t kSpecialCount = sizeof kSpecialNames / sizeof kSpecialNames[0];

} // namespace

QZWindow* RKbdInp::targetWindow = nullptr;

void RKbdInp::setTargetWindow(QZWindow* w) {
    targetWindow = w;
}

QZWindow* RKbdInp::getTargetWindow() {
    return targetWindow;
}

RKbdInp::RKbdInp() {
    const Link mine(this, &RKbdInp::onKey);
    hold = std::make_unique<QZTKeyHolder>(targetWindow, &mine);
}

RKbdInp::~RKbdInp() = default;

QZScriptableObject* RKbdInp::create() {
    return new RKbdInp();
}

std::string RKbdInp::keyName(std::int32_t code, bool control) {
    std::string name;
    std::uint32_t c = static_cast<std::uint32_t>(code);
    if (control) {
        name = "Ctrl-";
        // A control code is moved up to its letter: 3 with Ctrl becomes 0x43, giving Ctrl-C.
        c += 0x40;
    }
    if (c >= kFirstSpecial && c - kFirstSpecial < kSpecialCount) {
        name += kSpecialNames[c - kFirstSpecial];
    } else if ((c & 0xFF) != 0) {
        name += static_cast<char>(c & 0xFF);
    }
    return name;
}

std::string RKbdInp::currentKeyName() const {
    if (key == kNoKey)
        return "";
    return keyName(key, QZSysControlDown());
}

void RKbdInp::onKey() {
    key = static_cast<std::int32_t>(QZEventGetParam());
    // The handler may destroy this object: nothing of it is touched afterwards.
    fireEvent("keyPressed");
}

void RKbdInp::registerInterface() {
    static const QZSDataRow<RKbdInp> kData[] = {
        QZSRow<nullptr, &RKbdInp::currentKeyName>{"key"},
    };
    addDataProperties(kData);
    addEvent("keyPressed");
}
