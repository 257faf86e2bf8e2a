// The animation actions (play a new animation to its first pause point or its end, or let an
// animation that a script holds run on), the empty action, and the delays on the system's
// millisecond clock.
#pragma once

#include "action.h"
#include "qztask.h"

#include <cstdint>
#include <memory>

class QZAnimation;
class QZIStream;
class RAnimation;

class AnimAction : public Action {
public:
    using SourceURL = QZIStream* (*)(std::int16_t id);

    AnimAction(std::int16_t resID, std::int32_t x, std::int32_t y, std::int32_t z,
               std::int32_t repeatCount, std::int32_t interruptible);
    ~AnimAction() override;

    void halt() override;
    void pause() override;
    void resume() override;
    void start() override;

    RAnimation* getAnimation() const { return animation; }
    std::int32_t getRepeatCount() const { return repeatCount; }

    static void setSourceURL(SourceURL hook) { sourceURL = hook; }
    static SourceURL getSourceURL() { return sourceURL; }
    static Action* create(std::int32_t containerInterruptible);

private:
    void animationDone();

    // Kept for the creation text: the animation plays to its first pause point or end.
    std::int32_t repeatCount;
    std::int32_t x, y, z;
    RAnimation* animation = nullptr; // owned while playing
    std::int16_t resID;

    static inline SourceURL sourceURL = nullptr;
};

class PlayAnimAction : public Action {
public:
    PlayAnimAction(QZAnimation* animation, std::int32_t interruptible);
    ~PlayAnimAction() override;

    void halt() override;
    void pause() override;
    void resume() override;
    void start() override;

    QZAnimation* getAnimation() const { return animation; }

    static Action* create(std::int32_t containerInterruptible);

private:
    void animationDone();
    void animationDeleted();
    void dropCompletionLink();

    QZAnimation* animation; // not owned; null once destroyed
};

class EmptyAction : public Action {
public:
    explicit EmptyAction(std::int32_t interruptible) : Action(interruptible) {}
    ~EmptyAction() override = default;

    void start() override;

    static Action* create(std::int32_t containerInterruptible);
};

// Waits a number of milliseconds, paused spans left out; checked once per main-loop turn.
class DelayAction : public Action {
public:
    DelayAction(std::int32_t delay, std::int32_t interruptible);
    ~DelayAction() override;

    void halt() override;
    void pause() override;
    void resume() override;
    void start() override;

    std::int32_t getRemaining() const { return remaining; }
    QZTask* getTask() const { return task.get(); }

    static Action* create(std::int32_t containerInterruptible);

protected:
    // Starts waiting for the given time.
    void startWaiting(std::int32_t wait);

private:
    void tick();

    std::uint32_t clock = 0;
    std::int32_t delay;
    std::int32_t remaining = 0;
    std::unique_ptr<QZTask> task;
};

// Waits min + (r modulo (max - min)) milliseconds for a random r of 0..32767; min when the
// two are equal.
class RandomDelayAction : public DelayAction {
public:
    RandomDelayAction(std::int32_t min, std::int32_t max, std::int32_t interruptible);

    void start() override;

    static Action* create(std::int32_t containerInterruptible);

private:
    std::int32_t max;
    std::int32_t min;
};
