// Sound and movie actions: a sound played once, streamed or whole, halted, paused and
// destroyed on the headless audio device; a movie of our writer played over the window,
// halted while playing or paused, and a movie file that cannot be opened.
#include "actionfix.h"
#include "audiotest.h"

#include "gametree.h"
#include "qzistream.h"
#include "qzsound.h"
#include "rsmkmov.h"
#include "smkfix.h"
#include "sndact.h"
#include "wavefix.h"
#include "win/host_audio.h"

#include <deque>

using namespace actiontest;
using namespace fixtures;

namespace {

std::vector<std::int32_t> gAsked; // buffering values the hook was asked for

// Only id 5 has a sound. Other ids get null and are not noted in gAsked, so that list holds just
// the requests that led to a stream.
QZIStream* soundStream(std::int16_t id, std::int32_t buffering) {
    // The bytes are static because the stream is given a pointer to them; they have to be there
    // for as long as a sound may read them.
    static const Bytes wave = makeRiffWave(constantSamples(1102, 180), 11025); // 100 ms
    if (id != 5)
        return nullptr;
    gAsked.push_back(buffering);
    return new QZIStreamMem(wave.data(), static_cast<std::int32_t>(wave.size()), buffering);
}

class MediaActions : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        host->now = 1000;
        ASSERT_TRUE(audiotest::openDevice(audio));
        gAsked.clear();
        SoundAction::setStreamURL(soundStream);
        RSmackerMovie::paletteFilter = nullptr;
        SmkMovie m;
        m.width = 64;
        m.height = 32;
        m.rate = 40;
        // The five frames are filled with the indices 30 to 34, and only the first has a palette.
        // At 40 ms a frame the movie lasts about 200 ms, which the waiting times below rely on.
        for (int f = 0; f < 5; ++f) {
            SmkFrame fr;
            fr.pixels.assign(64u * 32u, static_cast<std::uint8_t>(30 + f));
            if (f == 0)
                fr.palette = smkTestPalette(0);
            m.frames.push_back(std::move(fr));
        }
        // Pointer and size come from two separate calls, which must give the same bytes for the
        // same movie. Both results live until the end of the statement, by which time the string
        // has its own copy.
        tree.write("m.smk", std::string(reinterpret_cast<const char*>(makeSmacker(m).data()),
                                        makeSmacker(m).size()));
        // The file starts with the Smacker signature SMK2, so the signature alone does not show
        // that it is no movie.
        tree.write("broken.smk", "SMK2 not a movie");
    }
    void TearDown() override {
        // The stream hook is static and would reach later tests. The window goes before the device
        // is closed, and the base fixture is torn down last.
        SoundAction::setStreamURL(nullptr);
        window.reset();
        QZWaveSound::closeDevice();
        ActionTest::TearDown();
    }
    // Time moves in steps of 10 ms with the queue serviced after each, so the sounds are fed while
    // the clock runs. A time that is no multiple of 10 is rounded up.
    void run(int ms) {
        for (int i = 0; i < ms; i += 10) {
            host->advance(10);
            QZWaveSound::serviceQueue();
        }
    }
    // Counts how often the window's update task stands in the list: 0 while a movie holds the
    // screen, 1 in normal running. Counting also reveals a task that was put back twice.
    int updateTasks() {
        int n = 0;
        for (auto* e = app->getTaskList().getHead(); e; e = e->next)
            n += e->data == window->updateTask;
        return n;
    }

    GameTree tree;
    win::headless::VirtualAudio* audio = nullptr;
};

TEST_F(MediaActions, SoundPlaysOnceAndFinishes) {
    // An empty third argument and "0" both ask for the cached stream; only "1" asks for a
    // buffering value of 0.
    struct Case {
        const char* streamed;
        std::int32_t asked;
    } cases[] = {{"", kQZIStreamCache}, {"0", kQZIStreamCache}, {"1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("streamed '") + c.streamed + "'");
        gAsked.clear();
        std::unique_ptr<Action> a(build("SoundAction", 1, "5", c.streamed));
        auto* s = static_cast<SoundAction*>(a.get());
        Ends ends;
        ends.watch(a.get());
        a->start();
        EXPECT_EQ(gAsked, std::vector<std::int32_t>{c.asked});
        ASSERT_NE(s->getSound(), nullptr);
        // After 30 of 100 ms the sound must still be going. The further 400 ms are well past its
        // end and leave room for what the device has buffered.
        run(30);
        EXPECT_TRUE(s->getSound()->getIsStarted());
        EXPECT_EQ(ends.count, 0);
        run(400);
        EXPECT_EQ(ends.count, 1);
        EXPECT_EQ(s->getSound(), nullptr);
        EXPECT_EQ(QZWaveSound::countPlaying(), 0);
    }
}

TEST_F(MediaActions, NothingToPlayFinishesDuringStart) {
    // The id 65535 becomes -1 as a signed 16-bit number. The id 6 is valid, but the hook has no
    // stream for it.
    struct Case {
        const char* name;
        const char* id;
        bool hook;
        bool deviceFails;
    } cases[] = {
        {"id -1", "65535", true, false},
        {"no such sound", "6", true, false},
        {"no hook", "5", false, false},
        {"no wave output", "5", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundAction::setStreamURL(c.hook ? soundStream : nullptr);
        // The device that SetUp opened has to be closed first, since the failure is set for
        // opening. It stays closed afterwards, which is why this case is the last.
        if (c.deviceFails) {
            QZWaveSound::closeDevice();
            audio->setFailOpen(true);
        }
        std::unique_ptr<Action> a(build("SoundAction", 1, c.id));
        Ends ends;
        ends.watch(a.get());
        a->start();
        // The clock has not moved since start(), so the end was reported from within it.
        EXPECT_EQ(ends.count, 1);
        EXPECT_EQ(static_cast<SoundAction*>(a.get())->getSound(), nullptr);
        audio->setFailOpen(false);
    }
}

TEST_F(MediaActions, HaltingOrDestroyingASoundSilencesItAtOnce) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroy" : "halt");
        // A plain pointer is used because the test itself decides whether deleting the action or
        // halting it is what stops the sound.
        auto* a = build("SoundAction", 1, "5");
        Ends ends;
        ends.watch(a);
        a->start();
        run(30);
        ASSERT_TRUE(static_cast<SoundAction*>(a)->getSound()->getIsStarted());
        if (destroy)
            delete a;
        else
            a->halt();
        // Checked before the clock moves, so the sound cannot have run out by itself.
        EXPECT_EQ(QZWaveSound::countPlaying(), 0);
        // 300 ms is longer than the whole sound. A count still at 0 shows that a halt or a delete
        // is not reported as an end.
        run(300);
        EXPECT_EQ(ends.count, 0);
        if (!destroy)
            delete a;
    }
}

TEST_F(MediaActions, APausedSoundKeepsItsPlace) {
    std::unique_ptr<Action> a(build("SoundAction", 1, "5"));
    Ends ends;
    ends.watch(a.get());
    a->start();
    run(30);
    a->pause();
    EXPECT_TRUE(static_cast<SoundAction*>(a.get())->getSound()->getIsPaused());
    // The pause is ten times as long as the sound. If the sound went on while paused, it would end
    // here; instead about 70 ms are left for after resume().
    run(1000);
    EXPECT_EQ(ends.count, 0);
    a->resume();
    run(400);
    EXPECT_EQ(ends.count, 1);
}

TEST_F(MediaActions, MoviePlaysOverTheWindowAndGivesItBack) {
    std::unique_ptr<Action> a(build("MovieAction", 1, tree.win("m.smk").c_str()));
    auto* m = static_cast<MovieAction*>(a.get());
    Ends ends;
    ends.watch(a.get());
    a->start();
    ASSERT_NE(m->getMovie(), nullptr);
    EXPECT_EQ(updateTasks(), 0) << "the movie holds the screen";
    // The limit of 20 passes, 800 ms, keeps the test from hanging if the movie never ends.
    for (int i = 0; i < 20 && ends.count == 0; ++i)
        pass(40);
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(m->getMovie(), nullptr);
    EXPECT_EQ(updateTasks(), 1);
    EXPECT_TRUE(host->cursorVisible);
    EXPECT_EQ(RSmackerMovie::movieCount, 0);
}

TEST_F(MediaActions, AMovieThatCannotBeOpenedFinishesAndLeavesNothingBehind) {
    for (const char* file : {"missing.smk", "broken.smk"}) {
        SCOPED_TRACE(file);
        std::unique_ptr<Action> a(build("MovieAction", 1, file));
        Ends ends;
        ends.watch(a.get());
        a->start();
        // A movie that cannot be opened counts as finished during start(), so whoever waits for
        // the action is not left waiting.
        EXPECT_EQ(ends.count, 1);
        EXPECT_EQ(a->isActive(), 0);
        EXPECT_EQ(static_cast<MovieAction*>(a.get())->getMovie(), nullptr);
        EXPECT_EQ(RSmackerMovie::movieCount, 0) << "no dead movie keeps the sounds paused";
        EXPECT_EQ(RSmackerMovie::currentMovie, nullptr);
        EXPECT_EQ(updateTasks(), 1);
    }
}

TEST_F(MediaActions, HaltingAMovieGivesTheScreenBackWithoutFinishing) {
    struct Case {
        const char* name;
        bool pauseFirst;
        bool destroy;
    } cases[] = {
        {"playing", false, false},
        {"paused", true, false},
        {"destroyed while paused", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* a = build("MovieAction", 1, tree.win("m.smk").c_str());
        Ends ends;
        ends.watch(a);
        a->start();
        pass(40);
        if (c.pauseFirst)
            a->pause();
        // Pausing does not give the window back: the update task stays out of the list until the
        // movie is halted or destroyed.
        EXPECT_EQ(updateTasks(), 0);
        if (c.destroy)
            delete a;
        else
            a->halt();
        EXPECT_EQ(updateTasks(), 1);
        EXPECT_TRUE(host->cursorVisible);
        EXPECT_EQ(RSmackerMovie::movieCount, 0);
        // Ten passes make 400 ms, twice the movie's length, so a movie that was still running
        // would have reported its end by now.
        for (int i = 0; i < 10; ++i)
            pass(40);
        EXPECT_EQ(ends.count, 0);
        if (!c.destroy)
            delete a;
    }
}

TEST_F(MediaActions, APausedMovieShowsNoFurtherFrames) {
    std::unique_ptr<Action> a(build("MovieAction", 1, tree.win("m.smk").c_str()));
    Ends ends;
    ends.watch(a.get());
    a->start();
    pass(40);
    a->pause();
    // 800 ms pass while paused, four times what the five frames need, and the end must still not
    // come.
    for (int i = 0; i < 20; ++i)
        pass(40);
    EXPECT_EQ(ends.count, 0);
    a->resume();
    for (int i = 0; i < 20 && ends.count == 0; ++i)
        pass(40);
    EXPECT_EQ(ends.count, 1);
}

} // namespace
