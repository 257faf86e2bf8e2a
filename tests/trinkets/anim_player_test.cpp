// The animation player: frame rates and delays, loops, pause points and the end, the frame
// chooser, copies and editing, bad resources, stamping, drawing and the script interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim_player.h"
#include "qzanim.h"
#include "qzistream.h"
#include "qztbkgd.h"
#include "rsclib.h"
#include "temptree.h"
#include "trinketfix.h"
#include "win/headless.h"
#include "win/user.h"

using namespace animtest;
using namespace fixtures;

namespace {

// Plays small synthetic animations against a headless window and drives them by hand: a test
// passes each clock time to stepAt, then reads shownFrame, so no result depends on real time. The
// window and the static settings of QZAnimation are shared state that SetUp puts in place before
// each test. Animations keep a plain pointer to the window, so a test must let go of them before
// the window is replaced or released.
class AnimPlayer : public trinkettest::TrinketTest {
protected:
    void SetUp() override {
        TrinketTest::SetUp();
        // The window is made after the base set-up and released before the base tear-down, so the
        // host it needs is there for its whole life.
        window = std::make_unique<trinkettest::Window>();
        // These are statics of the class and outlive a test, so they are set again here whatever
        // the previous test left in them.
        QZAnimation::useEmbeddedCoordinates = 1;
        QZAnimation::soundURL = nullptr;
    }
    void TearDown() override {
        window.reset();
        TrinketTest::TearDown();
    }
    // The returned animation holds the fixture's window as a raw pointer. A local in the test body
    // is destroyed before TearDown resets the window, which gives the right order.
    std::unique_ptr<QZAnimation> make(const AseqAnimation& a, int x = 100, int y = 50) {
        return std::make_unique<QZAnimation>(streamOf(a), x, y, window.get());
    }
    // The frames shown by steps at t0, t0 + dt, ... (count steps).
    std::vector<int> run(QZAnimation& a, int t0, int dt, int count) {
        std::vector<int> shown;
        for (int i = 0; i < count; ++i) {
            // With dt 0 the clock stands still and the steps are repeated calls at one time, which
            // is how catching up is tested.
            stepAt(*window, a, t0 + i * dt);
            shown.push_back(shownFrame(a));
        }
        return shown;
    }
    std::unique_ptr<trinkettest::Window> window;
};

TEST_F(AnimPlayer, EachAnimationKeepsItsOwnRate) {
    struct Case {
        int fps;
        int period;
    };
    for (const Case c : {Case{10, 100}, Case{25, 40}}) {
        SCOPED_TRACE(c.fps);
        auto a = make(animation({F(0), F(1), F(2), F(3), C(kAseqLoop), C(kAseqEnd)}, 4, c.fps));
        // Steps between the due times show nothing new.
        std::vector<int> shown;
        // Half-period steps give nine samples. At 10 frames a second they fall at 0, 50, 100 and
        // so on up to 400 ms: each frame is seen twice, and the sample at 400 is already frame 0
        // of the next pass.
        for (int t = 0; t <= 4 * c.period; t += c.period / 2) {
            stepAt(*window, *a, 1000 + t);
            shown.push_back(shownFrame(*a));
        }
        EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 0}));
        EXPECT_EQ(a->getFrameRate(), c.fps);
    }
}

TEST_F(AnimPlayer, PlayingAnimationsWakeTheLoopForTheirFramesAndStillPicturesDoNot) {
    // The loop's next wait after a step half way to the next frame, for a moving animation and
    // for pictures that stay.
    struct Case {
        const char* name;
        std::vector<AseqEntry> entries;
        int loops; // setLoopCount
        // At 10 frames a second the frame shown at 1000 is due to change at 1100, so a step at
        // 1050 leaves 50 ms. A picture that cannot change asks for the idle wait instead.
        unsigned wait;
    } cases[] = {
        {"moving", {F(0), F(1), C(kAseqLoop), C(kAseqEnd)}, 0, 50},
        {"one frame looping", {F(0), C(kAseqLoop), C(kAseqEnd)}, 0, win::kIdleYieldMs},
        {"one frame for ever", {F(0), C(kAseqLoop), C(kAseqEnd)}, -1, win::kIdleYieldMs},
        // A counted loop ends in a pause that is reported: its steps are due.
        {"one frame counted", {F(0), C(kAseqLoop), C(kAseqEnd)}, 3, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = make(animation(c.entries, 2, 10));
        a->setLoopCount(c.loops);
        stepAt(*window, *a, 1000);
        // The value is thrown away so that the next read reflects the step at 1050 and not the
        // first step.
        win::takeYieldWait();
        stepAt(*window, *a, 1050);
        EXPECT_EQ(win::takeYieldWait(), c.wait);
    }
}

// With a rate of 0 the fourth value of each entry sets the timing: frame 1 is due at 1000 + 30 =
// 1030 and frame 2 at 1030 + 200 = 1230. The second step at 1230 already wraps to frame 0, so the
// 10 ms of the frame behind the command do not hold it.
TEST_F(AnimPlayer, EntryDelaysWhenTheRateIsZero) {
    auto a = make(animation(
        {F(0, 0, 0, 30), F(1, 0, 0, 200), C(-7), F(2, 0, 0, 10), C(kAseqLoop), C(kAseqEnd)}, 3, 0));
    EXPECT_EQ(a->frameDelay(), 30);
    const std::pair<int, int> steps[] = {{1000, 0}, {1029, 0}, {1030, 1},
                                         {1229, 1}, {1230, 2}, {1230, 0}};
    for (const auto& [t, frame] : steps) {
        stepAt(*window, *a, t);
        EXPECT_EQ(shownFrame(*a), frame) << t;
        // The time 1230 occurs twice in the table; the frame test picks the first of the two, when
        // the position has moved on to the loop command.
        if (t == 1230 && frame == 2) {
            EXPECT_EQ(a->frameDelay(), 0) << "the entry at the position is a command";
        }
    }
}

TEST_F(AnimPlayer, CatchUpShowsOneFramePerUpdate) {
    auto a = make(animation({F(0), F(1), F(2), F(3), F(4), C(kAseqLoop), C(kAseqEnd)}, 5));
    stepAt(*window, *a, 1000);
    // The clock runs 300 ms ahead: each update shows the next frame until the schedule is met.
    EXPECT_EQ(run(*a, 1400, 0, 4), (std::vector<int>{1, 2, 3, 4}));
    // The four updates used up the due times 1100, 1200, 1300 and 1400. The next one is 1500, so a
    // fifth step at 1400 must leave frame 4 in place.
    stepAt(*window, *a, 1400);
    EXPECT_EQ(shownFrame(*a), 4);
}

TEST_F(AnimPlayer, LoopCountsAndTheLastPass) {
    struct Case {
        int loops;
        std::vector<int> shown;
        int pauses;
    };
    // A count of 3 plays the two frames three times, six steps in all, then holds frame 1 and
    // reports a single pause. Counts 0 and -1 both go round without end and report none.
    const Case cases[] = {
        {3, {0, 1, 0, 1, 0, 1, 1, 1, 1}, 1},
        {0, {0, 1, 0, 1, 0, 1, 0, 1, 0}, 0},
        {-1, {0, 1, 0, 1, 0, 1, 0, 1, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loops);
        auto a = make(animation({F(0), F(1), C(kAseqLoop), C(kAseqEnd)}));
        int pauses = 0;
        trinkettest::FnLink l{[&] { ++pauses; }};
        QZLinkToFct link = l.link();
        // The animation is given a clone because the local link dies with this scope; the clone
        // still calls the counter through l.
        a->pausedLink = link.clone();
        a->setLoopCount(c.loops);
        EXPECT_EQ(run(*a, 1000, 100, 9), c.shown);
        EXPECT_EQ(pauses, c.pauses);
        EXPECT_EQ(a->getState(), c.pauses ? kQZAnimWaiting : kQZAnimPlaying);
    }
}

// The third step meets the end entry: the animation stops, hides and goes back to entry 0, while
// the last frame stays the current picture. The end is not a pause, so pausedLink stays silent,
// and play starts again from frame 0.
TEST_F(AnimPlayer, EndStopsHidesAndRewinds) {
    auto a = make(animation({F(0), F(1), C(kAseqEnd)}));
    int pauses = 0;
    trinkettest::FnLink l{[&] { ++pauses; }};
    QZLinkToFct link = l.link();
    a->pausedLink = link.clone();
    EXPECT_EQ(run(*a, 1000, 100, 3), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(a->getState(), kQZAnimStopped);
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(a->getEntryIndex(), 0);
    EXPECT_EQ(pauses, 0);
    a->play();
    EXPECT_EQ(run(*a, 2000, 100, 1), (std::vector<int>{0}));
}

TEST_F(AnimPlayer, PausePoints) {
    // At the start: the first frame shows and the animation waits.
    auto a = make(animation({C(kAseqPause), F(3), F(4), C(kAseqPause), F(5), C(kAseqEnd)}));
    EXPECT_EQ(a->getState(), kQZAnimWaiting);
    EXPECT_EQ(shownFrame(*a), 3);
    stepAt(*window, *a, 1000);
    EXPECT_EQ(shownFrame(*a), 3);
    // The counter is attached after the wait at the start, so it counts only the second pause
    // point.
    int pauses = 0;
    trinkettest::FnLink l{[&] { ++pauses; }};
    QZLinkToFct link = l.link();
    a->pausedLink = link.clone();
    a->unpause();
    // A pause point already shows the frame behind it while it waits. The steps at 2000 and 2100
    // show 3 and 4, the one at 2200 reaches the second pause and shows 5, and the one at 2300
    // changes nothing.
    EXPECT_EQ(run(*a, 2000, 100, 4), (std::vector<int>{3, 4, 5, 5}));
    EXPECT_EQ(pauses, 1) << "the second pause point reports once";
    EXPECT_EQ(a->getState(), kQZAnimWaiting);
    // With a loop count pending a pause point does not stop.
    auto b = make(animation({F(0), C(kAseqPause), F(1), C(kAseqLoop), C(kAseqEnd)}));
    b->setLoopCount(-1);
    EXPECT_EQ(run(*b, 1000, 100, 4), (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(AnimPlayer, CommandOnlySequencesDoNotFreeze) {
    auto a = make(animation({C(-7), C(-600), C(kAseqLoop), C(kAseqEnd)}));
    int specials = 0;
    trinkettest::FnLink l{[&] { ++specials; }};
    QZLinkToFct link = l.link();
    a->specialLink = link.clone();
    // An endless loop count never turns the loop command into a pause, and there is no frame to
    // end a step at, so the step itself has to limit how often it goes round.
    a->setLoopCount(-1);
    EXPECT_EQ(shownFrame(*a), -1);
    // Each step goes back to the start at most once: at most two passes of the commands.
    for (int i = 0; i < 5; ++i) {
        const int before = specials;
        stepAt(*window, *a, 1000 + 100 * i);
        EXPECT_GE(specials - before, 1);
        EXPECT_LE(specials - before, 2);
    }
    // Without a frame entry the shown frame is -1, the count is 0 and the bounds are empty.
    EXPECT_EQ(a->frameCount(), 0);
    EXPECT_EQ(a->getBounds()->width(), 0);
}

TEST_F(AnimPlayer, SetFrameCountsFrameEntries) {
    auto a = make(animation({F(5), C(kAseqSound, 3), F(6), F(7), C(kAseqEnd)}));
    a->registerInterface();
    // Frame numbers start at 1 and pass over commands. Number 3 is the entry with frame 7, because
    // the sound command between 5 and 6 is not counted.
    ASSERT_TRUE(a->setProperty("frame", "3"));
    EXPECT_EQ(shownFrame(*a), 7);
    EXPECT_EQ(a->getState(), kQZAnimWaiting);
    EXPECT_STREQ(a->getProperty("frame"), "3");
    a->setFrame(99, 0);
    EXPECT_EQ(shownFrame(*a), 7) << "past the last: the last frame entry";
    a->setFrame(1, 0);
    EXPECT_EQ(shownFrame(*a), 5);
    EXPECT_EQ(a->frameCount(), 3);
}

TEST_F(AnimPlayer, HandlersThatDeleteTheAnimationEndTheStep) {
    struct Case {
        const char* name;
        std::vector<AseqEntry> seq;
        // A pointer to member picks the link under test, so one loop body can serve the four kinds
        // of handler.
        QZLink* QZAnimation::*slot;
    };
    const Case cases[] = {
        {"special", {F(0), C(-500), F(1), C(kAseqEnd)}, &QZAnimation::specialLink},
        {"pause", {F(0), C(kAseqPause), F(1), C(kAseqEnd)}, &QZAnimation::pausedLink},
        {"loop", {F(0), C(kAseqLoop), C(kAseqEnd)}, &QZAnimation::loopLink},
        {"step", {F(0), F(1), C(kAseqEnd)}, &QZAnimation::stepLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The animation is a raw pointer because the handler deletes it; a smart pointer here
        // would delete it a second time.
        QZAnimation* a = new QZAnimation(streamOf(animation(c.seq)), 0, 0, window.get());
        int calls = 0;
        trinkettest::FnLink l{[&] {
            ++calls;
            delete a;
        }};
        QZLinkToFct link = l.link();
        a->*c.slot = link.clone();
        // Counted while the animation is alive, so its deletion must show as exactly one less in
        // the global list.
        const int before = QZAnimation::allAnimations().getCount();
        // The call count is tested before each step because a points to freed memory once the
        // handler has run. The limit of five steps ends the loop if the handler is never called.
        for (int t = 0; t < 5 && calls == 0; ++t)
            stepAt(*window, *a, 1000 + 100 * t);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(QZAnimation::allAnimations().getCount(), before - 1);
    }
    // Every entry a step passes tells the step link: one that deletes the animation at its n-th
    // call ends the step there, for every n, at a sound (no sound service), another command, a
    // special, a loop, the last pass of the loops and the end.
    struct Walk {
        const char* name;
        std::vector<AseqEntry> seq;
        int loops;
        int calls; // in a whole play: one per entry passed, the end entry not counted
    };
    // The first sequence has eight entries before the end and is played twice, which makes 16
    // calls; the second has three and is played once.
    const Walk walks[] = {
        {"loops",
         {F(0), C(kAseqSound, 3), F(1), C(-7), F(0), C(-500), F(1), C(kAseqLoop), C(kAseqEnd)},
         2,
         16},
        {"end", {F(0), C(-7), F(1), C(kAseqEnd)}, 0, 3},
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.name);
        // Plays the sequence and returns the number of step calls. The count is raised before the
        // comparison, so deleteAt 0 never matches and gives a whole play. The handler sets a to
        // null, which ends the loop and makes the final delete do nothing.
        const auto play = [&](int deleteAt) {
            QZAnimation* a = new QZAnimation(streamOf(animation(w.seq)), 0, 0, window.get());
            a->setLoopCount(w.loops);
            int calls = 0;
            trinkettest::FnLink l{[&] {
                if (++calls == deleteAt) {
                    delete a;
                    a = nullptr;
                }
            }};
            QZLinkToFct link = l.link();
            a->stepLink = link.clone();
            for (int t = 0; t < 20 && a; ++t)
                stepAt(*window, *a, 1000 + 100 * t);
            delete a;
            return calls;
        };
        const int all = play(0);
        ASSERT_EQ(all, w.calls);
        // The undisturbed play gives the number of calls, and each of them is then tried as the
        // point of deletion. The count must stop at n, since a later call would mean that the step
        // went on after the delete.
        for (int n = 1; n <= all; ++n) {
            SCOPED_TRACE(n);
            // Unlike above, the count is taken while no animation of this walk exists, so it must
            // come back to the same value.
            const int before = QZAnimation::allAnimations().getCount();
            EXPECT_EQ(play(n), n);
            EXPECT_EQ(QZAnimation::allAnimations().getCount(), before);
        }
    }
}

TEST_F(AnimPlayer, AHoverHandlerThatDeletesTheAnimationWhenItMovesUnderThePointer) {
    window->activateWindow();
    host->activate(true);
    win::POINT o{0, 0};
    win::ClientToScreen(window->getWindowRef(), &o);
    host->onBlock = [] {};
    // The move reaches the program through the main loop.
    int turn = 0;
    // The first turn sends a mouse move to client point (202, 51), and the fourth turn quits,
    // which leaves the loop some turns to deliver the move. The animation is made only afterwards,
    // so the pointer is already at rest there.
    trinkettest::FnLink pump{[&] {
        if (turn == 0)
            host->mouseMove(o.x + 202, o.y + 51);
        if (++turn == 4)
            app->quit();
    }};
    QZLinkToFct pl = pump.link();
    QZTask task(&pl, 0);
    app->addTask(&task);
    app->run();
    // The task lives on the stack and must leave the application's list before it goes out of
    // scope.
    app->removeTask(&task);
    // Frame 0 stands at x 100, away from the pointer. Frame 1 has an offset of 100 and lands at x
    // 200, under the pointer at 202, so the hover comes from the animation's move and not from the
    // mouse.
    QZAnimation* a = new QZAnimation(streamOf(animation({F(0), F(1, 100, 0), F(2), C(kAseqEnd)})),
                                     100, 50, window.get());
    int flyOns = 0;
    trinkettest::FnLink f{[&] {
        ++flyOns;
        delete a;
    }};
    QZLinkToFct fl = f.link();
    a->flyOnLink = fl.clone();
    const int before = QZAnimation::allAnimations().getCount();
    stepAt(*window, *a, 1000);
    stepAt(*window, *a, 1100); // frame 1 lands under the pointer
    EXPECT_EQ(flyOns, 1);
    EXPECT_EQ(QZAnimation::allAnimations().getCount(), before - 1);
}

TEST_F(AnimPlayer, BadResourcesMakeAnimationsWithoutFrames) {
    AseqLayout lay;
    // One good resource is built with its layout, and each mutation damages a fresh copy of it, so
    // a case has a single fault. A cut after 20 bytes and an empty resource follow.
    Bytes good = buildAseq(animation({F(0), F(1), C(kAseqEnd)}), &lay);
    std::vector<Bytes> bad;
    for (AseqMutation m : {AseqMutation::NoEndEntry, AseqMutation::FrameOutOfRange,
                           AseqMutation::LongRow, AseqMutation::HugeEntryCount}) {
        Bytes b = good;
        ASSERT_TRUE(mutateAseq(b, lay, m));
        bad.push_back(b);
    }
    bad.push_back(Bytes(good.begin(), good.begin() + 20));
    bad.push_back(Bytes());
    for (const Bytes& b : bad) {
        // The stream is handed to the animation and not deleted here. The bytes stay in the
        // vector, which outlives both.
        auto* s = new QZIStreamMem(b.data(), std::int32_t(b.size()));
        QZAnimation a(s, 10, 10, window.get());
        a.registerInterface();
        EXPECT_FALSE(a.hasFrames());
        EXPECT_FALSE(a.contains(QZPoint(10, 10)));
        // From here on, stepping, drawing, seeking and the script properties must all cope with a
        // missing sequence. Frame numbers start at 1, so the property answers 0 for no frame.
        for (int t = 0; t < 3; ++t)
            stepAt(*window, a, 1000 + 100 * t);
        window->update();
        a.setFrame(1, 0);
        a.setSequence(2, 1);
        a.reset();
        a.loadAllSounds();
        a.setProperty("param", "5");
        EXPECT_STREQ(a.getProperty("frame"), "0");
        EXPECT_EQ(a.getCurrentFrameData(), nullptr);
    }
}

TEST_F(AnimPlayer, ChunkedStreamsAreGathered) {
    static const Bytes bytes = buildAseq(animation({F(0), F(1), F(2), C(kAseqEnd)}, 3));
    // The last argument makes the stream give its bytes in pieces of 16, so the resource is not
    // available as one block.
    auto* s = new QZIStreamMem(bytes.data(), std::int32_t(bytes.size()), 16);
    QZAnimation a(s, 0, 0, window.get());
    EXPECT_TRUE(a.hasFrames());
    EXPECT_EQ(a.frameCount(), 3);
}

TEST_F(AnimPlayer, ScriptMethodsAndSwitches) {
    auto a = make(animation({F(0), F(1), C(kAseqPause), F(2), C(kAseqEnd)}));
    a->registerInterface();
    EXPECT_EQ(a->findProperty("dblClick"), nullptr);
    EXPECT_NE(a->findProperty("paused"), nullptr);
    EXPECT_NE(a->findProperty("special"), nullptr);
    // Stopped first, so that the playing state afterwards can only come from the default method.
    a->stop();
    ASSERT_TRUE(a->invokeMethod("default", QZScriptableObject::argsEnd));
    EXPECT_EQ(a->getState(), kQZAnimPlaying);
    ASSERT_TRUE(a->invokeMethod("forever", QZScriptableObject::argsEnd));
    EXPECT_EQ(a->loopCount, -1);
    ASSERT_TRUE(a->setProperty("drawDirection", "5"));
    EXPECT_STREQ(a->getProperty("drawDirection"), "5");
    EXPECT_STREQ(a->getProperty("soundOn"), "1");
    ASSERT_TRUE(a->setProperty("soundOn", "0"));
    EXPECT_EQ(a->soundOn, 0);
    ASSERT_TRUE(a->invokeMethod("stamp", QZScriptableObject::argsEnd));
    EXPECT_TRUE(a->isStamped());
    ASSERT_TRUE(a->invokeMethod("unstamp", QZScriptableObject::argsEnd));
    EXPECT_FALSE(a->isStamped());
}

TEST_F(AnimPlayer, CopiesShareBytesAndCopyEditedSequences) {
    // The plain pointer is kept to read the share count. It counts the users beyond the first: 1
    // with one copy, 2 with two, and 0 when only the original is left.
    QZIStream* s = streamOf(animation({F(0), F(1), F(2), C(kAseqLoop), C(kAseqEnd)}));
    auto a = std::make_unique<QZAnimation>(s, 0, 0, window.get());
    stepAt(*window, *a, 1000);
    stepAt(*window, *a, 1100);
    auto b = std::unique_ptr<QZAnimation>(static_cast<QZAnimation*>(a->duplicate()));
    EXPECT_EQ(b->getShared(), a->getShared());
    EXPECT_EQ(s->shareCount, 1);
    EXPECT_EQ(b->getEntryIndex(), a->getEntryIndex());
    EXPECT_EQ(shownFrame(*b), 2) << "the copy shows the entry at the position";
    // Editing the copy leaves the original's sequence alone.
    b->insertEntryValues(3, 0, 0, 0, 0);
    EXPECT_EQ(b->entryAt(0)->frame, 3);
    EXPECT_EQ(a->entryAt(0)->frame, 0);
    // The last position is the index of the end entry: 4 for the five original entries, 5 after
    // the insertion.
    EXPECT_EQ(b->getLastPosition(), 5);
    EXPECT_EQ(a->getLastPosition(), 4);
    EXPECT_TRUE(b->isModified());
    EXPECT_FALSE(a->isModified());
    b->setEntryValues(2, 5, 6, 7, 1);
    EXPECT_EQ(a->entryAt(1)->frame, 1);
    // With the inserted entry gone, the edited one moves up to position 0 and keeps its frame 2
    // and offset 5.
    b->removeEntry(0);
    EXPECT_EQ(b->entryAt(0)->frame, 2);
    EXPECT_EQ(b->entryAt(0)->dx, 5);
    EXPECT_EQ(a->entryAt(0)->frame, 0);
    // A copy of the copy copies its own sequence again.
    auto c = std::unique_ptr<QZAnimation>(new QZAnimation(*b));
    c->setEntryValues(0, 0, 0, 0, 0);
    EXPECT_EQ(b->entryAt(0)->frame, 2);
    EXPECT_EQ(s->shareCount, 2);
    b.reset();
    c.reset();
    EXPECT_EQ(s->shareCount, 0);
    // Entries that name no frame or end the sequence early are refused.
    a->setEntryValues(99, 0, 0, 0, 0);
    // An end entry at position 1 would cut off the frames behind it, so the insertion is refused
    // and the last position stays 4.
    a->insertEntryValues(kAseqEnd, 0, 0, 0, 1);
    EXPECT_EQ(a->entryAt(0)->frame, 0);
    EXPECT_EQ(a->getLastPosition(), 4);
}

TEST_F(AnimPlayer, SequencesAddedAndRemoved) {
    auto a = make(animation({F(0), C(kAseqEnd)}));
    a->removeSequence(-1);
    EXPECT_EQ(a->getSequenceCount(), 1) << "the only sequence stays";
    // Entries are taken up to and including the end marker, so the last one here is ignored and
    // the last position of the new sequence is 2.
    const AOEntry extra[] = {{0, 0, 2, 0}, {0, 0, 3, 0}, {0, 0, kAOEnd, 0}, {0, 0, 1, 0}};
    a->addSequence(extra);
    // A null list still adds a sequence, one that holds nothing but the end entry, hence the last
    // position 0 below.
    a->addSequence(nullptr);
    EXPECT_EQ(a->getSequenceCount(), 3);
    a->setSequence(1, 0);
    EXPECT_EQ(a->getLastPosition(), 2);
    a->setSequence(2, 0);
    EXPECT_EQ(a->getLastPosition(), 0);
    // Sequence 2 is the current one and also the last, so removing it makes the animation fall
    // back to sequence 1.
    a->removeSequence(2);
    EXPECT_EQ(a->getSequence(), 1);
    a->registerInterface();
    ASSERT_TRUE(a->setProperty("sequence", "1"));
    EXPECT_STREQ(a->getProperty("sequence"), "1");
    EXPECT_EQ(a->getState(), kQZAnimPlaying);
}

TEST_F(AnimPlayer, ParamReadsAndWritesTheEntryAtThePosition) {
    auto a = make(animation({F(1, 7, 8, 9), F(2), C(kAseqEnd)}));
    a->registerInterface();
    struct Case {
        const char* selector;
        const char* value;
    };
    // Selectors 1 to 4 read the frame, the two offsets and the delay. An empty selector reads the
    // frame, and one beyond the fields gives 0.
    for (const Case c : {Case{"", "1"}, Case{"1", "1"}, Case{"2", "7"}, Case{"3", "8"},
                         Case{"4", "9"}, Case{"5", "0"}}) {
        QZScriptableObject::clearArgs();
        QZScriptableObject::pushArg(c.selector);
        EXPECT_STREQ(a->getProperty("param"), c.value) << c.selector;
    }
    // The selector travels in the static argument list, not in the call, so the list is cleared
    // and filled again before the write and before the read back. The result shows whether the
    // write was accepted.
    auto set = [&](const char* selector, const char* value) {
        QZScriptableObject::clearArgs();
        QZScriptableObject::pushArg(selector);
        a->setProperty("param", value);
        QZScriptableObject::clearArgs();
        QZScriptableObject::pushArg(selector);
        return std::string(a->getProperty("param"));
    };
    EXPECT_EQ(set("2", "-3"), "-3");
    EXPECT_EQ(set("0", "5"), "5");
    EXPECT_EQ(set("0", "8"), "5") << "no frame 8";
    EXPECT_EQ(set("0", "-1"), "5") << "no end entry in the middle";
    // A negative value other than the end marker is a command and may replace a frame.
    EXPECT_EQ(set("0", "-101"), "-101");
}

TEST_F(AnimPlayer, DrawsIntoTheBackBufferClippedByTheCorral) {
    auto a = make(animation({F(0, 2, 3), C(kAseqEnd)}), 100, 50);
    EXPECT_EQ(a->getX(), 102);
    EXPECT_EQ(a->getY(), 53);
    window->update();
    // Frame 0 is filled with colour 10. The offsets put its left top corner at (102, 53), and
    // column 105 is its last, so 106 is already outside.
    EXPECT_EQ(back(*window, 102, 53), 10);
    EXPECT_EQ(back(*window, 105, 55), 10);
    EXPECT_NE(back(*window, 106, 55), 10);
    EXPECT_TRUE(a->contains(QZPoint(103, 54)));
    EXPECT_FALSE(a->contains(QZPoint(106, 54)));
    // A corral that cuts the frame clips both the picture and the hit test.
    a->corral = QZRect(0, 0, 104, 480);
    a->setPosition(102, 60);
    window->update();
    EXPECT_EQ(back(*window, 103, 61), 10);
    EXPECT_NE(back(*window, 104, 61), 10);
    EXPECT_FALSE(a->contains(QZPoint(104, 61)));
}

TEST_F(AnimPlayer, DirectionsMoveTheBounds) {
    auto a = make(animation({F(0), F(1, 2, 0), C(kAseqEnd)}, 2, 10, 6, 2), 10, 10);
    EXPECT_EQ(a->getBounds()->width(), 6);
    // Direction 4 turns the frame on its side: 6 by 2 becomes 2 by 6, with the left edge still at
    // 10.
    a->setDrawDirection(4);
    EXPECT_EQ(a->getBounds()->width(), 2);
    EXPECT_EQ(a->getBounds()->height(), 6);
    EXPECT_EQ(a->getX(), 10);
    a->setDrawDirection(1);
    stepAt(*window, *a, 1000);
    stepAt(*window, *a, 1100);
    // Mirrored: the offset of 2 moves the right edge left by 2.
    EXPECT_EQ(a->getBounds()->right, 10 + 6 - 2);
    // With the right edge at 14 and a width of 7, the frame now starts at x 7.
    EXPECT_EQ(a->getBounds()->width(), 7);
}

TEST_F(AnimPlayer, StampingIntoTheBackground) {
    // Without a background: stopped and hidden, not stamped.
    window = std::make_unique<trinkettest::Window>(nullptr);
    auto a = make(animation({F(0), F(1), C(kAseqLoop), C(kAseqEnd)}), 20, 20);
    a->stamp();
    EXPECT_FALSE(a->isStamped());
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(a->getState(), kQZAnimStopped);
    // The animation goes before its window, as it still points to it.
    a.reset();
    window.reset();
    auto* bg = new AOBackground(640, 480, 8);
    window = std::make_unique<trinkettest::Window>(bg);
    auto b = make(animation({F(0), F(1), C(kAseqLoop), C(kAseqEnd)}), 20, 20);
    b->stamp();
    EXPECT_TRUE(b->isStamped());
    EXPECT_EQ(bg->stampCount(), 1);
    // The canvas is read as rows of 640 pixels, so this is the pixel at (20, 20), the corner of
    // the stamped frame.
    EXPECT_EQ(animtest::pixels8(*bg->getCanvas())[20 * 640 + 20], 10);
    // Taking the stamp back restores the background pixels and shows the animation again, but it
    // waits and does not resume playing.
    b->unstamp();
    EXPECT_FALSE(b->isStamped());
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->getState(), kQZAnimWaiting);
    EXPECT_EQ(bg->stampCount(), 0);
    EXPECT_NE(animtest::pixels8(*bg->getCanvas())[20 * 640 + 20], 10);
    // The stamp is taken back when the animation goes.
    b->stamp();
    b.reset();
    EXPECT_EQ(bg->stampCount(), 0);
}

TEST_F(AnimPlayer, BackgroundImageFromTheFirstFrame) {
    auto* bg = new AOBackground(8, 8, 8);
    // The sequence names frame 1, whose colour would be 11. Finding 10 in the corner proves that
    // the image comes from the first stored frame and not from the sequence.
    AseqAnimation a = animation({F(1), C(kAseqEnd)}, 2);
    a.bigEndian = true;
    bg->setImageStream(streamOf(a));
    const std::vector<int> px = animtest::pixels8(*bg->getCanvas());
    EXPECT_EQ(px[0], 10) << "frame 0 at the top-left corner";
    EXPECT_EQ(px[3], 10);
    EXPECT_NE(px[4], 10);
    delete bg;
}

TEST_F(AnimPlayer, EmbeddedCoordinatesAndTheFactory) {
    AseqAnimation res = animation({F(0, 1, 2), C(kAseqEnd)});
    setAseqRegistration(res, 200, 100, 7);
    // The stream source is a plain function pointer, so its lambda cannot capture the local
    // resource and reaches it through this static.
    static AseqAnimation* current = nullptr;
    current = &res;
    QZAnimation::sourceURL = [](std::int16_t id) -> QZIStream* {
        return id == 12 ? streamOf(*current) : nullptr;
    };
    // The position in the resource replaces the script's one, and the entry's offset is added: 200
    // + 1 and 100 + 2. When switched off below, the script's 5 and 6 count instead, giving 6 and
    // 8.
    QZAnimation::useEmbeddedCoordinates = 1;
    std::unique_ptr<QZScriptableObject> on(
        QZScriptableObject::create("QZAnimation", "5", "6", "12", QZScriptableObject::argsEnd));
    auto* a = dynamic_cast<QZAnimation*>(on.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getX(), 201);
    EXPECT_EQ(a->getY(), 102);
    EXPECT_EQ(a->getZ(), 7);
    std::string args;
    a->getCreationArgs(args);
    EXPECT_EQ(args, "201 102 12");
    QZAnimation::useEmbeddedCoordinates = 0;
    std::unique_ptr<QZScriptableObject> off(
        QZScriptableObject::create("QZAnimation", "5", "6", "12", QZScriptableObject::argsEnd));
    a = dynamic_cast<QZAnimation*>(off.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getX(), 6);
    EXPECT_EQ(a->getY(), 8);
    auto b = make(res, kQZEmbeddedCoordinate, 40);
    EXPECT_EQ(b->getX(), 1) << "11111 counts as 0 without embedded coordinates";
    EXPECT_EQ(
        QZScriptableObject::create("QZAnimation", "5", "6", "13", QZScriptableObject::argsEnd),
        nullptr);
    // Without a source the factory returns null, as it does for the unknown id 13. Clearing it
    // also matters beyond this test, since the lambda reads a resource that dies with this scope.
    QZAnimation::sourceURL = nullptr;
    EXPECT_EQ(
        QZScriptableObject::create("QZAnimation", "5", "6", "12", QZScriptableObject::argsEnd),
        nullptr);
    QZAnimation::useEmbeddedCoordinates = 1;
}

TEST_F(AnimPlayer, ColourToolsChangeTheSharedFrames) {
    auto a = make(animation({F(0), F(1), C(kAseqEnd)}));
    auto b = std::unique_ptr<QZAnimation>(new QZAnimation(*a));
    // Frame n is filled with colour 10 + n, and shownFrame takes the 10 off again, so colour 77
    // reads as 67. The copy shows it too because both use the same pixels.
    a->replaceColorIndices(10, 77, -2);
    EXPECT_EQ(shownFrame(*b), 67);
    // The swap turns the shown 77 into 11, which reads as frame 1 although the position has not
    // moved.
    a->swapColorIndices(77, 11, -1);
    EXPECT_EQ(shownFrame(*a), 1);
    host->boxes.clear();
    a->swapColorIndices(11, 77, 5);
    EXPECT_TRUE(host->boxes.empty());
}

// Animations of one resource play the same bytes, each made from a stream of its own: recolouring
// one recolours them all. Another resource keeps its own bytes, even when they are equal; once
// the last animation of the resource is gone, the next one reads it afresh.
TEST_F(AnimPlayer, ColourToolsReachEveryAnimationOfTheResource) {
    const Bytes aseq = buildAseq(animation({F(0), F(1), C(kAseqEnd)}));
    RscType type;
    type.name = "ASEQ";
    // Two ids with equal bytes: sharing must go by the identity of the resource, not by its
    // content.
    type.resources.push_back({5, {}, aseq});
    type.resources.push_back({6, {}, aseq});
    RscLibrary lib;
    lib.types = {type};
    Bytes image;
    ASSERT_TRUE(buildRscLibrary(lib, image));
    TempTree tree;
    tree.write("anim.rsc", image);
    const std::string library = tree.win("anim.rsc");
    // Each call opens a new stream, so any sharing between the animations comes from the library
    // and id they name and not from a common stream object.
    const auto fromLibrary = [&](std::int16_t id) {
        return std::make_unique<QZAnimation>(
            new QZIStreamDLL16(id, "ASEQ", library.c_str(), kQZIStreamCache, nullptr), 100, 50,
            window.get());
    };
    auto a = fromLibrary(5);
    auto b = fromLibrary(5);
    auto other = fromLibrary(6);
    ASSERT_EQ(shownFrame(*b), 0);
    a->replaceColorIndices(10, 77, -2);
    EXPECT_EQ(shownFrame(*a), 67);
    EXPECT_EQ(shownFrame(*b), 67);
    EXPECT_EQ(shownFrame(*other), 0);
    b->draw();
    EXPECT_EQ(trinkettest::TrinketTest::back(*window, 100, 50), 77);
    // b still uses the recoloured bytes, so c joins them and shows 67 rather than the library's
    // original.
    a.reset();
    auto c = fromLibrary(5);
    EXPECT_EQ(shownFrame(*c), 67) << "the bytes live on with their users";
    // Once b and c are gone nobody holds the bytes, and the next animation reads colour 10 from
    // the library again, which is frame 0.
    b.reset();
    c.reset();
    EXPECT_EQ(shownFrame(*fromLibrary(5)), 0) << "the last user freed them";
}

} // namespace
