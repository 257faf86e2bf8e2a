// The executor: one instruction per step, interrupts and the trace.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "qzalert.h"
#include "qzapp.h"
#include "qzdebugwin.h"
#include "qzlink.h"
#include "qzsys.h"
#include "rthread_internal.h"
#include "rvar.h"

namespace {

constexpr std::int32_t kSayLimit = 127;
// Bounds the chain of names that execCall() follows and sizes its array of visited variables.
constexpr std::int32_t kNameFollowLimit = 64;
// The ticks of a second of idle or schedule (a tick is a scheduler pass over 100 ms after the
// last), and the milliseconds of a second of pause.
constexpr double kTicksPerSecond = 9.0;
constexpr double kPauseMsPerSecond = 900.0;

// The operand indices of the list that starts at `list`, up to its kListEnd.
struct Operands {
    // Points into the thread's operand vector without owning it, so a list is good until that
    // vector changes. The index operator does not check its range; callers test n first.
    const std::int16_t* begin = nullptr;
    std::int32_t n = 0;
    std::int32_t operator[](std::int32_t i) const { return begin[i]; }
};

Operands listAt(const std::vector<std::int16_t>& ops, std::int32_t list) {
    Operands o;
    // An index outside the vector gives an empty list, which callers treat as missing operands.
    // The limit below keeps the scan inside the vector even if no kListEnd follows.
    if (list < 0 || list >= static_cast<std::int32_t>(ops.size()))
        return o;
    o.begin = ops.data() + list;
    std::int32_t limit = static_cast<std::int32_t>(ops.size()) - list;
    while (o.n < limit && o.begin[o.n] != kListEnd)
        ++o.n;
    return o;
}

bool startsWith(const std::string& s, char c) {
    return !s.empty() && s[0] == c;
}

std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0)
        return std::string();
    if (static_cast<std::size_t>(n) < sizeof buf)
        return std::string(buf, static_cast<std::size_t>(n));
    // vsnprintf returned the full length although it cut the text. For 600 characters the second
    // pass writes into 601 and the NUL is then taken off. The arguments are started afresh because
    // the first pass used them up.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    va_start(ap, format);
    std::vsnprintf(out.data(), out.size(), format, ap);
    va_end(ap);
    out.pop_back();
    return out;
}

// A check's condition: true with no operand (an eternal loop), else false when its text starts
// with '0'. The trace line is told when tracing (always for the eternal loop).
std::int32_t checkCondition(Operands o, bool tracing, std::string& d) {
    if (o.n == 0) {
        d = "eternal loop";
        return 1;
    }
    // The text decides and not the number it stands for: 0.5 is false just like 0, while -1 is
    // true.
    const std::int32_t c = yheap::firstChar(o[0]) == '0' ? 0 : 1;
    if (tracing)
        d = fmt("condition [%s] is %s", yheap::text(o[0]).c_str(), c ? "true" : "false");
    return c;
}

} // namespace

// "+N" with N the index of a procedure header of this code.
bool yCodeAddress(const std::vector<YInstruction>& code, const std::string& text, std::int32_t& n) {
    // At most five digits get through, so the value cannot exceed 99999 and the sum needs no
    // overflow test.
    if (text.size() < 2 || text.size() > 6 || text[0] != '+')
        return false;
    std::int32_t v = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    // A number alone is not enough: the opcode test keeps a text such as +3 from sending the flow
    // into the middle of a statement.
    if (v >= static_cast<std::int32_t>(code.size()) ||
        code[static_cast<std::size_t>(v)].op != kOpProcedure)
        return false;
    n = v;
    return true;
}

namespace {
std::string& debugFile() {
    // Built on first use and not destroyed, so a debug line can still be written while static
    // objects are being torn down at exit.
    static auto* path = new std::string("debug.txt");
    return *path;
}
} // namespace

void YThread::setDebugFile(const char* path) {
    debugFile() = path && *path ? path : "debug.txt";
}

void YThread::writeDebug(const char* text) {
    // Opened and closed for each line, so no text waits in the stream's buffer while the script
    // goes on. If the file cannot be opened, the line is lost and the script is not told.
    std::FILE* f = std::fopen(debugFile().c_str(), "a");
    if (!f)
        return;
    std::fprintf(f, "%s\n", text ? text : "");
    std::fclose(f);
}

bool YThread::push(std::int32_t index) {
    if (flow.sp >= kReturnStackSize) {
        report("Return stack overflow in " + scriptName);
        return false;
    }
    // The stack gets its full size at the first push. An index of -1 stands for the current pc,
    // and on overflow nothing is stored.
    if (returnStack.size() < static_cast<std::size_t>(kReturnStackSize))
        returnStack.resize(static_cast<std::size_t>(kReturnStackSize));
    returnStack[static_cast<std::size_t>(flow.sp++)] =
        static_cast<std::int16_t>(index == -1 ? flow.pc : index);
    return true;
}

std::int32_t YThread::pop() {
    if (flow.sp <= 0)
        return -1;
    return returnStack[static_cast<std::size_t>(--flow.sp)];
}

void YThread::enterInterrupt(std::int32_t handler) {
    inInterrupt = 1;
    // There is one saved flow, so interrupts do not nest: step() leaves a running handler before
    // it enters the next. The stack array itself needs no copy, since the handler pushes above the
    // saved depth and execReturn() does not pop below it.
    savedFlow = flow;
    // The handler goes on from the main flow's stack, condition and loops.
    flow.pc = handler;
    // The main flow may be waiting or paused, yet the handler has to run. leaveInterrupt() brings
    // the wait and its deadline back.
    flow.waiting = 0;
    flow.callPending = false;
    flow.pauseDeadline = 0;
    flow.interruptDepth = 0;
}

void YThread::leaveInterrupt() {
    // What the handler did to the pc, the stack depth, the condition and the loop level is
    // dropped. A change to the flow that must outlast the handler has to go into savedFlow too, as
    // execDrop() does.
    flow = savedFlow;
    inInterrupt = 0;
}

// Stops the thread for good after a fault at run time.
void YThread::halt(const std::string& why) {
    yAlert(why + " (" + scriptName + ")");
    flow.pc = std::max<std::int32_t>(0, static_cast<std::int32_t>(code.size()) - 1);
    if (inInterrupt)
        leaveInterrupt();
    // From here on step() answers kStatusBlocked before it looks at an event or at the pc.
    running = 0;
    status = kStatusBlocked;
}

void YThread::report(const std::string& text) {
    // While tracing, the text joins the details of the instruction under way and comes out with
    // its trace entry. It is the same string that the exec methods fill through d.
    if (tracing) {
        if (!traceDetails.empty())
            traceDetails += "\n";
        traceDetails += text;
    } else {
        yAlert(text);
    }
}

void YThread::trace(std::int32_t op, const std::string& details) {
    // YTraceName() has no name for this opcode, but execute() asks for a trace when the jump is
    // taken, and then it reads like a plain jump.
    const char* name = op == kOpJumpIfFalse ? "jumping" : YTraceName(op);
    if (!name)
        return;
    std::string message = std::string(name) + "\n" + details;
    if (inInterrupt)
        message += "\n\n[interrupt]";
    std::int32_t mask = yModule().traceMask;
    if (mask & kTraceToFile)
        writeDebug(message.c_str());
    if (mask & kTraceToWindow)
        QZDebugWindowPrint(message.c_str());
    if (mask & kTraceToBox) {
        // An answer other than OK switches tracing off, and the script goes on without it.
        if (QZAlert(message.c_str(), kQZAlertOKCancelStyle) != win::IDOK)
            tracing = 0;
    }
}

void YThread::step(eventRecord* record) {
    if (blockedForCompletion && completionObject.gone()) {
        // The object we waited for is gone.
        blockedForCompletion = 0;
        completionObject.reset();
    }
    // An event that comes in this state does not get its handler run, and nothing here keeps it
    // for later.
    if (!running || blockedForCompletion) {
        status = kStatusBlocked;
        return;
    }
    if (record) {
        if (!acceptEvents) {
            status = kStatusEventDone;
            return;
        }
        if (record->timer) {
            yheap::setText(YHeap::kReceiver, record->receiverName);
        } else {
            // A creation handler's receiver is the object being made.
            QZScriptableObject* r = record->receiver.get();
            if (!r && !record->forObject())
                r = yobj::currentObject();
            if (r)
                yheap::setTrinket(YHeap::kReceiver, r);
        }
        // The unfinished handler is given up so that savedFlow goes on holding the main flow.
        // Entering on top of it would save the handler's flow in its place, and the main flow
        // would be lost.
        if (inInterrupt) {
            yAlert("Nested interrupt on " +
                   (record->receiverName.empty() ? std::string("someone") : record->receiverName) +
                   "'s event");
            leaveInterrupt();
        }
        // The handler index points behind the procedure header. Entering at the header itself
        // would skip the whole body, because callPending is off in an interrupt.
        enterInterrupt(record->handler);
    }
    status = inHandlerRun ? kStatusRunOn : yieldMode;
    // The signed difference also works when the millisecond count wraps: with a deadline of
    // 0xFFFFFFF0 and the clock at 0x10 it is 32, so the pause is over. A deadline of 0 means no
    // pause.
    if (flow.pauseDeadline != 0 &&
        static_cast<std::int32_t>(QZSysMilliseconds() - flow.pauseDeadline) > 0) {
        flow.pauseDeadline = 0;
        flow.waiting = 0;
    }
    if (flow.waiting) {
        // Waiting ends the turn; nothing spins.
        status = kStatusBlocked;
        return;
    }
    if (flow.pc < 0 || flow.pc >= static_cast<std::int32_t>(code.size())) {
        status = kStatusBlocked;
        return;
    }
    // The pc moves on first, so during execute() it names the next instruction and the current one
    // is pc - 1. execCall(), execFor() and execReturn() count on this.
    YInstruction in = code[static_cast<std::size_t>(flow.pc++)];
    // An instruction of another kind arms the link again, so a thread that stays on one blocking
    // instruction notifies once and not at each step.
    if (in.op != lastBlockedOp)
        blockedLinkArmed = 1;
    QZGuard alive(*this);
    execute(in);
    if (!alive)
        return;
}

void YThread::execute(const YInstruction& in) {
    traceDetails.clear();
    std::string& d = traceDetails;
    // For the two jumps this number is a target in the code; the instructions with operands take
    // it as the start of their list.
    std::int32_t list = in.operand;
    bool traced = true;
    switch (in.op) {
    case kOpCall:
        execCall(list, d);
        break;
    case kOpProcedure:
        execProcedureHeader(list, d);
        break;
    case kOpFor:
        execFor(list, d);
        break;
    case kOpLoopIteration:
        execLoopIteration(list, d);
        break;
    case kOpJumpIfFalse:
        // If the condition holds, the flow just runs on into the body and there is nothing to
        // trace.
        if (flow.condition == 0)
            traced = execJump(in.operand, d);
        else
            traced = false;
        break;
    case kOpJump:
        traced = execJump(in.operand, d);
        break;
    case kOpCheck:
        flow.condition = checkCondition(listAt(operands, list), tracing != 0, d);
        break;
    case kOpPlaceholder:
        traced = false;
        break;
    case kOpSay:
        execSay(list, d);
        break;
    case kOpReturn:
        traced = execReturn(d);
        break;
    case kOpAssign:
        execAssign(list, d);
        break;
    case kOpDrop:
        execDrop(list, d);
        break;
    case kOpRuntimeCall:
        execRuntimeCall(list, d);
        break;
    case kOpWait:
        // The wait takes effect at the next step(), which sees the flag and ends the turn. A
        // handler can lift it with drop wait.
        flow.waiting = 1;
        notifyBlocked(in.op);
        break;
    case kOpIdle:
        execTimer(list, true, d);
        break;
    case kOpSchedule:
        execTimer(list, false, d);
        break;
    case kOpExit:
        running = 0;
        // Tells an exit from a switch to a named script, for which requestSwitch() clears this
        // flag and sets pendingName.
        switchExit = true;
        pendingName.clear();
        yModule().pendingSwitchThread = this;
        break;
    case kOpSuspend:
        acceptEvents = 0;
        d = "suspended";
        break;
    case kOpResume:
        acceptEvents = 1;
        d = "resumed";
        break;
    case kOpPause:
        execPause(list, d);
        break;
    case kOpDebug:
        execDebug(list, d);
        break;
    case kOpSet:
        execSet(list, d);
        break;
    case kOpGet:
        execGet(list, d);
        break;
    case kOpYield:
        execYield(list, d);
        break;
    case kOpPlay:
        execPlay(list, d);
        break;
    case kOpRelay: {
        Operands o = listAt(operands, list);
        if (o.n == 0) {
            yAlert("relay needs a script name");
            break;
        }
        // Unlike execCall(), this pushes no caller, so scriptStack gets no entry for coming back
        // to this script.
        requestSwitch(yheap::text(yheap::resolve(o[0])), false);
        break;
    }
    case kOpQuit:
        if (QZApp* app = QZApp::getApp())
            app->quit();
        yModule().quitting = true;
        running = 0;
        status = kStatusBlocked;
        break;
    default:
        // The end of the code, or an instruction without effect: stay on it and end the turn.
        --flow.pc;
        status = kStatusBlocked;
        notifyBlocked(in.op);
        traced = false;
        break;
    }
    if (tracing && traced)
        trace(in.op, d);
}

void YThread::notifyBlocked(std::int32_t op) {
    if (!blockedLink || !blockedLinkArmed)
        return;
    // Disarmed before the call, so a link that leads back here does not fire a second time.
    blockedLinkArmed = 0;
    lastBlockedOp = op;
    blockedLink->call();
}

void YThread::requestSwitch(const std::string& name, bool pushCaller) {
    // A refused name changes nothing, and the script goes on with its next instruction.
    if (yScriptNameRefused(name)) {
        yAlert("Script name refused: " + name);
        return;
    }
    if (pushCaller)
        scriptStack.push_back(scriptName);
    switchPushed = pushCaller;
    switchExit = false;
    pendingName = name;
    statusBeforeSwitch = yieldMode;
    status = kStatusSwitching;
    // No script is loaded in here; this leaves a request in the module. With running cleared,
    // step() executes nothing more of the old script in the meantime.
    running = 0;
    yModule().pendingSwitchThread = this;
}

void YThread::execCall(std::int32_t list, std::string& d) {
    Operands o = listAt(operands, list);
    if (o.n == 0)
        return;
    std::int32_t last = yheap::resolve(o[0]);
    std::string text = yheap::text(last);
    std::int32_t visited[kNameFollowLimit];
    std::int32_t seen = 0;
    visited[seen++] = last;
    // A procedure can be named through other variables: if go holds draw and draw holds +12, the
    // loop ends at draw with the text +12. The visited list stops a circle such as a naming b and
    // b naming a.
    while (seen < kNameFollowLimit) {
        std::int32_t next = yheap::indexOf(text);
        if (next < 0 || std::find(visited, visited + seen, next) != visited + seen)
            break;
        visited[seen++] = next;
        last = next;
        text = yheap::text(next);
    }
    std::int32_t target;
    if (yCodeAddress(code, text, target)) {
        // flow.pc is already behind the call, which is where execReturn() has to go on. The header
        // uses the same entry to find the call's operands.
        if (!push(flow.pc)) {
            halt("Return stack overflow");
            return;
        }
        flow.pc = target;
        // Without this mark the header would take the flow as arriving in sequence and skip the
        // body.
        flow.callPending = true;
        // Counts the calls made inside the handler, so that execReturn() can tell their returns
        // from the one that ends the interrupt.
        if (inInterrupt)
            ++flow.interruptDepth;
        if (tracing)
            d = fmt("procedure %s=%d", yheap::name(last).c_str(), target);
        return;
    }
    // A text that begins with + is meant as an address, so it is not tried as the name of a
    // script.
    if (!text.empty() && text[0] == '+') {
        yAlert("Procedure " + text + " not found");
        return;
    }
    d = fmt("script %s", text.c_str());
    requestSwitch(text, true);
}

void YThread::execProcedureHeader(std::int32_t list, std::string& d) {
    if (!flow.callPending) {
        // Reached in sequence: skip the procedure, nested ones included.
        std::int32_t depth = 1;
        // With this header at 5, a nested one at 8 and returns at 10 and 13, depth goes 1, 2, 1, 0
        // and the flow resumes at 14. If no return matches, it goes to the last instruction.
        std::int32_t n = static_cast<std::int32_t>(code.size());
        std::int32_t i = flow.pc;
        for (; i < n; ++i) {
            std::int32_t op = code[static_cast<std::size_t>(i)].op;
            if (op == kOpProcedure)
                ++depth;
            else if (op == kOpReturn && --depth == 0)
                break;
        }
        flow.pc = i < n ? i + 1 : n - 1;
        d = "skipped";
        return;
    }
    flow.callPending = false;
    d = "Args: ";
    if (flow.sp <= 0)
        return;
    // The top of the stack is the address behind the call: an entry of 21 means a call at 20. The
    // entry stays in place for execReturn().
    std::int32_t callAt = returnStack[static_cast<std::size_t>(flow.sp - 1)] - 1;
    if (callAt < 0 || callAt >= static_cast<std::int32_t>(code.size()) ||
        code[static_cast<std::size_t>(callAt)].op != kOpCall)
        return;
    Operands args = listAt(operands, code[static_cast<std::size_t>(callAt)].operand);
    Operands params = listAt(operands, list);
    // Both lists begin with the procedure, so the pairs start at 1. A parameter without an
    // argument keeps its old value. Parameters are ordinary variables, written one after another
    // and not saved, so a recursive call overwrites those of its caller.
    for (std::int32_t i = 1; i < args.n && i < params.n; ++i) {
        std::int32_t p = yheap::resolve(params[i]);
        std::string value = yheap::text(args[i]);
        yheap::setText(p, value);
        d += fmt("%s <- %s [%s] ", yheap::name(p).c_str(), yheap::name(args[i]).c_str(),
                 value.c_str());
    }
}

bool YThread::execReturn(std::string& d) {
    if (tracing)
        d = fmt("at pc = %d", flow.pc - 1);
    if (!inInterrupt || flow.interruptDepth > 0) {
        // In a handler the floor is the depth of the interrupted flow, so a stray return cannot
        // pop the main flow's entries.
        if (flow.sp <= (inInterrupt ? savedFlow.sp : 0)) {
            halt("return without a procedure call");
            return false;
        }
        flow.pc = pop();
        if (inInterrupt)
            --flow.interruptDepth;
        return true;
    }
    // Traced while inInterrupt is still set, so trace() adds its interrupt mark. The false
    // returned below keeps execute() from tracing the return twice.
    if (tracing)
        trace(kOpReturnFromInterrupt, d);
    leaveInterrupt();
    if (yModule().synchronousEvents)
        status = kStatusEventDone;
    return false;
}

void YThread::execFor(std::int32_t list, std::string& d) {
    Operands o = listAt(operands, list);
    if (o.n == 0)
        return;
    // One operand makes a while loop and none an eternal one. Neither gets a record, as
    // execLoopIteration() checks the condition afresh in each round.
    if (o.n == 1) {
        d = fmt("loop while [%s] is true", yheap::name(o[0]).c_str());
        return;
    }
    if (flow.loopLevel + 1 >= kMaxLoops) {
        halt("Counted loops nested too deeply");
        return;
    }
    ++flow.loopLevel;
    if (loops.size() < static_cast<std::size_t>(kMaxLoops))
        loops.resize(static_cast<std::size_t>(kMaxLoops));
    Loop& l = loops[static_cast<std::size_t>(flow.loopLevel)];
    std::int32_t from = yheap::getInt(o[1]);
    l.counter = from;
    // With a start but no target the loop counts down to 0, so for i 3 gives 3, 2, 1, 0. With a
    // target the step is 1 unless given.
    if (o.n < 3) {
        l.target = 0;
        l.step = -1;
    } else {
        l.target = yheap::getInt(o[2]);
        l.step = o.n >= 4 ? yheap::getInt(o[3]) : 1;
    }
    l.direction = from < l.target ? 1 : -1;
    // There is no round if the step is 0 or leads away from the target, as in 1 to 10 by -1. An
    // equal start and target give one round, whichever sign the step has.
    bool noRound = l.step == 0 || (from != l.target && (l.step > 0) != (l.direction > 0));
    // The loop's exit: the target that closeBlock gave the jump-if-false of this header.
    const std::int32_t exitJump = flow.pc - 1 + kForExitJumpAt;
    l.exitPc = exitJump < static_cast<std::int32_t>(code.size())
                   ? code[static_cast<std::size_t>(exitJump)].operand
                   : flow.pc;
    // A loop without a round keeps its record all the same, because the jump to exitPc takes
    // loopLevel down again.
    l.roundless = noRound;
    if (noRound)
        l.direction = 0;
    // One step back, since execLoopIteration() adds the step before each round. From 1 to 10 by 3
    // the counter starts at -2 and the rounds are 1, 4, 7 and 10. The clamp keeps a start near the
    // edge of the range from overflowing.
    l.counter = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{l.counter} - l.step, INT32_MIN, INT32_MAX));
    d = fmt("counter %s: from %d to %d by %d", yheap::name(o[0]).c_str(), from, l.target, l.step);
}

void YThread::execLoopIteration(std::int32_t list, std::string& d) {
    Operands o = listAt(operands, list);
    if (o.n < 2) {
        flow.condition = checkCondition(o, tracing != 0, d);
        return;
    }
    if (flow.loopLevel < 0) {
        flow.condition = 0;
        return;
    }
    Loop& l = loops[static_cast<std::size_t>(flow.loopLevel)];
    // Added in 64 bits, so a counter that would leave the 32-bit range ends the loop and does not
    // wrap.
    std::int64_t next = std::int64_t{l.counter} + l.step;
    if (next < INT32_MIN || next > INT32_MAX) {
        flow.condition = 0;
        return;
    }
    l.counter = static_cast<std::int32_t>(next);
    std::int32_t var = yheap::resolve(o[0]);
    // The variable is not written, so after a loop without a round it still has its value from
    // before.
    if (l.roundless) {
        flow.condition = 0;
    } else {
        // After the last round too: the variable ends one step past it.
        yheap::setInt(var, l.counter);
        // A direction of 0 means that the round before hit the target, so this one is over. From 1
        // to 10 by 3 the target gets its round and 13 ends the loop; by 4 the rounds are 1, 5 and
        // 9, and 13 fails the comparison below.
        if (l.direction == 0) {
            flow.condition = 0;
        } else if (l.counter == l.target) {
            flow.condition = 1;
            l.direction = 0;
        } else {
            flow.condition = l.direction > 0 ? (l.counter < l.target) : (l.counter > l.target);
        }
    }
    if (tracing)
        d = fmt("counter %s=%d target=%d", yheap::name(var).c_str(), l.counter, l.target);
}

bool YThread::execJump(std::int32_t target, std::string& d) {
    if (target < 0 || target >= static_cast<std::int32_t>(code.size())) {
        halt("Jump out of the code");
        return false;
    }
    // The regular end and a break both jump to exitPc, and here the counted loop gives its level
    // back. A continue goes to the iteration instruction and so keeps the level.
    if (flow.loopLevel >= 0 && target == loops[static_cast<std::size_t>(flow.loopLevel)].exitPc) {
        if (tracing)
            d = fmt("leaving a loop nested %d jumping ", flow.loopLevel);
        --flow.loopLevel;
    }
    flow.pc = target;
    if (!tracing)
        return true;
    const YInstruction& to = code[static_cast<std::size_t>(target)];
    const char* name = YTraceName(to.op);
    // The jump back to the head of a loop comes in each round and is left out of the trace, as is
    // a jump that lands on another jump.
    if (to.op == kOpJump || to.op == kOpLoopIteration || !name)
        return false;
    d += fmt("to %s ", name);
    Operands o = listAt(operands, to.operand);
    if (to.op == kOpAssign && o.n >= 2) {
        d += fmt("%s=%s", yheap::name(o[0]).c_str(), yheap::name(o[1]).c_str());
    } else {
        for (std::int32_t i = 0; i < o.n; ++i)
            d += yheap::name(o[i]) + " ";
    }
    return true;
}

void YThread::execSay(std::int32_t list, std::string& d) {
    Operands o = listAt(operands, list);
    std::string line;
    for (std::int32_t i = 0; i < o.n; ++i) {
        std::string t = yheap::text(o[i]);
        if (tracing)
            d += fmt("%s: %s  ", yheap::name(o[i]).c_str(), t.c_str());
        if (static_cast<std::int32_t>(line.size() + t.size() + 1) > kSayLimit)
            continue;
        line += t;
        line += ' ';
    }
    if (!line.empty())
        line.pop_back();
    writeDebug(line.c_str());
}

void YThread::execAssign(std::int32_t list, std::string& d) {
    Operands o = listAt(operands, list);
    if (o.n == 0)
        return;
    std::int32_t target = yheap::resolve(o[0]);
    std::string before = tracing ? yheap::text(target) : std::string();
    // The handlers go first, while the variable still leads to the object.
    if (QZScriptableObject* held = yheap::trinket(target))
        removeHandlers(held, nullptr);
    if (o.n < 2) {
        std::string n = yheap::name(target);
        yAlert(n + "=\nis equivalent to\ndrop " + n);
        yheap::empty(target, true);
    } else {
        std::int32_t source = o[1];
        std::string sourceName;
        if (yheap::isPlainEmpty(source))
            sourceName = yheap::name(source);
        // The word is taken as a class name while the variable of that name is plain and empty;
        // once it has a value, the value is assigned. If Button is a class, b=Button 5 7 creates
        // one with the arguments 5 and 7.
        if (!sourceName.empty() && yobj::isClass(sourceName)) {
            yobj::clearArgs();
            for (std::int32_t i = 2; i < o.n; ++i)
                yobj::pushArg(yheap::text(o[i]));
            if (o.n == 2)
                yAlert("Constructor " + sourceName + " has no parameters");
            QZGuard alive(*this);
            QZScriptableObject* made = yobj::create(sourceName);
            if (!alive)
                return;
            // A failed creation stores 0, which a later if on the variable reads as false.
            if (made)
                yheap::setTrinket(target, made);
            else
                yheap::setInt(target, 0);
        } else {
            std::int32_t src = yheap::resolve(source);
            if (yheap::trinket(src)) {
                yheap::copyValue(target, src);
            } else if (src != target) {
                if (yheap::isPlainEmpty(src))
                    yAlert("Variable " + yheap::name(src) + " is empty");
                yheap::setText(target, yheap::text(src));
            }
        }
    }
    if (tracing) {
        std::string now = yheap::text(target);
        if (target != o[0])
            d = fmt("%s=%s: %s(%s) was [%s] now [%s]", yheap::name(o[0]).c_str(),
                    o.n > 1 ? yheap::name(o[1]).c_str() : "", yheap::name(o[0]).c_str(),
                    yheap::name(target).c_str(), before.c_str(), now.c_str());
        else
            d = fmt("%s=%s: %s was [%s] now [%s]", yheap::name(target).c_str(),
                    o.n > 1 ? yheap::name(o[1]).c_str() : "", yheap::name(target).c_str(),
                    before.c_str(), now.c_str());
    }
}

void YThread::execDrop(std::int32_t list, std::string& d) {
    Operands o = listAt(operands, list);
    for (std::int32_t i = 0; i < o.n; ++i) {
        std::string word = yheap::name(o[i]);
        std::string next = i + 1 < o.n ? yheap::name(o[i + 1]) : std::string();
        // The written word is looked at before any value, so a variable called wait or stack
        // cannot be dropped by that name. takesNext marks the words that use up the operand behind
        // them.
        bool takesNext = false;
        if (word == "schedule") {
            // Timer handlers are stored as the header's index plus 1, which leaves 0 free to mean
            // none.
            scheduleHandler = 0;
        } else if (word == "idle") {
            idleHandler = 0;
        } else if (word == "stack") {
            // Both flows are changed, because leaveInterrupt() would bring the old value back. For
            // wait, below, this is what lets a handler release a main flow that cannot run its own
            // next line.
            flow.sp = 0;
            savedFlow.sp = 0;
        } else if (word == "wait") {
            flow.waiting = 0;
            savedFlow.waiting = 0;
        } else if (word == "[") {
            takesNext = true;
            if (i + 1 < o.n)
                yheap::dropElements(yheap::resolve(o[i + 1]));
        } else if (word == "trinkets") {
            yheap::dropTrinkets();
        } else if (word == "var") {
            takesNext = true;
            if (i + 1 < o.n) {
                // The operand's text is the name of the variable to empty, and a name that does
                // not exist is passed over.
                std::int32_t v = yheap::indexOf(yheap::text(o[i + 1]));
                if (v >= 0)
                    yheap::empty(v, true);
            }
        } else if (word == "script") {
            takesNext = true;
            if (i + 1 < o.n && yheap::text(o[i + 1]) == "stack")
                scriptStack.clear();
        } else {
            std::int32_t v = yheap::resolve(o[i]);
            if (tracing)
                d += fmt("%s was [%s]  ", yheap::name(v).c_str(), yheap::text(v).c_str());
            if (QZScriptableObject* t = yheap::trinket(v)) {
                removeHandlers(t, nullptr);
                yheap::releaseTrinket(t);
            } else {
                yheap::empty(v, true);
            }
            continue;
        }
        if (tracing)
            d += "\n" + word + (takesNext && !next.empty() ? " " + next : std::string());
        if (takesNext)
            ++i;
    }
}

void YThread::execRuntimeCall(std::int32_t list, std::string& d) {
    Operands o = listAt(operands, list);
    if (o.n == 0)
        return;
    std::string name = yheap::text(o[0]);
    YKeyword* k = findKeyword(name.c_str());
    if (!k) {
        yAlert("Keyword \"" + name + "\" is undefined");
        return;
    }
    yobj::clearArgs();
    d = name + " ";
    for (std::int32_t i = 1; i < o.n; ++i) {
        std::string t = yheap::text(o[i]);
        yobj::pushArg(t);
        d += t + " ";
    }
    yobj::rewindArgs();
    if (k->link)
        k->link->call();
}

void YThread::execTimer(std::int32_t list, bool idle, std::string& d) {
    Operands o = listAt(operands, list);
    if (o.n < 1)
        return;
    double seconds = yheap::getDouble(o[0]);
    // A time of 0, an infinity or a NaN leaves the timer as it was; drop is the statement that
    // turns one off.
    if (seconds == 0 || !std::isfinite(seconds))
        return;
    std::int32_t header;
    std::string procedure = o.n >= 2 ? yheap::text(yheap::resolve(o[1])) : std::string();
    if (!yCodeAddress(code, procedure, header)) {
        yAlert(std::string(idle ? "idle" : "schedule") + ": " +
               (o.n >= 2 ? yheap::name(o[1]) : std::string()) + " is not a procedure");
        return;
    }
    // 10 seconds make 90 ticks and 2.5 make 22, as the cast cuts the fraction. Clamping first
    // keeps the cast within 32 bits.
    double ticks = std::clamp(seconds * kTicksPerSecond, -2e9, 2e9);
    std::int32_t limit = static_cast<std::int32_t>(ticks);
    if (idle) {
        // Points behind the header, since step() enters a handler without a pending call. Setting
        // a timer again replaces the one before and starts its count over.
        idleHandler = header + 1;
        idleLimit = limit;
        idleTicks = 0;
        d = fmt("%s (pc=%ld) on %s [%.1lf] idle seconds", yheap::name(o[1]).c_str(),
                static_cast<long>(header + 1), scriptName.c_str(), seconds);
    } else {
        scheduleHandler = header + 1;
        scheduleLimit = limit;
        scheduleTicks = 0;
        d = fmt("%s (pc=%ld) in %s [%.1lf] seconds", yheap::name(o[1]).c_str(),
                static_cast<long>(header + 1), scriptName.c_str(), seconds);
    }
}

void YThread::execPause(std::int32_t list, std::string& d) {
    Operands o = listAt(operands, list);
    double seconds = o.n > 0 ? yheap::getDouble(o[0]) : 0.0;
    d = fmt("%.1lf seconds", seconds);
    if (seconds == 0 || !std::isfinite(seconds))
        return;
    // 2 seconds become 1800 milliseconds, and a negative time becomes 0. The upper bound is below
    // half the 32-bit range, which the signed comparison in step() needs.
    double ms = std::clamp(seconds * kPauseMsPerSecond, 0.0, 2e9);
    std::uint32_t deadline = QZSysMilliseconds() + static_cast<std::uint32_t>(ms);
    // 0 would read as no pause, so a deadline that falls on it moves by a millisecond.
    flow.pauseDeadline = deadline ? deadline : 1;
    flow.waiting = 1;
    notifyBlocked(kOpPause);
}

void YThread::execDebug(std::int32_t list, std::string& d) {
    Operands o = listAt(operands, list);
    std::string t = o.n > 0 ? yheap::text(o[0]) : std::string();
    // A beginning of the word is enough, and on is tried first: no operand, o and on switch
    // tracing on, while of and off switch it off.
    if (std::string("on").compare(0, t.size(), t) == 0 && t.size() <= 2) {
        tracing = 1;
    } else if (std::string("off").compare(0, t.size(), t) == 0 && t.size() <= 3) {
        tracing = 0;
    } else {
        // The letters replace the former choice of outputs: fw gives file and window, and a text
        // with none of the three gives no output. Whether tracing is on does not change.
        yModule().traceMask = (t.find('m') != std::string::npos ? kTraceToBox : 0) |
                              (t.find('f') != std::string::npos ? kTraceToFile : 0) |
                              (t.find('w') != std::string::npos ? kTraceToWindow : 0);
    }
    d = fmt("%s\n\n%s", t.c_str(), scriptName.c_str());
}

void YThread::execSet(std::int32_t list, std::string& d) {
    Operands o = listAt(operands, list);
    if (o.n < 2) {
        report("set needs an object and a name");
        return;
    }
    std::int32_t objectVar = yheap::resolve(o[0]);
    QZScriptableObject* object = yheap::trinket(objectVar);
    std::string objectName = yheap::name(objectVar);
    // An object held by the variable comes before a class of the same name. A class can take a
    // creation handler but no property.
    bool isClass = !object && yobj::isClass(objectName);
    if (!object && !isClass) {
        report(objectName + " is not a trinket,\nso \"set\" won't work here");
        d = fmt("%s is not a trinket", objectName.c_str());
        return;
    }
    std::string n = yheap::text(o[1]);
    if (o.n == 2) {
        if (isClass) {
            removeClassHandler(objectName);
        } else {
            removeHandlers(object, n.c_str());
            yobj::connect(object, n, nullptr, nullptr);
        }
        d = fmt("remove the \"%s\" handler for %s", n.c_str(), objectName.c_str());
        return;
    }
    yobj::clearArgs();
    // Operands between the name and the value go along as arguments: in set b size 1 5 the
    // argument is 1 and the value 5.
    for (std::int32_t i = 2; i + 1 < o.n; ++i)
        yobj::pushArg(yheap::text(o[i]));
    std::int32_t valueVar = yheap::resolve(o[o.n - 1]);
    std::string value = yheap::text(valueVar);
    std::int32_t header;
    // The value decides what the line means. If draw holds +12 and a procedure header stands
    // there, set b click draw makes instruction 13 the handler; a text that is no such address is
    // written as a property.
    if (yCodeAddress(code, value, header)) {
        if (isClass) {
            removeClassHandler(objectName);
            auto* rec = new eventRecord(this, header + 1, nullptr, objectName.c_str(), n.c_str());
            rec->className = objectName;
            QZLinkToObj<YThread> handler(this, &YThread::runSynchronously, rec);
            yobj::setCreationHandler(objectName, &handler);
        } else {
            removeHandlers(object, n.c_str());
            auto* rec = new eventRecord(this, header + 1, object, objectName.c_str(), n.c_str());
            QZLinkToObj<YThread> handler(this, &YThread::runSynchronously, rec);
            QZLinkToObj<eventRecord> cloneLink(rec, &eventRecord::copyForDuplicate);
            QZGuard alive(*this);
            bool ok = yobj::connect(object, n, &handler, &cloneLink);
            if (!alive)
                return;
            // A record that was not connected is still this method's to delete. After success it
            // is marked as connected and left alone.
            if (!ok) {
                delete rec;
                report("Event " + n + " not found");
                d = fmt("\"%s\" for %s not found", n.c_str(), objectName.c_str());
                return;
            }
            rec->connected = true;
        }
        d = fmt("\"%s\" for %s will trigger procedure [%s]", n.c_str(), objectName.c_str(),
                yheap::name(valueVar).c_str());
        return;
    }
    if (isClass) {
        d = fmt("%s: \"%s\" is not a property", objectName.c_str(), n.c_str());
        return;
    }
    QZGuard alive(*this);
    bool ok = yobj::setProperty(object, n, value);
    if (!alive)
        return;
    if (!ok) {
        if (yobj::errorCode() == 1) {
            report("Property " + n + " not found");
            d = fmt("%s: \"%s\" is not a property", objectName.c_str(), n.c_str());
        } else {
            report("Procedure " + value + " not found");
            d = fmt("Procedure %s not found", value.c_str());
        }
        return;
    }
    if (!tracing)
        return;
    std::int32_t written = o[o.n - 1];
    if (yheap::kind(written) == YVariable::kLiteral)
        d = fmt("%s: property \"%s\" <- [%s]", objectName.c_str(), n.c_str(), value.c_str());
    else if (written != valueVar)
        d = fmt("%s: property \"%s\" <- %s(%s)=[%s]", objectName.c_str(), n.c_str(),
                yheap::name(written).c_str(), yheap::name(valueVar).c_str(), value.c_str());
    else
        d = fmt("%s: property \"%s\" <- %s=[%s]", objectName.c_str(), n.c_str(),
                yheap::name(valueVar).c_str(), value.c_str());
}

void YThread::execGet(std::int32_t list, std::string& d) {
    Operands o = listAt(operands, list);
    if (o.n < 3) {
        report("get needs an object, a name and a variable");
        return;
    }
    std::string n = yheap::text(o[1]);
    yobj::clearArgs();
    for (std::int32_t i = 2; i + 1 < o.n; ++i)
        yobj::pushArg(yheap::text(o[i]));
    std::int32_t target = yheap::resolve(o[o.n - 1]);
    std::int32_t objectVar = yheap::resolve(o[0]);
    std::string objectName = yheap::name(objectVar);
    std::string value;
    bool have = false;
    if (n == "name") {
        // The receiver's variable would just give its own name, so the name of its object is
        // looked up, and an object without one counts as not found. For other variables the
        // variable's name is the answer, and it need not hold an object.
        if (o[0] == YHeap::kReceiver) {
            QZScriptableObject* r = yheap::trinket(YHeap::kReceiver);
            const char* known = r ? trinketName(r) : nullptr;
            if (known) {
                value = known;
                have = true;
            }
        } else {
            value = objectName;
            have = true;
        }
    } else {
        QZScriptableObject* object = yheap::trinket(objectVar);
        if (!object) {
            report(objectName + " is not a trinket,\nso \"get\" won't work here");
            d = fmt("%s is not a trinket", objectName.c_str());
            return;
        }
        QZGuard alive(*this);
        have = yobj::getProperty(object, n, value);
        if (!alive)
            return;
    }
    if (!have) {
        report("Property " + n + " not found");
        d = fmt("Property \"%s\" of %s not found", n.c_str(), objectName.c_str());
        return;
    }
    std::string before = tracing ? yheap::text(target) : std::string();
    yheap::setText(target, value);
    d = fmt("Property \"%s\" of %s: %s was [%s] now [%s]", n.c_str(), objectName.c_str(),
            yheap::name(target).c_str(), before.c_str(), value.c_str());
}

void YThread::execYield(std::int32_t list, std::string& d) {
    Operands o = listAt(operands, list);
    std::string t = o.n > 0 ? yheap::text(o[0]) : std::string();
    // The length alone is looked at: on gives kStatusStep, while off or no operand gives
    // kStatusRunOn. step() starts from yieldMode again unless a handler run overrides it.
    yieldMode = t.size() == 2 ? kStatusStep : kStatusRunOn;
    status = yieldMode;
    d = t;
    if (yieldedLink)
        yieldedLink->call();
}

void YThread::execPlay(std::int32_t list, std::string& d) {
    Operands o = listAt(operands, list);
    if (o.n == 0)
        return;
    std::int32_t objectVar = yheap::resolve(o[0]);
    QZScriptableObject* object = yheap::trinket(objectVar);
    std::string objectName = yheap::name(objectVar);
    if (!object) {
        report(objectName + " is not a trinket");
        d = fmt("%s is not a trinket", objectName.c_str());
        return;
    }
    yobj::clearArgs();
    std::string method = o.n >= 2 ? yheap::text(o[1]) : std::string();
    bool sync = false;
    // A } in place of the method plays the default one and waits for it. Further down, a } among
    // the arguments ends them, and operands behind it are not read.
    if (startsWith(method, '}')) {
        sync = true;
        method.clear();
    } else {
        for (std::int32_t i = 2; i < o.n; ++i) {
            std::string t = yheap::text(o[i]);
            if (startsWith(t, '}')) {
                sync = true;
                break;
            }
            yobj::pushArg(t);
        }
    }
    const QZWeak<QZScriptableObject> objectAlive = yobj::weak(object);
    if (sync) {
        // The block is set before the method is called, because a completion that arrives during
        // the call has to find it there to clear it. completionObject lets step() lift the block
        // if the object goes away first.
        blockedForCompletion = 1;
        completionObject = objectAlive;
        QZLinkToObj<YThread> done(this, &YThread::completionArrived);
        yobj::setCompletionLink(object, &done);
    }
    d = method.empty() ? fmt("default method for [%s]", objectName.c_str())
                       : fmt("method \"%s\" for [%s]", method.c_str(), objectName.c_str());
    QZGuard alive(*this);
    bool ok = yobj::invokeMethod(object, method.empty() ? "default" : method);
    if (!alive)
        return;
    if (!ok) {
        // The object may be gone after the call, so the weak reference is asked before its link is
        // taken off.
        if (objectAlive && sync)
            yobj::setCompletionLink(object, nullptr);
        if (sync) {
            blockedForCompletion = 0;
            completionObject.reset();
        }
        if (!method.empty())
            report("Method " + method + " not found");
        d += " not found";
        return;
    }
    if (sync)
        d += "\nsynchronously";
}

void YThread::completionArrived() {
    // The pc moved on before the play was executed, so the next step() continues with the
    // instruction behind it.
    blockedForCompletion = 0;
    completionObject.reset();
}
