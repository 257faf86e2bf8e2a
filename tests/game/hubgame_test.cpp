// The whole sample game on the headless host, played by injected clicks, drags and keys: the
// sign-in, the hub and its Cairo map, each activity played to its end and back to the hub (the
// map walk, peg solitaire, the pentomino board, the backpack, a puzzle), the hub's own screens,
// the hub's exit through the quit question, and two runs on one data file where the second finds
// the first one's progress.
#include "gamemain.h"

#include "gamecfg.h"
#include "gametree.h"
#include "qzapp.h"
#include "rkbdinp.h"
#include "rpeg.h"
#include "rpentgm.h"
#include "rpento.h"
#include "rvar.h"
#include "rworldpt.h"
#include "samplegame.h"
#include "syscheck.h"
#include "win/headless.h"
#include "win/host.h"
#include "win/screen.h"
#include "worldmem.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef BRIVAL_SAMPLE_CONTENT
#error "the sample content's folder is given by the build"
#endif

namespace {

using samplegame::runGameMain;
using samplegame::ScriptedHost;

// Places the content gives: the title's and the meadow's button, the hub's menu and map
// buttons, the map walk's buttons, the backpack's place, the quit question's button.
constexpr win::POINT kSceneButton{540, 422};
constexpr win::POINT kHubExit{240, 98};
constexpr win::POINT kHubMap{240, 198};
constexpr win::POINT kHubSignIn{240, 148};
constexpr win::POINT kMapCWS1{120, 100}, kMapCWS2{280, 100}, kMapCWS3{440, 100}, kMapCWS4{120, 260},
    kMapCMA{280, 360};
constexpr win::POINT kWalkRight{540, 422}, kWalkGo{360, 422};
constexpr win::POINT kLeave{540, 422};
constexpr int kPackX = 230, kPackY = 120;
constexpr win::POINT kQuitAt{250, 292};

// Palette indexes of the sample art: the hub's menu panel, the first cell of the map walk's
// board, the glyph of item 1 and the puzzle's sun, the long pentomino piece, the hub's covering
// screens (shades of the sample palette's ramps).
constexpr int kHubMenu = 10 + 4 * 39 + 32;
constexpr int kBoardCell = 10 + 2 * 39 + 30;
constexpr int kGlyph = 10 + 4 * 39 + 30;
constexpr int kPiece12 = 10 + 3 * 39 + 29;
constexpr int kHubScreen = 10 + 5 * 39 + 32;

// The peg holes of the content's triangle (hole n at index n - 1), 24 pixels square.
win::POINT pegHole(int n) {
    int r = 0;
    while ((r + 1) * (r + 2) / 2 < n)
        ++r;
    const int c = n - 1 - r * (r + 1) / 2;
    return {308 - r * 28 + c * 56 + 12, 70 + r * 52 + 12};
}

// A sequence of jumps from the top hole empty to one peg left.
bool solvePegs(std::array<bool, 15>& pegs, int left, std::vector<RPegJump>& moves) {
    if (left == 1)
        return true;
    for (const RPegJump* j = RPegGame::jumpTable(); j->from != -1; ++j) {
        if (!pegs[j->from - 1] || !pegs[j->over - 1] || pegs[j->to - 1])
            continue;
        pegs[j->from - 1] = pegs[j->over - 1] = false;
        pegs[j->to - 1] = true;
        moves.push_back(*j);
        if (solvePegs(pegs, left - 1, moves))
            return true;
        moves.pop_back();
        pegs[j->from - 1] = pegs[j->over - 1] = true;
        pegs[j->to - 1] = false;
    }
    return false;
}

// The sample game copied into a temporary tree and played on the scripted host by a list of
// steps: each waits for its condition (a line of the log, mostly), lets the game settle for a
// while and then acts. A game that stops answering, or goes on after the last step, is ended
// through the quit question and fails the test.
class WholeGame : public testing::Test {
protected:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };

    GameTree tree;
    ScriptedHost* host = nullptr;
    std::deque<Step> steps;
    std::string stuckAt; // the log line the steps waited for when the game stopped answering
    static inline win::DWORD clockAtEnd = 0;

    void SetUp() override { samplegame::copyInto(tree); }

    // One run of the program to its end; answers its log.
    std::string run() {
        host = samplegame::useScriptedHost(clockAtEnd);
        tree.remove("brivalog.txt");
        int polls = 0, waited = 0, settle = 0, doneAt = 0;
        std::string waitingFor = "the start";
        host->atPoll = [&](int) {
            ++polls;
            if (settle > 0) {
                --settle;
                return;
            }
            if (steps.empty() && !doneAt)
                doneAt = polls;
            // The steps are played but the game goes on, or it stopped answering them.
            if ((doneAt && polls > doneAt + 3000) || polls > 400000) {
                if (stuckAt.empty())
                    stuckAt = steps.empty() ? "the end after the last step" : waitingFor;
                if (polls % 500 == 0) { // ends a stuck game through the quit question
                    host->keyPress(win::VK_ESCAPE);
                    settle = 200;
                } else if (polls % 500 == 250) {
                    host->click(kQuitAt.x, kQuitAt.y);
                }
                return;
            }
            if (steps.empty() || ++waited % 5 != 0 || !steps.front().ready())
                return;
            Step step = std::move(steps.front());
            steps.pop_front();
            if (step.act)
                step.act();
            settle = 60;
        };
        whenLog = [&](const std::string& line) {
            waitingFor = line;
            return logHas(line);
        };
        host->activate(true);
        QZApp::setInitialized(false);
        QZAppSetGameMain(runGameMain);
        char cmd[] = "";
        EXPECT_EQ(WinMain(nullptr, nullptr, cmd, 1), 0);
        clockAtEnd = host->now;
        host->atPoll = nullptr;
        RKbdInp::setTargetWindow(nullptr);
        setSystemProbe(defaultSystemProbe());
        EXPECT_EQ(stuckAt, "") << "the game stopped answering\n" << tree.read("brivalog.txt");
        EXPECT_TRUE(host->boxes.empty()) << host->boxes[0].text;
        steps.clear();
        const std::string log = tree.read("brivalog.txt");
        // Every font that was used was given back before the font factory shut down.
        EXPECT_EQ(log.find("not released"), std::string::npos) << log;
        return log;
    }

    // The count of a line in the log so far, to wait for the next one of several alike.
    std::function<bool(const std::string&)> whenLog;
    std::size_t seen(const std::string& line) const {
        const std::string log = tree.read("brivalog.txt");
        std::size_t n = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    }
    bool logHas(const std::string& line) const { return seen(line) > 0; }
    static std::size_t seenIn(const std::string& log, const std::string& line) {
        std::size_t n = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    }

    // Waits for the nth appearance of the line (counted from the start of the run).
    void waitFor(const std::string& line, std::size_t nth = 1) {
        steps.push_back({[this, line, nth] {
                             whenLog(line);
                             return seen(line) >= nth;
                         },
                         nullptr});
    }
    void act(std::function<void()> fn) {
        steps.push_back({[] { return true; }, std::move(fn)});
    }
    void click(win::POINT p) {
        act([this, p] { host->click(p.x, p.y); });
    }
    void key(win::UINT vk) {
        act([this, vk] { host->keyPress(vk); });
    }
    // A press, two moves and a release, each at its own step; the points are computed when
    // the press comes.
    void drag(std::function<std::pair<win::POINT, win::POINT>()> ends) {
        auto path = std::make_shared<std::pair<win::POINT, win::POINT>>();
        act([this, path, ends] {
            *path = ends();
            host->mouseMove(path->first.x, path->first.y);
            host->mouseButton(path->first.x, path->first.y, true);
        });
        act([this, path] {
            host->mouseMove((path->first.x + path->second.x) / 2,
                            (path->first.y + path->second.y) / 2);
        });
        act([this, path] { host->mouseMove(path->second.x, path->second.y); });
        act([this, path] { host->mouseButton(path->second.x, path->second.y, false); });
    }

    // The sign-in: the title's button, the meadow's button to the players' list, a name typed
    // and picked with Return, the movie; the hub comes after it.
    void signIn(const char* name) {
        waitFor("Title scene shown");
        click(kSceneButton);
        waitFor("Meadow scene shown");
        click(kSceneButton);
        waitFor("Players scene shown");
        act([this, name] {
            for (const char* c = name; *c; ++c)
                host->keyPress(static_cast<win::UINT>(*c));
        });
        key(win::VK_RETURN);
        waitFor("Hub shown", 1);
    }
    // From the hub's main menu through the Cairo map to a location; hubs counts the hub's
    // showings so far, to wait for the one this trip starts from.
    void toLocation(win::POINT at, std::size_t hubs) {
        waitFor("Hub shown", hubs);
        click(kHubMap);
        act(nullptr); // the click sound plays before the map comes
        act(nullptr);
        click(at);
    }
    // The hub's exit button and the quit question's answer.
    void quitFromHub(std::size_t hubs) {
        waitFor("Hub shown", hubs);
        click(kHubExit);
        act(nullptr);
        act(nullptr);
        click(kQuitAt);
    }
    // Peg solitaire solved by the drags of a found solution.
    void solvePegGame() {
        waitFor("Peg solitaire shown");
        std::array<bool, 15> pegs;
        pegs.fill(true);
        pegs[0] = false;
        std::vector<RPegJump> moves;
        ASSERT_TRUE(solvePegs(pegs, 14, moves));
        for (const RPegJump& m : moves)
            drag([m] {
                const win::POINT a = pegHole(m.from), b = pegHole(m.to);
                return std::make_pair(a, win::POINT{b.x + 3, b.y + 4});
            });
    }

    // A property of the player in the data file a run left, read through World Memory.
    std::string storedProperty(const char* player, const char* name,
                               std::initializer_list<const char*> args = {}) {
        setDataFilePath(tree.win("BRIVAL.DAT").c_str());
        startWorldMemory();
        std::string value = "<none>";
        {
            RWorldPort port;
            port.registerInterface();
            port.invokeMethod("addIntProperty", "pegsSolved", QZScriptableObject::argsEnd);
            port.invokeMethod("activateDataFile", QZScriptableObject::argsEnd);
            port.invokeMethod("activatePlayer", player, QZScriptableObject::argsEnd);
            QZScriptableObject::clearArgs();
            for (const char* a : args)
                QZScriptableObject::pushArg(a);
            if (const char* v = port.getProperty(name))
                value = v;
        }
        stopWorldMemory();
        return value;
    }

    // The screen's pixel.
    static int pixel(int x, int y) { return win::screen().row(y)[x]; }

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

// The map walk: three steps to the right reach the finish, walked by a map action of a queue;
// the hub's menu comes back over the scene.
TEST_F(WholeGame, MapWalkReachesTheFinishAndReturnsToTheHub) {
    signIn("ANA");
    int boardPixel = -1, hubPixel = -1;
    toLocation(kMapCWS1, 1);
    waitFor("Map walk shown");
    act([&] { boardPixel = pixel(181, 81); });
    for (int i = 1; i <= 3; ++i) {
        click(kWalkRight);
        waitFor("Steps planned: " + std::to_string(i));
    }
    click(kWalkGo);
    waitFor("Map walk ended");
    waitFor("Hub shown", 2);
    act([&] { hubPixel = pixel(170, 70); });
    quitFromHub(2);
    const std::string log = run();
    expectInOrder(log,
                  {"Hub shown, pegs games solved: 0\n", "Location selected: CWS1\n",
                   "Map walk shown\n", "Steps planned: 3\n",
                   "Creating MapAction - RMap variable name: walk, interruptible: "
                   "(container specified)\n",
                   "Map starting moves, moves in queue: 3\n", "Next move: direction 2, length 1\n",
                   "Hit the finish!\n", "Map walk ended\n", "Hub shown",
                   "World Memory shutting down\n", "\nClosing Log\n\n"});
    EXPECT_EQ(log.find("Ran off the board!"), std::string::npos);
    EXPECT_EQ(boardPixel, kBoardCell);
    EXPECT_EQ(hubPixel, kHubMenu);
}

// Peg solitaire played by drags to one peg left: solved, counted for the player, a glyph in
// the backpack, and the hub again.
TEST_F(WholeGame, PegSolitaireSolvedByDragsReturnsToTheHub) {
    signIn("ANA");
    toLocation(kMapCWS2, 1);
    solvePegGame();
    int hubPixel = -1;
    waitFor("Hub shown", 2);
    act([&] { hubPixel = pixel(170, 70); });
    quitFromHub(2);
    const std::string log = run();
    expectInOrder(log, {"Location selected: CWS2\n", "Peg solitaire shown\n",
                        "Pegs solved, games solved: 1\n", "Hub shown, pegs games solved: 1\n",
                        "\nClosing Log\n\n"});
    EXPECT_EQ(log.find("Pegs: no more moves"), std::string::npos);
    EXPECT_EQ(hubPixel, kHubMenu);
}

// A peg game that ends with pegs apart ends as "no more moves"; the leave button of another
// goes back without playing.
TEST_F(WholeGame, PegSolitaireWithoutMovesAndLeft) {
    signIn("ANA");
    toLocation(kMapCWS2, 1);
    waitFor("Peg solitaire shown");
    std::array<bool, 15> pegs;
    pegs.fill(true);
    pegs[0] = false;
    // 4 over 2 into 1, 6 over 5 into 4, 1 over 4 into 6... searched: a dead end with pegs left.
    std::vector<RPegJump> moves;
    std::function<bool(int)> stuck = [&](int left) {
        bool any = false;
        for (const RPegJump* j = RPegGame::jumpTable(); j->from != -1; ++j) {
            if (!pegs[j->from - 1] || !pegs[j->over - 1] || pegs[j->to - 1])
                continue;
            any = true;
            pegs[j->from - 1] = pegs[j->over - 1] = false;
            pegs[j->to - 1] = true;
            moves.push_back(*j);
            if (stuck(left - 1))
                return true;
            moves.pop_back();
            pegs[j->from - 1] = pegs[j->over - 1] = true;
            pegs[j->to - 1] = false;
        }
        return !any && left > 1;
    };
    ASSERT_TRUE(stuck(14));
    for (const RPegJump& m : moves)
        drag([m] { return std::make_pair(pegHole(m.from), pegHole(m.to)); });
    toLocation(kMapCWS2, 2);
    waitFor("Peg solitaire shown", 2);
    click(kLeave);
    quitFromHub(3);
    const std::string log = run();
    expectInOrder(log, {"Peg solitaire shown\n", "Pegs: no more moves\n",
                        "Hub shown, pegs games solved: 0\n", "Peg solitaire shown\n",
                        "Activity left\n", "Hub shown", "\nClosing Log\n\n"});
}

// The pentomino board filled by dragging its two pieces onto the marked cells; then a press
// beside the hub's menu closes the hub for the title.
TEST_F(WholeGame, PentominoSolvedByDragsThenTheHubClosed) {
    signIn("ANA");
    toLocation(kMapCWS3, 1);
    waitFor("Pentomino shown");
    // Each piece by a covered cell of its top row, so that its corner lands at (x, y).
    auto pieceTo = [](int n, int x, int y) {
        return [n, x, y] {
            auto* game = dynamic_cast<RPentominoGame*>(YHeap::instance().valueOf("pento"));
            PentominoPiece* p = game ? game->piece(n) : nullptr;
            if (!p)
                return std::make_pair(win::POINT{0, 0}, win::POINT{0, 0});
            int c = 0;
            while (c < 5 && !p->covers(0, c))
                ++c;
            return std::make_pair(win::POINT{p->getX() + c * 40 + 20, p->getY() + 20},
                                  win::POINT{x + c * 40 + 20, y + 20});
        };
    };
    int snapped = -1;
    drag(pieceTo(12, 100, 100));
    act([&] { snapped = pixel(120, 120); });
    drag(pieceTo(4, 100, 140));
    waitFor("Hub shown", 2);
    click({600, 460}); // beside the menu: the hub's own hot spot
    waitFor("Hub closed");
    waitFor("Title scene shown", 2);
    key(win::VK_ESCAPE);
    click(kQuitAt);
    const std::string log = run();
    expectInOrder(log, {"Location selected: CWS3\n", "Pentomino shown\n", "Pentomino solved\n",
                        "Hub shown", "Hub closed\n", "Title scene shown\n", "\nClosing Log\n\n"});
    EXPECT_EQ(snapped, kPiece12) << "the long piece on the board's first row";
}

// The puzzle: the sun and the leaf dropped into each other's places are wrong; taken out
// and put right, the puzzle is solved and the hub comes back; its sign-in button leads to the
// players' list.
TEST_F(WholeGame, PuzzleWrongThenSolvedByDrags) {
    signIn("ANA");
    toLocation(kMapCMA, 1);
    waitFor("Puzzle shown");
    // The middle of the answer held by the variable, wherever it lies now.
    auto answer = [](const char* name) {
        auto* t = dynamic_cast<QZTrinket*>(YHeap::instance().valueOf(name));
        return t ? win::POINT{t->getX() + 20, t->getY() + 20} : win::POINT{0, 0};
    };
    auto to = [answer](const char* name, win::POINT p) {
        return [answer, name, p] { return std::make_pair(answer(name), p); };
    };
    constexpr win::POINT kSky{220, 170}, kGrass{420, 170}, kAside{600, 300};
    drag(to("sun", kGrass));
    drag(to("leaf", kSky));
    waitFor("Puzzle wrong");
    win::POINT sunAt{0, 0};
    int sunPixel = -1;
    act([&] {
        sunAt = answer("sun");
        sunPixel = pixel(sunAt.x, sunAt.y);
    });
    drag(to("sun", kAside));
    drag(to("leaf", kGrass));
    drag(to("sun", kSky));
    act(nullptr);
    // The hub's sign-in button goes back to the players' list; Esc there to the meadow, and
    // Esc again asks to quit.
    waitFor("Hub shown", 2);
    click(kHubSignIn);
    waitFor("Players scene shown", 2);
    key(win::VK_ESCAPE);
    waitFor("Meadow scene shown", 2);
    key(win::VK_ESCAPE);
    act(nullptr);
    click(kQuitAt);
    const std::string log = run();
    expectInOrder(log, {"Location selected: CMA\n", "Puzzle shown\n", "Puzzle wrong\n",
                        "Puzzle solved\n", "Hub shown", "Location selected: SIGNIN\n",
                        "Players scene shown\n", "Meadow scene shown\n", "\nClosing Log\n\n"});
    EXPECT_EQ(seenIn(log, "Puzzle wrong\n"), 1u);
    // The wrong drop kept the sun in the grass's place, on the screen.
    EXPECT_TRUE(sunAt.x > 340 && sunAt.x < 500 && sunAt.y > 120 && sunAt.y < 220)
        << sunAt.x << "," << sunAt.y;
    EXPECT_EQ(sunPixel, kGlyph) << "the sun's gold";
}

// The hub's own screens from its main menu: the options (music off), the progress levels (a
// level button pressed, applied at once away from its activity's place), a topic and the
// pages, each back to the menu; what changed is in the data file.
TEST_F(WholeGame, TheHubsScreensAndWhatTheyChange) {
    signIn("ANA");
    waitFor("Hub shown");
    const auto press = [this](win::POINT p) {
        click(p);
        act(nullptr); // the click sound plays before the screen changes
        act(nullptr);
    };
    constexpr win::POINT kOptions{400, 148}, kMusicOff{339, 159}, kBack{70, 440},
        kProgress{400, 248}, kTopics{240, 248}, kTopic1{130, 130}, kTopicsBack{600, 25},
        kPages{240, 298}, kForward{390, 440}, kPageBack{250, 440};
    // Row 1 (CWS1) of the level buttons, its third button.
    constexpr win::POINT kLevel3{420 + 2 * 24 + 10, 69 + 7};
    int menu = -1, options = -1, before = -1, after = -1, page4Forward = -1;
    act([&] { menu = pixel(170, 70); });
    press(kOptions);
    act([&] { options = pixel(170, 70); });
    press(kMusicOff);
    press(kBack);
    press(kProgress);
    act([&] { before = pixel(kLevel3.x, kLevel3.y); });
    click(kLevel3);
    act([&] { after = pixel(kLevel3.x, kLevel3.y); });
    press(kBack);
    press(kTopics);
    press(kTopic1);
    press(kBack); // the topic's own button to the topic menu
    press(kTopicsBack);
    press(kPages);
    press(kForward);
    press(kForward);
    press(kForward);
    // Page 4, the last: no forward button, the screen's own picture there.
    act([&] { page4Forward = pixel(kForward.x, kForward.y); });
    press(kPageBack);
    press(kPageBack);
    press(kBack);
    act(nullptr);
    click(kHubExit);
    act(nullptr);
    act(nullptr);
    click(kQuitAt);
    const std::string log = run();
    // The player's name's font went with the progress screen.
    EXPECT_NE(log.find("Done using NFNT font 40, dumping"), std::string::npos);
    EXPECT_EQ(menu, kHubMenu);
    EXPECT_EQ(options, kHubScreen);
    EXPECT_NE(before, after) << "the pressed level shows selected";
    EXPECT_EQ(page4Forward, kHubScreen);
    EXPECT_EQ(storedProperty("Ana", "isBackgroundMusicOff"), "1");
    EXPECT_EQ(storedProperty("Ana", "currentLevel", {"CWS1"}), "3");
    EXPECT_EQ(storedProperty("Ana", "seenProgressLevels"), "1");
}

// Two runs on one data file: the first solves the pegs and leaves by the hub's exit; the
// second signs the same player in, the hub tells the game solved, and the backpack holds the
// glyph it earned, which a drag takes out of it; the backpack's close spot leads back.
TEST_F(WholeGame, ASecondRunFindsThePlayersProgress) {
    signIn("ANA");
    toLocation(kMapCWS2, 1);
    solvePegGame();
    quitFromHub(2);
    expectInOrder(run(), {"Pegs solved, games solved: 1\n", "Hub shown, pegs games solved: 1\n",
                          "World Memory - writing data file", "\nClosing Log\n\n"});
    ASSERT_TRUE(tree.exists("BRIVAL.DAT"));

    signIn("ANA");
    toLocation(kMapCWS4, 1);
    waitFor("Backpack shown");
    // Slot 0 of the backpack: the item centred in the cell at (16, 74) of the backpack.
    const win::POINT item{kPackX + 16 + 18, kPackY + 74 + 14};
    int itemBefore = -1, itemAfter = -1;
    act([&] { itemBefore = pixel(item.x, item.y); });
    drag([item] { return std::make_pair(item, win::POINT{520, 420}); });
    waitFor("Item dropped: 1");
    act([&] { itemAfter = pixel(item.x, item.y); });
    click({kPackX + 90, kPackY + 30}); // the close spot
    waitFor("Backpack closed");
    quitFromHub(2);
    const std::string log = run();
    expectInOrder(log, {"World Memory - reading data file", "Player chosen: Ana\n",
                        "Hub shown, pegs games solved: 1\n", "Location selected: CWS4\n",
                        "Backpack shown\n", "Item dropped: 1\n", "Backpack closed\n",
                        "Hub shown, pegs games solved: 1\n", "\nClosing Log\n\n"});
    EXPECT_EQ(itemBefore, kGlyph);
    EXPECT_NE(itemAfter, kGlyph);
}

} // namespace
