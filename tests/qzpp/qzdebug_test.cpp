// The fatal report's text, its box and the process's end.
#include "qzdebug.h"

#include "win/msgbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char kCaption[] = "QZDebug Fatal Error!";

TEST(QZDebugReportText, PiecesInOrder) {
    // The message is passed before the file and the line but printed last.
    EXPECT_EQ(QZDebugReportText(kCaption, "QZSysNumColors() < 8",
                                "Video must be 256 colors or more!",
                                "..\\QZPP\\SRC\\WIN\\qzapp.cpp", 120),
              "QZDebug Fatal Error!\nQZSysNumColors() < 8\n..\\QZPP\\SRC\\WIN\\qzapp.cpp\n"
              "Line # 120\nVideo must be 256 colors or more!");
    // A null message ends the text after the line number.
    EXPECT_EQ(QZDebugReportText(kCaption, "p == NULL", nullptr, "a.cpp", -7),
              "QZDebug Fatal Error!\np == NULL\na.cpp\nLine # -7\n");
}

TEST(QZDebugReportText, StopsBeforeThePieceThatReaches512) {
    const std::string head = std::string(kCaption) + "\n"; // 21 characters
    struct Case {
        const char* what;
        std::string expression, sourceFile, message;
        std::string expected;
    };
    // The heading takes 21 characters, so 490 letters bring the text to 511 and are kept, while
    // 491 would bring it to 512 and are dropped whole.
    const std::string fits(511 - head.size(), 'e');    // the text reaches 511
    const std::string reaches(512 - head.size(), 'e'); // the text would reach 512
    const std::string huge(5000, 'x');
    // A piece is never cut, and the first one that doesn't fit ends the text: after the huge
    // expression even the one-letter file name is left out.
    const Case cases[] = {
        {"huge expression", huge, "f", "m", head},
        {"expression reaching 512", reaches, "f", "m", head},
        {"expression to 511, then nothing fits", fits, "f", "m", head + fits + "\n"},
        {"huge file", "e", huge, "m", head + "e\n"},
        {"huge message", "e", "f", huge, head + "e\nf\nLine # 3\n"},
        // The line feed after a piece does not count for that piece but for the next.
        {"message ending at 511", "e", "f",
         std::string(511 - (head.size() + std::string("e\nf\nLine # 3\n").size()), 'm'),
         head + "e\nf\nLine # 3\n" +
             std::string(511 - (head.size() + std::string("e\nf\nLine # 3\n").size()), 'm')},
    };
    for (const Case& c : cases) {
        std::string text = QZDebugReportText(kCaption, c.expression.c_str(), c.message.c_str(),
                                             c.sourceFile.c_str(), 3);
        EXPECT_EQ(text, c.expected) << c.what;
        // The bound is 512, not 511, because a piece ending at 511 is still followed by its line
        // feed.
        EXPECT_LE(text.size(), 512u) << c.what;
    }
}

// Holds copies of the texts, so they can be checked after the exception has unwound the call that
// passed them.
struct Box {
    win::HWND owner;
    std::string text;
    std::string caption;
    win::UINT type;
};
std::vector<Box> gBoxes;
// Box, exit and display callbacks all write to this one log, which lets a test check their order
// and not just that they ran.
std::vector<std::string> gSteps;

// Stands in for the real box and answers at once as if OK had been pressed, so no test waits for a
// user.
int captureBox(win::HWND owner, win::LPCSTR text, win::LPCSTR caption, win::UINT type) {
    gBoxes.push_back({owner, text, caption, type});
    gSteps.push_back("box");
    return win::IDOK;
}

struct Exited : std::runtime_error {
    explicit Exited(int status) : std::runtime_error("exit"), status(status) {}
    int status;
};
// Leaves by exception, which keeps the noreturn promise and carries the status to the test.
[[noreturn]] void throwOnExit(int status) {
    gSteps.push_back("exit");
    throw Exited(status);
}

// Both setters return the handler they replace, and TearDown puts those back. The display
// callbacks are plain globals that tests assign directly, so they are reset to null.
class QZDebugFatalTest : public testing::Test {
protected:
    void SetUp() override {
        gBoxes.clear();
        gSteps.clear();
        previousBox = win::setMessageBoxHandler(captureBox);
        previousExit = QZDebugSetFatalExitHook(throwOnExit);
    }
    void TearDown() override {
        QZDebugSetFatalExitHook(previousExit);
        win::setMessageBoxHandler(previousBox);
        gQZDebugLeaveDisplay = nullptr;
        gQZDebugReturnDisplay = nullptr;
    }
    win::MessageBoxHandler previousBox = nullptr;
    QZDebugExitHook previousExit = nullptr;
};

TEST_F(QZDebugFatalTest, ShowsTheBoxThenExitsWithMinusOne) {
    try {
        QZDebugFatal("x > 1", "bad x", "file.cpp", 42);
        // Reached only if QZDebugFatal comes back, which must count as a failure.
        ADD_FAILURE() << "returned";
    } catch (const Exited& e) {
        EXPECT_EQ(e.status, -1);
    }
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].owner, nullptr);
    EXPECT_EQ(gBoxes[0].caption, kCaption);
    EXPECT_EQ(gBoxes[0].type, win::MB_OK);
    EXPECT_EQ(gBoxes[0].text, "QZDebug Fatal Error!\nx > 1\nfile.cpp\nLine # 42\nbad x");
    EXPECT_EQ(gSteps, (std::vector<std::string>{"box", "exit"}));
}

TEST_F(QZDebugFatalTest, LeavesAndReturnsToTheDisplayAroundTheBox) {
    gQZDebugLeaveDisplay = [] { gSteps.push_back("leave"); };
    gQZDebugReturnDisplay = [] { gSteps.push_back("return"); };
    // The return callback must run before the exit hook, since nothing after the hook's throw
    // would be reached. A null message is accepted here as well.
    EXPECT_THROW(QZDebugFatal("e", nullptr, "f", 1), Exited);
    EXPECT_EQ(gSteps, (std::vector<std::string>{"leave", "box", "return", "exit"}));
}

TEST_F(QZDebugFatalTest, Checks) {
    int depth = 3;
    QZ_FATAL_IF(depth > 3, "too deep"); // holds: nothing happens
    // The condition is true, yet a warning opens no box and doesn't exit; the empty box list below
    // confirms it for both warning forms.
    QZ_WARN_IF(depth == 3, "never shown");
    QZDebugWarning("anything", "at all", "x.cpp", 1);
    EXPECT_TRUE(gBoxes.empty());
    // The expected line number is computed as __LINE__ - 2 from the declaration of line, so this
    // check must stay exactly two lines above it.
    EXPECT_THROW(QZ_FATAL_IF(depth >= 3, "too deep"), Exited);
    ASSERT_EQ(gBoxes.size(), 1u);
    const int line = __LINE__ - 2;
    // The source file is named from the top of the source tree, wherever it was built.
    EXPECT_EQ(gBoxes[0].text,
              "QZDebug Fatal Error!\ndepth >= 3\ntests/qzpp/qzdebug_test.cpp\nLine # " +
                  std::to_string(line) + "\ntoo deep");
    // A check may name its condition by a text of its own.
    const int at = __LINE__ + 1;
    EXPECT_THROW(QZ_FATAL_IF_AS(depth + 1 > 3, "level > 3", "too deep"), Exited);
    ASSERT_EQ(gBoxes.size(), 2u);
    EXPECT_EQ(gBoxes[1].text,
              "QZDebug Fatal Error!\nlevel > 3\ntests/qzpp/qzdebug_test.cpp\nLine # " +
                  std::to_string(at) + "\ntoo deep");
}

// Runs without the fixture, so neither the box nor the exit is replaced. POSIX keeps only the low
// eight bits of an exit status, which turns -1 into 255. The pattern is matched against the
// child's standard error, so the report must be written there too.
TEST(QZDebugFatalDeathTest, EndsTheProcessWithStatusMinusOne) {
    EXPECT_EXIT(
        QZDebugFatal("QZSysNumColors() < 8", "Video must be 256 colors or more!", "qzapp.cpp", 9),
        testing::ExitedWithCode(255),
        "QZDebug Fatal Error!.*QZSysNumColors\\(\\) < 8.*Line # 9.*Video must be 256");
}

// If the hook returns, the process must still end, here by abort. The hook is set inside the
// statement that runs in the child process, so it doesn't carry over to other tests.
TEST(QZDebugFatalDeathTest, AnExitHookThatReturnsStillEndsTheProcess) {
    EXPECT_EXIT(
        {
            QZDebugSetFatalExitHook([](int) {});
            QZDebugFatal("e", nullptr, "f", 1);
        },
        testing::KilledBySignal(SIGABRT), "");
}

} // namespace
