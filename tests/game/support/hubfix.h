// Shared set-up of the hub tests: the headless application with the main window shown and
// active, a signed-in player with a world port that the hub's widgets use, animations of solid
// frames, and pointer gestures delivered in one run of the main loop.
#pragma once

#include "actionfix.h"

#include "aseqfix.h"
#include "gamelog.h"
#include "gamerand.h"
#include "gametree.h"
#include "hubwidg.h"
#include "places.h"
#include "player.h"
#include "pump.h"
#include "qzistream.h"
#include "rworldpt.h"
#include "win/screen.h"
#include "worldmem.h"
#include "worldtest.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hubtest {

using namespace actiontest;
using namespace fixtures;

// frameCount solid frames of width x height pixels at (x, y), one frame entry each, looped: a
// played one stays on the screen.
inline QZIStream* solidStream(int frameCount, int x = 0, int y = 0, int width = 20,
                              int height = 12) {
    static std::deque<Bytes> kept;
    AseqAnimation a;
    std::vector<AseqEntry> seq;
    for (int i = 0; i < frameCount; ++i) {
        a.frames.push_back(aseqSolidFrame(width, height, static_cast<std::uint8_t>(20 + i)));
        seq.push_back(aseqShow(static_cast<std::int16_t>(i)));
    }
    seq.push_back(aseqCommand(kAseqLoop));
    seq.push_back(aseqCommand(kAseqEnd));
    a.sequences.push_back(std::move(seq));
    setAseqRegistration(a, x, y, 0);
    kept.push_back(buildAseq(a));
    return new QZIStreamMem(kept.back().data(), static_cast<std::int32_t>(kept.back().size()));
}

// Notes every call of its links (with the argument for argLink); then, if set, runs on each.
struct Calls {
    std::vector<std::intptr_t> args;
    std::function<void()> then;
    static void hit(void* self) { static_cast<Calls*>(self)->note(0); }
    void note(std::intptr_t a) {
        args.push_back(a);
        if (then) {
            const std::function<void()> fn = then;
            fn();
        }
    }
    QZLinkToFct link() { return QZLinkToFct(hit, this); }
    void withArg(void* a) { note(reinterpret_cast<std::intptr_t>(a)); }
    QZLinkToObj<Calls> argLink() { return QZLinkToObj<Calls>(this, &Calls::withArg); }
};

class HubTest : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        host->now = 1000;
        origin = apptest::activateForPointer(*host, *window);
        QZAnimation::sourceURL = sourceHook;
        QZAnimation::useEmbeddedCoordinates = 1;

        startLogging();
        gameSrand(3);
        setDataFilePath(tree.win("BRIVAL.DAT").c_str());
        startWorldMemory();
        port = std::make_unique<RWorldPort>();
        port->registerInterface();
        setArgs({});
        port->invokeFilled("activateDataFile");
        setArgs({"Ana"});
        port->invokeFilled("activatePlayer");
        ASSERT_NE(port->boundPlayer(), nullptr);
        hubshared::setWorldPort(port.get());
        hubshared::setCurrentLocation(locationNameToId("CBA1"));
    }
    // The animation source the test installs; set before SetUp runs.
    QZIStream* (*sourceHook)(std::int16_t) = nullptr;

    void TearDown() override {
        MapButton::setNotVisitedLink(nullptr);
        hubshared::setWorldPort(nullptr);
        hubshared::setCurrentLocation(0);
        port.reset();
        stopWorldMemory();
        QZAnimation::sourceURL = nullptr;
        ActionTest::TearDown();
    }

    Player& player() { return *port->boundPlayer(); }
    std::string wm(const char* name, const Args& args = {}) {
        setArgs(args);
        const char* v = port->getProperty(name);
        return v ? v : "<none>";
    }
    void setWm(const char* name, const char* value, const Args& args = {}) {
        setArgs(args);
        port->setProperty(name, value);
    }

    // Pointer input posted one step every third turn of one run of the main loop (a new run
    // lets go of the window's mouse capture); a step may check what the last one did.
    using Step = std::function<void()>;
    void gesture(const std::vector<Step>& steps) {
        host->advance(700); // no double click with the last gesture
        const int n = static_cast<int>(steps.size());
        apptest::runLoop(*app, [&](int turn) {
            if (turn % 3 == 0 && turn / 3 < n)
                steps[turn / 3]();
            return turn < 3 * n + 2;
        });
    }
    Step down(int x, int y) {
        return [=, this] {
            host->mouseMove(origin.x + x, origin.y + y);
            host->mouseButton(origin.x + x, origin.y + y, true);
        };
    }
    Step up(int x, int y) {
        return [=, this] {
            host->mouseMove(origin.x + x, origin.y + y);
            host->mouseButton(origin.x + x, origin.y + y, false);
        };
    }
    Step move(int x, int y) {
        return [=, this] { host->mouseMove(origin.x + x, origin.y + y); };
    }
    Step check(std::function<void()> fn) { return fn; }
    void click(int x, int y) { gesture({down(x, y), up(x, y)}); }

    GameTree tree;
    std::unique_ptr<RWorldPort> port;
    win::POINT origin{0, 0};
};

} // namespace hubtest
