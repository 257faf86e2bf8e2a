// Script loading, the compiled-script format and the registry of global functions.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "qzalert.h"
#include "qzistream.h"
#include "qzlink.h"
#include "rthread_internal.h"
#include "rvar.h"
#include "win/commdlg.h"

// Scripts come in here as bytes from a disk file, a resolver or a stream. The first byte decides
// the path: a compiled tag sends them through a full check into an image that replaces the heap
// and fills the thread, while other bytes are parked as normalised text until compile() hands them
// to yCompileText. The writer side lays out the same fields in the same order, so reader and
// writer must change together. Failures mostly end in the module's one compile report and an
// alert. The keyword registry at the end lives in the same module state and is walked with one
// shared cursor.
bool yCompileText(YThread& thread, const std::string& file, std::string text, std::size_t offset);

// The module is allocated once and never deleted, so destructors that run at program exit can
// still reach its lists.
YThreadModule& yModule() {
    static YThreadModule* module = new YThreadModule();
    return *module;
}

void yAlert(const std::string& text) {
    QZAlert(text.c_str(), kQZAlertStyle);
}

bool yScriptNameRefused(const std::string& name) {
    if (name.empty())
        return true;
    // The colon is looked for anywhere in the name, not just after a drive letter, so "a:b" is
    // refused as well as "c:/x".
    if (name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return true;
    // ".." as a whole path component, with either separator.
    std::size_t start = 0;
    // Each turn cuts out one component. "a/../b" yields "a" and then "..", which is refused,
    // whereas "a..b/c" passes because its dots are only part of a component. The <= lets a name
    // that ends in a separator finish with one empty component.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

std::string yNormaliseLineEnds(const std::uint8_t* bytes, std::size_t size) {
    std::string out;
    out.reserve(size + 2);
    for (std::size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(bytes[i]);
        if (c == '\r') {
            out.push_back('\r');
            // Skipping the LF of a pair keeps it from counting as a second line end: CR LF LF
            // gives two CRs, not three. The bound check comes first because a CR may be the last
            // byte.
            if (i + 1 < size && bytes[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out.push_back('\r');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

namespace {

bool readStream(QZIStream* stream, std::vector<std::uint8_t>& out) {
    out.clear();
    if (!stream)
        return false;
    // The stream may already have been read from, so it is rewound to deliver the script from its
    // start.
    stream->seek(0);
    while (std::int32_t n = stream->fill()) {
        // A negative count ends the reading just as 0 does, and the bytes gathered so far still
        // count as a success. Only a null stream makes this function fail.
        if (n < 0)
            break;
        const std::uint8_t* d = stream->getData();
        out.insert(out.end(), d, d + n);
        // A script is a small text: a stream that keeps delivering is cut off.
        if (out.size() > (1u << 24))
            break;
    }
    return true;
}

} // namespace

bool yReadScript(const std::string& name, YThread::Resolver resolver,
                 std::vector<std::uint8_t>& out) {
    QZIStreamFile::Info info = QZIStreamFile::getInfo(name.c_str());
    // A file found under the plain name wins; the resolver is asked only when there is none.
    if (info.found) {
        QZIStreamFile file(name.c_str(), kQZIStreamCache, nullptr);
        return readStream(&file, out);
    }
    if (!resolver)
        return false;
    QZIStream* stream = resolver(name.c_str());
    if (!stream)
        return false;
    bool ok = readStream(stream, out);
    // The stream a resolver returns belongs to this function, so a resolver must hand out one that
    // can be deleted after a single use.
    delete stream;
    return ok;
}

// ---- the compiled format ------------------------------------------------------------

namespace {

// An opcode that is not listed here makes parseImage refuse the whole compiled script, so a new
// opcode has to be added before scripts using it can be loaded again.
bool knownOpcode(std::int32_t op) {
    switch (op) {
    case kOpEnd:
    case kOpCall:
    case kOpProcedure:
    case kOpFor:
    case kOpLoopIteration:
    case kOpJumpIfFalse:
    case kOpJump:
    case kOpCheck:
    case kOpPlaceholder:
    case kOpSay:
    case kOpReturn:
    case kOpAssign:
    case kOpDrop:
    case kOpRuntimeCall:
    case kOpWait:
    case kOpIdle:
    case kOpSchedule:
    case kOpExit:
    case kOpSuspend:
    case kOpResume:
    case kOpPause:
    case kOpDebug:
    case kOpSet:
    case kOpGet:
    case kOpYield:
    case kOpPlay:
    case kOpRelay:
    case kOpQuit:
        return true;
    default:
        return false;
    }
}

// Walks the bytes after the tag. Every read tests what is left first and, when that is too little,
// returns false without moving. The data must hold at least the tag byte, or left() would wrap
// around; yLoadCompiledBytes turns empty input away before a Reader is made.
class Reader {
public:
    Reader(const std::uint8_t* d, std::size_t n, bool swap) : data(d), size(n), swap(swap) {}
    std::size_t left() const { return size - at; }
    bool u8(std::uint8_t& v) {
        if (left() < 1)
            return false;
        v = data[at++];
        return true;
    }
    bool i16(std::int16_t& v) {
        if (left() < 2)
            return false;
        std::uint16_t a = data[at], b = data[at + 1];
        at += 2;
        // The value is put together from single bytes, so the machine's own byte order plays no
        // part. Bytes 01 02 give 513 normally and 258 when swapped.
        v = static_cast<std::int16_t>(swap ? (a << 8) | b : (b << 8) | a);
        return true;
    }
    bool i32(std::int32_t& v) {
        if (left() < 4)
            return false;
        // The bytes are widened to unsigned first, so that shifting the top one by 24 cannot run
        // into a sign bit.
        std::uint32_t b0 = data[at], b1 = data[at + 1], b2 = data[at + 2], b3 = data[at + 3];
        at += 4;
        std::uint32_t u = swap ? (b0 << 24) | (b1 << 16) | (b2 << 8) | b3
                               : (b3 << 24) | (b2 << 16) | (b1 << 8) | b0;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool bytes(std::size_t n, std::string& out) {
        if (left() < n)
            return false;
        out.assign(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return true;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 1; // past the tag
    bool swap;
};

// A name, text or operand list: its count, or -1 for none.
bool readSized(Reader& r, bool& has, std::string& out) {
    std::int32_t n;
    if (!r.i32(n))
        return false;
    // A count of -1 means the field is absent, while 0 means it is present but empty. The checks
    // on hasName and hasText in parseImage depend on that difference.
    if (n == -1) {
        has = false;
        return true;
    }
    // This must precede the cast to size_t, which would turn a negative count into a huge one.
    if (n < 0)
        return false;
    has = true;
    return r.bytes(static_cast<std::size_t>(n), out);
}

// The postfix code of an expression: every element well formed, exactly `operands` "t".
bool validExpressionCode(const std::string& code, std::int32_t operands) {
    std::size_t pos = 0;
    std::int32_t ts = 0;
    // The code is read with each operator ahead of its operands, and pending counts the elements
    // still owed. For "s+tz" it goes from 1 to 2 at "s+", to 1 at "t" and to 0 at "z"; that is the
    // end of the string with one "t", so the code is valid for exactly one operand.
    std::int32_t pending = 1; // elements still to read
    while (pending > 0) {
        if (pos >= code.size())
            return false;
        char c = code[pos++];
        --pending;
        if (c == 'z')
            continue;
        if (c == 't') {
            ++ts;
            continue;
        }
        if (c != 's' || pos >= code.size())
            return false;
        char op = code[pos++];
        // strchr also finds the terminating zero of its list, so without the test of op a zero
        // byte in the code would pass as a two-operand operator.
        if (std::strchr("+-<>=#*/\\%@^!", op) && op)
            pending += 2;
        else if (op == '~' || op == '$')
            pending += 1;
        else
            return false;
    }
    // Text left over after the expression is complete is an error too, not just an expression that
    // ends early.
    return pos == code.size() && ts == operands;
}

// Holds a whole script while it is checked, so that a bad one is dropped before the heap or the
// thread has been changed.
struct Image {
    std::vector<YInstruction> code;
    std::vector<std::int16_t> operands;
    std::vector<yheap::Record> vars;
};

// Works in two stages: first everything is read, then the references are checked, since an
// instruction or a variable may refer to something stored later in the file. On failure `why`
// holds the reason and the image may be half filled, so the caller must not use it.
bool parseImage(const std::uint8_t* data, std::size_t size, bool swap, Image& img,
                std::string& why) {
    Reader r(data, size, swap);
    std::int32_t n;
    // An instruction takes 3 bytes, one for the opcode and two for the operand. Comparing the
    // count with the bytes left before the resize keeps a false count from causing a large
    // allocation, and it is why the loop below can ignore the results of its reads.
    if (!r.i32(n) || n < 0 || n > kMaxInstructions || static_cast<std::size_t>(n) * 3 > r.left()) {
        why = "bad instruction count";
        return false;
    }
    img.code.resize(static_cast<std::size_t>(n) + 1);
    for (std::int32_t i = 0; i < n; ++i) {
        std::uint8_t op = 0;
        std::int16_t operand = 0;
        r.u8(op);
        r.i16(operand);
        img.code[static_cast<std::size_t>(i)] = {op, operand};
    }
    // The closing kOpEnd is not stored in the file but added here, so execution has a defined last
    // instruction even when the count is 0.
    img.code.back() = {kOpEnd, 0};
    std::int32_t m;
    if (!r.i32(m) || m < 0 || m > kMaxOperandEntries ||
        static_cast<std::size_t>(m) * 2 > r.left()) {
        why = "bad operand count";
        return false;
    }
    img.operands.resize(static_cast<std::size_t>(m));
    for (std::int32_t i = 0; i < m; ++i)
        r.i16(img.operands[static_cast<std::size_t>(i)]);
    std::int32_t v;
    // Each record takes at least 36 bytes.
    if (!r.i32(v) || v < kFirstScriptVariable || v > kMaxHeapIndex + 1 ||
        static_cast<std::size_t>(v - kFirstScriptVariable) > r.left() / 36) {
        why = "bad variable count";
        return false;
    }
    // Indexes 0 to 2 are counted in v but have no record. With v = 10 seven records follow, and
    // the record at img.vars[0] is variable 3.
    for (std::int32_t i = kFirstScriptVariable; i < v; ++i) {
        yheap::Record rec;
        std::int32_t ops;
        if (!r.i32(rec.kind) || !r.i32(rec.type)) {
            why = "variable record cut short";
            return false;
        }
        if (rec.kind < YVariable::kPlain || rec.kind > YVariable::kExpression ||
            rec.type < YVariable::kEmpty || rec.type > YVariable::kDouble) {
            why = "unknown variable kind or type";
            return false;
        }
        if (rec.type == YVariable::kInteger && !r.i32(rec.intValue)) {
            why = "variable record cut short";
            return false;
        }
        // A double is stored as a 16-bit length and decimal text, not as raw bytes. Text that
        // from_chars cannot read leaves the value at 0.
        if (rec.type == YVariable::kDouble) {
            std::int16_t len;
            std::string num;
            if (!r.i16(len) || len < 0 || !r.bytes(static_cast<std::size_t>(len), num)) {
                why = "variable record cut short";
                return false;
            }
            double d = 0;
            std::from_chars(num.data(), num.data() + num.size(), d);
            rec.doubleValue = d;
        }
        // The fields are read from left to right and the reading stops at the first that fails.
        // This order must match the one in yCompiledBytes.
        if (!r.i32(rec.highestElement) || !r.i32(rec.aliasTarget) || !r.i32(rec.length) ||
            !r.i32(rec.ownership) || !readSized(r, rec.hasName, rec.name) ||
            !readSized(r, rec.hasText, rec.text) || !r.i32(ops)) {
            why = "variable record cut short";
            return false;
        }
        if (rec.ownership < YVariable::kAlias || rec.ownership > YVariable::kBorrows) {
            why = "unknown ownership";
            return false;
        }
        if (ops != -1) {
            if (ops < 0 || static_cast<std::size_t>(ops) > r.left() / 2) {
                why = "bad operand list of a variable";
                return false;
            }
            rec.hasOperands = true;
            rec.operands.resize(static_cast<std::size_t>(ops));
            for (std::int16_t& o : rec.operands)
                r.i16(o);
        }
        img.vars.push_back(std::move(rec));
    }
    // Cross checks.
    auto validVar = [&](std::int32_t idx) { return idx >= 0 && idx < v; };
    // The bound leaves out the kOpEnd added above, which needs no check.
    for (std::size_t i = 0; i + 1 < img.code.size(); ++i) {
        const YInstruction& in = img.code[i];
        if (!knownOpcode(in.op)) {
            why = "unknown opcode " + std::to_string(in.op) + " at " + std::to_string(i);
            return false;
        }
        if (in.op == kOpJump || in.op == kOpJumpIfFalse) {
            // n itself is a valid target because it is the index of the added kOpEnd. With 5
            // stored instructions a jump may go to 0 through 5.
            if (in.operand < 0 || in.operand > n) {
                why = "jump out of the code at " + std::to_string(i);
                return false;
            }
            if (in.op == kOpJump)
                continue;
        }
        // A return carries the operand count of its place, read by nothing.
        if (in.op == kOpJump || in.op == kOpEnd || in.op == kOpPlaceholder || in.op == kOpReturn)
            continue;
        // jump-if-false shares the list of the instruction before it
        if (in.op == kOpJumpIfFalse)
            continue;
        std::int32_t list = in.operand;
        if (list < 0 || list >= m) {
            why = "operand list out of range at " + std::to_string(i);
            return false;
        }
        // An operand is the index where a list starts, and the list runs up to the next kListEnd.
        // With entries 3, end, 4, 5, end, a list starting at 2 covers 4 and 5. Without a
        // terminator a reader of the list would run past the table.
        auto end = std::find(img.operands.begin() + list, img.operands.end(), kListEnd);
        if (end == img.operands.end()) {
            why = "operand list not terminated at " + std::to_string(i);
            return false;
        }
    }
    for (std::int16_t o : img.operands)
        if (o != kListEnd && !validVar(o)) {
            why = "operand names no variable";
            return false;
        }
    for (std::size_t i = 0; i < img.vars.size(); ++i) {
        yheap::Record& rec = img.vars[i];
        if (rec.type == YVariable::kTrinket)
            rec.type = YVariable::kEmpty; // no object can be restored
        // Aliases are left out here because the chain walk at the end checks their targets. A
        // target of 0 is accepted in both places.
        if (rec.ownership != YVariable::kAlias && rec.aliasTarget != 0 &&
            !validVar(rec.aliasTarget)) {
            why = "element index out of range";
            return false;
        }
        for (std::size_t k = 0; k < rec.operands.size(); ++k) {
            std::int16_t o = rec.operands[k];
            // A substring form's start (a||c) or count (a|n) may be missing.
            bool optional = rec.kind == YVariable::kSubstring &&
                            ((k == 1 && rec.length == 2) || (k == 2 && rec.length == 1));
            if (!(validVar(o) || (optional && o == -1))) {
                why = "variable operand out of range";
                return false;
            }
        }
        std::int32_t count = static_cast<std::int32_t>(rec.operands.size());
        switch (rec.kind) {
        case YVariable::kCompound:
            if (!rec.hasName || count != rec.length || count < 1) {
                why = "bad compound name";
                return false;
            }
            break;
        case YVariable::kSubstring:
            if (!rec.hasName || count != 3 || (rec.length != 1 && rec.length != 2)) {
                why = "bad substring form";
                return false;
            }
            break;
        case YVariable::kExpression:
            if (!rec.hasName || !rec.hasText || count != rec.length ||
                !validExpressionCode(rec.text, count)) {
                why = "bad expression code";
                return false;
            }
            break;
        default:
            if (count != 0 && rec.hasOperands) {
                why = "operands on a plain variable";
                return false;
            }
            break;
        }
    }
    // Alias chains end.
    for (std::size_t i = 0; i < img.vars.size(); ++i) {
        std::size_t steps = 0;
        std::int32_t idx = static_cast<std::int32_t>(i) + kFirstScriptVariable;
        // Follows each alias until it meets a variable that is no alias or one of the three
        // built-in ones. A chain without a repeat cannot take more steps than there are records.
        // If 3 points to 4 and 4 back to 3, the third step exceeds the 2 records and the image is
        // refused.
        while (idx >= kFirstScriptVariable) {
            const yheap::Record& rec =
                img.vars[static_cast<std::size_t>(idx - kFirstScriptVariable)];
            if (rec.ownership != YVariable::kAlias || rec.aliasTarget == 0)
                break;
            if (!validVar(rec.aliasTarget) || ++steps > img.vars.size()) {
                why = "alias chain loops";
                return false;
            }
            idx = rec.aliasTarget;
        }
    }
    return true;
}

} // namespace

bool yLoadCompiledBytes(YThread& t, const std::vector<std::uint8_t>& bytes,
                        const std::string& file) {
    // Bytes without a compiled tag are turned down here without touching the report or showing an
    // alert.
    if (bytes.empty() || !yIsCompiledTag(bytes[0]))
        return false;
    Image img;
    std::string why;
    YCompileReport& report = yModule().report;
    if (!parseImage(bytes.data(), bytes.size(), bytes[0] == kCompiledTagSwapped, img, why)) {
        report = YCompileReport{};
        report.file = file;
        report.message = "Bad compiled script " + file + ": " + why;
        yAlert(report.message);
        return false;
    }
    // The order matters: operands refer to variables by index, so the heap is emptied, its
    // built-in variables are set up again, and the records are then appended in file order to get
    // back the indexes they were saved with.
    yheap::clear();
    yheap::setUp();
    for (const yheap::Record& rec : img.vars)
        yheap::appendRecord(rec);
    t.code = std::move(img.code);
    t.operands = std::move(img.operands);
    // This count includes the added kOpEnd, so it is one more than the number stored in the file.
    t.instructionCount = static_cast<std::int32_t>(t.code.size());
    t.operandEntryCount = static_cast<std::int32_t>(t.operands.size());
    t.flow.pc = 0;
    return true;
}

// ---- loading ------------------------------------------------------------------------

namespace {

// The text of the script being loaded, waiting for compile().
struct PendingSource {
    std::string file;
    std::string text;
    std::size_t offset = 0;
    bool present = false;
};
// There is one slot for all threads, and a later source load overwrites it. compile() therefore
// has to follow its own load before any other source is loaded.
PendingSource& pending() {
    static PendingSource p;
    return p;
}

std::int32_t takeBytes(YThread& t, const std::string& name, const std::vector<std::uint8_t>& bytes,
                       std::int32_t offset) {
    if (!bytes.empty() && yIsCompiledTag(bytes[0]))
        return yLoadCompiledBytes(t, bytes, name) ? YThread::kLoadedCompiled : YThread::kLoadFailed;
    // The limit applies to source text only, since compiled scripts have already left above. 65535
    // bytes still pass and 65536 are refused.
    if (bytes.size() > static_cast<std::size_t>(kMaxScriptBytes)) {
        YCompileReport& report = yModule().report;
        report = YCompileReport{};
        report.file = name;
        report.message = "Script too long: " + name;
        yAlert(report.message);
        return YThread::kLoadFailed;
    }
    PendingSource& p = pending();
    p.file = name;
    p.text = yNormaliseLineEnds(bytes.data(), bytes.size());
    // A negative offset starts at 0. For a compiled script the offset has no effect.
    p.offset = static_cast<std::size_t>(std::max(0, offset));
    p.present = true;
    return YThread::kLoadedSource;
}

void failLoad(const std::string& message, const std::string& file) {
    YCompileReport& report = yModule().report;
    report = YCompileReport{};
    report.file = file;
    report.message = message;
    yAlert(message);
}

} // namespace

std::int32_t YThread::loadScriptFile(const char* name, std::int32_t offset) {
    std::string n = name ? name : "";
    std::vector<std::uint8_t> bytes;
    if (!yReadScript(n, resolver, bytes)) {
        failLoad((resolver ? "unknown script " : "can't find ") + n, n);
        return kLoadFailed;
    }
    return takeBytes(*this, n, bytes, offset);
}

std::int32_t YThread::loadScriptResource(QZIStream* stream, std::int32_t offset) {
    std::vector<std::uint8_t> bytes;
    if (!readStream(stream, bytes)) {
        failLoad("unknown script", "");
        return kLoadFailed;
    }
    std::string name;
    // The class name is compared first because the cast to QZIStreamFile is unchecked. Other kinds
    // of stream leave the name empty, and reports then carry no file name.
    if (std::strcmp(stream->getClassName(), "QZIStreamFile") == 0) {
        const QZIStreamFile* f = static_cast<const QZIStreamFile*>(stream);
        if (f->name)
            name = f->name;
    }
    return takeBytes(*this, name, bytes, offset);
}

bool YThread::compile() {
    PendingSource& p = pending();
    if (!p.present)
        return false;
    // The slot is used up before compiling, so a second compile() without a new load returns false
    // whether or not the first one succeeded.
    p.present = false;
    std::string text = std::move(p.text);
    bool ok = yCompileText(*this, p.file, std::move(text), p.offset);
    p.text.clear();
    return ok;
}

bool YThread::loadFileAndCompile(const char* name) {
    std::int32_t r = loadScriptFile(name, 0);
    if (r == kLoadFailed)
        return false;
    // A compiled script is already in the thread at this point, so compile() would find no source
    // of its own and must be skipped.
    return r == kLoadedCompiled || compile();
}

bool YThread::loadResourceAndCompile(QZIStream* stream) {
    std::int32_t r = loadScriptResource(stream, 0);
    if (r == kLoadFailed)
        return false;
    return r == kLoadedCompiled || compile();
}

bool YThread::loadCompiled(const char* name, bool) {
    std::vector<std::uint8_t> bytes;
    // No resolver is passed, so the thread's own resolver is not asked and only a file of that
    // name will do.
    if (!yReadScript(name ? name : "", nullptr, bytes)) {
        failLoad(std::string("can't find ") + (name ? name : ""), name ? name : "");
        return false;
    }
    return yLoadCompiledBytes(*this, bytes, name ? name : "");
}

bool YThread::readCompiledResource(QZIStream* stream, bool) {
    std::vector<std::uint8_t> bytes;
    if (!readStream(stream, bytes))
        return false;
    return yLoadCompiledBytes(*this, bytes, "");
}

namespace {

// Writes the low byte first on any machine, the order the Reader expects for kCompiledTag: 0x1234
// becomes 34 12. Negative values survive too, as -1 is written FF FF and read back as -1.
void put16(std::vector<std::uint8_t>& out, std::int32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<std::uint8_t>& out, std::int32_t v) {
    std::uint32_t u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF));
}
void putSized(std::vector<std::uint8_t>& out, bool has, const std::string& s) {
    if (!has) {
        put32(out, -1);
        return;
    }
    put32(out, static_cast<std::int32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

} // namespace

std::vector<std::uint8_t> yCompiledBytes(const YThread& t) {
    std::vector<std::uint8_t> out;
    out.push_back(kCompiledTag);
    std::size_t n = t.code.size();
    // parseImage adds a closing kOpEnd itself, so a trailing one is left out. Otherwise the code
    // would grow by one instruction with every load and save.
    if (n > 0 && t.code.back().op == kOpEnd)
        --n;
    put32(out, static_cast<std::int32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(static_cast<std::uint8_t>(t.code[i].op & 0xFF));
        put16(out, t.code[i].operand);
    }
    put32(out, static_cast<std::int32_t>(t.operands.size()));
    for (std::int16_t o : t.operands)
        put16(out, o);
    std::int32_t v = yheap::count();
    // The count includes the three built-in variables although their records are not written,
    // which is what the reader expects when it starts at kFirstScriptVariable.
    put32(out, v);
    for (std::int32_t i = kFirstScriptVariable; i < v; ++i) {
        yheap::Record rec = yheap::record(i);
        put32(out, rec.kind);
        put32(out, rec.type);
        if (rec.type == YVariable::kInteger) {
            put32(out, rec.intValue);
        } else if (rec.type == YVariable::kDouble) {
            char buf[32];
            // The longest result takes 22 characters, such as a sign, 15 digits with a point and
            // "e-308", so it fits the buffer. Fifteen digits do not restore every double exactly:
            // 1/3 comes back as 0.333333333333333.
            int len = std::snprintf(buf, sizeof buf, "%.15g", rec.doubleValue);
            put16(out, len);
            out.insert(out.end(), buf, buf + len);
        }
        put32(out, rec.highestElement);
        put32(out, rec.aliasTarget);
        put32(out, rec.length);
        put32(out, rec.ownership);
        putSized(out, rec.hasName, rec.name);
        putSized(out, rec.hasText, rec.text);
        if (!rec.hasOperands) {
            put32(out, -1);
        } else {
            put32(out, static_cast<std::int32_t>(rec.operands.size()));
            for (std::int16_t o : rec.operands)
                put16(out, o);
        }
    }
    return out;
}

bool YThread::saveCompiled(const char* name) const {
    if (!name)
        return false;
    // Binary mode keeps bytes that happen to equal a line feed from being expanded on Windows.
    // Opening also empties an existing file, so a failed save does not leave the old content
    // behind.
    std::FILE* f = std::fopen(name, "wb");
    if (!f)
        return false;
    std::vector<std::uint8_t> bytes = yCompiledBytes(*this);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // because buffered data may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

void YThread::chooseScriptFile(std::string& name, std::int32_t save) {
    // The buffer is both the initial name shown in the dialog and the place for the chosen path,
    // so a path has 127 characters at most. Cancelling gives an empty name, which load() treats as
    // a failed load.
    char buffer[128] = "*.mps";
    win::OPENFILENAMEA ofn;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = sizeof buffer;
    ofn.lpstrTitle = "Script";
    ofn.Flags = win::OFN_PATHMUSTEXIST | win::OFN_HIDEREADONLY;
    bool chosen = save ? win::GetSaveFileNameA(&ofn) : win::GetOpenFileNameA(&ofn);
    name = chosen ? buffer : "";
}

// ---- the registry of global functions ---------------------------------------------------

void YThread::addKeyword(const char* name, const QZLink* link) {
    if (!name)
        return;
    YThreadModule& m = yModule();
    // The first registration of a name wins; a later one is dropped along with its link. The
    // comparison is case-sensitive.
    for (const auto& k : m.keywords)
        if (k->name == name)
            return;
    auto k = std::make_unique<YKeyword>();
    k->name = name;
    if (link)
        k->link.reset(link->clone());
    m.keywords.push_back(std::move(k));
}

YKeyword* YThread::findKeyword(const char* name) {
    if (!name)
        return nullptr;
    for (const auto& k : yModule().keywords)
        if (k->name == name)
            return k.get();
    return nullptr;
}

const char* YThread::firstKeyword() {
    // The cursor belongs to the module, so starting a second walk inside a first one disturbs the
    // first.
    yModule().keywordCursor = 0;
    return nextKeyword();
}

const char* YThread::nextKeyword() {
    YThreadModule& m = yModule();
    if (m.keywordCursor >= m.keywords.size())
        return nullptr;
    return m.keywords[m.keywordCursor++]->name.c_str();
}

void YThread::clearKeywords() {
    // This also ends the life of the names handed out by firstKeyword() and nextKeyword(), which
    // point into the keywords.
    yModule().keywords.clear();
}

const YCompileReport& YThread::lastReport() {
    // The caller gets the live report, not a copy, so a later failed load changes what the
    // reference shows.
    return yModule().report;
}
