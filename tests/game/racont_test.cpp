// The action containers: queues, composites and random actions with owned and borrowed
// children, halting interruptible and non-interruptible children, children and containers
// destroyed while they run, and the refusals of "add" and "start".
#include "actionfix.h"

#include "gamerand.h"
#include "racont.h"

using namespace actiontest;

namespace {

// Adds to ActionTest the step these tests share: filling a container by name and then emptying the
// journal, so that a comparison starts with the test's own first call.
class Containers : public ActionTest {
protected:
    // Probes named by the texts; "name!" does not let itself be interrupted, "name*" finishes
    // during its start.
    std::vector<Probe*> fill(ActionContainer* c, const Lines& names) {
        // The pointers come back in the order of the names and are borrowed. The container
        // destroys the probes it built, which the journal shows as "gone:a", so they must not be
        // used once it is deleted.
        std::vector<Probe*> made;
        for (std::string n : names) {
            // Just the last character is looked at, so a name carries one mark at most: "hard!"
            // becomes "hard" with the flag "0". An empty name would break back().
            const bool hard = n.back() == '!';
            const bool now = n.back() == '*';
            if (hard || now)
                n.pop_back();
            // The interruptible flag is passed for each probe instead of being left out, because a
            // child added without one takes the flag of its container.
            add(c, "Probe", n.c_str(), now ? "now" : "", hard ? "0" : "1");
            // Has to be read straight after add, while the newest probe is still the one just
            // built.
            made.push_back(Probe::last());
        }
        journal().clear();
        return made;
    }
};

TEST_F(Containers, QueuePlaysItsChildrenRepeatCountTimes) {
    auto* q = make<RQueue>("RQueue", "3");
    std::vector<Probe*> p = fill(q, {"a", "b"});
    FinishedCounter done;
    done.attach(q);
    q->start();
    // Three rounds of two children need six finishes, and i % 2 picks a and b in turn. The count
    // is checked before each finish, so a "finished" sent after the first or second round would
    // show.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(done.count, 0);
        p[static_cast<std::size_t>(i % 2)]->finishNow();
    }
    EXPECT_EQ(journal(), (Lines{"start:a", "start:b", "start:a", "start:b", "start:a", "start:b"}));
    EXPECT_EQ(done.count, 1);
    EXPECT_EQ(q->isActive(), 0);
    // Still 3 after the run: the property gives the count that was set, not the rounds left.
    EXPECT_STREQ(q->getProperty("repeatCount"), "3");
    // Zero is no valid count and is stored as 1, just as the factory does with "0".
    q->setProperty("repeatCount", "0");
    EXPECT_STREQ(q->getProperty("repeatCount"), "1");
    EXPECT_STREQ(q->getProperty("actionCount"), "2");
    q->setProperty("actionCount", "9");
    EXPECT_STREQ(q->getProperty("actionCount"), "2") << "read-only";
    delete q;
}

TEST_F(Containers, FactoriesReadTheirTwoArguments) {
    struct Case {
        const char* cls;
        const char* a;
        const char* b;
        std::int32_t first; // repeatCount or useAllBeforeRepeat
        // What a child added without a flag of its own must answer to isInterruptible.
        std::int32_t flag;
    } cases[] = {
        {"RQueue", "", "", 1, 1},        {"RQueue", "0", "", 1, 1},
        {"RQueue", "-1", "0", -1, 0},    {"RQueue", "", "0", 1, 1},
        {"RRandomAction", "", "", 0, 1}, {"RRandomAction", "1", "0", 1, 0},
    };
    // An empty argument selects the default: count 1 for the queue, useAllBeforeRepeat 0 for the
    // random action, flag 1 for both. "-1" is kept as it is, while "0" is raised to 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " '" + c.a + "' '" + c.b + "'");
        auto* made = make<ActionContainer>(c.cls, c.a, c.b);
        // Stops the test before a container the factory refused is dereferenced.
        ASSERT_NE(made, nullptr);
        // The container's flag reaches the children built by name.
        add(made, "Probe", "x");
        EXPECT_EQ(Probe::last()->isInterruptible(), c.flag);
        if (auto* q = dynamic_cast<RQueue*>(made)) {
            EXPECT_EQ(q->getRepeatCount(), c.first);
        } else {
            // The unchecked cast is right as long as the table holds queues and random actions
            // alone; a further kind needs a branch of its own.
            EXPECT_EQ(static_cast<RRandomAction*>(made)->getUseAllBeforeRepeat(), c.first);
        }
        delete made;
    }
    // The composite has no count, so its flag is the first argument here, not the second.
    std::unique_ptr<RCompositeAction> comp(make<RCompositeAction>("RCompositeAction", "0"));
    add(comp.get(), "Probe", "y");
    EXPECT_EQ(Probe::last()->isInterruptible(), 0);
    EXPECT_EQ(comp->isInterruptible(), 0) << "computed from the children";
}

TEST_F(Containers, HaltingAQueueStopsAtItsFirstNonInterruptibleChild) {
    auto* q = make<RQueue>("RQueue");
    std::vector<Probe*> p = fill(q, {"a", "b!", "c"});
    FinishedCounter done;
    done.attach(q);
    // The halt that follows stops a, moves the cursor to b and starts it, since b has to be
    // played. That is why "start:b" appears in the journal without the test finishing a.
    q->start();
    q->halt();
    EXPECT_EQ(journal(), (Lines{"start:a", "halt:a", "start:b"}));
    EXPECT_EQ(q->isActive(), 1);
    // The halt skipped just a. The queue still plays to its regular end, so b and c are both
    // finished by hand before "finished" is expected once.
    p[1]->finishNow();
    p[2]->finishNow();
    EXPECT_EQ(done.count, 1);

    // Halting from an interruptible child to the end ends the queue without "finished";
    // every step ahead of the cursor is halted, started or not.
    auto* q2 = make<RQueue>("RQueue");
    fill(q2, {"d", "e"});
    FinishedCounter done2;
    done2.attach(q2);
    q2->start();
    q2->halt();
    EXPECT_EQ(journal(), (Lines{"start:d", "halt:d", "halt:e"}));
    EXPECT_EQ(q2->isActive(), 0);
    EXPECT_EQ(done2.count, 0);
    // A queue whose child at the cursor is not interruptible is left as it is.
    auto* q3 = make<RQueue>("RQueue");
    fill(q3, {"f!", "g"});
    q3->start();
    q3->halt();
    EXPECT_EQ(journal(), (Lines{"start:f"}));
    EXPECT_EQ(q3->isActive(), 1);
    delete q;
    delete q2;
    delete q3;
}

TEST_F(Containers, CompositeRunsSideBySideAndHaltsItsInterruptibleChildren) {
    auto* c = make<RCompositeAction>("RCompositeAction");
    std::vector<Probe*> p = fill(c, {"a*", "b*"});
    FinishedCounter done;
    // Attached before start because both probes finish inside it; a counter attached afterwards
    // would miss the event.
    done.attach(c);
    c->start();
    EXPECT_EQ(done.count, 1) << "finished during its own start";
    EXPECT_EQ(c->isActive(), 0);

    auto* c2 = make<RCompositeAction>("RCompositeAction");
    p = fill(c2, {"x", "y", "z!"});
    FinishedCounter done2;
    done2.attach(c2);
    c2->start();
    // x is done before the halt, yet "halt:x" is expected below. The composite halts its
    // interruptible children without asking whether they still run, and leaves z alone.
    p[0]->finishNow();
    journal().clear();
    c2->halt();
    EXPECT_EQ(journal(), (Lines{"halt:x", "halt:y"}));
    EXPECT_EQ(c2->isActive(), 1) << "waits for its non-interruptible child";
    // z was the last one running, so its end completes the composite. A halt that had to wait
    // still leads to "finished", unlike the halt of c3 further down.
    p[2]->finishNow();
    EXPECT_EQ(done2.count, 1);

    // Without a non-interruptible child still running it ends without "finished".
    auto* c3 = make<RCompositeAction>("RCompositeAction");
    p = fill(c3, {"u", "v"});
    FinishedCounter done3;
    done3.attach(c3);
    c3->start();
    // Leaves v as the one running child. It can be halted, so the composite is idle as soon as
    // halt returns.
    p[0]->finishNow();
    c3->halt();
    EXPECT_EQ(c3->isActive(), 0);
    EXPECT_EQ(done3.count, 0);
    // Both calls reach a container that no longer runs. Nothing is compared; they just have to
    // return.
    c3->pause();
    c3->resume();
    delete c;
    delete c2;
    delete c3;
}

TEST_F(Containers, RandomActionDrawsEveryChildOncePerCycle) {
    // A fixed seed makes the draws repeatable. The expected values do not depend on it, since the
    // names are sorted before they are compared.
    gameSrand(12345);
    auto* r = make<RRandomAction>("RRandomAction", "1");
    std::vector<Probe*> p = fill(r, {"a*", "b*", "c*"});
    for (int cycle = 0; cycle < 4; ++cycle) {
        journal().clear();
        // One start plays one child. The probes finish during their start, so the action is idle
        // again for the next call; with a child still running that call would be refused.
        for (int i = 0; i < 3; ++i)
            r->start();
        Lines seen = journal();
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (Lines{"start:a", "start:b", "start:c"})) << "cycle " << cycle;
        // The pool is refilled by the start that empties it, not by the next one: its size is 2, 1
        // and then 3 again.
        EXPECT_EQ(r->getPool().size(), 3u) << "full again after the third start";
    }
    // Opens a fifth cycle and takes one child out, so that the rule is switched off with two of
    // three left.
    r->start();
    ASSERT_EQ(r->getPool().size(), 2u);
    // Switching the rule off in mid-cycle leaves the pool: later draws come from it.
    r->setProperty("useAllBeforeRepeat", "0");
    // A copy, so that the draws below are compared with the pool as it was at the switch.
    const std::vector<Action*> left = r->getPool();
    for (int i = 0; i < 10; ++i) {
        journal().clear();
        r->start();
        // Guards the index in the next line, and shows that a start plays exactly one child.
        ASSERT_EQ(journal().size(), 1u);
        // Skips "start:", which is six characters long, so "start:b" gives "b".
        const std::string name = journal()[0].substr(6);
        EXPECT_TRUE(std::any_of(left.begin(), left.end(),
                                [&](Action* a) { return static_cast<Probe*>(a)->name == name; }));
    }
    // Ten draws have taken nothing out: with the rule off a drawn child stays in the pool.
    EXPECT_EQ(r->getPool().size(), 2u);
    delete r;
}

TEST_F(Containers, RandomActionHaltsOnlyAnInterruptibleRunningChild) {
    auto* r = make<RRandomAction>("RRandomAction");
    fill(r, {"hard!"});
    FinishedCounter done;
    done.attach(r);
    r->start();
    r->halt();
    EXPECT_EQ(journal(), (Lines{"start:hard"}));
    EXPECT_EQ(r->isActive(), 1);
    // The cast holds because fill put a probe in and nothing else. Its end is the regular end of
    // the action, so the earlier halt does not suppress "finished".
    static_cast<Probe*>(r->getRunningChild())->finishNow();
    EXPECT_EQ(done.count, 1);
    delete r;
}

TEST_F(Containers, BorrowedChildrenLeaveWhenDestroyed) {
    // A queue, a composite and a random action each borrow a container that goes while it
    // runs; halting the parent afterwards touches nothing freed.
    for (const char* cls : {"RQueue", "RCompositeAction", "RRandomAction"}) {
        SCOPED_TRACE(cls);
        auto* parent = make<ActionContainer>(cls);
        auto* inner = make<RQueue>("RQueue");
        // Makes the queue known under a variable name, so the add by that name borrows it instead
        // of building a child. The parent does not own it, and the test deletes it itself.
        hold("inner", inner);
        fill(inner, {"i"});
        add(parent, "inner");
        EXPECT_EQ(parent->actionCount(), 1);
        FinishedCounter done;
        done.attach(parent);
        parent->start();
        // Makes sure the deletion below hits a child that is running, which is the case under
        // test.
        ASSERT_EQ(inner->isActive(), 1);
        delete inner;
        EXPECT_EQ(parent->actionCount(), 0);
        // The random action refers to its child in two further places, the pool and the running
        // child. Both must let go of it, or a later draw or halt would use a dead pointer.
        if (auto* r = dynamic_cast<RRandomAction*>(parent)) {
            EXPECT_TRUE(r->getPool().empty());
            EXPECT_EQ(r->getRunningChild(), nullptr);
        }
        // A composite ends when no child is left unfinished, so losing the last one counts like
        // its finish.
        if (dynamic_cast<RCompositeAction*>(parent)) {
            EXPECT_EQ(done.count, 1) << "its last unfinished child went";
        }
        parent->halt();
        parent->pause();
        delete parent;
    }
}

TEST_F(Containers, QueueCursorFollowsARemovedChild) {
    auto* q = make<RQueue>("RQueue");
    auto* a = make<RQueue>("RQueue");
    auto* b = make<RQueue>("RQueue");
    hold("a", a);
    hold("b", b);
    fill(a, {"pa"});
    fill(b, {"pb"});
    add(q, "a");
    add(q, "b");
    // The third step is a probe owned by q, while a and b are borrowed. This fill also empties the
    // journal before the start.
    fill(q, {"c"});
    q->start();
    static_cast<Probe*>(a->getRecords()[0].action)->finishNow(); // a ends: b runs
    EXPECT_EQ(q->getCursor(), 1u);
    delete a; // before the cursor: the cursor stays on b
    // Removing a moves b from place 1 to 0 and c from 2 to 1, so the cursor must go down by one as
    // well.
    EXPECT_EQ(q->getCursor(), 0u);
    ASSERT_EQ(q->actionCount(), 2);
    EXPECT_EQ(q->getRecords()[0].action, b);
    journal().clear();
    // Ends b, and the queue must go on to c. A cursor left at 1 would already have stood on c, and
    // the end of b would have stepped past it.
    static_cast<Probe*>(b->getRecords()[0].action)->finishNow();
    EXPECT_EQ(journal(), (Lines{"start:c"}));
    delete q;
}

TEST_F(Containers, AddRefusesWhatIsNoActionAndContainersInCycles) {
    auto* q = make<RQueue>("RQueue");
    auto* c = make<RCompositeAction>("RCompositeAction");
    hold("q", q);
    hold("c", c);
    // A script object that is not an action: the name is found, but add must refuse what it stands
    // for.
    hold("rec", new Recorder);
    // A variable named like a kind wins over the kind.
    auto* named = make<RQueue>("RQueue");
    hold("EmptyAction", named);
    add(q, "EmptyAction");
    ASSERT_EQ(q->actionCount(), 1);
    EXPECT_EQ(q->getRecords()[0].action, named);
    EXPECT_EQ(q->getRecords()[0].owned, 0);
    // Puts c inside q, so that adding q to c in the last case would close a circle over two
    // containers, not just over one.
    add(q, "c");
    clearRecords();
    struct Case {
        ActionContainer* into;
        const char* name;
        // The same texts are expected twice: bare as alerts, and with "message: " or "warning: "
        // in front as posted. A kind that is known but lacks parameters gives two of them, its own
        // complaint first and the general refusal second.
        Lines alerts;
        Lines posted;
    } cases[] = {
        {q,
         "rec",
         {"Unknown action or container: rec"},
         {"message: Unknown action or container: rec"}},
        {q,
         "NoSuchKind",
         {"Unknown action or container: NoSuchKind"},
         {"message: Unknown action or container: NoSuchKind"}},
        {q,
         "DelayAction",
         {"DelayAction - not enough parameters", "Unknown action or container: DelayAction"},
         {"warning: DelayAction - not enough parameters",
          "message: Unknown action or container: DelayAction"}},
        {q,
         "q",
         {"RQueue - add ignored, a container cannot hold itself: q"},
         {"warning: RQueue - add ignored, a container cannot hold itself: q"}},
        {c,
         "q",
         {"RCompositeAction - add ignored, a container cannot hold itself: q"},
         {"warning: RCompositeAction - add ignored, a container cannot hold itself: q"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        clearRecords();
        // The count differs between the cases, since q already holds two children and c none, so
        // each case is measured against its own start.
        const std::int32_t before = k.into->actionCount();
        add(k.into, k.name);
        EXPECT_EQ(k.into->actionCount(), before);
        EXPECT_EQ(alerts(), k.alerts);
        EXPECT_EQ(posted(), k.posted);
    }
}

TEST_F(Containers, StartingARunningContainerIsRefused) {
    for (const char* cls : {"RQueue", "RCompositeAction", "RRandomAction"}) {
        SCOPED_TRACE(cls);
        clearRecords();
        std::unique_ptr<ActionContainer> c(make<ActionContainer>(cls));
        // Also empties the journal of what the container of the previous round wrote when it was
        // destroyed with its child still running.
        fill(c.get(), {"a"});
        c->start();
        c->start();
        const std::string text = std::string(cls) + " - start method ignored, already running!";
        // Exactly one entry, so the first start raised nothing. The text begins with the class
        // name, which each kind has to supply for itself.
        EXPECT_EQ(alerts(), Lines{text});
        EXPECT_EQ(posted(), Lines{"warning: " + text});
        EXPECT_EQ(journal(), Lines{"start:a"});
    }
}

TEST_F(Containers, AContainerDestroyedWhileStartingItsChildrenStopsAtOnce) {
    for (const char* cls : {"RQueue", "RCompositeAction"}) {
        SCOPED_TRACE(cls);
        auto* c = make<ActionContainer>(cls);
        std::vector<Probe*> p = fill(c, {"a", "b"});
        // Deletes the container from inside its own start, while it is still going through its
        // children. From then on c and the pointers in p are dead, and start must return without
        // touching a member.
        p[0]->onStart = [c] { delete c; };
        c->start();
        // Its destructor halted what ran; b was never started.
        EXPECT_EQ(journal(), (Lines{"start:a", "halt:a", "halt:b", "gone:a", "gone:b"}));
        journal().clear();
    }
    // Destroyed by the handler of its own "finished" while a child's finished is on the stack.
    auto* q = make<RQueue>("RQueue");
    std::vector<Probe*> p = fill(q, {"a"});
    FinishedCounter done;
    // The counter lives on the stack of the test, so its count can still be read after the queue
    // is gone.
    done.then = [q] { delete q; };
    done.attach(q);
    q->start();
    p[0]->finishNow();
    EXPECT_EQ(done.count, 1);
    // No "halt:a" this time: the queue had already ended when its handler destroyed it, so there
    // was nothing left to halt.
    EXPECT_EQ(journal(), (Lines{"start:a", "gone:a"}));
}

TEST_F(Containers, AQueueForeverOfInstantChildrenRunsOneRoundPerTurn) {
    // The count -1 repeats without end. With children that finish at once, a start that played
    // round after round would never return, so each further round has to wait for a turn of the
    // main loop.
    auto* q = make<RQueue>("RQueue", "-1");
    fill(q, {"a*", "b*"});
    q->start();
    EXPECT_EQ(journal(), (Lines{"start:a", "start:b"})) << "start returns after one round";
    for (int turn = 0; turn < 3; ++turn)
        pass();
    // Two starts from the first round and two for each of the three turns: 2 + 3 * 2 = 8.
    EXPECT_EQ(journal().size(), 8u);
    q->halt();
    EXPECT_EQ(q->isActive(), 0);
    journal().clear();
    // The next round was already waiting for this turn when the queue was halted; the halt must
    // cancel it too.
    pass();
    EXPECT_TRUE(journal().empty());
    delete q;

    // A finite count of instant rounds ends within the start.
    auto* q3 = make<RQueue>("RQueue", "3");
    fill(q3, {"c*"});
    FinishedCounter done;
    done.attach(q3);
    q3->start();
    EXPECT_EQ(done.count, 1);
    EXPECT_EQ(journal().size(), 3u);
    delete q3;
}

TEST_F(Containers, ClearReleasesOwnedChildrenAndLetsGoOfBorrowedOnes) {
    auto* q = make<RQueue>("RQueue");
    auto* inner = make<RQueue>("RQueue");
    hold("inner", inner);
    fill(q, {"a"});
    add(q, "inner");
    q->invokeMethod("clear", QZScriptableObject::argsEnd);
    EXPECT_STREQ(q->getProperty("actionCount"), "0");
    EXPECT_EQ(journal(), (Lines{"gone:a"})) << "a queue that never ran halts none of its steps";
    // The queue had tied itself to the borrowed child in two ways, for its finish and for its
    // destruction. Both ties must be undone, or inner would go on reporting to a queue that has
    // let it go.
    EXPECT_EQ(inner->getFinishLink(), nullptr);
    EXPECT_EQ(deathInterestCount(inner), 0);
    // With a non-interruptible child still to play, "clear" only halts.
    fill(q, {"b", "c!"});
    // Starts b. The "clear" then halts b and moves on to c, which has to be played, so both
    // children stay in the list and the count remains 2.
    q->start();
    q->invokeMethod("clear", QZScriptableObject::argsEnd);
    EXPECT_EQ(q->actionCount(), 2);
    delete q;
}

} // namespace
