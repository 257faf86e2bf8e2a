// Compiled scripts (both byte orders, validation of everything read), the registry of global
// functions and the script file dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qzlink.h"
#include "rvar.h"
#include "scripttest.h"
#include "win/commdlg.h"

namespace {

// Little-endian numbers of a compiled file made by hand.
void append32(std::string& b, std::int32_t v) {
    // Bytes go out lowest first, and a negative value keeps its two's complement form, so -1
    // becomes four 0xFF bytes, which the records below use for "none".
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Just the low 16 bits of v are written, so -1 becomes FF FF, the entry that ends an operand list.
void append16(std::string& b, std::int32_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
}

using scripttest::debugLines;
using scripttest::readFile;
using scripttest::ScriptTest;
using scripttest::writeFile;
using Lines = std::vector<std::string>;

// Each group of lines puts a different kind of variable record or instruction into the compiled
// file: arithmetic, a quoted text, substring forms, element lists, compound names, a procedure,
// and a loop with continue. Dropping one would narrow what the round trip and damage tests reach.
const char kSample[] = "yield off\n"
                       "x=5\n"
                       "y=x*2+1\n"
                       "d=7/2\n"
                       "s='hello world'\n"
                       "say s|1|5 s||5 y d\n"
                       "c=[red green]\n"
                       "i=2\n"
                       "say c.i c.1\n"
                       "procedure p a\n"
                       "[\n"
                       " say 'in p' a\n"
                       "]\n"
                       "for k 1 3\n"
                       "[\n"
                       " if k=2\n"
                       "  continue\n"
                       " call p k\n"
                       "]\n";

// With s 'hello world', s|1|5 is the first five characters and s||5 the last five; y is 5*2+1 =
// 11. The closing bracket stays part of the second element, so c.2 is "green]". The pass with k=2
// is skipped by continue, which leaves p called with 1 and 3.
const Lines kSampleOutput = {"hello world 11 3.5", "green] red", "in p 1", "in p 3"};

// Rewrites a compiled file of tag 2 as the other byte order (tag 1).
std::string swapped(const std::string& in) {
    // The bytes are swapped in a copy while lengths and counts are read from the untouched input,
    // so a number already swapped can't mislead the walk.
    std::string out = in;
    // Offset 0 is the one-byte tag; the 32-bit instruction count follows it without padding.
    std::size_t at = 1;
    auto swap16 = [&] {
        std::swap(out[at], out[at + 1]);
        at += 2;
    };
    auto read32 = [&](std::size_t p) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(in[p + static_cast<std::size_t>(i)]);
        return static_cast<std::int32_t>(v);
    };
    // Returns the value as it stood in the input, because the caller needs it as a count or a type
    // to find the next field.
    auto swap32 = [&] {
        std::int32_t v = read32(at);
        std::swap(out[at], out[at + 3]);
        std::swap(out[at + 1], out[at + 2]);
        at += 4;
        return v;
    };
    out[0] = 1;
    std::int32_t n = swap32();
    // An instruction takes three bytes: an opcode, which has no byte order and is stepped over,
    // and a 16-bit operand.
    for (std::int32_t i = 0; i < n; ++i) {
        ++at;
        swap16();
    }
    std::int32_t m = swap32();
    for (std::int32_t i = 0; i < m; ++i)
        swap16();
    std::int32_t v = swap32();
    // The count includes three fixed variables that have no record in the file, so a count of 6
    // means three records follow.
    for (std::int32_t i = 3; i < v; ++i) {
        swap32(); // kind
        std::int32_t type = swap32();
        // What follows the type depends on it: type 3 carries one 32-bit number, type 4 a 16-bit
        // length and that many bytes, and other types nothing. Missing one of these would shift
        // every later field.
        if (type == 3)
            swap32();
        if (type == 4) {
            std::int32_t len =
                static_cast<unsigned char>(in[at]) | (static_cast<unsigned char>(in[at + 1]) << 8);
            swap16();
            at += static_cast<std::size_t>(len);
        }
        // These are the highest element, the alias target, the length and the ownership.
        for (int f = 0; f < 4; ++f)
            swap32();
        // Name and text are each a 32-bit length and raw bytes. A length of -1 means there is
        // none, and without the test the cast to size_t would move the position back by one.
        for (int s = 0; s < 2; ++s) {
            std::int32_t len = swap32();
            if (len > 0)
                at += static_cast<std::size_t>(len);
        }
        // A record without operands stores -1 here, so the loop doesn't run.
        std::int32_t k = swap32();
        for (std::int32_t j = 0; j < k; ++j)
            swap16();
    }
    // Ending exactly at the end of the file shows that the walk agrees with the writer's layout. A
    // field added to the format without a step here would fail at this line.
    EXPECT_EQ(at, in.size());
    return out;
}

// Both helpers leave the thread they made as the last one in threads, so that a test can
// disassemble or save it afterwards. They clear the list first, so a test must take what it needs
// from an earlier thread before calling them again.
class Compiled : public ScriptTest {
protected:
    // Loads a file as a new thread and runs it; the say lines, or the report when refused.
    Lines runFile(const std::string& name) {
        // Without this, lines said by an earlier script in the same test could be counted as
        // output of this one.
        std::remove("debug.txt");
        threads.clear();
        threads.push_back(std::make_unique<YThread>(name.c_str(), nullptr));
        YThread& t = *threads.back();
        // A refused file gives a single line, with a prefix that sets it apart from script output.
        if (!t.loaded)
            return {"REFUSED: " + YThread::lastReport().message};
        t.start();
        // Scripts run through this helper have to say all they are tested for within three passes.
        passes(3);
        return debugLines();
    }
    // The script is compiled but not started, so the file holds the variables as the compiler left
    // them, not as a run would leave them.
    std::string compiledSample() {
        writeFile("sample.mps", kSample);
        threads.clear();
        threads.push_back(std::make_unique<YThread>("sample.mps", nullptr));
        EXPECT_TRUE(threads.back()->saveCompiled("sample.bin"));
        return readFile("sample.bin");
    }
};

TEST_F(Compiled, RoundTripInBothByteOrders) {
    writeFile("sample.mps", kSample);
    EXPECT_EQ(runFile("sample.mps"), kSampleOutput);
    // Taken now because compiledSample and the next runFile replace the thread.
    std::string code = scripttools::disassemble(*threads.back());
    std::string bytes = compiledSample();
    // swapped reads its input as little-endian, so the rest of the test has meaning only if the
    // writer used tag 2.
    ASSERT_EQ(bytes[0], 2);
    EXPECT_EQ(runFile("sample.bin"), kSampleOutput);
    EXPECT_EQ(scripttools::disassemble(*threads.back()), code);
    writeFile("swapped.bin", swapped(bytes));
    EXPECT_EQ(runFile("swapped.bin"), kSampleOutput);
    // Written again before it runs, the loaded script gives the same file.
    threads.clear();
    // Loading the tag 1 file and saving it must give tag 2 bytes again, equal to the first file,
    // which shows that nothing in a record is lost or changed on the way through the loader.
    threads.push_back(std::make_unique<YThread>("swapped.bin", nullptr));
    ASSERT_TRUE(threads.back()->saveCompiled("again.bin"));
    EXPECT_EQ(readFile("again.bin"), bytes);
}

TEST_F(Compiled, AVariableSavedHoldingAnObjectReadsBackEmpty) {
    writeFile("obj.mps", "m=Mock m\nsay m\n");
    threads.push_back(std::make_unique<YThread>("obj.mps", nullptr));
    threads.back()->start();
    passes(2);
    // Makes sure that the variable really holds an object when it is saved; otherwise the empty
    // result after loading would prove nothing.
    ASSERT_NE(YHeap::instance().valueOf("m"), nullptr);
    ASSERT_TRUE(threads.back()->saveCompiled("obj.bin"));
    threads.clear();
    threads.push_back(std::make_unique<YThread>("obj.bin", nullptr));
    ASSERT_TRUE(threads.back()->loaded);
    EXPECT_EQ(YHeap::instance().valueOf("m"), nullptr);
    // A variable with no value reads as its own name.
    EXPECT_EQ(var("m"), "m");
}

TEST_F(Compiled, EveryCutOfAFileIsRefused) {
    std::string bytes = compiledSample();
    // Starts at 1 to keep the tag byte. With no bytes at all the file would be an empty text
    // script, which loads.
    for (std::size_t n = 1; n < bytes.size(); ++n) {
        writeFile("cut.bin", bytes.substr(0, n));
        threads.clear();
        threads.push_back(std::make_unique<YThread>("cut.bin", nullptr));
        // A cut inside the variable records may still be whole for fewer records than V
        // says: never.
        EXPECT_FALSE(threads.back()->loaded) << n;
    }
}

TEST_F(Compiled, DamagedFilesAreRefusedWithAReason) {
    std::string bytes = compiledSample();
    auto put16 = [](std::string& s, std::size_t at, std::int32_t v) {
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [](std::string& s, std::size_t at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // Reading the two low bytes of the count is enough for a script as small as the sample.
    std::int32_t n =
        static_cast<unsigned char>(bytes[1]) | (static_cast<unsigned char>(bytes[2]) << 8);
    // The operand entries begin after the tag, the count and n instructions of three bytes. With n
    // = 40 their count would be at 5 + 120 = 125.
    std::size_t ops = 5 + 3 * static_cast<std::size_t>(n);
    // Find a jump and an operand list in the sample's code.
    std::size_t jump = 0, list = 0;
    // Zero can stand for "not found", as the first instruction is at offset 5. The offsets kept
    // are those of the opcode, so the edits below add 1 to reach the operand.
    for (std::int32_t i = 0; i < n; ++i) {
        std::uint8_t op = static_cast<std::uint8_t>(bytes[5 + 3 * static_cast<std::size_t>(i)]);
        if (op == kOpJump && !jump)
            jump = 5 + 3 * static_cast<std::size_t>(i);
        if (op == kOpSay && !list)
            list = 5 + 3 * static_cast<std::size_t>(i);
    }
    ASSERT_NE(jump, 0u);
    ASSERT_NE(list, 0u);
    std::int32_t m =
        static_cast<unsigned char>(bytes[ops]) | (static_cast<unsigned char>(bytes[ops + 1]) << 8);
    // Skips the 32-bit operand count and m entries of two bytes; the first variable record's kind
    // comes four bytes further on.
    std::size_t vcount = ops + 4 + 2 * static_cast<std::size_t>(m);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh copy of the good file and changes one field, so the reason
    // reported can only come from that field.
    auto damaged = [&](const char* name, const char* reason, auto edit) {
        std::string b = bytes;
        edit(b);
        cases.push_back({name, b, reason});
    };
    // At three bytes each, this many instructions would need 6442450941 bytes, more than 32 bits
    // can hold, so the count has to be checked before it is multiplied or used to reserve memory.
    damaged("huge instruction count", "bad instruction count",
            [&](std::string& b) { put32(b, 1, 0x7FFFFFFF); });
    damaged("negative instruction count", "bad instruction count",
            [&](std::string& b) { put32(b, 1, -1); });
    damaged("unknown opcode", "unknown opcode",
            [&](std::string& b) { b[5] = static_cast<char>(99); });
    damaged("jump out of the code", "jump out of the code",
            [&](std::string& b) { put16(b, jump + 1, 30000); });
    damaged("list out of range", "operand list out of range",
            [&](std::string& b) { put16(b, list + 1, 32000); });
    // Overwrites the last entry, the -1 that ends the last list, with a plain variable index, so
    // that list would run past the end of the entries.
    damaged("list not terminated", "operand list not terminated",
            [&](std::string& b) { put16(b, ops + 4 + 2 * static_cast<std::size_t>(m - 1), 3); });
    // The offset passes the count and three entries, so the fourth entry gets an index far above
    // the number of variables.
    damaged("operand out of range", "operand names no variable",
            [&](std::string& b) { put16(b, ops + 4 + 6, 9999); });
    damaged("huge operand count", "bad operand count",
            [&](std::string& b) { put32(b, ops, 0x40000000); });
    damaged("huge variable count", "bad variable count",
            [&](std::string& b) { put32(b, vcount, 1000000); });
    damaged("unknown kind", "unknown variable kind or type",
            [&](std::string& b) { put32(b, vcount + 4, 9); });
    for (const Case& c : cases) {
        writeFile("bad.bin", c.bytes);
        Lines got = runFile("bad.bin");
        ASSERT_EQ(got.size(), 1u) << c.name;
        // Just the start of the report is compared; text after the reason is left open.
        EXPECT_EQ(got[0].rfind(std::string("REFUSED: Bad compiled script bad.bin: ") + c.reason, 0),
                  0u)
            << c.name << ": " << got[0];
    }
}

TEST_F(Compiled, TheLongestCodeTheCompilerTakesReadsBackAndOneMoreIsRefused) {
    // Each empty loop is four instructions: for, loop iteration, jump-if-false, jump back.
    std::string loops;
    // One copy is 4095 * 9 = 36855 bytes. The loops are included twice because 8190 of them in a
    // single file would pass the 65535 bytes a text script may have.
    for (int i = 0; i < 4095; ++i)
        loops += "for 0\n[]\n";
    writeFile("loops.mps", loops);
    const std::string twice = "include loops.mps\ninclude loops.mps\n";
    std::string says;
    // 2 * 4095 * 4 = 32760 instructions come from the loops, and these seven bring the total to
    // 32767, the highest positive value of a signed 16-bit operand.
    for (int i = 0; i < 7; ++i)
        says += "say\n";
    writeFile("big.mps", twice + says);
    threads.clear();
    threads.push_back(std::make_unique<YThread>("big.mps", nullptr));
    ASSERT_TRUE(threads.back()->loaded) << YThread::lastReport().message;
    ASSERT_EQ(threads.back()->code.size(), 32768u) << "32767 and the end of code";
    const std::string code = scripttools::disassemble(*threads.back());
    ASSERT_TRUE(threads.back()->saveCompiled("big.bin"));
    threads.clear();
    threads.push_back(std::make_unique<YThread>("big.bin", nullptr));
    ASSERT_TRUE(threads.back()->loaded) << YThread::lastReport().message;
    EXPECT_EQ(scripttools::disassemble(*threads.back()), code);

    writeFile("big.mps", twice + says + "say\n");
    EXPECT_EQ(
        runFile("big.mps")[0].rfind("REFUSED: script too large: more than 32767 instructions", 0),
        0u);
    // The saved file with one more instruction, its count raised to match.
    std::string bytes = readFile("big.bin");
    // The offset lies just past 32767 instructions of three bytes. The explicit length of 3 is
    // needed because the inserted bytes include zeros.
    bytes.insert(5 + 3 * 32767, std::string("\x0d\0\0", 3));
    // Sets the low half of the count to 0x8000 = 32768, low byte first.
    bytes[1] = 0, bytes[2] = static_cast<char>(0x80);
    writeFile("more.bin", bytes);
    EXPECT_EQ(runFile("more.bin")[0].rfind(
                  "REFUSED: Bad compiled script more.bin: bad instruction count", 0),
              0u);
}

TEST_F(Compiled, SubstringFormsTakeAMissingStartOrCountWhereTheirFormHasNone) {
    // say h|n, with h "hello" and n 2, the form's record made by hand.
    auto file = [](std::int32_t length, std::int16_t start, std::int16_t count) {
        // The parameters go into the form's record alone: length is its length field, start and
        // count are the heap indices of its last two operands. Everything else in the file stays
        // fixed, so a refusal must come from these three.
        std::string b;
        auto p32 = [&](std::int32_t v) { append32(b, v); };
        auto p16 = [&](std::int32_t v) { append16(b, v); };
        auto text = [&](const std::string& t) {
            p32(static_cast<std::int32_t>(t.size()));
            b += t;
        };
        b.push_back(2);
        // The operand 3 is a position in the operand entries, not a variable; the entry there is
        // 5, the heap index of the form.
        p32(1), b.push_back(kOpSay), p16(3);
        p32(5), p16(0), p16(1), p16(2), p16(5), p16(-1);
        // Six variables are the three fixed ones and the records of h, n and the form, at indices
        // 3, 4 and 5.
        p32(6);
        p32(0), p32(2), p32(0), p32(0), p32(5), p32(0), text("h"), text("hello"), p32(-1);
        // Type 3 has its number between the type and the four common fields, and here the text "2"
        // is stored as well.
        p32(0), p32(3), p32(2), p32(0), p32(0), p32(1), p32(0), text("n"), text("2"), p32(-1);
        p32(3), p32(2), p32(0), p32(0), p32(length), p32(0), text("h|n"), p32(-1);
        p32(3), p16(3), p16(start), p16(count);
        return b;
    };
    // Length 1 uses the start alone and length 2 the count too, so -1 is accepted as the start of
    // a length 2 form but not where the form needs the operand. With n = 2, h|n is the text from
    // the second character, h||n the last two characters, and h|n|n two characters from the
    // second. Index 9 fails because the file has six variables.
    const struct {
        std::int32_t length;
        std::int16_t start, count;
        Lines said;
    } cases[] = {
        {1, 4, -1, {"ello"}}, // h|n as the compiler writes it
        {2, -1, 4, {"lo"}},   // h||n
        {2, 4, 4, {"el"}},    // h|n|n
        {1, -1, -1, {"REFUSED: Bad compiled script sub.bin: variable operand out of range"}},
        {2, 4, -1, {"REFUSED: Bad compiled script sub.bin: variable operand out of range"}},
        {1, 4, 9, {"REFUSED: Bad compiled script sub.bin: variable operand out of range"}},
    };
    for (const auto& c : cases) {
        writeFile("sub.bin", file(c.length, c.start, c.count));
        EXPECT_EQ(runFile("sub.bin"), c.said) << c.length << " " << c.start << " " << c.count;
    }
}

TEST_F(Compiled, SubstringFormsWithEmptyPartsRoundTrip) {
    writeFile("odd.mps", "yield off\nh='hello'\nsay h| |h h|2| h|| ||3 |\n");
    // What these odd forms print isn't pinned here; the test asks only that the loaded file says
    // the same and disassembles the same.
    const Lines said = runFile("odd.mps");
    const std::string code = scripttools::disassemble(*threads.back());
    ASSERT_TRUE(threads.back()->saveCompiled("odd.bin"));
    EXPECT_EQ(runFile("odd.bin"), said);
    EXPECT_EQ(scripttools::disassemble(*threads.back()), code);
}

TEST_F(Compiled, AliasCyclesAreRefused) {
    // Two variables after the fixed three, each an alias of the other.
    std::string b;
    auto p32 = [&](std::int32_t v) { append32(b, v); };
    auto p16 = [&](std::int32_t v) { append16(b, v); };
    b.push_back(2);
    p32(0); // no instructions
    p32(4);
    p16(0), p16(1), p16(2), p16(-1);
    p32(5);
    // The variables get indices 3 and 4, and 4 - i makes 3 point to 4 and 4 to 3. Following such a
    // chain would never end, so it has to be found while loading, before a value is read.
    for (std::int32_t i = 0; i < 2; ++i) {
        p32(0), p32(0);                       // plain, empty
        p32(0), p32(4 - i), p32(-1), p32(-1); // highest element, alias target, length, alias
        p32(1), b.push_back(i ? 'b' : 'a');
        p32(-1), p32(-1);
    }
    writeFile("alias.bin", b);
    EXPECT_EQ(runFile("alias.bin"),
              Lines{"REFUSED: Bad compiled script alias.bin: alias chain loops"});
}

// A compiled file of one "say" of heap index 3, with the given variable records (from index 3).
struct Record {
    std::int32_t kind;
    // -1 for a plain variable. The forms in the cases below give the number of parts or operands
    // they use.
    std::int32_t length;
    std::string name;
    std::string text; // empty: none
    // Heap indices of the variables the form reads; the first record given has index 3.
    std::vector<std::int16_t> operands;
};
std::string sayFirstOf(const std::vector<Record>& vars) {
    std::string b;
    auto p32 = [&](std::int32_t v) { append32(b, v); };
    auto p16 = [&](std::int32_t v) { append16(b, v); };
    auto sized = [&](const std::string& s) {
        // The format marks a missing text with length -1, so an empty string here means absent,
        // not a text of length 0.
        if (s.empty())
            return p32(-1);
        p32(static_cast<std::int32_t>(s.size()));
        b += s;
    };
    b.push_back(2);
    p32(1);
    // The list starts at entry 0, as this file's entries hold nothing except the say's own list:
    // 3, then -1.
    b.push_back(static_cast<char>(kOpSay)), p16(0);
    p32(2);
    p16(3), p16(-1);
    p32(3 + static_cast<std::int32_t>(vars.size()));
    for (const Record& r : vars) {
        p32(r.kind), p32(2);                   // a text
        p32(0), p32(0), p32(r.length), p32(1); // highest element, no alias, borrowing
        sized(r.name);
        sized(r.text);
        // Kinds from 2 up always get an operand count, even a zero one, while a plain variable
        // without operands gets -1.
        if (r.operands.empty() && r.kind < 2) {
            p32(-1);
            continue;
        }
        p32(static_cast<std::int32_t>(r.operands.size()));
        for (std::int16_t o : r.operands)
            p16(o);
    }
    return b;
}

// Forms that read through each other without end: the reading stops at its bound, the value
// is an error and one alert names what was read; the script goes on.
TEST_F(Compiled, ValuesThatReadThroughThemselvesStopWithOneAlert) {
    struct Case {
        const char* name;
        std::vector<Record> vars;
        const char* says;
    };
    // Operands here are heap indices: 3 is the first record, 4 the second. In the second case f
    // reads g twice and g reads f, so the reads double with every two levels; a bound on depth
    // alone would still leave very many reads and alerts.
    const Case cases[] = {
        {"an expression of itself", {{4, 1, "e", "s~t", {3}}}, "e"},
        {"an expression of an expression",
         {{4, 2, "f", "s+tt", {4, 4}}, {4, 1, "g", "s~t", {3}}},
         "f"},
        {"substrings of each other",
         {{3, 1, "a|n", "", {4, 5, 5}}, {3, 1, "b|n", "", {3, 5, 5}}, {0, -1, "n", "", {}}},
         ""},
        {"compound names of each other", {{2, 1, "a.b", "", {4}}, {2, 1, "b.a", "", {3}}}, ""},
    };
    for (const Case& c : cases) {
        writeFile("cycle.bin", sayFirstOf(c.vars));
        EXPECT_EQ(runFile("cycle.bin"), Lines{c.says}) << c.name;
        // The alert names the first record, the one the say reads, not the variable at which the
        // depth ran out. One alert per case is expected, so alerts() must not return those of
        // earlier cases.
        EXPECT_EQ(alerts(),
                  Lines{"Expression nested too deeply: " + c.vars[0].name + " (cycle.bin)"})
            << c.name;
        EXPECT_EQ(scriptError, 2) << c.name;
    }
}

// The file that the fuzzer found overflowing the stack: it loads, and every value reads.
TEST_F(Compiled, TheFuzzersCyclicOperandsRead) {
    const std::string file = readFile(std::string(BRIVAL_TEST_SOURCE_DIR) +
                                      "/../../fuzz/corpus/script_compiled/cyclic-operands.bin");
    // Stops here when the corpus file can't be found, instead of failing later with a misleading
    // message.
    ASSERT_FALSE(file.empty());
    writeFile("found.bin", file);
    threads.push_back(std::make_unique<YThread>("found.bin", nullptr));
    ASSERT_TRUE(threads.back()->loaded);
    YHeap& heap = YHeap::instance();
    // Reads all variables directly, because running the script would reach just those its
    // instructions name.
    for (std::int32_t i = 0; i < heap.getCount(); ++i)
        heap.at(i)->getString();
    const Lines shown = alerts();
    // Without an alert the file would no longer contain a cycle, and the test would pass without
    // testing anything.
    ASSERT_FALSE(shown.empty());
    for (const std::string& a : shown)
        EXPECT_EQ(a.rfind("Expression nested too deeply: ", 0), 0u) << a;
}

TEST_F(Compiled, RegistryKeepsTheFirstRegistrationInOrder) {
    // Static because a lambda without captures can still use it, and one with captures can't
    // become a plain function pointer.
    static int calls = 0;
    QZLinkToFct first([](void*) { calls += 1; });
    QZLinkToFct second([](void*) { calls += 100; });
    YThread::addKeyword("ZTest", &first);
    YThread::addKeyword("ZTest", &second);
    // A null name has to be ignored: the walk below would otherwise stop at it or not end with
    // ZTest.
    YThread::addKeyword(nullptr, &first);
    ASSERT_NE(YThread::findKeyword("ZTest"), nullptr);
    EXPECT_EQ(YThread::findKeyword("ztest"), nullptr);
    YThread::findKeyword("ZTest")->link->call();
    // A result of 100 would mean that the second registration had replaced the first.
    EXPECT_EQ(calls, 1);
    std::vector<std::string> names;
    // firstKeyword begins the walk and nextKeyword continues it until it returns null, so the
    // position is kept between calls and a second walk can't be mixed in.
    for (const char* n = YThread::firstKeyword(); n; n = YThread::nextKeyword())
        names.push_back(n);
    ASSERT_GE(names.size(), 7u);
    EXPECT_EQ(names.front(), "Echo"); // the mocks came first
    EXPECT_EQ(names.back(), "ZTest");
}

TEST_F(Compiled, TheScriptDialog) {
    win::clearFileDialogAnswers();
    // These are static so that the handler, a lambda without captures, can store what the dialog
    // was given.
    static std::string title;
    static win::DWORD flags = 0;
    static std::string initial;
    win::FileDialogHandler old =
        win::setFileDialogHandler([](const win::OPENFILENAMEA& o, bool, std::string& path) {
            title = o.lpstrTitle;
            flags = o.Flags;
            initial = o.lpstrFile;
            path = "picked.mps";
            return true;
        });
    std::string name;
    YThread::chooseScriptFile(name, 0);
    EXPECT_EQ(name, "picked.mps");
    EXPECT_EQ(title, "Script");
    EXPECT_EQ(flags, 0x804u);
    EXPECT_EQ(initial, "*.mps");
    // A load without a name asks the dialog.
    writeFile("picked.mps", "say picked\n");
    threads.push_back(std::make_unique<YThread>(nullptr, nullptr));
    EXPECT_TRUE(threads.back()->loaded);
    EXPECT_EQ(threads.back()->scriptName, "picked.mps");
    // The old handler is put back before the last check, which needs a dialog without an answer,
    // and so that later tests don't get this one.
    win::setFileDialogHandler(old);
    YThread::chooseScriptFile(name, 1); // no answer: cancelled
    // The name held "picked.mps" before the call, so the empty result shows that cancelling clears
    // it.
    EXPECT_EQ(name, "");
}

TEST_F(Compiled, AReturnWithoutACallIsReported) {
    // One return instruction and nothing else.
    std::string b = std::string("\x02\x01\0\0\0\x0f\x03\0\x04\0\0\0", 12);
    b += std::string("\0\0\x01\0\x02\0\xff\xff\x03\0\0\0", 12);
    writeFile("ret.bin", b);
    // No refusal line appears, so the file loads and the fault is reported when the return runs.
    EXPECT_EQ(runFile("ret.bin"), Lines{});
    EXPECT_EQ(alerts(), Lines{"return without a procedure call (ret.bin)"});
}

TEST_F(Compiled, MoreVariablesThanOperandsCanNameIsAnError) {
    std::string list = "v=[";
    // Each include adds 12000 elements to the same list, and three make 36000, above the limit of
    // 32767, while two would fit. The file itself is about 24000 bytes, so the text size limit
    // isn't what refuses it.
    for (int i = 0; i < 12000; ++i)
        list += "a ";
    writeFile("e.mps", list + "\n");
    writeFile("many.mps", "include e.mps\ninclude e.mps\ninclude e.mps\n");
    EXPECT_EQ(
        runFile("many.mps")[0].rfind("REFUSED: script too large: more than 32767 variables", 0),
        0u);
}

} // namespace
