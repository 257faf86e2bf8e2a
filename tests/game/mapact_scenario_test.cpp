// A scene script walks the map board as a step of a queue through the game's own set-up (the
// map picture from a resource library, the off-board sound through the sound-by-id service,
// the log), and the log tells what happened, in order.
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
#include "rmap.h"
#include "rsclib.h"
#include "rthread.h"
#include "rvar.h"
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

class MapScenario : public ::testing::Test {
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

TEST_F(MapScenario, AQueueWalksTheMapOffTheBoard) {
    tree.mkdir("RSC");
    tree.mkdir("scripts");
    tree.write("RSC/act.rsc", actionLibrary());
    tree.write("scripts/Startup.mps", "yield off\n"
                                      "m=RMap 2\n"
                                      "set m mapGraphicID 5\n"
                                      "set m cellsH 4\n"
                                      "set m cellsV 3\n"
                                      "set m moveDelay 6\n"
                                      "set m offMapSoundID 7\n"
                                      "play m addMove 2 2\n"
                                      "play m addMove 0 1\n"
                                      "play m addMove 9 1\n"
                                      "set m finished onMap\n"
                                      "q=RQueue\n"
                                      "set q finished onDone\n"
                                      "play q add MapAction 'm'\n"
                                      "play q start\n"
                                      "LogMessage 'started'\n"
                                      "procedure onMap\n"
                                      "[\n"
                                      "  LogMessage 'map finished'\n"
                                      "]\n"
                                      "procedure onDone\n"
                                      "[\n"
                                      "  LogMessage 'queue finished'\n"
                                      "]\n");
    ASSERT_TRUE(locateResources());
    appInit(2);
    installSoundHooks();
    registerScriptGlobals();
    bool done = false, sounded = false;
    for (int i = 0; i < 200 && !done; ++i) {
        turn(10);
        sounded = sounded || soundHandleCount() > 0;
        const std::vector<std::string> lines = logLines();
        done = !lines.empty() && lines.back() == "queue finished";
    }
    EXPECT_TRUE(sounded) << "the off-board sound";
    auto* map = dynamic_cast<RMap*>(YHeap::instance().valueOf("m"));
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->getTrinket(1)) << "the map picture from the library";
    // Two cells to the right, then one up, off the board; the refused third move never ran.
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "Creating MapAction - RMap variable name: m, interruptible: "
                              "(container specified)",
                              "Map starting moves, moves in queue: 2",
                              "Next move: direction 2, length 2",
                              "started",
                              "Next move: direction 0, length 1",
                              "Ran off the board!",
                              "map finished",
                              "queue finished",
                          }));
    EXPECT_NE(tree.read("brivalog.txt").find("RMap - move refused: direction 9, length 1"),
              std::string::npos);
}

} // namespace
