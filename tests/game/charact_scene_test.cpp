// A scene script makes a character from our own library and "audio.map", then a queue has it
// speak (the speech from the map, its sound streamed) and play an animation that hides it at
// the end; the log tells what happened, in order.
#include "action.h"
#include "aseqfix.h"
#include "qzanim.h"
#include "rcharctr.h"
#include "rsclib.h"
#include "rvar.h"
#include "scenariofix.h"
#include "wavefix.h"

namespace {

using namespace fixtures;

// ASEQ 10 the settle pose, 30 two frames to the end, 40 a speech animation whose second
// sequence speaks WAVE 7 (100 ms); 10 frames a second.
std::string characterLibrary() {
    auto aseq = [](std::vector<std::vector<AseqEntry>> sequences) {
        AseqAnimation a;
        // At 10 frames a second each shown frame lasts 100 ms, which sets the times in the log
        // below.
        a.framesPerSecond = 10;
        for (int i = 0; i < 2; ++i)
            a.frames.push_back(aseqSolidFrame(10, 10, static_cast<std::uint8_t>(40 + i)));
        a.sequences = std::move(sequences);
        return buildAseq(a);
    };
    auto resource = [](std::uint16_t id, Bytes data) {
        RscResource r;
        r.id = id;
        r.data = std::move(data);
        return r;
    };
    const AseqEntry pause = aseqCommand(kAseqPause), end = aseqCommand(kAseqEnd);
    RscLibrary lib;
    RscType anims, waves;
    anims.name = "ASEQ";
    waves.name = "WAVE";
    // The settle pose loops and so never ends by itself, while 30 runs out to its end. In 40 the
    // first sequence is silent; the sound sits in the second, so the right one has to be chosen
    // for the speech to be heard.
    anims.resources = {
        resource(10, aseq({{aseqShow(0), aseqShow(1), aseqCommand(kAseqLoop), end}})),
        resource(30, aseq({{aseqShow(0), aseqShow(1), end}})),
        resource(40, aseq({{aseqShow(0), pause, end},
                           {aseqShow(0), aseqCommand(kAseqSound, 7), aseqShow(1), pause, end}})),
    };
    // 1102 samples at 11025 a second last 1102 / 11025 s, just under 100 ms.
    waves.resources.push_back(resource(7, makeRiffWave(constantSamples(1102, 200), 11025)));
    lib.types = {anims, waves};
    Bytes bytes;
    // An ASSERT cannot be used here, since it returns without a value and this function returns a
    // string.
    EXPECT_TRUE(buildRscLibrary(lib, bytes));
    return std::string(bytes.begin(), bytes.end());
}

// Adds only a suite name to GameScenario, from which the test takes the file tree, the turns and
// the log lines.
class CharacterScene : public GameScenario {};

TEST_F(CharacterScene, ACharacterSpeaksThenPlaysAndHides) {
    tree.mkdir("RSC");
    tree.mkdir("scripts");
    tree.write("RSC/hero.rsc", characterLibrary());
    // Sound 7 is the key: the script asks for a speech by sound only, and this line leads from it
    // to animation 40, sequence 1.
    tree.write("scripts/audio.map", "AO: 40\tSequence: 1\tSound: 7\n");
    // The speech and the animation are queued with no interruptible flag, so the log shows that as
    // left to the container. The animation's last argument, 0, keeps the settle pose from coming
    // back when it ends.
    tree.write("scripts/Startup.mps", "yield off\n"
                                      "hero=RCharacter 10 100 50 4\n"
                                      "play hero addSpeechAnim 40\n"
                                      "q=RQueue\n"
                                      "set q finished onDone\n"
                                      "play q add CharacterSpeechAction 'hero' 7\n"
                                      "play q add CharacterAnimAction 'hero' 30 1 0\n"
                                      "play q start\n"
                                      "LogMessage 'started'\n"
                                      "procedure onDone\n"
                                      "[\n"
                                      "  LogMessage 'queue finished'\n"
                                      "]\n");
    ASSERT_TRUE(startGame());
    RCharacter* hero = nullptr;
    bool spoke = false;
    // At most 300 turns of 10 ms, or 3 seconds of game time. If the queue never finishes, the test
    // fails on the log comparison instead of hanging.
    for (int i = 0; i < 300; ++i) {
        turn(10);
        // The script makes the character, so it is looked up each turn until it exists.
        if (!hero)
            hero = dynamic_cast<RCharacter*>(YHeap::instance().valueOf("hero"));
        // The speech index is 1000 only while the character speaks, so it has to be caught during
        // the turns and remembered.
        spoke = spoke || (hero && hero->getSpeechIndex() == 1000);
        const std::vector<std::string> lines = logLines();
        if (!lines.empty() && lines.back() == "queue finished")
            break;
    }
    ASSERT_TRUE(hero);
    EXPECT_TRUE(spoke);
    EXPECT_TRUE(isSpeechSoundMarked(7)) << "the speech streams its sound";
    ASSERT_TRUE(hero->childAnimation(1000));
    // Sequences count from 0, here as in the map, so 1 is the one that holds the sound.
    EXPECT_EQ(hero->childAnimation(1000)->getSequence(), 1);
    EXPECT_EQ(hero->getTrinket(2), nullptr);
    // With the settle pose refused at the end, neither the character nor its pose may be left
    // showing.
    EXPECT_FALSE(hero->isVisible());
    EXPECT_FALSE(hero->settlePose()->isVisible());
    // The whole log is compared, so order matters. Starting the queue starts the speech within the
    // same call, which puts both loads before "started". Animation 30 is loaded only when its turn
    // comes, 290 ms later.
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{
                  "Creating CharacterSpeechAction, RCharacter variable name: hero, "
                  "speechSoundID: 7, interruptible: (container specified)",
                  "Creating CharacterAnimAction, RCharacter variable name: hero, animID: 30, "
                  "repeatCount: 1, showSettleWhenDone: 0, interruptible: (container specified)",
                  // The speech animation is loaded when it first speaks, its sound with it.
                  "Loading ASEQ resource 40 from file hero.rsc(CD), current ms: 1010",
                  "Loading WAVE resource 7 from file hero.rsc(CD), current ms: 1010",
                  "started",
                  "Loading ASEQ resource 30 from file hero.rsc(CD), current ms: 1300",
                  "queue finished",
              }));
}

} // namespace
