// The whole sample game on the headless host, played by injected clicks, drags and keys: the
// sign-in, the hub and its Cairo map, each activity played to its end and back to the hub (the
// map walk, peg solitaire, the pentomino board, the backpack, a puzzle), the hub's own screens,
// the hub's exit through the quit question, and two runs on one data file where the second finds
// the first one's progress.
#include "rpentgm.h"
#include "rpento.h"
#include "rvar.h"
#include "wholegame.h"

#include <gtest/gtest.h>

namespace {

using namespace wholegame;

// The map walk: three steps to the right reach the finish, walked by a map action of a queue;
// the walk says so, and the hub's menu comes back over the scene.
TEST_F(WholeGame, MapWalkReachesTheFinishAndReturnsToTheHub) {
    signIn("ANA");
    int boardPixel = -1, hubPixel = -1;
    toLocation(kMapCWS1, 1);
    waitFor("Map walk shown");
    act([&] { boardPixel = pixel(181, 101); });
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
                   "Hit the finish!\n", "Map walk ended\n", "Feedback shown\n", "Feedback done\n",
                   "Hub shown", "World Memory shutting down\n", "\nClosing Log\n\n"});
    EXPECT_EQ(log.find("Ran off the board!"), std::string::npos);
    EXPECT_EQ(boardPixel, shadeOf(kGrass, 0.7)) << "a cell of the board";
    EXPECT_EQ(hubPixel, kHubMenu);
}

// A walk that ends off the flag says so and starts again; Andar before any step only says
// to press Passo first.
TEST_F(WholeGame, AMissedWalkStartsAgain) {
    signIn("ANA");
    toLocation(kMapCWS1, 1);
    waitFor("Map walk shown");
    click(kWalkGo);
    waitFor("Feedback done");
    for (int i = 1; i <= 2; ++i) {
        click(kWalkRight);
        waitFor("Steps planned: " + std::to_string(i));
    }
    click(kWalkGo);
    waitFor("Map walk ended");
    waitFor("Map walk shown", 2);
    click(kLeave);
    quitFromHub(2);
    const std::string log = run();
    expectInOrder(log,
                  {"Map walk shown\n", "Feedback shown\n", "Feedback done\n", "Steps planned: 2\n",
                   "Map starting moves, moves in queue: 2\n", "Didn't hit anything...\n",
                   "Map walk ended\n", "Feedback shown\n", "Feedback done\n", "Map walk shown\n",
                   "Activity left\n", "Hub shown", "\nClosing Log\n\n"});
    EXPECT_EQ(seenIn(log, "Map starting moves"), 1u) << "Andar without steps walks nothing";
    EXPECT_EQ(seenIn(log, "Hub shown"), 2u) << "no hub between the two walks";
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

// A peg game that ends with pegs apart ends as "no more moves", says so and starts again; its
// Menu button goes back without playing.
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
    waitFor("Peg solitaire shown", 2);
    click(kLeave);
    quitFromHub(2);
    const std::string log = run();
    expectInOrder(log, {"Peg solitaire shown\n", "Pegs: no more moves\n", "Feedback shown\n",
                        "Feedback done\n", "Peg solitaire shown\n", "Activity left\n",
                        "Hub shown, pegs games solved: 0\n", "\nClosing Log\n\n"});
    EXPECT_EQ(seenIn(log, "Hub shown"), 2u) << "no hub between the two games";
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
    drag(pieceTo(12, 220, 110));
    act([&] { snapped = pixel(240, 130); });
    drag(pieceTo(4, 220, 150));
    waitFor("Hub shown", 2);
    click({600, 460}); // beside the menu: the hub's own hot spot
    waitFor("Hub closed");
    waitFor("Title scene shown", 2);
    key(win::VK_ESCAPE);
    click(kQuitAt);
    const std::string log = run();
    expectInOrder(log, {"Location selected: CWS3\n", "Pentomino shown\n", "Pentomino solved\n",
                        "Hub shown", "Hub closed\n", "Title scene shown\n", "\nClosing Log\n\n"});
    EXPECT_EQ(snapped, shadeOf(kRed, 0.8)) << "the long piece on the board's first row";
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
                        "Players scene shown", "Meadow scene shown\n", "\nClosing Log\n\n"});
    EXPECT_EQ(seenIn(log, "Puzzle wrong\n"), 1u);
    // The wrong drop kept the sun in the grass's place, on the screen.
    EXPECT_TRUE(sunAt.x > 340 && sunAt.x < 500 && sunAt.y > 120 && sunAt.y < 220)
        << sunAt.x << "," << sunAt.y;
    EXPECT_TRUE(inRamp(sunPixel, kGold)) << "the sun's gold: " << sunPixel;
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
    constexpr win::POINT kMusicOff{343, 161}, kBack{48, 442}, kTopic1{140, 132},
        kTopicBack{95, 440}, kTopicsBack{611, 29}, kForward{410, 440}, kPageBack{250, 440};
    // Row 1 (CWS1) of the level buttons, its third button.
    constexpr win::POINT kLevel3{420 + 2 * 24 + 3, 69 + 7};
    int menu = -1, options = -1, before = -1, after = -1, page4Forward = -1;
    act([&] { menu = pixel(170, 70); });
    press(kHubOptions);
    act([&] { options = pixel(170, 70); });
    press(kMusicOff);
    press(kBack);
    press(kHubProgress);
    act([&] { before = pixel(kLevel3.x, kLevel3.y); });
    click(kLevel3);
    act([&] { after = pixel(kLevel3.x, kLevel3.y); });
    press(kBack);
    press(kHubTopics);
    press(kTopic1);
    press(kTopicBack); // the topic's own button to the topic menu
    press(kTopicsBack);
    press(kHubPages);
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
    EXPECT_TRUE(inRamp(options, kSky)) << "the options cover the scene: " << options;
    EXPECT_NE(before, after) << "the pressed level shows selected";
    EXPECT_EQ(after, shadeOf(kGold, 0.95)) << "a chosen level is gold";
    EXPECT_TRUE(inRamp(page4Forward, kGold)) << "the page's own picture: " << page4Forward;
    EXPECT_EQ(storedProperty("Ana", "isBackgroundMusicOff"), "1");
    EXPECT_EQ(storedProperty("Ana", "currentLevel", {"CWS1"}), "3");
    EXPECT_EQ(storedProperty("Ana", "seenProgressLevels"), "1");
}

// Two runs on one data file: the first makes the player "RUI" (the list writes "Rui"), solves
// the pegs and leaves by the hub's exit; the second's list offers the saved player, and typing
// the start of the name signs that player in, not a new one: the hub tells the game solved,
// the backpack holds the star it earned, which a drag takes out of it (its close spot leads
// back), and the scoreboard counts the game.
TEST_F(WholeGame, ASecondRunOffersThePlayerWithTheirProgress) {
    signIn("RUI");
    toLocation(kMapCWS2, 1);
    solvePegGame();
    quitFromHub(2);
    expectInOrder(run(), {"Players scene shown, players: 0\n", "Player chosen: Rui\n",
                          "Pegs solved, games solved: 1\n", "Hub shown, pegs games solved: 1\n",
                          "World Memory - writing data file", "\nClosing Log\n\n"});
    ASSERT_TRUE(tree.exists("BRIVAL.DAT"));

    waitFor("Title scene shown");
    click(kSceneButton);
    waitFor("Meadow scene shown");
    click(kSceneButton);
    waitFor("Players scene shown");
    picture("players-returning");
    act([this] {
        host->keyPress('R');
        host->keyPress('U');
    });
    key(win::VK_RETURN);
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
    toLocation(kMapCBA2, 2);
    waitFor("Scoreboard shown");
    picture("scores-returning");
    click(kLeave);
    quitFromHub(3);
    const std::string log = run();
    expectInOrder(log,
                  {"World Memory - reading data file", "Players scene shown, players: 1\n",
                   "Player chosen: Rui\n", "Hub shown, pegs games solved: 1\n",
                   "Location selected: CWS4\n", "Backpack shown\n", "Item dropped: 1\n",
                   "Backpack closed\n", "Hub shown, pegs games solved: 1\n", "\nClosing Log\n\n"});
    EXPECT_EQ(log.find("creating new player"), std::string::npos) << log;
    EXPECT_EQ(itemBefore, kGlyph);
    EXPECT_NE(itemAfter, kGlyph);
    comparePictures();
}

} // namespace
