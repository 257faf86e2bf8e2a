// The sample game on the headless host: start-up to the title scene in the log's order, a click
// on its button reaching the meadow scene, and Esc ending the game through its shutdown steps;
// the title's frame is compared with the stored picture.
#include "gamemain.h"

#include "gamecfg.h"
#include "gametree.h"
#include "image.h"
#include "qzapp.h"
#include "syscheck.h"
#include "win/headless.h"
#include "win/host.h"
#include "win/screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#ifndef BRIVAL_SAMPLE_CONTENT
#error "the sample content's folder is given by the build"
#endif

namespace {

// The virtual clock moves on a millisecond at each look for input; the script of the test
// acts at the given looks.
class ScriptedHost : public win::HeadlessHost {
public:
    std::function<void(int)> atPoll;
    int polls = 0;
    bool pollEvent(win::HostEvent& e) override {
        ++now;
        if (atPoll)
            atPoll(++polls);
        return HeadlessHost::pollEvent(e);
    }
};

int runGameMain() {
    gameMain();
    return 0;
}

TEST(SampleGame, TitleSceneThenItsButtonToTheMeadowThenEsc) {
    GameTree tree;
    std::filesystem::copy(BRIVAL_SAMPLE_CONTENT, tree.host(""),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    tree.remove("brivalog.txt");
    tree.remove("BRIVAL.DAT");
    ::setenv("XDG_DATA_HOME", tree.host("").c_str(), 1);
    win::useHeadlessHost();
    auto owned = std::make_unique<ScriptedHost>();
    ScriptedHost* host = owned.get();
    win::setHost(std::move(owned));
    win::screen().resize(640, 480);
    win::screen().reportedBitsPerPixel = 8;
    SystemProbe probe = defaultSystemProbe();
    probe.freeBytes = [](const char*, double* bytes) {
        *bytes = 1e9;
        return true;
    };
    setSystemProbe(probe);
    resetGameConfig();

    const std::string shot = tree.host("title.png");
    host->atPoll = [&](int n) {
        if (n == 399)
            win::HeadlessHost::dumpPng(win::screen(), shot.c_str());
        if (n == 400)
            host->click(540, 422); // the title's button
        if (n == 800)
            host->keyPress(win::VK_ESCAPE); // the quit question answers "quit" for now
    };
    host->activate(true);
    QZApp::setInitialized(false);
    QZAppSetGameMain(runGameMain);
    char cmd[] = "";
    EXPECT_EQ(WinMain(nullptr, nullptr, cmd, 1), 0);
    setSystemProbe(defaultSystemProbe());

    const std::string log = tree.read("brivalog.txt");
    std::size_t at = 0;
    for (const char* line :
         {"Starting Logging, Debug Level set to ALL\n\n", "World Memory - starting up!\n",
          "Using GDI\n", "Sample game starting\n", "\nStarting Transition, current ms: ",
          "Loading ASEQ resource 100 from file scenes.rsc(CD), current ms: ",
          "Loading RRGB resource 100 from file scenes.rsc(CD), current ms: ",
          "Loading ASEQ resource 200 from file scenes.rsc(CD)",
          "Loading ASEQ resource 300 from file scenes.rsc(CD)", "Ending Transition, current ms: ",
          "Title scene shown\n", "Loading WAVE resource 400 from file scenes.rsc(CD)",
          "Loading ASEQ resource 101 from file scenes.rsc(CD)", "Meadow scene shown\n",
          "World Memory shutting down\n", "\nClosing Log\n\n"}) {
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found;
    }
    EXPECT_TRUE(tree.exists("BRIVAL.DAT"));
    EXPECT_TRUE(host->boxes.empty()) << host->boxes[0].text;

    // The title scene as it stood before the click, against the stored picture
    // (BRIVAL_UPDATE_PICTURES=1 stores it anew).
    RgbImage got, want;
    ASSERT_TRUE(readPng(shot, got));
    const std::string stored = std::string(BRIVAL_TEST_DATA) + "/sample_title.png";
    if (std::getenv("BRIVAL_UPDATE_PICTURES"))
        std::filesystem::copy_file(shot, stored, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(readPng(stored, want)) << stored;
    EXPECT_EQ(pixelDifference(got, want), "");
}

} // namespace
