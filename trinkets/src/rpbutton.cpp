// The push button: its pictures, the mouse, the click sound, the hit and the scripted press.
#include "rpbutton.h"

#include <algorithm>
#include <cstdio>

#include "qzapp.h"
#include "qzistream.h"
#include "qzlink.h"
#include "qzsound.h"
#include "qzsys.h"

namespace {

using Link = QZLinkToObj<RPButton>;

QZIStream* streamFor(std::int16_t id) {
    return QZAnimation::sourceURL ? QZAnimation::sourceURL(id) : nullptr;
}

QZSR sRPButtonClass("RPButton", RPButton::create);

} // namespace

RPButton::RPButton(std::int16_t id, QZTrinketWindow* w)
    : QZAnimation(streamFor(id), kQZEmbeddedCoordinate, kQZEmbeddedCoordinate, w) {
    setUp();
}

RPButton::RPButton(const QZPoint& p, std::int16_t id, QZTrinketWindow* w)
    : QZAnimation(streamFor(id), p.x, p.y, w) {
    setUp();
}

RPButton::RPButton(const QZPoint& p, QZIStream* stream, QZTrinketWindow* w)
    : QZAnimation(stream, p.x, p.y, w) {
    setUp();
}

RPButton::RPButton(QZIStream* stream, QZTrinketWindow* w)
    : QZAnimation(stream, kQZEmbeddedCoordinate, kQZEmbeddedCoordinate, w) {
    setUp();
}

void RPButton::setUp() {
    pressCursor = defaultPress;
    hoverCursor = defaultHover;
    if (!hasFrames())
        touchy = 0; // nothing to show and nothing to hit
    if (window) {
        // The hover update can end in the destruction of this button, so the guard is tested
        // before updateHover touches it.
        QZGuard g(*this);
        window->updateHoverAtPointer();
        if (!g)
            return;
        updateHover();
    }
}

// The button owns hitLink and both pairs of sound and source; a sound goes before the source it
// was made from.
RPButton::~RPButton() {
    delete hitLink;
    dropClick();
    delete doneSound;
    delete doneSource;
}

void RPButton::dropClick() {
    delete clickSound;
    delete clickSource;
    clickSound = nullptr;
    clickSource = nullptr;
}

void RPButton::getCreationArgs(std::string& args) {
    char text[32];
    std::snprintf(text, sizeof text, "%d %d", getX(), getY());
    args = text;
}

// One argument is a picture id, three are x, y and id: "1200" leaves the position to the embedded
// coordinates, while "40 60 1200" puts picture 1200 at (40, 60). The third argument decides, so
// all are read first.
QZScriptableObject* RPButton::create() {
    const std::string a = nextArg();
    const std::string b = nextArg();
    const std::string c = nextArg();
    if (!sourceURL)
        return nullptr;
    std::int16_t id;
    if (!c.empty())
        id = static_cast<std::int16_t>(readIntClamped(c.c_str()));
    else if (a.empty())
        return nullptr;
    else
        id = static_cast<std::int16_t>(readIntClamped(a.c_str()));
    QZIStream* stream = sourceURL(id);
    if (!stream)
        return nullptr;
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    if (c.empty())
        return new RPButton(stream, w);
    return new RPButton(QZPoint(readIntClamped(a.c_str()), readIntClamped(b.c_str())), stream, w);
}

void RPButton::showPressCursor() {
    showHoverCursor();
}

void RPButton::mouseDown() {
    setFrame(2, 0);
    setCapture(1, 0);
    playClickSound();
}

void RPButton::doubleClick() {
    mouseDown();
}

void RPButton::offset(std::int32_t&, std::int32_t&) {}

// A release outside the button cancels the press. Inside, clickSound is still set while the click
// plays, so the hit waits in hitPending until clickDone; with no sound it is raised at once.
void RPButton::mouseUp() {
    setFrame(1, 0);
    setCapture(0, 0);
    if (!contains(QZEventGetLocation()))
        return;
    if (!clickSound)
        raiseHit();
    else
        hitPending = 1;
}

void RPButton::mouseDrag() {
    const bool inside = contains(QZEventGetLocation());
    if (!inside) {
        showDefaultCursor();
    } else {
        showPressCursor();
        // Frame 1 means the pointer was outside until now, so coming back in clicks again. This
        // must be read before setFrame below changes it.
        if (currentFrame() == 1)
            playClickSound();
    }
    setFrame(inside ? 2 : 1, 0);
}

void RPButton::step() {
    QZGuard g(*this);
    QZAnimation::step();
    if (!g)
        return;
    // clickDone parks the finished sound here, because it cannot be deleted inside its own notice.
    if (doneSound) {
        delete doneSound;
        delete doneSource;
        doneSound = nullptr;
        doneSource = nullptr;
    }
    if (pressTime != 0) {
        // A press at 1000 with a delay of 50 is due at 1050. The comparison is strict, so the
        // button comes up from 1051 on, which is why the wake is set to due + 1.
        const std::uint32_t due = pressTime + static_cast<std::uint32_t>(playDelay);
        if (due < QZSysMilliseconds()) {
            setFrame(1, 0);
            pressTime = 0;
        } else {
            QZSysWakeAt(due + 1); // the loop wakes to show the button up again
        }
    }
}

// Shows the button down and clicks without asking for a hit; step puts it up again after
// playDelay.
void RPButton::press() {
    setFrame(2, 0);
    // 0 means no press pending: a press at the clock's very start counts from 1.
    pressTime = std::max<std::uint32_t>(QZSysMilliseconds(), 1);
    playClickSound();
}

void RPButton::playClickSound() {
    // A click still playing is cut off, so there is one clickSound at most.
    dropClick();
    if (!soundURL || clickSoundID == -1)
        return;
    clickSource = soundURL(clickSoundID);
    if (!clickSource)
        return;
    clickSound = new QZWaveSound(clickSource, 0);
    clickSound->load();
    clickSound->setPlayCount(1);
    const Link done(this, &RPButton::clickDone);
    clickSound->setFinishedLink(&done);
    // If clickDone has already run inside play, clickSound is null and the sound now belongs to
    // doneSound; the second test leaves that case alone.
    if (!clickSound->play(1) && clickSound) {
        // It cannot play: no click, and a release raises the hit at once.
        dropClick();
    }
}

void RPButton::clickDone() {
    // Inside the sound's own finished notice: the sound is deleted later.
    delete doneSound;
    delete doneSource;
    doneSound = clickSound;
    doneSource = clickSource;
    clickSound = nullptr;
    clickSource = nullptr;
    if (hitPending) {
        // Cleared first, because the hit handler may press again or destroy the button; nothing is
        // touched after raiseHit.
        hitPending = 0;
        raiseHit();
    }
}

void RPButton::raiseHit() {
    if (hitLink)
        hitLink->call();
    else
        fireEvent("hit");
}

void RPButton::registerInterface() {
    QZAnimation::registerInterface();
    addEvent("hit");
    const Link pressLink(this, &RPButton::press);
    addDefaultMethod(&pressLink);
    static const QZSDataRow<RPButton> kData[] = {
        QZSRow<&RPButton::setEnabledText, &RPButton::isTouchy>{"enabled"},
        QZSNumberRow<&RPButton::clickSoundID, readIntClamped>{"clickSoundID"},
        QZSRow<&RPButton::setPlayDelayText, &RPButton::playDelay>{"playDelay"},
    };
    addDataProperties(kData);
}

void RPButton::setEnabledText(void* v) {
    const std::int32_t on = readIntClamped(v);
    if (!hasFrames())
        return; // an empty button stays untouchable
    setTouchy(on);
    // Frame 1 is the button up, 2 down and 3 disabled.
    setFrame(on ? 1 : 3, 0);
}

void RPButton::setPlayDelayText(void* v) {
    const std::int32_t d = readIntClamped(v);
    // The delay is at least 50: 20 becomes 50, 51 stays 51.
    playDelay = d < 51 ? 50 : d;
}
