#include "gamelog.h"

#include "gametree.h"
#include "qzapp.h"
#include "qzsobexc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const char kBanner[] = "Starting Logging, Debug Level set to ALL\n\n";

std::string gBaseDirectory;
const char* baseDirectory() {
    return gBaseDirectory.c_str();
}

class GameLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogBaseDirectoryHook(nullptr);
        setDebugLevel(3);
        tree.write("brivalog.txt", "the previous run\n");
    }
    void TearDown() override {
        setLogBaseDirectoryHook(nullptr);
        QZSobExceptionReset();
        setDebugLevel(3);
    }
    std::string log() const { return tree.read("brivalog.txt"); }
    static void pressKey(win::WPARAM key) {
        win::MSG msg{};
        msg.message = win::WM_KEYDOWN;
        msg.wParam = key;
        QZEventSetCurrent(msg);
    }

    GameTree tree;
};

TEST_F(GameLogTest, RunStartsEmptyLogsEveryKindAndCloses) {
    startLogging();
    EXPECT_EQ(log(), kBanner);

    logMessage(kLogError, "disk");
    logMessage(kLogWarning, "font");
    logMessage(kLogMessage, "plain");
    QZSobExceptionPostMessage("posted message", nullptr);
    QZSobExceptionPostWarning("posted warning", nullptr);
    logFormat(kLogMessage, "Free memory: %ld", 123456789L);
    stopLogging();

    EXPECT_EQ(log(), std::string(kBanner) + "ERROR: disk\n"
                                            "Warning: font\n"
                                            "plain\n"
                                            "posted message\n"
                                            "Warning: posted warning\n"
                                            "Free memory: 123456789\n"
                                            "\nClosing Log\n\n");
}

TEST_F(GameLogTest, LevelDecidesOnlyThePrefixes) {
    struct Case {
        std::int32_t level;
        std::int32_t kind;
        const char* line;
    };
    const Case cases[] = {
        {0, kLogError, "text\n"},
        {0, kLogWarning, "text\n"},
        {1, kLogError, "ERROR: text\n"},
        {1, kLogWarning, "text\n"},
        {2, kLogError, "ERROR: text\n"},
        {2, kLogWarning, "Warning: text\n"},
        {3, kLogError, "ERROR: text\n"},
        {3, kLogWarning, "Warning: text\n"},
        {3, kLogMessage, "text\n"},
        {0, kLogMessage, "text\n"},
        {3, 7, "text\n"},
        {9, kLogError, "text\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " kind " << c.kind);
        setDebugLevel(c.level);
        appendToLog("", 1);
        logMessage(c.kind, "text");
        EXPECT_EQ(log(), c.line);
    }
}

TEST_F(GameLogTest, LevelChangeLinesAndKeys) {
    startLogging();
    pressKey(kQZKeyF1 + 2); // F3
    EXPECT_EQ(onDebugLevelCommand(), 1);
    EXPECT_EQ(onDebugLevelCommand(), 1);
    pressKey(kQZKeyF1);
    EXPECT_EQ(onDebugLevelCommand(), 1);
    EXPECT_EQ(getDebugLevel(), 0);
    pressKey(kQZKeyF1 + 1);
    EXPECT_EQ(onDebugLevelCommand(), 1);
    pressKey(kQZKeyF1 + 3);
    EXPECT_EQ(onDebugLevelCommand(), 1);
    pressKey(kQZKeyF1 + 4); // F5 is not the log's
    EXPECT_EQ(onDebugLevelCommand(), 0);
    pressKey(0x20);
    EXPECT_EQ(onDebugLevelCommand(), 0);
    EXPECT_EQ(getDebugLevel(), 3);

    // A level outside 0..3 is kept; its change line has no name and no line end.
    setDebugLevel(7);
    logMessage(kLogError, "next");
    EXPECT_EQ(getDebugLevel(), 7);

    EXPECT_EQ(log(), std::string(kBanner) + "Debug Level changed to WARNINGS\n\n"
                                            "Debug Level changed to WARNINGS\n\n"
                                            "Debug Level changed to NONE\n\n"
                                            "Debug Level changed to ERRORS\n\n"
                                            "Debug Level changed to ALL\n\n"
                                            "Debug Level changed to next\n");
}

// Sets an environment variable (null: unsets it) while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name) {
        const char* old = std::getenv(name);
        had = old != nullptr;
        if (had)
            previous = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (had)
            ::setenv(name, previous.c_str(), 1);
        else
            ::unsetenv(name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name;
    bool had = false;
    std::string previous;
};

TEST_F(GameLogTest, FallsBackToTheBaseDirectoryTheStateFolderAndStandardError) {
    // A folder in the log's place makes the current folder unusable for it.
    tree.remove("brivalog.txt");
    tree.mkdir("brivalog.txt");
    tree.mkdir("base");
    gBaseDirectory = tree.win("base") + "\\";
    setLogBaseDirectoryHook(baseDirectory);
    startLogging();
    logMessage(kLogMessage, "here");
    EXPECT_EQ(tree.read("base/brivalog.txt"), std::string(kBanner) + "here\n");
    EXPECT_EQ(logFilePlace(), tree.host("base/brivalog.txt"));

    // No base directory either: the state folder, made when it is missing.
    gBaseDirectory = "Q:\\nowhere\\";
    {
        ScopedEnv state("XDG_STATE_HOME", tree.host("state").c_str());
        startLogging();
        logMessage(kLogError, "there");
        EXPECT_EQ(tree.read("state/brivalos/brivalog.txt"),
                  std::string(kBanner) + "ERROR: there\n");
        EXPECT_EQ(logFilePlace(), tree.host("state/brivalos/brivalog.txt"));
    }
    {
        ScopedEnv state("XDG_STATE_HOME", "relative/not/a/state/folder");
        ScopedEnv home("HOME", tree.host("home").c_str());
        startLogging();
        logMessage(kLogWarning, "at home");
        EXPECT_EQ(tree.read("home/.local/state/brivalos/brivalog.txt"),
                  std::string(kBanner) + "Warning: at home\n");
    }

    // Nowhere to write: standard error takes the log.
    tree.write("plain", "a file, not a folder");
    {
        ScopedEnv state("XDG_STATE_HOME", nullptr);
        ScopedEnv home("HOME", tree.host("plain").c_str());
        testing::internal::CaptureStderr();
        startLogging();
        logMessage(kLogError, "lost");
        stopLogging();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(kBanner) + "ERROR: lost\n\nClosing Log\n\n");
        EXPECT_EQ(logFilePlace(), "");
    }
    EXPECT_EQ(tree.read("base/brivalog.txt"), std::string(kBanner) + "here\n");
}

TEST(ScriptNumber, ReadsLikeScriptsWrite) {
    struct Case {
        const char* text;
        std::int64_t wide;
        std::int32_t narrow;
    };
    const Case cases[] = {
        {"2", 2, 2},
        {"  \t-17x", -17, -17},
        {"+5", 5, 5},
        {"letters", 0, 0},
        {"", 0, 0},
        {"- 3", 0, 0},
        {"4294967297", 4294967297LL, 1},
        {"99999999999999999999999", INT64_MAX, -1},
        {"-99999999999999999999999", INT64_MIN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseScriptNumber64(c.text), c.wide);
        EXPECT_EQ(parseScriptNumberWrapped(c.text), c.narrow);
    }
    EXPECT_EQ(parseScriptNumber64(nullptr), 0);
}

} // namespace
