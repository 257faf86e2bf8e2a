// The push button and the cursor trinkets: pressing, dragging out and back, releasing, the
// scripted press, "enabled" and "playDelay", the factory forms; the cursor picture following
// the pointer with its hot spot, its corral and the hidden cursor, loading from the cursor
// library, installing and going away.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "anim_player.h"
#include "qzcursor.h"
#include "qzsound.h"
#include "qzsys.h"
#include "qztcrsr.h"
#include "rpbutton.h"
#include "rsclib.h"
#include "wavefix.h"
#include "win/headless.h"
#include "win/user.h"

using namespace animtest;
using namespace fixtures;

namespace {

// Button pictures: up (frame 0, index 10), pressed (1, index 11), disabled (2, index 12).
AseqAnimation buttonResource() {
    // The script counts pictures from 0, but currentFrame() counts from 1, so the tests see 1 for
    // up, 2 for pressed and 3 for disabled. Each picture is 20 by 10 pixels, and the registration
    // (30, 40) is where a button goes when it is given no position.
    AseqAnimation a = animation({F(0), F(1), F(2), C(kAseqEnd)}, 3, 10, 20, 10);
    setAseqRegistration(a, 30, 40, 0);
    return a;
}

// Gives each test an active window, an animation source that knows one resource, and a way to run
// the real main loop on a simulated clock. The cursor tests build on the same fixture.
class Controls : public trinkettest::TrinketTest {
protected:
    void SetUp() override {
        TrinketTest::SetUp();
        window = std::make_unique<trinkettest::Window>();
        window->activateWindow();
        host->activate(true);
        QZAnimation::useEmbeddedCoordinates = 1;
        QZAnimation::soundURL = nullptr;
        // Only id 12 exists; the null stream for every other id is how the tests get a missing
        // resource.
        QZAnimation::sourceURL = [](std::int16_t id) -> QZIStream* {
            return id == 12 ? streamOf(buttonResource()) : nullptr;
        };
        // The host takes mouse positions on the screen. Keeping the window's client corner here
        // lets move() and button() accept positions inside the window.
        origin = win::POINT{0, 0};
        win::ClientToScreen(window->getWindowRef(), &origin);
        host->onBlock = [] {};
    }
    // The source hooks are static and would reach into the next test if left set. The window goes
    // before the sound device and the base fixture's own teardown.
    void TearDown() override {
        QZAnimation::sourceURL = nullptr;
        QZAnimation::soundURL = nullptr;
        window.reset();
        QZWaveSound::closeDevice();
        TrinketTest::TearDown();
    }
    // Runs main-loop turns; inject(turn) may push input. The clock moves 10 ms a turn.
    void turns(int n, const std::function<void(int)>& inject) {
        // Each turn injects input first, then moves the clock and counts, so inject sees 0 to n -
        // 1 and the loop is told to quit after n * 10 ms. The task, its link and the counter are
        // locals here, which is why the task must be removed before returning.
        int turn = 0;
        trinkettest::FnLink f{[&] {
            inject(turn);
            host->advance(10);
            if (++turn == n)
                app->quit();
        }};
        QZLinkToFct l = f.link();
        QZTask task(&l, 0);
        app->addTask(&task);
        app->run();
        app->removeTask(&task);
    }
    void move(int x, int y) { host->mouseMove(origin.x + x, origin.y + y); }
    void button(int x, int y, bool down) { host->mouseButton(origin.x + x, origin.y + y, down); }

    std::unique_ptr<trinkettest::Window> window;
    win::POINT origin{};
};

// At file level because the soundURL lambda captures nothing and could not reach a local counter.
int gClicks = 0;

TEST_F(Controls, PressDragOutAndBackReleaseInside) {
    // Static for the same reason: the lambda uses it without a capture, and the bytes must still
    // exist whenever a stream over them is read.
    static Bytes click = makeRiffWave(constantSamples(110, 200), 11025); // 10 ms
    gClicks = 0;
    QZAnimation::soundURL = [](std::int16_t) -> QZIStream* {
        ++gClicks;
        return new QZIStreamMem(click.data(), std::int32_t(click.size()));
    };
    ASSERT_TRUE(QZWaveSound::probeDevice(1));
    RPButton b(QZPoint(100, 100), 12, window.get());
    b.clickSoundID = 5;
    int hits = 0;
    trinkettest::FnLink h{[&] { ++hits; }};
    QZLinkToFct hl = h.link();
    b.hitLink = hl.clone();
    std::vector<int> frames;
    // Input comes on odd turns only, which leaves a whole turn for the button to react. The button
    // covers x from 100 to 119, so 105 and 110 are inside and 150 is outside.
    turns(40, [&](int t) {
        switch (t) {
        case 1:
            move(105, 105), button(105, 105, true);
            break;
        // The frame is stored before the new input is sent, so each entry shows the result of the
        // previous step: pressed, up when dragged out, pressed again on the way back, up after the
        // release.
        case 3:
            frames.push_back(b.currentFrame()), move(150, 105);
            break;
        case 5:
            frames.push_back(b.currentFrame()), move(110, 105);
            break;
        case 7:
            frames.push_back(b.currentFrame()), button(110, 105, false);
            break;
        case 9:
            frames.push_back(b.currentFrame());
            break;
        default:
            break;
        }
    });
    EXPECT_EQ(frames, (std::vector<int>{2, 1, 2, 1}));
    EXPECT_EQ(gClicks, 2) << "a click on the press and one on the way back in";
    EXPECT_EQ(hits, 1);
    b.clickSoundID = -1;
    EXPECT_EQ(b.getX(), 100) << "a button is never moved";
    // Released outside: no hit, up again.
    turns(8, [&](int t) {
        if (t == 1)
            move(105, 105), button(105, 105, true);
        if (t == 3)
            move(300, 300), button(300, 300, false);
    });
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(b.currentFrame(), 1);
}

TEST_F(Controls, HitWaitsForTheClickSound) {
    static Bytes wave = makeRiffWave(constantSamples(2205, 200), 11025); // 200 ms
    QZAnimation::soundURL = [](std::int16_t id) -> QZIStream* {
        return id == 5 ? new QZIStreamMem(wave.data(), std::int32_t(wave.size())) : nullptr;
    };
    ASSERT_TRUE(QZWaveSound::probeDevice(1));
    RPButton b(QZPoint(100, 100), 12, window.get());
    b.registerInterface();
    int hits = 0;
    trinkettest::FnLink h{[&] { ++hits; }};
    QZLinkToFct hl = h.link();
    b.hitLink = hl.clone();
    ASSERT_TRUE(b.setProperty("clickSoundID", "5"));
    // Starts at -1, a count that hits can never have, so the check below fails if turn 4 is never
    // reached.
    int hitsAtRelease = -1;
    // Press and release both happen within the first turns, while the sound lasts about 20 turns.
    // Turn 4 therefore falls inside it, and 60 turns leave ample time for it to end and let the
    // hit through.
    turns(60, [&](int t) {
        if (t == 1)
            move(105, 105), button(105, 105, true);
        if (t == 2)
            button(105, 105, false);
        if (t == 4)
            hitsAtRelease = hits;
    });
    EXPECT_EQ(hitsAtRelease, 0) << "held back while the click plays";
    EXPECT_EQ(hits, 1);
    // Once the hit has been sent, the button no longer holds the sound it was waiting for.
    EXPECT_EQ(b.getClickSound(), nullptr);
    QZWaveSound::closeDevice();
}

TEST_F(Controls, ScriptedPressSpringsBack) {
    RPButton b(QZPoint(100, 100), 12, window.get());
    b.registerInterface();
    EXPECT_STREQ(b.getProperty("playDelay"), "250");
    // Delays below 50 are raised to 50, and larger ones are kept as given. The last pair puts 250
    // back, which the timing below relies on.
    for (const auto& [set, got] :
         {std::pair{"20", "50"}, std::pair{"51", "51"}, std::pair{"250", "250"}}) {
        ASSERT_TRUE(b.setProperty("playDelay", set));
        EXPECT_STREQ(b.getProperty("playDelay"), got);
    }
    // Presses the button without any mouse input, so only the delay can bring it up again.
    ASSERT_TRUE(b.invokeMethod("default", QZScriptableObject::argsEnd));
    EXPECT_EQ(b.currentFrame(), 2);
    host->advance(200);
    // Taking the wait discards whatever was recorded earlier, so the value read after step() comes
    // from that step alone.
    win::takeYieldWait();
    b.step();
    EXPECT_EQ(b.currentFrame(), 2);
    const win::DWORD up = win::takeYieldWait(); // the loop wakes to show the button up
    // 200 of the 250 ms have passed, leaving 50. The wait has to be a little longer than that, so
    // the loop does not wake before the delay is over, but by less than 10 ms.
    EXPECT_GE(up, 51u);
    EXPECT_LE(up, 59u);
    // The clock now stands 260 ms after the press, beyond the delay, so this step shows the button
    // up.
    host->advance(60);
    b.step();
    EXPECT_EQ(b.currentFrame(), 1);
}

TEST_F(Controls, EnabledShowsTheThirdPicture) {
    RPButton b(QZPoint(100, 100), 12, window.get());
    b.registerInterface();
    ASSERT_TRUE(b.setProperty("enabled", "0"));
    EXPECT_EQ(b.currentFrame(), 3);
    EXPECT_STREQ(b.getProperty("enabled"), "0");
    int hits = 0;
    trinkettest::FnLink h{[&] { ++hits; }};
    QZLinkToFct hl = h.link();
    b.hitLink = hl.clone();
    // The whole click falls into one turn over the disabled button and must produce no hit.
    turns(6, [&](int t) {
        if (t == 1)
            move(105, 105), button(105, 105, true), button(105, 105, false);
    });
    EXPECT_EQ(hits, 0);
    ASSERT_TRUE(b.setProperty("enabled", "1"));
    EXPECT_EQ(b.currentFrame(), 1);
}

TEST_F(Controls, FactoryFormsAndEmptyButtons) {
    // With one argument the string is the resource id, and the position comes from the picture's
    // registration, (30, 40).
    std::unique_ptr<QZScriptableObject> one(
        QZScriptableObject::create("RPButton", "12", QZScriptableObject::argsEnd));
    auto* b = dynamic_cast<RPButton*>(one.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getX(), 30);
    EXPECT_EQ(b->getY(), 40);
    // With three arguments the position comes first and the id last, and the position overrides
    // the registration.
    std::unique_ptr<QZScriptableObject> three(
        QZScriptableObject::create("RPButton", "100", "40", "12", QZScriptableObject::argsEnd));
    b = dynamic_cast<RPButton*>(three.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getX(), 100);
    EXPECT_EQ(b->getY(), 40);
    std::string args;
    b->getCreationArgs(args);
    // Only the position is given back; the resource id is not part of the string.
    EXPECT_EQ(args, "100 40");
    // The factory returns null when the id has no resource or the argument is empty. The
    // constructor used below still makes an object in that situation.
    EXPECT_EQ(QZScriptableObject::create("RPButton", "13", QZScriptableObject::argsEnd), nullptr);
    EXPECT_EQ(QZScriptableObject::create("RPButton", "", QZScriptableObject::argsEnd), nullptr);
    // Without a source or a resource: an empty button that nothing reaches.
    QZAnimation::sourceURL = nullptr;
    EXPECT_EQ(QZScriptableObject::create("RPButton", "12", QZScriptableObject::argsEnd), nullptr);
    for (std::int16_t id : {std::int16_t(12), std::int16_t(13)}) {
        RPButton empty(id, window.get());
        empty.registerInterface();
        EXPECT_FALSE(empty.isTouchy());
        EXPECT_FALSE(empty.contains(QZPoint(30, 40)));
        // Enabling must not make a button without pictures reachable by the mouse.
        empty.setProperty("enabled", "1");
        EXPECT_FALSE(empty.isTouchy());
        // These calls have no expected result: they only have to return when there is no picture
        // to change or draw.
        empty.press();
        empty.mouseDown();
        empty.mouseUp();
        window->update();
    }
}

TEST_F(Controls, ButtonsTakeTheClassCursorsNotTheLaterTrinketDefaults) {
    // The class copies were taken at program start, when the trinket defaults were none.
    EXPECT_EQ(RPButton::getDefaultPressCursor(), nullptr);
    EXPECT_EQ(RPButton::getDefaultHoverCursor(), nullptr);
    QZCursor trinketDefault(kQZCursorCross, nullptr), press(kQZCursorIBeam, nullptr),
        hover(kQZCursorWait, nullptr);
    // Set after program start, so a button that looked at the trinket defaults when constructed
    // would show this cursor instead of none.
    QZTrinket::defaultPressCursor = &trinketDefault;
    QZTrinket::defaultHoverCursor = &trinketDefault;
    {
        RPButton plain(12, window.get());
        EXPECT_EQ(plain.pressCursor, nullptr);
        EXPECT_EQ(plain.hoverCursor, nullptr);
    }
    RPButton::setDefaultPressCursor(&press);
    RPButton::setDefaultHoverCursor(&hover);
    {
        // The class defaults are read on construction, so a button made after the setters carries
        // the new cursors.
        RPButton set(12, window.get());
        EXPECT_EQ(set.pressCursor, &press);
        EXPECT_EQ(set.hoverCursor, &hover);
    }
    // The cursors are locals of this test, while the defaults are static. They must be cleared
    // here or later buttons would get pointers to objects that are gone.
    RPButton::setDefaultPressCursor(nullptr);
    RPButton::setDefaultHoverCursor(nullptr);
    QZTrinket::defaultPressCursor = nullptr;
    QZTrinket::defaultHoverCursor = nullptr;
}

// ---- cursors

class Cursors : public Controls {
protected:
    // Makes a cursor of one 16 by 16 picture, tied to the fixture's window, which must still exist
    // when this is called.
    std::unique_ptr<QZAnimCursor> make() {
        AseqAnimation a = animation({F(0), C(kAseqEnd)}, 1, 10, 16, 16);
        return std::make_unique<QZAnimCursor>(streamOf(a), window.get());
    }
};

TEST_F(Cursors, FollowsThePointerWithItsHotSpot) {
    auto c = make();
    EXPECT_EQ(c->duplicate(), nullptr);
    EXPECT_EQ(window->indexOf(c.get()), -1) << "only the picture is a trinket of the window";
    c->setHotSpot(QZPoint(8, 8));
    // The picture is placed so that its hot spot lies on the pointer: 100 - 8 = 92 and 50 - 8 =
    // 42.
    c->moveTo(QZPoint(100, 50), 1);
    EXPECT_EQ(c->getAnimation()->getX(), 92);
    EXPECT_EQ(c->getAnimation()->getY(), 42);
    EXPECT_TRUE(c->isVisible());
    // Leaving the corral shows the system arrow instead; moves inside change nothing.
    struct Step {
        int x, y;
        bool picture, arrow;
    };
    // Starts inside the corral, so the first step below is a real crossing.
    c->moveTo(QZPoint(10, 10), 1);
    // The four steps go out, stay out, come in and stay in. Exactly one of picture and arrow shows
    // after each.
    for (const Step& s : {Step{-5, 10, false, true}, Step{-9, 12, false, true},
                          Step{10, 10, true, false}, Step{20, 30, true, false}}) {
        c->moveTo(QZPoint(s.x, s.y), 0);
        EXPECT_EQ(c->isVisible() != 0, s.picture) << s.x;
        EXPECT_EQ(host->cursorVisible, s.arrow) << s.x;
    }
    // While the program's cursor is hidden neither shows.
    QZCursorHide();
    for (const Step& s : {Step{-5, 10, false, false}, Step{10, 10, false, false}}) {
        c->moveTo(QZPoint(s.x, s.y), 1);
        EXPECT_EQ(c->isVisible() != 0, s.picture);
        EXPECT_EQ(host->cursorVisible, s.arrow);
    }
    // Balances the hide above, so later tests do not start with a hidden cursor.
    QZCursorShow();
}

TEST_F(Cursors, InstalledItTakesTheMouseMovesAndGivesThemBack) {
    auto c = make();
    c->setHotSpot(QZPoint(2, 3));
    // Installing makes this the current cursor and sets the window's move link, through which the
    // pointer moves below reach it.
    window->getCanvas()->setCursor(c.get());
    EXPECT_EQ(QZCursor::getCurrent(), c.get());
    ASSERT_NE(window->cursorMoveLink, nullptr);
    turns(6, [&](int t) {
        if (t == 1)
            move(200, 100);
    });
    // The pointer at (200, 100) less the hot spot (2, 3) gives (198, 97). The test never calls
    // moveTo() itself, so this position can only come from the mouse move.
    EXPECT_EQ(c->getAnimation()->getX(), 198);
    EXPECT_EQ(c->getAnimation()->getY(), 97);
    EXPECT_TRUE(c->isVisible());
    c->deactivate();
    EXPECT_FALSE(c->isVisible());
    c->activate();
    EXPECT_TRUE(c->isVisible());
    // Deleting the installed cursor has to undo the installation: otherwise the current cursor and
    // the window's link would both point at a deleted object.
    c.reset();
    EXPECT_EQ(QZCursor::current(), &defaultSysCursor);
    EXPECT_EQ(window->cursorMoveLink, nullptr);
}

TEST_F(Cursors, AWindowThatGoesFirstTakesThePictureAlong) {
    auto c = make();
    window->getCanvas()->setCursor(c.get());
    window.reset(); // deletes the picture with the window's trinkets
    EXPECT_EQ(c->getAnimation(), nullptr);
    EXPECT_EQ(QZCursor::current(), &defaultSysCursor);
    // The cursor outlives its picture, so moving it and changing its hot spot must work with a
    // null animation.
    c->moveTo(QZPoint(5, 5), 1);
    c->setHotSpot(QZPoint(1, 1));
    c.reset();
}

TEST_F(Cursors, LoadedFromTheCursorLibrary) {
    const std::filesystem::path saved = std::filesystem::current_path();
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char dir[] = "/tmp/animcursorXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    RscLibrary lib;
    RscType t;
    t.name = "ASEQ";
    // The size 7 by 9 differs from the other cursor pictures here, so the bounds show that this
    // resource was the one loaded.
    t.resources.push_back({12, {}, buildAseq(animation({F(0), C(kAseqEnd)}, 1, 10, 7, 9))});
    lib.types.push_back(t);
    Bytes image;
    ASSERT_TRUE(buildRscLibrary(lib, image));
    ASSERT_TRUE(writeBytes(std::string(dir) + "/cursors.rsc", image));
    // The cursor is given only an id and no path, so the library is looked for in the current
    // folder.
    std::filesystem::current_path(dir);
    {
        // The id -12 leads to resource 12 of the library.
        QZAnimCursor c(-12, window.get());
        EXPECT_EQ(c.getAnimation()->getBounds()->width(), 7);
        EXPECT_EQ(c.getAnimation()->getBounds()->height(), 9);
        // No resource 40 was written; the cursor still gets an animation object, but one without
        // frames.
        QZAnimCursor missing(40, window.get());
        EXPECT_FALSE(missing.getAnimation()->hasFrames());
    }
    // Leaves the folder before deleting it, since a removed current folder would break relative
    // paths in later tests. Both cursors are gone by then.
    std::filesystem::current_path(saved);
    std::filesystem::remove_all(dir);
}

} // namespace
