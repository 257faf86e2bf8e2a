// Script values: classification of names, reading and writing, substrings, expressions.
#include "qzscrptb.h"
#include "rvar.h"
#include "ynumber.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The heap is one shared instance, so each test starts by clearing it and putting the fixed
// variables back. Without that, a name set in one test would no longer read as unset in the next.
struct Values : ::testing::Test {
    YHeap& heap = YHeap::instance();
    void SetUp() override {
        heap.clear();
        heap.setUp();
        scriptError = 0;
    }
    void TearDown() override { heap.clear(); }
    // Adds the name when it is missing, so merely asking for a variable creates it, unset.
    YVariable& var(const char* name) { return *heap.at(heap.findOrAdd(name)); }
    // The text an operand reads as, as a statement's operand would.
    std::string read(const std::string& operand) {
        const std::int32_t index =
            heap.compileOperand(operand.data(), static_cast<std::int32_t>(operand.size()));
        // A negative index means the operand did not compile. An operand that compiles but fails
        // in evaluation does not give "<error>" here: it reads as its own text.
        return index < 0 ? std::string("<error>") : heap.at(index)->getString();
    }
    // The error of compiling and evaluating an operand (0 when it reads as a value).
    std::int32_t errorOf(const std::string& operand) {
        // Cleared first because a failed compile leaves its code in this global, where an older
        // code could be mistaken for the new one.
        scriptError = 0;
        const std::int32_t index =
            heap.compileOperand(operand.data(), static_cast<std::int32_t>(operand.size()));
        if (index < 0)
            return scriptError;
        std::string out;
        // Some errors appear only now: "1/0" compiles to a valid index, and evaluate is what
        // returns 5.
        return heap.at(index)->evaluate(out);
    }
};

TEST_F(Values, FixedVariablesAfterSetUp) {
    var("door").set("open");
    // The variable set above must not survive this: afterwards only the three fixed ones remain,
    // at indexes 0 to 2, and "door" is not found.
    heap.clear();
    heap.setUp();
    EXPECT_EQ(heap.getCount(), 3);
    EXPECT_EQ(heap.at(0)->name, "SYSTEM");
    EXPECT_EQ(heap.at(0)->getString(), "WIN");
    EXPECT_EQ(heap.at(0)->ownership, YVariable::kBorrows);
    EXPECT_EQ(heap.at(1)->name, "RECEIVER");
    EXPECT_EQ(heap.at(1)->ownership, YVariable::kAlias);
    EXPECT_EQ(heap.at(2)->name, "RESULT");
    EXPECT_EQ(heap.indexOf("door"), -1);
    EXPECT_EQ(heap.at(3), nullptr);
    EXPECT_EQ(heap.at(-1), nullptr);
}

TEST_F(Values, NamesAreClassified) {
    struct Case {
        const char* name;
        std::int32_t kind;
        std::int32_t length;
    };
    // The length depends on the kind. It is -1 for a plain name, the character count with quotes
    // for a literal ('ab' gives 4), the number of parts after the first for a compound name (a.b.c
    // gives 2), and the number of bars for a substring. Dotted names stay plain when the later
    // parts are all numbers, as in x.1.-2.
    const Case cases[] = {
        {"door", YVariable::kPlain, -1},     {"x.1", YVariable::kPlain, -1},
        {"x.1.-2", YVariable::kPlain, -1},   {"x.i", YVariable::kCompound, 1},
        {"a.b.c", YVariable::kCompound, 2},  {"x.1.i", YVariable::kCompound, 2},
        {"12", YVariable::kLiteral, 2},      {"-4.5", YVariable::kLiteral, 4},
        {".5", YVariable::kLiteral, 2},      {"+", YVariable::kLiteral, 1},
        {"'ab'", YVariable::kLiteral, 4},    {"\"ab cd\"", YVariable::kLiteral, 7},
        {"?", YVariable::kLiteral, 1},       {"a|2", YVariable::kSubstring, 1},
        {"a|2|3", YVariable::kSubstring, 2}, {"a||3", YVariable::kSubstring, 2},
        {"a.b|2", YVariable::kSubstring, 1},
    };
    for (const Case& c : cases) {
        YVariable& v = var(c.name);
        EXPECT_EQ(v.kind, c.kind) << c.name;
        EXPECT_EQ(v.length, c.length) << c.name;
    }
    // Operands are heap indexes, and -1 marks a start position that was left out. The first
    // operand is the variable being cut, which may itself be a compound name.
    EXPECT_EQ(var("a||3").operands[1], -1);
    EXPECT_EQ(heap.at(var("a|2|3").operands[0])->name, "a");
    EXPECT_EQ(heap.at(var("a.b|2").operands[0])->kind, YVariable::kCompound);
}

TEST_F(Values, PlainAndLiteralTexts) {
    EXPECT_EQ(var("door").getString(), "door");
    var("door").set("open");
    EXPECT_EQ(var("door").getString(), "open");
    // Null text with kEmptyDelete makes the variable unset again, so it goes back to reading as
    // its own name.
    var("door").set(nullptr, YVariable::kEmptyDelete);
    EXPECT_EQ(var("door").getString(), "door");
    EXPECT_EQ(var("'ab cd'").getString(), "ab cd");
    EXPECT_EQ(var("\"x\"").getString(), "x");
    EXPECT_EQ(var("12abc").getString(), "12abc");
    EXPECT_EQ(var("'").getString(), "");
}

TEST_F(Values, SetReadsNumbers) {
    struct Case {
        const char* text;
        std::int32_t type;
        std::int32_t asInt;
        double asDouble;
    };
    // The type comes from the number at the start of the text, while the text itself is kept. As
    // an integer a half goes down: 2.5 gives 2 and -2.5 gives -3, while 2.6 gives 3. Size counts
    // as well as length: 2000000001 has only ten characters and is still a double.
    const Case cases[] = {
        {"12abc", YVariable::kInteger, 12, 12},
        {"-", YVariable::kInteger, 0, 0},
        {"+7", YVariable::kInteger, 7, 7},
        {"3.0", YVariable::kInteger, 3, 3},
        {"2.5", YVariable::kDouble, 2, 2.5},
        {"-2.5", YVariable::kDouble, -3, -2.5},
        {"2.6", YVariable::kDouble, 3, 2.6},
        {"1e3", YVariable::kInteger, 1000, 1000},
        // Eleven characters or more stay a double, integral or not.
        {"1234567890", YVariable::kInteger, 1234567890, 1234567890},
        {"00000000012", YVariable::kDouble, 12, 12},
        {"2000000001", YVariable::kDouble, 2000000001, 2000000001},
        {"-2000000000", YVariable::kDouble, -2000000000, -2000000000},
        // Decimal only: no hexadecimal, no infinity.
        {"0x10", YVariable::kInteger, 0, 0},
        {"1e999", YVariable::kDouble, std::numeric_limits<std::int32_t>::max(),
         std::numeric_limits<double>::max()},
        {"hello", YVariable::kString, 0, 0},
        {"inf", YVariable::kString, 0, 0},
    };
    for (const Case& c : cases) {
        // The same variable serves all cases, so each set must also replace the type left by the
        // case before.
        YVariable& v = var("v");
        v.set(c.text);
        EXPECT_EQ(v.type, c.type) << c.text;
        EXPECT_EQ(v.getString(), c.text) << "the text is kept as given";
        EXPECT_EQ(v.getInt(), c.asInt) << c.text;
        EXPECT_EQ(v.getDouble(), c.asDouble) << c.text;
    }
}

TEST_F(Values, NumbersAreWrittenLocaleFree) {
    YVariable& v = var("v");
    v.setDouble(3.5);
    EXPECT_EQ(v.getString(), "3.5");
    v.setDouble(std::sqrt(2.0));
    // Fourteen significant digits are written, the last one rounded: 1.41421356237309... ends in
    // 31.
    EXPECT_EQ(v.getString(), "1.4142135623731");
    // An integral double becomes an integer while the variable's text is short.
    YVariable& w = var("w");
    w.setDouble(6.0);
    EXPECT_EQ(w.type, YVariable::kInteger);
    EXPECT_EQ(w.getString(), "6");
    // Eleven characters of old text keep the variable a double when 6.0 is stored, though it is
    // still written as "6".
    w.set("12345678901");
    w.setDouble(6.0);
    EXPECT_EQ(w.type, YVariable::kDouble);
    EXPECT_EQ(w.getString(), "6");
    // The value does not fit in 32 bits, so it is held as a double and still written in full,
    // without an exponent.
    v.setInt(5000000000LL);
    EXPECT_EQ(v.type, YVariable::kDouble);
    EXPECT_EQ(v.getString(), "5000000000");
    v.setDouble(std::numeric_limits<double>::infinity());
    EXPECT_EQ(v.type, YVariable::kDouble);
    // Reading as an integer never wraps: infinity and numbers that are too large stop at the
    // 32-bit maximum, and a NaN reads as 0.
    EXPECT_EQ(v.getInt(), std::numeric_limits<std::int32_t>::max());
    v.setDouble(std::nan(""));
    EXPECT_EQ(v.getInt(), 0);
    EXPECT_EQ(YNumber::toInt("  -42xyz"), -42);
    EXPECT_EQ(YNumber::toInt("99999999999"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(YNumber::toInt("abc"), 0);
}

TEST_F(Values, CompoundNamesResolveAtRunTime) {
    var("x.3").set("three");
    // With i unset, i reads as its own name: x.i names the variable "x.i".
    EXPECT_EQ(var("x.i").getString(), "x.i");
    // The parts are looked up at each read, so setting i redirects the existing x.i to x.3 without
    // compiling it again.
    var("i").set("3");
    EXPECT_EQ(var("x.i").getString(), "three");
    var("y.i").set("ignored: a compound name is written through its target");
    EXPECT_EQ(var("y.3").getString(), "y.3");
    // target() gives the variable the name stands for at this moment, here y.3, and a write has to
    // go through it.
    var("y.i").target().set("made");
    EXPECT_EQ(var("y.3").getString(), "made");
    // Empty parts are left out.
    var("e").set("");
    var("x.e").target().set("base");
    EXPECT_EQ(var("x").getString(), "base");
}

TEST_F(Values, ResolvedTextsAndTheirTargets) {
    var("x.3").set("three");
    var("i").set("3");
    std::string out;
    // The result is the heap index of the variable the text came from, so x.i reports x.3. A
    // quoted literal has no such variable and gives -6.
    EXPECT_EQ(var("x.i").resolveText(out), heap.indexOf("x.3"));
    EXPECT_EQ(out, "three");
    EXPECT_EQ(var("'quoted'").resolveText(out), -6);
    EXPECT_EQ(out, "quoted");
    // Two texts read from other forms stay valid at a time.
    const char* first = var("'one'").getText();
    const char* second = var("'two'").getText();
    EXPECT_STREQ(first, "one");
    EXPECT_STREQ(second, "two");
    std::int32_t length = 0;
    // The length is that of the resolved text, five for "three", not that of the name x.i.
    EXPECT_STREQ(var("x.i").getText(&length), "three");
    EXPECT_EQ(length, 5);
}

TEST_F(Values, Substrings) {
    var("s").set("abcdef");
    var("n").set("2");
    struct Case {
        const char* form;
        const char* text;
    };
    // Positions count from 1, and a start of 0 works like 1. A count that runs past the end is cut
    // short, so s|5|9 gives "ef"; a negative count gives nothing. With the start left out, the
    // count is taken from the end: s||2 gives "ef". Variables work as positions too: with n at 2,
    // s|n|n is "bc".
    const Case cases[] = {
        {"s|3", "cdef"},  {"s|1", "abcdef"},  {"s|0", "abcdef"}, {"s|6", "f"},    {"s|7", ""},
        {"s|2|3", "bcd"}, {"s|0|2", "ab"},    {"s|5|9", "ef"},   {"s|7|1", ""},   {"s|2|-1", ""},
        {"s||2", "ef"},   {"s||9", "abcdef"}, {"s||0", ""},      {"s|n|n", "bc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(var(c.form).getString(), c.text) << c.form;
}

TEST_F(Values, QuestionMarkDrawsADigitEachRead) {
    YRandom::seed(1);
    std::string digits;
    for (int i = 0; i < 6; ++i)
        digits += var("?").getString();
    // The same seed replays the same sequence, so the digits can be predicted: each read of "?"
    // takes one number from the generator, modulo 10.
    YRandom::seed(1);
    std::string expected;
    for (int i = 0; i < 6; ++i)
        expected += static_cast<char>('0' + YRandom::next() % 10);
    EXPECT_EQ(digits, expected);
    // The generator: seed * 22695477 + 1, bits 16 to 30.
    YRandom::seed(0);
    EXPECT_EQ(YRandom::next(), 0);
    // The first call left the state at 1, so this one makes it 22695478, whose upper bits give
    // 346.
    EXPECT_EQ(YRandom::next(), static_cast<std::int32_t>((22695478u >> 16) & 0x7FFF));
}

TEST_F(Values, Expressions) {
    var("a").set("5");
    // The quotes are part of the stored text. "$t" evaluates that text as an expression, which
    // removes them and leaves abc.
    var("t").set("'abc'");
    struct Case {
        const char* text;
        const char* result;
    };
    // Plus adds two numbers but joins when one side is a word, so 12+'cd' is "12cd". Quoted
    // numerals still compare as numbers, which is why '10'<'9' is "0". The remainder takes the
    // sign of the left side: (0-7)%2 is -1. "@" gives a position counted from 1, or 0 when nothing
    // is found. b was never set, so it reads as the word "b" and cannot be multiplied.
    const Case cases[] = {
        {"7/2", "3.5"},
        {"6/2", "3"},
        {"7\\2", "3"},
        {"(0-7)%2", "-1"},
        {"7%(0-2)", "1"},
        {"2^0.5", "1.4142135623731"},
        {"2^10", "1024"},
        {"'ab'+'cd'", "abcd"},
        {"12+'cd'", "12cd"},
        {"12+3", "15"},
        {"a+b*2", "<error>"}, // b is not a number
        {"1+2*3", "7"},
        {"(1+2)*3", "9"},
        {"10-4-3", "3"},
        {"2*3-4*5", "-14"},
        {"-a", "-5"},
        {"-", "-"}, // only a dropped operator: the word itself
        {"!", "!"},
        {"'abc'<'abd'", "1"},
        {"'10'<'9'", "0"},
        {"'b'>'a'", "1"},
        {"3=3.0", "1"},
        {"'ab'='ab'", "1"},
        {"'ab'#'ab'", "0"},
        {"'cd'@'abcd'", "3"},
        {"'x'@'abcd'", "0"},
        {"''@'abcd'", "1"},
        {"1!2", "0"},
        {"~'hello'", "5"},
        {"~~'hello'", "1"},
        {"$t", "abc"},
        {"a+", "5"},
        {"2000000000+2000000000", "4000000000"},
        {"(0-2000000000)*3", "-6000000000"},
        {"1.5*2", "3"},
    };
    for (const Case& c : cases) {
        // The error is checked first because read() would return the expression's own text after a
        // failed evaluation, which looks like a result.
        const std::string got = errorOf(c.text) == 0 ? read(c.text) : "<error>";
        EXPECT_EQ(got, c.result) << c.text;
    }
}

TEST_F(Values, ExpressionErrors) {
    var("s").set("word");
    // This holds 64 characters, so joining it with itself passes the longest allowed result of 127
    // by one, while 64 + 63 just fits.
    const std::string long128(64, 'x');
    var("l").set(long128);
    var("l2").set(std::string(63, 'y'));
    struct Case {
        std::string text;
        std::int32_t error;
    };
    // A divisor need not be exactly zero to fail: 1/0.00001 gives 5 like 1/0, while 1/0.001 is
    // accepted. 1%0.5 gets the same code as 1\0. Code 7 stands for a word where a number is
    // needed, as in s-1.
    const Case cases[] = {
        {"(1+2", 1},      {"1+2)", 1},    {"'ab", 1},
        {"(1)2", 1},      {"", 2},        {std::string(128, 'a'), 2},
        {"l+l", 2},  // 128 characters
        {"l+l2", 0}, // 127 characters
        {"()", 2},        {"a+-1", 3},    {"1**2", 3},
        {"1\\0", 4},      {"1%0.5", 4},   {"1/0", 5},
        {"1/0.00001", 5}, {"1/0.001", 0}, {"(0-8)^0.5", 5},
        {"s-1", 7},       {"s*1", 7},     {"2^s", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.text), c.error) << c.text;
    // A failed expression reads as its own text.
    EXPECT_EQ(read("1/0"), "1/0");
    EXPECT_EQ(read("s-1"), "s-1");
}

TEST_F(Values, CodeIsPostfix) {
    ASSERT_EQ(heap.compileExpression("a+b*c", 5), 0);
    EXPECT_EQ(heap.compiledCode(), "s+s*ttt");
    // The operands are kept as heap indexes in the order they appear in the text: a first, c
    // third.
    ASSERT_EQ(heap.compiledOperands().size(), 3u);
    EXPECT_EQ(heap.at(heap.compiledOperands()[0])->name, "a");
    EXPECT_EQ(heap.at(heap.compiledOperands()[2])->name, "c");
    ASSERT_EQ(heap.compileExpression("-x", 2), 0);
    EXPECT_EQ(heap.compiledCode(), "s-tz");
    ASSERT_EQ(heap.compileExpression("door", 4), 0);
    // A single word has no operators, so its variable is fetched through compiledOperand() instead
    // of by running code.
    EXPECT_FALSE(heap.isOperatorExpression());
    EXPECT_EQ(heap.at(heap.compiledOperand())->name, "door");
}

TEST_F(Values, DeepAndSelfReferencingExpressionsStop) {
    // x='$x': every "$" reads x again.
    var("x").set("$x");
    // Evaluation has to give up with an error instead of recursing without end. The operand itself
    // compiles, so it then reads as its own text.
    EXPECT_NE(errorOf("$x"), 0);
    EXPECT_EQ(read("$x"), "$x");
    // A chain of texts naming each other, deeper than "$" may go.
    for (int i = 0; i < 40; ++i)
        var(("c" + std::to_string(i)).c_str()).set("$c" + std::to_string(i + 1));
    // From c0 it takes 41 "$" steps to reach this 9, which is too deep; from c30 it takes 11,
    // which works.
    var("c40").set("9");
    EXPECT_NE(errorOf("$c0"), 0);
    EXPECT_EQ(read("$c30"), "9");
    // The longest operand of nested prefix operators.
    const std::string tildes = std::string(126, '~') + "x";
    // 126 tildes and the x make 127 characters, the longest operand accepted.
    EXPECT_EQ(errorOf(tildes), 0);
    // x holds "$x", so the innermost "~" gives 2. The next one measures the text "2" and gives 1,
    // and every further level stays at 1.
    EXPECT_EQ(read(tildes), "1");
    const std::string parens = std::string(63, '(') + "1" + std::string(63, ')');
    EXPECT_EQ(read(parens), "1");
}

TEST_F(Values, ConditionsReadAsText) {
    // A condition is false when its text begins with "0".
    EXPECT_EQ(read("0.5")[0], '0');
    // The difference is written as "0", so a condition of 1-1 is false; 0.5 is false too, although
    // it is not zero.
    EXPECT_EQ(read("1-1"), "0");
}

} // namespace
