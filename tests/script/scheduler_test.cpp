// Threads and the scheduler on the virtual clock: ticks and timers, pause and wait, event
// handlers as interrupts, script switching, synchronous play and the instruction budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "qzapp.h"
#include "qzlink.h"
#include "qzscrptb.h"
#include "qztask.h"
#include "rvar.h"
#include "scripttest.h"
#include "win/headless.h"
#include "win/user.h"

// A flow as the failure messages show it.
static void PrintTo(const YFlow& f, std::ostream* os) {
    *os << "{pc " << f.pc << ", sp " << f.sp << ", condition " << f.condition << ", waiting "
        << f.waiting << ", loopLevel " << f.loopLevel << ", callPending " << f.callPending
        << ", pauseDeadline " << f.pauseDeadline << ", interruptDepth " << f.interruptDepth << "}";
}

namespace {

using scripttest::debugLines;
using scripttest::ScriptTest;
using scripttest::writeFile;
using Lines = std::vector<std::string>;

// Looks the variable up on the script heap by its name, so it finds what the running script holds
// at this moment.
QZScriptableObject* object(const char* name) {
    return YHeap::instance().valueOf(name);
}

// Counts whole lines only, over the entire log so far. The log is read again at each call.
long count(const std::string& line) {
    Lines d = debugLines();
    return std::count(d.begin(), d.end(), line);
}

bool said(const std::string& line) {
    Lines d = debugLines();
    return std::find(d.begin(), d.end(), line) != d.end();
}

// The fixture supplies the threads, the alerts and a virtual clock: pass(n) moves time by n
// milliseconds and gives the threads a turn, and pass() moves it by 10.
class Scheduler : public ScriptTest {};

TEST_F(Scheduler, TheTaskRunsInTheApplicationsListWhileAThreadExists) {
    YThread* t = thread("say a\n");
    ASSERT_TRUE(t->loaded);
    // The loop keeps the last entry of the application's task list, which is the scheduler's while
    // a thread exists.
    const QZTask* found = nullptr;
    for (const QZListElement<QZTask>* e = QZApp::getApp()->getTaskList().getHead(); e; e = e->next)
        found = e->data;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getPriority(), 0u);
    // Destroying the last thread must also take the task out of the list.
    threads.clear();
    EXPECT_EQ(QZApp::getApp()->getTaskList().getHead(), nullptr);
}

TEST_F(Scheduler, ScheduleFiresOnceAtThe19thTickAndIdleRepeats) {
    thread("schedule 2 fired\nidle 1 idled\nwait\nprocedure fired\n[\n say 'schedule'\n]\n"
           "procedure idled\n[\n say 'idle'\n]\n");
    pass(101); // the first pass only starts the tick clock; "schedule" runs
    pass(101); // tick 1; "idle" runs
    int idles = 0;
    for (int tick = 2; tick <= 40; ++tick) {
        // 101 ms is just over the 100 ms a tick needs, so each pass is exactly one tick.
        pass(101);
        Lines d = debugLines();
        bool fired = std::find(d.begin(), d.end(), "schedule") != d.end();
        // The log keeps its lines, so once the handler has run the check stays true for the
        // remaining ticks; the count at the end shows that it ran a single time.
        EXPECT_EQ(fired, tick >= 19) << "tick " << tick;
        idles = static_cast<int>(std::count(d.begin(), d.end(), "idle"));
    }
    // The idle timer was set at tick 1 and fires at every 10th tick after it.
    EXPECT_EQ(idles, 3);
    EXPECT_EQ(count("schedule"), 1);
}

TEST_F(Scheduler, TicksNeedMoreThan100Milliseconds) {
    thread("idle 0.2 p\nwait\nprocedure p\n[\n say 'idle'\n]\n");
    pass(100);
    // 100 ms is not more than 100, so the tick comes when 200 ms have gathered: eight passes make
    // four ticks.
    for (int i = 0; i < 8; ++i)
        pass(100); // passes exactly 100 ms apart: a tick every second pass
    // 0.2 s is 1 tick, so the handler runs at every 2nd tick: ticks 2 and 4.
    EXPECT_EQ(count("idle"), 2);
}

TEST_F(Scheduler, PauseWaits900MillisecondsPerSecondAndHandlersRunMeanwhile) {
    YThread* t = thread("m=Mock m\nset m mouseDown clicked\npause 2\nsay after\n"
                        "procedure clicked\n[\n say 'clicked'\n]\n");
    passes(3); // m, set, pause (at 31 ms)
    std::uint32_t paused = host->now;
    pass(500);
    object("m")->fireEvent("mouseDown");
    EXPECT_TRUE(said("clicked"));
    EXPECT_TRUE(t->flow.waiting); // the interrupt restored the pause
    // Stops as soon as another step would go beyond 1800 ms, twice 900, so the thread must still
    // be waiting here. The single pass after the loop crosses the deadline and runs "say after" as
    // well.
    while (host->now + 10 <= paused + 1800)
        pass(10);
    EXPECT_FALSE(said("after"));
    pass(10);
    EXPECT_TRUE(said("after"));
}

TEST_F(Scheduler, DropWaitInAHandlerReleasesTheMainFlow) {
    thread("m=Mock m\nset m mouseDown go\nwait\nsay released\nprocedure go\n[\n drop wait\n]\n");
    // Ten passes show that the wait really holds before the handler lifts it.
    passes(10);
    EXPECT_FALSE(said("released"));
    // "drop wait" runs in the handler's flow but acts on the interrupted one; the main flow leaves
    // its wait once the handler has returned.
    object("m")->fireEvent("mouseDown");
    passes(2);
    EXPECT_TRUE(said("released"));
}

// Whatever state the main flow is caught in, an interrupt saves it whole and puts it back whole:
// after a handler that returns, and when a nested event abandons a handler deep in a loop and a
// call. The main flow then goes on from there.
TEST_F(Scheduler, AnInterruptGivesBackTheMainFlowWhateverItWasIn) {
    // The flow the interrupt of "second" saved, as the handler sees it.
    static YFlow saved;
    // savedFlow is copied from inside the handler, while the interrupt is still under way. The
    // target is static because the function captures nothing.
    QZLinkToFct note([](void*) { saved = YThread::currentThread()->savedFlow; });
    YThread::addKeyword("NoteSavedFlow", &note);
    // "first" loops and calls "deeper", which fires "hit", so it is abandoned with a loop and a
    // call open. "second" ends on a false test, which leaves a condition behind that would show if
    // it leaked into the main flow.
    const std::string handlers =
        "procedure first\n[\n for j 1 2\n [\n  call deeper\n ]\n]\n"
        "procedure deeper\n[\n Fire 'm' hit\n]\n"
        "procedure second\n[\n NoteSavedFlow\n say 'second'\n x=0\n if x\n [\n ]\n]\n";
    // "caught" tells from the flow alone when the main script has reached the state to be
    // interrupted.
    struct Case {
        const char* name;
        const char* main;
        bool (*caught)(const YFlow&);
        Lines said; // by the main flow, after the handlers' two lines
    };
    // The states are a plain wait, a timed pause, a pause with a loop and a call open, a call
    // whose procedure is not entered yet, and a false test whose jump is still to come. The last
    // two exist only between two instructions.
    const Case cases[] = {
        {"wait", "wait\nsay never\n", [](const YFlow& f) { return f.waiting != 0; }, {}},
        {"pause",
         "pause 1\nsay after\n",
         [](const YFlow& f) { return f.waiting != 0 && f.pauseDeadline != 0; },
         {"after"}},
        {"a pause in a loop in a procedure",
         "call walk\nsay done\nprocedure walk\n[\n for i 1 2\n [\n  pause 1\n  say i\n ]\n]\n",
         [](const YFlow& f) { return f.waiting != 0 && f.loopLevel == 0 && f.sp == 1; },
         {"1", "2", "done"}},
        {"a call not yet in its procedure",
         "call p 5\nsay back\nprocedure p a\n[\n say a\n]\n",
         [](const YFlow& f) { return f.callPending; },
         {"5", "back"}},
        {"a false test before its jump",
         "x=0\nif x\n[\n say wrong\n]\nsay right\n",
         [](const YFlow& f) { return f.condition == 0; },
         {"right"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        threads.clear();
        std::remove("debug.txt");
        YThread* t = thread(std::string("m=Mock m\nset m mouseDown first\nset m hit second\n") +
                            c.main + handlers);
        // Bounded, so a state that is not reached fails the assertion below instead of looping
        // forever.
        for (int i = 0; i < 20 && !c.caught(t->flow); ++i)
            pass(); // one instruction a pass
        ASSERT_TRUE(c.caught(t->flow));
        const YFlow before = t->flow;
        // Emptied before each event, so a flow noted earlier cannot satisfy the comparison.
        saved = YFlow{};
        // The simple path: "second" interrupts the main flow and returns normally.
        object("m")->fireEvent("hit");
        EXPECT_EQ(saved, before) << "saved by the interrupt";
        EXPECT_FALSE(t->inInterrupt);
        EXPECT_EQ(t->flow, before) << "put back by the return";
        saved = YFlow{};
        // The nested path: "first" is abandoned for "second", and the flow saved at that moment
        // must still be the main one, not that of "first".
        object("m")->fireEvent("mouseDown");
        EXPECT_EQ(saved, before) << "put back by the handler's abandoning";
        EXPECT_EQ(alerts(), Lines{"Nested interrupt on m's event"});
        // 250 passes of 10 ms are 2500 ms, enough for the longest case with its two pauses of 900
        // ms.
        passes(250);
        Lines expected{"second", "second"};
        expected.insert(expected.end(), c.said.begin(), c.said.end());
        EXPECT_EQ(debugLines(), expected);
    }
}

TEST_F(Scheduler, SuspendedThreadsLoseTheirEvents) {
    thread("m=Mock m\nset m mouseDown h\nsuspend\nwait\nprocedure h\n[\n say 'h'\n resume\n]\n");
    passes(5);
    // The answer counts the link that was called, not a handler that ran, so 1 is right although
    // the thread takes no notice.
    EXPECT_EQ(object("m")->fireEvent("mouseDown"), 1); // delivered to the link, refused
    // Further passes show that the event was dropped and not queued for later.
    passes(5);
    EXPECT_FALSE(said("h"));
}

TEST_F(Scheduler, ASuspendedThreadLosesItsScheduleAndItsIdleHandlerComesAgain) {
    YThread* t =
        thread("schedule 1 s\nidle 1 i\nsuspend\nwait\nprocedure s\n[\n say 'schedule'\n]\n"
               "procedure i\n[\n say 'idle'\n]\n");
    // 25 ticks take both timers past their time while the thread refuses events.
    for (int tick = 0; tick < 25; ++tick)
        pass(101);
    EXPECT_EQ(count("schedule"), 0);
    EXPECT_EQ(count("idle"), 0);
    t->acceptEvents = 1; // as "resume" would
    for (int tick = 0; tick < 25; ++tick)
        pass(101);
    // The one-shot timer was used up during the suspension and is not made good afterwards, while
    // the idle timer goes on and comes round at least twice in 25 ticks.
    EXPECT_EQ(count("schedule"), 0);
    EXPECT_GE(count("idle"), 2);
}

TEST_F(Scheduler, AnEventDuringAHandlerAbandonsTheFirst) {
    thread("m=Mock m\nset m mouseDown first\nset m hit second\nwait\n"
           "procedure first\n[\n Fire 'm' hit\n say 'first ends'\n]\n"
           "procedure second\n[\n say 'second'\n]\n");
    passes(5);
    // This runs "first", which fires "hit" itself, so "second" begins while "first" is unfinished.
    object("m")->fireEvent("mouseDown");
    EXPECT_TRUE(said("second"));
    EXPECT_EQ(alerts(), Lines{"Nested interrupt on m's event"});
}

TEST_F(Scheduler, CallAndExitReloadTheCallerWithAFreshHeap) {
    writeFile("sub.mps", "say sub x\nx=2\nexit\n");
    YThread* t = thread("say main x\nx=1\ncall sub.mps\nsay never\n");
    // An unset name is said as its own letters, so "sub x" shows that x=1 did not reach sub.mps,
    // and the second "main x" that the caller starts again from its first line with an empty heap.
    passes(12);
    Lines d = debugLines();
    ASSERT_GE(d.size(), 3u);
    // Only three lines are compared, because the reloaded caller calls sub.mps again and the
    // sequence repeats.
    EXPECT_EQ(Lines(d.begin(), d.begin() + 3), (Lines{"main x", "sub x", "main x"}));
    EXPECT_EQ(t->scriptName, "main.mps");
}

TEST_F(Scheduler, RelayAndExitFromTheFirstScriptUnloads) {
    writeFile("other.mps", "say other\nexit\n");
    // relay, unlike call, leaves no caller on the stack, so "exit" finds nothing to go back to and
    // unloads the thread.
    YThread* t = thread("relay other.mps\n");
    passes(6);
    EXPECT_EQ(debugLines(), Lines{"other"});
    EXPECT_FALSE(t->loaded);
    EXPECT_TRUE(t->scriptStack.empty());
}

TEST_F(Scheduler, AFailedSwitchKeepsTheSceneRunning) {
    writeFile("bad.mps", "say a\n]\n");
    YThread* t =
        thread("x=7\nm=Mock m\ncall missing.mps\nrelay bad.mps\ncall ../up.mps\nplay m\nsay x\n");
    // A missing file, a script with an unmatched bracket and a refused path fail in turn. The old
    // scene must keep its heap throughout, which m and the 7 prove.
    passes(12);
    EXPECT_EQ(debugLines(), (Lines{"m default", "7"}));
    Lines a = alerts();
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], "can't find missing.mps");
    // rfind with position 0 tests only whether the text begins this way; what follows it is left
    // open.
    EXPECT_EQ(a[1].rfind("unmatched ]\nbad.mps, line 2", 0), 0u);
    EXPECT_EQ(a[2], "Script name refused: ../up.mps");
    // A failed call must not leave a caller behind, or a later "exit" would return to a script
    // that was not left.
    EXPECT_TRUE(t->scriptStack.empty());
    EXPECT_EQ(t->scriptName, "main.mps");
}

TEST_F(Scheduler, QuitDoesNotReloadTheCaller) {
    writeFile("sub.mps", "say sub\nquit\n");
    // With "exit" in place of "quit" the caller would be loaded again and "main" would appear
    // twice.
    thread("say main\ncall sub.mps\n");
    passes(10);
    EXPECT_EQ(debugLines(), (Lines{"main", "sub"}));
}

TEST_F(Scheduler, SynchronousPlayWaitsForTheCompletion) {
    // The closing } makes the play synchronous: the thread stands still until the object reports
    // completion.
    thread("m=Mock m\nplay m run 300 }\nsay after\nn=Mock n\nplay n }\nsay released\n");
    passes(3);
    EXPECT_EQ(debugLines(), Lines{"m run 300"});
    // 20 passes are 200 ms, short of the 300 the object runs; the 12 after them bring the total
    // past it.
    passes(20);
    EXPECT_FALSE(said("after"));
    passes(12);
    EXPECT_TRUE(said("after"));
    // The object waited for is deleted by game code: the thread goes on.
    passes(5);
    EXPECT_TRUE(said("n default"));
    EXPECT_FALSE(said("released"));
    // n does not complete by itself in this test, so only its deletion can free the waiting
    // thread.
    delete object("n");
    passes(3);
    EXPECT_TRUE(said("released"));
    // An unknown method does not block.
    threads.clear();
    // A method the object does not know will not report completion, so waiting for it would block
    // the script for good.
    thread("m=Mock m\nplay m nosuch }\nsay on\n");
    passes(5);
    EXPECT_TRUE(said("on"));
}

TEST_F(Scheduler, ARunOnThreadGivesUpItsTurnAfterTheBudget) {
    YThread::setInstructionBudget(1000);
    // An endless loop with yielding off does not give up its turn by itself. The budget of 1000
    // instructions ends the turn, and the second thread gets one line out in each of the two
    // passes.
    thread("yield off\nfor\n[\n]\n", "spin.mps");
    thread("say b1\nsay b2\n", "b.mps");
    pass();
    pass();
    EXPECT_EQ(debugLines(), (Lines{"b1", "b2"}));
    // wait in run-on mode ends the turn instead of spinning
    threads.clear();
    thread("yield off\nwait\n");
    pass();
    EXPECT_TRUE(threads.back()->flow.waiting);
}

TEST_F(Scheduler, TheLoopWakesForTicksWhileATimerCountsThemAndForTheEndOfAPause) {
    // The longest wait after a second pass 10 ms after the first.
    struct Case {
        const char* script;
        unsigned atMost;
    } cases[] = {
        {"wait\n", win::kIdleYieldMs},
        {"pause 1\nsay a\n", 891}, // 900 ms after the first pass
        {"idle 1 p\nwait\nprocedure p\n[\n say 'idle'\n]\n", 101},
        {"schedule 2 p\nwait\nprocedure p\n[\n say 'due'\n]\n", 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        threads.clear();
        thread(c.script);
        pass();
        // Discards the wait asked for by the first pass, so the value read next belongs to the
        // second alone.
        win::takeYieldWait();
        pass();
        const win::DWORD wait = win::takeYieldWait();
        EXPECT_LE(wait, c.atMost);
        // Together with the line above this demands the exact value for the plain wait and the
        // pause. With a timer running, the next tick may be anywhere from 1 to 101 ms away. For
        // the pause, 900 less the 10 ms gone plus 1 to get past the deadline is 891.
        EXPECT_GE(wait, c.atMost == 101 ? 1u : c.atMost);
    }
}

TEST_F(Scheduler, TwoThreadsRunInCreationOrderWithTheirOwnPauses) {
    thread("pause 1\nsay a\n", "a.mps");
    thread("pause 3\nsay b\n", "b.mps");
    // Both threads reach their pause in this one pass, so a single start time serves for both.
    pass();
    std::uint32_t start = host->now;
    // The 5000 ms limit ends the loop if the line does not come.
    while (!said("a") && host->now - start < 5000)
        pass(10);
    EXPECT_NEAR(static_cast<double>(host->now - start), 900.0, 20.0);
    while (!said("b") && host->now - start < 5000)
        pass(10);
    // 3 times 900 ms, counted from the common start: the first thread's pause has not shifted the
    // second's. The tolerance allows for steps of 10 ms.
    EXPECT_NEAR(static_cast<double>(host->now - start), 2700.0, 20.0);
}

TEST_F(Scheduler, HandlerRecordsFollowDuplicatesAndLeaveWithTheirObjects) {
    // "b=a" replaces b by a duplicate of a, which brings the handler along. The event of each
    // object must then name that object as RECEIVER.
    thread("a=Mock a\nset a mouseDown h\nb=Mock b\nb=a\nwait\n"
           "procedure h\n[\n get RECEIVER name n\n say n\n]\n");
    passes(6);
    object("a")->fireEvent("mouseDown");
    object("b")->fireEvent("mouseDown");
    EXPECT_EQ(debugLines(), (Lines{"a", "b"}));

    // An object the script only borrows keeps no handler once the script has moved on.
    static QZScriptableObject* lent = nullptr;
    lent = QZScriptableObject::create("Mock", "lent", QZScriptableObject::argsEnd);
    ASSERT_NE(lent, nullptr);
    // Puts the test's object on the heap as borrowed, so clearing the heap at the script change
    // does not delete it.
    QZLinkToFct lend([](void*) {
        YVariable* v = YHeap::instance().at(YHeap::instance().findOrAdd("ext"));
        v->setTrinket(lent);
        v->ownership = YVariable::kBorrows;
    });
    YThread::addKeyword("Lend", &lend);
    writeFile("next.mps", "wait\n");
    threads.clear();
    thread("Lend\nset ext mouseDown h\ncall next.mps\nprocedure h\n[\n say 'lent'\n]\n");
    passes(8);
    EXPECT_EQ(threads.back()->scriptName, "next.mps");
    // 0 means that no link is left on the object. A record that stayed would call a handler of a
    // script that is gone.
    EXPECT_EQ(lent->fireEvent("mouseDown"), 0);
    threads.clear();
    // The heap only borrowed the object, so it is still the test's to delete.
    delete lent;
}

TEST_F(Scheduler, AnAbandonedHandlerLeavesTheMainLoopItsOwnRecord) {
    // The handler's loop over 7 to 9 is abandoned midway. If it shared a record with the main
    // loop, i would not go on from 1 to 2 and 3.
    thread("m=Mock m\nset m mouseDown first\nset m hit second\nfor i 1 3\n[\n say i\n pause 1\n]\n"
           "procedure first\n[\n for j 7 9\n [\n  Fire 'm' hit\n ]\n]\n"
           "procedure second\n[\n say 'second'\n]\n");
    passes(8);
    object("m")->fireEvent("mouseDown");
    // 400 passes are 4000 ms, more than the three pauses of 900 ms.
    passes(400);
    EXPECT_EQ(debugLines(), (Lines{"1", "second", "2", "3"}));
    EXPECT_EQ(alerts(), Lines{"Nested interrupt on m's event"});
}

TEST_F(Scheduler, TooManyLoopRecordsStopTheThread) {
    // Each call of p opens another counted loop before the outer one has ended, so the records run
    // out. The thread then stops with one alert and does not reach "say never".
    thread("yield off\nprocedure p\n[\n for i 1 2\n [\n  call p\n ]\n]\ncall p\nsay never\n");
    passes(3);
    EXPECT_FALSE(said("never"));
    EXPECT_EQ(alerts(), Lines{"Counted loops nested too deeply (main.mps)"});
}

TEST_F(Scheduler, ClassHandlersRunForDuplicatesWithTheDuplicateAsReceiver) {
    // The handler is set on the class. Creating a and b does not run it, the assignment b=a does,
    // hence a single line; the name a' in it is the duplicate's, not that of a.
    thread(
        "set Mock hit made\na=Mock a\nb=Mock b\nb=a\nwait\nprocedure made\n[\n play RECEIVER\n]\n");
    passes(8);
    EXPECT_EQ(debugLines(), Lines{"a' default"});
}

TEST_F(Scheduler, NoHandlerRunsWhileTheHeapIsCleared) {
    writeFile("next.mps", "say next\n");
    // "call next.mps" clears the heap and so deletes m while its "finished" handler is set. Had
    // the handler run then, "late" would stand before "next".
    thread("m=Mock m\nset m finished h\nplay m fireOnDelete\ncall next.mps\n"
           "procedure h\n[\n say 'late'\n]\n");
    passes(8);
    EXPECT_EQ(debugLines(), Lines{"next"});
}

TEST_F(Scheduler, APauseInAHandlerEndsItsRunAndKeepsTheMainFlowsDeadline) {
    thread("m=Mock m\nset m mouseDown h\npause 2\nsay main\nprocedure h\n[\n pause 1\n say "
           "'handler'\n]\n");
    passes(3);
    std::uint32_t start = host->now;
    object("m")->fireEvent("mouseDown"); // returns at the handler's pause
    EXPECT_FALSE(said("handler"));
    while (!said("main") && host->now - start < 5000)
        pass(10);
    // The rest of the handler runs in later passes, and only then does the main flow get its turn.
    EXPECT_EQ(debugLines(), (Lines{"handler", "main"}));
    // The main flow's deadline is a point in time and keeps running during the handler's 900 ms.
    // The end stays near 1800 ms; counting anew after the handler would give about 2700.
    EXPECT_NEAR(static_cast<double>(host->now - start), 1800.0, 40.0);
}

TEST_F(Scheduler, TheMainLoopRunsScriptsUntilQuit) {
    thread("say a\nsay b\nquit\nsay never\n");
    // run returns only when the loop ends, so coming back at all shows that "quit" stops it.
    QZApp::getApp()->run();
    EXPECT_EQ(debugLines(), (Lines{"a", "b"}));
}

TEST_F(Scheduler, AReceiverNamedByABorrowerIsReported) {
    // b borrows a, so the handler is recorded under b while the object's own name is a. The
    // mismatch is reported, then the second record for the same object, then the property read
    // that fails as a result.
    thread("a=Mock a\nb=&a\nset b mouseDown h\nset a hit h\nwait\n"
           "procedure h\n[\n get RECEIVER name n\n say n\n]\n");
    passes(8);
    object("a")->fireEvent("mouseDown");
    EXPECT_EQ(alerts(), (Lines{"RECEIVER event name b\ndoes not match\ntrinket real name a",
                               "Found eventRec holding the same trinket under the name a",
                               "Property name not found"}));
    // The results go into the script variable RESULT, numbers as text.
    YThread::setResult("text");
    EXPECT_EQ(var("RESULT"), "text");
    YThread::setResultDouble(2.5);
    EXPECT_EQ(var("RESULT"), "2.5");
}

TEST_F(Scheduler, AYieldInAHandlerEndsItsRunAndLeavesTheMainFlowsMode) {
    YThread* t = thread("yield off\nm=Mock m\nset m mouseDown h\nwait\n"
                        "procedure h\n[\n say 'h1'\n yield on\n say 'h2'\n]\n");
    passes(2);
    object("m")->fireEvent("mouseDown");
    // The event returns at "yield on", in the middle of the handler; "h2" is left for the next
    // pass.
    EXPECT_EQ(debugLines(), Lines{"h1"});
    EXPECT_EQ(t->yieldMode, 1);
    pass();
    EXPECT_EQ(debugLines(), (Lines{"h1", "h2"}));
    EXPECT_TRUE(t->flow.waiting); // back in the main flow's wait
}

TEST_F(Scheduler, AHandlerMayDropItsOwnObjectAndSwitchScripts) {
    // The handler deletes the object whose event is still being delivered, then goes on to its
    // next line, so nothing after the drop may depend on m.
    writeFile("next.mps", "say next\n");
    YThread* t =
        thread("m=Mock m\nset m mouseDown h\nwait\n"
               "procedure h\n[\n drop m\n say 'dropped'\n call next.mps\n say 'never'\n]\n");
    passes(4);
    object("m")->fireEvent("mouseDown");
    EXPECT_EQ(scripttools::liveMocks(), 0);
    // "never" does not appear: the switch to next.mps ends the handler.
    passes(4);
    EXPECT_EQ(debugLines(), (Lines{"dropped", "next"}));
    EXPECT_EQ(t->scriptName, "next.mps");
}

TEST_F(Scheduler, TheThreadsLinksAreCalled) {
    static std::vector<std::string> calls;
    calls.clear();
    // The text travels as the link's void pointer. The const_cast is needed for the parameter type
    // only, as the function just reads it, and string literals outlive the links.
    auto note = [](const char* what) {
        return new QZLinkToFct([](void* w) { calls.push_back(static_cast<const char*>(w)); },
                               const_cast<char*>(what));
    };
    writeFile("main.mps", "yield off\nwait\n");
    // Built by hand because the links must be in place before start, which already calls the first
    // one.
    threads.push_back(std::make_unique<YThread>("main.mps", nullptr));
    YThread* t = threads.back().get();
    t->startedLink = note("started");
    t->yieldedLink = note("yielded");
    t->blockedLink = note("blocked");
    t->unloadedLink = note("unloaded");
    t->start();
    passes(3); // the wait reports once, however often the thread stops there
    t->unload();
    // Compared as a whole, so a second "blocked" from the later passes, or another order, would
    // fail.
    EXPECT_EQ(calls, (std::vector<std::string>{"started", "yielded", "blocked", "unloaded"}));
}

} // namespace
