/*
 * Gives scripts an animation object and a frame-rate timer, both made from script arguments by the
 * create functions registered below. The animation's base class calls onFrame through stepLink,
 * which fires the script event first and then the C++ listener; setFrameNotification sets up both
 * ends. The timer reaches tick through a task that start puts in the application's list and stop
 * takes out, with nextTime carrying the deadline between calls. Handlers may destroy either
 * object, so code that goes on using it after an event checks a guard.
 */
#include "ranim.h"

#include "qzapp.h"
#include "qzcanvas.h"
#include "qzlink.h"
#include "qzsys.h"
#include "qztask.h"
#include "qztbkgd.h"

#include <cstdio>

namespace {

QZSR sRAnimationClass("RAnimation", RAnimation::create);
QZSR sRAnimationTriggerClass("RAnimationTrigger", RAnimationTrigger::create);

using Link = QZLinkToObj<RAnimation>;
using TriggerLink = QZLinkToObj<RAnimationTrigger>;

} // namespace

// Script animation ----------------------------------------------------------------------------

RAnimation::RAnimation(QZIStream* stream, std::int32_t x, std::int32_t y, QZTrinketWindow* window)
    : QZAnimation(stream, x, y, window) {
    initCommon();
}

RAnimation::RAnimation(QZRes* res, std::int32_t x, std::int32_t y, QZTrinketWindow* window)
    : QZAnimation(res, x, y, window) {
    initCommon();
}

RAnimation::RAnimation(const RAnimation& other) : QZAnimation(other) {
    // The copy's own per-frame link would still call the original.
    delete stepLink;
    stepLink = nullptr;
    // The copy starts with notification off and without listener or user data, so the two objects
    // never own the same pointer.
    initCommon();
}

// Overwrites the owned pointers without freeing them, so it belongs in constructors only, where
// they are still null.
void RAnimation::initCommon() {
    frameNotification = 0;
    listener = nullptr;
    userData = nullptr;
    pressCursor = defaultPress;
    hoverCursor = defaultHover;
    if (window)
        window->updateHover(QZEventGetLocation());
    corralled = 0;
}

// The hook runs last: it still gets the animation, but the user data and listener are gone by
// then, so getUserData returns an empty text there.
RAnimation::~RAnimation() {
    if (isStamped())
        unstamp();
    delete userData;
    userData = nullptr;
    delete listener;
    listener = nullptr;
    deleteHook.callWith(this);
}

void RAnimation::setFrameNotification(std::int32_t on, const QZLink* newListener) {
    const Link self(this, &RAnimation::onFrame);
    // Any value but 1 removes the step link, and without it onFrame is not reached, so a listener
    // passed along with 0 is held but stays silent.
    QZLinkReplace(stepLink, on == 1 ? &self : nullptr);
    frameNotification = on;
    // The listener may be the one running now (a move that restarts from its own step).
    QZLinkReplace(listener, newListener);
}

void RAnimation::onFrame() {
    QZGuard guard(*this);
    // The event needs an entry whose frame is 0 or more; the listener below is called for other
    // entries too.
    const AOEntry* e = hasFrames() ? entryAt(-1) : nullptr;
    if (e && e->frame >= 0) {
        fireEvent("frameNotify");
        if (!guard)
            return;
    }
    if (listener) {
        // A listener may replace itself (or the notification) during its call: it runs from
        // a copy that lives until the call returns.
        QZLink* running = listener->clone();
        // From here on only the local copy is used, so the listener may even destroy the
        // animation.
        running->callWith(this);
        delete running;
    }
}

// Scripts pass the hover id first and the press id second. Without a cursorURL function the
// cursors stay as they were.
void RAnimation::setCursor() {
    const auto hover = static_cast<std::int16_t>(readIntClamped(nextArg()));
    const auto press = static_cast<std::int16_t>(readIntClamped(nextArg()));
    if (!cursorURL)
        return;
    pressCursor = cursorURL(press);
    hoverCursor = cursorURL(hover);
    if (window)
        window->updateHover(QZEventGetLocation());
}

// Takes either an id alone or x, y and id; a non-empty second argument decides. "5" gives id 5 at
// the embedded coordinates, while "10", "20", "5" gives id 5 at 10, 20. The result is null when
// there is no source function, window or stream.
QZScriptableObject* RAnimation::create() {
    const std::string first = nextArg();
    const std::string second = nextArg();
    const std::string third = nextArg();
    std::int32_t x = kQZEmbeddedCoordinate;
    std::int32_t y = kQZEmbeddedCoordinate;
    std::int32_t id = readIntClamped(first.c_str());
    if (!second.empty()) {
        x = readIntClamped(first.c_str());
        y = readIntClamped(second.c_str());
        id = readIntClamped(third.c_str());
    }
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    if (!sourceURL || !w)
        return nullptr;
    QZIStream* stream = sourceURL(static_cast<std::int16_t>(id));
    if (!stream)
        return nullptr;
    auto* a = new RAnimation(stream, x, y, w);
    a->loadSounds(a->getSequence());
    return a;
}

void RAnimation::registerInterface() {
    QZAnimation::registerInterface();
    // Rows with kQZSIgnoreValue in the setter's place are read-only to scripts.
    static const QZSDataRow<RAnimation> kData[] = {
        QZSRow<kQZSIgnoreValue, &RAnimation::frameCount>{"frameCount"},
        QZSRow<&RAnimation::setNotification, &RAnimation::frameNotification>{"frameNotification"},
        QZSRow<&RAnimation::setFramesPerSecond, &RAnimation::getFramesPerSecond, readIntClamped>{
            "framerate"},
        QZSRow<kQZSIgnoreValue, &RAnimation::getHeight>{"height"},
        QZSRow<&RAnimation::setLoopCount, &RAnimation::loopCount, readIntClamped>{"repeatCount"},
        QZSNumberRow<&RAnimation::waitForSounds, readIntClamped>{"soundSync"},
        QZSRow<&RAnimation::setUserDataText, &RAnimation::getUserData>{"userData"},
        QZSRow<kQZSIgnoreValue, &RAnimation::getWidth>{"width"},
    };
    addDataProperties(kData);
    static const QZSMethodRow<RAnimation> kMethods[] = {
        {"hide", &RAnimation::scriptHide},
        {"paint", &RAnimation::scriptPaint},
        {"pause", &RAnimation::scriptPause},
        {"play", &RAnimation::scriptPlay},
        {"replacePaletteEntry", &RAnimation::scriptReplacePalette},
        {"resume", &RAnimation::scriptResume},
        {"setAOCursor", &RAnimation::setCursor},
        {"show", &RAnimation::scriptShow},
        {"suspend", &RAnimation::scriptSuspend},
    };
    addMethods(kMethods);
    addEvent("frameNotify");
}

// A script write passes no listener, so it also drops one that C++ code had installed.
void RAnimation::setNotification(void* v) {
    setFrameNotification(readIntClamped(v), nullptr);
}
void RAnimation::getHeight(void* b) {
    writeResult(b, bounds.bottom - bounds.top);
}
void RAnimation::getWidth(void* b) {
    writeResult(b, bounds.right - bounds.left);
}
void RAnimation::setUserDataText(void* v) {
    const char* text = v ? static_cast<const char*>(v) : "";
    // Copied before the old text is freed, so v may point into the current user data.
    auto* copy = new std::string(text);
    delete userData;
    userData = copy;
}

void RAnimation::scriptHide() {
    setVisible(0);
}
void RAnimation::scriptShow() {
    setVisible(1);
}
// The script names differ from the methods behind them: "pause" calls stop, "play" calls unpause
// and "suspend" calls pause.
void RAnimation::scriptPause() {
    stop();
}
void RAnimation::scriptPlay() {
    unpause();
}
void RAnimation::scriptResume() {
    resume();
}
void RAnimation::scriptSuspend() {
    pause();
}

// Draws into the window's background canvas, at the animation's own position unless a first
// argument is given. In that case y comes from the second argument even if it is empty, not from
// the bounds.
void RAnimation::scriptPaint() {
    const std::string first = nextArg();
    const std::string second = nextArg();
    QZTBackground* background = window ? window->getBackground() : nullptr;
    QZMemCanvas* canvas = background ? background->getCanvas() : nullptr;
    if (!canvas)
        return;
    std::int32_t x = bounds.left;
    std::int32_t y = bounds.top;
    if (!first.empty()) {
        x = readIntClamped(first.c_str());
        y = readIntClamped(second.c_str());
    }
    drawInto(x, y, canvas);
}

void RAnimation::scriptReplacePalette() {
    // The casts keep the low eight bits, so 257 would act as 1.
    const auto from = static_cast<std::uint8_t>(readIntClamped(nextArg()));
    const auto to = static_cast<std::uint8_t>(readIntClamped(nextArg()));
    replaceColorIndices(from, to, -2);
}

// Animation trigger ---------------------------------------------------------------------------

RAnimationTrigger::RAnimationTrigger(std::int32_t fps) : framesPerSecond(fps) {
    const TriggerLink link(this, &RAnimationTrigger::tick);
    task = new QZTask(&link, 0);
}

RAnimationTrigger::~RAnimationTrigger() {
    // The task must leave the application's list before it is deleted, or the list would keep a
    // dangling pointer.
    stop();
    delete task;
    task = nullptr;
    deleteHook.callWith(this);
}

// Membership in the task list is the only running state, so a started trigger with a rate of 0
// still counts as running.
bool RAnimationTrigger::isRunning() const {
    QZApp* app = QZApp::getApp();
    return app && app->getTaskList().contains(task);
}

void RAnimationTrigger::start() {
    QZApp* app = QZApp::getApp();
    if (!app)
        return;
    // Removing first keeps the task from being listed twice when start is called on a running
    // trigger.
    app->removeTask(task);
    app->addTask(task);
    // A rate of 0 or less has no period: the trigger never comes due.
    if (framesPerSecond > 0)
        nextTime = QZSysMilliseconds() + static_cast<std::uint32_t>(1000 / framesPerSecond);
}

void RAnimationTrigger::stop() {
    if (QZApp* app = QZApp::getApp())
        app->removeTask(task);
}

void RAnimationTrigger::tick() {
    if (framesPerSecond <= 0)
        return;
    // Due when the clock has reached nextTime: the difference, not the two times, is compared,
    // so the trigger keeps its pace across the clock's sign boundary and its wrap.
    if (static_cast<std::int32_t>(QZSysMilliseconds() - nextTime) < 0) {
        QZSysWakeAt(nextTime);
        return;
    }
    QZGuard guard(*this);
    fireEvent("newFrame");
    // The handler may have deleted the trigger or set the rate to 0, which would make the division
    // below fail.
    if (!guard || framesPerSecond <= 0)
        return;
    // Counts from the old deadline, not from the clock, so lateness does not add up: at 8 per
    // second a deadline of 1000 served at 1040 is followed by 1125.
    nextTime += static_cast<std::uint32_t>(1000 / framesPerSecond);
    QZSysWakeAt(nextTime);
}

// An empty argument means 8 per second, a period of 125 ms. The trigger is idle until start is
// called.
QZScriptableObject* RAnimationTrigger::create() {
    const char* arg = nextArg();
    return new RAnimationTrigger(*arg ? readIntClamped(arg) : 8);
}

void RAnimationTrigger::registerInterface() {
    // Writing the rate changes only the field: a deadline already set stands, and the new period
    // is added once it has been served.
    static const QZSDataRow<RAnimationTrigger> kData[] = {
        QZSNumberRow<&RAnimationTrigger::framesPerSecond, readIntClamped>{"framesPerSecond"},
    };
    addDataProperties(kData);
    const TriggerLink startLink(this, &RAnimationTrigger::startMethod);
    addMethod("start", &startLink);
    const TriggerLink stopLink(this, &RAnimationTrigger::stopMethod);
    addMethod("stop", &stopLink);
    addEvent("newFrame");
}
