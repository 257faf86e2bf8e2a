// A scene script runs a queue of an animation, a delay and a sound through the game's own
// set-up (resource libraries found on disk, the script globals, the log), and the log tells
// what happened, in order.
#include "action.h"
#include "app.h"
#include "aseqfix.h"
#include "deathint.h"
#include "efwindow.h"
#include "gamecfg.h"
#include "gamelog.h"
#include "gamerand.h"
#include "gametree.h"
#include "qzanim.h"
#include "qzapp.h"
#include "qzsound.h"
#include "qztask.h"
#include "resloc.h"
#include "rsclib.h"
#include "rthread.h"
#include "scriptglb.h"
#include "sndbyid.h"
#include "wavefix.h"
#include "win/headless.h"
#include "win/host_audio.h"
#include "worldmem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

using namespace fixtures;

// ASEQ 5: three frames and a pause point; WAVE 7: 100 ms.
std::string actionLibrary() {
    AseqAnimation a;
    a.framesPerSecond = 10;
    for (int i = 0; i < 3; ++i)
        a.frames.push_back(aseqSolidFrame(10, 10, static_cast<std::uint8_t>(40 + i)));
    a.sequences.push_back(
        {aseqShow(0), aseqShow(1), aseqShow(2), aseqCommand(kAseqPause), aseqCommand(kAseqEnd)});
    RscLibrary lib;
    RscType aseq, wave;
    aseq.name = "ASEQ";
    wave.name = "WAVE";
    RscResource anim, sound;
    anim.id = 5;
    anim.data = buildAseq(a);
    sound.id = 7;
    sound.data = makeRiffWave(constantSamples(1102, 200), 11025);
    aseq.resources.push_back(anim);
    wave.resources.push_back(sound);
    lib.types = {aseq, wave};
    Bytes bytes;
    EXPECT_TRUE(buildRscLibrary(lib, bytes));
    return std::string(bytes.begin(), bytes.end());
}

class ActionScenario : public ::testing::Test {
protected:
    void SetUp() override {
        host = &win::useHeadlessHost();
        host->now = 1000;
        QZApp::setInitialized(true);
        QZApp::useGDI();
        auto& audio = win::headless::virtualAudio();
        audio.setClock(nullptr);
        audio.setFailOpen(false);
        audio.setFailRate(0);
        ::setenv("XDG_DATA_HOME", tree.host("").c_str(), 1);
        tree.write("brival.ini", "");
        resetGameConfig();
        startLogging();
        setDataFilePath(getDataFilePath());
        startWorldMemory();
        gameSrand(7);
    }
    void TearDown() override {
        unregisterScriptGlobals();
        releaseSoundHandles();
        appTerm();
        stopWorldMemory();
        releaseResourceFiles();
        resetGameConfig();
        QZWaveSound::closeDevice();
        QZApp::setInitialized(false);
    }
    // One turn of the main loop after ms: the scripts, every task, the mixer.
    void turn(win::DWORD ms) {
        host->advance(ms);
        YThread::runAll();
        QZApp::getApp()->getTaskList().apply(&QZTask::runIfActive);
        QZWaveSound::serviceQueue();
    }
    // The log's lines from the script's first on (the set-up's come before).
    std::vector<std::string> logLines() {
        std::vector<std::string> lines;
        std::istringstream in(tree.read("brivalog.txt"));
        bool script = false;
        for (std::string l; std::getline(in, l);) {
            script = script || l.rfind("Creating ", 0) == 0;
            if (script && !l.empty())
                lines.push_back(l);
        }
        return lines;
    }

    GameTree tree;
    win::HeadlessHost* host = nullptr;
};

TEST_F(ActionScenario, AQueueOfAnAnimationADelayAndASound) {
    tree.mkdir("RSC");
    tree.mkdir("scripts");
    tree.write("RSC/act.rsc", actionLibrary());
    tree.write("scripts/Startup.mps", "yield off\n"
                                      "q=RQueue\n"
                                      "set q finished onDone\n"
                                      "play q add AnimAction 5 3 1\n"
                                      "play q add DelayAction 200\n"
                                      "play q add SoundAction 7\n"
                                      "play q start\n"
                                      "LogMessage 'started'\n"
                                      "procedure onDone\n"
                                      "[\n"
                                      "  LogMessage 'queue finished'\n"
                                      "]\n");
    ASSERT_TRUE(locateResources());
    appInit(2);
    installSoundHooks();
    registerScriptGlobals();
    bool shown = false;
    std::uint32_t finishedAt = 0;
    for (int i = 0; i < 200 && !finishedAt; ++i) {
        turn(10);
        for (auto* e = QZAnimation::allAnimations().getHead(); e; e = e->next)
            shown = shown || e->data->getZ() == 3;
        const std::vector<std::string> lines = logLines();
        if (!lines.empty() && lines.back() == "queue finished")
            finishedAt = host->now;
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(QZAnimation::allAnimations().getCount(), 0) << "the animation went";
    // Three frames, 200 ms of waiting and 100 ms of sound.
    EXPECT_GE(finishedAt, 1000u + 200u + 100u + 200u);
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{
                  "Creating AnimAction, resID: 5, z: 3, repeatCount: 1, interruptible: (container "
                  "specified)",
                  "Creating DelayAction, delayTime (in ms): 200, interruptible: (container "
                  "specified)",
                  "Creating SoundAction, sound ID: 7, streamed: (FALSE), interruptible: "
                  "(container specified)",
                  // The first turn starts the queue's animation; three frames later the delay
                  // follows, and 200 ms later the sound.
                  "Loading ASEQ resource 5 from file act.rsc(CD), current ms: 1010",
                  "started",
                  "Loading WAVE resource 7 from file act.rsc(CD), current ms: 1510",
                  "queue finished",
              }));
}

} // namespace
