// Scene ports: broadcasts in creation order, space and Return with and without ports, clicks on
// the background with ports destroyed in every order and from inside their own handler; the
// background music on the headless audio device and the virtual clock: fades step by step,
// nested pauses (with a movie on the screen), switching it off and on, and shutdown.
#include "scenefix.h"

#include "audiotest.h"
#include "qzsound.h"
#include "qzsys.h"
#include "rsmkmov.h"
#include "rsport.h"
#include "wavefix.h"

#include <algorithm>
#include <array>

using namespace scenetest;
using apptest::FnLink;
using namespace fixtures;

namespace {

// Drives scene ports and the background music, both reached through static functions, and checks
// them by a shared journal, a record of original clicks and the music's volume. Ports report their
// events to a listener, which writes lines such as "a:paused" in the order they happen. The music
// tests build on the same fixture, adding an audio device, a stream source and a clock moved by
// hand, so that a fade can be checked tick by tick. Since the music, its pause count and its
// settings outlive a port, teardown has to put them back before the next test.
class ScenePort : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        RScenePort::setTrinketWindow(window.get());
    }
    void TearDown() override {
        // The window pointer is static, so it is taken back before the base fixture tears down;
        // otherwise it could outlast the window.
        RScenePort::setTrinketWindow(nullptr);
        SceneTest::TearDown();
    }
    // Makes a port by its class name and puts the listener on six of its events, with the given
    // name as the prefix of its journal lines. The caller owns the port, and resetting the pointer
    // is how the tests destroy one in the middle of a broadcast or a click.
    std::unique_ptr<RScenePort> port(const std::string& name) {
        std::unique_ptr<RScenePort> p(make<RScenePort>("RScenePort"));
        p->registerInterface();
        listener.listen(p.get(), name,
                        {"backgroundClicked", "exittingGame", "paused", "resumed", "returnPressed",
                         "spacebarPressed"});
        return p;
    }
};

TEST_F(ScenePort, BroadcastsReachEveryPortOldestFirst) {
    RScenePort::broadcastPaused(); // no port: nothing
    auto a = port("a");
    auto b = port("b");
    RScenePort::broadcastPaused();
    RScenePort::broadcastResumed();
    RScenePort::broadcastExittingGame();
    EXPECT_EQ(journal(), (Lines{"a:paused", "b:paused", "a:resumed", "b:resumed", "a:exittingGame",
                                "b:exittingGame"}));

    // A handler that destroys the port after it: that one hears nothing more.
    journal().clear();
    FnLink killB{[&] { b.reset(); }};
    const QZLinkToFct kill = killB.link();
    // Connecting here takes the place of the listener's link on a, so a writes no "paused" line of
    // its own. The empty journal below therefore shows that b, destroyed while the broadcast was
    // under way, was not called.
    a->connect("paused", &kill, nullptr);
    RScenePort::broadcastPaused();
    EXPECT_FALSE(b);
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(RScenePort::getPorts().getCount(), 1);
}

TEST_F(ScenePort, SpaceAndReturnGoToEveryPortAndAreHandledWithoutPorts) {
    const struct {
        std::uint32_t code;
        std::int32_t handled;
    } kKeys[] = {{' ', 1}, {kQZKeyEnter, 1}, {'a', 0}, {kQZKeyEscape, 0}, {0xE820, 0}};
    // The key is not passed as an argument: handleKey reads the current event, so a character
    // message has to be made current first. The result is 1 for a handled key and 0 for one left
    // to others.
    auto keyOf = [](std::uint32_t code) {
        win::MSG m{};
        m.message = win::WM_CHAR;
        m.wParam = code;
        QZEventSetCurrent(m);
        return RScenePort::handleKey();
    };
    for (const auto& k : kKeys)
        EXPECT_EQ(keyOf(k.code), k.handled) << k.code;
    // The table ran before any port existed, so space and Return gave 1 there with nobody to hear
    // them.
    EXPECT_TRUE(journal().empty());
    auto a = port("a");
    auto b = port("b");
    EXPECT_EQ(keyOf(' '), 1);
    EXPECT_EQ(keyOf(kQZKeyEnter), 1);
    EXPECT_EQ(keyOf('x'), 0);
    EXPECT_EQ(journal(), (Lines{"a:spacebarPressed", "b:spacebarPressed", "a:returnPressed",
                                "b:returnPressed"}));
}

// Filled by the link that was on the background before any port was made. An entry here means that
// the click got past the ports.
std::vector<std::string> gOriginal;
void originalClick(void*) {
    gOriginal.push_back("original");
}

TEST_F(ScenePort, BackgroundClicksGoToTheNewestLivePortInAnyOrderOfDestruction) {
    const QZLinkToFct original(originalClick);
    // Starts sorted because next_permutation stops after the last ordering; from 0, 1, 2 it goes
    // through all six.
    std::array<int, 3> order = {0, 1, 2};
    do {
        // The link is replaced before the ports of this round are made, so that it is what the
        // background falls back to when they are gone. The background holds a heap object of its
        // own, hence the delete and the clone. The previous round ended with its three ports
        // destroyed, so none of them is still in the way.
        delete window->getBackground()->mouseDownLink;
        window->getBackground()->mouseDownLink = original.clone();
        std::unique_ptr<RScenePort> ports[3] = {port("p0"), port("p1"), port("p2")};
        const std::string trace =
            std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]);
        // Four clicks for three ports: the reset comes after the click, so step 3 clicks with none
        // left. With order 102 the clicks go to p2, p2, p2 and then the original link; with order
        // 210 they go to p2, p1, p0 and then the original.
        for (int step = 0; step <= 3; ++step) {
            journal().clear();
            gOriginal.clear();
            click(300, 200);
            int newest = -1;
            // The ports are made from left to right, so the highest index still alive is the
            // newest.
            for (int i = 0; i < 3; ++i)
                if (ports[i])
                    newest = i;
            if (newest < 0) {
                EXPECT_TRUE(journal().empty()) << trace;
                EXPECT_EQ(gOriginal.size(), 1u) << trace;
            } else {
                EXPECT_EQ(journal(), Lines{"p" + std::to_string(newest) + ":backgroundClicked"})
                    << trace << " step " << step;
                EXPECT_TRUE(gOriginal.empty()) << trace;
            }
            if (step < 3)
                ports[order[step]].reset();
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(ScenePort, PortMayBeDestroyedByItsOwnBackgroundClick) {
    const QZLinkToFct original(originalClick);
    delete window->getBackground()->mouseDownLink;
    window->getBackground()->mouseDownLink = original.clone();
    gOriginal.clear();
    auto older = port("older");
    auto p = port("newer");
    FnLink kill{[&] { p.reset(); }};
    const QZLinkToFct handler = kill.link();
    // This replaces the listener's link, so the newer port leaves no journal line for the click
    // that destroys it. The single line expected after two clicks also shows that the first click
    // was not passed on to the older port.
    p->connect("backgroundClicked", &handler, nullptr);
    click(300, 200);
    EXPECT_FALSE(p);
    click(300, 200);
    EXPECT_EQ(journal(), Lines{"older:backgroundClicked"});
    older.reset();
    click(300, 200);
    EXPECT_EQ(gOriginal.size(), 1u);
}

TEST_F(ScenePort, ClicksOnTrinketsAreNotBackgroundClicks) {
    auto p = port("p");
    animations()[9] = solidAnimation(1, 100, 100, 50, 50);
    std::unique_ptr<QZAnimation> a(new QZAnimation(animationSource(9), 11111, 11111, window.get()));
    // This point lies on the animation, which keeps the click from the background; the next one,
    // at 300, 300, misses it.
    click(120, 120);
    EXPECT_TRUE(journal().empty());
    click(300, 300);
    EXPECT_EQ(journal(), Lines{"p:backgroundClicked"});
}

// ---- the background music

// Two seconds of a constant level at 11025 Hz.
const Bytes& musicBytes() {
    // Static, so that the pointer given to the streams stays valid through all tests. The level
    // 228 lies above the threshold of 200 by which the device test recognises the music.
    static const Bytes b = makeRiffWave(constantSamples(22050, 228), 11025);
    return b;
}

int gStreamsMade = 0;
// Knows the ids 40 and 41 and gives no stream for others. The counter goes up only when a stream
// is made, so tests can tell a newly opened music from one that was kept.
QZIStream* musicStream(std::int16_t id, std::int32_t) {
    if (id != 40 && id != 41)
        return nullptr;
    ++gStreamsMade;
    return new QZIStreamMem(musicBytes().data(), static_cast<std::int32_t>(musicBytes().size()));
}

class Music : public ScenePort {
protected:
    void SetUp() override {
        ScenePort::SetUp();
        ASSERT_TRUE(audiotest::openDevice(audio));
        RScenePort::setStreamURL(musicStream);
        gStreamsMade = 0;
        p = port("p");
    }
    void TearDown() override {
        p.reset();
        // The order matters. Switching the music on can start the stored id again, hence the
        // second kill. The start with id -1 finds no stream and so only stores the id and volume,
        // which needs the stream source still in place. The device is closed last, when no music
        // is left on it.
        RScenePort::killBackgroundMusic();
        // Back to the state at start for the next test.
        while (RScenePort::getPauseCount() > 0)
            RScenePort::resumeBackgroundMusic();
        RScenePort::setBackgroundMusicEnabled(1);
        RScenePort::killBackgroundMusic();
        RScenePort::setBackgroundMusicVolume(100);
        RScenePort::startBackgroundMusic(-1, 100, 0);
        RScenePort::setStreamURL(nullptr);
        RSmackerMovie::currentMovie = nullptr;
        QZWaveSound::closeDevice();
        ScenePort::TearDown();
    }
    // The loop's tasks after ticks of 1/60 s, one pass per tick.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            const std::uint32_t t = QZSysTicks();
            while (QZSysTicks() == t)
                host->advance(1);
            app->getTaskList().apply(&QZTask::runIfActive);
        }
    }
    // Gives -1 without music, so that a deleted music is not mistaken for one at volume 0.
    std::int32_t volume() {
        QZWaveSound* m = RScenePort::getBackgroundMusic();
        return m ? m->getVolume() : -1;
    }

    win::headless::VirtualAudio* audio = nullptr;
    std::unique_ptr<RScenePort> p;
};

TEST_F(Music, FadeInRisesOverItsTicksAndFadeOutFallsFromItsTarget) {
    // The arguments are id, volume and seconds. Two seconds are 120 ticks, so the volume is 80 *
    // 60 / 120 = 40 after 60 ticks and 60 after 90.
    EXPECT_TRUE(call(*p, "startBackgroundMusic", "40", "80", "2"));
    QZWaveSound* m = RScenePort::getBackgroundMusic();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getPlayCount(), kQZSoundPlayForever);
    EXPECT_EQ(volume(), 0);
    EXPECT_EQ(get(*p, "backgroundMusicID"), "40");
    EXPECT_EQ(get(*p, "backgroundMusicVolume"), "80");
    ticks(60);
    EXPECT_EQ(volume(), 40);
    ticks(30);
    EXPECT_EQ(volume(), 60);

    // Down from 80, the fade-in's target, over three seconds.
    EXPECT_TRUE(call(*p, "stopBackgroundMusic", "3"));
    ticks(1);
    // The division is in integers, 80 / 180 = 0, so the first step gives 80: the volume jumps up
    // from 60 before it falls. After 179 of the 180 ticks it is 80 - 80 * 179 / 180 = 80 - 79 = 1,
    // and the last tick deletes the music.
    EXPECT_EQ(volume(), 80 - 80 / 180);
    ticks(89);
    EXPECT_EQ(volume(), 40);
    ticks(89);
    EXPECT_EQ(volume(), 1);
    EXPECT_TRUE(RScenePort::isFading());
    ticks(1);
    EXPECT_EQ(RScenePort::getBackgroundMusic(), nullptr) << "deleted at the end of the fade";
    EXPECT_FALSE(RScenePort::isFading());
    EXPECT_EQ(RScenePort::isBackgroundMusicEnabled(), 1);
}

TEST_F(Music, OneFadeAtATimeAndAStartWithoutFadeKeepsAFadeOutRunning) {
    RScenePort::startBackgroundMusic(40, 60, 2);
    ticks(10);
    const std::int32_t tasks = app->getTaskList().getCount();
    RScenePort::startBackgroundMusic(40, 90, 3); // replaces the running fade
    EXPECT_EQ(app->getTaskList().getCount(), tasks) << "one fade task";
    EXPECT_TRUE(RScenePort::isFading());
    ticks(90);
    // The new fade starts from 0 and not from the volume reached so far: 90 * 90 / 180 = 45 after
    // half of its three seconds.
    EXPECT_EQ(volume(), 45);

    // Another id without a fade during a fade-out: the old fade goes on and ends the new one.
    RScenePort::stopBackgroundMusic(1);
    ticks(30);
    RScenePort::startBackgroundMusic(41, 70, 0);
    ASSERT_TRUE(RScenePort::getBackgroundMusic());
    // One stream for 40 and one for 41: starting 40 again while it played did not open another.
    EXPECT_EQ(gStreamsMade, 2);
    // The fade-out lasts 60 ticks and 30 have passed, so 31 more take it past its end.
    ticks(31);
    EXPECT_EQ(RScenePort::getBackgroundMusic(), nullptr);
}

TEST_F(Music, FadesBetweenEqualVolumesEndAtOnce) {
    RScenePort::startBackgroundMusic(40, 0, 2); // in to 0
    // Two ticks are enough although two seconds were asked for, as there is no distance to cover.
    // The fade-in leaves its music playing at 0, while the fade-out below deletes it.
    ticks(2);
    EXPECT_FALSE(RScenePort::isFading());
    ASSERT_TRUE(RScenePort::getBackgroundMusic());
    EXPECT_EQ(volume(), 0);
    RScenePort::stopBackgroundMusic(2); // out of a music at 0
    ticks(2);
    EXPECT_EQ(RScenePort::getBackgroundMusic(), nullptr);
    EXPECT_FALSE(RScenePort::isFading());
}

TEST_F(Music, PausesNestAndAFadeGoesOnWhereItStopped) {
    RScenePort::startBackgroundMusic(40, 60, 1);
    ticks(30);
    EXPECT_EQ(volume(), 30);
    EXPECT_TRUE(call(*p, "pauseBackgroundMusic"));
    RScenePort::pauseBackgroundMusic();
    EXPECT_EQ(RScenePort::getPauseCount(), 2);
    QZWaveSound* m = RScenePort::getBackgroundMusic();
    EXPECT_TRUE(m->getIsPaused());
    // Far more than the 30 ticks the fade still needs, so a fade that ran on during the pause
    // would have reached 60.
    ticks(100);
    EXPECT_EQ(volume(), 30) << "the fade waits";
    EXPECT_TRUE(call(*p, "resumeBackgroundMusic"));
    // One of the two pauses is still open, so the music stays paused until the count is back at 0.
    EXPECT_TRUE(m->getIsPaused());
    RScenePort::resumeBackgroundMusic();
    EXPECT_FALSE(m->getIsPaused());
    ticks(15);
    EXPECT_EQ(volume(), 45);
    RScenePort::resumeBackgroundMusic(); // the count stays at 0
    EXPECT_EQ(RScenePort::getPauseCount(), 0);

    // Pauses without music count too; a start while paused starts paused.
    RScenePort::stopBackgroundMusic(0);
    RScenePort::pauseBackgroundMusic();
    RScenePort::startBackgroundMusic(40, 50, 0);
    ASSERT_TRUE(RScenePort::getBackgroundMusic());
    EXPECT_TRUE(RScenePort::getBackgroundMusic()->getIsPaused());
    RScenePort::resumeBackgroundMusic();
    EXPECT_FALSE(RScenePort::getBackgroundMusic()->getIsPaused());
}

TEST_F(Music, ResumeWithAMovieOnScreenOnlyLowersTheCount) {
    RScenePort::startBackgroundMusic(40, 50, 0);
    RScenePort::pauseBackgroundMusic();
    int stand = 0;
    // Stands for a movie on the screen by being non-null. It points to an int, so it must not be
    // used as a movie, and it is cleared again before the resume that should take effect.
    RSmackerMovie::currentMovie = reinterpret_cast<RSmackerMovie*>(&stand);
    RScenePort::resumeBackgroundMusic();
    EXPECT_EQ(RScenePort::getPauseCount(), 0);
    EXPECT_TRUE(RScenePort::getBackgroundMusic()->getIsPaused());
    RSmackerMovie::currentMovie = nullptr;
    // The count is already 0, yet this call still wakes the music that the earlier resume left
    // paused.
    RScenePort::resumeBackgroundMusic();
    EXPECT_FALSE(RScenePort::getBackgroundMusic()->getIsPaused());
}

TEST_F(Music, SwitchedOffAndOnAndIdsWhileOff) {
    RScenePort::startBackgroundMusic(40, 70, 0);
    ASSERT_TRUE(RScenePort::getBackgroundMusic());
    p->setProperty("isBackgroundMusicEnabled", "0");
    EXPECT_EQ(RScenePort::getBackgroundMusic(), nullptr);
    EXPECT_EQ(get(*p, "isBackgroundMusicEnabled"), "0");
    p->setProperty("backgroundMusicID", "41"); // only stored
    EXPECT_EQ(RScenePort::getBackgroundMusic(), nullptr);
    EXPECT_EQ(get(*p, "backgroundMusicID"), "41");
    p->setProperty("isBackgroundMusicEnabled", "1");
    ASSERT_TRUE(RScenePort::getBackgroundMusic());
    // Switching off deleted the music but kept its volume, so 41, stored meanwhile, starts at the
    // 70 given for 40.
    EXPECT_EQ(volume(), 70);
    EXPECT_EQ(gStreamsMade, 2);
    // Any value other than the present state toggles.
    p->setProperty("isBackgroundMusicEnabled", "2");
    EXPECT_EQ(get(*p, "isBackgroundMusicEnabled"), "0");
    EXPECT_EQ(RScenePort::getBackgroundMusic(), nullptr);
    p->setProperty("isBackgroundMusicEnabled", "2");
    EXPECT_EQ(get(*p, "isBackgroundMusicEnabled"), "1");
    EXPECT_TRUE(RScenePort::getBackgroundMusic());
}

TEST_F(Music, IdAndVolumeProperties) {
    EXPECT_TRUE(call(*p, "startBackgroundMusic", "40", "30", "2"));
    ticks(10);
    QZWaveSound* first = RScenePort::getBackgroundMusic();
    p->setProperty("backgroundMusicID", "40"); // the same id: nothing
    EXPECT_EQ(RScenePort::getBackgroundMusic(), first);
    // The fade was on its way to 30; setting the volume drops it and applies 55 at once, so no
    // later tick can overwrite the value.
    p->setProperty("backgroundMusicVolume", "55"); // ends the fade
    EXPECT_FALSE(RScenePort::isFading());
    EXPECT_EQ(volume(), 55);
    p->setProperty("backgroundMusicID", "41");
    ASSERT_TRUE(RScenePort::getBackgroundMusic());
    EXPECT_EQ(gStreamsMade, 2);
    // A change of id takes the current volume, not the 30 of the first start.
    EXPECT_EQ(volume(), 55);
    // Absent arguments: the current id and volume, no fade.
    EXPECT_TRUE(call(*p, "stopBackgroundMusic"));
    EXPECT_EQ(RScenePort::getBackgroundMusic(), nullptr);
    EXPECT_TRUE(call(*p, "startBackgroundMusic"));
    EXPECT_EQ(volume(), 55);
    EXPECT_EQ(get(*p, "backgroundMusicID"), "41");
    // An id without a resource: no music, the id kept.
    EXPECT_TRUE(call(*p, "startBackgroundMusic", "77"));
    EXPECT_EQ(RScenePort::getBackgroundMusic(), nullptr);
    EXPECT_EQ(get(*p, "backgroundMusicID"), "77");
    EXPECT_FALSE(RScenePort::isFading());
}

TEST_F(Music, SoundsOnTheDeviceAndNotWhilePaused) {
    audio->clear();
    RScenePort::startBackgroundMusic(40, 100, 0);
    for (int i = 0; i < 20; ++i) {
        host->advance(10);
        QZWaveSound::serviceQueue();
    }
    const std::vector<win::BYTE> played = audio->allPlayed();
    EXPECT_TRUE(std::any_of(played.begin(), played.end(), [](win::BYTE b) { return b > 200; }));
    RScenePort::pauseBackgroundMusic();
    // Cleared after the pause, so that what was played before it does not count below.
    audio->clear();
    for (int i = 0; i < 20; ++i) {
        host->advance(10);
        QZWaveSound::serviceQueue();
    }
    const std::vector<win::BYTE> paused = audio->allPlayed();
    EXPECT_TRUE(std::none_of(paused.begin(), paused.end(), [](win::BYTE b) { return b > 200; }));
    RScenePort::killBackgroundMusic();
    EXPECT_EQ(RScenePort::getBackgroundMusic(), nullptr);
}

TEST(ScenePortClass, RegisteredByName) {
    // The fixture creates its ports by this name, so they depend on the class being registered.
    EXPECT_TRUE(QZScriptableObject::findClass("RScenePort"));
}

} // namespace
