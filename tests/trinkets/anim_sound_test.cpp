// Sounds of animations on the headless audio device: waiting for a sound's start and the
// measured lead, reporting a pause only after the sounds, sounds that cannot start, and sound
// records shared by copies.
#include <gtest/gtest.h>

#include "anim_player.h"
#include "audiotest.h"
#include "qzsound.h"
#include "wavefix.h"
#include "win/host_audio.h"

using namespace animtest;
using namespace fixtures;

namespace {

const Bytes& wave() {
    static const Bytes w = makeRiffWave(constantSamples(1102, 180), 11025); // 100 ms
    return w;
}

int gSoundStreams = 0;

class AnimSound : public trinkettest::TrinketTest {
protected:
    void SetUp() override {
        TrinketTest::SetUp();
        host->now = 1000;
        ASSERT_TRUE(audiotest::openDevice(audio));
        window = std::make_unique<trinkettest::Window>();
        gSoundStreams = 0;
        QZAnimation::soundURL = [](std::int16_t id) -> QZIStream* {
            if (id != 5)
                return nullptr;
            ++gSoundStreams;
            return new QZIStreamMem(wave().data(), std::int32_t(wave().size()));
        };
    }
    void TearDown() override {
        window.reset();
        QZAnimation::soundURL = nullptr;
        QZWaveSound::closeDevice();
        TrinketTest::TearDown();
    }
    std::unique_ptr<QZAnimation> make(const AseqAnimation& a) {
        auto anim = std::make_unique<QZAnimation>(streamOf(a), 0, 0, window.get());
        anim->loadSounds(-1);
        return anim;
    }
    // The device plays ms, the mixer takes its turn, the window clock follows the host.
    void run(int ms) {
        host->advance(static_cast<win::DWORD>(ms));
        QZWaveSound::serviceQueue();
    }
    void stepNow(QZAnimation& a) { stepAt(*window, a, static_cast<std::int32_t>(host->now)); }

    win::headless::VirtualAudio* audio = nullptr;
    std::unique_ptr<trinkettest::Window> window;
};

TEST_F(AnimSound, WaitsForTheStartAndLeadsTheNextSound) {
    auto a =
        make(animation({F(0), C(kAseqSound, 5), F(1), F(2), C(kAseqSound, 5), F(3), C(kAseqEnd)}));
    EXPECT_EQ(gSoundStreams, 1) << "loaded once for both commands";
    stepNow(*a); // frame 0
    run(100);
    stepNow(*a); // the sound command: waits
    EXPECT_TRUE(a->getState() == kQZAnimWaiting || a->getState() == kQZAnimResuming);
    EXPECT_EQ(shownFrame(*a), 0);
    for (int i = 0; i < 20 && a->getState() == kQZAnimWaiting; ++i) {
        run(5);
        stepNow(*a);
    }
    EXPECT_NE(a->getState(), kQZAnimWaiting) << "the start releases the wait";
    for (int i = 0; i < 3 && shownFrame(*a) != 1; ++i)
        stepNow(*a);
    EXPECT_EQ(shownFrame(*a), 1);
    EXPECT_EQ(a->getSoundsPlaying(), 1);
    EXPECT_GE(a->soundLatency, 0);
    EXPECT_LT(a->soundLatency, 200);
    // Frame 2 is followed by a sound: its time is cut short by the measured wait.
    const std::int32_t latency = a->soundLatency;
    run(100);
    stepNow(*a);
    EXPECT_EQ(shownFrame(*a), 2);
    EXPECT_EQ(a->nextTime, static_cast<std::int32_t>(host->now) + 100 - latency);
    for (int i = 0; i < 100; ++i)
        run(10);
    EXPECT_EQ(a->getSoundsPlaying(), 0);
}

TEST_F(AnimSound, APauseWaitsForTheSoundsWhenAsked) {
    auto a = make(animation({F(0), C(kAseqSound, 5), F(1), C(kAseqPause), F(2), C(kAseqEnd)}));
    a->waitForSoundStart = 0;
    a->waitForSounds = 1;
    int pauses = 0, done = 0;
    trinkettest::FnLink p{[&] { ++pauses; }}, d{[&] { ++done; }};
    QZLinkToFct pl = p.link(), dl = d.link();
    a->pausedLink = pl.clone();
    a->soundsDoneLink = dl.clone();
    stepNow(*a);
    run(100);
    stepNow(*a); // sound, frame 1
    run(20);
    EXPECT_EQ(a->getSoundsPlaying(), 1);
    run(80);
    stepNow(*a); // the pause point while the sound plays
    EXPECT_EQ(a->getState(), kQZAnimWaiting);
    EXPECT_EQ(pauses, 0) << "held back";
    for (int i = 0; i < 100 && !done; ++i)
        run(10);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(pauses, 1);
}

TEST_F(AnimSound, ASoundThatCannotStartIsNotWaitedFor) {
    auto a = make(animation({F(0), C(kAseqSound, 5), F(1), F(2), C(kAseqEnd)}));
    // The output is held: the sound is queued but never starts.
    QZSound::pauseDevice();
    stepNow(*a);
    run(100);
    stepNow(*a);
    int steps = 0;
    while (shownFrame(*a) != 1 && steps < 100) {
        run(100);
        stepNow(*a);
        ++steps;
    }
    EXPECT_EQ(shownFrame(*a), 1);
    EXPECT_LE(steps * 100, QZAnimation::soundStartTimeout + 200);
    QZSound::resumeDevice();
    // No device at all.
    QZWaveSound::closeDevice();
    audio->setFailOpen(true);
    auto b = make(animation({F(0), C(kAseqSound, 5), F(1), F(2), C(kAseqEnd)}));
    stepNow(*b);
    run(100);
    stepNow(*b); // the sound fails to play: frame 1 follows in the same step
    EXPECT_EQ(shownFrame(*b), 1);
    EXPECT_EQ(b->getState(), kQZAnimPlaying);
    audio->setFailOpen(false);
}

TEST_F(AnimSound, CopiesShareTheRecordsAndOutliveThePlayer) {
    auto a = make(animation({F(0), C(kAseqSound, 5), F(1), C(kAseqLoop), C(kAseqEnd)}));
    a->waitForSoundStart = 0;
    auto b = std::unique_ptr<QZAnimation>(static_cast<QZAnimation*>(a->duplicate()));
    EXPECT_EQ(gSoundStreams, 1);
    EXPECT_EQ(b->getSound(5), a->getSound(5));
    stepNow(*a);
    run(100);
    stepNow(*a); // a plays the sound
    run(20);
    a.reset(); // its links leave the sound; the copy keeps the record
    for (int i = 0; i < 30; ++i)
        run(10);
    EXPECT_NE(b->getSound(5), nullptr);
    b->freeSounds(-1);
    EXPECT_EQ(b->getShared()->sounds.getCount(), 0) << "the last user frees its records";
}

TEST_F(AnimSound, ACopyThatTakesOverASoundEndsItForTheOther) {
    auto a = make(animation({F(0), C(kAseqSound, 5), F(1), C(kAseqPause), F(2), C(kAseqEnd)}));
    a->waitForSoundStart = 0;
    a->waitForSounds = 1;
    int pauses = 0;
    trinkettest::FnLink p{[&] { ++pauses; }};
    QZLinkToFct pl = p.link();
    a->pausedLink = pl.clone();
    auto b = std::unique_ptr<QZAnimation>(static_cast<QZAnimation*>(a->duplicate()));
    delete b->pausedLink; // the copy's own clone: only a counts the pauses
    b->pausedLink = nullptr;
    stepNow(*a);
    run(100);
    stepNow(*a); // a's sound starts
    run(20);
    ASSERT_EQ(a->getSoundsPlaying(), 1);
    run(80);
    stepNow(*a); // a's pause point, held back for the sound
    EXPECT_EQ(pauses, 0);
    b->setSequence(0, 1);
    b->gotoEntry(1, 1);
    b->play();
    stepNow(*b); // b plays the same sound record
    EXPECT_EQ(a->getSoundsPlaying(), 0);
    stepNow(*a);
    EXPECT_EQ(pauses, 1) << "reported at a's next step";
    for (int i = 0; i < 30; ++i)
        run(10);
    EXPECT_EQ(b->getSoundsPlaying(), 0);
}

TEST_F(AnimSound, AStopWhoseSoundNoticeDeletesTheAnimation) {
    QZAnimation* a = new QZAnimation(
        streamOf(animation({F(0), C(kAseqSound, 5), F(1), F(2), C(kAseqEnd)})), 0, 0, window.get());
    a->waitForSoundStart = 0;
    int done = 0;
    trinkettest::FnLink d{[&] {
        ++done;
        delete a;
    }};
    QZLinkToFct dl = d.link();
    a->soundsDoneLink = dl.clone();
    stepNow(*a);
    run(100);
    stepNow(*a);
    run(20);
    ASSERT_EQ(a->getSoundsPlaying(), 1);
    a->stop(); // the stopped sound's notice deletes the animation
    EXPECT_EQ(done, 1);
    for (int i = 0; i < 20; ++i)
        run(10);
}

} // namespace
