// The executor: conditions, loops, procedures, say, assignment, drop, run-time calls,
// set/get/play on objects, yield and the trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qzdebugwin.h"
#include "qzscrptb.h"
#include "rvar.h"
#include "scripttest.h"

namespace {

using scripttest::debugLines;
using scripttest::ScriptTest;
using Lines = std::vector<std::string>;

// Runs short scripts on a thread and compares what say wrote to debug.txt, and where it matters
// the texts of the alert boxes. run clears away the old file and threads, puts "yield off" before
// the text so that the thread doesn't stop after each instruction, gives it three passes and reads
// the lines back. Tests that watch single turns or the thread itself call thread and pass
// directly. Each check of alerts lists only what came up since the check before it.
class Executor : public ScriptTest {
protected:
    // Runs the script to its end (run on) and answers the say lines.
    Lines run(const std::string& text) {
        // Lines left by an earlier run would otherwise be counted with this one's. A missing file
        // does no harm, as the result is ignored.
        std::remove("debug.txt");
        threads.clear();
        YThread* t = thread("yield off\n" + text);
        EXPECT_TRUE(t->loaded) << YThread::lastReport().message;
        passes(3);
        return debugLines();
    }
};

TEST_F(Executor, ConditionsAreFalseExactlyWhenTheTextBeginsWithZero) {
    struct Case {
        const char* value;
        const char* branch;
    } cases[] = {{"''", "t"}, {"-1", "t"}, {"1", "t"},   {"x", "t"},
                 {"0", "f"},  {"00", "f"}, {"0.5", "f"}, {"'0abc'", "f"}};
    // Only the first character decides: 0.5 and '0abc' are false, while -1 and the empty text are
    // true.
    for (const Case& c : cases)
        EXPECT_EQ(run(std::string("c=") + c.value + "\nif c\n say t\nelse\n say f\n"),
                  Lines{c.branch})
            << c.value;
    // An if without an operand takes its true branch too.
    EXPECT_EQ(run("if\n say empty\n"), Lines{"empty"});
}

TEST_F(Executor, CountedLoops) {
    // The rounds, then the variable after the loop: one step past the last round; a loop
    // that runs no round leaves it alone; past the largest integer it keeps the last round.
    struct Case {
        // One number counts down to 0 inclusive, so "for i 5" has six rounds. With two numbers the
        // step is 1 even when the end lies below the start, which is why "for i 5 1" has none.
        const char* head;
        Lines rounds;
        const char* after;
    } cases[] = {
        {"for i 5", {"5", "4", "3", "2", "1", "0"}, "-1"},
        {"for i 1 3", {"1", "2", "3"}, "4"},
        {"for i 1 10 3", {"1", "4", "7", "10"}, "13"},
        {"for i 1 10 4", {"1", "5", "9"}, "13"},
        {"for i 3 3", {"3"}, "4"},
        {"for i 5 1 -2", {"5", "3", "1"}, "-1"},
        {"for i 1 5 0", {}, "before"},
        {"for i 1 5 -1", {}, "before"},
        {"for i 5 1", {}, "before"},
        {"for i 100000 100002", {"100000", "100001", "100002"}, "100003"},
        {"for i 2147483646 2147483647", {"2147483646", "2147483647"}, "2147483647"},
    };
    for (const Case& c : cases) {
        // For "for i 1 10 4" this becomes 1, 5, 9 and then 13, because 9 + 4 is past 10.
        Lines said = c.rounds;
        said.push_back(c.after);
        EXPECT_EQ(run(std::string("i='before'\n") + c.head + "\n[\n say i\n]\nsay i\n"), said)
            << c.head;
    }
    // A while loop tests its operand before every round; nested loops keep their own records.
    EXPECT_EQ(run("n=3\nfor n\n[\n say n\n n=n-1\n]\n"), (Lines{"3", "2", "1"}));
    // For each i, j=1 says its pair and continues, and j=2 says its pair and breaks. The break
    // leaves the inner loop only, since i=2 still gets its rounds.
    EXPECT_EQ(
        run("for i 1 2\n[\n for j 1 2\n [\n  say i j\n  if j=1\n   continue\n  break\n ]\n]\n"),
        (Lines{"1 1", "1 2", "2 1", "2 2"}));
}

TEST_F(Executor, ProceduresAreSkippedInSequenceAndReturnAfterTheirCall) {
    // The call gives one argument for two parameters, so b stays empty and says its own name.
    EXPECT_EQ(run("procedure outer a b\n[\n say 'in' a b\n procedure inner\n [\n  say 'inner'\n ]\n"
                  " call inner\n]\nsay start\ncall outer 1\nsay end\n"),
              (Lines{"start", "in 1 b", "inner", "end"}));
    // A name that holds a procedure's name is followed; a cycle of names stops.
    EXPECT_EQ(run("procedure p\n[\n say 'p'\n]\nq=p\ncall q\na=b\nb=a\ncall a\nsay on\n"),
              (Lines{"p", "on"}));
}

TEST_F(Executor, ReturnStackOverflowStopsTheThreadWithAReport) {
    // Each call leaves a return that is never taken, until the stack is full. The thread then
    // stops instead of going on after the call, so "never" is not said.
    EXPECT_EQ(run("procedure p\n[\n call p\n]\ncall p\nsay never\n"), Lines{});
    Lines a = alerts();
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.back(), "Return stack overflow (main.mps)");
}

TEST_F(Executor, SayJoinsTextsAndSkipsWhatDoesNotFit) {
    EXPECT_EQ(run("say a 'b c' 7\n"), Lines{"a b c 7"});
    std::string longText(100, 'x');
    // Two texts of 100 characters don't fit together. The second is left out whole, and the
    // shorter "end" after it is still added.
    EXPECT_EQ(run("l='" + longText + "'\nsay l l end\n"), Lines{longText + " end"});
}

TEST_F(Executor, AssignmentForms) {
    // y keeps the 5 it copied before x was emptied. An empty variable gives its name as its text,
    // hence "x" and the "w" that z receives.
    EXPECT_EQ(run("x=5\ny=x\nx=\nsay x y\nz=w\nsay z\n"), (Lines{"x 5", "w"}));
    EXPECT_EQ(alerts(), (Lines{"x=\nis equivalent to\ndrop x", "Variable w is empty"}));
    // Constructors: arguments, none, and a factory that fails.
    EXPECT_EQ(run("a=Mock one two\nplay a\nb=Mock\nplay b\nc=Mock fail\nsay c\n"),
              (Lines{"one two default", "mock default", "0"}));
    // Only the constructor without arguments raises an alert. The factory that fails leaves 0 in c
    // without one.
    EXPECT_EQ(alerts(), Lines{"Constructor Mock has no parameters"});
}

TEST_F(Executor, ObjectsAreDuplicatedBorrowedAndReleased) {
    run("a=Mock a\nb=Mock b\nb=a\nplay b\nc=&a\nplay c\n");
    EXPECT_EQ(debugLines(), (Lines{"a' default", "a default"}));
    // Three mocks were made, counting the duplicate. Mock b was deleted when b=a replaced it.
    EXPECT_EQ(scripttools::liveMocks(), 2); // a and its duplicate in b; c borrows a
    run("a=Mock a\nc=&a\ndrop c\nplay a\nsay done\n");
    EXPECT_EQ(debugLines(), Lines{"done"}); // dropping a borrower deletes the object
    EXPECT_EQ(alerts(), Lines{"a is not a trinket"});
    threads.clear();
    EXPECT_EQ(scripttools::liveMocks(), 0);
}

TEST_F(Executor, DropWords) {
    // "drop [ l" empties the elements, which then say their names. "drop var n" goes through n to
    // the variable it names, so v is emptied.
    EXPECT_EQ(run("l=[a b c]\ndrop [ l\nsay l.1 l.3\nv=1\nn='v'\ndrop var n\nsay v\n"
                  "m=Mock m\nk=Mock k\ndrop trinkets\nplay k\n"),
              (Lines{"l.1 l.3", "v"}));
    EXPECT_EQ(scripttools::liveMocks(), 0);
}

TEST_F(Executor, RunTimeCallsPassTheirArgumentsAndLeaveResult) {
    // Add receives the value of x, not its name: 4 + 3 leaves 7.
    EXPECT_EQ(run("x=4\nAdd x 3\nsay RESULT\nEcho a 'b c'\n"), (Lines{"7", "Echo a b c"}));
    // If the null function took the place of the first one, the next run could not answer 2.
    YThread::addKeyword("Add", nullptr); // the first registration stays
    EXPECT_EQ(run("Add 1 1\nsay RESULT\n"), Lines{"2"});
}

TEST_F(Executor, SetGetPlayOnObjects) {
    EXPECT_EQ(run("m=Mock m\nset m value 42\nget m value v\nget m name n\nsay v n\n"
                  "set m value +99999\nget m value w\nif w=99999\n say set\nplay m echo 1\n"),
              (Lines{"42 m", "set"}));
    EXPECT_EQ(alerts(), Lines{"Method echo not found"});
    run("set q value 1\nget q value v\nplay q\nm=Mock m\nset m nosuch 1\nget m nosuch v\n"
        "set m mouseDown 5\nset m nosuch +3\n");
    // Seven statements fail, each with its own alert, and the script runs on past them. An event
    // takes its value as a procedure, so the 5 given to mouseDown is looked up as one.
    EXPECT_EQ(alerts(),
              (Lines{"q is not a trinket,\nso \"set\" won't work here",
                     "q is not a trinket,\nso \"get\" won't work here", "q is not a trinket",
                     "Property nosuch not found", "Property nosuch not found",
                     "Procedure 5 not found", "Property nosuch not found"}));
}

TEST_F(Executor, YieldChoosesBetweenOneStepAndRunningOn) {
    std::remove("debug.txt");
    // This text goes to the thread without the "yield off" that run adds, so the first turn does a
    // single instruction.
    thread("say 1\nsay 2\nyield\nsay 3\nsay 4\nyield on\nsay 5\nsay 6\n");
    pass();
    EXPECT_EQ(debugLines(), Lines{"1"});
    passes(2); // "say 2", then yield with no operand: run on
    EXPECT_EQ(debugLines(), (Lines{"1", "2", "3", "4"}));
    pass(); // two characters: one instruction per turn again
    // Only "say 5" ran in this turn; "say 6" waits for the next.
    EXPECT_EQ(debugLines().size(), 5u);
}

TEST_F(Executor, TraceGoesToItsOutputs) {
    run("debug f\ndebug on\nx=1\ndebug off\ny=2\n");
    Lines d = debugLines();
    ASSERT_GE(d.size(), 3u);
    EXPECT_EQ(d[0], "debug");
    EXPECT_EQ(d[1], "on");
    // Neither "debug off" nor y=2 leaves a line.
    EXPECT_EQ(d, (Lines{"debug", "on", "", "main.mps", "assignment", "x=1: x was [x] now [1]"}));

    // The window output.
    run("debug w\ndebug on\nsay hi\n");
    ASSERT_NE(QZDebugWindowHandle(), nullptr);
    EXPECT_EQ(QZDebugWindowLine(QZDebugWindowLineCount() - 1), "say\nhi: hi  ");
    // The window would otherwise still be there for the tests that follow.
    QZDebugWindowDestroy();

    // The box: Cancel switches tracing off.
    host->answers.push_back(2);
    // The box for "debug on" gets the prepared answer, so x=1 and y=2 raise none.
    run("debug m\ndebug on\nx=1\ny=2\n");
    Lines boxes = alerts();
    ASSERT_EQ(boxes.size(), 1u);
    // rfind from position 0 matches only at the very beginning of the text.
    EXPECT_EQ(boxes[0].rfind("debug\non", 0), 0u);
}

TEST_F(Executor, OnlyAProcedureHeaderIsACodeAddress) {
    // x holds text that looks like a code address, but text assigned by a script doesn't count as
    // one. The call is refused and the script goes on.
    EXPECT_EQ(run("x='+2'\ncall x\nsay on\nprocedure p\n[\n say 'p'\n]\n"), Lines{"on"});
    EXPECT_EQ(alerts(), Lines{"Procedure +2 not found"});
    EXPECT_EQ(run("schedule 1 x\nsay on\n"), Lines{"on"});
    EXPECT_EQ(alerts(), Lines{"schedule: x is not a procedure"});
}

TEST_F(Executor, DebugWithoutAnOperandSwitchesTheTraceOn) {
    std::remove("debug.txt");
    threads.clear();
    YThread* t = thread("debug\n");
    pass();
    EXPECT_EQ(t->tracing, 1);
}

TEST_F(Executor, TheTraceOfAHandlerEndsWithReturnFromInterrupt) {
    std::remove("debug.txt");
    threads.clear();
    thread("debug f\nm=Mock m\nset m mouseDown h\nwait\nprocedure h\n[\n debug on\n]\n");
    // Enough turns to get past the set and reach the wait, so the handler is in place when the
    // event is fired.
    passes(6);
    QZScriptableObject* m = YHeap::instance().valueOf("m");
    ASSERT_NE(m, nullptr);
    // Fired from outside the script, so the handler runs as an interrupt. It switches the trace on
    // itself, and its return is the first thing traced after that.
    m->fireEvent("mouseDown");
    EXPECT_EQ(debugLines(), (Lines{"debug", "on", "", "main.mps", "", "[interrupt]",
                                   "return from interrupt", "at pc = 6", "", "[interrupt]"}));
}

} // namespace
