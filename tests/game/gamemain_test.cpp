// The whole program on the headless host, from its entry to its end: start-up on a small game
// to the first scene, refused starts, the warning with its box ticked, no library anywhere and
// a missing start-up script.
#include "gamemain.h"

#include "aseqfix.h"
#include "gamecfg.h"
#include "gametree.h"
#include "qzapp.h"
#include "qzsys.h"
#include "rsclib.h"
#include "syscheck.h"
#include "win/headless.h"
#include "win/host.h"
#include "win/msgbox.h"
#include "win/screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

int runGameMain() {
    gameMain();
    return 0;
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
        EXPECT_EQ(log().find("Activating DLL"), std::string::npos) << c.name; // no locator
        EXPECT_NE(log().find("\nClosing Log\n\n"), std::string::npos) << c.name;
        EXPECT_TRUE(tree.exists("BRIVAL.DAT")) << c.name; // written on the way out
        tree.remove("BRIVAL.DAT");
    }
}

TEST_F(GameMainTest, WarningTickedAndSairIsRememberedInTheDataFile) {
    tree.write("scripts/Startup.mps", "quit\n");
    win::screen().resize(800, 600);
    host->answers = {win::IDCANCEL, win::IDYES}; // "Sair", box ticked
    run();
    ASSERT_EQ(host->boxes.size(), 2u);
    EXPECT_NE(host->boxes[0].text.find("640 x 480"), std::string::npos);
    const std::string data = tree.read("BRIVAL.DAT");
    EXPECT_NE(data.find("informResolutionWarning"), std::string::npos) << data;

    // The next start shows no warning and reaches the script.
    host->boxes.clear();
    run();
    EXPECT_TRUE(host->boxes.empty()) << host->boxes[0].text;
    EXPECT_NE(log().find("Activating DLL scene.rsc"), std::string::npos);
}

TEST_F(GameMainTest, MissingStartupScriptAlertsAndQuitsInOrder) {
    run();
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].text, "Script Startup.mps not found!");
    EXPECT_EQ(host->boxes[0].caption, "Alert");
    expectInOrder({"ERROR: Script Startup.mps not found!\n", "\nClosing Log\n\n"});
    EXPECT_TRUE(tree.exists("BRIVAL.DAT"));
}

TEST_F(GameMainTest, NoLibraryAnywhereEndsAtOnceWithItsText) {
    tree.remove("RSC/scene.rsc");
    tree.write("scripts/Startup.mps", "quit\n");
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "Certifique-se de que a face impressa");
    EXPECT_FALSE(tree.exists("BRIVAL.DAT")); // nothing written
    EXPECT_EQ(log().find("Closing Log"), std::string::npos);
}

} // namespace
