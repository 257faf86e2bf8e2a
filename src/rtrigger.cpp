/*
 * Turns a press, drag and release into frame changes and one script event. The press stores the
 * frame and pointer position from which each drag step computes the frame afresh, and takes the
 * mouse capture; the release compares frames, fires the event and gives the capture back.
 */
#include "rtrigger.h"

#include "qzapp.h"
#include "qzlink.h"

namespace {

QZSR sRTriggerClass("RTrigger", RTrigger::create);

using Link = QZLinkToObj<RTrigger>;

} // namespace

RTrigger::RTrigger(QZIStream* stream, std::int32_t layer, QZTrinketWindow* w)
    : QZAnimation(stream, kQZEmbeddedCoordinate, kQZEmbeddedCoordinate, w) {
    setZ(layer);
    corralled = 0;
    pressCursor = defaultPress;
    hoverCursor = defaultHover;
    // The new lever may have appeared under a resting pointer.
    if (window)
        window->updateHover(QZEventGetLocation());
}

RTrigger::~RTrigger() {
    delete userData;
    userData = nullptr;
    deleteHook.callWith(this);
}

QZScriptableObject* RTrigger::create() {
    const auto id = static_cast<std::int16_t>(readIntClamped(nextArg()));
    const std::int32_t layer = readIntClamped(nextArg());
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    // The window is checked before a stream is asked for, so no stream is obtained without a lever
    // to take it.
    if (!sourceURL || !w)
        return nullptr;
    QZIStream* stream = sourceURL(id);
    if (!stream)
        return nullptr;
    return new RTrigger(stream, layer, w);
}

void RTrigger::mouseDown() {
    startFrame = currentFrame();
    startX = QZEventGetLocation().x;
    setCapture(1, 0);
    showPressCursor();
    sfxPlayed = 0;
}

void RTrigger::mouseDrag() {
    // A delta of 0 has no frame step: the frame stays.
    if (framePixelDelta != 0) {
        // Division truncates toward zero: from frame 4 with a delta of 5, 12 pixels give frame 6,
        // and -4 pixels leave frame 4.
        const std::int32_t moved = QZEventGetLocation().x - startX;
        setFrame(startFrame + moved / framePixelDelta, 0);
    }
    if (sfxPlayed == 0 && sfxID != -1) {
        if (soundURLEx)
            soundURLEx(sfxID, nullptr, 0);
        sfxPlayed = 1;
    }
}

void RTrigger::mouseUp() {
    QZGuard alive(*this);
    fireEvent(currentFrame() == startFrame ? "clicked" : "fired");
    if (!alive)
        return; // the handler deleted the lever
    setCapture(0, 0);
    showHoverCursor();
}

void RTrigger::registerInterface() {
    QZAnimation::registerInterface();
    static const QZSDataRow<RTrigger> kData[] = {
        QZSNumberRow<&RTrigger::framePixelDelta, readIntClamped>{"framePixelDelta"},
        QZSNumberRow<&RTrigger::sfxID, readIntClamped>{"sfxID"},
        QZSRow<&RTrigger::setUserDataText, &RTrigger::getUserData>{"userData"},
    };
    addDataProperties(kData);
    addEvent("clicked");
    addEvent("fired");
}

void RTrigger::setUserDataText(void* v) {
    // Copied before the old string is deleted, since v may point into it.
    auto* copy = new std::string(v ? static_cast<const char*>(v) : "");
    delete userData;
    userData = copy;
}
