// A queue that never ran, holding a step of every kind: its cursor stands at the end, so a halt
// or a "clear" touches none of its steps (no verb or property applied, no animation stopped,
// no move or walk jumped to its end, no character stopped), and "clear" empties it even when
// its steps cannot be interrupted.
#include "actionfix.h"

#include "aseqfix.h"
#include "qzanim.h"
#include "qzistream.h"
#include "racont.h"
#include "ranim.h"
#include "rcharctr.h"
#include "rmap.h"
#include "rsmkmov.h"

#include <functional>

using namespace actiontest;
using namespace fixtures;

namespace {

// 10 a looping settle pose, 30 two frames to the end, 11 a still trail picture; any other id
// a looping two-frame animation.
QZIStream* source(std::int16_t id) {
    AseqAnimation a;
    a.framesPerSecond = 10;
    for (int i = 0; i < 2; ++i)
        a.frames.push_back(aseqSolidFrame(8, 6, static_cast<std::uint8_t>(20 + i)));
    const AseqEntry end = aseqCommand(kAseqEnd);
    if (id == 30)
        a.sequences.push_back({aseqShow(0), aseqShow(1), end});
    else if (id == 11)
        a.sequences.push_back({aseqShow(0), aseqCommand(kAseqPause), end});
    else
        a.sequences.push_back({aseqShow(0), aseqShow(1), aseqCommand(kAseqLoop), end});
    return keptStream(a);
}

class FreshQueue : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        host->now = 1000;
        QZAnimation::sourceURL = source;
        QZAnimation::soundURL = nullptr;
        rec = new Recorder;
        rec->registerInterface();
        hold("rec", rec);
        pacer = new RAnimation(source(7), 0, 0, window.get());
        box = new RAnimation(source(7), 5, 6, window.get());
        hold("pacer", pacer);
        hold("box", box);
        held = new QZAnimation(source(7), 0, 0, window.get());
        hold("anim", held);
        map = make<RMap>("RMap", "1");
        map->setProperty("cellsH", "6");
        map->setProperty("cellsV", "6");
        map->setProperty("cellSizeH", "20");
        map->setProperty("cellSizeV", "20");
        for (const char* d : {"1", "2", "6"}) {
            QZScriptableObject::clearArgs();
            QZScriptableObject::pushArg(d);
            map->setProperty("directionGraphicID", "11");
        }
        map->addMove(2, 3);
        hold("map", map);
        RCharacter::setCacheSpeechAnims(1);
        hero = make<RCharacter>("RCharacter", "10", "100", "50", "4");
        hero->addSpeechAnim(30);
        hold("hero", hero);
        hero->playAnim(30, nullptr, -1, 1); // busy with something no step started
        clearRecords();
    }
    void TearDown() override {
        YHeap::instance().clear();
        QZAnimation::sourceURL = nullptr;
        ActionTest::TearDown();
    }

    struct Step {
        const char* kind;
        Lines args;
        // True while the step has not touched what it works on.
        std::function<bool()> untouched;
    };
    std::vector<Step> everyKind() {
        const auto still = [](RAnimation* a, int x, int y) {
            return a->getX() == x && a->getY() == y;
        };
        const QZLink* heldLink = held->pausedLink;
        const std::int32_t bank = map->getTrailBank();
        return {
            {"AnimAction", {"7", "4", "1"}, [] { return true; }},
            {"PlayAnimAction",
             {"anim"},
             [this, heldLink] {
                 return held->pausedLink == heldLink && held->getState() == kQZAnimPlaying;
             }},
            {"DelayAction", {"100"}, [] { return true; }},
            {"RandomDelayAction", {"10", "20"}, [] { return true; }},
            {"EmptyAction", {}, [] { return true; }},
            {"VerbAction", {"rec", "1", "hide"}, [this] { return rec->calls.empty(); }},
            {"PropertyAction", {"rec", "label", "done"}, [this] { return rec->sets == 0; }},
            {"SoundAction", {"5"}, [] { return true; }},
            {"MovieAction", {"m.smk"}, [] { return RSmackerMovie::movieCount == 0; }},
            {"MoveXAction",
             {"pacer", "box", "7", "1", "0", "20"},
             [this, still] { return still(box, 5, 6) && pacer->getState() == kQZAnimPlaying; }},
            {"MoveYAction",
             {"pacer", "box", "7", "1", "0", "20"},
             [this, still] { return still(box, 5, 6); }},
            {"MoveXYAction",
             {"pacer", "box", "1", "1", "0", "30", "2", "1", "0", "40"},
             [this, still] { return still(box, 5, 6); }},
            {"MapAction",
             {"map"},
             [this, bank] { return map->getTrailBank() == bank && !map->isWalking(); }},
            {"CharacterAnimAction", {"hero", "30"}, [this] { return hero->getAnimIndex() == 2; }},
            {"CharacterSpeechAction", {"hero", "5"}, [this] { return hero->getAnimIndex() == 2; }},
        };
    }
    void addStep(RQueue* q, const Step& s) {
        QZScriptableObject::clearArgs();
        QZScriptableObject::pushArg(s.kind);
        for (const std::string& a : s.args)
            QZScriptableObject::pushArg(a.c_str());
        QZScriptableObject::rewindArgs();
        q->invokeMethod("add", QZScriptableObject::argsEnd);
    }

    Recorder* rec = nullptr;
    RAnimation* pacer = nullptr;
    RAnimation* box = nullptr;
    QZAnimation* held = nullptr;
    RMap* map = nullptr;
    RCharacter* hero = nullptr;
};

TEST_F(FreshQueue, HaltAndClearTouchNoStepOfEveryKind) {
    // Interruptible steps, and steps that the container makes non-interruptible.
    for (const char* flag : {"1", "0"}) {
        SCOPED_TRACE(std::string("interruptible ") + flag);
        std::unique_ptr<RQueue> q(make<RQueue>("RQueue", "1", flag));
        const std::vector<Step> steps = everyKind();
        for (const Step& s : steps)
            addStep(q.get(), s);
        ASSERT_EQ(q->actionCount(), static_cast<std::int32_t>(steps.size())) << "every kind made";
        ASSERT_EQ(q->getRecords()[0].action->isInterruptible(), flag[0] == '1' ? 1 : 0);
        FinishedCounter done;
        done.attach(q.get());
        const std::int32_t animations = QZAnimation::allAnimations().getCount();
        const std::int32_t tasks = app->getTaskList().getCount();
        clearRecords();

        q->halt();
        EXPECT_EQ(q->getCursor(), steps.size()) << "at the end";
        q->invokeMethod("clear", QZScriptableObject::argsEnd);
        EXPECT_STREQ(q->getProperty("actionCount"), "0");
        for (const Step& s : steps)
            EXPECT_TRUE(s.untouched()) << s.kind;
        EXPECT_EQ(QZAnimation::allAnimations().getCount(), animations);
        EXPECT_EQ(app->getTaskList().getCount(), tasks);
        EXPECT_EQ(done.count, 0);
        EXPECT_EQ(q->isActive(), 0);
        EXPECT_TRUE(alerts().empty());

        // Later steps start a new list; the queue plays it from its first step.
        add(q.get(), "Probe", "p", "now");
        EXPECT_STREQ(q->getProperty("actionCount"), "1");
        q->start();
        EXPECT_EQ(journal(), Lines{"start:p"});
        EXPECT_EQ(done.count, 1);
    }
}

TEST_F(FreshQueue, ClearEmptiesItWhenItsFirstStepCannotBeInterrupted) {
    std::unique_ptr<RQueue> q(make<RQueue>("RQueue"));
    add(q.get(), "VerbAction", "rec", "0", "hide"); // flag 0: not interruptible
    add(q.get(), "Probe", "b");
    ASSERT_EQ(q->getRecords()[0].action->isInterruptible(), 0);
    q->invokeMethod("clear", QZScriptableObject::argsEnd);
    EXPECT_STREQ(q->getProperty("actionCount"), "0");
    EXPECT_TRUE(rec->calls.empty());
    EXPECT_EQ(journal(), Lines{"gone:b"});

    // A queue that ran to its end is at the end again: children added after it finished
    // are not halted either.
    add(q.get(), "Probe", "c", "now");
    q->start();
    add(q.get(), "PropertyAction", "rec", "label", "late");
    journal().clear();
    q->halt();
    EXPECT_EQ(rec->sets, 0);
    q->invokeMethod("clear", QZScriptableObject::argsEnd);
    EXPECT_EQ(q->actionCount(), 0);
    EXPECT_EQ(journal(), Lines{"gone:c"});
}

} // namespace
