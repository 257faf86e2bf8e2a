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

// Opcodes of the instruction array.
enum YOpcode : std::int32_t {
    kOpEnd = 0,
    kOpIf = 1, // keyword only; compiles to kOpCheck + kOpJumpIfFalse
    kOpForKeyword = 2,
    kOpBreak = 3,
    kOpProcedureKeyword = 4,
    kOpContinue = 5,
    kOpCall = 6,
    kOpProcedure = 7,
    kOpFor = 8,
    kOpLoopIteration = 9,
    kOpJumpIfFalse = 10,
    kOpJump = 11,
    kOpCheck = 12,
    kOpPlaceholder = 13,
    kOpSay = 14,
    kOpReturn = 15,
    kOpReturnFromInterrupt = 16,
    kOpElse = 17,
    kOpAssign = 18,
    kOpDrop = 19,
    kOpRuntimeCall = 21,
    kOpWait = 22,
    kOpIdle = 23,
    kOpSchedule = 24,
    kOpExit = 25,
    kOpSuspend = 26,
    kOpResume = 27,
    kOpPause = 28,
    kOpDebug = 29,
    kOpSet = 35,
    kOpGet = 36,
    kOpYield = 37,
    kOpPlay = 40,
    kOpRelay = 45,
    kOpQuit = 46,
};

struct YInstruction {
    std::int32_t op = 0;
    // The start of the operand list, or the target of a jump.
    std::int16_t operand = 0;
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
    bool receiverAlive() const { return receiver && receiverGuard && receiverGuard->alive(); }

    YThread* thread;
    std::int32_t handler;
    QZScriptableObject* receiver;
    std::unique_ptr<QZGuard> receiverGuard;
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
    struct Loop {
        std::int32_t counter = 0;
        std::int32_t direction = 0;
        std::int32_t target = 0;
        std::int32_t step = 0;
        std::int32_t exitPc = 0;
        // Set for a loop whose step can never reach its target: it runs no round and leaves
        // its variable alone.
        bool roundless = false;
    };
    std::vector<Loop> loops;
    std::int32_t instructionCount = 0;
    std::int32_t operandEntryCount = 0;
    std::int32_t loopLevel = -1;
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
    std::int32_t interruptDepth = 0;
    std::int32_t status = 0;
    std::int32_t pc = 0;
    std::int32_t waiting = 0;
    std::int32_t sp = 0;
    std::int32_t condition = 1;
    std::int32_t savedPc = 0;
    std::int32_t savedWaiting = 0;
    std::int32_t savedSp = 0;
    std::int32_t savedCondition = 1;
    std::int32_t savedLoopLevel = -1;
    // A call marks the next procedure header as entered through it.
    bool callPending = false;
    bool savedCallPending = false;
    // 0: one instruction per turn (the state after loading); 1: run on (yield).
    std::int32_t yieldMode = 0;
    // The time at which this thread's pause ends, 0 when none; an interrupt keeps the main
    // flow's.
    std::uint32_t pauseDeadline = 0;
    std::uint32_t savedPauseDeadline = 0;
    // Names of the scripts that called others, innermost last.
    std::vector<std::string> scriptStack;
    // The object a synchronous play waits for.
    QZScriptableObject* completionObject = nullptr;
    std::unique_ptr<QZGuard> completionGuard;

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
    void execFor(std::int32_t list, std::string& details);
    void execLoopIteration(std::int32_t list, std::string& details);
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

    std::int32_t statusBeforeSwitch = 0;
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
