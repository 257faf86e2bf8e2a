// Sounds played by id on the headless audio device: handles in order and never reused,
// missing sounds, links told once (never for looping sounds, never on a kill), pause and
// resume by handle, and the four script functions.
#include "actionfix.h"
#include "audiotest.h"

#include "gametree.h"
#include "hooks.h"
#include "qzresmgr.h"
#include "qzsound.h"
#include "ranswer.h"
#include "rcontain.h"
#include "rmap.h"
#include "rpentgm.h"
#include "rquibbit.h"
#include "rsclib.h"
#include "rthread.h"
#include "rtrigger.h"
#include "sndbyid.h"
#include "wavefix.h"
#include "win/host_audio.h"

using namespace actiontest;
using namespace fixtures;

namespace {

// WAVE 5 lasts 100 ms, WAVE 6 50 ms.
std::string soundLibrary() {
    RscLibrary lib;
    RscType wave;
    wave.name = "WAVE";
    // At 11025 samples a second, 1102 samples last 99.95 ms and 551 last 49.98 ms.
    for (auto [id, samples] : {std::pair{5, 1102}, std::pair{6, 551}}) {
        RscResource r;
        r.id = static_cast<std::uint16_t>(id);
        r.data = makeRiffWave(constantSamples(static_cast<std::size_t>(samples), 180), 11025);
        wave.resources.push_back(r);
    }
    lib.types = {wave};
    Bytes bytes;
    EXPECT_TRUE(buildRscLibrary(lib, bytes));
    return std::string(bytes.begin(), bytes.end());
}

class SoundById : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        host->now = 1000;
        ASSERT_TRUE(audiotest::openDevice(audio));
        tree.write("snd.rsc", soundLibrary());
        QZResMgrUseDLL16("snd.rsc", true);
    }
    void TearDown() override {
        // The sounds still held by handles are let go first, while the resource library and the
        // audio device they were played with are both still there.
        releaseSoundHandles();
        QZResMgrReset();
        QZWaveSound::closeDevice();
        ActionTest::TearDown();
    }
    // The device plays ms; the mixer takes its turn.
    void run(int ms) {
        for (int i = 0; i < ms; i += 10) {
            host->advance(10);
            QZWaveSound::serviceQueue();
        }
    }
    // Reads the number that a script function left as its result in heap entry 2. It has to be
    // read before the next call() that may write there.
    static std::int32_t result() { return YHeap::instance().at(2)->getInt(); }
    // Calls a script function directly, without a script thread. The arguments are pushed in order
    // and then rewound, so that the function reads them from the first. A failed ASSERT leaves
    // only this helper, and the test goes on after it.
    static void call(const char* function, std::initializer_list<const char*> args) {
        QZScriptableObject::clearArgs();
        for (const char* a : args)
            QZScriptableObject::pushArg(a);
        QZScriptableObject::rewindArgs();
        YKeyword* k = YThread::findKeyword(function);
        ASSERT_NE(k, nullptr) << function;
        k->link->call();
    }

    GameTree tree;
    win::headless::VirtualAudio* audio = nullptr;
};

TEST_F(SoundById, OneInstallGivesEveryClassBothHooks) {
    using Play = std::int32_t (*)(std::int16_t, const QZLink*, std::int32_t);
    using Stop = void (*)(std::int32_t);
    // The getters and setters are static functions of six separate classes, so pointers to them
    // let one loop check them all. The lambdas capture nothing and therefore convert to plain
    // function pointers.
    struct Hooks {
        const char* name;
        Play (*play)();
        Stop (*stop)();
        void (*clear)();
    } const classes[] = {
        {"RAnswer", RAnswer::getSoundURLEx, RAnswer::getStopSoundURL,
         [] { RAnswer::setSoundURLEx(nullptr), RAnswer::setStopSoundURL(nullptr); }},
        {"RContainer", RContainer::getSoundURLEx, RContainer::getStopSoundURL,
         [] { RContainer::setSoundURLEx(nullptr), RContainer::setStopSoundURL(nullptr); }},
        {"RQuibbit", RQuibbit::getSoundURLEx, RQuibbit::getStopSoundURL,
         [] { RQuibbit::setSoundURLEx(nullptr), RQuibbit::setStopSoundURL(nullptr); }},
        {"RMap", RMap::getSoundURLEx, RMap::getStopSoundURL,
         [] { RMap::setSoundURLEx(nullptr), RMap::setStopSoundURL(nullptr); }},
        {"RPentominoGame", RPentominoGame::getSoundURLEx, RPentominoGame::getStopSoundURL,
         [] { RPentominoGame::setSoundURLEx(nullptr), RPentominoGame::setStopSoundURL(nullptr); }},
        {"RTrigger", RTrigger::getSoundURLEx, RTrigger::getStopSoundURL,
         [] { RTrigger::setSoundURLEx(nullptr), RTrigger::setStopSoundURL(nullptr); }},
    };
    // Hooks left by an earlier test would hide a class that the installation misses, so all are
    // cleared beforehand. They are cleared again at the end because they outlive the test.
    for (const Hooks& h : classes)
        h.clear();
    installSoundHooks();
    for (const Hooks& h : classes) {
        SCOPED_TRACE(h.name);
        ASSERT_NE(h.play(), nullptr);
        ASSERT_NE(h.stop(), nullptr);
        // The hooks reach the service: a handle that the stop hook takes back.
        const std::int32_t handle = h.play()(5, nullptr, 1);
        // The sound was started as a looping one, so it cannot end by itself before the stop hook
        // is called.
        EXPECT_NE(handle, -1);
        EXPECT_NE(soundOfHandle(handle), nullptr);
        h.stop()(handle);
        EXPECT_EQ(soundOfHandle(handle), nullptr);
    }
    for (const Hooks& h : classes)
        h.clear();
}

TEST_F(SoundById, HandlesCountUpAndMissingSoundsTakeNone) {
    // The first handle is taken as the base for the others; the test does not assume at which
    // number the count starts.
    const std::int32_t first = playSoundById(6);
    ASSERT_GE(first, 0);
    EXPECT_EQ(playSoundById(5, nullptr, 1), first + 1);
    EXPECT_EQ(playSoundById(77), -1);
    EXPECT_EQ(playSoundById(-1), -1);
    EXPECT_EQ(host->boxes.size(), 0u) << "a missing sound is no alert";
    killSoundByHandle(first);
    // Killing a handle that is already gone, or -1, must do nothing, so callers need not keep
    // track of sounds that ended by themselves.
    killSoundByHandle(first); // unknown now
    killSoundByHandle(-1);
    // The two missing sounds took no number and the killed handle is not given out again, so the
    // third sound played gets first + 2.
    EXPECT_EQ(playSoundById(6), first + 2) << "never reused";
    // Left are the looping sound 5 and the last sound 6.
    EXPECT_EQ(soundHandleCount(), 2);
}

TEST_F(SoundById, APlayedOnceSoundTellsItsLinkOnceAndGoes) {
    int told = 0;
    apptest::FnLink onEnd{[&] { ++told; }};
    const QZLinkToFct link = onEnd.link();
    const std::int32_t h = playSoundById(6, &link, 0);
    const std::int32_t killed = playSoundById(6, &link, 0);
    // Both sounds share one link, so a kill that told it would make the count 2.
    killSoundByHandle(killed);
    run(300);
    EXPECT_EQ(told, 1) << "the killed one tells nobody";
    EXPECT_EQ(soundOfHandle(h), nullptr);
    EXPECT_EQ(soundHandleCount(), 0);
}

TEST_F(SoundById, ALinkMayKillItsOwnHandleAndPlayAnother) {
    std::int32_t h = -1, next = -1;
    apptest::FnLink onEnd{[&] {
        // The link runs while its own sound is ending, so the handle table changes in the middle
        // of that work: one entry is killed and a new one is added. Both variables are captured by
        // reference, and h is set before the clock moves and the link can run.
        killSoundByHandle(h);
        next = playSoundById(6);
    }};
    const QZLinkToFct link = onEnd.link();
    h = playSoundById(6, &link, 0);
    run(200);
    EXPECT_EQ(next, h + 1);
    EXPECT_EQ(soundOfHandle(h), nullptr);
    // The sound started by the link has none of its own, so after another 200 ms it ends and
    // leaves no handle behind.
    run(200);
    EXPECT_EQ(soundHandleCount(), 0);
}

TEST_F(SoundById, ALoopingSoundIgnoresItsLinkUntilKilled) {
    int told = 0;
    apptest::FnLink onEnd{[&] { ++told; }};
    const QZLinkToFct link = onEnd.link();
    const std::int32_t h = playSoundById(6, &link, 1);
    // A 50 ms sound fits ten times into 500 ms. The check asks only for more than two rounds, to
    // allow for the device's buffering.
    run(500);
    ASSERT_NE(soundOfHandle(h), nullptr);
    EXPECT_GT(soundOfHandle(h)->getRoundsPlayed(), 2);
    EXPECT_EQ(told, 0);
    killSoundByHandle(h);
    EXPECT_EQ(QZWaveSound::countPlaying(), 0);
    EXPECT_EQ(told, 0);
}

TEST_F(SoundById, ScriptFunctions) {
    registerSoundFunctions();
    call("PlaySound", {"77"});
    EXPECT_EQ(result(), -1);
    // The second argument 1 makes the sound loop, so it cannot run out during the steps that
    // follow.
    call("PlaySound", {"5", "1"});
    const std::int32_t h = result();
    ASSERT_GE(h, 0);
    QZWaveSound* s = soundOfHandle(h);
    ASSERT_NE(s, nullptr);
    const std::string handle = std::to_string(h);
    call("ResumeSound", {handle.c_str()}); // playing: nothing changes
    EXPECT_FALSE(s->getIsPaused());
    call("PauseSound", {handle.c_str()});
    EXPECT_TRUE(s->getIsPaused());
    // Pausing twice is the same as pausing once: a single ResumeSound below sets the sound going
    // again.
    call("PauseSound", {handle.c_str()});
    EXPECT_TRUE(s->getIsPaused());
    call("ResumeSound", {handle.c_str()});
    EXPECT_FALSE(s->getIsPaused());
    call("KillSound", {handle.c_str()});
    EXPECT_EQ(soundOfHandle(h), nullptr);
    call("PlaySound", {"6"});
    // The failed PlaySound at the start took no number, so the next handle follows directly on h.
    EXPECT_EQ(result(), h + 1);
    run(300);
    EXPECT_EQ(soundHandleCount(), 0) << "played once without a second argument";
}

} // namespace
