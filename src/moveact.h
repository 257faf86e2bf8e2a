// Move actions: a trinket moved along x, y or both in steps paced by a script animation's
// per-frame notification, each step adding the velocity to the position and the acceleration
// to the velocity, until the position passes the final value.
#pragma once

#include <cstdint>

#include "action.h"

class QZTrinket;
class RAnimation;

// One axis of a move.
struct MoveAxis {
    std::int32_t position = 0;
    std::int32_t acceleration = 0;
    std::int32_t initial = 0;
    std::int32_t final = 0;
    std::int32_t velocity = 0;

    // Strictly beyond a final value that differs from the initial one.
    bool passed() const {
        return (initial < final && position > final) || (initial > final && position < final);
    }
};

// The family's common body; the kinds differ in the axes they drive.
class MoveAction : public Action {
public:
    enum Axes : std::int32_t { kX = 1, kY = 2, kXY = 3 };

    MoveAction(Axes axes, RAnimation* animation, QZTrinket* trinket, const MoveAxis& x,
               const MoveAxis& y, std::int32_t interruptible);
    ~MoveAction() override;

    void halt() override;
    void pause() override;
    void resume() override;
    void start() override;

    void step();
    void objectDied(void* object);
    // Ends a running move whose pacing animation has gone.
    void animationGone();

    const MoveAxis& xAxis() const { return axis[0]; }
    const MoveAxis& yAxis() const { return axis[1]; }
    RAnimation* getAnimation() const { return animation; }
    QZTrinket* getTrinket() const { return trinket; }

protected:
    // Reads the arguments of the kind and builds it, or reports and answers null.
    static Action* build(Axes axes, const char* kind, std::int32_t containerInterruptible);

private:
    void place(bool atFinal);
    bool done() const;
    void stopLater();

    Axes axes;
    std::int32_t savedNotification = 0;
    MoveAxis axis[2];
    QZTrinket* trinket;
    RAnimation* animation;
};

class MoveXAction : public MoveAction {
public:
    MoveXAction(RAnimation* a, QZTrinket* t, std::int32_t initial, std::int32_t velocity,
                std::int32_t acceleration, std::int32_t final, std::int32_t interruptible);
    static Action* create(std::int32_t containerInterruptible);
};

class MoveYAction : public MoveAction {
public:
    MoveYAction(RAnimation* a, QZTrinket* t, std::int32_t initial, std::int32_t velocity,
                std::int32_t acceleration, std::int32_t final, std::int32_t interruptible);
    static Action* create(std::int32_t containerInterruptible);
};

class MoveXYAction : public MoveAction {
public:
    MoveXYAction(RAnimation* a, QZTrinket* t, const MoveAxis& x, const MoveAxis& y,
                 std::int32_t interruptible);
    static Action* create(std::int32_t containerInterruptible);
};
