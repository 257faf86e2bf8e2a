// Shared set-up of the scene-script scenarios: the game's own start (a data tree with an empty
// configuration, the log, world memory, a fixed random seed, a headless host and audio at
// 1000 ms), one main-loop turn at a time, and the log's lines from the script's first on.
#pragma once

#include "app.h"
#include "aseqfix.h"
#include "gamecfg.h"
#include "gamelog.h"
#include "gamerand.h"
#include "gametree.h"
#include "hooks.h"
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
#include <string>
#include <vector>

// ASEQ 5: three frames and a pause point; WAVE 7: 100 ms.
inline std::string scenarioLibrary() {
    using namespace fixtures;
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

class GameScenario : public ::testing::Test {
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
    // Finds the resource libraries, starts the application with its main window, hooks the
    // sounds by id and registers the script globals; false (nothing started) without a library.
    bool startGame() {
        if (!locateResources())
            return false;
        appInit(2);
        installSoundHooks();
        registerScriptGlobals();
        return true;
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
