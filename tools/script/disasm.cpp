/*
 * Turns a thread's instructions into a text listing, one line each. An operand is read in one of
 * two ways: for jumps it is the target index, and for most others it is the start of a list in the
 * thread's operand table, whose entries are looked up by index in the shared heap. Variable names
 * are therefore those the heap holds at the time of the call.
 */
#include <cstdio>

#include "rthread.h"
#include "rvar.h"
#include "scripttools.h"

namespace scripttools {

namespace {

const char* opName(std::int32_t op) {
    switch (op) {
    case kOpEnd:
        return "end";
    case kOpJumpIfFalse:
        return "jump-if-false";
    case kOpJump:
        return "jump";
    case kOpPlaceholder:
        return "placeholder";
    case kOpCheck:
        return "check";
    case kOpLoopIteration:
        return "loop-iteration";
    case kOpProcedure:
        return "procedure";
    case kOpReturn:
        return "return";
    case kOpAssign:
        return "assign";
    case kOpRuntimeCall:
        return "run-time-call";
    // Other opcodes take their name from the trace table; the fallback keeps a null from reaching
    // the %s below.
    default: {
        const char* n = YTraceName(op);
        return n ? n : "?";
    }
    }
}

} // namespace

std::string disassemble(const YThread& t) {
    std::string out;
    YHeap& heap = YHeap::instance();
    for (std::size_t i = 0; i < t.code.size(); ++i) {
        const YInstruction& in = t.code[i];
        char head[48];
        std::snprintf(head, sizeof head, "%4zu  %s", i, opName(in.op));
        out += head;
        if (in.op == kOpJump || in.op == kOpJumpIfFalse) {
            out += " -> " + std::to_string(in.operand);
        } else if (in.op != kOpEnd && in.op != kOpPlaceholder && in.op != kOpReturn) {
            // A negative operand starts at entry 0, and the table's end stops a list that has no
            // terminator.
            for (std::size_t k = static_cast<std::size_t>(std::max<int>(0, in.operand));
                 k < t.operands.size() && t.operands[k] != kListEnd; ++k) {
                const YVariable* v = heap.at(t.operands[k]);
                out += " [" + (v ? v->name : std::string("?")) + "]";
            }
        }
        out += "\n";
    }
    return out;
}

} // namespace scripttools
