// A scene script runs a queue of an animation, a delay and a sound through the game's own
// set-up (resource libraries found on disk, the script globals, the log), and the log tells
// what happened, in order.
#include "action.h"
#include "qzanim.h"
#include "scenariofix.h"

namespace {

class ActionScenario : public GameScenario {};

TEST_F(ActionScenario, AQueueOfAnAnimationADelayAndASound) {
    tree.mkdir("RSC");
    tree.mkdir("scripts");
    tree.write("RSC/act.rsc", scenarioLibrary());
    tree.write("scripts/Startup.mps", "yield off\n"
                                      "q=RQueue\n"
                                      "set q finished onDone\n"
                                      "play q add AnimAction 5 3 1\n"
                                      "play q add DelayAction 200\n"
                                      "play q add SoundAction 7\n"
                                      "play q start\n"
                                      "LogMessage 'started'\n"
                                      "procedure onDone\n"
                                      "[\n"
                                      "  LogMessage 'queue finished'\n"
                                      "]\n");
    ASSERT_TRUE(startGame());
    bool shown = false;
    std::uint32_t finishedAt = 0;
    for (int i = 0; i < 200 && !finishedAt; ++i) {
        turn(10);
        for (auto* e = QZAnimation::allAnimations().getHead(); e; e = e->next)
            shown = shown || e->data->getZ() == 3;
        const std::vector<std::string> lines = logLines();
        if (!lines.empty() && lines.back() == "queue finished")
            finishedAt = host->now;
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(QZAnimation::allAnimations().getCount(), 0) << "the animation went";
    // Three frames, 200 ms of waiting and 100 ms of sound.
    EXPECT_GE(finishedAt, 1000u + 200u + 100u + 200u);
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{
                  "Creating AnimAction, resID: 5, z: 3, repeatCount: 1, interruptible: (container "
                  "specified)",
                  "Creating DelayAction, delayTime (in ms): 200, interruptible: (container "
                  "specified)",
                  "Creating SoundAction, sound ID: 7, streamed: (FALSE), interruptible: "
                  "(container specified)",
                  // The first turn starts the queue's animation; three frames later the delay
                  // follows, and 200 ms later the sound.
                  "Loading ASEQ resource 5 from file act.rsc(CD), current ms: 1010",
                  "started",
                  "Loading WAVE resource 7 from file act.rsc(CD), current ms: 1510",
                  "queue finished",
              }));
}

} // namespace
