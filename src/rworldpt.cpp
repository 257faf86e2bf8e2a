/*
 * Connects scripts to World Memory's properties, players and work station thresholds. Every live
 * port sits in one shared list, and a class-wide hook walks that list when a player or the whole
 * world goes, so that a port drops its pointers in time. Registering the interface shows the
 * global properties and binds the current player; activating or removing a player moves that
 * binding. The threshold and property-declaring methods take their operands from the shared
 * argument list, in a fixed order.
 */
#include "rworldpt.h"

#include "gamelog.h"
#include "places.h"
#include "player.h"
#include "worldmem.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Every port alive, so that none keeps a player or a property that World Memory frees.
std::vector<RWorldPort*> sPorts;

// The thresholds of the work station named by the next argument, or null.
AutoLevelThresholds* thresholdsArg() {
    std::int32_t id = locationNameToId(QZScriptableObject::nextArg());
    // Ids count from 1 and the array from 0, so id 1 is entry 0 and id kWorkStationCount is the
    // last; an id outside that range gives null.
    return id >= 1 && id <= kWorkStationCount ? &gAutoLevelThresholds[id - 1] : nullptr;
}

// An unknown station reads as empty text, which a script can tell apart from a threshold of 0.
void readThreshold(void* result, std::int32_t AutoLevelThresholds::*field) {
    if (AutoLevelThresholds* t = thresholdsArg())
        QZScriptableObject::writeResult(result, t->*field);
    else
        QZScriptableObject::writeResult(result, "");
}

// The new value arrives in text, while the station still comes from the argument list. For an
// unknown station the write is dropped.
void writeThreshold(void* text, std::int32_t AutoLevelThresholds::*field) {
    if (AutoLevelThresholds* t = thresholdsArg())
        t->*field = parseScriptNumberWrapped(static_cast<const char*>(text));
}

// "name, persistent": persistent is 1 when missing or empty.
template <class P> void appendProperty(QZList<Property>& table) {
    std::string name = QZScriptableObject::nextArg();
    const char* flag = QZScriptableObject::nextArg();
    std::int32_t persistent = *flag ? parseScriptNumberWrapped(flag) : 1;
    table.add(new P(name.c_str(), persistent, kPropertyReadWrite));
}

} // namespace

QZScriptableObject* makeWorldPort() {
    return new RWorldPort;
}

RWorldPort::RWorldPort() {
    // True for the first port, and again for the first one made after all others have gone, so the
    // hook is not set anew for each port.
    if (sPorts.empty())
        setPlayerGoneHook(worldGoes);
    sPorts.push_back(this);
}

RWorldPort::~RWorldPort() {
    // The hook runs first, while the port is still listed and boundPlayer still answers.
    deleteHook.callWith(this);
    sPorts.erase(std::remove(sPorts.begin(), sPorts.end(), this), sPorts.end());
    bound = nullptr;
}

// A null player means that the whole world goes. The list is walked in place, so nothing called
// from here may create or destroy a port.
void RWorldPort::worldGoes(Player* player) {
    for (RWorldPort* port : sPorts) {
        if (player == nullptr)
            port->releaseWorld();
        else if (port->bound == player)
            port->unbind();
    }
}

// Overwrites bound without detaching the old player, so unbind has to come first unless nothing is
// bound yet.
void RWorldPort::bind(Player* player) {
    bound = player;
    if (player)
        player->attach(*this);
}

void RWorldPort::unbind() {
    if (bound)
        bound->detach(*this);
    bound = nullptr;
}

void RWorldPort::releaseWorld() {
    unbind();
    // The names are read from the properties themselves, so this has to run while World Memory
    // still holds them.
    for (Property* p : shownGlobals)
        removeProperty(p->getName());
    shownGlobals.clear();
}

void RWorldPort::registerInterface() {
    using Link = QZLinkToObj<RWorldPort>;
    static const QZSDataRow<RWorldPort> kData[] = {
        QZSRow<kQZSIgnoreValue, &RWorldPort::getPlayersCount>{"playersCount"},
        {"wsAutoLevelingA", &RWorldPort::setThresholdA, &RWorldPort::getThresholdA},
        {"wsAutoLevelingB", &RWorldPort::setThresholdB, &RWorldPort::getThresholdB},
        {"wsAutoLevelingX", &RWorldPort::setThresholdX, &RWorldPort::getThresholdX},
        {"wsAutoLevelingY", &RWorldPort::setThresholdY, &RWorldPort::getThresholdY},
    };
    addDataProperties(kData);
    // Each global is remembered as it is added, because releaseWorld later takes off exactly
    // these.
    for (QZListLocator<Property> at(worldGlobalProperties()); Property* p = at.current();
         at.next()) {
        p->addTo(*this);
        shownGlobals.push_back(p);
    }
    struct Method {
        const char* name;
        void (RWorldPort::*method)();
    };
    const Method methods[] = {
        {"activateDataFile", &RWorldPort::activateDataFileMethod},
        {"addGlobalIntProperty", &RWorldPort::addGlobalIntProperty},
        {"addGlobalStringProperty", &RWorldPort::addGlobalStringProperty},
        {"addIntProperty", &RWorldPort::addIntProperty},
        {"addStringProperty", &RWorldPort::addStringProperty},
    };
    for (const Method& m : methods) {
        Link link(this, m.method);
        addMethod(m.name, &link);
    }
    bind(worldCurrentPlayer());
    Link activate(this, &RWorldPort::activatePlayer);
    addMethod("activatePlayer", &activate);
    Link remove(this, &RWorldPort::removePlayer);
    addMethod("removePlayer", &remove);
}

void RWorldPort::getPlayersCount(void* result) {
    writeResult(result, worldPlayers().getCount());
}

void RWorldPort::getThresholdA(void* result) {
    readThreshold(result, &AutoLevelThresholds::a);
}
void RWorldPort::setThresholdA(void* text) {
    writeThreshold(text, &AutoLevelThresholds::a);
}
void RWorldPort::getThresholdB(void* result) {
    readThreshold(result, &AutoLevelThresholds::b);
}
void RWorldPort::setThresholdB(void* text) {
    writeThreshold(text, &AutoLevelThresholds::b);
}
void RWorldPort::getThresholdX(void* result) {
    readThreshold(result, &AutoLevelThresholds::x);
}
void RWorldPort::setThresholdX(void* text) {
    writeThreshold(text, &AutoLevelThresholds::x);
}
void RWorldPort::getThresholdY(void* result) {
    readThreshold(result, &AutoLevelThresholds::y);
}
void RWorldPort::setThresholdY(void* text) {
    writeThreshold(text, &AutoLevelThresholds::y);
}

void RWorldPort::activateDataFileMethod() {
    activateDataFile();
}

// The property goes into the world's table; nothing here adds it to a port that is already
// registered.
void RWorldPort::addGlobalIntProperty() {
    appendProperty<IntProperty>(worldGlobalProperties());
}
void RWorldPort::addGlobalStringProperty() {
    appendProperty<StringProperty>(worldGlobalProperties());
}
// Extends the player templates and leaves the player bound now as it is.
void RWorldPort::addIntProperty() {
    appendProperty<IntProperty>(worldPlayerTemplates());
}
void RWorldPort::addStringProperty() {
    appendProperty<StringProperty>(worldPlayerTemplates());
}

void RWorldPort::activatePlayer() {
    std::string name = nextArg();
    activateNamedPlayer(name.c_str());
    Player* current = worldCurrentPlayer();
    // Compares with what is current after the call, not with the name asked for: if the current
    // player did not change, the binding stays untouched.
    if (current != bound) {
        unbind();
        bind(current);
    }
}

void RWorldPort::removePlayer() {
    std::string name = nextArg();
    // The player to be removed may be the bound one, so the port lets go before the removal and
    // then binds whoever is current, possibly nobody.
    unbind();
    removeNamedPlayer(name.c_str());
    bind(worldCurrentPlayer());
}
