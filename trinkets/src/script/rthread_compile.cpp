// The statement compiler: lexer, statements, blocks, includes and jump fix-ups.
#include <algorithm>
#include <cstring>

#include "rthread_internal.h"
#include "rvar.h"
#include "win/crt.h"

// The third column must equal the keyword's length, because statement() compares exactly that many
// characters. The row without a keyword ends the loops over the table, so it has to stay last.
const YKeywordRow kYKeywordTable[] = {
    {"if", kOpIf, 2},
    {"else", kOpElse, 4},
    {"call", kOpCall, 4},
    {"for", kOpForKeyword, 3},
    {"procedure", kOpProcedureKeyword, 9},
    {"break", kOpBreak, 5},
    {"continue", kOpContinue, 8},
    {"yield", kOpYield, 5},
    {"play", kOpPlay, 4},
    {"set", kOpSet, 3},
    {"get", kOpGet, 3},
    {"suspend", kOpSuspend, 7},
    {"resume", kOpResume, 6},
    {"drop", kOpDrop, 4},
    {"schedule", kOpSchedule, 8},
    {"idle", kOpIdle, 4},
    {"wait", kOpWait, 4},
    {"pause", kOpPause, 5},
    {"relay", kOpRelay, 5},
    {"say", kOpSay, 3},
    {"exit", kOpExit, 4},
    {"debug", kOpDebug, 5},
    {"quit", kOpQuit, 4},
    {nullptr, 0, 0},
};

// The switch covers opcodes that have no spelling in the keyword table, and a few that do; the
// rest are looked up by opcode. A null result makes trace() print nothing and makes execJump()
// leave a jump to such an instruction untraced.
const char* YTraceName(std::int32_t op) {
    switch (op) {
    case kOpIf:
        return "if";
    case kOpElse:
        return "else";
    case kOpCall:
        return "call";
    case kOpJump:
        return "jumping";
    case kOpReturn:
        return "return from procedure";
    case kOpCheck:
        return "check condition";
    case kOpAssign:
        return "assignment";
    case kOpProcedure:
        return "procedure header";
    case kOpFor:
        return "for";
    case kOpRuntimeCall:
        return "run-time call";
    case kOpLoopIteration:
        return "loop iteration";
    case kOpReturnFromInterrupt:
        return "return from interrupt";
    case kOpJumpIfFalse:
    case kOpPlaceholder:
    case kOpEnd:
        return nullptr;
    default:
        break;
    }
    for (const YKeywordRow* row = kYKeywordTable; row->keyword; ++row)
        if (row->opcode == op)
            return row->keyword;
    return nullptr;
}

namespace {

constexpr char kCR = 13;

bool isBlank(unsigned char c, bool crBlank) {
    if (c == 0)
        return false;
    if (c == kCR)
        return crBlank;
    return c <= 32 || c >= 127;
}

} // namespace

class YCompiler {
public:
    YCompiler(YThread& thread, std::string fileName, std::string text) : t(thread) {
        frames.push_back({std::move(fileName), std::move(text), 0, 0});
    }

    bool run();

private:
    // kOk is a finished statement but also an empty body. kEnd is the end of the first file, and
    // kClose is a ] that ends the block being read. With kError the error field is already set, so
    // callers just hand it up.
    enum Result { kOk, kEnd, kClose, kError };
    static constexpr std::int32_t kNextList = 0;
    enum Context { kInFor, kInProcedure };

    struct Frame {
        std::string file;
        std::string text; // ends with CR and NUL
        std::size_t pos;
        // blockDepth at the moment the file was opened. Brackets have to balance within one file:
        // at this depth a ] is unmatched and the end of the text is legal, while above it the end
        // means an open [.
        std::int32_t baseDepth;
    };

    // The reference goes stale when include() pushes a frame or statement() pops one, so fetch it
    // again after either.
    Frame& cur() { return frames.back(); }
    char at(std::size_t p) { return cur().text[p]; }
    std::size_t& pos() { return cur().pos; }

    bool skipBlanks(std::size_t& p, bool crBlank);
    std::int32_t scanWord(std::size_t& p, bool eqBelongs);
    std::size_t nextToken(bool crBlank);
    Result statement(bool body);
    Result keywordStatement(const YKeywordRow& row, std::size_t start);
    Result include(std::size_t start);
    Result elementList(std::int32_t target);
    bool operandList();
    bool nextOperand();
    std::int32_t operand(std::size_t start);
    // Appends {op, operand}; kNextList stands for the list that the next operand entry starts.
    bool emit(std::int32_t op, std::int32_t operand);
    bool appendOperand(std::int32_t index);
    // Writes what the end of a statement's body decides, by the opcode at its first
    // instruction B (the compiled shapes in rthread.h); E is where the next statement will go.
    //   procedure: appends return.
    //   for: appends jump -> B + kForIterationAt; every jump between B and it still at
    //     kContinueTarget goes to B + kForIterationAt and every one at kBreakTarget to E (an
    //     inner for has fixed up its own first); the jump-if-false at B + kForExitJumpAt gets E,
    //     the exit that execFor reads into the loop record.
    //   check (an if): appends placeholder; the jump-if-false at B + kIfJumpAt gets E.
    //   else: its own instruction at B becomes a placeholder and the if's placeholder at B-1 a
    //     jump -> E.
    void closeBlock(std::int32_t begin);
    Result fail(const std::string& message);
    // An operand error not yet reported gets its box.
    Result operandFailure() {
        return error > 0 ? fail("bad operand (error " + std::to_string(error) + ")") : kError;
    }
    std::int32_t lineAt(std::size_t p);
    bool breakAllowed() const;

    YThread& t;
    std::vector<Frame> frames;
    std::size_t tokenStart = 0;
    std::int32_t blockDepth = 0;
    std::vector<std::size_t> openBrackets; // where each open [ stands in its file
    std::int32_t nesting = 0;
    std::vector<Context> contexts;
    std::vector<std::int32_t> blockStack;
    std::int32_t procedureHeader = -1; // pending name of this header
    std::int32_t serial = 0;           // statements compiled so far
    std::int32_t ifClosedAt = -1;      // serial of the last if whose body closed
    // 0 while all is well, -1 once fail() has shown a fault that had no code, positive for a code
    // such as 6, an unclosed quote. It is not set back to 0, so one fault ends the compile.
    std::int32_t error = 0;
};

bool YCompiler::skipBlanks(std::size_t& p, bool crBlank) {
    while (isBlank(static_cast<unsigned char>(at(p)), crBlank))
        ++p;
    unsigned char c = static_cast<unsigned char>(at(p));
    return c > 32 && c < 127;
}

// Counts the characters of the word at p, quotes and quoted blanks included, and leaves p behind a
// space or = that ended it, but on a control character. For "a b" c the length is 5 and p moves by
// 6, to the c. For x=5 with eqBelongs off the length is 1 and p stands on the 5.
std::int32_t YCompiler::scanWord(std::size_t& p, bool eqBelongs) {
    std::int32_t length = 0;
    bool dq = false, sq = false;
    for (;;) {
        unsigned char c = static_cast<unsigned char>(at(p));
        if (c < 32) {
            if (dq || sq) {
                // One alert per mistake: the word is scanned again on the way out.
                if (error != 6) {
                    const std::string& text = cur().text;
                    std::size_t end = std::min(text.size(), tokenStart + 24);
                    end = std::min(end, text.find('\0', tokenStart));
                    yAlert("Unquote " + text.substr(tokenStart, end - tokenStart) + "...");
                }
                error = 6;
                return 0;
            }
            return length;
        }
        ++p;
        if (c == '"' && !sq) {
            dq = !dq;
        } else if (c == '\'' && !dq) {
            sq = !sq;
        } else if (!dq && !sq && (c == 32 || c >= 127 || (c == '=' && !eqBelongs))) {
            return length;
        }
        ++length;
    }
}

// Returns where the token starts, and leaves tokenStart in front of the blanks before it and pos()
// behind it. nextOperand() relies on this, as it scans the word again from tokenStart. At the NUL
// pos() stays put, so the end can be read repeatedly.
std::size_t YCompiler::nextToken(bool crBlank) {
    tokenStart = pos();
    skipBlanks(pos(), crBlank);
    std::size_t start = pos();
    char c = at(start);
    if (c == ';') {
        tokenStart = start;
        while (at(pos()) != kCR && at(pos()) != 0)
            ++pos();
        if (at(pos()) == kCR)
            ++pos();
        return start;
    }
    if (c == 0)
        return start;
    if (c == kCR || c == '[' || c == ']') {
        ++pos();
        return start;
    }
    scanWord(pos(), true);
    return start;
}

std::int32_t YCompiler::lineAt(std::size_t p) {
    const std::string& s = cur().text;
    return 1 + static_cast<std::int32_t>(std::count(
                   s.begin(), s.begin() + static_cast<std::ptrdiff_t>(std::min(p, s.size())), kCR));
}

YCompiler::Result YCompiler::fail(const std::string& message) {
    if (!error)
        error = -1;
    const std::string& s = cur().text;
    std::size_t end = s.size() >= 2 ? s.size() - 2 : 0; // without the added CR and NUL
    std::size_t from = tokenStart > 15 ? tokenStart - 15 : 0;
    std::size_t to = std::min(end, tokenStart + 50);
    std::string window = from < to ? s.substr(from, to - from) : std::string();
    YCompileReport& r = yModule().report;
    r.file = cur().file;
    r.line = lineAt(tokenStart);
    r.message = message + "\n" + r.file + ", line " + std::to_string(r.line) + ":  " + window;
    yAlert(r.message);
    return kError;
}

bool YCompiler::emit(std::int32_t op, std::int32_t operand) {
    if (static_cast<std::int32_t>(t.code.size()) >= kMaxInstructions) {
        fail("script too large: more than " + std::to_string(kMaxInstructions) + " instructions");
        return false;
    }
    // The literal 0 that keywordStatement() passes for plain keywords equals kNextList, so it too
    // becomes the index of the list about to be written.
    if (operand == kNextList)
        operand = static_cast<std::int32_t>(t.operands.size());
    // List starts and jump targets are narrowed to 16 bits, so kMaxInstructions and
    // kMaxOperandEntries must stay within that range.
    t.code.push_back({op, static_cast<std::int16_t>(operand)});
    return true;
}

bool YCompiler::appendOperand(std::int32_t index) {
    if (static_cast<std::int32_t>(t.operands.size()) >= kMaxOperandEntries) {
        fail("script too large: more than " + std::to_string(kMaxOperandEntries) + " operands");
        return false;
    }
    if (index > kMaxHeapIndex) {
        fail("script too large: more than " + std::to_string(kMaxHeapIndex) + " variables");
        return false;
    }
    t.operands.push_back(static_cast<std::int16_t>(index));
    return true;
}

std::int32_t YCompiler::operand(std::size_t start) {
    std::size_t p = start;
    std::int32_t length = scanWord(p, true);
    pos() = p;
    if (error)
        return -1;
    std::int32_t code = 0;
    std::int32_t index = yheap::compileOperand(cur().text.data() + start, length, code);
    if (index < 0) {
        error = code ? code : 2;
        return -1;
    }
    if (!appendOperand(index))
        return -1;
    return index;
}

bool YCompiler::nextOperand() {
    std::size_t p = tokenStart;
    if (!skipBlanks(p, false)) {
        pos() = tokenStart;
        return true;
    }
    std::int32_t index = operand(p);
    if (index < 0)
        return false;
    // The first operand of a procedure header is its name. The mark is cleared at once, so the
    // parameters that follow keep their values.
    if (procedureHeader >= 0) {
        std::int32_t header = procedureHeader;
        procedureHeader = -1;
        if (yheap::kind(index) != YVariable::kPlain) {
            fail("procedure needs a plain variable name");
            return false;
        }
        // For a header at instruction 12 the variable's text becomes "+12". yCodeAddress() turns
        // that back into 12 when the script calls the procedure or names it as a handler.
        yheap::setText(index, "+" + std::to_string(header));
    }
    return true;
}

bool YCompiler::operandList() {
    for (;;) {
        std::size_t tk = nextToken(false);
        char c = at(tk);
        if (c == kCR || c == ';')
            break;
        if (c == 0)
            break;
        // The list ends at a CR, a comment or the end of the text, and at nothing else. A ] behind
        // an operand on the same line is taken as one more operand, so a block's ] cannot share a
        // line with the statement before it.
        if (!nextOperand())
            return false;
        if (error)
            return false;
    }
    return appendOperand(kListEnd);
}

void YCompiler::closeBlock(std::int32_t b) {
    std::vector<YInstruction>& code = t.code;
    // Looks the instruction up anew on each use, because emit() can move the vector's storage.
    auto at = [&code](std::int32_t i) -> YInstruction& {
        return code[static_cast<std::size_t>(i)];
    };
    switch (at(b).op) {
    case kOpProcedure:
        emit(kOpReturn, kNextList);
        break;
    case kOpFor: {
        // With B = 10 and a body of three instructions, the for is at 10, the iteration at 11, the
        // exit jump at 12 and the body at 13 to 15. The closing jump goes in at 16 with target 11,
        // after is 17, and both a break and the exit jump lead to 17.
        const std::int32_t iteration = b + kForIterationAt;
        if (!emit(kOpJump, iteration))
            return;
        const std::int32_t after = static_cast<std::int32_t>(code.size());
        // Stops short of the closing jump, which has its real target already. kContinueTarget and
        // kBreakTarget must not be valid instruction indices, or a finished jump of an inner
        // statement would be redirected here.
        for (std::int32_t i = iteration; i < after - 1; ++i) {
            YInstruction& in = at(i);
            if (in.op != kOpJump)
                continue;
            if (in.operand == kContinueTarget)
                in.operand = static_cast<std::int16_t>(iteration);
            else if (in.operand == kBreakTarget)
                in.operand = static_cast<std::int16_t>(after);
        }
        at(b + kForExitJumpAt).operand = static_cast<std::int16_t>(after);
        break;
    }
    case kOpCheck:
        if (!emit(kOpPlaceholder, kNextList))
            return;
        at(b + kIfJumpAt).operand = static_cast<std::int16_t>(code.size());
        break;
    case kOpElse:
        // Take an if at 5 and 6 with one instruction at 7 and its placeholder at 8, then an else
        // at 9 with its body at 10. A false check jumps to 9 and runs on into 10; after a true one
        // the new jump at 8 goes to 11.
        at(b).op = kOpPlaceholder;
        at(b - 1).op = kOpJump;
        at(b - 1).operand = static_cast<std::int16_t>(code.size());
        break;
    default:
        break;
    }
}

bool YCompiler::breakAllowed() const {
    // Looks at the innermost for or procedure and takes no notice of ifs. A break in an if inside
    // a for is allowed, while one in a procedure written inside a for is not.
    return !contexts.empty() && contexts.back() == kInFor;
}

YCompiler::Result YCompiler::keywordStatement(const YKeywordRow& row, std::size_t start) {
    std::int32_t op = row.opcode;
    std::int32_t mySerial = serial;
    if (op == kOpElse) {
        std::int32_t n = static_cast<std::int32_t>(t.code.size());
        // The serial test wants the if to end right before this statement: an if with serial 4 and
        // a body with 5 is noted as closed at 5, and the else comes with 6. The opcode test turns
        // down an if that was the body of a for or a procedure, which appended its own last
        // instruction. When an if is the whole body of another if, both close together and the
        // else belongs to the outer one.
        if (ifClosedAt != mySerial - 1 || n == 0 || t.code.back().op != kOpPlaceholder)
            return fail("else without an if before it");
    }
    if ((op == kOpBreak || op == kOpContinue) && !breakAllowed())
        return fail(std::string(row.keyword) + " outside a for loop");
    std::int32_t begin = static_cast<std::int32_t>(t.code.size());
    if (static_cast<std::int32_t>(blockStack.size()) >= kMaxBlockNesting)
        return fail("statements nested too deeply");
    blockStack.push_back(begin);
    bool ok = true;
    switch (op) {
    case kOpIf:
        // At B and B + kIfJumpAt.
        ok = emit(kOpCheck, kNextList) && emit(kOpJumpIfFalse, kNextList);
        break;
    // No operand is added between the three, so they get the same list index: execFor() and
    // execLoopIteration() read the same operands, and the index in the jump is a filler until
    // closeBlock() sets the target. The two instructions of an if work alike.
    case kOpForKeyword:
        // At B, B + kForIterationAt and B + kForExitJumpAt.
        ok = emit(kOpFor, kNextList) && emit(kOpLoopIteration, kNextList) &&
             emit(kOpJumpIfFalse, kNextList);
        break;
    case kOpProcedureKeyword:
        ok = emit(kOpProcedure, kNextList);
        procedureHeader = begin;
        break;
    case kOpBreak:
        ok = emit(kOpJump, kBreakTarget);
        break;
    case kOpContinue:
        ok = emit(kOpJump, kContinueTarget);
        break;
    default:
        ok = emit(op, 0);
        break;
    }
    if (!ok)
        return kError;
    pos() = start + static_cast<std::size_t>(row.length);
    if (!operandList())
        return operandFailure();
    if (procedureHeader >= 0) {
        procedureHeader = -1;
        return fail("procedure needs a plain variable name");
    }
    bool takesBody =
        op == kOpIf || op == kOpElse || op == kOpForKeyword || op == kOpProcedureKeyword;
    if (takesBody) {
        bool pushed = op == kOpForKeyword || op == kOpProcedureKeyword;
        if (pushed)
            contexts.push_back(op == kOpForKeyword ? kInFor : kInProcedure);
        // An end or a ] found in place of a body comes back as kOk, so an empty body is legal and
        // kError is the one result to handle.
        Result r = statement(true);
        if (pushed)
            contexts.pop_back();
        if (r == kError)
            return kError;
    }
    blockStack.pop_back();
    closeBlock(begin);
    if (error)
        return kError;
    if (op == kOpIf)
        ifClosedAt = serial;
    return kOk;
}

YCompiler::Result YCompiler::include(std::size_t start) {
    std::size_t p = start + 8;
    skipBlanks(p, false);
    std::size_t nameStart = p;
    std::int32_t length = scanWord(p, true);
    if (error)
        return fail("bad include line");
    std::string name = cur().text.substr(nameStart, static_cast<std::size_t>(length));
    // The includer goes on from here once the new frame is popped. This has to come before the
    // push, after which pos() means the new file.
    pos() = p;
    std::string from = " (from " + cur().file + ", line " + std::to_string(lineAt(start)) + ")";
    tokenStart = start;
    if (name.empty())
        return fail("include without a file name" + from);
    if (yScriptNameRefused(name))
        return fail("include file refused: " + name + from);
    // The first file is among the frames, so the limit counts includes alone: with
    // kMaxIncludeDepth frames open, one more is accepted.
    if (static_cast<std::int32_t>(frames.size()) > kMaxIncludeDepth)
        return fail("includes nested too deeply: " + name + from);
    // The comparison covers files that are still open and ignores case. A file read to its end is
    // off the stack and may be included again.
    for (const Frame& f : frames)
        if (win::_stricmp(f.file.c_str(), name.c_str()) == 0)
            return fail("include cycle: " + name + from);
    std::vector<std::uint8_t> bytes;
    if (!yReadScript(name, t.resolver, bytes))
        return fail("include file not found: " + name + from);
    if (!bytes.empty() && yIsCompiledTag(bytes[0]))
        return fail("a compiled script cannot be included: " + name + from);
    if (bytes.size() > static_cast<std::size_t>(kMaxScriptBytes))
        return fail("Script too long: " + name + from);
    if (std::find(bytes.begin(), bytes.end(), 0) != bytes.end())
        return fail("NUL byte in script: " + name + from);
    std::string text = yNormaliseLineEnds(bytes.data(), bytes.size());
    frames.push_back({name, std::move(text), 0, blockDepth});
    tokenStart = 0;
    return kOk;
}

// Works at compile time: each word up to the end of the line or a comment becomes an element in
// the heap, and no instruction is emitted. The CR is left for nextToken(), which skips it as a
// blank.
YCompiler::Result YCompiler::elementList(std::int32_t target) {
    std::size_t& p = pos();
    for (;;) {
        skipBlanks(p, false);
        char c = at(p);
        if (c == kCR || c == 0)
            return kOk;
        if (c == ';') {
            while (at(p) != kCR && at(p) != 0)
                ++p;
            return kOk;
        }
        std::size_t start = p;
        tokenStart = start;
        std::int32_t length = scanWord(p, true);
        if (error)
            return fail("bad element list");
        std::string value = yheap::elementText(cur().text.data() + start, length);
        std::int32_t element = yheap::newElement(target);
        if (element > kMaxHeapIndex)
            return fail("script too large: more than " + std::to_string(kMaxHeapIndex) +
                        " variables");
        yheap::setText(element, value);
    }
}

YCompiler::Result YCompiler::statement(bool body) {
    if (++nesting > kMaxBlockNesting) {
        --nesting;
        return fail("statements nested too deeply");
    }
    struct Leave {
        std::int32_t& n;
        ~Leave() { --n; }
    } leave{nesting};

    for (;;) {
        std::size_t tk = nextToken(true);
        char c = at(tk);
        tokenStart = tk; // errors name the statement's own line
        if (c == 0) {
            if (body)
                return kOk; // an empty body; the end is read again by the caller
            if (blockDepth > cur().baseDepth) {
                tokenStart = openBrackets.back(); // the innermost [ left open
                return fail("unclosed [");
            }
            if (frames.size() == 1)
                return kEnd;
            frames.pop_back();
            continue;
        }
        if (cur().text.compare(tk, 8, "include ") == 0) {
            if (include(tk) == kError)
                return kError;
            continue;
        }
        if (c == ';') {
            if (body)
                continue; // a comment is no body
            // Returns before serial is raised, so a comment between an if and its else does not
            // part them.
            return kOk;
        }
        if (c == ']') {
            if (body) {
                pos() = tk; // not this body's: the enclosing block reads it again
                return kOk;
            }
            if (blockDepth <= cur().baseDepth) {
                tokenStart = tk;
                return fail("unmatched ]");
            }
            return kClose;
        }
        ++serial;
        if (c == '[') {
            ++blockDepth;
            openBrackets.push_back(tk);
            // kEnd cannot come back in here: the first file ending with a bracket open is an
            // error, and the end of an included file pops its frame and reads on.
            for (;;) {
                Result r = statement(false);
                if (r == kError)
                    return kError;
                if (r == kClose)
                    break;
            }
            openBrackets.pop_back();
            --blockDepth;
            return kOk;
        }
        // The first word again, "=" ending it.
        std::size_t p = tk;
        std::int32_t length = scanWord(p, false);
        if (error)
            return fail("bad statement");
        const std::string& s = cur().text;
        // The = has to follow the name directly. In x=5 the word has length 1 and the = is right
        // behind it; in x = 5 a blank stands there, so the line is compiled as a call of x.
        if (s[tk + static_cast<std::size_t>(length)] == '=') {
            if (length == 0)
                return fail("assignment without a variable name");
            std::int32_t target = yheap::findOrAdd(s.substr(tk, static_cast<std::size_t>(length)));
            if (target > kMaxHeapIndex)
                return fail("script too large: more than " + std::to_string(kMaxHeapIndex) +
                            " variables");
            if (s[p] == '[') {
                pos() = p + 1;
                return elementList(target);
            }
            if (!emit(kOpAssign, kNextList) || !appendOperand(target))
                return kError;
            if (s[p] == '&') {
                ++p;
                yheap::markBorrowing(target);
            }
            pos() = p;
            if (!operandList())
                return operandFailure();
            return kOk;
        }
        for (const YKeywordRow* row = kYKeywordTable; row->keyword; ++row) {
            std::size_t n = static_cast<std::size_t>(row->length);
            if (row->length > length)
                continue;
            // A keyword counts when no printable character follows it. In playback the character
            // after play is b, so the row is passed over and the word ends up as a run-time call.
            unsigned char after = static_cast<unsigned char>(s[tk + n]);
            if (after > 32 && after < 128)
                continue;
            if (s.compare(tk, n, row->keyword) != 0)
                continue;
            return keywordStatement(*row, tk);
        }
        // A call of a global function: its name is the first operand.
        std::string word = s.substr(tk, static_cast<std::size_t>(length));
        if (!emit(kOpRuntimeCall, kNextList))
            return kError;
        // A notice and no error, since execRuntimeCall() looks the name up again when the line is
        // reached.
        if (length <= 127 && !YThread::findKeyword(word.c_str()))
            yAlert(word + " is undefined");
        pos() = tk;
        tokenStart = tk;
        if (!operandList())
            return operandFailure();
        return kOk;
    }
}

bool YCompiler::run() {
    t.code.clear();
    // The fixed variables' indices first, so that no list starts at entry 0 (kNextList).
    t.operands.assign({YHeap::kSystem, YHeap::kReceiver, YHeap::kResult});
    yModule().report = YCompileReport{};
    const std::string& first = cur().text;
    // The search leaves out the last character, the NUL that was added. An earlier one would pass
    // for the end of the text and cut off the rest.
    if (std::memchr(first.data(), 0, first.size() - 1) != nullptr) {
        std::size_t nul = first.find('\0');
        tokenStart = nul;
        fail("NUL byte in script");
    } else {
        for (;;) {
            Result r = statement(false);
            if (r != kOk)
                break;
        }
    }
    bool ok = error == 0;
    if (!ok) {
        // With no code left, step() finds the pc out of range and blocks, so a failed compile
        // leaves nothing half built to run.
        t.code.clear();
        t.operands.clear();
    } else {
        // A jump past the last statement needs an instruction to land on. This is it, and step()
        // stays there and blocks.
        t.code.push_back({kOpEnd, 0});
    }
    t.instructionCount = static_cast<std::int32_t>(t.code.size());
    t.operandEntryCount = static_cast<std::int32_t>(t.operands.size());
    t.flow.pc = 0;
    return ok;
}

// Compiles text already loaded (see rthread_load.cpp).
bool yCompileText(YThread& thread, const std::string& file, std::string text, std::size_t offset) {
    if (offset > text.size())
        offset = text.size();
    text.erase(0, offset);
    // The CR ends the last line like the others, and the NUL stops the scans, which test for it in
    // place of a length.
    text.push_back(kCR);
    text.push_back('\0');
    YCompiler c(thread, file, std::move(text));
    return c.run();
}
