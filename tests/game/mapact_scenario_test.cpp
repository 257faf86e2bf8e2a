// A scene script walks the map board as a step of a queue through the game's own set-up (the
// map picture from a resource library, the off-board sound through the sound-by-id service,
// the log), and the log tells what happened, in order.
#include "action.h"
#include "qzanim.h"
#include "rmap.h"
#include "rvar.h"
#include "scenariofix.h"

namespace {

class MapScenario : public GameScenario {};

TEST_F(MapScenario, AQueueWalksTheMapOffTheBoard) {
    tree.mkdir("RSC");
    tree.mkdir("scripts");
    tree.write("RSC/act.rsc", scenarioLibrary());
    tree.write("scripts/Startup.mps", "yield off\n"
                                      "m=RMap 2\n"
                                      "set m mapGraphicID 5\n"
                                      "set m cellsH 4\n"
                                      "set m cellsV 3\n"
                                      "set m moveDelay 6\n"
                                      "set m offMapSoundID 7\n"
                                      "play m addMove 2 2\n"
                                      "play m addMove 0 1\n"
                                      "play m addMove 9 1\n"
                                      "set m finished onMap\n"
                                      "q=RQueue\n"
                                      "set q finished onDone\n"
                                      "play q add MapAction 'm'\n"
                                      "play q start\n"
                                      "LogMessage 'started'\n"
                                      "procedure onMap\n"
                                      "[\n"
                                      "  LogMessage 'map finished'\n"
                                      "]\n"
                                      "procedure onDone\n"
                                      "[\n"
                                      "  LogMessage 'queue finished'\n"
                                      "]\n");
    ASSERT_TRUE(startGame());
    bool done = false, sounded = false;
    for (int i = 0; i < 200 && !done; ++i) {
        turn(10);
        sounded = sounded || soundHandleCount() > 0;
        const std::vector<std::string> lines = logLines();
        done = !lines.empty() && lines.back() == "queue finished";
    }
    EXPECT_TRUE(sounded) << "the off-board sound";
    auto* map = dynamic_cast<RMap*>(YHeap::instance().valueOf("m"));
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->getTrinket(1)) << "the map picture from the library";
    // Two cells to the right, then one up, off the board; the refused third move never ran.
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "Creating MapAction - RMap variable name: m, interruptible: "
                              "(container specified)",
                              "Map starting moves, moves in queue: 2",
                              "Next move: direction 2, length 2",
                              "started",
                              "Next move: direction 0, length 1",
                              "Ran off the board!",
                              "map finished",
                              "queue finished",
                          }));
    EXPECT_NE(tree.read("brivalog.txt").find("RMap - move refused: direction 9, length 1"),
              std::string::npos);
}

} // namespace
