// The whole program on the headless host, from its entry to its end: start-up on a small game
// to the first scene, refused starts, the warning with its box ticked, no library anywhere, a
// start-up script that is missing or does not compile; and the program itself, headless, on the
// sample game with a start-up script that does not compile.
#include "gamemain.h"

#include "aseqfix.h"
#include "gamecfg.h"
#include "gametree.h"
#include "qzapp.h"
#include "qzsys.h"
#include "rsclib.h"
#include "syscheck.h"
#include "win/dialog.h"
#include "win/headless.h"
#include "win/host.h"
#include "win/msgbox.h"
#include "win/screen.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

fixtures::Bytes solidFrame(int w, int h, int colour) {
    fixtures::AseqAnimation a;
    fixtures::AseqFrame f;
    f.width = static_cast<std::int16_t>(w);
    f.height = static_cast<std::int16_t>(h);
    f.pixels.assign(static_cast<std::size_t>(w * h), static_cast<std::uint8_t>(colour));
    f.transparent = -1;
    a.frames.push_back(f);
    a.sequences.push_back({{0, 0, 0, 0}, {0, 0, fixtures::kAseqEnd, 0}});
    return fixtures::buildAseq(a);
}

fixtures::Bytes greyPalette() {
    fixtures::Bytes b;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            b.push_back(static_cast<std::uint8_t>(i));
            b.push_back(0);
        }
    return b;
}

std::string sceneLibrary() {
    fixtures::RscLibrary lib;
    fixtures::RscType aseq, rrgb;
    aseq.name = "ASEQ";
    rrgb.name = "RRGB";
    auto add = [](fixtures::RscType& t, int id, fixtures::Bytes data) {
        fixtures::RscResource r;
        r.id = static_cast<std::uint16_t>(id);
        r.data = std::move(data);
        t.resources.push_back(r);
    };
    add(aseq, 100, solidFrame(640, 480, 50));
    add(aseq, 25, solidFrame(8, 8, 200));
    add(aseq, 27, solidFrame(8, 8, 201));
    add(rrgb, 100, greyPalette());
    lib.types = {aseq, rrgb};
    fixtures::Bytes bytes;
    EXPECT_TRUE(fixtures::buildRscLibrary(lib, bytes));
    return std::string(bytes.begin(), bytes.end());
}

// What the checks see; the real probe unless a test changes an entry.
struct Machine {
    std::int32_t depth = 8;
    double freeBytes = 1e9;
};
Machine gMachine;

// The virtual clock moves on a millisecond at every look for input, as time passes while the
// program runs.
class TickingHost : public win::HeadlessHost {
public:
    bool pollEvent(win::HostEvent& e) override {
        ++now;
        return HeadlessHost::pollEvent(e);
    }
};

// What the last run's gameMain answered.
int gStatus = -1;
int runGameMain() {
    gStatus = gameMain();
    return gStatus;
}

class GameMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::useHeadlessHost();
        auto ticking = std::make_unique<TickingHost>();
        host = ticking.get();
        win::setHost(std::move(ticking));
        win::screen().resize(640, 480);
        win::screen().reportedBitsPerPixel = 8;
        QZApp::setInitialized(false);
        gMachine = Machine{};
        SystemProbe p = defaultSystemProbe();
        p.screenDepth = [] { return gMachine.depth; };
        p.freeBytes = [](const char*, double* bytes) {
            *bytes = gMachine.freeBytes;
            return true;
        };
        setSystemProbe(p);
        tree.mkdir("RSC");
        tree.mkdir("scripts");
        tree.mkdir("xdg");
        ::setenv("XDG_DATA_HOME", tree.host("xdg").c_str(), 1);
        ::setenv("BRIVAL_SINGLE_INSTANCE", "0", 1);
        tree.write("BRIVAL.INI", "[Brivalo Quests - CD]\nUseDirectDraw=0\n");
        tree.write("RSC/scene.rsc", sceneLibrary());
        // The program stays active, so the loop never waits for input.
        host->onBlock = [this] { host->activate(true); };
    }
    void TearDown() override {
        setSystemProbe(defaultSystemProbe());
        resetGameConfig();
    }
    // The program's entry with gameMain, as the executable runs it.
    void run() {
        resetGameConfig();
        QZAppSetGameMain(runGameMain);
        char cmd[] = "";
        host->activate(true);
        EXPECT_EQ(WinMain(nullptr, nullptr, cmd, 1), 0);
    }
    std::string log() const { return tree.read("brivalog.txt"); }
    // Each line appears, in this order.
    void expectInOrder(const std::vector<std::string>& lines) const {
        const std::string l = log();
        std::size_t at = 0;
        for (const std::string& line : lines) {
            const std::size_t found = l.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing after " << at << ": " << line << "\n"
                                                << l;
            at = found + line.size();
        }
    }

    GameTree tree;
    win::HeadlessHost* host = nullptr;
};

TEST_F(GameMainTest, StartsTheFirstSceneAndEndsInOrder) {
    tree.write("scripts/Startup.mps", "StartTransition\nScene 100\nEndTransition 0\n"
                                      "LogMessage firstScene\nquit\n");
    run();
    expectInOrder({"Starting Logging, Debug Level set to ALL\n\n",
                   "Data file is: " + tree.win("BRIVAL.DAT") + "\n",
                   "World Memory - starting up!\n", "WAVE driver is available\n",
                   "Current screen size is 640 X 480\n", "Using GDI\n",
                   "HD Free Space on Drive C: 1000000000\n\n",
                   "Activating DLL scene.rsc temporarily\n", "\nStarting Transition, current ms: ",
                   "Loading ASEQ resource 100 from file scene.rsc(CD), current ms: ",
                   "Loading RRGB resource 100 from file scene.rsc(CD), current ms: ",
                   "Ending Transition, current ms: ", "firstScene\n", "\nClosing Log\n\n"});
    EXPECT_TRUE(tree.exists("BRIVAL.DAT"));
    EXPECT_EQ(QZApp::getApp(), nullptr);
    EXPECT_TRUE(host->boxes.empty());
}

TEST_F(GameMainTest, RefusedStartsShowTheirTextWithoutAWindowAndCloseTheLog) {
    struct Case {
        const char* name;
        std::int32_t depth;
        double freeBytes;
        const char* says;
    };
    const Case cases[] = {
        {"4-bit screen", 4, 1e9, "requer um monitor com no mínimo 256 cores"},
        {"no disk space", 8, 10485759, "Não há espaço suficiente no Drive C para executar"},
    };
    for (const Case& c : cases) {
        tree.write("scripts/Startup.mps", "quit\n");
        gMachine.depth = c.depth;
        gMachine.freeBytes = c.freeBytes;
        host->boxes.clear();
        run();
        ASSERT_EQ(host->boxes.size(), 1u) << c.name;
        const std::string shown = windows1252ToUtf8(host->boxes[0].text);
        EXPECT_NE(shown.find(c.says), std::string::npos) << shown;
        EXPECT_EQ(host->boxes[0].type, win::MB_OK | win::MB_ICONHAND);
        EXPECT_NE(log().find("Alert: " + host->boxes[0].text), std::string::npos) << c.name;
        EXPECT_EQ(log().find("Activating DLL"), std::string::npos) << c.name; // no locator
        EXPECT_NE(log().find("\nClosing Log\n\n"), std::string::npos) << c.name;
        EXPECT_TRUE(tree.exists("BRIVAL.DAT")) << c.name; // written on the way out
        tree.remove("BRIVAL.DAT");
    }
}

TEST_F(GameMainTest, WarningTickedAndSairIsRememberedInTheDataFile) {
    tree.write("scripts/Startup.mps", "quit\n");
    win::screen().resize(800, 600);
    win::queueDialogClicks({102, win::IDCANCEL}); // box ticked, "Sair"
    run();
    EXPECT_TRUE(host->boxes.empty()) << host->boxes[0].text; // the dialog, not a box
    const std::string data = tree.read("BRIVAL.DAT");
    EXPECT_NE(data.find("informResolutionWarning"), std::string::npos) << data;

    // The next start shows no warning and reaches the script.
    host->boxes.clear();
    run();
    EXPECT_TRUE(host->boxes.empty()) << host->boxes[0].text;
    EXPECT_NE(log().find("Activating DLL scene.rsc"), std::string::npos);
}

// Players made by one run are there in the next: the data file is written on the way out and
// read by the next run's activateDataFile.
TEST_F(GameMainTest, PlayersOfOneRunAreThereInTheNext) {
    tree.write("scripts/Startup.mps", "yield off\n"
                                      "w=RWorldPort\n"
                                      "play w addIntProperty stars\n"
                                      "play w activateDataFile\n"
                                      "play w activatePlayer Ana\n"
                                      "set w currentLevel OWS2 3\n"
                                      "set w CMASolved 1\n"
                                      "set w stars 4\n"
                                      "play w activatePlayer Bia\n"
                                      "set w seenOasisMap 1\n"
                                      "StartTransition\n"
                                      "EndTransition 0\n"
                                      "quit\n");
    run();
    ASSERT_TRUE(tree.exists("BRIVAL.DAT"));

    tree.write("scripts/Startup.mps", "yield off\n"
                                      "w=RWorldPort\n"
                                      "play w addIntProperty stars\n"
                                      "play w activateDataFile\n"
                                      "get w playersCount n\n"
                                      "say players n\n"
                                      "play w activatePlayer Ana\n"
                                      "get w currentLevel OWS2 l\n"
                                      "get w CMASolved c\n"
                                      "get w stars s\n"
                                      "say Ana l c s\n"
                                      "play w activatePlayer Bia\n"
                                      "get w seenOasisMap o\n"
                                      "say Bia o\n"
                                      "quit\n");
    tree.remove("debug.txt");
    run();
    EXPECT_EQ(tree.read("debug.txt"), "players 2\nAna 3 1 4\nBia 1\n");
}

// A start-up script that is missing, does not compile or is no file: its alert, in the log
// too, then the shutdown steps and the status 1.
TEST_F(GameMainTest, AStartupScriptThatCannotRunAlertsAndEndsWithStatusOne) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* alert;
    };
    const Case cases[] = {
        {"missing", [] {}, "Script Startup.mps not found!"},
        {"a syntax error in an included script",
         [this] {
             tree.write("scripts/Startup.mps", "yield off\ninclude scenes.mps\n");
             tree.write("scripts/scenes.mps", "say one\nx=(1\n");
         },
         "bad operand (error 1)\nscenes.mps, line 2"},
    };
    for (const Case& c : cases) {
        tree.remove("scripts/Startup.mps");
        tree.remove("BRIVAL.DAT");
        c.make();
        host->boxes.clear();
        gStatus = -1;
        run();
        EXPECT_EQ(gStatus, 1) << c.name;
        ASSERT_EQ(host->boxes.size(), 1u) << c.name;
        EXPECT_EQ(host->boxes[0].text.rfind(c.alert, 0), 0u)
            << c.name << ": " << host->boxes[0].text;
        EXPECT_EQ(host->boxes[0].caption, "Alert") << c.name;
        expectInOrder({std::string("Alert: ") + c.alert, "\nClosing Log\n\n"});
        EXPECT_TRUE(tree.exists("BRIVAL.DAT")) << c.name;
    }
}

TEST_F(GameMainTest, NoLibraryAnywhereEndsAtOnceWithItsText) {
    tree.remove("RSC/scene.rsc");
    tree.write("scripts/Startup.mps", "quit\n");
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "Certifique-se de que a face impressa");
    EXPECT_FALSE(tree.exists("BRIVAL.DAT")); // nothing written
    EXPECT_EQ(log().find("Closing Log"), std::string::npos);
}

// The program itself, on its headless backend in real time, on the sample game whose start-up
// script does not compile: the compiler's message on standard error, the shutdown steps, the
// status 1, all within a few seconds.
TEST(Program, HeadlessStartupThatDoesNotCompileEndsWithStatusOne) {
    namespace fs = std::filesystem;
    GameTree tree;
    fs::copy(BRIVAL_SAMPLE_CONTENT, tree.host(""),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    tree.remove("brivalog.txt");
    tree.remove("BRIVAL.DAT");
    tree.write("scripts/Startup.mps", "yield off\nLogMessage starting\nx=(1\n");
    const std::string folder = tree.host("");
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0 || !std::freopen("stderr.txt", "w", stderr))
            _exit(3);
        setenv("BRIVAL_BACKEND", "headless", 1);
        setenv("BRIVAL_SINGLE_INSTANCE", "0", 1);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        execl(BRIVAL_PROGRAM, "brivalos", static_cast<char*>(nullptr));
        _exit(4);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended)
            usleep(20000);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "still running after " << seconds << " s";
    EXPECT_LT(seconds, 10.0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(tree.read("stderr.txt").find("bad operand (error 1)\nStartup.mps, line 3"),
              std::string::npos)
        << tree.read("stderr.txt");
    const std::string log = tree.read("brivalog.txt");
    EXPECT_NE(log.find("Alert: bad operand (error 1)"), std::string::npos) << log;
    EXPECT_NE(log.find("\nClosing Log\n\n"), std::string::npos) << log;
    EXPECT_TRUE(tree.exists("BRIVAL.DAT"));
}

} // namespace
