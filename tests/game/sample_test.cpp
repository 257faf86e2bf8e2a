// The sample game on the headless host: start-up to the title scene in the log's order, a click
// on its button reaching the meadow scene, the meadow's button to the players' list, a name
// typed into it and picked with Return, the movie played to its end and the hub after it,
// Esc asking to quit, the stay button going back to the game, and Esc again with the quit
// button ending it through its shutdown steps; the title's frame is compared with the stored
// picture. Players the data file holds are offered in the list.
#include "gamemain.h"

#include "app.h"
#include "datafix.h"
#include "efwindow.h"
#include "gamecfg.h"
#include "gametree.h"
#include "image.h"
#include "qzapp.h"
#include "qzistream.h"
#include "qznfont.h"
#include "resloc.h"
#include "rkbdinp.h"
#include "samplegame.h"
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

using samplegame::runGameMain;
using samplegame::ScriptedHost;

// The screen's row y from x0 to x1 (excluded) is all palette index i.
bool rowIs(int y, int x0, int x1, int i) {
    const win::BYTE* row = win::screen().row(y);
    for (int x = x0; x < x1; ++x)
        if (row[x] != i)
            return false;
    return true;
}

// The "current ms: " figure of the first line that begins with label after the text at.
long msOfLineAfter(const std::string& log, const std::string& at, const std::string& label) {
    const std::size_t from = log.find(at);
    const std::size_t line = from == std::string::npos ? from : log.find(label, from);
    const std::size_t ms = line == std::string::npos ? line : log.find("current ms: ", line);
    return ms == std::string::npos ? -1 : std::atol(log.c_str() + ms + 12);
}

// The quit question's two buttons, and the scenes' button on (the title's, the meadow's).
constexpr win::POINT kQuitAt{250, 294};
constexpr win::POINT kStayAt{390, 294};
constexpr win::POINT kOn{545, 440};

// The sample game copied into a temporary tree and started on the scripted host; run() plays
// it to its end and answers its log.
class SampleGame : public testing::Test {
protected:
    GameTree tree;
    ScriptedHost* host = nullptr;
    static inline win::DWORD clockAtEnd = 0;

    void SetUp() override {
        samplegame::copyInto(tree);
        host = samplegame::useScriptedHost(clockAtEnd);
    }

    std::string run() {
        host->activate(true);
        QZApp::setInitialized(false);
        QZAppSetGameMain(runGameMain);
        char cmd[] = "";
        EXPECT_EQ(WinMain(nullptr, nullptr, cmd, 1), 0);
        clockAtEnd = host->now;
        RKbdInp::setTargetWindow(nullptr);
        setSystemProbe(defaultSystemProbe());
        return tree.read("brivalog.txt");
    }

    // Finds the lines in this order.
    static void expectInOrder(const std::string& log, std::initializer_list<const char*> lines) {
        std::size_t at = 0;
        for (const char* line : lines) {
            const std::size_t found = log.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << log;
            at = found;
        }
    }
};

TEST_F(SampleGame, TitleMeadowPlayersMovieHubThenEsc) {
    const std::string shot = tree.host("title.png");
    // The movie (160x120 at 240,180) stripes its rows every 8 pixels from index 16: its row
    // 32 is all index 16, which the players' list there before it is not.
    bool movieRowBefore = true, movieRowDuring = false;
    // The list's font, through the libraries the game registered: ascent, descent, leading.
    std::string fontMetrics;
    // The quit question's panel: its white rows between the question and the answers.
    bool quitShown = false, quitGone = false;
    const int quitPanel = 255;
    const int quitRow = 255;
    host->atPoll = [&](int n) {
        if (n == 399)
            win::HeadlessHost::dumpPng(win::screen(), shot.c_str());
        if (n == 400)
            host->click(kOn.x, kOn.y); // the title's button
        if (n == 700) {
            host->click(kOn.x, kOn.y); // the meadow's button to the players' list
        }
        if (n == 1000)
            for (const win::UINT vk : {win::UINT('A'), win::UINT('N'), win::UINT('X'),
                                       win::UINT(win::VK_BACK), win::UINT('A')})
                host->keyPress(vk);
        if (n == 1000) {
            std::unique_ptr<QZIStream> stream(loadFontResource(500));
            if (stream) {
                QZNFNTFont font(stream.get());
                if (font.isValid())
                    fontMetrics = std::to_string(font.getAscent()) + "," +
                                  std::to_string(font.getDescent()) + "," +
                                  std::to_string(font.getLeading());
            }
        }
        if (n == 1050)
            movieRowBefore = rowIs(212, 240, 400, 16);
        if (n == 1100)
            host->keyPress(win::VK_RETURN);
        if (n == 1300)
            movieRowDuring = rowIs(212, 240, 400, 16);
        if (n == 2500)
            host->keyPress(win::VK_ESCAPE);
        if (n == 2550)
            quitShown = rowIs(quitRow, 180, 460, quitPanel);
        if (n == 2600)
            host->click(kStayAt.x, kStayAt.y);
        if (n == 2650) {
            quitGone = !rowIs(quitRow, 180, 460, quitPanel);
            host->keyPress(win::VK_SPACE); // the scene ports' key: no quit question
        }
        if (n == 2700)
            host->keyPress(win::VK_ESCAPE);
        if (n == 2800)
            host->click(kQuitAt.x, kQuitAt.y);
    };
    const std::string log = run();
    expectInOrder(log, {"Starting Logging, Debug Level set to ALL\n\n",
                        "World Memory - starting up!\n",
                        "Using GDI\n",
                        "Sample game starting\n",
                        "\nStarting Transition, current ms: ",
                        "Loading ASEQ resource 100 from file scenes.rsc(CD), current ms: ",
                        "Loading RRGB resource 100 from file scenes.rsc(CD), current ms: ",
                        "Loading ASEQ resource 200 from file scenes.rsc(CD)",
                        "Loading ASEQ resource 300 from file scenes.rsc(CD)",
                        "Ending Transition, current ms: ",
                        "Title scene shown\n",
                        "Loading WAVE resource 400 from file scenes.rsc(CD)",
                        "Loading ASEQ resource 101 from file scenes.rsc(CD)",
                        "Meadow scene shown\n",
                        "Players scene shown, players: 0\n",
                        "Player chosen: Ana\n",
                        "Movie started\n",
                        "Movie finished\n",
                        "Hub shown, pegs games solved: 0\n",
                        "Loading ASEQ resource 30566 from file scenes.rsc(CD)",
                        "Loading ASEQ resource 30561 from file scenes.rsc(CD)",
                        "Loading ASEQ resource 30563 from file scenes.rsc(CD)",
                        "Loading ASEQ resource 30564 from file scenes.rsc(CD)",
                        "Loading ASEQ resource 30566 from file scenes.rsc(CD)",
                        "World Memory shutting down\n",
                        "\nClosing Log\n\n"});
    EXPECT_EQ(fontMetrics, "17,5,0"); // DejaVu Sans Bold of 18 pixels
    EXPECT_TRUE(quitShown);
    EXPECT_TRUE(quitGone);
    EXPECT_FALSE(movieRowBefore);
    EXPECT_TRUE(movieRowDuring);
    // Eight frames of 50 ms: the scene after the movie starts once the last frame is due.
    const long shown = msOfLineAfter(log, "Player chosen: ", "Ending Transition");
    const long after = msOfLineAfter(log, "Movie finished", "\nStarting Transition");
    EXPECT_GE(after - shown, 7 * 50) << log;
    EXPECT_LT(after - shown, 8 * 50 + 100) << log;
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

// Four players the data file holds, for the list to offer.
void seedPlayers(const GameTree& tree) {
    using namespace fixtures;
    tree.write("BRIVAL.DAT", dataFileBytes(freshDataGlobals(),
                                           {freshDataPlayer("MARIA"), freshDataPlayer("BIA"),
                                            freshDataPlayer("LUIS"), freshDataPlayer("CAIO")}));
}

// Without keyboard input, a double click on a name the data file holds picks it: the movie,
// then the hub.
TEST_F(SampleGame, ADoubleClickedNamePicksItWithoutKeyboardInput) {
    seedPlayers(tree);
    host->atPoll = [&](int n) {
        if (n == 100 || n == 400)
            host->click(kOn.x, kOn.y); // the title's button, then the meadow's
        if (n == 700) {
            host->click(300, 162); // the first line: the first name in order
            host->click(300, 162);
        }
        if (n == 1500)
            host->keyPress(win::VK_ESCAPE);
        if (n == 1600)
            host->click(kQuitAt.x, kQuitAt.y);
    };
    expectInOrder(run(), {"Meadow scene shown\n", "Players scene shown, players: 4\n",
                          "Player chosen: BIA\n", "Movie started\n", "Movie finished\n",
                          "Hub shown", "\nClosing Log\n\n"});
    EXPECT_TRUE(host->boxes.empty()) << host->boxes[0].text;
}

// Esc in the list goes back to the meadow and gives the keys back; in again, the arrows move
// the highlight and Return picks it.
TEST_F(SampleGame, EscLeavesTheListAndTheArrowsPickAName) {
    seedPlayers(tree);
    host->atPoll = [&](int n) {
        if (n == 100 || n == 400 || n == 1000)
            host->click(kOn.x, kOn.y); // the title's button, then the meadow's, twice
        if (n == 700)
            host->keyPress(win::VK_ESCAPE);
        if (n == 1300)
            for (const win::UINT vk : {win::VK_DOWN, win::VK_DOWN, win::VK_DOWN, win::VK_UP})
                host->keyPress(vk);
        if (n == 1400)
            host->keyPress(win::VK_RETURN);
        if (n == 2200)
            host->keyPress(win::VK_ESCAPE);
        if (n == 2300)
            host->click(kQuitAt.x, kQuitAt.y);
    };
    expectInOrder(run(), {"Players scene shown, players: 4\n", "Meadow scene shown\n",
                          "Players scene shown, players: 4\n", "Player chosen: LUIS\n",
                          "Movie finished\n", "Hub shown", "\nClosing Log\n\n"});
    EXPECT_TRUE(host->boxes.empty()) << host->boxes[0].text;
}

// The sample game with scenes.rsc missing, empty, of random bytes or cut short, or hub.rsc
// missing: one alert at start names the library, the log says what is wrong with it and which
// resources could not be loaded (and logs no loading line for them), and Esc still asks whether
// to end the game: in a message box when the quit question's own art is gone, answered "yes"
// (its first button), else on the quit dialog. Either way the game ends through its shutdown
// steps.
TEST_F(SampleGame, ABadLibraryIsToldAndEscStillQuits) {
    struct Case {
        const char* name;
        const char* library;
        std::function<std::string(const std::string&)> damage; // null: removed
        const char* problem;
        const char* unloaded; // a resource of the library the game asks for
        bool reachHub;
    };
    const auto random = [](const std::string& whole) {
        std::string bytes(whole.size(), '\0');
        std::uint32_t seed = 7;
        for (char& c : bytes)
            c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
        return bytes;
    };
    const Case cases[] = {
        {"scenes.rsc missing", "scenes.rsc", nullptr, "ERROR: Library scenes.rsc not found\n",
         "ERROR: ASEQ resource 100 cannot be loaded from file scenes.rsc\n", false},
        {"scenes.rsc empty", "scenes.rsc", [](const std::string&) { return std::string(); },
         "ERROR: Library scenes.rsc is damaged: not a resource library\n",
         "ERROR: ASEQ resource 100 cannot be loaded from file scenes.rsc\n", false},
        {"scenes.rsc random", "scenes.rsc", random,
         "ERROR: Library scenes.rsc is damaged: not a resource library\n",
         "ERROR: ASEQ resource 200 cannot be loaded from file scenes.rsc\n", false},
        {"scenes.rsc cut short", "scenes.rsc",
         [](const std::string& whole) { return whole.substr(0, 2048); },
         "ERROR: Library scenes.rsc is damaged: ",
         "ERROR: ASEQ resource 30563 cannot be loaded from file scenes.rsc\n", false},
        {"hub.rsc missing", "hub.rsc", nullptr, "ERROR: Library hub.rsc not found\n",
         "ERROR: ASEQ resource 30501 cannot be loaded from file hub.rsc\n", true},
    };
    const std::string original = tree.read("RSC/scenes.rsc");
    const std::string hub = tree.read("RSC/hub.rsc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.write("RSC/scenes.rsc", original);
        tree.write("RSC/hub.rsc", hub);
        tree.remove("BRIVAL.DAT");
        const std::string path = std::string("RSC/") + c.library;
        if (c.damage)
            tree.write(path, c.damage(tree.read(path)));
        else
            tree.remove(path);
        host = samplegame::useScriptedHost(clockAtEnd);
        const int escAt = c.reachHub ? 2500 : 400;
        host->atPoll = [&](int n) {
            if (c.reachHub && (n == 400 || n == 700))
                host->click(540, 422); // the title's button, then the meadow's
            if (c.reachHub && n == 1000)
                host->keyPress('A');
            if (c.reachHub && n == 1100)
                host->keyPress(win::VK_RETURN);
            if (n == escAt)
                host->keyPress(win::VK_ESCAPE);
            if (n == escAt + 300)
                host->click(kQuitAt.x, kQuitAt.y); // on the dialog, when there is one
        };
        const std::string log = run();
        ASSERT_GE(host->boxes.size(), 1u);
        const std::string alert = windows1252ToUtf8(host->boxes[0].text);
        EXPECT_NE(alert.find(std::string("    ") + c.library + ": "), std::string::npos) << alert;
        // Then the scripts' own alerts for what they could not make; the question last.
        const bool askedInABox =
            windows1252ToUtf8(host->boxes.back().text) == "Deseja sair de Os Brivalos - 4ª Série?";
        EXPECT_EQ(askedInABox, !c.reachHub);
        expectInOrder(log,
                      {c.problem, c.unloaded, "World Memory shutting down\n", "\nClosing Log\n\n"});
        const std::string unloaded = c.unloaded;
        const std::string resource = unloaded.substr(7, unloaded.find(" cannot") - 7);
        EXPECT_EQ(log.find("Loading " + resource + " from"), std::string::npos) << resource;
        const std::string asked = "Quit dialog cannot be shown: asking in a message box";
        EXPECT_EQ(log.find(c.reachHub ? "Hub shown" : asked.c_str()) != std::string::npos, true);
    }
}

} // namespace
