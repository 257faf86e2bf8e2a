// The statement compiler: code shapes, operands, element lists, procedure names, includes
// and the compile errors.
#include <gtest/gtest.h>

#include <string>

#include "rvar.h"
#include "scripttest.h"

namespace {

using scripttest::ScriptTest;
using scripttest::writeFile;

// Scripts are loaded but not started by code(), so the values that tests here read from the heap
// are those set while compiling.
class Compiler : public ScriptTest {
protected:
    // The disassembly of the script, or "ERROR: <first line of the report> @<line>".
    std::string code(const std::string& text, const std::string& name = "main.mps") {
        writeFile(name, text);
        threads.push_back(std::make_unique<YThread>(name.c_str(), nullptr));
        YThread& t = *threads.back();
        if (!t.loaded) {
            // The report belongs to the class, not to the thread, so it has to be read before
            // another script is loaded.
            const YCompileReport& r = YThread::lastReport();
            // Where the message has no line end, find gives npos and substr keeps the whole text.
            return "ERROR: " + r.message.substr(0, r.message.find('\n')) + " @" +
                   std::to_string(r.line);
        }
        return scripttools::disassemble(t);
    }
};

// The code text is compared character by character, including the width of the instruction number
// and the final "end" line.
struct Shape {
    const char* name;
    const char* script;
    const char* code;
};

// The body of an if is followed by one slot: a placeholder when there is no else, or a jump over
// the else body when there is. In the pairing case a false check goes from 1 to 4, past the jump
// at 3, and the true branch leaves by 3 to 6. In the loop case continue jumps to the
// loop-iteration at 1, not to the for at 0, which would start the count again, and break jumps to
// 13, the first instruction after the loop.
const Shape kShapes[] = {
    {"empty script", "", "   0  end\n"},
    {"assignment and call", "x=5\nx =5\n",
     "   0  assign [x] [5]\n"
     "   1  run-time-call [x] [=5]\n"
     "   2  end\n"},
    {"if with a block, else pairing", "if a\n[\n say t\n]\nelse\n[\n say f\n]\nsay after\n",
     "   0  check [a]\n"
     "   1  jump-if-false -> 4\n"
     "   2  say [t]\n"
     "   3  jump -> 6\n"
     "   4  placeholder\n"
     "   5  say [f]\n"
     "   6  say [after]\n"
     "   7  end\n"},
    {"a [ on the if line is an operand", "if a [\nsay x\n",
     "   0  check [a] [[]\n"
     "   1  jump-if-false -> 4\n"
     "   2  say [x]\n"
     "   3  placeholder\n"
     "   4  end\n"},
    {"for with break and continue inside an if",
     "for i 1 3\n[\n if i=2\n  continue\n if i=3\n  break\n say i\n]\n",
     "   0  for [i] [1] [3]\n"
     "   1  loop-iteration [i] [1] [3]\n"
     "   2  jump-if-false -> 13\n"
     "   3  check [i=2]\n"
     "   4  jump-if-false -> 7\n"
     "   5  jump -> 1\n"
     "   6  placeholder\n"
     "   7  check [i=3]\n"
     "   8  jump-if-false -> 11\n"
     "   9  jump -> 13\n"
     "  10  placeholder\n"
     "  11  say [i]\n"
     "  12  jump -> 1\n"
     "  13  end\n"},
    {"procedure and call", "procedure p a b\n[\n say a b\n]\ncall p 1 2\n",
     "   0  procedure [p] [a] [b]\n"
     "   1  say [a] [b]\n"
     "   2  return\n"
     "   3  call [p] [1] [2]\n"
     "   4  end\n"},
    {"keywords match whole words only", "iffy\nelse2 x\nsay\n",
     "   0  run-time-call [iffy]\n"
     "   1  run-time-call [else2] [x]\n"
     "   2  say\n"
     "   3  end\n"},
    {"comments: whole lines, and after operands they end the line",
     "; a comment\nsay a ; not an operand\nsay b\n",
     "   0  say [a]\n"
     "   1  say [b]\n"
     "   2  end\n"},
    {"a comment is not a body", "if a\n; why\n[\n say b\n]\n",
     "   0  check [a]\n"
     "   1  jump-if-false -> 4\n"
     "   2  say [b]\n"
     "   3  placeholder\n"
     "   4  end\n"},
    {"an if body at the end of a block does not take its ]", "[\n if a\n]\nsay z\n",
     "   0  check [a]\n"
     "   1  jump-if-false -> 3\n"
     "   2  placeholder\n"
     "   3  say [z]\n"
     "   4  end\n"},
    {"every statement keyword",
     "call p\nyield on\nplay m\nset m v 1\nget m v r\nsuspend\nresume\ndrop x\nschedule 1 p\n"
     "idle 1 p\nwait\npause 1\nrelay s\nsay\nexit\ndebug on\nquit\n",
     "   0  call [p]\n"
     "   1  yield [on]\n"
     "   2  play [m]\n"
     "   3  set [m] [v] [1]\n"
     "   4  get [m] [v] [r]\n"
     "   5  suspend\n"
     "   6  resume\n"
     "   7  drop [x]\n"
     "   8  schedule [1] [p]\n"
     "   9  idle [1] [p]\n"
     "  10  wait\n"
     "  11  pause [1]\n"
     "  12  relay [s]\n"
     "  13  say\n"
     "  14  exit\n"
     "  15  debug [on]\n"
     "  16  quit\n"
     "  17  end\n"},
    {"CR, LF and CRLF all end a line", "say a\rsay b\nsay c\r\nsay d",
     "   0  say [a]\n"
     "   1  say [b]\n"
     "   2  say [c]\n"
     "   3  say [d]\n"
     "   4  end\n"},
    {"borrowing assignment", "x=&y\n", "   0  assign [x] [y]\n   1  end\n"},
};

TEST_F(Compiler, CodeShapes) {
    for (const Shape& s : kShapes)
        EXPECT_EQ(code(s.script), s.code) << s.name;
}

TEST_F(Compiler, UndefinedWordIsReportedAndCompiledAsACall) {
    // The space makes the second line a call of x with the operand "=5"; an assignment needs the =
    // directly after the name. Neither word stops the compilation, since a function could still be
    // found when the script runs.
    EXPECT_EQ(code("Frobnicate 1\nx =5\n"), "   0  run-time-call [Frobnicate] [1]\n"
                                            "   1  run-time-call [x] [=5]\n"
                                            "   2  end\n");
    EXPECT_EQ(alerts(), (std::vector<std::string>{"Frobnicate is undefined", "x is undefined"}));
    // A registered function is not reported.
    code("Echo a\n");
    // Relies on the earlier alerts() having handed over the first two alerts, so that only those
    // of the second script would show.
    EXPECT_TRUE(alerts().empty());
}

TEST_F(Compiler, ProcedureNamesHoldTheirHeaderAndBorrowingMarksTheTarget) {
    // The instructions are say 0, procedure 1, return 2, procedure 3, return 4 and assign 5, so
    // the second header is at 3.
    code("say 1\nprocedure p\n[\n]\nprocedure p\n[\n]\nx=&y\n");
    EXPECT_EQ(var("p"), "+3"); // the later header wins
    YHeap& h = YHeap::instance();
    // The disassembly of x=&y is the same as that of x=y, so the mark on the target is the only
    // place where the borrowing can be seen.
    EXPECT_EQ(h.at(h.indexOf("x"))->ownership, YVariable::kBorrows);
}

TEST_F(Compiler, ElementListsFillAndContinue) {
    // The second line goes on after the highest element already filled, so pink becomes element 4
    // instead of replacing red. The blank after its bracket adds no empty element.
    code("names=[red 'light green' blue]\nnames=[ pink\n");
    EXPECT_EQ(var("names.1"), "red");
    EXPECT_EQ(var("names.2"), "light green");
    EXPECT_EQ(var("names.3"), "blue]"); // brackets mean nothing in the list
    EXPECT_EQ(var("names.4"), "pink");
}

struct Malformed {
    const char* name;
    const char* script;
    const char* error; // "message @line"
};

// Lines count from 1, and the line given is where the fault lies: for an unclosed [ it is the line
// of the bracket, not the end of the file. An else must directly follow the body of its if, so
// "say c" between them breaks the pair. A procedure body hides the loop around it, which is why
// continue is refused there although a for encloses it.
const Malformed kMalformed[] = {
    {"stray ]", "say a\n]\nsay b\n", "ERROR: unmatched ] @2"},
    {"unclosed [", "say a\n[\nsay b\n", "ERROR: unclosed [ @2"},
    {"else after a say", "if a\n say b\nsay c\nelse\n say d\n",
     "ERROR: else without an if before it @4"},
    {"else first", "else\n say d\n", "ERROR: else without an if before it @1"},
    {"break outside a loop", "say a\nbreak\n", "ERROR: break outside a for loop @2"},
    {"continue in a procedure inside a loop", "for i 1 2\n[\n procedure p\n [\n  continue\n ]\n]\n",
     "ERROR: continue outside a for loop @5"},
    {"procedure without a name", "procedure\n[\n]\n",
     "ERROR: procedure needs a plain variable name @1"},
    {"procedure named by a literal", "procedure 'p'\n[\n]\n",
     "ERROR: procedure needs a plain variable name @1"},
    {"open quote", "say a\nsay 'b c\n", "ERROR: bad operand (error 6) @2"},
    {"unbalanced parenthesis", "x=(a+b\n", "ERROR: bad operand (error 1) @1"},
    {"two operators", "x=a++b\n", "ERROR: bad operand (error 3) @1"},
    {"assignment without a name", "=5\n", "ERROR: assignment without a variable name @1"},
};

TEST_F(Compiler, CompileErrorsNameTheLineAndLoadNothing) {
    for (const Malformed& m : kMalformed) {
        EXPECT_EQ(code(m.script), m.error) << m.name;
        // The file is checked apart from the text because code() returns just the message and the
        // line.
        EXPECT_EQ(YThread::lastReport().file, "main.mps") << m.name;
    }
}

TEST_F(Compiler, ErrorBoxShowsTheLineAndTheSourceAroundIt) {
    code("say 1\nsay 2\n]\n");
    std::vector<std::string> a = alerts();
    ASSERT_FALSE(a.empty());
    // The last alert is the compile-error box; others may come before it, as with an open quote.
    // Line ends of the source are shown as CR, while the message and the place are separated by
    // LF.
    EXPECT_EQ(a.back(), "unmatched ]\nmain.mps, line 3:  say 1\rsay 2\r]\r");
}

TEST_F(Compiler, AnOpenQuoteIsReportedOnceWithUpTo24CharactersFromTheToken) {
    // The 24 characters are counted from where the token starts, including a blank before the
    // quote, and run on over line ends. In the third case the blank, the quote and the 22 letters
    // from a to v fill them. In the fourth the token is the whole assignment, so the text starts
    // at x and not at the quote.
    const struct {
        const char* script;
        const char* alert;
    } cases[] = {
        {"say a\nsay 'b c\nsay d\n", "Unquote  'b c\rsay d\r\r..."},
        {"say a 'b c", "Unquote 'b c\r..."}, // on the last line, without a line end
        {"say \"abcdefghijklmnopqrstuvwxyz\n", "Unquote  \"abcdefghijklmnopqrstuv..."},
        {"x='abc\n", "Unquote x='abc\r\r..."},
        {"c=[red 'green\n", "Unquote 'green\r\r..."},
    };
    for (const auto& c : cases) {
        code(c.script);
        const std::vector<std::string> a = alerts();
        // An open quote gives its own alert and then the general error box, so a second "Unquote"
        // alert would make this three.
        EXPECT_EQ(a.size(), 2u) << c.script << ": the alert, then the compile-error box";
        // A failed EXPECT doesn't end the test, so an empty list must not be indexed.
        EXPECT_EQ(a.empty() ? "" : a[0], c.alert) << c.script;
    }
}

TEST_F(Compiler, LimitsAreErrorsNotOverflows) {
    std::string deep;
    // Blocks left open this deep would also be an unclosed [ error, so the expected message shows
    // that the depth check comes first. The exact limit and the line are not pinned.
    for (int i = 0; i < 400; ++i)
        deep += "[\n";
    EXPECT_EQ(code(deep).rfind("ERROR: statements nested too deeply @", 0), 0u);
    std::string ifs;
    // With no brackets, the body of each if is the next statement, so 300 of them nest just as
    // blocks do.
    for (int i = 0; i < 300; ++i)
        ifs += "if a\n";
    EXPECT_NE(code(ifs).find("ERROR: statements nested too deeply"), std::string::npos);
    // More instructions than a 16-bit operand can address.
    // More operand entries or instructions than 16-bit operands can address.
    std::string many;
    // One copy is 64000 bytes, within the limit for a text file. Three includes make 48000
    // instructions, above 32767, while two would make 32000 and pass.
    for (int i = 0; i < 16000; ++i)
        many += "say\n";
    writeFile("many.mps", many);
    EXPECT_EQ(code("include many.mps\ninclude many.mps\ninclude many.mps\n")
                  .rfind("ERROR: script too large", 0),
              0u);
}

TEST_F(Compiler, TextFilesThatAreNotScripts) {
    // A first byte of 1 or 2 makes the loader take the file as compiled, so the next four
    // characters, "say ", are read as the instruction count. Low byte first that is 544825715, and
    // it is far too large in the other order as well. The fault has no source line, hence @0. The
    // first case gives its length because a plain literal would end at the zero byte.
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"NUL byte", std::string("say a\nsay b\0c\n", 14), "ERROR: NUL byte in script @2"},
        {"first byte 1", std::string("\x01say a\n"),
         "ERROR: Bad compiled script main.mps: bad instruction count @0"},
        {"first byte 2", std::string("\x02say a\n"),
         "ERROR: Bad compiled script main.mps: bad instruction count @0"},
        {"65536 bytes", std::string(65536, ' '), "ERROR: Script too long: main.mps @0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code(c.bytes), c.error) << c.name;
    // 65529 blanks and the six characters of the say make exactly 65535 bytes, the longest text
    // accepted; the case above has one byte more.
    std::string max = std::string(65535 - 6, ' ') + "say a\n";
    EXPECT_EQ(code(max), "   0  say [a]\n   1  end\n");
}

TEST_F(Compiler, Includes) {
    writeFile("inner.mps", "say inner\n");
    writeFile("mid.mps", "say mid1\ninclude inner.mps\nsay mid2\n");
    // This file and the next are each unbalanced alone but would balance together with the script
    // that includes them below. That is what shows that brackets are matched per file and not over
    // the joined text.
    writeFile("block.mps", "say b\n]\n");
    writeFile("open.mps", "[\nsay o\n");
    writeFile("self.mps", "include self.mps\n");
    writeFile("ping.mps", "include pong.mps\n");
    writeFile("pong.mps", "say x\ninclude ping.mps\n");
    // Nested and in the middle of a file: resumes with the next line.
    EXPECT_EQ(code("say a\ninclude mid.mps\nsay z\n"), "   0  say [a]\n"
                                                       "   1  say [mid1]\n"
                                                       "   2  say [inner]\n"
                                                       "   3  say [mid2]\n"
                                                       "   4  say [z]\n"
                                                       "   5  end\n");
    // Inside a block.
    EXPECT_EQ(code("if a\n[\ninclude inner.mps\n]\n"), "   0  check [a]\n"
                                                       "   1  jump-if-false -> 4\n"
                                                       "   2  say [inner]\n"
                                                       "   3  placeholder\n"
                                                       "   4  end\n");
    // Blocks must balance within each file.
    EXPECT_EQ(code("[\ninclude block.mps\n"), "ERROR: unmatched ] @2");
    // The line in the error counts within the included file, so the file name has to be checked
    // with it.
    EXPECT_EQ(YThread::lastReport().file, "block.mps");
    EXPECT_EQ(code("include open.mps\n]\n"), "ERROR: unclosed [ @1");
    EXPECT_EQ(YThread::lastReport().file, "open.mps");
    EXPECT_EQ(code("say 1\ninclude missing.mps\n"),
              "ERROR: include file not found: missing.mps (from main.mps, line 2) @2");
    // Including self.mps from the main script is allowed; the cycle is found when self.mps names
    // itself, so the error points there.
    EXPECT_EQ(code("include self.mps\n"),
              "ERROR: include cycle: self.mps (from self.mps, line 1) @1");
    // The chain is main, ping, pong and ping again. The error is raised at the second line of
    // pong.mps, where the chain closes, which shows that the whole chain of open files is searched
    // and not just the direct parent.
    EXPECT_EQ(code("include ping.mps\n"),
              "ERROR: include cycle: ping.mps (from pong.mps, line 2) @2");
    // The message is "refused" and not "not found", so the path is turned down for its form and
    // not because the file is absent.
    EXPECT_EQ(code("include ../x.mps\n"),
              "ERROR: include file refused: ../x.mps (from main.mps, line 1) @1");
    // A compiled script cannot be included.
    code("say c\n", "c.mps");
    ASSERT_TRUE(threads.back()->saveCompiled("c.bin"));
    EXPECT_EQ(code("include c.bin\n"),
              "ERROR: a compiled script cannot be included: c.bin (from main.mps, line 1) @1");
}

TEST_F(Compiler, IncludeDepthIsLimited) {
    // Builds a chain in which each of d0 to d19 includes the next and d20 ends it with a say. No
    // file repeats, so the cycle check can't be what stops it.
    for (int i = 0; i < 20; ++i)
        writeFile("d" + std::to_string(i) + ".mps", "include d" + std::to_string(i + 1) + ".mps\n");
    writeFile("d20.mps", "say deep\n");
    // Only the message is looked for; at which file the limit is reached is left open.
    EXPECT_NE(code("include d0.mps\n").find("ERROR: includes nested too deeply"),
              std::string::npos);
}

} // namespace
