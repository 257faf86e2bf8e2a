// Script threads: the statement compiler, compiled scripts, the executor, the scheduler,
// event handlers and interrupts, and the registry of global script functions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "qzguard.h"

class QZLink;
class QZIStream;
class QZScriptableObject;
class QZTask;
class YThread;

// Opcodes of the instruction array. The keyword-only ones name a statement while it compiles;
// no instruction carries them.
enum YOpcode : std::int32_t {
    kOpEnd = 0,                  // the end of the code: the thread stays on it
    kOpIf = 1,                   // keyword only: check + jump-if-false
    kOpForKeyword = 2,           // keyword only: for + loop-iteration + jump-if-false
    kOpBreak = 3,                // keyword only: jump to kBreakTarget
    kOpProcedureKeyword = 4,     // keyword only: procedure
    kOpContinue = 5,             // keyword only: jump to kContinueTarget
    kOpCall = 6,                 // a procedure (push the return, pc := its header) or a script
    kOpProcedure = 7,            // a header: skipped in sequence, after a call takes arguments
    kOpFor = 8,                  // opens a counted loop (execFor)
    kOpLoopIteration = 9,        // advances and tests the loop (execLoopIteration)
    kOpJumpIfFalse = 10,         // a jump when condition is 0 (the target in operand)
    kOpJump = 11,                // pc := target; leaves a loop at its exit (execJump)
    kOpCheck = 12,               // condition := 0 when the text begins with "0", else 1
    kOpPlaceholder = 13,         // nothing: where an else hooks in
    kOpSay = 14,                 // a line of debug.txt
    kOpReturn = 15,              // ends a procedure, or an interrupt at its depth 0
    kOpReturnFromInterrupt = 16, // no instruction: the trace's name for an interrupt's end
    kOpElse = 17,                // the compiler makes it a placeholder
    kOpAssign = 18,              // target := source, or an object when it names a class
    kOpDrop = 19,                // empties variables; its words drop timers, waits, stacks
    kOpRuntimeCall = 21,         // a registered global function, named by the first operand
    kOpWait = 22,                // the flow waits until a handler runs drop wait
    kOpIdle = 23,                // the idle timer: its procedure every seconds × 9 ticks
    kOpSchedule = 24,            // the schedule timer: its procedure once, seconds × 9 ticks on
    kOpExit = 25,                // back to the calling script, or unload
    kOpSuspend = 26,             // events are refused
    kOpResume = 27,              // events are accepted
    kOpPause = 28,               // the flow waits seconds × 900 ms
    kOpDebug = 29,               // the trace on or off, or its outputs
    kOpSet = 35,                 // a property, or an event's handler procedure
    kOpGet = 36,                 // a property into a variable
    kOpYield = 37,               // one instruction a turn (a two-letter operand), or run on
    kOpPlay = 40,                // a method; "}" waits for the object's completion
    kOpRelay = 45,               // to another script, not coming back
    kOpQuit = 46,                // ends the program after the pass
};

struct YInstruction {
    std::int32_t op = 0;
    // The start of the operand list, or the target of a jump.
    std::int16_t operand = 0;
};

// The operand entry that ends every instruction's operand list.
inline constexpr std::int16_t kListEnd = -1;
// The targets that a break and a continue jump carry until closeBlock of their for writes the
// loop's exit and its loop-iteration instruction in their place.
inline constexpr std::int16_t kBreakTarget = -1;
inline constexpr std::int16_t kContinueTarget = -2;

// ---- Compiled shapes --------------------------------------------------------------------------
// What each statement compiles to, as `scriptasm` prints it: index, opcode and operands ([name]
// for each entry of the operand list, "-> N" for a jump's target). B is the statement's first
// instruction and E the one after all it compiled. The instructions of one statement share one
// operand list, the words of its line. if, else, for and procedure take the next statement,
// normally a [ ] block, as their body; closeBlock (rthread_compile.cpp) then writes the targets
// that the body's end decides. The compiled script ends with one end instruction.
//
// x=5 / x=&y / x=Mock m           assignment; & marks x borrowing; a class name constructs
//   B    assign [x] [5]           (assign [x] [y], assign [x] [Mock] [m])
// names=[ red green               an element list: no instruction; names.1 and names.2 are set
// Echo hello                      a global function, its name the first operand
//   B    run-time-call [Echo] [hello]
//
// if x [ BODY ]
//   B    check [x]
//   B+1  jump-if-false -> E       kIfJumpAt
//        BODY
//   E-1  placeholder              where an else hooks in
//
// if x [ YES ] else [ NO ]        else turns the if's placeholder into a jump over NO and
//   B    check [x]                its own instruction into the placeholder that the false
//   B+1  jump-if-false -> L       branch lands on
//        YES
//   L-1  jump -> E
//   L    placeholder
//        NO
//
// for i 1 3 [ BODY ]              counted: variable, from, [to, [step]]
//   B    for [i] [1] [3]          execFor opens the loop; its exit is read from B+2
//   B+1  loop-iteration [i] [1] [3]  kForIterationAt: i := the next count, condition := a round
//   B+2  jump-if-false -> E       kForExitJumpAt: the loop's exit; execJump leaves the loop here
//        BODY                     break: jump -> E; continue: jump -> B+1
//   E-1  jump -> B+1              rounds with i = 1, 2, 3; i is 4 after the loop
// for x [ BODY ]                  while x's text does not begin with "0": the same shape, for
//                                 does nothing and loop-iteration tests as check
// for [ BODY ]                    an eternal loop: loop-iteration without operands is true
//
// procedure p a b [ BODY ]        p's text becomes "+B", which makes p a code address
//   B    procedure [p] [a] [b]    in sequence: skipped to E; after a call: a, b := its arguments
//        BODY
//   E-1  return                   back after the call; at a handler's depth 0, the interrupt ends
// call p 1 2
//   B    call [p] [1] [2]         "+N": push B+1, pc := N; any other text names a script
//
// set m mouseDown p               set [m] [mouseDown] [p]: a handler, p being a procedure
// set m value 3                   set [m] [value] [3]: a property
// get m value v                   get [m] [value] [v]
// play m run 3 }                  play [m] [run] [3] [}]: "}" blocks until the completion
// wait, pause 1                   wait; pause [1]: the flow waits
// idle 1 p, schedule 2 p          idle [1] [p]; schedule [2] [p]: the timer runs procedure p
// say, drop, yield, suspend, resume, relay, exit, debug, quit: one instruction of that name
// with the line's words.

// Where the instructions of a header stand from its first one, B: the compiler writes them and
// the executor reads them.
inline constexpr std::int32_t kIfJumpAt = 1;       // if: the jump-if-false past its body
inline constexpr std::int32_t kForIterationAt = 1; // for: loop-iteration, continue's target
inline constexpr std::int32_t kForExitJumpAt = 2;  // for: the jump-if-false to the loop's exit

// How a thread's last step ended (YThread::status). A scheduler turn and a handler run go on
// while it is kStatusRunOn and stop at any other.
enum YStatus : std::int32_t {
    kStatusStep = 0,        // give up the turn after each instruction (the state after loading)
    kStatusRunOn = 1,       // run on within the turn (yield off; every handler run)
    kStatusSwitching = -2,  // a script switch is pending, made at the end of the pass
    kStatusBlocked = 333,   // not runnable: not running, blocked on a play, waiting, at the end
    kStatusEventDone = 777, // a handler returned under synchronous events, or an event was refused
};

// One row of the keyword table, in matching order.
struct YKeywordRow {
    const char* keyword;
    std::int32_t opcode;
    std::int32_t length;
};
// The 23 statement keywords, ended by a row whose keyword is null.
extern const YKeywordRow kYKeywordTable[];

// The trace name of an opcode, or null for an untraced one.
const char* YTraceName(std::int32_t op);

// A registered global script function.
struct YKeyword {
    std::string name;
    std::unique_ptr<QZLink> link;
};

// An installed handler or a timer event being delivered.
struct eventRecord {
    eventRecord(YThread* thread, std::int32_t handler, QZScriptableObject* receiver,
                const char* receiverName, const char* eventName);
    // Detaches the handler from a receiver that still lives and leaves the record list.
    ~eventRecord();
    eventRecord(const eventRecord&) = delete;
    eventRecord& operator=(const eventRecord&) = delete;

    // The runtime calls this through the clone link when the receiver is duplicated:
    // the argument is {copied handler link, new object}.
    void copyForDuplicate(void* pair);
    // Made for an object's event; the object may have gone since (receiver.gone()).
    bool forObject() const { return receiver || receiver.gone(); }

    YThread* thread;
    std::int32_t handler;
    QZWeak<QZScriptableObject> receiver;
    // The script variable's name when installed; "schedule" or "idle" for timers; empty for
    // a duplicate's record.
    std::string receiverName;
    bool timer = false;
    std::string eventName;
    // The class of a creation handler; empty for object events and timers.
    std::string className;
    // Set once the handler is connected to the receiver's event.
    bool connected = false;
};

// What the last failed compile or load reported (for tools and tests).
struct YCompileReport {
    std::string message; // the whole text of the box or alert
    std::string file;
    std::int32_t line = 0;
};

// One flow of control of a thread: the main flow, or the event handler an interrupt runs.
// enterInterrupt saves the main flow whole and leaveInterrupt puts it back whole, so a field
// added here is kept across an interrupt with the others. A handler starts from the main
// flow's return-stack pointer, condition and loop level (its calls and loops go above the
// main flow's), with its own pc and no wait, pause or pending call.
struct YFlow {
    std::int32_t pc = 0;         // the next instruction
    std::int32_t sp = 0;         // the return stack's pointer
    std::int32_t condition = 1;  // the last test's result
    std::int32_t waiting = 0;    // set by wait and pause
    std::int32_t loopLevel = -1; // the innermost active counted loop (loops), -1 when none
    // A call marks the next procedure header as entered through it.
    bool callPending = false;
    // The time at which this flow's pause ends, 0 when none.
    std::uint32_t pauseDeadline = 0;
    // Procedure calls made inside the handler; 0 in the main flow.
    std::int32_t interruptDepth = 0;

    bool operator==(const YFlow&) const = default;
};

class YThread : public QZGuarded {
public:
    using Resolver = QZIStream* (*)(const char* name);

    YThread(const char* scriptName, Resolver resolver);
    // Reads the script from the stream (the caller keeps it) and compiles it.
    explicit YThread(QZIStream* stream);
    ~YThread();
    YThread(const YThread&) = delete;
    YThread& operator=(const YThread&) = delete;

    // ---- lifecycle --------------------------------------------------------------
    void start();
    // Loads a script (null: chosen in the open dialog); true when it is ready.
    bool load(const char* name);
    void unload();
    void clearEvents();

    // ---- scheduler -----------------------------------------------------------------
    static void runAll();
    std::int32_t runSlice();
    void runSynchronously(void* record);
    bool checkTimers();
    void completionArrived();

    // ---- executor ------------------------------------------------------------------
    void step(eventRecord* record);
    void enterInterrupt(std::int32_t handler);
    void leaveInterrupt();
    bool push(std::int32_t index);
    std::int32_t pop();
    // Appends the text and a line end to debug.txt in the current folder (or the file set).
    static void writeDebug(const char* text);
    static void setDebugFile(const char* path);

    // ---- events and names -----------------------------------------------------------
    static void removeHandlers(QZScriptableObject* trinket, const char* eventName);
    const char* trinketName(QZScriptableObject* trinket);

    // ---- results and modes ----------------------------------------------------------
    static void setResult(const char* text);
    static void setResultInt(std::int32_t value);
    static void setResultDouble(double value);
    static void setSynchronousEvents(std::int32_t on);
    static std::int32_t synchronousEvents();
    static YThread* currentThread();
    static const std::vector<YThread*>& allThreads();

    static void resetIdleAll();
    static void setBlockedForCompletionAll();
    static void clearBlockedForCompletionAll();
    static void setWaitingAll();
    static void clearWaitingAll();
    void callScript(const char* name);
    void switchScript(const char* name);
    void writeScriptStack(std::FILE* file) const;
    void readScriptStack(std::FILE* file);

    // ---- loading and compiled scripts -------------------------------------------------
    // What loadScriptFile and loadScriptResource read: source text that compile() then
    // compiles, or a compiled script, ready; or nothing, after an alert.
    enum : std::int32_t { kLoadFailed = -1, kLoadedSource = 0, kLoadedCompiled = 1 };
    std::int32_t loadScriptFile(const char* name, std::int32_t offset);
    std::int32_t loadScriptResource(QZIStream* stream, std::int32_t offset);
    bool loadFileAndCompile(const char* name);
    bool loadResourceAndCompile(QZIStream* stream);
    bool loadCompiled(const char* name, bool swap);
    bool readCompiledResource(QZIStream* stream, bool swap);
    bool saveCompiled(const char* name) const;
    static void chooseScriptFile(std::string& name, std::int32_t save);
    bool compile();

    // ---- global functions ----------------------------------------------------------
    static void addKeyword(const char* name, const QZLink* link);
    static YKeyword* findKeyword(const char* name);
    static const char* firstKeyword();
    static const char* nextKeyword();
    static void clearKeywords();

    // What the last compile or load failure said.
    static const YCompileReport& lastReport();
    // The instruction budget of one turn and of one handler run.
    static void setInstructionBudget(std::int32_t budget);
    // Resets the module (every record, the switch request, the tick clock); for tests.
    static void resetModule();

    // ---- fields ----------------------------------------------------------------------
    Resolver resolver = nullptr;
    std::int32_t blockedLinkArmed = 1;
    QZLink* unloadedLink = nullptr;
    QZLink* yieldedLink = nullptr;
    QZLink* startedLink = nullptr;
    QZLink* blockedLink = nullptr;
    std::vector<YInstruction> code;
    std::vector<std::int16_t> operands;
    std::vector<std::int16_t> returnStack;
    std::string scriptName;
    // One active counted loop; loops[flow.loopLevel] is the innermost.
    struct Loop {
        std::int32_t counter = 0;
        // +1 counting up, -1 down, 0 once the last round has begun.
        std::int32_t direction = 0;
        std::int32_t target = 0;
        std::int32_t step = 0;
        // The instruction after the loop: a jump there leaves it.
        std::int32_t exitPc = 0;
        // Set for a loop whose step can never reach its target: it runs no round and leaves
        // its variable alone.
        bool roundless = false;
    };
    std::vector<Loop> loops;
    std::int32_t instructionCount = 0;
    std::int32_t operandEntryCount = 0;
    std::int32_t idleHandler = 0;
    std::int32_t scheduleHandler = 0;
    std::int32_t scheduleTicks = 0;
    std::int32_t idleTicks = 0;
    std::int32_t scheduleLimit = 0;
    std::int32_t idleLimit = 0;
    std::int32_t blockedForCompletion = 0;
    std::int32_t loaded = 0;
    std::int32_t acceptEvents = 1;
    std::int32_t inInterrupt = 0;
    std::int32_t running = 0;
    std::int32_t tracing = 0;
    YStatus status = kStatusStep;
    // The flow that runs: the main flow, or the handler while inInterrupt is set.
    YFlow flow;
    // The main flow while an interrupt runs.
    YFlow savedFlow;
    // How the main flow runs, as set by yield: kStatusStep (the state after loading) or
    // kStatusRunOn.
    YStatus yieldMode = kStatusStep;
    // Names of the scripts that called others, innermost last.
    std::vector<std::string> scriptStack;
    // The object a synchronous play waits for.
    QZWeak<QZScriptableObject> completionObject;

private:
    void resetFields();
    void finishSwitch();
    bool switchTo(const std::string& name);
    void returnToCaller();
    void execute(const YInstruction& in);
    void trace(std::int32_t op, const std::string& details);
    void report(const std::string& text);

    // instruction helpers
    void execCall(std::int32_t list, std::string& details);
    void execProcedureHeader(std::int32_t list, std::string& details);
    bool execReturn(std::string& details);
    // for, at B (see the compiled shapes). Counted (two operands or more: variable, from,
    // [to, [step]]): opens a loop one level up (++flow.loopLevel) whose record holds
    // counter := from - step, target and step (0 and -1 without "to", step 1 without "step"),
    // direction, roundless, and exitPc, read from the target of the jump-if-false at
    // B + kForExitJumpAt, which closeBlock wrote. Touches neither the variable nor
    // flow.condition. One operand or none: nothing (loop-iteration tests). Halts the thread
    // beyond kMaxLoops levels.
    void execFor(std::int32_t list, std::string& details);
    // loop-iteration, at B + kForIterationAt: after for, and from the closing jump and every
    // continue. Counted: in loops[flow.loopLevel], counter += step and the variable := counter
    // (unless roundless); flow.condition := 1 for a round to run, 0 when the loop is over;
    // the loop stays open (the jump-if-false to exitPc closes it). Otherwise flow.condition
    // as check sets it.
    void execLoopIteration(std::int32_t list, std::string& details);
    // jump, and jump-if-false when taken: flow.pc := target; a target equal to the innermost
    // loop's exitPc closes that loop (--flow.loopLevel). A target outside the code halts the
    // thread. False when the trace has nothing to say.
    bool execJump(std::int32_t target, std::string& details);
    void execSay(std::int32_t list, std::string& details);
    void execAssign(std::int32_t list, std::string& details);
    void execDrop(std::int32_t list, std::string& details);
    void execRuntimeCall(std::int32_t list, std::string& details);
    void execTimer(std::int32_t list, bool idle, std::string& details);
    void execDebug(std::int32_t list, std::string& details);
    void execSet(std::int32_t list, std::string& details);
    void execGet(std::int32_t list, std::string& details);
    void execPlay(std::int32_t list, std::string& details);
    void execYield(std::int32_t list, std::string& details);
    void execPause(std::int32_t list, std::string& details);
    void requestSwitch(const std::string& name, bool pushCaller);
    void halt(const std::string& why);
    void notifyBlocked(std::int32_t op);
    static void removeClassHandler(const std::string& className);

    YStatus statusBeforeSwitch = kStatusStep;
    bool switchPushed = false;
    bool switchExit = false;
    std::string pendingName;
    // Inside runSynchronously: the handler runs on.
    bool inHandlerRun = false;
    std::int32_t lastBlockedOp = -1;
    std::string traceDetails;

    friend struct YThreadModule;
    friend class YCompiler;
};
