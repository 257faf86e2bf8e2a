/*
 * Moves a trinket along one or both axes, one step for each frame notice of a pacing animation,
 * and ends when each moving axis has passed its final value. Scripts enter through the create
 * functions, which share build to read arguments, make the action and register for the death of
 * both objects. start takes over the animation's frame notification; halt gives it back and puts
 * the trinket at its final place. If the animation dies during a move no more steps come, so the
 * move is queued for a shared task to end.
 */
#include "moveact.h"

#include "deathint.h"
#include "qzao.h"
#include "qzapp.h"
#include "qzlink.h"
#include "qzsys.h"
#include "qztask.h"
#include "ranim.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The initialisation of this constant does the registering, so no other code has to call for it.
const bool gRegistered = [] {
    Action::registerAction("MoveXAction", MoveXAction::create);
    Action::registerAction("MoveYAction", MoveYAction::create);
    Action::registerAction("MoveXYAction", MoveXYAction::create);
    return true;
}();

MoveAxis axisOf(std::int32_t initial, std::int32_t velocity, std::int32_t acceleration,
                std::int32_t final) {
    MoveAxis a;
    a.initial = initial;
    a.position = initial;
    a.velocity = velocity;
    a.acceleration = acceleration;
    a.final = final;
    return a;
}

// Moves whose pacing animation died while they ran, finished by one task on the next turn of
// the main loop (never from inside the death notice).
std::vector<MoveAction*> sEnding;
// Made at the first need in stopLater and then kept for reuse.
std::unique_ptr<QZTask> sEnder;

void endPending(void*) {
    // Ending a move can run code that destroys or queues other moves, and the destructor erases
    // from this same list. So each move is taken out before it is ended, and the front is looked
    // up afresh instead of keeping an iterator.
    while (!sEnding.empty()) {
        MoveAction* move = sEnding.front();
        sEnding.erase(sEnding.begin());
        move->animationGone();
    }
    if (QZApp* app = QZApp::getApp())
        app->removeTask(sEnder.get());
}

} // namespace

MoveAction::MoveAction(Axes axes, RAnimation* animation, QZTrinket* trinket, const MoveAxis& x,
                       const MoveAxis& y, std::int32_t interruptible)
    : Action(interruptible), axes(axes), axis{x, y}, trinket(trinket), animation(animation) {
    // Saved here as well as in start, so that halting an action that never started puts back the
    // flag it found.
    savedNotification = animation ? animation->isFrameNotificationOn() : 0;
}

MoveAction::~MoveAction() {
    // A running move is completed, not abandoned: the trinket goes to its final place and the
    // animation gets its flag back.
    if (isActive())
        halt();
    // An entry left in the queue would be a dangling pointer when endPending runs.
    std::erase(sEnding, this);
    if (animation)
        removeDeathInterest(animation, this);
    // An object in both roles was registered once, so its interest is removed once.
    if (trinket && static_cast<void*>(trinket) != static_cast<void*>(animation))
        removeDeathInterest(trinket, this);
}

Action* MoveAction::build(Axes axes, const char* kind, std::int32_t containerInterruptible) {
    using namespace actionargs;
    // Four numbers per axis: initial, velocity, acceleration, final. With two names and the flag,
    // one axis reads 7 arguments and two axes read 11.
    const std::size_t numbers = axes == kXY ? 8 : 4;
    const std::vector<std::string> a = read(2 + numbers + 1);
    const std::string& flagText = a.back();
    auto* anim = dynamic_cast<RAnimation*>(object(a[0]));
    auto* moved = dynamic_cast<QZTrinket*>(object(a[1]));
    if (!anim)
        actionWarning(actionText("%s - unknown animation: %s", kind, a[0].c_str()));
    if (!moved)
        actionWarning(actionText("%s - unknown trinket: %s", kind, a[1].c_str()));
    // Checked after both warnings, so a script with two wrong names is told of both.
    if (!anim || !moved)
        return nullptr;
    // The flag may be left out, but if the last number is empty too, the list is too short.
    if (flagText.empty() && a[1 + numbers].empty()) {
        actionWarning(actionText("%s - not enough parameters", kind));
        return nullptr;
    }
    std::vector<std::int32_t> n;
    for (std::size_t i = 0; i < numbers; ++i)
        n.push_back(number(a[2 + i]));
    const std::int32_t flag = flagText.empty() ? containerInterruptible : number(flagText);
    const std::string tail =
        flagText.empty() ? std::string("(container specified)") : std::to_string(flag);
    std::string text = actionText("Creating %s - RAnimation variable name: %s, QZTrinket "
                                  "variable name: %s, ",
                                  kind, a[0].c_str(), a[1].c_str());
    // A single axis uses only the first name, so that one depends on the kind; the second is
    // reached only with two axes.
    const char* axisNames[] = {axes == kY ? "Y" : "X", "Y"};
    for (std::size_t g = 0; g < numbers / 4; ++g) {
        const char* v = axisNames[g];
        text += actionText("initial %s: %d, %s velocity: %d, %s acceleration: %d, final %s: %d, ",
                           v, n[4 * g], v, n[4 * g + 1], v, n[4 * g + 2], v, n[4 * g + 3]);
    }
    actionCreated(text + "interruptible: " + tail);
    const MoveAxis first = axisOf(n[0], n[1], n[2], n[3]);
    // With one axis, n holds four entries and n[4] does not exist.
    const MoveAxis second = numbers == 8 ? axisOf(n[4], n[5], n[6], n[7]) : MoveAxis{};
    MoveAction* action = nullptr;
    switch (axes) {
    case kX:
        action = new MoveXAction(anim, moved, n[0], n[1], n[2], n[3], flag);
        break;
    case kY:
        action = new MoveYAction(anim, moved, n[0], n[1], n[2], n[3], flag);
        break;
    case kXY:
        action = new MoveXYAction(anim, moved, first, second, flag);
        break;
    }
    const QZLinkToObj<MoveAction> died(action, &MoveAction::objectDied);
    registerDeathInterest(anim, action, &died);
    // If the animation moves itself, one registration is enough, because objectDied clears both
    // roles from a single notice.
    if (static_cast<void*>(moved) != static_cast<void*>(anim))
        registerDeathInterest(moved, action, &died);
    return action;
}

void MoveAction::place(bool atFinal) {
    if (!trinket)
        return;
    const std::int32_t x = atFinal ? axis[0].final : axis[0].position;
    const std::int32_t y = atFinal ? axis[1].final : axis[1].position;
    // Only the moving axis is written, so a horizontal move leaves alone a y that other code sets
    // meanwhile.
    switch (axes) {
    case kX:
        trinket->setX(x);
        break;
    case kY:
        trinket->setY(y);
        break;
    case kXY:
        trinket->setPosition(x, y);
        break;
    }
}

bool MoveAction::done() const {
    switch (axes) {
    case kX:
        return axis[0].passed();
    case kY:
        return axis[1].passed();
    case kXY:
        // The axis that passes first goes on being stepped until the other has passed too; halt
        // then sets both to their final values.
        return axis[0].passed() && axis[1].passed();
    }
    return false;
}

void MoveAction::start() {
    // A restart while running keeps the flag saved before the move took the animation over.
    const bool running = isActive() && animation && animation->isFrameNotificationOn() == 1;
    Action::start();
    // With either object gone there is nothing to run, so the action reports its end at once.
    if (!animation || !trinket) {
        finished();
        return;
    }
    // Must be read before the next call sets the flag to 1, or halt would restore the move's own
    // setting.
    if (!running)
        savedNotification = animation->isFrameNotificationOn();
    const QZLinkToObj<MoveAction> link(this, &MoveAction::step);
    animation->setFrameNotification(1, &link);
    animation->unpause();
    for (MoveAxis& a : axis)
        a.position = a.initial;
    // Shows the trinket at its initial place before the first frame notice arrives.
    place(false);
}

void MoveAction::step() {
    QZGuard guard(*this);
    // The trinket died since the last frame; the move ends here, at the first step after its
    // death.
    if (!trinket) {
        halt();
        finished();
        return;
    }
    for (std::int32_t i = 0; i < 2; ++i) {
        // Bit 0 of axes stands for the first entry of axis and bit 1 for the second.
        if (axes & (1 << i)) {
            // The position moves by the old velocity before that changes: initial 10, velocity 4,
            // acceleration 2 gives 14, 20, 28.
            axis[i].position += axis[i].velocity;
            axis[i].velocity += axis[i].acceleration;
        }
    }
    if (done()) {
        // The position that passed the end is not shown, because halt places the trinket exactly
        // at its final value. The guard covers the case that halting destroys this action.
        halt();
        if (guard)
            finished();
        return;
    }
    place(false);
}

void MoveAction::halt() {
    Action::halt();
    if (animation) {
        animation->setFrameNotification(savedNotification, nullptr);
        animation->stop();
    }
    // An early halt also ends at the final place, not where the trinket happened to be. place does
    // nothing if the trinket is gone.
    place(true);
}

void MoveAction::pause() {
    // Steps come only from the animation's frames, so holding the animation holds the move.
    if (animation)
        animation->pause();
}

void MoveAction::resume() {
    if (animation)
        animation->resume();
}

void MoveAction::objectDied(void* object) {
    // The pacing animation may be the trinket moved: both go.
    if (object == static_cast<void*>(trinket))
        trinket = nullptr;
    // Only this loss needs the queue: with just the trinket gone, frames still arrive and the next
    // step ends the move.
    if (object == static_cast<void*>(animation)) {
        animation = nullptr;
        if (isActive())
            stopLater();
    }
}

void MoveAction::stopLater() {
    QZApp* app = QZApp::getApp();
    // Without an app there is no loop to run the task, and a move already queued must not be
    // entered twice.
    if (!app || std::find(sEnding.begin(), sEnding.end(), this) != sEnding.end())
        return;
    if (!sEnder) {
        const QZLinkToFct link(endPending);
        sEnder = std::make_unique<QZTask>(&link, 0);
    }
    sEnding.push_back(this);
    // Several moves may be queued before the task runs; removing it first keeps it from being
    // added twice.
    app->removeTask(sEnder.get());
    app->addTask(sEnder.get());
    QZSysWakeAt(QZSysMilliseconds()); // at the next turn
}

void MoveAction::animationGone() {
    // The move may have been halted between queueing and this turn, and then there is no end to
    // report.
    if (!isActive())
        return;
    QZGuard guard(*this);
    halt();
    if (guard)
        finished();
}

// The unused axis keeps default values, which step, place and done do not look at for this kind.
MoveXAction::MoveXAction(RAnimation* a, QZTrinket* t, std::int32_t initial, std::int32_t velocity,
                         std::int32_t acceleration, std::int32_t final, std::int32_t interruptible)
    : MoveAction(kX, a, t, axisOf(initial, velocity, acceleration, final), MoveAxis{},
                 interruptible) {}

Action* MoveXAction::create(std::int32_t containerInterruptible) {
    return build(kX, "MoveXAction", containerInterruptible);
}

// The values go into the second axis even though it moves alone, as the bit test in step and the
// cases in place expect.
MoveYAction::MoveYAction(RAnimation* a, QZTrinket* t, std::int32_t initial, std::int32_t velocity,
                         std::int32_t acceleration, std::int32_t final, std::int32_t interruptible)
    : MoveAction(kY, a, t, MoveAxis{}, axisOf(initial, velocity, acceleration, final),
                 interruptible) {}

Action* MoveYAction::create(std::int32_t containerInterruptible) {
    return build(kY, "MoveYAction", containerInterruptible);
}

MoveXYAction::MoveXYAction(RAnimation* a, QZTrinket* t, const MoveAxis& x, const MoveAxis& y,
                           std::int32_t interruptible)
    : MoveAction(kXY, a, t, x, y, interruptible) {}

Action* MoveXYAction::create(std::int32_t containerInterruptible) {
    // The name given here only labels warnings and the creation message; scripts find the action
    // by the name registered at the top.
    return build(kXY, "MoveXYAction", containerInterruptible);
}
