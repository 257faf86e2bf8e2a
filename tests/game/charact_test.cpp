// The character actions: their factories' forms and refusals, playing and speaking in a queue,
// two on one character side by side, halting mid-speech, and a character gone before or while
// its action runs.
#include "actionfix.h"

#include "aseqfix.h"
#include "charact.h"
#include "qzanim.h"
#include "qzistream.h"
#include "racont.h"
#include "rcharctr.h"

using namespace actiontest;
using namespace fixtures;

namespace {

// 10 the settle pose (loops); 30 two frames to its end; 40 a speech sequence with sound 5
// that ends at a pause point. 10 frames a second.
QZIStream* source(std::int16_t id) {
    const AseqEntry end = aseqCommand(kAseqEnd);
    std::vector<AseqEntry> seq;
    // Each known id gets a single sequence, built anew on every call; any other id gives null.
    if (id == 10)
        seq = {aseqShow(0), aseqShow(1), aseqCommand(kAseqLoop), end};
    else if (id == 30)
        seq = {aseqShow(0), aseqShow(1), end};
    else if (id == 40)
        seq = {aseqShow(0), aseqCommand(kAseqSound, 5), aseqShow(1), aseqCommand(kAseqPause), end};
    else
        return nullptr;
    AseqAnimation a;
    for (int i = 0; i < 2; ++i)
        a.frames.push_back(aseqSolidFrame(8, 6, static_cast<std::uint8_t>(20 + i)));
    a.sequences.push_back(seq);
    return keptStream(a);
}

// Sets up one character, held by the variable "hero", whose animations come from source() instead
// of a library, and a Recorder called "thing", which exists but is no character. Actions find the
// character by variable name, and time moves only when a test calls run, so each test decides how
// far an animation gets.
class CharacterActions : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        host->now = 1000;
        // Has to be in place before the character is made, since its settle pose, 10, comes from
        // here.
        QZAnimation::sourceURL = source;
        QZAnimation::soundURL = nullptr;
        RCharacter::setCacheSpeechAnims(1);
        hero = make<RCharacter>("RCharacter", "10", "100", "50", "4");
        ASSERT_TRUE(hero);
        hero->addSpeechAnim(40);
        hold("hero", hero);
        hold("thing", new Recorder);
        // The tests compare whole lists of records, so what the set-up itself left is dropped.
        clearRecords();
    }
    void TearDown() override {
        // The variables go first, while the animation source and the base fixture are still there
        // for the objects they hold.
        YHeap::instance().clear();
        QZAnimation::sourceURL = nullptr;
        ActionTest::TearDown();
    }
    // Goes in passes of 10 ms and rounds up: run(250) makes 25 passes, and run(25) would make 3.
    void run(int ms) {
        for (int t = 0; t < ms; t += 10)
            pass(10);
    }
    // A missing trinket counts as not shown, so callers need no null check of their own.
    static bool shown(QZTrinket* t) { return t && t->isVisible(); }

    RCharacter* hero = nullptr; // held by the variable "hero"
};

TEST_F(CharacterActions, FactoryFormsAndRefusals) {
    // Each case gives the raw arguments and the one line they must post. The second shows that the
    // animation id is cut to 16 bits: 65566 - 65536 = 30. In the posted text, brackets mark a
    // value that was not given and fell back to its default.
    struct Case {
        const char* kind;
        std::vector<const char*> args;
        const char* text; // the posted line
        // The value the action must report: 7 is what the loop passes in for the container and
        // holds when no flag is given, while a given 0 or 1 replaces it. -1 marks a form that must
        // be refused.
        std::int32_t interruptible;
    } cases[] = {
        {"CharacterAnimAction",
         {"hero", "30"},
         "message: Creating CharacterAnimAction, RCharacter variable name: hero, animID: 30, "
         "repeatCount: (1), showSettleWhenDone: (TRUE), interruptible: (container specified)",
         7},
        {"CharacterAnimAction",
         {"hero", "65566", "2"},
         "message: Creating CharacterAnimAction, RCharacter variable name: hero, animID: 30, "
         "repeatCount: 2, showSettleWhenDone: (TRUE), interruptible: (container specified)",
         7},
        {"CharacterAnimAction",
         {"hero", "30", "2", "0"},
         "message: Creating CharacterAnimAction, RCharacter variable name: hero, animID: 30, "
         "repeatCount: 2, showSettleWhenDone: 0, interruptible: (container specified)",
         7},
        {"CharacterAnimAction",
         {"hero", "30", "2", "0", "1"},
         "message: Creating CharacterAnimAction, RCharacter variable name: hero, animID: 30, "
         "repeatCount: 2, showSettleWhenDone: 0, interruptible: 1",
         1},
        {"CharacterSpeechAction",
         {"hero", "5"},
         "message: Creating CharacterSpeechAction, RCharacter variable name: hero, "
         "speechSoundID: 5, interruptible: (container specified)",
         7},
        {"CharacterSpeechAction",
         {"hero", "5", "0"},
         "message: Creating CharacterSpeechAction, RCharacter variable name: hero, "
         "speechSoundID: 5, interruptible: 0",
         0},
        {"CharacterAnimAction",
         {"nobody", "30"},
         "warning: CharacterAnimAction - unknown object: nobody",
         -1},
        {"CharacterAnimAction",
         {"thing", "30"},
         "warning: CharacterAnimAction - unknown object: thing",
         -1},
        {"CharacterAnimAction",
         {"hero"},
         "warning: CharacterAnimAction - not enough parameters",
         -1},
        {"CharacterSpeechAction",
         {"", "5"},
         "warning: CharacterSpeechAction - unknown object: ",
         -1},
        {"CharacterSpeechAction",
         {"hero", ""},
         "warning: CharacterSpeechAction - not enough parameters",
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearRecords();
        // The arguments are one list shared by all scriptable objects. It is emptied of the last
        // case's arguments, filled, and rewound so that the factory reads from the first.
        QZScriptableObject::clearArgs();
        for (const char* a : c.args)
            QZScriptableObject::pushArg(a);
        QZScriptableObject::rewindArgs();
        std::unique_ptr<Action> a(Action::createAction(c.kind, 7));
        EXPECT_EQ(posted(), Lines{c.text});
        if (c.interruptible < 0) {
            EXPECT_EQ(a, nullptr);
            // A refusal raises an alert besides its posted warning, where a creation only posts.
            EXPECT_EQ(alerts().size(), 1u);
            continue;
        }
        ASSERT_TRUE(a);
        EXPECT_EQ(a->isInterruptible(), c.interruptible);
        EXPECT_TRUE(alerts().empty());
        // A live action listens for its character's death. It is destroyed at the end of each
        // pass, so the count stays at 1 here and must be 0 after the loop.
        EXPECT_EQ(deathInterestCount(hero), 1);
    }
    EXPECT_EQ(deathInterestCount(hero), 0);
}

TEST_F(CharacterActions, PlayedInAQueue) {
    std::unique_ptr<RQueue> q(make<RQueue>("RQueue"));
    add(q.get(), "CharacterAnimAction", "hero", "30");
    add(q.get(), "CharacterAnimAction", "hero", "30", "1", "0");
    FinishedCounter done, heroDone;
    done.attach(q.get());
    heroDone.attach(hero);
    q->start();
    ASSERT_EQ(hero->getAnimIndex(), 2);
    EXPECT_FALSE(shown(hero->settlePose()));
    // The animation has two frames of 100 ms, so 250 ms takes the queue past the first step and
    // into the second, but not to its end.
    run(250);
    // The first has ended with the settle pose shown; the second plays.
    EXPECT_EQ(heroDone.count, 1);
    EXPECT_EQ(hero->getAnimIndex(), 2);
    EXPECT_EQ(done.count, 0);
    run(250);
    EXPECT_EQ(heroDone.count, 2);
    EXPECT_EQ(done.count, 1);
    EXPECT_EQ(hero->getAnimIndex(), -1);
    EXPECT_FALSE(hero->isVisible()); // the second's showSettleWhenDone 0
    EXPECT_FALSE(shown(hero->settlePose()));
}

TEST_F(CharacterActions, SideBySideTheSecondIsRefusedAndFinishesAtOnce) {
    std::unique_ptr<RCompositeAction> both(make<RCompositeAction>("RCompositeAction"));
    add(both.get(), "CharacterAnimAction", "hero", "30");
    add(both.get(), "CharacterSpeechAction", "hero", "5");
    FinishedCounter done;
    done.attach(both.get());
    clearRecords();
    both->start();
    EXPECT_EQ(alerts(), Lines{"RCharacter: busy, cannot play speech 5"});
    // The refused speech has finished already, so it is the animation alone that keeps the
    // composite active until its frames run out.
    EXPECT_EQ(both->isActive(), 1);
    run(250);
    EXPECT_EQ(done.count, 1);
}

TEST_F(CharacterActions, HaltingMidSpeechFiresNothing) {
    std::unique_ptr<Action> a(build("CharacterSpeechAction", 1, "hero", "5"));
    ASSERT_TRUE(a);
    Ends ends;
    ends.watch(a.get());
    FinishedCounter actionDone, heroDone;
    actionDone.attach(a.get());
    heroDone.attach(hero);
    a->start();
    // Fetched while the speech is on, because the halt sets the speech index back to -1 and the
    // animation could not be found by it afterwards.
    QZAnimation* speech = hero->childAnimation(hero->getSpeechIndex());
    ASSERT_TRUE(shown(speech));
    // 50 ms is still within the first frame, so the halt comes well before the natural end.
    run(50);
    a->halt();
    EXPECT_FALSE(shown(speech));
    EXPECT_TRUE(shown(hero->settlePose()));
    EXPECT_EQ(hero->getSpeechIndex(), -1);
    // Long enough for the whole speech, so an end that was merely delayed by the halt would show
    // up in the counts.
    run(500);
    EXPECT_EQ(ends.count, 0);
    EXPECT_EQ(actionDone.count, 0);
    EXPECT_EQ(heroDone.count, 0);

    // Pause and resume reach the character; a halt of an idle action stops what it plays.
    a->start();
    a->pause();
    EXPECT_EQ(hero->isPaused(), 1);
    a->resume();
    EXPECT_EQ(hero->isPaused(), 0);
    run(400);
    // The halted run added nothing, so this single end belongs to the second start.
    EXPECT_EQ(ends.count, 1);
    hero->playAnim(30, nullptr, -1, 1);
    a->halt();
    EXPECT_EQ(hero->getAnimIndex(), -1);
}

TEST_F(CharacterActions, CharacterGoneBeforeOrWhileRunning) {
    std::unique_ptr<Action> early(build("CharacterAnimAction", 1, "hero", "30"));
    std::unique_ptr<Action> running(build("CharacterAnimAction", 1, "hero", "30", "-1"));
    ASSERT_TRUE(early && running);
    Ends earlyEnds, runningEnds;
    earlyEnds.watch(early.get());
    runningEnds.watch(running.get());
    running->start();
    // Both actions were built while the character lived, one idle and one running, and both must
    // let go of it when it is deleted.
    delete YHeap::instance().valueOf("hero", true);
    hero = nullptr;
    EXPECT_EQ(static_cast<CharacterAnimAction*>(running.get())->getCharacter(), nullptr);
    // Losing the character is not taken as an end: the action stays active and its finish is never
    // reported.
    EXPECT_EQ(running->isActive(), 1); // it hears of no end any more
    // With nobody to play the animation, the start finishes at once, so a container would not wait
    // on it for ever.
    early->start();
    EXPECT_EQ(earlyEnds.count, 1);
    run(500);
    EXPECT_EQ(runningEnds.count, 0);
    running.reset(); // halts without a character
}

} // namespace
