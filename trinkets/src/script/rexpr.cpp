// Expressions: compiled into a postfix code ("s" and an operator, "t" an operand, "z" the
// integer 0), read from the front, operands consumed from the last to the first.
#include "qzalert.h"
#include "qzscrptb.h"
#include "readdepth.h"
#include "rthread.h"
#include "rvar.h"
#include "ynumber.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

// The levels are split in this order, so level 1 binds weakest and level 3 tightest. Comparisons
// share level 1 with + and -, and operators of one level run from left to right: 1<2+3 is read as
// (1<2)+3 and gives 4.
constexpr std::string_view kLevel1 = "+-<>=#";
constexpr std::string_view kLevel2 = "*/\\%@^!";
constexpr std::string_view kLevel3 = "~$";

// Must name the same characters as kLevel3. The compiler puts no 'z' in front of these operators
// and the evaluator reads one operand for them, so a character in just one of the two places would
// put code and operands out of step.
bool isUnary(char c) {
    return c == '~' || c == '$';
}

// How deep "$" may nest (a text that names itself would never end).
constexpr int kMaxDollarDepth = 16;
// Counted apart from readDepth: it rises only while dollar() evaluates a compiled text, and its
// bound is much lower.
int dollarDepth = 0;

// The reading in progress: its depth, the outermost name, and what went past the bound.
int readDepth = 0;
// Borrowed from whoever entered the outermost level, so it holds only while that level lives; its
// destructor resets it.
const std::string* outermostName = nullptr;
bool overflowed = false;
std::string overflowName;

} // namespace

YReadDepth::YReadDepth(const std::string* name) {
    // With 256 levels open the next one is refused. It leaves readDepth as it is, and entered_
    // stays false so that its destructor does not count down either.
    if (readDepth >= kMaxDepth) {
        // Only the first overflow of a reading is recorded. The outermost name is preferred; this
        // level's own name serves when the outermost level was entered with null.
        if (!overflowed) {
            overflowed = true;
            const std::string* what = outermostName ? outermostName : name;
            overflowName = what ? *what : std::string();
        }
        scriptError = 2;
        return;
    }
    if (readDepth == 0)
        outermostName = name;
    ++readDepth;
    entered_ = true;
}

bool YReadDepth::failing() {
    return overflowed;
}

YReadDepth::~YReadDepth() {
    if (!entered_ || --readDepth > 0)
        return;
    outermostName = nullptr;
    if (!overflowed)
        return;
    // Reset before the alert: a reading started from there must find failing() false and be able
    // to record an overflow of its own. The message is a local string for the same reason, as
    // overflowName may be written again.
    overflowed = false;
    std::string text = "Expression nested too deeply: ";
    constexpr std::size_t kShown = 60;
    // A name of 61 bytes is shown as its first 60 and "..."; one of exactly 60 is shown whole.
    text.append(overflowName, 0, kShown);
    if (overflowName.size() > kShown)
        text += "...";
    overflowName.clear();
    if (const YThread* t = YThread::currentThread(); t && !t->scriptName.empty())
        text += " (" + t->scriptName + ")";
    // At the outermost level: whatever the alert runs starts a reading of its own.
    QZAlert(text.c_str(), kQZAlertStyle);
}

struct YHeap::Compiler {
    YHeap& heap;
    // The code as pushed; read forwards, the code is its reverse.
    std::string pushed;
    // Heap indices in the order the operands stand in the text. They are not reversed with the
    // code; the evaluator takes them from the back instead.
    std::vector<std::int16_t> operands;
    std::int32_t error = 0;

    // The first error wins, so a later and less exact one cannot replace it.
    void fail(std::int32_t code) {
        if (error == 0)
            error = code;
    }

    // Splits at the operators of one level (1 to 3) and compiles each piece with the next.
    void split(std::string_view text, int level) {
        const std::string_view set = level == 1 ? kLevel1 : level == 2 ? kLevel2 : kLevel3;
        struct Piece {
            std::string_view text;
            // The operators before the piece, outermost first (more than one only for nested
            // prefix operators).
            std::string ops;
        };
        std::vector<Piece> pieces;
        std::string ops;
        bool first = true;
        int depth = 0;
        char quote = 0;
        std::size_t start = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // Inside quotes operators and brackets are plain text, and so is the other quote
            // character. A doubled quote closes and reopens at once, so 'a''b' stays one operand.
            if (quote) {
                if (c == quote)
                    quote = 0;
                continue;
            }
            if (c == '\'' || c == '"') {
                quote = c;
                continue;
            }
            if (c == '(') {
                ++depth;
                continue;
            }
            if (c == ')') {
                // Catches brackets that balance overall but do not match: (a)(b) reaches primary()
                // as one piece, is stripped to a)(b, and goes below zero at its first bracket.
                if (--depth < 0) {
                    fail(1);
                    return;
                }
                continue;
            }
            if (depth != 0 || set.find(c) == std::string_view::npos)
                continue;
            const std::string_view piece = text.substr(start, i - start);
            if (piece.empty()) {
                // A missing left side at the start becomes 0, so -x is 0-x. The 'z' is pushed
                // during the scan, before any piece is compiled, and so lies where a first piece
                // would have put its code.
                if (first || error) {
                    if (!isUnary(c))
                        pushed += 'z';
                } else if (isUnary(c)) {
                    // A prefix operator right after another: nested, ~~x is ~(~x).
                    ops += c;
                    start = i + 1;
                    continue;
                } else {
                    // Two operators in a row with nothing between them, such as a+-b. The scan
                    // goes on, but no piece is compiled once an error is set.
                    fail(3);
                }
            } else {
                pieces.push_back(Piece{piece, ops});
            }
            first = false;
            ops.assign(1, c);
            start = i + 1;
        }
        if (depth != 0 || quote) {
            fail(1);
            return;
        }
        // An operator at the very end is dropped.
        if (start < text.size())
            pieces.push_back(Piece{text.substr(start), ops});
        if (error)
            return;
        for (const Piece& piece : pieces) {
            if (level < 3)
                split(piece.text, level + 1);
            else
                primary(piece.text);
            if (error)
                return;
            // Innermost first: ~$x has ops "~$" and pushes "t$s~s", which reads forwards as
            // "s~s$t", so ~ is applied to the result of $x.
            for (auto op = piece.ops.rbegin(); op != piece.ops.rend(); ++op) {
                pushed += *op;
                pushed += 's';
            }
        }
    }

    void primary(std::string_view text) {
        // Pieces are never empty here, which front() needs. Brackets leave no trace in the code:
        // the inside starts again at level 1 and its code simply lands in this place.
        if (text.front() == '(') {
            if (text.size() < 2 || text.back() != ')') {
                fail(1);
                return;
            }
            const std::string_view inside = text.substr(1, text.size() - 2);
            if (inside.empty()) {
                fail(2);
                return;
            }
            split(inside, 1);
            return;
        }
        const std::int32_t index = heap.findOrAdd(text);
        // Operands are stored in 16 bits, so an expression can only refer to the first 32768 heap
        // entries. The variable itself may already have been added when this fails.
        if (index < 0 || index > 32767) {
            fail(2);
            return;
        }
        operands.push_back(static_cast<std::int16_t>(index));
        pushed += 't';
    }
};

std::int32_t YHeap::compileExpression(const char* text, std::int32_t length) {
    code.clear();
    codeOperands.clear();
    if (text == nullptr || length <= 0 || length > YVariable::kMaxText) {
        scriptError = 2;
        return 2;
    }
    Compiler compiler{*this, {}, {}, 0};
    compiler.split(std::string_view(text, static_cast<std::size_t>(length)), 1);
    // Reached when only prefix operators were given: a lone "~" pushes neither 'z' nor an operand.
    if (compiler.error == 0 && compiler.pushed.empty())
        compiler.fail(2);
    if (compiler.error) {
        scriptError = compiler.error;
        return compiler.error;
    }
    // a-b*2 pushes "ttt*s-s" and is stored as "s-s*ttt" with the operands a, b, 2. The operator
    // comes ahead of its sides, so the evaluator can descend without a stack of its own.
    code.assign(compiler.pushed.rbegin(), compiler.pushed.rend());
    codeOperands = std::move(compiler.operands);
    // The test for 's' keeps real operations without operands apart: -(-) compiles to "s-zz",
    // which is 0-0, while a lone - leaves just "z" and is taken as a word.
    if (code.front() != 's' && codeOperands.empty()) {
        // Only dropped operators ("-", "!"): the word stands for itself.
        const std::int32_t index =
            findOrAdd(std::string_view(text, static_cast<std::size_t>(length)));
        code = "t";
        codeOperands.push_back(static_cast<std::int16_t>(index));
        if (index > 32767) {
            code.clear();
            codeOperands.clear();
            scriptError = 2;
            return 2;
        }
    }
    return 0;
}

std::int32_t YHeap::compileOperand(const char* text, std::int32_t length) {
    if (compileExpression(text, length) != 0)
        return -1;
    // The kind is part of the search because a plain variable may carry the same text as its name.
    // Text without an operator needs no expression entry, and the operand's own index is returned.
    if (isOperatorExpression())
        return findOrAddKind(text, length, YVariable::kExpression);
    return compiledOperand();
}

// ---- evaluation

struct YEvaluator {
    const std::string& code;
    const std::vector<std::int16_t>& operands;
    std::size_t pos = 0;
    // The operands not yet consumed. It starts at the variable's length and each "t" takes
    // operands[--counter], so of three operands the first "t" reads operands[2].
    std::int32_t counter;

    static void fail(std::int32_t code) {
        if (scriptError == 0)
            scriptError = code;
    }

    void element(YVariable& out) {
        // Once an error is set every step returns at once and leaves out as it was, so callers
        // must test scriptError before they use the result.
        if (scriptError)
            return;
        if (pos >= code.size()) {
            fail(2);
            return;
        }
        const char c = code[pos++];
        if (c == 'z') {
            out.setInt(0);
            return;
        }
        if (c == 't') {
            if (counter <= 0) {
                fail(2);
                return;
            }
            YVariable* operand =
                YHeap::instance().at(operands[static_cast<std::size_t>(--counter)]);
            if (operand == nullptr) {
                fail(2);
                return;
            }
            out.copyValue(*operand);
            return;
        }
        if (c != 's' || pos >= code.size()) {
            fail(2);
            return;
        }
        const char op = code[pos++];
        // Operands alone cost no level here. The level lasts to the end of the call and so covers
        // both sides and the operation itself, including what "$" evaluates.
        const YReadDepth level(nullptr);
        if (!level.entered())
            return;
        YVariable right; // a borrowing plain temporary
        // The right side comes first because the code is reversed: for "s-tt" with operands a and
        // b the first "t" takes b and the second a, giving a-b.
        element(right);
        if (isUnary(op)) {
            applyUnary(op, right, out);
            return;
        }
        YVariable left;
        element(left);
        apply(op, left, right, out);
    }

    static bool numeric(const YVariable& v) {
        return v.type == YVariable::kInteger || v.type == YVariable::kDouble;
    }
    static double real(const YVariable& v) {
        return v.type == YVariable::kInteger ? v.value.integer : v.value.real;
    }

    static void applyUnary(char op, YVariable& operand, YVariable& out) {
        if (scriptError)
            return;
        if (op == '~') {
            if (operand.type == YVariable::kTrinket) {
                out.setInt(1);
                return;
            }
            std::int32_t n = 0;
            operand.getText(&n);
            out.setInt(n);
            return;
        }
        dollar(operand.getString(), out);
    }

    // The text compiled and evaluated as an expression.
    static void dollar(const std::string& text, YVariable& out) {
        if (dollarDepth >= kMaxDollarDepth) {
            fail(2);
            return;
        }
        YHeap& heap = YHeap::instance();
        // A text that does not compile fails the expression (compiling sets the error).
        const std::int32_t index =
            heap.compileOperand(text.data(), static_cast<std::int32_t>(text.size()));
        // Compiling has normally set its own error by now, and fail() then keeps that one.
        if (index < 0) {
            fail(2);
            return;
        }
        YVariable* v = heap.at(index);
        if (v == nullptr) {
            fail(2);
            return;
        }
        if (v->kind != YVariable::kExpression) {
            out.set(v->getString());
            return;
        }
        // Raised only around the evaluation, and lowered on failure as well, since element()
        // reports errors through scriptError and simply returns.
        ++dollarDepth;
        YEvaluator nested{v->text, v->operands, 0, v->length};
        YVariable result;
        nested.element(result);
        --dollarDepth;
        if (scriptError == 0)
            out.copyValue(result);
    }

    static void apply(char op, YVariable& left, YVariable& right, YVariable& out) {
        if (scriptError)
            return;
        if (left.type == YVariable::kTrinket && right.type == YVariable::kTrinket) {
            out.setInt(0);
            return;
        }
        // A mix of integer and double counts as numbers and is worked out in double; integer
        // arithmetic needs integers on both sides.
        const bool numbers = numeric(left) && numeric(right);
        const bool integers = left.type == YVariable::kInteger && right.type == YVariable::kInteger;
        // These operators have no meaning for text and give error 7. The others fall back to text
        // when either side is not a number.
        switch (op) {
        case '-':
        case '*':
        case '/':
        case '\\':
        case '%':
        case '^':
            if (!numbers) {
                fail(7);
                return;
            }
            break;
        default:
            break;
        }
        const double l = numbers ? real(left) : 0;
        const double r = numbers ? real(right) : 0;
        // The operation runs in 64 bits: 2147483647+1 reaches setInt as 2147483648.
        const std::int64_t li = integers ? left.value.integer : 0;
        const std::int64_t ri = integers ? right.value.integer : 0;
        switch (op) {
        case '+':
            if (numbers) {
                if (integers)
                    out.setInt(li + ri);
                else
                    out.setDouble(l + r);
            } else {
                std::string text = left.getString();
                text += right.getString();
                if (text.size() > static_cast<std::size_t>(YVariable::kMaxText)) {
                    fail(2);
                    return;
                }
                out.set(text);
            }
            return;
        case '-':
            if (integers)
                out.setInt(li - ri);
            else
                out.setDouble(l - r);
            return;
        case '*':
            if (integers)
                out.setInt(li * ri);
            else
                out.setDouble(l * r);
            return;
        case '/':
            // The square covers both signs: a divisor closer to zero than about 0.0001 counts as
            // zero, so 0.00005 gives error 5. The quotient is a double even for two integers.
            if (r * r < 1e-08) {
                fail(5);
                return;
            }
            out.setDouble(l / r);
            return;
        case '\\':
        case '%': {
            // Both sides are cut to whole numbers first: 7.9\2.9 is 7/2, giving 3, and 7.9%2.9
            // gives 1. A divisor of 0.5 becomes 0 and fails with error 4. A remainder takes the
            // sign of the left side, so -7%3 is -1.
            const std::int64_t a = YNumber::truncToInt64(l);
            const std::int64_t b = YNumber::truncToInt64(r);
            if (b == 0) {
                fail(4);
                return;
            }
            // The one quotient that does not fit: the lowest value by -1.
            if (b == -1) {
                if (op == '%')
                    out.setInt(0);
                else
                    out.setDouble(-static_cast<double>(a));
                return;
            }
            out.setInt(op == '\\' ? a / b : a % b);
            return;
        }
        case '^':
            // A negative base has no real power for a fractional exponent; pow would return NaN.
            if (l < 0 && r != std::trunc(r)) {
                fail(5);
                return;
            }
            out.setDouble(std::pow(l, r));
            return;
        case '@': {
            const std::string needle = left.getString();
            const std::string haystack = right.getString();
            // The left text is sought in the right one and the position counts from 1: b in abc
            // gives 2, and 0 means not found. An empty left text is found at 1.
            const std::size_t at = haystack.find(needle);
            out.setInt(at == std::string::npos ? 0 : static_cast<std::int64_t>(at) + 1);
            return;
        }
        case '!':
            out.setInt(0);
            return;
        case '<':
        case '>': {
            bool less;
            // One side that is not a number makes it a comparison of texts: 9<10 is 1 for numbers,
            // but 0 for texts, as "9" sorts after "1".
            if (numbers) {
                less = integers ? (op == '<' ? li < ri : ri < li) : (op == '<' ? l < r : r < l);
            } else {
                const std::string a = left.getString();
                const std::string b = right.getString();
                // Byte by byte, as unsigned bytes.
                less = op == '<' ? a < b : b < a;
            }
            out.setInt(less ? 1 : 0);
            return;
        }
        case '=':
        case '#': {
            bool equal;
            if (numbers)
                equal = integers ? li == ri : l == r;
            else
                equal = left.getString() == right.getString();
            // For # the first comparison is false, so the result is 1 exactly when equal is false:
            // 3#4 gives 1.
            out.setInt((op == '=') == equal ? 1 : 0);
            return;
        }
        default:
            fail(2);
            return;
        }
    }
};

std::int32_t YVariable::evaluate(std::string& result) {
    YVariable& v = resolved();
    if (v.kind != kExpression) {
        result = v.getString();
        return 0;
    }
    const YReadDepth level(&v.name);
    if (!level.entered())
        return scriptError;
    // A leftover error would make element() return at once. The reset comes after the level was
    // entered, so the error of a refused level is kept. On failure result stays untouched.
    scriptError = 0;
    YEvaluator evaluator{v.text, v.operands, 0, v.length};
    YVariable out;
    evaluator.element(out);
    if (scriptError == 0)
        result = out.getString();
    return scriptError;
}
