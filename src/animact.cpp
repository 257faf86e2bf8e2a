/*
 * Runs script-built steps: an animation made from a resource, an animation a script already holds,
 * a wait on the millisecond clock, and a step that ends at once. A static create() reads the
 * script arguments, picks a form by how many were given, and returns the new action, or null with
 * a warning when it refuses them. start() hands the work to an animation or a task, whose link
 * calls back into animationDone() or tick(), and these end in finished(). Since finished() may
 * destroy the action, it comes last on those paths. The halt() overrides end the work without
 * calling finished() themselves.
 */
#include "animact.h"

#include "deathint.h"
#include "gamerand.h"
#include "qzanim.h"
#include "qzapp.h"
#include "qzistream.h"
#include "qzlink.h"
#include "qzsys.h"
#include "ranim.h"

#include <algorithm>
#include <limits>

namespace {

// The constant exists for the side effect of its initialiser, which runs once at static
// initialisation. Nothing here registers the kinds again after Action::clearRegistry().
const bool gRegistered = [] {
    Action::registerAction("AnimAction", AnimAction::create);
    Action::registerAction("PlayAnimAction", PlayAnimAction::create);
    Action::registerAction("DelayAction", DelayAction::create);
    Action::registerAction("RandomDelayAction", RandomDelayAction::create);
    Action::registerAction("EmptyAction", EmptyAction::create);
    return true;
}();

// Milliseconds since a point of the clock, wrap-safe.
std::int32_t since(std::uint32_t then) {
    // The unsigned difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 it gives 32.
    // The signed result limits a span to 2147483647 ms, about 24.8 days; a longer one reads as
    // negative.
    return static_cast<std::int32_t>(QZSysMilliseconds() - then);
}

} // namespace

// ---- AnimAction ----------------------------------------------------------------------------

AnimAction::AnimAction(std::int16_t res, std::int32_t px, std::int32_t py, std::int32_t pz,
                       std::int32_t repeat, std::int32_t interruptible)
    : Action(interruptible), repeatCount(repeat), x(px), y(py), z(pz), resID(res) {}

// Inside a destructor the virtual calls resolve to this class's own versions. After halt() the
// pointer is null, so the delete below then does nothing.
AnimAction::~AnimAction() {
    if (isActive())
        halt();
    delete animation;
}

// The last non-empty argument picks the form: 3 is id, z, repeat; 4 adds the interruptible flag; 5
// is id, x, y, z, repeat; 6 adds the flag to that. So "7", "10", "20", "0", "1" gives x 10, y 20,
// z 0, repeat 1, while "7", "0", "1" gives z 0, repeat 1. An empty argument before the last one
// still counts.
Action* AnimAction::create(std::int32_t containerInterruptible) {
    using namespace actionargs;
    const std::vector<std::string> a = read(6);
    const std::size_t n = given(a);
    if (n < 3) {
        actionWarning("AnimAction - not enough parameters");
        return nullptr;
    }
    const std::int16_t id = number16(a[0]);
    // The short forms leave x and y at this marker, which start() hands on to RAnimation as the
    // position.
    std::int32_t x = kQZEmbeddedCoordinate, y = kQZEmbeddedCoordinate, z = 0, repeat = 0;
    std::int32_t flag = containerInterruptible;
    if (n >= 5) {
        x = number(a[1]);
        y = number(a[2]);
        z = number(a[3]);
        repeat = number(a[4]);
        if (n == 6) {
            flag = number(a[5]);
            actionCreated(actionText("Creating AnimAction, resID: %d, x: %d, y: %d, z: %d, "
                                     "repeatCount: %d, interruptible: %d",
                                     id, x, y, z, repeat, flag));
        } else {
            actionCreated(actionText("Creating AnimAction, resID: %d, x: %d, y: %d, z: %d, "
                                     "repeatCount: %d, interruptible: (container specified)",
                                     id, x, y, z, repeat));
        }
    } else {
        z = number(a[1]);
        repeat = number(a[2]);
        if (n == 4) {
            flag = number(a[3]);
            actionCreated(actionText("Creating AnimAction, resID: %d, z: %d, repeatCount: %d, "
                                     "interruptible: %d",
                                     id, z, repeat, flag));
        } else {
            actionCreated(actionText("Creating AnimAction, resID: %d, z: %d, repeatCount: %d, "
                                     "interruptible: (container specified)",
                                     id, z, repeat));
        }
    }
    return new AnimAction(id, x, y, z, repeat, flag);
}

// An id of -1, no source hook, no window or no stream ends the action at once, so its container is
// not left waiting. The return matters, because the action may be gone after finished().
void AnimAction::start() {
    Action::start();
    QZTrinketWindow* window = QZTrinketWindow::firstWindow;
    QZIStream* stream = resID != -1 && sourceURL && window ? sourceURL(resID) : nullptr;
    if (stream == nullptr) {
        finished();
        return;
    }
    animation = new RAnimation(stream, x, y, window);
    animation->setZ(z);
    animation->waitForSounds = 0;
    // The link is in place before play() and unpause(), so a pause reached as soon as the
    // animation runs is already reported to this action.
    const QZLinkToObj<AnimAction> done(this, &AnimAction::animationDone);
    QZLinkReplace(animation->pausedLink, &done);
    animation->setMovable(0);
    animation->setTouchy(0);
    animation->play();
    animation->unpause();
}

// Called through the animation's own paused link, and halt() deletes that same animation. Nothing
// after halt() may use it, and finished() stays last because it may destroy the action.
void AnimAction::animationDone() {
    halt();
    finished();
}

// The member is cleared before the delete, so anything the animation's destructor sets off that
// comes back here finds null and not a half-destroyed object. Calling it with no animation is
// harmless.
void AnimAction::halt() {
    Action::halt();
    RAnimation* gone = animation;
    animation = nullptr;
    delete gone;
}

void AnimAction::pause() {
    if (animation)
        animation->pause();
}

void AnimAction::resume() {
    if (animation)
        animation->resume();
}

// ---- PlayAnimAction ------------------------------------------------------------------------

PlayAnimAction::PlayAnimAction(QZAnimation* anim, std::int32_t interruptible)
    : Action(interruptible), animation(anim) {}

// The death interest must be withdrawn while the animation lives, or its link would later call
// into a destroyed action. A null pointer means the animation went first.
PlayAnimAction::~PlayAnimAction() {
    if (isActive())
        halt();
    if (animation)
        removeDeathInterest(animation, this);
}

Action* PlayAnimAction::create(std::int32_t containerInterruptible) {
    using namespace actionargs;
    const std::vector<std::string> a = read(2);
    // The cast gives null both for a variable without an object and for an object that is no
    // QZAnimation, so the two cases are refused with the same warning.
    auto* anim = dynamic_cast<QZAnimation*>(object(a[0]));
    if (anim == nullptr) {
        actionWarning(actionText("PlayAnimAction - unknown object: %s", a[0].c_str()));
        return nullptr;
    }
    std::int32_t flag = containerInterruptible;
    if (given(a) == 2) {
        flag = number(a[1]);
        actionCreated(
            actionText("Creating PlayAnimAction, RAnimation variable name: %s, interruptible: %d",
                       a[0].c_str(), flag));
    } else {
        actionCreated(actionText("Creating PlayAnimAction, RAnimation variable name: %s, "
                                 "interruptible: (container specified)",
                                 a[0].c_str()));
    }
    // The script owns the animation and may destroy it before the action. The death link clears
    // the pointer then; it needs the action's address, so it is registered after construction,
    // under the same pair the destructor removes.
    auto* action = new PlayAnimAction(anim, flag);
    const QZLinkToObj<PlayAnimAction> died(action, &PlayAnimAction::animationDeleted);
    registerDeathInterest(anim, action, &died);
    return action;
}

// Needs a non-null animation, which its callers check first. It can run while the retired link is
// itself the one being called, by way of animationDone().
void PlayAnimAction::dropCompletionLink() {
    QZLinkRetire(animation->pausedLink, nullptr);
    animation->waitForSounds = 0;
}

// There is no play() here: the script's animation runs on from where it stands. With the animation
// already destroyed the action simply ends.
void PlayAnimAction::start() {
    Action::start();
    if (animation == nullptr) {
        finished();
        return;
    }
    dropCompletionLink();
    const QZLinkToObj<PlayAnimAction> done(this, &PlayAnimAction::animationDone);
    QZLinkReplace(animation->pausedLink, &done);
    animation->unpause();
}

// The script's animation is not stopped, it rests where it paused. Its link goes before
// finished(), so a later pause caused by the script does not report to an action that has ended or
// been destroyed.
void PlayAnimAction::animationDone() {
    if (animation)
        dropCompletionLink();
    finished();
}

// The link is dropped before stop(), so that stopping cannot be taken for a normal end and call
// animationDone().
void PlayAnimAction::halt() {
    Action::halt();
    if (animation == nullptr)
        return;
    dropCompletionLink();
    animation->stop();
}

void PlayAnimAction::pause() {
    if (animation)
        animation->pause();
}

void PlayAnimAction::resume() {
    if (animation)
        animation->resume();
}

// From here on the null checks in the other methods take effect, and the destructor skips removing
// the interest.
void PlayAnimAction::animationDeleted() {
    animation = nullptr;
}

// ---- EmptyAction ---------------------------------------------------------------------------

Action* EmptyAction::create(std::int32_t containerInterruptible) {
    const std::vector<std::string> a = actionargs::read(1);
    std::int32_t flag = containerInterruptible;
    if (actionargs::given(a) == 1) {
        flag = actionargs::number(a[0]);
        actionCreated(actionText("Creating EmptyAction - interruptible: %d", flag));
    } else {
        actionCreated("Creating EmptyAction - interruptible (container specified)");
    }
    return new EmptyAction(flag);
}

// The finish link runs before start() returns, so a caller must expect the action to have ended,
// or to be gone, by then.
void EmptyAction::start() {
    Action::start();
    finished();
}

// ---- DelayAction ---------------------------------------------------------------------------

DelayAction::DelayAction(std::int32_t wait, std::int32_t interruptible)
    : Action(interruptible), delay(wait) {}

// An active wait still has its task on the application's list; halt() takes it off before the
// member frees it.
DelayAction::~DelayAction() {
    if (isActive())
        halt();
}

Action* DelayAction::create(std::int32_t containerInterruptible) {
    using namespace actionargs;
    const std::vector<std::string> a = read(2);
    const std::size_t n = given(a);
    if (n == 0) {
        actionWarning("DelayAction - not enough parameters");
        return nullptr;
    }
    const std::int32_t wait = number(a[0]);
    std::int32_t flag = containerInterruptible;
    if (n == 2) {
        flag = number(a[1]);
        actionCreated(actionText("Creating DelayAction, delayTime (in ms): %d, interruptible: %d",
                                 wait, flag));
    } else {
        actionCreated(actionText("Creating DelayAction, delayTime (in ms): %d, interruptible: "
                                 "(container specified)",
                                 wait));
    }
    return new DelayAction(wait, flag);
}

void DelayAction::start() {
    Action::start();
    startWaiting(delay);
}

// Shared by the fixed and the random delay. The task is made once and reused, so a suspension left
// by an earlier run must be cleared, and removing before adding keeps a restart from listing it
// twice.
void DelayAction::startWaiting(std::int32_t wait) {
    if (!task) {
        const QZLinkToObj<DelayAction> link(this, &DelayAction::tick);
        task = std::make_unique<QZTask>(&link, 0);
    }
    task->suspended = false;
    if (QZApp* app = QZApp::getApp()) {
        app->removeTask(task.get());
        app->addTask(task.get());
    }
    remaining = wait;
    clock = QZSysMilliseconds();
}

// With a wait of 500 begun at 1000, a turn at 1200 sees 200 gone and asks to be woken at 1500; a
// turn at 1510 sees 510 and ends the wait. A wait of zero or less ends on the first turn.
void DelayAction::tick() {
    if (since(clock) < remaining) {
        QZSysWakeAt(clock + static_cast<std::uint32_t>(remaining));
        return;
    }
    // The task stays for the next start; only its place on the list goes.
    if (QZApp* app = QZApp::getApp())
        app->removeTask(task.get());
    finished();
}

// Banks the time already waited: 200 gone of 500 leaves 300. The check for a task already
// suspended keeps a second pause from subtracting the same span again.
void DelayAction::pause() {
    if (!active || !task || task->suspended)
        return;
    task->suspended = true;
    remaining -= since(clock);
}

// Restarting the clock is what leaves the paused span out, as pause() has already taken off the
// time before it.
void DelayAction::resume() {
    if (!active || !task || !task->suspended)
        return;
    task->suspended = false;
    clock = QZSysMilliseconds();
}

// The task object is kept for another start; just its place on the list goes.
void DelayAction::halt() {
    Action::halt();
    if (task)
        if (QZApp* app = QZApp::getApp())
            app->removeTask(task.get());
}

// ---- RandomDelayAction ---------------------------------------------------------------------

RandomDelayAction::RandomDelayAction(std::int32_t lo, std::int32_t hi, std::int32_t interruptible)
    : DelayAction(lo, interruptible), max(hi), min(lo) {}

// The bounds are stored as given, with no check of their order; start() copes with a maximum below
// the minimum.
Action* RandomDelayAction::create(std::int32_t containerInterruptible) {
    using namespace actionargs;
    const std::vector<std::string> a = read(3);
    const std::size_t n = given(a);
    if (n < 2) {
        actionWarning("RandomDelayAction - not enough parameters");
        return nullptr;
    }
    const std::int32_t lo = number(a[0]), hi = number(a[1]);
    std::int32_t flag = containerInterruptible;
    if (n == 3) {
        flag = number(a[2]);
        actionCreated(actionText("Creating RandomDelayAction, min delay time (ms): %d, max delay "
                                 "time (ms): %d, interruptible: %d",
                                 lo, hi, flag));
    } else {
        actionCreated(actionText("Creating RandomDelayAction, min delay time (ms): %d, max delay "
                                 "time (ms): %d, interruptible: (container specified)",
                                 lo, hi));
    }
    return new RandomDelayAction(lo, hi, flag);
}

// Calls Action::start() directly, because DelayAction::start() would begin a wait of the minimum.
void RandomDelayAction::start() {
    Action::start();
    std::int64_t wait = min;
    if (max != min) {
        // With 1000 and 3000 the span is 2000, and r = 5000 adds 1000, for a wait of 2000; the
        // maximum itself is not reached. As r ends at 32767, a wider span adds at most that. The
        // 64-bit type keeps bounds of opposite sign from overflowing.
        const std::int64_t span = static_cast<std::int64_t>(max) - min;
        wait += gameRand() % span; // r is never negative: so is the remainder
    }
    // A minimum near the 32-bit limit plus the random part can pass it, so the sum is cut before
    // it is narrowed.
    wait = std::clamp<std::int64_t>(wait, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
    startWaiting(static_cast<std::int32_t>(wait));
}
