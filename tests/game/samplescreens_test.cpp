// The sample game's screens as a player sees them, on the headless host: each scene once its
// animations have settled (2 s of the virtual clock) against its stored picture, and the same
// 2 s later (nothing blinks); what a finished activity says; the players the data file holds
// offered to a second run, and a piece dropped off the pentomino board going back to its own
// box. BRIVAL_UPDATE_PICTURES=1 stores this run's pictures as the new ones (the hub's is
// docs/hub.png, the README's picture).
#include "rpentgm.h"
#include "rpento.h"
#include "rvar.h"
#include "wholegame.h"

#include <gtest/gtest.h>

namespace {

using namespace wholegame;

class SampleScreens : public WholeGame {
protected:
    // A button of the hub: its click sound plays before the screen changes.
    void press(win::POINT p) {
        click(p);
        act(nullptr);
        act(nullptr);
    }
    // From the hub's menu through the map to a place, and a picture of what comes.
    void visit(win::POINT place, const char* shown, const std::string& name, std::size_t hubs) {
        toLocation(place, hubs);
        waitFor(shown);
        picture(name);
    }
};

// Every screen of a first run: the title, the meadow, the players' list, the hub and its map,
// each activity, the hub's own screens (a level chosen after its question) and the quit
// question.
TEST_F(SampleScreens, EveryScreenStandsStillAsStored) {
    waitFor("Title scene shown");
    picture("title");
    click(kSceneButton);
    waitFor("Meadow scene shown");
    picture("meadow");
    click(kSceneButton);
    waitFor("Players scene shown");
    picture("players");
    act([this] {
        for (const char* c = "ANA"; *c; ++c)
            host->keyPress(static_cast<win::UINT>(*c));
    });
    key(win::VK_RETURN);
    waitFor("Hub shown", 1);
    picture("hub");
    press(kHubMap);
    picture("map");
    click(kMapCWS1);
    waitFor("Map walk shown");
    picture("walk");
    click(kLeave);
    visit(kMapCWS2, "Peg solitaire shown", "pegs", 2);
    click(kLeave);
    visit(kMapCWS3, "Pentomino shown", "pentomino", 3);
    click(kLeave);
    visit(kMapCWS4, "Backpack shown", "backpack", 4);
    click({kPackX + 90, kPackY + 30}); // the close spot
    visit(kMapCMA, "Puzzle shown", "puzzle", 5);
    click(kLeave);
    visit(kMapCBA2, "Scoreboard shown", "scores", 6);
    click(kLeave);
    waitFor("Hub shown", 7);
    press(kHubProgress);
    picture("progress");
    // The puzzle's second level: its level question first (the puzzle was never solved).
    click({444 + 3, 367 + 7});
    picture("level-question");
    click(kQuitAt); // yes
    picture("progress-level-2");
    press(kHubBack);
    press(kHubTopics);
    picture("topics");
    press({140, 132}); // the first topic
    picture("topic");
    press({95, 440}); // back to the topics
    press({611, 29}); // the topic menu's way back, at the top right
    press(kHubPages);
    picture("page");
    press(kHubBack);
    press(kHubOptions);
    picture("options");
    press(kHubBack);
    press(kHubExit);
    picture("quit");
    click(kQuitAt);
    const std::string log = run();
    EXPECT_NE(log.find("Scoreboard shown"), std::string::npos) << log;
    comparePictures();
}

// What a finished activity says: the walk that reaches the flag says so on the screen, with
// its tune, for about a second and a half before the hub comes back; a wrong puzzle says so,
// the panel goes again and the puzzle goes on.
TEST_F(SampleScreens, AFinishedActivitySaysSoBeforeTheHubComesBack) {
    signIn("ANA");
    toLocation(kMapCWS1, 1);
    waitFor("Map walk shown");
    for (int i = 1; i <= 3; ++i) {
        click(kWalkRight);
        waitFor("Steps planned: " + std::to_string(i));
    }
    click(kWalkGo);
    win::DWORD said = 0, hubBack = 0;
    waitFor("Feedback shown");
    act([&] { said = host->now; });
    wait(600);
    act([this] { shoot("walk-solved"); });
    waitFor("Hub shown", 2);
    act([&] { hubBack = host->now; });
    toLocation(kMapCMA, 2);
    waitFor("Puzzle shown");
    auto answer = [](const char* name) {
        auto* t = dynamic_cast<QZTrinket*>(YHeap::instance().valueOf(name));
        return t ? win::POINT{t->getX() + 20, t->getY() + 20} : win::POINT{0, 0};
    };
    drag([answer] { return std::make_pair(answer("sun"), win::POINT{420, 170}); });
    drag([answer] { return std::make_pair(answer("leaf"), win::POINT{220, 170}); });
    waitFor("Puzzle wrong");
    wait(600);
    act([this] { shoot("puzzle-wrong"); });
    int panelDuring = -1, panelAfter = -1;
    act([&] { panelDuring = pixel(112, 300); });
    waitFor("Feedback done", 2);
    act([&] { panelAfter = pixel(112, 300); });
    click(kLeave);
    quitFromHub(3);
    const std::string log = run();
    expectInOrder(log, {"Map walk ended\n", "Feedback shown\n", "Loading WAVE resource 640",
                        "Feedback done\n", "Hub shown", "Puzzle wrong\n", "Feedback shown\n",
                        "Loading WAVE resource 641", "Feedback done\n", "Activity left\n"});
    EXPECT_GE(hubBack - said, 1400u) << "the hub came back too early";
    EXPECT_LT(hubBack - said, 2200u) << "the hub came back too late";
    EXPECT_NE(panelDuring, panelAfter) << "the panel stays on the puzzle";
    EXPECT_EQ(seenIn(log, "Puzzle solved"), 0u);
    comparePictures();
}

// A piece dropped off the pentomino board goes back to its own box, where it started: the long
// piece after it had been on the board, the P piece straight from its box.
TEST_F(SampleScreens, APieceDroppedOffTheBoardGoesHomeToItsOwnBox) {
    signIn("ANA");
    toLocation(kMapCWS3, 1);
    waitFor("Pentomino shown");
    auto pieceAt = [](int n) -> PentominoPiece* {
        auto* game = dynamic_cast<RPentominoGame*>(YHeap::instance().valueOf("pento"));
        return game ? game->piece(n) : nullptr;
    };
    // The middle of a piece's first covered cell, and the same point moved by (dx, dy).
    auto grab = [pieceAt](int n, int dx, int dy) {
        return [pieceAt, n, dx, dy] {
            PentominoPiece* p = pieceAt(n);
            const win::POINT at = p ? win::POINT{p->getX() + 20, p->getY() + 20} : win::POINT{};
            return std::make_pair(at, win::POINT{at.x + dx, at.y + dy});
        };
    };
    win::POINT start12{}, start4{}, onBoard{}, home12{}, home4{};
    auto where = [pieceAt](int n) {
        PentominoPiece* p = pieceAt(n);
        return p ? win::POINT{p->getX(), p->getY()} : win::POINT{-1, -1};
    };
    act([&] {
        start12 = where(12);
        start4 = where(4);
    });
    drag(grab(12, 220 - 70, 110 - 320)); // onto the board's first row
    act([&] { onBoard = where(12); });
    drag(grab(12, 0, -200)); // up over the sky, off the board
    act([&] { home12 = where(12); });
    drag(grab(4, -300, -150)); // into the sky on the left
    act([&] { home4 = where(4); });
    click(kLeave);
    quitFromHub(2);
    const std::string log = run();
    EXPECT_EQ(start12.x, 70);
    EXPECT_EQ(start12.y, 320);
    EXPECT_EQ(start4.x, 400);
    EXPECT_EQ(start4.y, 280);
    EXPECT_EQ(onBoard.x, 220) << "the long piece snapped to the board";
    EXPECT_EQ(onBoard.y, 110);
    EXPECT_EQ(home12.x, start12.x) << "the long piece went home to its own box";
    EXPECT_EQ(home12.y, start12.y);
    EXPECT_EQ(home4.x, start4.x) << "the P piece went home to its own box";
    EXPECT_EQ(home4.y, start4.y);
    EXPECT_EQ(seenIn(log, "Pentomino solved"), 0u);
}

} // namespace
