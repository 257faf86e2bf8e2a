// The hub: its factory and script names, the screens and their buttons pressed by injected
// clicks, the exits "closed" and "locationSelected" (also when their handler deletes the hub),
// the covering screens, the speeches and their chains through a recording sound function,
// and the idle chatter on the virtual clock.
#include "hubfix.h"

#include "audiotest.h"
#include "fontfact.h"
#include "qzcursor.h"
#include "rhotspot.h"
#include "rquibbit.h"
#include "rsport.h"
#include "rtext.h"
#include "wavefix.h"
#include "win/headless.h"
#include "win/user.h"

#include <set>

using namespace hubtest;

namespace {

// While true, source() also serves picture 30580, which gives the hub a fourth page. SetUp puts it
// back to false, so a test that raises it leaves nothing behind.
bool gPage4 = false;

// Ids whose picture fills the whole 640 x 480 window. They lie inside the button range of source()
// as well, so that function has to ask this set first.
const std::set<int>& screenBackgrounds() {
    static const std::set<int> ids = {30556, 30575, 30520, 30515, 30511, 30541, 30542, 30543,
                                      30544, 30545, 30546, 30547, 30535, 30536, 30537};
    return ids;
}

// Buttons of 20 x 12 pixels on a grid by id.
QZPoint buttonAt(int id) {
    // For 30505, n is 5 and the place is (420, 200); for 30558, n is 58 and the place is (540,
    // 300). Steps of 40 and 20 exceed the button size, so no two ids overlap, and x starts at 220,
    // right of the main menu's 200 x 150 picture.
    const int n = id - 30500;
    return QZPoint(220 + (n % 10) * 40, 200 + (n / 10) * 20);
}

QZIStream* source(std::int16_t id) {
    if (id == 30501) // the main menu's picture: the scene stays around it
        return solidStream(1, 0, 0, 200, 150);
    if (screenBackgrounds().count(id) || (id == 30580 && gPage4))
        return solidStream(1, 0, 0, 640, 480);
    if (id == 30516)
        return solidStream(48);
    if (id == 30517)
        return solidStream(2);
    // Any other id in the range becomes a small button at its own grid place, so a test can find
    // and press it by id alone. 30580 is outside the range and has no picture unless gPage4 is
    // set.
    if (id > 30501 && id < 30580) {
        const QZPoint p = buttonAt(id);
        return solidStream(3, p.x, p.y);
    }
    return nullptr;
}

// A sound function that notes the speeches; each can be ended by hand.
struct Speech {
    std::int16_t id;
    // The test's own clone of the end notice, callable long after playSpeech has returned, even
    // when the hub is gone. Null when the hub asked for no notice or when finishLast has used it.
    std::unique_ptr<QZLink> done;
    std::int32_t handle;
};
std::vector<Speech>& speeches() {
    static std::vector<Speech> s;
    return s;
}
std::vector<std::int32_t>& stopped() {
    static std::vector<std::int32_t> s;
    return s;
}
std::int32_t playSpeech(std::int16_t id, const QZLink* link, std::int32_t) {
    // Handles count from 100 in order of starting: the first speech gets 100, the second 101.
    // Clearing speeches() starts again at 100, and no handle is ever -1, the hub's value for no
    // speech.
    const std::int32_t handle = 100 + static_cast<std::int32_t>(speeches().size());
    speeches().push_back({id, std::unique_ptr<QZLink>(link ? link->clone() : nullptr), handle});
    return handle;
}
void stopSpeechHandle(std::int32_t handle) {
    stopped().push_back(handle);
}

// Fixture that owns one hub at a time and records what it says, what it stops and which exits it
// calls. By default the player is in game, and HubTest supplies the window, the clock and World
// Memory.
class Hub : public HubTest {
protected:
    void SetUp() override {
        sourceHook = source;
        HubTest::SetUp();
        gPage4 = false;
        speeches().clear();
        stopped().clear();
        RQuibbit::setSoundURLEx(playSpeech);
        RQuibbit::setStopSoundURL(stopSpeechHandle);
        setWm("inGame", "1");
        hubshared::setWorldPort(nullptr); // the hub brings its own
        hubshared::setCurrentLocation(0);
    }
    void TearDown() override {
        // The hub goes first, while the stop function is still installed, because deleting a
        // speaking hub stops its speech through that function.
        hub.reset();
        RQuibbit::setSoundURLEx(nullptr);
        RQuibbit::setStopSoundURL(nullptr);
        RQuibbit::setExitLink(nullptr);
        RQuibbit::setCursor(nullptr);
        FontFactory::shutdown(); // the stand-in font the player's name was shown in
        HubTest::TearDown();
    }

    // A hub made as scripts make it, its exits noted.
    RQuibbit* open(const char* location, const char* z = "10") {
        // The old hub must be gone before the new one is made. Its destructor clears the shared
        // world port and current location, and reset(make(...)) alone would run it after the new
        // hub had set them.
        hub.reset(); // one hub at a time
        hub.reset(make<RQuibbit>("RQuibbit", z, location));
        if (hub) {
            const QZLinkToFct closedLink = closed.link(), selectedLink = selected.link();
            hub->connect("closed", &closedLink, nullptr);
            hub->connect("locationSelected", &selectedLink, nullptr);
        }
        return hub.get();
    }
    void press(int id) {
        // Five pixels in from the corner is inside the 20 x 12 button. The press goes through the
        // window like a user's click, so covering and disabled states count.
        const QZPoint p = buttonAt(id);
        click(p.x + 5, p.y + 5);
    }
    std::string selectedName() {
        const char* v = hub->getProperty("selectedLocation");
        return v ? v : "<none>";
    }
    std::vector<int> spoken() const {
        std::vector<int> ids;
        for (const Speech& s : speeches())
            ids.push_back(s.id);
        return ids;
    }
    // Ends the last speech by itself.
    void finishLast() {
        ASSERT_FALSE(speeches().empty());
        // The notice is moved out before it is called, because it may start the next speech and so
        // grow the vector under a reference into it. A second call for the same speech finds null
        // and does nothing.
        std::unique_ptr<QZLink> done = std::move(speeches().back().done);
        if (done)
            done->call();
    }
    // The screen's children of a type.
    template <class T> std::vector<T*> shown() const {
        // Only children with index 2 are read as trinkets. The cast accepts derived types too, so
        // shown<QZAnimation>() includes the buttons and shown<RPButton>() the map buttons. The
        // order of the child list is kept, which tests rely on when they index the result.
        std::vector<T*> found;
        for (const auto* e = hub->getChildren().getHead(); e; e = e->next)
            if (e->data->index == 2)
                if (auto* t = dynamic_cast<T*>(e->data->trinket))
                    found.push_back(t);
        return found;
    }
    // The push button of an animation id on the screen, or null.
    RPButton* button(int id) const {
        // Buttons are told apart by position, since each id has its own grid place. Map buttons
        // are left out, so a place on a map is never taken for a push button.
        const QZPoint p = buttonAt(id);
        for (RPButton* b : shown<RPButton>())
            if (b->getX() == p.x && b->getY() == p.y && !dynamic_cast<MapButton*>(b))
                return b;
        return nullptr;
    }

    // Tests may empty this from inside an exit handler, so after an exit it can be null.
    std::unique_ptr<RQuibbit> hub;
    Calls closed, selected;
};

// The hit of a button that changes the screen comes when its click has played, from inside the
// click's own finished notice; the old screen, that button among it, leaves at once and goes
// on the loop's next turn.
TEST_F(Hub, ScreenChangeAfterTheClickSound) {
    win::headless::VirtualAudio* audio = nullptr;
    ASSERT_TRUE(audiotest::openDevice(audio));
    // 551 samples at 11025 per second last just under 50 ms. The data is static because the sound
    // source below captures nothing and is called later.
    static const Bytes click = makeRiffWave(constantSamples(551, 180), 11025); // 50 ms
    QZAnimation::soundURL = [](std::int16_t id) -> QZIStream* {
        if (id != RQuibbit::kClickSound)
            return nullptr;
        return new QZIStreamMem(click.data(), static_cast<std::int32_t>(click.size()));
    };
    ASSERT_NE(open("CHUB"), nullptr);
    RPButton* options = button(30505);
    ASSERT_NE(options, nullptr);
    press(30505);
    EXPECT_EQ(hub->getBackgroundId(), 30501); // the click still plays
    // At most 30 steps of 10 ms, six times the length of the click, so a notice that never comes
    // fails the test instead of hanging it. The queue is serviced by hand because the finished
    // notice comes from there.
    for (int i = 0; i < 30 && hub->getBackgroundId() == 30501; ++i) {
        host->advance(10);
        QZWaveSound::serviceQueue();
    }
    EXPECT_EQ(hub->getBackgroundId(), 30511);
    EXPECT_EQ(hub->retiredCount(), 9u); // the menu: its picture and eight buttons
    // The retired button still exists here, so the pointer may be read, but it must already be
    // hidden and deaf to clicks. After the next pass it is gone and must not be touched.
    EXPECT_EQ(options->isVisible(), 0);
    EXPECT_EQ(options->isTouchy(), 0);
    pass(10);
    EXPECT_EQ(hub->retiredCount(), 0u);
    press(30558);
    for (int i = 0; i < 30 && hub->getBackgroundId() == 30511; ++i) {
        host->advance(10);
        QZWaveSound::serviceQueue();
    }
    EXPECT_EQ(hub->getBackgroundId(), 30501);
    hub.reset(); // with the options screen still waiting to go
    QZAnimation::soundURL = nullptr;
    QZWaveSound::closeDevice();
}

TEST_F(Hub, FactoryAndScriptNames) {
    // Without a source for pictures the factory gives no hub at all, which is why open() connects
    // the exits only when there is one.
    QZAnimation::sourceURL = nullptr;
    EXPECT_EQ(open("CHUB"), nullptr);
    QZAnimation::sourceURL = source;
    ASSERT_NE(open("CHUB", "25"), nullptr);
    EXPECT_EQ(hub->getZ(), 25);
    EXPECT_EQ(hub->isMovable(), 0);
    EXPECT_EQ(hub->duplicate(), nullptr);
    EXPECT_EQ(hubshared::currentLocation(), locationNameToId("CHUB"));
    EXPECT_NE(hubshared::worldPort(), nullptr);
    for (const char* name : {"selectedLocation", "closed", "locationSelected", "addTrinket"})
        EXPECT_NE(hub->findProperty(name), nullptr) << name;
    EXPECT_EQ(selectedName(), "");
    EXPECT_EQ(hub->setProperty("selectedLocation", "CWS1"), 0); // no setter
    ASSERT_NE(hub->getHotSpot(), nullptr);
    EXPECT_EQ(hub->getHotSpot()->getZ(), 26);

    // The empty location is the player's own.
    setWm("currentLocation", "OWS3");
    open("");
    EXPECT_EQ(hubshared::currentLocation(), locationNameToId("OWS3"));
    // Deleting the hub withdraws what it shared: the world port becomes null and the current
    // location 0.
    hub.reset();
    EXPECT_EQ(hubshared::worldPort(), nullptr);
    EXPECT_EQ(hubshared::currentLocation(), 0);
}

TEST_F(Hub, BackgroundsTakeTheHubCursor) {
    QZCursor cursor;
    RQuibbit::setCursor(&cursor);
    ASSERT_NE(open("CHUB"), nullptr);
    const std::vector<QZAnimation*> pictures = shown<QZAnimation>();
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pictures[0]->pressCursor, &cursor); // the background comes first
    EXPECT_EQ(pictures[0]->hoverCursor, &cursor);
    EXPECT_NE(pictures[0]->getState(), kQZAnimPlaying);
    // The layers count up from the hub's own z: the hot spot at +1, the background at +2 and the
    // buttons at +3. With the default z of 10 the background is at 12.
    EXPECT_EQ(pictures[0]->getZ(), hub->getZ() + 2);
    EXPECT_EQ(pictures[1]->getZ(), hub->getZ() + 3);
}

TEST_F(Hub, MapButtonOfTheMainMenuFollowsTheLocation) {
    struct Case {
        const char* location;
        int map; // 0: disabled
    };
    // The first letter alone does not decide: CMA leads to a map, but OMA does not, and neither
    // does OLOC09 although OWS2 does. Map 30575 has seven places and map 30520 five.
    const Case cases[] = {{"CLOC05", 30575}, {"CWS3", 30575}, {"CMA", 30575}, {"OLOC09", 0},
                          {"OWS2", 30520},   {"OHUB", 30520}, {"OMA", 0},     {"PWS1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        ASSERT_NE(open(c.location), nullptr);
        EXPECT_EQ(hub->getBackgroundId(), 30501);
        RPButton* map = button(30506);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(button(30507), nullptr); // practice only
        EXPECT_EQ(map->isTouchy(), c.map ? 1 : 0);
        EXPECT_EQ(map->currentFrame(), c.map ? 1 : 3);
        EXPECT_EQ(map->clickSoundID, 30507);
        // For a disabled button the press must change nothing: the main menu stays and no map
        // buttons appear.
        press(30506);
        EXPECT_EQ(hub->getBackgroundId(), c.map ? c.map : 30501);
        EXPECT_EQ(shown<MapButton>().size(), c.map == 30575 ? 7u : c.map ? 5u : 0u);
    }
}

TEST_F(Hub, MapsSelectLocationsAndSpeakForNewPlaces) {
    // Only CWS2 counts as visited, so the map shows one place that can be chosen among places that
    // can only speak.
    setWm("visitedCount", "1", {"CWS2"});
    ASSERT_NE(open("CLOC05"), nullptr);
    press(30506);
    ASSERT_EQ(hub->getBackgroundId(), 30575);
    EXPECT_EQ(spoken().back(), 30511);
    EXPECT_EQ(wm("seenCairoMap"), "1");
    const std::vector<MapButton*> places = shown<MapButton>();
    ASSERT_EQ(places.size(), 7u);
    EXPECT_EQ(places[3]->getState(), 1); // CWS2
    EXPECT_EQ(places[2]->getState(), 3); // CWS1, never visited

    // A never-visited place only speaks.
    const QZPoint never = buttonAt(30524);
    click(never.x + 5, never.y + 5);
    EXPECT_EQ(spoken().back(), 30513);
    EXPECT_TRUE(selected.args.empty());
    const QZPoint cws2 = buttonAt(30525);
    click(cws2.x + 5, cws2.y + 5);
    ASSERT_EQ(selected.args.size(), 1u);
    EXPECT_EQ(selectedName(), "CWS2");

    // Back and again: seen, no speech.
    press(30558);
    EXPECT_EQ(hub->getBackgroundId(), 30501);
    // The first visit set seenCairoMap, so the count of speeches must stay the same when the map
    // opens again.
    const std::size_t before = speeches().size();
    press(30506);
    EXPECT_EQ(speeches().size(), before);
}

TEST_F(Hub, ChooseActivityListInPractice) {
    setWm("inGame", "0");
    ASSERT_NE(open("CWS2"), nullptr);
    EXPECT_EQ(hub->getBackgroundId(), 30556);
    // The list covers the scene: nothing below its background at z + 2 is live.
    EXPECT_EQ(window->getMinLiveZ(), hub->getZ() + 2);
    EXPECT_EQ(shown<RPButton>().size(), 15u);
    click(85, 107 + 5); // the row of where the hub was opened
    // Choosing the place where the player already is only closes the hub; no location is reported
    // as selected.
    EXPECT_EQ(closed.args.size(), 1u);
    EXPECT_TRUE(selected.args.empty());
    click(85, 89 + 5);
    EXPECT_EQ(selected.args.size(), 1u);
    EXPECT_EQ(selectedName(), "CWS1");
    click(85, 378 + 5);
    EXPECT_EQ(selectedName(), "CMA");
    press(30560);
    EXPECT_EQ(selectedName(), "SIGNIN");
    press(30558);
    EXPECT_EQ(hub->getBackgroundId(), 30501);
    // In practice the main menu offers 30507, the way back to the activity list, in place of the
    // map button 30506.
    EXPECT_NE(button(30507), nullptr);
    EXPECT_EQ(button(30506), nullptr);
    press(30507);
    EXPECT_EQ(hub->getBackgroundId(), 30556);
    press(30559);
    EXPECT_EQ(hub->getBackgroundId(), 30515);
}

TEST_F(Hub, MainMenuLeavesTheSceneLiveAndOtherScreensCoverIt) {
    // An unusual value, so that the checks below can tell a restored limit from a default one.
    window->setMinLiveZ(-5);
    ASSERT_NE(open("CHUB"), nullptr);
    EXPECT_EQ(window->getMinLiveZ(), -5);
    EXPECT_EQ(window->drawBackground, 1);
    // This point is outside the 200 x 150 picture and every button, so only the hot spot behind
    // them can take the click.
    click(600, 450); // outside the menu's picture: the hot spot
    EXPECT_EQ(closed.args.size(), 1u);
    click(100, 100); // on the picture: nothing
    EXPECT_EQ(closed.args.size(), 1u);
    press(30503);
    EXPECT_EQ(closed.args.size(), 2u);
    press(30504);
    EXPECT_EQ(selectedName(), "SIGNIN");

    press(30505);
    EXPECT_EQ(hub->getBackgroundId(), 30511);
    // The hub's z of 10 plus 2. The hot spot at 11 is now below the limit, so the same click
    // outside no longer closes the hub.
    EXPECT_EQ(window->getMinLiveZ(), 12);
    EXPECT_EQ(window->drawBackground, 0);
    click(600, 450);
    EXPECT_EQ(closed.args.size(), 2u);
    press(30558);
    EXPECT_EQ(window->getMinLiveZ(), -5);
    EXPECT_EQ(window->drawBackground, 1);

    // Deleting the hub under a covering screen must restore the window too, not only the way back
    // through the main menu.
    press(30505);
    hub.reset();
    EXPECT_EQ(window->getMinLiveZ(), -5);
    EXPECT_EQ(window->drawBackground, 1);
}

TEST_F(Hub, ExitButtonCallsTheExitLink) {
    ASSERT_NE(open("CHUB"), nullptr);
    press(30502); // none installed: nothing
    Calls exits;
    const QZLinkToFct exit = exits.link();
    RQuibbit::setExitLink(&exit);
    ASSERT_NE(open("CHUB"), nullptr);
    press(30502);
    EXPECT_EQ(exits.args.size(), 1u);
    EXPECT_TRUE(closed.args.empty());
}

TEST_F(Hub, HandlersMayDeleteTheHub) {
    setWm("visitedCount", "1", {"CBA2"});
    ASSERT_NE(open("CWS1"), nullptr);
    press(30506);
    // The handler deletes the hub while the hub is still in the middle of reporting the selection,
    // so the code after that call may not touch the hub. The same is tried below for "closed",
    // from the hot spot and from a button.
    selected.then = [&] { hub.reset(); };
    const QZPoint cba2 = buttonAt(30522);
    click(cba2.x + 5, cba2.y + 5);
    EXPECT_EQ(selected.args.size(), 1u);
    EXPECT_EQ(hub, nullptr);

    ASSERT_NE(open("CWS1"), nullptr);
    closed.then = [&] { hub.reset(); };
    click(600, 450); // the hot spot
    EXPECT_EQ(closed.args.size(), 1u);
    EXPECT_EQ(hub, nullptr);

    ASSERT_NE(open("CWS1"), nullptr);
    closed.then = [&] { hub.reset(); };
    press(30503);
    EXPECT_EQ(hub, nullptr);
}

TEST_F(Hub, GreetingsAndFirstTimeSpeeches) {
    ASSERT_NE(open("CHUB"), nullptr);
    // The greeting comes first and alone; the first-time speech 30505 is chained to its end and
    // starts only when finishLast reports it.
    EXPECT_EQ(spoken(), std::vector<int>{30501});
    EXPECT_EQ(hub->getSpeechHandle(), 100);
    EXPECT_EQ(wm("seenQuibbitInGame"), "1");
    finishLast();
    EXPECT_EQ(spoken(), (std::vector<int>{30501, 30505}));
    finishLast();
    EXPECT_EQ(hub->getSpeechHandle(), -1);

    press(30509);
    EXPECT_EQ(spoken().back(), 30510);
    // Going back and opening the screen again adds nothing: 30501, 30505 and 30510 remain the
    // three speeches.
    press(30558);
    press(30509);
    EXPECT_EQ(spoken().back(), 30510);
    EXPECT_EQ(speeches().size(), 3u);

    // Second visit: the greeting alone.
    speeches().clear();
    // World Memory still has seenQuibbitInGame from the first hub, so nothing is chained to the
    // greeting this time.
    ASSERT_NE(open("CHUB"), nullptr);
    finishLast();
    EXPECT_EQ(spoken(), std::vector<int>{30501});

    // Practice: the list's explanation after the greeting, once; the menu's own, once.
    setWm("inGame", "0");
    speeches().clear();
    ASSERT_NE(open("CWS1"), nullptr);
    finishLast();
    EXPECT_EQ(spoken(), (std::vector<int>{30501, 30514}));
    press(30558);
    EXPECT_EQ(spoken().back(), 30506);
    press(30507);
    press(30558);
    // The greeting, 30514 for the list and 30506 for the menu make three; the second round through
    // both screens is silent.
    EXPECT_EQ(speeches().size(), 3u);
}

TEST_F(Hub, ScreenChangeStopsTheSpeechAndDropsItsChain) {
    ASSERT_NE(open("CHUB"), nullptr);
    press(30505);
    EXPECT_EQ(stopped(), std::vector<std::int32_t>{100});
    EXPECT_EQ(hub->getSpeechHandle(), -1);
    // The test still holds the end notice of the stopped greeting. If the hub obeyed it, 30505
    // would be spoken over the new screen.
    finishLast(); // too late: the chained speech is not heard
    EXPECT_EQ(spoken(), std::vector<int>{30501});
}

TEST_F(Hub, DeletedWhileSpeaking) {
    ASSERT_NE(open("CHUB"), nullptr);
    hub.reset();
    EXPECT_EQ(stopped(), std::vector<std::int32_t>{100});
    // The notice outlives the hub it was made for, so calling it must reach nothing of the deleted
    // object.
    finishLast();
    EXPECT_EQ(spoken(), std::vector<int>{30501});

    // Without a way to stop it, the speech goes on and ends after the hub: nothing happens.
    RQuibbit::setStopSoundURL(nullptr);
    speeches().clear();
    // Makes the greeting a first one again, so that it has a chained speech that a late notice
    // could wrongly start.
    setWm("seenQuibbitInGame", "0");
    ASSERT_NE(open("CHUB"), nullptr);
    hub.reset();
    finishLast();
    EXPECT_EQ(spoken(), std::vector<int>{30501});
}

TEST_F(Hub, SpeechEndingDuringItsStart) {
    // A sound function that reports the end at once (an empty sound, say).
    RQuibbit::setSoundURLEx([](std::int16_t id, const QZLink* link, std::int32_t) {
        speeches().push_back({id, nullptr, 7});
        // The end is reported before the handle is returned, and the chained speech starts inside
        // this call. The hub must not then take the returned 7 for a speech still playing, or the
        // chatter would wait forever.
        if (link) {
            const std::unique_ptr<QZLink> copy(link->clone());
            copy->call();
        }
        return std::int32_t{7};
    });
    ASSERT_NE(open("CHUB"), nullptr);
    EXPECT_EQ(spoken(), (std::vector<int>{30501, 30505}));
    EXPECT_EQ(hub->getSpeechHandle(), -1); // nothing left playing: the chatter may come
    // 7500 ms is past the seven seconds of silence, so one chatter joins the two chained speeches.
    // It ends at once as well, and the remaining time is too short for another.
    pass(7500);
    EXPECT_EQ(speeches().size(), 3u);
}

TEST_F(Hub, WithoutSoundTheChainsRunAtOnce) {
    RQuibbit::setSoundURLEx(nullptr);
    ASSERT_NE(open("CHUB"), nullptr);
    EXPECT_TRUE(speeches().empty());
    EXPECT_EQ(hub->getSpeechHandle(), -1);
    // The first visit is marked as seen even when there is no sound function to speak.
    EXPECT_EQ(wm("seenQuibbitInGame"), "1");
}

TEST_F(Hub, IdleChatter) {
    ASSERT_NE(open("CHUB"), nullptr);
    finishLast();
    finishLast();
    ASSERT_EQ(speeches().size(), 2u);
    pass(6000); // not yet seven seconds
    EXPECT_EQ(speeches().size(), 2u);
    // Without the restart the chatter would come one second into the next pass; with it, 12
    // seconds go by in silence.
    press(30505); // a screen change restarts the wait
    pass(6000);
    EXPECT_EQ(speeches().size(), 2u);
    // Takes away the wait noted so far, so that the next reading tells only of the following pass.
    // By then 6500 ms of the 7000 are over and about 500 remain.
    win::takeYieldWait();
    pass(500);
    const win::DWORD chatterIn = win::takeYieldWait();
    EXPECT_GT(chatterIn, 400u);
    EXPECT_LT(chatterIn, 600u) << "the loop sleeps until the chatter is due";
    host->advance(1000 - 500);
    pass(1500);
    ASSERT_EQ(speeches().size(), 3u);
    // The chatter is one of three speeches, so the test accepts the range and not a fixed id.
    EXPECT_GE(spoken().back(), 30502);
    EXPECT_LE(spoken().back(), 30504);
    // Never over another speech: the wait starts again while it plays.
    pass(7500);
    EXPECT_EQ(speeches().size(), 3u);
    // Only the end of the chatter lets a new wait of seven seconds run out, which brings the
    // fourth speech.
    finishLast();
    pass(7500);
    EXPECT_EQ(speeches().size(), 4u);
}

TEST_F(Hub, ProgressLevelsScreen) {
    setWm("inGame", "0");
    ASSERT_NE(open("CWS1"), nullptr);
    press(30559);
    ASSERT_EQ(hub->getBackgroundId(), 30515);
    const std::vector<BigOleButtonGroup*> groups = shown<BigOleButtonGroup>();
    const std::vector<AutoLevelCheckBox*> boxes = shown<AutoLevelCheckBox>();
    ASSERT_EQ(groups.size(), 14u);
    ASSERT_EQ(boxes.size(), 14u);
    EXPECT_EQ(groups[0]->getActivityCode(), "CWS1");
    EXPECT_EQ(groups[13]->getActivityCode(), "CMA");
    EXPECT_EQ(groups[5]->button(1)->getY(), 171);
    // The level buttons of a group stand 24 pixels apart from x = 420, so the fourth is at 420 + 3
    // * 24 = 492.
    EXPECT_EQ(groups[5]->button(4)->getX(), 420 + 72);
    EXPECT_EQ(boxes[12]->getY(), 330);
    EXPECT_EQ(boxes[12]->getX(), 582);
    const std::vector<RText*> texts = shown<RText>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_STREQ(texts[0]->getText(), "Ana");
    EXPECT_EQ(texts[0]->getAnchorX(), 333);
    EXPECT_EQ(texts[0]->getColorIndex(), 10);
    EXPECT_NE(button(30519), nullptr);

    // A level pressed on the screen reaches World Memory (opened elsewhere: at once).
    click(420 + 24 * 2 + 5, 101 + 5);
    EXPECT_EQ(wm("currentLevel", {"OWS1"}), "3");
    // The starting state is read and not assumed; the click must turn it to the opposite,
    // whichever it was.
    const std::string wasOn = wm("isAutoLevelingEnabled", {"CWS4"});
    EXPECT_EQ(boxes[9]->isEnabled(), wasOn == "1" ? 1 : 0);
    click(587, 261 + 5);
    EXPECT_EQ(wm("isAutoLevelingEnabled", {"CWS4"}), wasOn == "1" ? "0" : "1");

    press(30519);
    EXPECT_EQ(hub->getBackgroundId(), 30556);
    // The name's font went with its text: no use of it is left.
    EXPECT_EQ(FontFactory::fontCount(), 0);
}

TEST_F(Hub, ProgressLevelsWithoutWidgetPictures) {
    sourceHook = nullptr;
    // Withholds only the pictures of the level groups and the check boxes. The screen must still
    // open with its name and its back button, just without those widgets.
    QZAnimation::sourceURL = [](std::int16_t id) -> QZIStream* {
        return id == 30516 || id == 30517 ? nullptr : source(id);
    };
    ASSERT_NE(open("CHUB"), nullptr);
    press(30509);
    EXPECT_EQ(hub->getBackgroundId(), 30515);
    EXPECT_TRUE(shown<BigOleButtonGroup>().empty());
    EXPECT_TRUE(shown<AutoLevelCheckBox>().empty());
    EXPECT_EQ(shown<RText>().size(), 1u);
    EXPECT_NE(button(30558), nullptr);
    EXPECT_EQ(button(30519), nullptr); // in game
}

TEST_F(Hub, LongPlayerNameIsBounded) {
    const std::string longName(300, 'x');
    setWm("playerName", longName.c_str());
    ASSERT_NE(open("CHUB"), nullptr);
    press(30509);
    ASSERT_EQ(shown<RText>().size(), 1u);
    // Of the 300 characters 99 are shown; a longer name is cut, not refused.
    EXPECT_EQ(std::string(shown<RText>()[0]->getText()).size(), 99u);
}

TEST_F(Hub, PagesAndTopics) {
    ASSERT_NE(open("CHUB"), nullptr);
    press(30510);
    EXPECT_EQ(hub->getBackgroundId(), 30535);
    // The first page has no button to an earlier one; 30538 goes back a page and 30539 forward.
    EXPECT_EQ(button(30538), nullptr);
    press(30539);
    EXPECT_EQ(hub->getBackgroundId(), 30536);
    press(30539);
    EXPECT_EQ(hub->getBackgroundId(), 30537);
    EXPECT_EQ(button(30539), nullptr);          // no page 4
    EXPECT_EQ(shown<QZAnimation>().size(), 3u); // background, back, main menu
    press(30538);
    EXPECT_EQ(hub->getBackgroundId(), 30536);

    // Page 2 is on the screen when the fourth page appears. Page 3 is built anew on the next
    // press, so it now finds picture 30580 and offers the button it lacked before.
    gPage4 = true;
    press(30539);
    EXPECT_EQ(hub->getBackgroundId(), 30537);
    ASSERT_NE(button(30539), nullptr);
    press(30539);
    EXPECT_EQ(hub->getBackgroundId(), 30580);
    press(30538);
    EXPECT_EQ(hub->getBackgroundId(), 30537);
    press(30558);
    EXPECT_EQ(hub->getBackgroundId(), 30501);

    press(30508);
    EXPECT_EQ(hub->getBackgroundId(), 30541);
    RPButton* back = nullptr;
    // This back button stands at (583, 7), off the grid, so button() cannot find it by id and the
    // test looks for the place itself.
    for (RPButton* b : shown<RPButton>())
        if (b->getX() == 583 && b->getY() == 7)
            back = b;
    EXPECT_NE(back, nullptr);
    press(30551);
    EXPECT_EQ(hub->getBackgroundId(), 30545);
    press(30555);
    EXPECT_EQ(hub->getBackgroundId(), 30541);
    click(588, 12);
    EXPECT_EQ(hub->getBackgroundId(), 30501);
}

TEST_F(Hub, OptionsSwitchTheMusic) {
    // Starts with the music off, so that the first click has something to change.
    RScenePort::setBackgroundMusicEnabled(0);
    ASSERT_NE(open("CHUB"), nullptr);
    press(30505);
    click(266 + 5, 144 + 5);
    // The stored value is the reverse of the switch: "0" means that the music plays. Each click
    // must change both World Memory and the scene port.
    EXPECT_EQ(wm("isBackgroundMusicOff"), "0");
    EXPECT_EQ(RScenePort::isBackgroundMusicEnabled(), 1);
    click(319 + 5, 144 + 5);
    EXPECT_EQ(wm("isBackgroundMusicOff"), "1");
    EXPECT_EQ(RScenePort::isBackgroundMusicEnabled(), 0);
    // Only 0 and 1 are settings; any other value, such as this 2, must leave both places as they
    // were.
    hub->setMusicOff(2); // neither
    EXPECT_EQ(wm("isBackgroundMusicOff"), "1");
    EXPECT_EQ(RScenePort::isBackgroundMusicEnabled(), 0);
    click(266 + 5, 144 + 5);
    EXPECT_EQ(wm("isBackgroundMusicOff"), "0");
    EXPECT_EQ(RScenePort::isBackgroundMusicEnabled(), 1);
    // The last click left the music switched on, so it is ended here and does not run on into
    // other tests.
    RScenePort::killBackgroundMusic();
}

} // namespace
