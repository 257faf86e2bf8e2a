// The map action: a walk of the map board run as one step of an action container. Starting
// the action starts the walk; the action finishes when the walk ends. Halting brings the board
// to the state the complete walk leaves; pausing and resuming reach the walk.
#pragma once

#include <cstdint>

#include "action.h"

class RMap;

class MapAction : public Action {
public:
    // The map is borrowed (the script variable that made it owns it); the action hears of
    // its destruction.
    MapAction(RMap* map, std::int32_t interruptible);
    ~MapAction() override;

    void halt() override;
    void pause() override;
    void resume() override;
    void start() override;

    // The map's finished link: the walk has ended.
    void mapFinished(void* map);
    void onMapDeath(void* map);
    RMap* getMap() const { return map; }

    static Action* create(std::int32_t containerInterruptible);

private:
    // Takes this action's link off the map; another's stays.
    void withdrawLink();

    RMap* map;
};
