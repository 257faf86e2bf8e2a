// The sample game played whole on a scripted headless host: the host, the game copied into a
// test's tree, and the program's main function for QZAppSetGameMain.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "action.h"
#include "animact.h"
#include "charact.h"
#include "gamecfg.h"
#include "gamemain.h"
#include "gametree.h"
#include "mapact.h"
#include "moveact.h"
#include "sndact.h"
#include "syscheck.h"
#include "verbact.h"
#include "win/headless.h"
#include "win/host.h"
#include "win/screen.h"

#ifndef BRIVAL_SAMPLE_CONTENT
#error "the sample content's folder is given by the build"
#endif

namespace samplegame {

// The virtual clock moves on a millisecond at each look for input; atPoll acts at each look,
// told how many there have been.
class ScriptedHost : public win::HeadlessHost {
public:
    std::function<void(int)> atPoll;
    int polls = 0;
    bool pollEvent(win::HostEvent& e) override {
        ++now;
        if (atPoll)
            atPoll(++polls);
        return HeadlessHost::pollEvent(e);
    }
};

// The sample game in the tree, without a log or data file; players' files go there too.
inline void copyInto(GameTree& tree) {
    std::filesystem::copy(BRIVAL_SAMPLE_CONTENT, tree.host(""),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    tree.remove("brivalog.txt");
    tree.remove("BRIVAL.DAT");
    ::setenv("XDG_DATA_HOME", tree.host("").c_str(), 1);
}

// The game's end empties the registry of action kinds, which the modules fill once, before the
// program starts: a test that runs the game more than once fills it again.
inline void restoreActionKinds() {
    if (Action::isRegistered("SoundAction"))
        return;
    const std::pair<const char*, Action::CreateFunction> kinds[] = {
        {"AnimAction", AnimAction::create},
        {"PlayAnimAction", PlayAnimAction::create},
        {"DelayAction", DelayAction::create},
        {"RandomDelayAction", RandomDelayAction::create},
        {"EmptyAction", EmptyAction::create},
        {"CharacterAnimAction", CharacterAnimAction::create},
        {"CharacterSpeechAction", CharacterSpeechAction::create},
        {"MapAction", MapAction::create},
        {"MoveXAction", MoveXAction::create},
        {"MoveYAction", MoveYAction::create},
        {"MoveXYAction", MoveXYAction::create},
        {"MovieAction", MovieAction::create},
        {"SoundAction", SoundAction::create},
        {"VerbAction", VerbAction::create},
        {"PropertyAction", PropertyAction::create}};
    for (const auto& [name, create] : kinds)
        Action::registerAction(name, create);
}

// A scripted host made current over a 640×480 screen of 8 bits, on a machine with room on
// its disk and a fresh configuration. Its clock starts at the given time: the sound output
// paces itself by it and does not expect it to go back from one run to the next.
inline ScriptedHost* useScriptedHost(win::DWORD clock) {
    win::useHeadlessHost();
    auto owned = std::make_unique<ScriptedHost>();
    ScriptedHost* host = owned.get();
    win::setHost(std::move(owned));
    win::screen().resize(640, 480);
    win::screen().reportedBitsPerPixel = 8;
    SystemProbe probe = defaultSystemProbe();
    probe.freeBytes = [](const char*, double* bytes) {
        *bytes = 1e9;
        return true;
    };
    setSystemProbe(probe);
    resetGameConfig();
    restoreActionKinds();
    host->now = clock;
    return host;
}

inline int runGameMain() {
    gameMain();
    return 0;
}

} // namespace samplegame
