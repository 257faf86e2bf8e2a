// Script variables: classification of names, reading and writing values, copying.
#include "rvar.h"

#include "qzscrptb.h"
#include "readdepth.h"
#include "ynumber.h"

#include <algorithm>
#include <chrono>
#include <cmath>

// Sorts each script name into a kind by its spelling, keeps a text and a typed value side by side,
// and works out compound, substring and expression names anew on each read. Reads and writes first
// follow alias links through resolved(), and the plain variable reached there holds the value.
// Parts of a name are kept as heap indexes, so reading one variable can read others in turn, with
// YReadDepth bounding the nesting of compound and substring reads. Writers release a held trinket
// before storing anything new, and the ownership field decides whether that release deletes the
// object.
std::int32_t scriptError = 0;

// ---- the random generator

namespace {

// Starts from the clock, so sequences differ between runs unless seed() is called with a fixed
// value.
std::uint32_t randomState =
    static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());

} // namespace

namespace YRandom {

void seed(std::uint32_t value) {
    randomState = value;
}

// Linear congruential step that relies on unsigned wraparound. Bits 16 to 30 are returned, giving
// 0 to 32767, because the low bits of such a generator repeat with short periods.
std::int32_t next() {
    randomState = randomState * 22695477u + 1u;
    return static_cast<std::int32_t>((randomState >> 16) & 0x7FFF);
}

} // namespace YRandom

// ---- helpers

namespace {

// Looks at one character, so a lone "-" or "." also counts as the start of a number.
bool startsNumber(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
}

// A heap index as a 16-bit code operand; -1 when it does not fit.
std::int16_t toOperand(std::int32_t index) {
    return (index >= 0 && index <= 32767) ? static_cast<std::int16_t>(index) : std::int16_t{-1};
}

// Two rotating buffers for texts made on reading, so that two results stay valid at a time.
std::string& nextBuffer() {
    static std::string buffers[2];
    static int turn = 0;
    turn ^= 1;
    return buffers[turn];
}

// Alias chains are short; the bound only keeps a broken one from hanging.
constexpr int kMaxAliasHops = 64;

} // namespace

// ---- construction

YVariable::YVariable() : ownership(kBorrows) {}

// An untyped name is classified from its spelling. An expression instead takes over the text and
// operands that the heap holds at this moment, so these must be filled in before construction.
YVariable::YVariable(std::string_view name, std::int32_t kind)
    : name(name), ownership(kOwns), kind(kind) {
    if (kind == kUntyped) {
        classify();
    } else if (kind == kExpression) {
        const YHeap& heap = YHeap::instance();
        text = heap.code;
        hasText = true;
        operands = heap.codeOperands;
        length = static_cast<std::int32_t>(operands.size());
    }
}

// The value takes effect for a plain name alone, since set() ignores every other kind.
YVariable::YVariable(std::string_view name, const char* value)
    : name(name), ownership(kOwns), kind(kUntyped) {
    classify();
    if (value)
        set(value);
}

YVariable::~YVariable() {
    dropTrinket(true);
}

// The order of tests matters. A bar wins over everything, even inside quotes; a leading digit wins
// over a dot, so "1.5" is a literal and not a compound; what remains with no dot is plain.
void YVariable::classify() {
    YHeap& heap = YHeap::instance();
    const std::string_view n(name);
    operands.clear();
    type = kString;
    const std::size_t bar = n.find('|');
    if (bar != std::string_view::npos) {
        kind = kSubstring;
        const std::size_t lastBar = n.rfind('|');
        // Operands are always three: base, start, count. "s|3" gives {s, 3, -1} with length 1,
        // "s|2|3" gives {s, 2, 3} with length 2, and "s||3" gives {s, -1, 3} with length 2.
        // resolveText() tells the forms apart by length and the -1.
        operands.push_back(toOperand(heap.findOrAdd(n.substr(0, bar))));
        if (lastBar != bar) {
            const std::string_view middle = n.substr(bar + 1, lastBar - bar - 1);
            operands.push_back(middle.empty() ? std::int16_t{-1}
                                              : toOperand(heap.findOrAdd(middle)));
            operands.push_back(toOperand(heap.findOrAdd(n.substr(lastBar + 1))));
            length = 2;
        } else {
            operands.push_back(toOperand(heap.findOrAdd(n.substr(bar + 1))));
            operands.push_back(-1);
            length = 1;
        }
        return;
    }
    if (!n.empty() && startsNumber(n[0])) {
        kind = kLiteral;
        length = static_cast<std::int32_t>(n.size());
        readNumber();
        return;
    }
    if (!n.empty() && (n[0] == '"' || n[0] == '\'' || n[0] == '?')) {
        kind = kLiteral;
        length = static_cast<std::int32_t>(n.size());
        type = kString;
        return;
    }
    const std::size_t dot = n.find('.');
    if (dot != std::string_view::npos) {
        // x.1 names one variable: every part after the base reads as a number.
        bool numeric = true;
        for (std::size_t p = dot; p != std::string_view::npos;) {
            const std::size_t next = n.find('.', p + 1);
            const std::string_view part = n.substr(
                p + 1, next == std::string_view::npos ? std::string_view::npos : next - p - 1);
            if (part.empty() || !startsNumber(part[0]))
                numeric = false;
            p = next;
        }
        // "x.1.2" is plain, while "x.i.2" is a compound with operands for "i" and "2". One part
        // that is not numeric makes the whole name a compound.
        if (numeric) {
            kind = kPlain;
            length = -1;
            return;
        }
        kind = kCompound;
        for (std::size_t p = dot; p != std::string_view::npos;) {
            const std::size_t next = n.find('.', p + 1);
            const std::string_view part = n.substr(
                p + 1, next == std::string_view::npos ? std::string_view::npos : next - p - 1);
            operands.push_back(toOperand(heap.findOrAdd(part)));
            p = next;
        }
        length = static_cast<std::int32_t>(operands.size());
        return;
    }
    kind = kPlain;
    // -1 marks a plain variable that has no text yet.
    length = -1;
}

// ---- aliases

YVariable& YVariable::resolved() {
    YVariable* v = this;
    for (int hops = 0; hops < kMaxAliasHops && v->ownership == kAlias && v->aliasTarget != 0;
         ++hops) {
        YVariable* next = YHeap::instance().at(v->aliasTarget);
        if (next == nullptr || next == v)
            break;
        v = next;
    }
    return *v;
}

const YVariable& YVariable::resolved() const {
    return const_cast<YVariable*>(this)->resolved();
}

// ---- numbers

void YVariable::normalise(double number) {
    if (std::isfinite(number) && number >= -2e9 && number <= 2e9 && number == std::trunc(number) &&
        length < 11) {
        type = kInteger;
        value.integer = static_cast<std::int32_t>(number);
    } else {
        type = kDouble;
        value.real = number;
    }
}

void YVariable::readNumber() {
    double number = 0;
    YNumber::readDouble(kind == kLiteral ? std::string_view(name) : std::string_view(text), number);
    normalise(number);
}

// Makes the text follow the number, for values that were set as numbers and not as text.
void YVariable::rewriteText() {
    text.clear();
    if (type == kInteger)
        YNumber::appendInt(text, value.integer);
    else
        YNumber::appendDouble(text, value.real);
    hasText = true;
    length = static_cast<std::int32_t>(text.size());
    if (ownership != kAlias)
        aliasTarget = 0;
}

// ---- writing

void YVariable::dropTrinket(bool deleteIt) {
    if (type != kTrinket)
        return;
    QZScriptableObject* held = value.trinket;
    value.trinket = nullptr;
    type = kEmpty;
    hasText = false;
    length = -1;
    text.clear();
    // Read before the next step turns a borrower into an owner; taken afterwards, a borrowed
    // object would be deleted under its real owner.
    const bool owned = ownership == kOwns;
    if (ownership == kBorrows)
        ownership = kOwns;
    // Emptied first: the object's destructor finds no variable holding it.
    if (owned && deleteIt && held)
        delete held;
}

// A null text is a command chosen by newLength: kEmptyDelete and kEmptyKeep empty the variable,
// the latter without deleting its trinket, and any other length rebuilds the text of a numeric
// value. With a text, a negative length means it ends at the zero character.
void YVariable::set(const char* newText, std::int32_t newLength) {
    if (ownership == kAlias && aliasTarget != 0) {
        // The target is found before the link is cut, so an emptying call both clears the target
        // and unbinds this alias.
        YVariable& to = resolved();
        if (newText == nullptr && (newLength == kEmptyDelete || newLength == kEmptyKeep))
            aliasTarget = 0;
        if (&to != this) {
            to.set(newText, newLength);
            return;
        }
    }
    if (kind != kPlain)
        return;
    dropTrinket(!(newText == nullptr && newLength == kEmptyKeep));
    if (newText == nullptr) {
        if (newLength == kEmptyDelete || newLength == kEmptyKeep)
            type = kEmpty;
        if (type == kEmpty) {
            length = -1;
            hasText = false;
            text.clear();
        } else if (type == kInteger || type == kDouble) {
            rewriteText();
        }
        return;
    }
    const std::size_t size = newLength < 0 ? std::char_traits<char>::length(newText)
                                           : static_cast<std::size_t>(newLength);
    text.assign(newText, size);
    hasText = true;
    // Must be set before readNumber(), because normalise() tests it. The text stays as written:
    // "007" holds the integer 7 but still reads as "007".
    length = static_cast<std::int32_t>(size);
    if (ownership != kAlias)
        aliasTarget = 0;
    if (size > 0 && startsNumber(text[0]))
        readNumber();
    else
        type = kString;
}

void YVariable::setInt(std::int64_t number) {
    YVariable& v = resolved();
    if (v.kind != kPlain)
        return;
    v.dropTrinket(true);
    // Same limits as normalise(): 3000000000 does not fit 32 bits and is held as a double.
    if (number >= -2000000000 && number <= 2000000000) {
        v.type = kInteger;
        v.value.integer = static_cast<std::int32_t>(number);
    } else {
        v.type = kDouble;
        v.value.real = static_cast<double>(number);
    }
    v.rewriteText();
}

void YVariable::setDouble(double number) {
    YVariable& v = resolved();
    if (v.kind != kPlain)
        return;
    v.dropTrinket(true);
    v.normalise(number);
    v.rewriteText();
}

void YVariable::setTrinket(QZScriptableObject* trinket) {
    YVariable& v = resolved();
    if (v.kind != kPlain)
        return;
    // Storing the same object again must do nothing, since the release below could delete the very
    // object being stored.
    if (v.type == kTrinket && v.value.trinket == trinket)
        return;
    // This also turns a borrower into an owner, so the new trinket is owned unless the caller
    // changes ownership afterwards, as copyValue() does. An alias stays an alias and does not
    // delete what it holds.
    v.dropTrinket(true);
    if (trinket == nullptr) {
        v.type = kEmpty;
        v.length = -1;
        v.hasText = false;
        v.text.clear();
        return;
    }
    v.type = kTrinket;
    v.value.trinket = trinket;
    v.text.assign(kTrinketText);
    v.hasText = true;
    v.length = 1;
}

void YVariable::releaseTrinket(bool deleteIt) {
    resolved().dropTrinket(deleteIt);
}

// A trinket is copied according to ownership. Two owners each need their own object, so it is
// duplicated; an unbound alias is linked to the source; in the remaining cases the object is
// shared and the destination marked as a borrower, so that it is not deleted twice.
void YVariable::copyValue(YVariable& source) {
    if (&source == this)
        return;
    YVariable& from = source.target();
    YVariable& to = resolved();
    if (&from == &to)
        return;
    if (from.type == kTrinket && from.value.trinket) {
        QZScriptableObject* trinket = from.value.trinket;
        if (to.ownership == kOwns && from.ownership == kOwns) {
            to.setTrinket(trinket->duplicate());
        } else if (to.ownership == kAlias) {
            const std::int32_t index = YHeap::instance().indexOfVariable(from);
            if (index > 0) {
                to.dropTrinket(false);
                to.aliasTarget = index;
            } else {
                to.setTrinket(trinket);
            }
        } else {
            to.setTrinket(trinket);
            to.ownership = kBorrows;
        }
        return;
    }
    // Other values travel as text through a local string, and set() works out the type again.
    std::string value;
    from.resolveText(value);
    to.set(value);
}

// ---- reading

const char* YVariable::getText(std::int32_t* outLength) {
    YVariable& v = resolved();
    const std::string* result = nullptr;
    switch (v.kind) {
    case kPlain:
        // A plain variable without text reads as its own name.
        result = (v.type == kEmpty || !v.hasText) ? &v.name : &v.text;
        break;
    case kLiteral:
        if (v.name == "?") {
            std::string& buffer = nextBuffer();
            // "?" gives a new digit from 0 to 9 on every read.
            buffer.assign(1, static_cast<char>('0' + YRandom::next() % 10));
            result = &buffer;
        } else if (!v.name.empty() && (v.name[0] == '"' || v.name[0] == '\'')) {
            std::string& buffer = nextBuffer();
            buffer.assign(v.name.size() >= 2 ? std::string_view(v.name).substr(1, v.name.size() - 2)
                                             : std::string_view());
            result = &buffer;
        } else {
            result = &v.name;
        }
        break;
    default: {
        std::string& buffer = nextBuffer();
        // The buffer is reused by nested reads: resolve into a local first.
        std::string out;
        v.resolveText(out);
        buffer.swap(out);
        result = &buffer;
        break;
    }
    }
    if (outLength)
        *outLength = static_cast<std::int32_t>(result->size());
    return result->c_str();
}

std::string YVariable::getString() {
    std::int32_t n = 0;
    const char* t = getText(&n);
    return std::string(t, static_cast<std::size_t>(n));
}

namespace {

// The compound name's target: the base followed by each non-empty part text after a ".".
std::int32_t resolveCompound(YVariable& v) {
    const YReadDepth level(&v.name);
    if (!level.entered())
        return -1; // no variable
    YHeap& heap = YHeap::instance();
    const std::string_view n(v.name);
    std::string built(n.substr(0, n.find('.')));
    for (std::int16_t part : v.operands) {
        YVariable* p = heap.at(part);
        if (p == nullptr || p == &v)
            continue;
        const std::string t = p->getString();
        if (t.empty())
            continue;
        built += '.';
        built += t;
    }
    // A read that failed below leaves the name incomplete, so stop before a variable is added
    // under it.
    if (YReadDepth::failing())
        return -1;
    return heap.findOrAddKind(built.data(), static_cast<std::int32_t>(built.size()),
                              YVariable::kPlain);
}

std::int32_t intOf(std::int16_t operand) {
    YVariable* v = YHeap::instance().at(operand);
    return v ? v->getInt() : 0;
}

} // namespace

// Returns the target's heap index, above zero, for a compound, and minus the text length for the
// other kinds. 0 means an empty text or a name that could not be resolved.
std::int32_t YVariable::resolveText(std::string& out) {
    YVariable& v = resolved();
    out.clear();
    switch (v.kind) {
    case kPlain:
    case kLiteral: {
        std::int32_t n = 0;
        const char* t = v.getText(&n);
        out.assign(t, static_cast<std::size_t>(n));
        return -n;
    }
    case kCompound: {
        const std::int32_t index = resolveCompound(v);
        YVariable* target = YHeap::instance().at(index);
        if (target && target != &v)
            out = target->getString();
        return index > 0 ? index : 0;
    }
    case kSubstring: {
        const YReadDepth level(&v.name);
        if (!level.entered())
            return 0;
        YVariable* base = v.operands.size() == 3 ? YHeap::instance().at(v.operands[0]) : nullptr;
        if (base == nullptr || base == &v)
            return 0;
        const std::string whole = base->getString();
        if (YReadDepth::failing())
            return 0;
        // Positions count from 1 and are held in 64 bits, so the sums below cannot overflow. For
        // "hello", "s|3" gives "llo", "s||2" starts at 5 - 2 + 1 = 4 and gives "lo", and "s|2|3"
        // gives "ell".
        const std::int64_t size = static_cast<std::int64_t>(whole.size());
        std::int64_t start = 1;
        std::int64_t count = size;
        if (v.length == 1) {
            start = intOf(v.operands[1]);
            if (start < 2)
                start = 1;
        } else if (v.operands[1] == -1) {
            count = std::clamp<std::int64_t>(intOf(v.operands[2]), 0, size);
            start = size - count + 1;
        } else {
            start = intOf(v.operands[1]);
            if (start < 2)
                start = 1;
            count = std::clamp<std::int64_t>(intOf(v.operands[2]), 0, size);
        }
        if (start > size)
            return 0;
        // Cuts the count at the end of the text: start 4 and count 5 in "hello" leave 2
        // characters.
        count = std::min(count, size - start + 1);
        out = whole.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
        return -static_cast<std::int32_t>(out.size());
    }
    case kExpression:
        // When evaluation reports an error, the expression's name stands in for its result.
        if (v.evaluate(out) != 0)
            out = v.name;
        return -static_cast<std::int32_t>(out.size());
    default:
        out = v.name;
        return -static_cast<std::int32_t>(out.size());
    }
}

// Unlike resolved(), this also goes from a compound to the variable it names, which may be added
// to the heap on the way. If there is none, the compound itself comes back, so callers must still
// check the kind.
YVariable& YVariable::target() {
    YVariable& v = resolved();
    if (v.kind != kCompound)
        return v;
    YVariable* to = YHeap::instance().at(resolveCompound(v));
    return (to && to != &v) ? to->resolved() : v;
}

// Plain variables and literals answer from the stored number, and 0 if they hold text, so a quoted
// "12" gives 0. The other kinds build their text first and convert that.
std::int32_t YVariable::getInt() {
    YVariable& v = resolved();
    if (v.kind == kPlain || v.kind == kLiteral) {
        if (v.type == kInteger)
            return v.value.integer;
        if (v.type == kDouble)
            return YNumber::roundToInt(v.value.real);
        return 0;
    }
    std::string t;
    v.resolveText(t);
    return YNumber::toInt(t);
}

double YVariable::getDouble() {
    YVariable& v = resolved();
    if (v.kind == kPlain || v.kind == kLiteral) {
        if (v.type == kInteger)
            return v.value.integer;
        if (v.type == kDouble)
            return v.value.real;
        return 0;
    }
    std::string t;
    v.resolveText(t);
    return YNumber::toDouble(t);
}

QZScriptableObject* YVariable::getTrinket() {
    YVariable& v = target();
    return (v.kind == kPlain && v.type == kTrinket) ? v.value.trinket : nullptr;
}

// Does not follow compounds: for one of those this is the number of name parts, not the length of
// a text. A trinket gives 1 and an empty variable -1.
std::int32_t YVariable::getLength() {
    return resolved().length;
}

bool YVariable::hasValue() {
    return resolved().type != kEmpty;
}

bool YVariable::isEmpty() {
    return resolved().type == kEmpty;
}
