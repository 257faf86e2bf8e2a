// Move actions: positions per notification of the pacing animation, the passing rule per axis,
// halting to the final position, restarts, the factory's refusals and texts, and the moves
// whose animation or trinket is destroyed.
#include "actionfix.h"

#include "aseqfix.h"
#include "moveact.h"
#include "qzistream.h"
#include "racont.h"
#include "ranim.h"

using namespace actiontest;
using namespace fixtures;

namespace {

// Two 8 by 6 frames shown in the order 0, 1, 0 and then looped, at 10 frames per second, so 100
// units of the window clock are one frame and the animation does not run out while a move is paced
// by it. The frames differ in their fill value only.
QZIStream* framesStream() {
    AseqAnimation a;
    a.framesPerSecond = 10;
    for (int i = 0; i < 2; ++i)
        a.frames.push_back(aseqSolidFrame(8, 6, static_cast<std::uint8_t>(20 + i)));
    a.sequences.push_back(
        {aseqShow(0), aseqShow(1), aseqShow(0), aseqCommand(kAseqLoop), aseqCommand(kAseqEnd)});
    return keptStream(a);
}

class MoveActions : public ActionTest {
protected:
    // Both animations are handed to script variables, because the factory finds them by name. The
    // raw pointers kept here become stale once a test sets the variable to null, which destroys
    // the object.
    void SetUp() override {
        ActionTest::SetUp();
        host->now = 1000;
        pacer = new RAnimation(framesStream(), 0, 0, window.get());
        box = new RAnimation(framesStream(), 0, 0, window.get());
        hold("pacer", pacer);
        hold("box", box);
    }
    // Puts the pacing animation first and the moved trinket second, then the caller's numbers. The
    // 1 is the interruptible value of the container, which applies when the arguments carry no
    // flag of their own. A refusal gives an empty pointer, hence the ASSERT_TRUE in callers.
    template <class... Args> std::unique_ptr<MoveAction> move(const char* kind, Args... args) {
        return std::unique_ptr<MoveAction>(
            dynamic_cast<MoveAction*>(build(kind, 1, "pacer", "box", args...)));
    }
    // The trinket's positions after the start and after each notification, up to the end.
    std::vector<int> run(MoveAction& m, bool y = false, int limit = 20) {
        std::vector<int> at;
        Ends ends;
        ends.watch(&m);
        m.start();
        at.push_back(y ? box->getY() : box->getX());
        // The limit stops a move that never ends. It also catches a late finish: the positions may
        // still match, but finishes then stays 0 and the caller's check fails.
        for (int i = 0; i < limit && ends.count == 0; ++i) {
            pacer->onFrame();
            at.push_back(y ? box->getY() : box->getX());
        }
        finishes = ends.count;
        return at;
    }
    RAnimation* pacer = nullptr;
    RAnimation* box = nullptr;
    int finishes = 0;
};

TEST_F(MoveActions, PositionsPerStepUntilTheFinalIsPassed) {
    struct Case {
        const char* kind;
        std::vector<const char*> args;
        std::vector<int> positions;
    };
    // Each notification adds the velocity first and the acceleration to the velocity afterwards:
    // with 0 and 2 the steps are 0, 2, 4, 6, giving 0, 2, 6, 12. Reaching the final value is not
    // passing it, so 0 by 3 to 9 needs a fourth notification, whose 12 is replaced by 9. From 90
    // the step of 20 would give 110, so the trinket lands on 100. The direction comes from
    // comparing initial and final, which is why equal values never pass.
    const Case cases[] = {
        {"MoveXAction", {"0", "3", "0", "10"}, {0, 3, 6, 9, 10}},
        {"MoveXAction", {"0", "3", "0", "9"}, {0, 3, 6, 9, 9}},
        {"MoveXAction", {"0", "0", "2", "100"}, {0, 0, 2, 6, 12, 20, 30, 42, 56, 72, 90, 100}},
        {"MoveYAction", {"50", "-10", "0", "25"}, {50, 40, 30, 25}},
        {"MoveYAction", {"5", "1", "0", "5", "0"}, {5, 6, 7, 8, 9, 10, 11}}, // never passes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.args[0] + ".." + c.args[3]);
        const bool y = std::string(c.kind) == "MoveYAction";
        std::unique_ptr<MoveAction> m;
        if (c.args.size() == 4)
            m = move(c.kind, c.args[0], c.args[1], c.args[2], c.args[3]);
        else
            m = move(c.kind, c.args[0], c.args[1], c.args[2], c.args[3], c.args[4]);
        ASSERT_TRUE(m);
        // One position is recorded before any notification, so the number of notifications is one
        // less than the number of positions.
        const int limit = static_cast<int>(c.positions.size()) - 1;
        EXPECT_EQ(run(*m, y, limit), c.positions);
        // Equal initial and final values leave the move active after the last notification. The
        // halt below is then what ends it, bringing y back from 11 to 5.
        const bool fixed = std::string(c.args[0]) == c.args[3];
        EXPECT_EQ(finishes, fixed ? 0 : 1);
        EXPECT_EQ(m->isActive(), fixed ? 1 : 0);
        // Finished or halted: the notification is given back and the animation stopped.
        m->halt();
        EXPECT_EQ(y ? box->getY() : box->getX(), std::atoi(c.args[3]));
        EXPECT_EQ(pacer->isFrameNotificationOn(), 0);
        EXPECT_NE(pacer->getState(), kQZAnimPlaying);
        // The pacer is shared by all cases. Without this the next one would begin with an
        // animation that is already not playing, and the state check above would prove nothing.
        pacer->unpause();
    }
}

// Both axes advance by 5. X passes 10 at the third notification but keeps moving, since y still
// has to pass 100. Y equals 100 at the twentieth and passes it at the twenty-first, and only then
// are both axes set to their final values, which takes x back from 105 to 10.
TEST_F(MoveActions, BothAxesMustPass) {
    auto m = move("MoveXYAction", "0", "5", "0", "10", "0", "5", "0", "100", "1");
    ASSERT_TRUE(m);
    Ends ends;
    ends.watch(m.get());
    m->start();
    std::vector<std::pair<int, int>> at;
    while (ends.count == 0 && at.size() < 40) {
        pacer->onFrame();
        at.emplace_back(box->getX(), box->getY());
    }
    ASSERT_EQ(at.size(), 21u);
    EXPECT_EQ(at[2], std::make_pair(15, 15)) << "x goes on beyond its final value";
    EXPECT_EQ(at[19], std::make_pair(100, 100));
    EXPECT_EQ(at.back(), std::make_pair(10, 100));
}

TEST_F(MoveActions, HaltWithoutStartAndStoppedAnimations) {
    auto m = move("MoveXYAction", "1", "1", "0", "30", "2", "1", "0", "40");
    ASSERT_TRUE(m);
    m->halt();
    EXPECT_EQ(box->getX(), 30);
    EXPECT_EQ(box->getY(), 40);
    EXPECT_NE(pacer->getState(), kQZAnimPlaying);

    // A stopped animation is not started: the trinket waits on the initial value.
    pacer->reset();
    pacer->stop();
    auto x = move("MoveXAction", "7", "1", "0", "20");
    x->start();
    EXPECT_EQ(box->getX(), 7);
    // Ten steps of 100 would be ten frames for a playing animation, enough to move x from 7 to 17,
    // so an unchanged x shows that no notification came.
    for (int t = 1000; t < 2000; t += 100) {
        window->clock = t;
        pacer->step();
    }
    EXPECT_EQ(box->getX(), 7);
}

// With velocity 1 and no acceleration x equals the number of notifications. The loop makes four
// steps, and the one at 1300 brings two notifications, for the loop and for the frame after it,
// hence 5.
TEST_F(MoveActions, PacedByTheAnimationsOwnSteps) {
    auto m = move("MoveXAction", "0", "1", "0", "100");
    m->start();
    for (int t = 1000; t <= 1300; t += 100) {
        window->clock = t;
        pacer->step();
    }
    // Frame 0, frame 1, frame 0, then the loop and frame 0 again: one step per advance.
    EXPECT_EQ(box->getX(), 5);
}

TEST_F(MoveActions, RestartKeepsVelocityAndTheSavedFlag) {
    // Sets a known flag for the action to save at its first start. The second start happens while
    // the action itself has notification on; saving the flag again there would make the halt
    // restore 1 instead of 0.
    pacer->setFrameNotification(0, nullptr);
    auto m = move("MoveXAction", "0", "1", "1", "1000");
    m->start();
    for (int i = 0; i < 3; ++i)
        pacer->onFrame(); // positions 1, 3, 6; velocity now 4
    EXPECT_EQ(box->getX(), 6);
    m->start();
    EXPECT_EQ(box->getX(), 0);
    pacer->onFrame();
    EXPECT_EQ(box->getX(), 4);
    m->halt();
    EXPECT_EQ(pacer->isFrameNotificationOn(), 0) << "the flag from before the first start";
}

TEST_F(MoveActions, FactoryRefusalsAndTexts) {
    auto* other = new Recorder;
    hold("other", other);
    struct Case {
        std::vector<const char*> args;
        std::vector<std::string> posts;
    };
    // Both names are looked up before the factory gives up, so two unknown ones give two warnings.
    // They are also checked before the count of numbers: the fourth case is short of the y values
    // too, yet only its names are reported.
    const Case cases[] = {
        {{"MoveXAction", "nothing", "box", "0", "1", "0", "5"},
         {"warning: MoveXAction - unknown animation: nothing"}},
        {{"MoveXAction", "other", "box", "0", "1", "0", "5"},
         {"warning: MoveXAction - unknown animation: other"}},
        {{"MoveYAction", "pacer", "other", "0", "1", "0", "5"},
         {"warning: MoveYAction - unknown trinket: other"}},
        {{"MoveXYAction", "a", "b", "0", "1", "0", "5"},
         {"warning: MoveXYAction - unknown animation: a",
          "warning: MoveXYAction - unknown trinket: b"}},
        {{"MoveXYAction", "pacer", "box", "0", "1", "0", "5"},
         {"warning: MoveXYAction - not enough parameters"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        posted().clear();
        QZScriptableObject::clearArgs();
        for (std::size_t i = 1; i < c.args.size(); ++i)
            QZScriptableObject::pushArg(c.args[i]);
        // The arguments are shared static state, so they are cleared, pushed and then rewound for
        // the factory to read from the first one.
        QZScriptableObject::rewindArgs();
        EXPECT_EQ(Action::createAction(c.args[0], 1), nullptr);
        EXPECT_EQ(posted(), c.posts);
    }
    posted().clear();
    auto x = move("MoveXAction", "1", "2", "3", "4");
    auto xy = move("MoveXYAction", "1", "2", "3", "4", "5", "6", "7", "8", "0");
    EXPECT_EQ(x->isInterruptible(), 1);
    EXPECT_EQ(xy->isInterruptible(), 0);
    EXPECT_EQ(posted(),
              (Lines{"message: Creating MoveXAction - RAnimation variable name: pacer, QZTrinket "
                     "variable name: box, initial X: 1, X velocity: 2, X acceleration: 3, final "
                     "X: 4, interruptible: (container specified)",
                     "message: Creating MoveXYAction - RAnimation variable name: pacer, "
                     "QZTrinket variable name: box, initial X: 1, X velocity: 2, X acceleration: "
                     "3, final X: 4, initial Y: 5, Y velocity: 6, Y acceleration: 7, final Y: 8, "
                     "interruptible: 0"}));
}

// At velocity 1 the move to 50 would need 51 notifications, so an end at the first one can only
// come from the lost trinket.
TEST_F(MoveActions, TrinketDestroyedDuringTheMove) {
    auto m = move("MoveXAction", "0", "1", "0", "50");
    Ends ends;
    ends.watch(m.get());
    m->start();
    YHeap::instance().setTrinketVariable("box", nullptr);
    EXPECT_EQ(m->getTrinket(), nullptr);
    pacer->onFrame();
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(m->isActive(), 0);
}

TEST_F(MoveActions, AnimationDestroyedWhileRunningFinishesOnTheNextTurn) {
    // In the second round one animation is both the pacer and the moved trinket, so a single
    // destruction takes away both. The first round has already destroyed the pacer, which is why
    // it is made anew.
    for (const char* moved : {"box", "pacer"}) {
        SCOPED_TRACE(moved);
        if (!YHeap::instance().valueOf("pacer")) {
            pacer = new RAnimation(framesStream(), 0, 0, window.get());
            hold("pacer", pacer);
        }
        std::unique_ptr<MoveAction> m(dynamic_cast<MoveAction*>(
            build("MoveXAction", 1, "pacer", moved, "0", "1", "0", "50")));
        ASSERT_TRUE(m);
        Ends ends;
        ends.watch(m.get());
        m->start();
        YHeap::instance().setTrinketVariable("pacer", nullptr);
        EXPECT_EQ(m->getAnimation(), nullptr);
        EXPECT_EQ(ends.count, 0) << "not from inside the death notice";
        pass();
        EXPECT_EQ(ends.count, 1);
        EXPECT_EQ(m->isActive(), 0);
        // With the trinket still alive, the deferred finish puts it on its final value. In the
        // other round there is nothing left to place.
        if (std::string(moved) == "box") {
            EXPECT_EQ(box->getX(), 50);
        }
        pass();
        EXPECT_EQ(ends.count, 1);
    }
}

TEST_F(MoveActions, FinishLinkMayDestroyTheMove) {
    // The pointer is released because the finish callback deletes the move; a unique_ptr would
    // delete it a second time. The second notification would give 10, passes 9 and so runs the
    // callback from within onFrame.
    MoveAction* m = move("MoveXAction", "0", "5", "0", "9").release();
    Ends ends;
    ends.then = [&] { delete m; };
    ends.watch(m);
    m->start();
    pacer->onFrame();
    pacer->onFrame();
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(box->getX(), 9);
    EXPECT_EQ(pacer->isFrameNotificationOn(), 0);
}

TEST_F(MoveActions, MovesInAQueue) {
    std::unique_ptr<RQueue> q(make<RQueue>("RQueue"));
    add(q.get(), "MoveXAction", "pacer", "box", "0", "10", "0", "20");
    add(q.get(), "MoveYAction", "pacer", "box", "0", "10", "0", "20");
    FinishedCounter done;
    done.attach(q.get());
    q->start();
    // Each move takes three notifications, for 10, 20 and the one that passes 20, so ten leave
    // room for both and still end the loop if the queue stalls.
    for (int i = 0; i < 10 && done.count == 0; ++i)
        pacer->onFrame();
    EXPECT_EQ(done.count, 1);
    EXPECT_EQ(box->getX(), 20);
    EXPECT_EQ(box->getY(), 20);
}

} // namespace
