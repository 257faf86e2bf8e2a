// The animation, empty and delay actions: an animation played to its first pause point or end
// and removed, an animation held by a script run on, and waits on the virtual clock with
// pause, resume and a wrapping clock.
#include "actionfix.h"

#include "animact.h"
#include "aseqfix.h"
#include "gamerand.h"
#include "qzanim.h"
#include "qzcursor.h"
#include "qzistream.h"
#include "racont.h"
#include "ranim.h"

using namespace actiontest;
using namespace fixtures;

namespace {

// Four frames at 10 per second, then the given last command; registered at (30, 40).
QZIStream* animationStream(std::int16_t last) {
    // The colours 20 to 23 tell the four frames apart.
    AseqAnimation a;
    a.framesPerSecond = 10;
    for (int i = 0; i < 4; ++i)
        a.frames.push_back(aseqSolidFrame(8, 6, static_cast<std::uint8_t>(20 + i)));
    // The given command stands between the second and the third frame. With kAseqPause the
    // animation shows frames 0 and 1, about 200 ms at 10 per second, and keeps 2 and 3 for a later
    // run.
    a.sequences.push_back({aseqShow(0), aseqShow(1), aseqCommand(last), aseqShow(2), aseqShow(3),
                           aseqCommand(kAseqEnd)});
    setAseqRegistration(a, 30, 40, 0);
    return keptStream(a);
}

// Counts the streams handed out by source(), so a test can tell whether a start opened the
// resource again. It is global, so SetUp sets it back to 0 for each test.
int gStreams = 0;

// Stands in for the resource lookup of AnimAction. Only id 5 exists; other ids answer null before
// the count, so gStreams holds successful lookups alone.
QZIStream* source(std::int16_t id) {
    if (id != 5)
        return nullptr;
    ++gStreams;
    return animationStream(kAseqPause);
}

class AnimActions : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        // A known start time, so that waits can be worked out from the spans given to pass().
        host->now = 1000;
        gStreams = 0;
        AnimAction::setSourceURL(source);
    }
    void TearDown() override {
        // The hook belongs to the class, not to one action, so it would stay set for later tests
        // if it were not taken off here.
        AnimAction::setSourceURL(nullptr);
        ActionTest::TearDown();
    }
    // The list holds the animations of the whole program, so only those in the fixture's window
    // are counted; the comparison adds 1 or 0.
    int animationsInWindow() const {
        int n = 0;
        for (auto* e = QZAnimation::allAnimations().getHead(); e; e = e->next)
            n += e->data->window == window.get();
        return n;
    }
};

TEST_F(AnimActions, AnimationPlaysToItsPausePointAndGoes) {
    // The three-argument form is resource id, z and repeat count: resource 5 at z 7, with a count
    // of 3.
    std::unique_ptr<Action> a(build("AnimAction", 1, "5", "7", "3"));
    auto* anim = static_cast<AnimAction*>(a.get());
    Ends ends;
    ends.watch(a.get());
    QZCursor arrow;
    RAnimation::setDefaultPressCursor(&arrow);
    RAnimation::setDefaultHoverCursor(&arrow);
    a->start();
    // The defaults are needed only while start() makes the animation. They are cleared at once
    // because arrow is a local of this test.
    RAnimation::setDefaultPressCursor(nullptr);
    RAnimation::setDefaultHoverCursor(nullptr);
    // A script animation, with the class's cursors.
    RAnimation* shown = anim->getAnimation();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->pressCursor, &arrow);
    EXPECT_EQ(shown->hoverCursor, &arrow);
    EXPECT_EQ(shown->corralled, 0);
    EXPECT_EQ(shown->getZ(), 7);
    EXPECT_EQ(shown->getX(), 30) << "three arguments: the resource's own place";
    EXPECT_EQ(shown->getY(), 40);
    EXPECT_EQ(shown->isMovable(), 0);
    EXPECT_EQ(shown->isTouchy(), 0);
    // At most 20 passes of 50 ms, 1000 ms in all: well beyond the 200 ms to the pause point, yet
    // an action that never ends fails the check instead of hanging the test.
    for (int i = 0; i < 20 && ends.count == 0; ++i)
        pass(50);
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(anim->getAnimation(), nullptr);
    EXPECT_EQ(animationsInWindow(), 0);
    EXPECT_EQ(a->isActive(), 0);
    // Started again, it plays afresh.
    a->start();
    EXPECT_NE(anim->getAnimation(), nullptr);
    // Each start asks the source for a new stream; the first animation is not kept for the second
    // run.
    EXPECT_EQ(gStreams, 2);
}

// No pass() is called here, so the end must be told inside start() itself. A queue can then go on
// past an action that has nothing to show.
TEST_F(AnimActions, NothingToPlayFinishesDuringStart) {
    struct Case {
        const char* name;
        const char* id;
        AnimAction::SourceURL hook;
    } cases[] = {
        {"resID -1", "-1", source},
        {"65535 cuts to -1", "65535", source},
        {"no such resource", "6", source},
        {"no source hook", "5", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the hook set by SetUp; the last row runs with none at all.
        AnimAction::setSourceURL(c.hook);
        gStreams = 0;
        std::unique_ptr<Action> a(build("AnimAction", 1, c.id, "1", "1"));
        Ends ends;
        ends.watch(a.get());
        a->start();
        EXPECT_EQ(ends.count, 1);
        EXPECT_EQ(animationsInWindow(), 0);
        // In the -1 rows source() would have refused the id anyway, so 0 here shows only that no
        // stream was opened.
        EXPECT_EQ(gStreams, 0);
    }
}

TEST_F(AnimActions, HaltingOrDestroyingRemovesTheAnimationWithoutFinishing) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroy" : "halt");
        // The five-argument form is id, x, y, z and repeat count, so the place is (10, 20) and not
        // the resource's own (30, 40). The pointer is raw because one of the two rounds deletes
        // the action halfway.
        auto* a = build("AnimAction", 1, "5", "10", "20", "2", "1");
        Ends ends;
        ends.watch(a);
        a->start();
        pass(50);
        ASSERT_EQ(animationsInWindow(), 1);
        EXPECT_EQ(static_cast<AnimAction*>(a)->getAnimation()->getX(), 10);
        if (destroy) {
            delete a;
        } else {
            a->halt();
            EXPECT_EQ(static_cast<AnimAction*>(a)->getAnimation(), nullptr);
        }
        EXPECT_EQ(animationsInWindow(), 0);
        // These 500 ms reach past the pause point at about 200 ms, so an animation still running
        // unseen would have told its end by now.
        for (int i = 0; i < 10; ++i)
            pass(50);
        EXPECT_EQ(ends.count, 0);
        if (!destroy)
            delete a;
    }
}

// Unlike AnimAction, this action makes no animation: it finds one by its script name, runs it, and
// listens through the animation's pausedLink.
TEST_F(AnimActions, PlayAnimationRunsAHeldAnimationToItsNextPause) {
    auto* anim = new QZAnimation(animationStream(kAseqPause), 0, 0, window.get());
    hold("anim", anim);
    std::unique_ptr<Action> a(build("PlayAnimAction", 1, "anim"));
    ASSERT_NE(a, nullptr);
    Ends ends;
    ends.watch(a.get());
    a->start();
    for (int i = 0; i < 20 && ends.count == 0; ++i)
        pass(50);
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(anim->pausedLink, nullptr) << "its completion link is taken off again";
    // Started again, the animation goes on from its pause point.
    EXPECT_EQ(anim->getState(), kQZAnimWaiting);
    // The second run needs a new completion link, since the first was taken off at the end.
    a->start();
    EXPECT_EQ(anim->getState(), kQZAnimPlaying);
    EXPECT_NE(anim->pausedLink, nullptr);

    // Halting an idle play action takes whatever completion link the animation had and
    // stops it.
    apptest::FnLink other{[] {}};
    const QZLinkToFct otherLink = other.link();
    // The running action's own link is swapped for a foreign one. A clone goes in because
    // pausedLink is freed with delete, which a local object would not survive.
    delete anim->pausedLink;
    anim->pausedLink = otherLink.clone();
    a->halt();
    EXPECT_EQ(anim->pausedLink, nullptr);
    EXPECT_NE(anim->getState(), kQZAnimPlaying);
}

TEST_F(AnimActions, PlayAnimationOutlivesItsAnimation) {
    auto* anim = new QZAnimation(animationStream(kAseqPause), 0, 0, window.get());
    hold("anim", anim);
    std::unique_ptr<Action> before(build("PlayAnimAction", 1, "anim", "0"));
    // Both actions find the animation while it still exists; one is started before it dies and the
    // other after.
    std::unique_ptr<Action> during(build("PlayAnimAction", 1, "anim"));
    EXPECT_EQ(before->isInterruptible(), 0);
    Ends endsBefore, endsDuring;
    endsBefore.watch(before.get());
    endsDuring.watch(during.get());
    during->start();
    delete anim;
    // The running action must drop its pointer when the animation dies, or the halt below would
    // reach freed memory.
    EXPECT_EQ(static_cast<PlayAnimAction*>(during.get())->getAnimation(), nullptr);
    for (int i = 0; i < 10; ++i)
        pass(50);
    EXPECT_EQ(endsDuring.count, 0) << "it hears of no end any more";
    EXPECT_EQ(during->isActive(), 1);
    during->halt();
    EXPECT_EQ(during->isActive(), 0);
    before->start();
    EXPECT_EQ(endsBefore.count, 1) << "an animation gone before the start: finished at once";
}

TEST_F(AnimActions, EmptyActionFinishesAtOnce) {
    std::unique_ptr<Action> a(build("EmptyAction", 1));
    Ends ends;
    ends.watch(a.get());
    a->start();
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(a->isActive(), 0);
}

// Only the time outside the pause counts: 400 + 599 = 999 ms leaves the delay waiting, and one
// more makes 1000. The 5000 ms in between add nothing.
TEST_F(AnimActions, DelayWaitsOnTheClockLeavingOutPausedSpans) {
    std::unique_ptr<Action> a(build("DelayAction", 1, "1000"));
    Ends ends;
    ends.watch(a.get());
    a->start();
    pass(400);
    a->pause();
    pass(5000);
    a->resume();
    pass(599);
    EXPECT_EQ(ends.count, 0);
    pass(1);
    EXPECT_EQ(ends.count, 1);
    EXPECT_FALSE(app->getTaskList().contains(static_cast<DelayAction*>(a.get())->getTask()));

    // A delay of 0 ends at the first run of its task, never during its start.
    std::unique_ptr<Action> zero(build("DelayAction", 1, "0"));
    Ends zeroEnds;
    zeroEnds.watch(zero.get());
    zero->start();
    EXPECT_EQ(zeroEnds.count, 0);
    // Runs the tasks without moving the clock.
    pass(0);
    EXPECT_EQ(zeroEnds.count, 1);
}

TEST_F(AnimActions, DelayAcrossTheClockWrap) {
    // 256 ms before the 32-bit clock wraps. After 300 ms it reads 44, and the delay is due at 244,
    // a number smaller than the start time, so comparing the two times directly would end it too
    // early.
    host->now = 0xFFFFFF00u;
    std::unique_ptr<Action> a(build("DelayAction", 1, "500"));
    Ends ends;
    ends.watch(a.get());
    a->start();
    pass(300); // the clock wraps
    EXPECT_EQ(ends.count, 0);
    pass(200);
    EXPECT_EQ(ends.count, 1);
}

TEST_F(AnimActions, HaltingADelayTakesItsTaskAway) {
    std::unique_ptr<Action> a(build("DelayAction", 1, "100"));
    Ends ends;
    ends.watch(a.get());
    a->start();
    a->halt();
    EXPECT_FALSE(app->getTaskList().contains(static_cast<DelayAction*>(a.get())->getTask()));
    pass(500);
    EXPECT_EQ(ends.count, 0);
    // Left running on purpose until the test's end, so its destructor also meets an active delay.
    a->start();
    auto* d = new DelayAction(100, 1);
    d->start();
    // Fetched before the delete, as the action cannot be asked for it afterwards.
    QZTask* task = d->getTask();
    delete d; // running: its task goes with it
    EXPECT_FALSE(app->getTaskList().contains(task));
}

// The first argument is the shortest wait and the distance to the second is the spread, with its
// end left out: 100 and 200 give 100..199. Swapped bounds still count up from the first, 200..299,
// and equal bounds give exactly that wait.
TEST_F(AnimActions, RandomDelayWaitsBetweenItsBounds) {
    struct Case {
        const char* min;
        const char* max;
        int lo, hi; // the wait lies in lo..hi
    } cases[] = {
        {"100", "200", 100, 199},
        {"200", "100", 200, 299},
        {"150", "150", 150, 150},
    };
    // A fixed seed makes the same waits come on every run.
    gameSrand(99);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.min) + ".." + c.max);
        std::unique_ptr<Action> a(build("RandomDelayAction", 1, c.min, c.max));
        int seenLo = 1 << 30, seenHi = -1;
        for (int round = 0; round < 60; ++round) {
            Ends ends;
            ends.watch(a.get());
            a->start();
            int waited = 0;
            // One millisecond a pass makes waited the exact delay; the limit of 1000 stops a delay
            // that never ends.
            while (ends.count == 0 && waited < 1000) {
                pass(1);
                ++waited;
            }
            ASSERT_EQ(ends.count, 1);
            seenLo = std::min(seenLo, waited);
            seenHi = std::max(seenHi, waited);
        }
        EXPECT_GE(seenLo, c.lo);
        EXPECT_LE(seenHi, c.hi);
        // Differing bounds need two different waits among the 60. Equal bounds add 1, so 150 < 151
        // holds when all the waits are the same.
        EXPECT_LT(seenLo, seenHi + (c.lo == c.hi ? 1 : 0)) << "the waits vary";
    }
}

// The queue is still in its delay, so the play action has not been started. Halting the queue must
// reach it all the same, clearing the animation's link and stopping it.
TEST_F(AnimActions, QueueHaltedAheadOfAPlayActionStopsItsAnimation) {
    auto* anim = new QZAnimation(animationStream(kAseqPause), 0, 0, window.get());
    hold("anim", anim);
    std::unique_ptr<RQueue> q(make<RQueue>("RQueue"));
    add(q.get(), "DelayAction", "1000");
    add(q.get(), "PlayAnimAction", "anim");
    q->start();
    apptest::FnLink other{[] {}};
    const QZLinkToFct otherLink = other.link();
    delete anim->pausedLink;
    anim->pausedLink = otherLink.clone();
    q->halt();
    EXPECT_EQ(q->isActive(), 0);
    EXPECT_EQ(anim->pausedLink, nullptr);
    EXPECT_NE(anim->getState(), kQZAnimPlaying);
}

} // namespace
