// The action factories and the containers' "add" on arbitrary script arguments: the first
// byte picks a kind and a road, the rest are arguments separated by line feeds. Every action made
// is started, halted and destroyed.
#include "animact.h"
#include "deathint.h"
#include "fuzzapp.h"
#include "racont.h"
#include "rvar.h"
#include "sndact.h"
#include "verbact.h"
#include "win/msgbox.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct Kind {
    const char* name;
    Action::CreateFunction create; // named here so that every kind is linked in
    bool start;
};

const Kind kKinds[] = {
    {"AnimAction", AnimAction::create, true},
    {"PlayAnimAction", PlayAnimAction::create, true},
    {"DelayAction", DelayAction::create, true},
    {"RandomDelayAction", RandomDelayAction::create, true},
    {"EmptyAction", EmptyAction::create, true},
    {"VerbAction", VerbAction::create, true},
    {"PropertyAction", PropertyAction::create, true},
    {"SoundAction", SoundAction::create, true},
    {"MovieAction", MovieAction::create, false}, // would open files
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzApp(FuzzAudio::Quiet);
    if (size == 0)
        return 0;
    static bool ready = [] {
        win::setMessageBoxHandler(fuzzSilentAlert);
        YHeap::instance().setUp();
        QZScriptableObject::destroyHook = [](QZScriptableObject* o) { notifyObjectDeath(o); };
        // A variable that holds a container, for the kinds that name an object.
        RQueue* held = new RQueue(1, 1);
        held->registerInterface();
        YHeap::instance().setTrinketVariable("q", held);
        return true;
    }();
    (void)ready;
    const Kind& kind = kKinds[data[0] % std::size(kKinds)];
    // 0: the kind's factory; 1: "add" with the kind's name; 2: "add" with the first argument.
    const int road = (data[0] / std::size(kKinds)) % 3;
    const bool viaAdd = road != 0;
    QZScriptableObject::clearArgs();
    if (road == 1)
        QZScriptableObject::pushArg(kind.name);
    std::string arg;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == '\n') {
            QZScriptableObject::pushArg(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    QZScriptableObject::pushArg(arg);
    QZScriptableObject::rewindArgs();
    if (viaAdd) {
        RCompositeAction container(1);
        container.registerInterface();
        container.add();
        if (kind.start)
            container.start();
        container.halt();
        return 0;
    }
    Action* action = Action::createAction(kind.name, 1);
    if (action && kind.start) {
        action->start();
        action->pause();
        action->resume();
    }
    if (action)
        action->halt();
    delete action;
    return 0;
}
