#include "mapact.h"

#include "deathint.h"
#include "qzlink.h"
#include "rmap.h"

#include <string>
#include <vector>

namespace {

const bool gRegistered = [] {
    Action::registerAction("MapAction", MapAction::create);
    return true;
}();

using Link = QZLinkToObj<MapAction>;

} // namespace

MapAction::MapAction(RMap* map, std::int32_t interruptible) : Action(interruptible), map(map) {}

MapAction::~MapAction() {
    if (isActive())
        halt();
    if (map) {
        // The map outlives the action: it must not call back into it.
        withdrawLink();
        removeDeathInterest(map, this);
    }
}

Action* MapAction::create(std::int32_t containerInterruptible) {
    using namespace actionargs;
    const std::vector<std::string> a = read(2);
    // Only a map is taken: an object of any other class is an unknown map.
    auto* map = dynamic_cast<RMap*>(object(a[0]));
    if (!map) {
        actionWarning(actionText("MapAction - unknown map: %s", a[0].c_str()));
        return nullptr;
    }
    std::int32_t flag = containerInterruptible;
    if (!a[1].empty()) {
        flag = number(a[1]);
        actionCreated(actionText("Creating MapAction - RMap variable name: %s, interruptible: %d",
                                 a[0].c_str(), flag));
    } else {
        actionCreated(actionText("Creating MapAction - RMap variable name: %s, interruptible: "
                                 "(container specified)",
                                 a[0].c_str()));
    }
    auto* action = new MapAction(map, flag);
    const Link died(action, &MapAction::onMapDeath);
    registerDeathInterest(map, action, &died);
    return action;
}

void MapAction::withdrawLink() {
    const QZLink* link = map ? map->getFinishedLink() : nullptr;
    if (link && link->getObject() == this)
        map->setFinishedLink(nullptr);
}

void MapAction::start() {
    Action::start();
    if (!map) {
        finished();
        return;
    }
    const Link link(this, &MapAction::mapFinished);
    map->setFinishedLink(&link);
    map->move();
}

void MapAction::mapFinished(void*) {
    // Only the walk this action started ends it.
    if (!isActive())
        return;
    const QZGuard alive(*this);
    halt();
    if (alive)
        finished();
}

void MapAction::halt() {
    const QZGuard alive(*this);
    if (!isActive() && map) {
        // The whole walk is done at once, without telling this idle action of its end (a
        // map without moves ends inside "move").
        withdrawLink();
        map->move();
        if (!alive)
            return;
    }
    Action::halt();
    if (map)
        map->interruptMove();
}

void MapAction::pause() {
    if (map)
        map->pause();
}

void MapAction::resume() {
    if (map)
        map->resume();
}

void MapAction::onMapDeath(void*) {
    map = nullptr;
}
