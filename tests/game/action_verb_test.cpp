// Verb and property actions: the work done at the start and again at a halt, unknown verbs
// and properties, targets destroyed before the action runs, and a verb that halts or starts
// its own container.
#include "actionfix.h"

#include "racont.h"
#include "verbact.h"

using namespace actiontest;

namespace {

// Gives every test a fresh Recorder under the script variable "rec". The tests build actions from
// a class name and string arguments, as a script would, with "rec" as the target. They then drive
// start and halt directly and read the effect from the recorder's calls, label and sets, and the
// refusals from alerts() and posted().
class VerbActions : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        rec = new Recorder;
        rec->registerInterface();
        hold("rec", rec);
    }
    Recorder* rec = nullptr;
};

TEST_F(VerbActions, VerbCallsTheMethodWithItsParametersAtStartAndHalt) {
    // After the target's name come the interruptible flag, the verb and the verb's own parameters.
    // The flag is present but empty, and that reads as 0, not as the 1 handed to build.
    std::unique_ptr<Action> a(build("VerbAction", 1, "rec", "", "move", "10", "20"));
    EXPECT_EQ(a->isInterruptible(), 0) << "an empty flag is not interruptible";
    int ends = 0;
    apptest::FnLink counted{[&] { ++ends; }};
    const QZLinkToFct link = counted.link();
    a->setFinishLink(&link);
    a->start();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(a->isActive(), 0);
    a->halt(); // once more, after it finished
    EXPECT_EQ(rec->calls, (Lines{"move 10 20", "move 10 20"}));
    std::unique_ptr<Action> hide(build("VerbAction", 1, "rec", "1", "hide"));
    hide->halt(); // never started
    EXPECT_EQ(rec->calls.back(), "hide");
}

TEST_F(VerbActions, PropertyIsSetAtStartAndHalt) {
    std::unique_ptr<Action> a(build("PropertyAction", 1, "rec", "label", "hello"));
    a->start();
    EXPECT_EQ(rec->label, "hello");
    // Emptied so that the second check can pass only if the halt sets the property again.
    rec->label.clear();
    a->halt();
    EXPECT_EQ(rec->label, "hello");
    EXPECT_EQ(rec->sets, 2);
    // A read-only property takes the set and nothing changes.
    clearRecords();
    std::unique_ptr<Action> fixed(build("PropertyAction", 1, "rec", "fixed", "x"));
    fixed->start();
    // A property that exists but refuses the value stays silent, unlike the unknown one in the
    // next test.
    EXPECT_TRUE(alerts().empty());
}

TEST_F(VerbActions, UnknownVerbsAndPropertiesWarnEveryTime) {
    std::unique_ptr<Action> verb(build("VerbAction", 1, "rec", "1", "fly"));
    std::unique_ptr<Action> prop(build("PropertyAction", 1, "rec", "colour", "red"));
    // The lists below are compared whole, so whatever building the two actions recorded has to go
    // first.
    clearRecords();
    int ends = 0;
    apptest::FnLink counted{[&] { ++ends; }};
    const QZLinkToFct link = counted.link();
    verb->setFinishLink(&link);
    prop->setFinishLink(&link);
    verb->start();
    prop->start();
    prop->halt();
    // One finish for each start. The halt repeats the property warning, which makes the third line
    // below, but adds no finish.
    EXPECT_EQ(ends, 2) << "they still finish";
    EXPECT_EQ(alerts(), (Lines{"VerbAction, verb not supported: fly",
                               "PropertyAction, property not found: colour",
                               "PropertyAction, property not found: colour"}));
    EXPECT_EQ(posted(), (Lines{"warning: VerbAction, verb not supported: fly",
                               "warning: PropertyAction, property not found: colour",
                               "warning: PropertyAction, property not found: colour"}));
}

TEST_F(VerbActions, ATargetDestroyedFirstLeavesNothingToDo) {
    std::unique_ptr<Action> verb(build("VerbAction", 1, "rec", "1", "hide"));
    std::unique_ptr<Action> prop(build("PropertyAction", 1, "rec", "label", "x"));
    // Both actions already refer to the recorder, so its deletion has to reach them; a kept
    // pointer would dangle in start and halt. The member rec dangles from here on, so nothing
    // below may read it.
    delete rec;
    clearRecords();
    int ends = 0;
    apptest::FnLink counted{[&] { ++ends; }};
    const QZLinkToFct link = counted.link();
    verb->setFinishLink(&link);
    prop->setFinishLink(&link);
    verb->start();
    prop->start();
    verb->halt();
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(static_cast<VerbAction*>(verb.get())->getTarget(), nullptr);
}

TEST_F(VerbActions, HaltingAQueueAppliesTheStepsAhead) {
    std::unique_ptr<RQueue> q(make<RQueue>("RQueue"));
    // No time passes in this test, so the delay holds the queue at its first step and the label is
    // still empty after the start.
    add(q.get(), "DelayAction", "1000");
    add(q.get(), "PropertyAction", "rec", "label", "done");
    add(q.get(), "VerbAction", "rec", "1", "hide");
    q->start();
    EXPECT_TRUE(rec->label.empty());
    // The halt reaches steps that were never started, and each applies its work, so the target
    // ends up as if the queue had run through.
    q->halt();
    EXPECT_EQ(rec->label, "done");
    EXPECT_EQ(rec->calls, Lines{"hide"});
    EXPECT_EQ(q->isActive(), 0);
}

TEST_F(VerbActions, AVerbOnItsOwnContainerDoesNotRecurse) {
    for (const char* verb : {"halt", "start", "clear"}) {
        SCOPED_TRACE(verb);
        // The queue is deleted at the end of each pass, so the name "q" is bound to a new one
        // every time round.
        auto* q = make<RQueue>("RQueue");
        hold("q", q);
        add(q, "DelayAction", "1000");
        add(q, "VerbAction", "q", "1", verb);
        q->start();
        clearRecords();
        q->halt();
        // The verb arrives while the queue is still halting. It counts as running then, so the
        // start is refused with a warning and the queue still ends inactive.
        if (std::string(verb) == "start") {
            EXPECT_EQ(alerts(), Lines{"RQueue - start method ignored, already running!"});
        }
        EXPECT_EQ(q->isActive(), 0);
        delete q;
    }
    // A verb that releases every step, itself included, while its container starts it.
    auto* q = make<RQueue>("RQueue");
    hold("q", q);
    add(q, "EmptyAction");
    add(q, "VerbAction", "q", "1", "clear");
    add(q, "EmptyAction");
    // The clear runs inside this call and removes all three steps. The queue must then neither
    // touch the step that called it nor go on to the third one.
    q->start();
    EXPECT_EQ(q->actionCount(), 0);
    EXPECT_EQ(q->isActive(), 0);
    delete q;
}

} // namespace
