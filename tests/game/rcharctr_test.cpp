// The character: fidget scheduling with a seeded generator on the virtual clock, played
// animations and speeches (from the speech table and by scanning), cached speech animations,
// refusals while busy, stop, pause, visibility, the settle pose and the failure texts.
#include "actionfix.h"
#include "audiotest.h"

#include "aseqfix.h"
#include "gamerand.h"
#include "qzanim.h"
#include "qzcursor.h"
#include "qzistream.h"
#include "qzsound.h"
#include "qzsys.h"
#include "rcharctr.h"
#include "wavefix.h"

#include <deque>
#include <map>

using namespace actiontest;
using namespace fixtures;

namespace {

// Frames of 8 x 6 pixels in index 20 + i; registered at (30, 40); 10 frames a second.
AseqAnimation makeAseq(std::vector<std::vector<AseqEntry>> sequences) {
    AseqAnimation a;
    // At this rate each shown frame lasts 100 ms, so a sequence of two frames takes 200 ms. The
    // times given to run() in the tests are measured against that.
    a.framesPerSecond = 10;
    for (int i = 0; i < 3; ++i)
        a.frames.push_back(aseqSolidFrame(8, 6, static_cast<std::uint8_t>(20 + i)));
    a.sequences = std::move(sequences);
    setAseqRegistration(a, 30, 40, 0);
    return a;
}

std::map<int, int> gLoads; // streams given per id

// 10 the settle pose (loops); 20..22 fidgets that end at a pause point; 23 a fidget that
// stops at its end without completing; 30 an animation to play; 40 a speech animation of two
// sequences that the table does not list; 41 one that the table lists.
QZIStream* source(std::int16_t id) {
    // The streams point into these buffers, so the buffers must outlive them. A deque leaves its
    // existing elements in place when one is appended, so pointers handed out earlier stay good.
    // Nothing is removed during the run.
    static std::deque<Bytes> kept;
    const AseqEntry pause = aseqCommand(kAseqPause), end = aseqCommand(kAseqEnd);
    std::vector<std::vector<AseqEntry>> s;
    // What matters is how a sequence ends: by looping, at a pause point, or by simply running out.
    // The tests of completion choose their id by that ending.
    switch (id) {
    case 10:
        s = {{aseqShow(0), aseqShow(1), aseqCommand(kAseqLoop), end}};
        break;
    case 20:
    case 21:
    case 22:
        s = {{aseqShow(1), aseqShow(2), pause, end}};
        break;
    case 23:
    case 30:
        s = {{aseqShow(0), aseqShow(2), end}};
        break;
    case 40:
        // One sound command in each sequence, so scanning this resource gives sound 5 for sequence
        // 0 and sound 6 for sequence 1.
        s = {{aseqShow(0), aseqCommand(kAseqSound, 5), aseqShow(1), pause, end},
             {aseqShow(2), aseqCommand(kAseqSound, 6), aseqShow(1), pause, end}};
        break;
    case 41:
        s = {{aseqShow(0), pause, end}, {aseqShow(1), aseqShow(2), pause, end}};
        break;
    default:
        return nullptr;
    }
    // Counted after the switch, so a request for an unknown id leaves no entry. The caching tests
    // read this to tell a reload from a reuse.
    ++gLoads[id];
    kept.push_back(buildAseq(makeAseq(std::move(s))));
    return new QZIStreamMem(kept.back().data(), static_cast<std::int32_t>(kept.back().size()));
}

// Sounds 5 and 6: 200 ms each.
QZIStream* soundSource(std::int16_t id) {
    // 2205 samples at 11025 a second make 0.2 s. The wave is static because each stream reads from
    // this one buffer.
    static const Bytes wave = makeRiffWave(constantSamples(2205, 180), 11025);
    if (id != 5 && id != 6)
        return nullptr;
    return new QZIStreamMem(wave.data(), static_cast<std::int32_t>(wave.size()), kQZIStreamCache);
}

std::vector<std::string> gArmed; // what the speech links were told, in order

// The link passes its argument as an untyped pointer to the 16-bit sound id. It is told of a
// speech whose last playSpeech argument is absent or not 0.
void armedStream(void* id) {
    gArmed.push_back("stream " + std::to_string(*static_cast<std::int16_t*>(id)));
}
// Told instead of armedStream when the last argument of playSpeech is 0.
void armedWhole(void* id) {
    gArmed.push_back("whole " + std::to_string(*static_cast<std::int16_t*>(id)));
}

QZCursor gCursors[30];
QZCursor* cursorOf(std::int16_t id) {
    // Ids 0 to 29 give a cursor of their own, so a test can recognise it by address; any other id
    // gives null.
    return id >= 0 && id < 30 ? &gCursors[id] : nullptr;
}

// Fixture for a character on a clock that the test moves by hand. The resource sources, speech
// links, speech table and caching flag are static, so they are set up before each test and put
// back after it.
class Character : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        // A fixed starting time, set after the base set-up and before any character is made, since
        // a group's due tick is counted from the current time.
        host->now = 1000;
        gLoads.clear();
        gArmed.clear();
        QZAnimation::sourceURL = source;
        QZAnimation::soundURL = nullptr;
        QZAnimation::useEmbeddedCoordinates = 1;
        RCharacter::setCacheSpeechAnims(1);
        RCharacter::clearSpeechRecords();
        const QZLinkToFct stream(armedStream), whole(armedWhole);
        RCharacter::setSpeechStreamLink(&stream);
        RCharacter::setSpeechLoadWholeLink(&whole);
        // A fixed seed makes the delays and the choice of fidgets the same in every run. Tests
        // that need several draws seed again themselves.
        gameSrand(7);
    }
    // The static hooks would otherwise carry over into the next test, so they are cleared before
    // the base class takes down the rest.
    void TearDown() override {
        QZAnimation::sourceURL = nullptr;
        QZAnimation::soundURL = nullptr;
        RCharacter::setSpeechStreamLink(nullptr);
        RCharacter::setSpeechLoadWholeLink(nullptr);
        RCharacter::clearSpeechRecords();
        RCharacter::setCursorURL(nullptr);
        RCharacter::setCacheSpeechAnims(1);
        ActionTest::TearDown();
    }
    // Returns a bare pointer because ownership differs: most tests wrap it in a unique_ptr, one
    // leaves it to the window and one lets an event handler delete it. The arguments are settle
    // pose, x, y and layer.
    RCharacter* character(const char* settle = "10") {
        return make<RCharacter>("RCharacter", settle, "100", "50", "4");
    }
    // Calls a method as a script would, with the arguments as text. The end mark is required,
    // since the argument list carries no count.
    template <class... Args> void call(QZScriptableObject* o, const char* method, Args... args) {
        o->invokeMethod(method, args..., QZScriptableObject::argsEnd);
    }
    // Main-loop turns of 10 ms for the given time, sounds serviced.
    void run(int ms) {
        // One turn for every 10 ms, so run(400) makes 40 turns. Sounds are serviced after each
        // turn, as the end of a speech can depend on its sound having finished.
        for (int t = 0; t < ms; t += 10) {
            pass(10);
            QZWaveSound::serviceQueue();
        }
    }
    // Runs until the first group comes due and one more turn.
    void runUntilDue(RCharacter& c, std::size_t group = 0) {
        // Due times are in sixtieths of a second, so a delay of 1 s is 60. The value is read once,
        // before the turn that may draw a new one. If the group is already due the clock does not
        // move and only the closing turn runs.
        const std::int32_t due = c.getGroups()[group]->nextTick;
        while (static_cast<std::int32_t>(QZSysTicks()) - due < 0)
            host->advance(10);
        pass(0);
    }
    // A missing child counts as not shown, so a test that needs the child to exist has to assert
    // that separately.
    static bool shown(QZTrinket* t) { return t && t->isVisible(); }
};

TEST_F(Character, FactoryFormsAndTheSettlePose) {
    std::unique_ptr<RCharacter> placed(character());
    ASSERT_TRUE(placed);
    QZAnimation* settle = placed->settlePose();
    ASSERT_TRUE(settle);
    EXPECT_EQ(settle->getX(), 100);
    EXPECT_EQ(settle->getY(), 50);
    EXPECT_EQ(placed->getZ(), 4);
    EXPECT_EQ(settle->getZ(), 4);
    // The settle pose given at construction is made to repeat without end, whatever its resource
    // says. One set later through the property keeps the resource's own count.
    EXPECT_EQ(settle->loopCount, -1);
    EXPECT_EQ(settle->getState(), kQZAnimPlaying);
    EXPECT_EQ(placed->corralled, 0);
    EXPECT_TRUE(app->getTaskList().contains(placed->getTask()));

    // The short form gives only settle pose and layer; the position then comes from the
    // registration point in the resource, (30, 40).
    std::unique_ptr<RCharacter> embedded(make<RCharacter>("RCharacter", "10", "6"));
    ASSERT_TRUE(embedded && embedded->settlePose());
    EXPECT_EQ(embedded->settlePose()->getX(), 30);
    EXPECT_EQ(embedded->settlePose()->getY(), 40);
    EXPECT_EQ(embedded->getZ(), 6);

    // Without its settle pose the character still works.
    std::unique_ptr<RCharacter> bare(character("99"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->settlePose(), nullptr);
    call(bare.get(), "playAnim", "30");
    // A played animation is always looked up as child 2 in these tests; fidgets start at child 3
    // and cached speeches at 1000.
    EXPECT_EQ(bare->getAnimIndex(), 2);
    // A settle pose missing at construction raises no alert, unlike one that fails to load when
    // the property is set.
    EXPECT_TRUE(host->boxes.empty());

    // Taken before the character goes, because afterwards the pointer is only good for comparing
    // with the list entries.
    QZTask* task = placed->getTask();
    placed.reset();
    EXPECT_FALSE(app->getTaskList().contains(task));
}

TEST_F(Character, ACharacterLeftInTheWindowGoesWithIt) {
    // Held by a bare pointer because the window deletes it; a unique_ptr here would delete it a
    // second time.
    RCharacter* c = character();
    c->addFidgetGroup(1, 1, 1, 1);
    c->addFidget(1, 20, 0);
    c->addSpeechAnim(40);
    runUntilDue(*c);
    // The character is left with a fidget child, a speech under way and hidden, so that its
    // destruction meets as many kinds of state as possible.
    c->playSpeech(5, nullptr, 1, 1);
    c->setVisible(0);
    const QZTask* task = c->getTask();
    window.reset(); // deletes the children and the character in layer order
    EXPECT_FALSE(app->getTaskList().contains(const_cast<QZTask*>(task)));
    // One more turn after the destruction: a task still registered would run here on a deleted
    // character.
    pass(10);
}

TEST_F(Character, FidgetGroupDelays) {
    struct Case {
        int min, max;
        std::vector<int> seconds; // the possible delays
    } cases[] = {
        {5, 8, {5, 6, 7}},
        {4, 4, {4}},    // equal bounds wait the minimum
        {5, 3, {5, 6}}, // below the minimum: min .. 2 min - max - 1
    };
    std::unique_ptr<RCharacter> c(character());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.min);
        for (std::uint32_t seed = 1; seed <= 6; ++seed) {
            // The generator is seeded twice with the same value: first to learn the number r, then
            // so that addFidgetGroup draws that same number and the delay can be predicted.
            gameSrand(seed);
            const std::int32_t r = gameRand();
            gameSrand(seed);
            const auto before = static_cast<std::int32_t>(QZSysTicks());
            c->addFidgetGroup(static_cast<std::int32_t>(seed), k.min, k.max, 1);
            // The ids 1 to 6 come round again for every case, so the group just added is taken
            // from the end of the list and not looked up by id.
            const std::int32_t delay = c->getGroups().back()->nextTick - before;
            const int spread = k.max - k.min;
            // For 5 and 8 the spread is 3, so r % 3 gives 5, 6 or 7 seconds, that is 300, 360 or
            // 420 ticks. For 5 and 3 the spread is -2, and r % -2 is 0 or 1, which gives 5 or 6.
            // Equal bounds need the separate case because a remainder by zero is undefined.
            EXPECT_EQ(delay, (k.min + (spread ? r % spread : 0)) * 60);
            EXPECT_NE(std::find(k.seconds.begin(), k.seconds.end(), delay / 60), k.seconds.end());
        }
    }
}

TEST_F(Character, FidgetPlaysWhenDueAndEndsAtItsPausePoint) {
    std::unique_ptr<RCharacter> c(character());
    call(c.get(), "addFidgetGroup", "1", "2", "4");
    call(c.get(), "addFidget", "1", "20");      // hides the settle pose
    call(c.get(), "addFidget", "1", "21", "0"); // in front of it
    QZAnimation* settle = c->settlePose();
    QZAnimation* f20 = c->childAnimation(3);
    QZAnimation* f21 = c->childAnimation(4);
    ASSERT_TRUE(f20 && f21);
    // A fidget that hides the settle pose shares its layer; one that leaves it visible is put one
    // layer in front.
    EXPECT_EQ(c->layerOffsetOf(3), 0);
    EXPECT_EQ(c->layerOffsetOf(4), 1);
    EXPECT_FALSE(shown(f20));
    EXPECT_FALSE(shown(f21));
    EXPECT_EQ(f20->getState(), kQZAnimWaiting);

    // Hidden fidgets wait; nothing starts before the group is due.
    run(1500);
    EXPECT_EQ(c->getCurrentFidget(), nullptr);
    EXPECT_TRUE(shown(settle));

    runUntilDue(*c);
    // Which of the two fidgets comes first depends on the draw, so the checks below follow the
    // record instead of expecting a certain one.
    const FidgetRecord* f = c->getCurrentFidget();
    ASSERT_TRUE(f);
    QZAnimation* playing = c->childAnimation(f->childIndex);
    EXPECT_TRUE(shown(playing));
    EXPECT_EQ(playing->getState(), kQZAnimPlaying);
    EXPECT_EQ(shown(settle), f->hidesSettle == 0);
    EXPECT_TRUE(c->isBusy());

    // Two frames, then the pause point: the settle pose is back and the group waits anew.
    run(400);
    EXPECT_EQ(c->getCurrentFidget(), nullptr);
    EXPECT_FALSE(shown(playing));
    EXPECT_TRUE(shown(settle));
    // The new delay is 2 or 3 s, 120 or 180 ticks, less what has run off since it was drawn. The
    // bounds are wide enough for both.
    const std::int32_t wait = c->getGroups()[0]->nextTick - static_cast<std::int32_t>(QZSysTicks());
    EXPECT_GT(wait, 60);
    EXPECT_LE(wait, 240);
}

TEST_F(Character, GroupsInLineBusyCharactersAndEmptyGroups) {
    std::unique_ptr<RCharacter> c(character());
    // Equal bounds leave nothing to chance: both groups wait exactly 60 ticks from the same
    // moment.
    c->addFidgetGroup(1, 1, 1, 1);
    c->addFidget(1, 20, 1);
    c->addFidgetGroup(2, 1, 1, 1);
    c->addFidget(2, 21, 1);
    // Both are due at the same turn: the first plays, the second is drawn a new delay.
    runUntilDue(*c);
    ASSERT_TRUE(c->getCurrentFidget());
    EXPECT_EQ(c->getCurrentFidget()->group->id, 1);
    // The playing group is found due again first, then the other one.
    const std::int32_t oldSecond = c->getGroups()[1]->nextTick;
    pass(10);
    EXPECT_EQ(c->getGroups()[1]->nextTick, oldSecond);
    pass(10);
    EXPECT_EQ(c->getCurrentFidget()->group->id, 1);
    EXPECT_GT(c->getGroups()[1]->nextTick, oldSecond);

    // A hidden or paused character only reschedules its due groups.
    run(500);
    ASSERT_EQ(c->getCurrentFidget(), nullptr);
    for (const char* how : {"hidden", "paused"}) {
        SCOPED_TRACE(how);
        // Turned into a string first, because comparing the two pointers would compare addresses
        // and not the text.
        if (std::string(how) == "hidden")
            c->setProperty("visible", "0");
        else
            call(c.get(), "pause");
        // Each round reads the tick drawn in the round before, so the group is seen to stay quiet
        // over several delays and not just the first.
        for (int i = 0; i < 3; ++i) {
            runUntilDue(*c);
            EXPECT_EQ(c->getCurrentFidget(), nullptr);
        }
        if (std::string(how) == "hidden")
            c->setProperty("visible", "1");
        else
            call(c.get(), "resume");
    }
    runUntilDue(*c);
    EXPECT_NE(c->getCurrentFidget(), nullptr);

    // A group without fidgets stays due and holds back the groups after it.
    std::unique_ptr<RCharacter> d(character());
    d->addFidgetGroup(1, 1, 2, 1);
    d->addFidgetGroup(2, 1, 2, 1);
    d->addFidget(2, 20, 1);
    // With bounds 1 and 2 the spread is 1 and r % 1 is 0, so both groups wait 1 s. The 5 s below
    // are far more than either needs, and still the first group's tick does not move.
    const std::int32_t due = d->getGroups()[0]->nextTick;
    run(5000);
    EXPECT_EQ(d->getCurrentFidget(), nullptr);
    EXPECT_EQ(d->getGroups()[0]->nextTick, due);
}

TEST_F(Character, NoRepeatPlaysEveryFidgetOnceBeforeRepeating) {
    for (std::int32_t noRepeat : {1, 0}) {
        SCOPED_TRACE(noRepeat);
        // Keyed by a comparison: entry 1 counts the seeds where some fidget came twice in a row,
        // entry 0 the others.
        std::map<int, int> repeatsRunning;
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            gameSrand(seed);
            // A new character for each seed, so that every series starts with all three fidgets
            // still to be drawn.
            std::unique_ptr<RCharacter> c(character());
            c->addFidgetGroup(1, 1, 1, noRepeat);
            for (std::int16_t id : {20, 21, 22})
                c->addFidget(1, id, 1);
            std::vector<int> order;
            for (int round = 0; round < 3; ++round) {
                runUntilDue(*c);
                ASSERT_TRUE(c->getCurrentFidget());
                order.push_back(c->getCurrentFidget()->childIndex);
                // Ended by hand rather than by playing to the pause point, which leaves the
                // character free for the next round.
                c->endFidget();
            }
            if (noRepeat) {
                // The order is random, so it is sorted before comparing. Three draws must give
                // children 3, 4 and 5 once each.
                std::sort(order.begin(), order.end());
                EXPECT_EQ(order, (std::vector<int>{3, 4, 5}));
                // After the third draw the pool is full again, ready for the next series.
                EXPECT_EQ(c->getGroups()[0]->available.size(), 3u);
            } else {
                repeatsRunning[order[0] == order[1] || order[1] == order[2]]++;
            }
        }
        if (!noRepeat) {
            EXPECT_GT(repeatsRunning[1], 0); // the same fidget may come twice running
        }
    }
}

TEST_F(Character, AFidgetThatNeverCompletesKeepsTheCharacterBusy) {
    std::unique_ptr<RCharacter> c(character());
    c->addFidgetGroup(1, 1, 1, 1);
    c->addFidget(1, 23, 1);
    runUntilDue(*c);
    ASSERT_TRUE(c->getCurrentFidget());
    // Running out of frames is not completion. Only a pause point ends a fidget by itself, so the
    // record stays and the settle pose remains hidden with nothing in its place.
    run(2000); // its end stops and hides it without completion
    EXPECT_NE(c->getCurrentFidget(), nullptr);
    EXPECT_FALSE(shown(c->settlePose()));
    // A play ends it.
    call(c.get(), "playAnim", "30");
    EXPECT_EQ(c->getCurrentFidget(), nullptr);
    EXPECT_EQ(c->getAnimIndex(), 2);
}

TEST_F(Character, PlayAnimRepeatsThenHidesAndFires) {
    std::unique_ptr<RCharacter> c(character());
    c->addFidgetGroup(1, 1, 1, 1);
    c->addFidget(1, 20, 1);
    runUntilDue(*c);
    const FidgetRecord* fidget = c->getCurrentFidget();
    ASSERT_TRUE(fidget);
    QZAnimation* fidgetAnim = c->childAnimation(fidget->childIndex);

    FinishedCounter finished;
    finished.attach(c.get());
    // Two rounds, and hidden at the end. A running fidget does not cause a refusal: it is ended,
    // hidden and set back to waiting.
    call(c.get(), "playAnim", "30", "2", "0");
    EXPECT_EQ(c->getCurrentFidget(), nullptr);
    EXPECT_FALSE(shown(fidgetAnim));
    EXPECT_EQ(fidgetAnim->getState(), kQZAnimWaiting);
    QZAnimation* played = c->childAnimation(2);
    ASSERT_TRUE(played);
    EXPECT_EQ(played->waitForSounds, 1);
    EXPECT_FALSE(shown(c->settlePose()));
    EXPECT_TRUE(shown(played));

    // A round takes 200 ms, so at 250 ms the second is under way; at 550 ms both are over.
    run(250); // the first round
    EXPECT_EQ(c->getAnimIndex(), 2);
    EXPECT_EQ(finished.count, 0);
    run(300);
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(c->getAnimIndex(), -1);
    EXPECT_EQ(c->getTrinket(2), nullptr);
    EXPECT_FALSE(c->isVisible());
    EXPECT_FALSE(shown(c->settlePose()));

    // Shown again: the settle pose alone comes back.
    c->setProperty("visible", "1");
    EXPECT_TRUE(shown(c->settlePose()));
    EXPECT_FALSE(shown(fidgetAnim));
}

TEST_F(Character, AnEmptyOptionalArgumentIsAbsentAndSoAreTheLaterOnes) {
    RCharacter::addSpeechRecord(41, 7, 1);
    // For example, "30", "", "0": reading stops at the empty second argument, so the "0" that
    // would hide the character is never used and it stays shown after one round. With "30", "1",
    // "0" the same "0" counts.
    struct Case {
        const char* method;
        Lines args;
        // playAnim and playSpeech: ended after one round, shown at the end, the speech link
        // told; addFidget: hidesSettle; addFidgetGroup: noRepeat.
        bool oneRound;
        bool shownAfter;
        const char* armed;
        std::int32_t flag;
    } cases[] = {
        {"playAnim", {"30", "", "0"}, true, true, "", 0},
        {"playAnim", {"30", "", ""}, true, true, "", 0},
        {"playAnim", {"30", "2", ""}, false, true, "", 0},
        {"playAnim", {"30", "1", "0"}, true, false, "", 0},
        {"playSpeech", {"7", "", "0"}, true, true, "stream 7", 0},
        {"playSpeech", {"7", "0", ""}, true, false, "stream 7", 0},
        {"playSpeech", {"7", "1", "0"}, true, true, "whole 7", 0},
        {"addFidget", {"1", "20", ""}, false, false, "", 1},
        {"addFidget", {"1", "20", "0"}, false, false, "", 0},
        {"addFidgetGroup", {"2", "1", "3", ""}, false, false, "", 1},
        {"addFidgetGroup", {"2", "1", "3", "0"}, false, false, "", 0},
    };
    for (const Case& k : cases) {
        std::string trace = k.method;
        for (const std::string& a : k.args)
            trace += " '" + a + "'";
        SCOPED_TRACE(trace);
        gArmed.clear();
        std::unique_ptr<RCharacter> c(character());
        c->addSpeechAnim(41);
        // Gives addFidget a group to work on. Its delay of at least 100 s keeps fidgets out of the
        // way of the 750 ms played below.
        c->addFidgetGroup(1, 100, 200, 1);
        FinishedCounter finished;
        finished.attach(c.get());
        // The number of arguments differs from row to row, so they are pushed one by one and the
        // call itself carries only the end mark.
        QZScriptableObject::clearArgs();
        for (const std::string& a : k.args)
            QZScriptableObject::pushArg(a.c_str());
        QZScriptableObject::rewindArgs();
        c->invokeMethod(k.method, QZScriptableObject::argsEnd);
        const std::string method = k.method;
        if (method == "addFidget") {
            ASSERT_EQ(c->getGroups()[0]->all.size(), 1u);
            EXPECT_EQ(c->getGroups()[0]->all[0]->hidesSettle, k.flag);
            continue;
        }
        if (method == "addFidgetGroup") {
            ASSERT_EQ(c->getGroups().size(), 2u);
            EXPECT_EQ(c->getGroups()[1]->noRepeat, k.flag);
            continue;
        }
        // An empty text in the table means that no speech link may have been told.
        EXPECT_EQ(gArmed, k.armed[0] ? Lines{k.armed} : Lines{});
        // One round is over by now, while two rounds need 400 ms. The second wait brings the total
        // to 750 ms, enough for both.
        run(250);
        EXPECT_EQ(finished.count, k.oneRound ? 1 : 0);
        run(500);
        EXPECT_EQ(finished.count, 1);
        EXPECT_EQ(c->isVisible(), k.shownAfter);
    }
}

TEST_F(Character, RefusalsCallTheLinkAtOnceAndLeaveTheCharacterFree) {
    std::unique_ptr<RCharacter> c(character());
    c->addSpeechAnim(40);
    FinishedCounter link;
    const QZLinkToFct done(FinishedCounter::hit, &link);
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* text;
    } cases[] = {
        {"unknown animation", [&] { c->playAnim(31, &done, 1, 1); },
         "RCharacter: animation 31 not found"},
        {"unknown speech", [&] { c->playSpeech(9, &done, 1, 1); },
         "RCharacter: unknown animation for speech ID 9"},
        {"busy playing",
         [&] {
             // Repeats without end and has no link, so the one call counted here comes from the
             // refused second play. The case after this one relies on it still running.
             c->playAnim(30, nullptr, -1, 1);
             c->playAnim(30, &done, 1, 1);
         },
         "RCharacter: busy, cannot play animation 30"},
        {"busy, speech", [&] { c->playSpeech(5, &done, 1, 1); },
         "RCharacter: busy, cannot play speech 5"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        clearRecords();
        const int before = link.count;
        k.act();
        EXPECT_EQ(link.count, before + 1);
        EXPECT_EQ(alerts(), Lines{k.text});
        EXPECT_EQ(posted(), Lines{std::string("warning: ") + k.text});
    }
    // The script method passes no link; stop frees the character without "finished".
    FinishedCounter finished;
    finished.attach(c.get());
    call(c.get(), "playAnim", "30");
    // The endless play from the third case still occupies the character, so it is this stop that
    // removes child 2 and brings the settle pose back.
    c->stop();
    EXPECT_EQ(c->getTrinket(2), nullptr);
    EXPECT_TRUE(shown(c->settlePose()));
    run(500);
    EXPECT_EQ(finished.count, 0);
    EXPECT_EQ(link.count, 4);
    // A speech whose animation cannot be loaded leaves it free.
    RCharacter::addSpeechRecord(77, 8, 0);
    std::unique_ptr<RCharacter> d(character());
    // Animation 77 is listed in the table, so it is accepted without being loaded; the failure
    // shows only when the speech is played.
    d->addSpeechAnim(77);
    clearRecords();
    gArmed.clear();
    d->playSpeech(8, nullptr, 1, 1);
    EXPECT_EQ(alerts(), Lines{"RCharacter: animation 77 not found"});
    EXPECT_TRUE(gArmed.empty()); // the next load of sound 8 is left as it was
    EXPECT_EQ(d->getSpeechIndex(), -1);
    d->playAnim(30, nullptr, 1, 1);
    EXPECT_EQ(d->getAnimIndex(), 2);
}

TEST_F(Character, SpeechFromTheTableOrByScanningWithCachedAnimations) {
    RCharacter::addSpeechRecord(41, 7, 1);
    RCharacter::addSpeechRecord(50, 7, 0); // another animation's
    std::unique_ptr<RCharacter> c(character());
    c->addSpeechAnim(41); // listed: copied from the table
    c->addSpeechAnim(40); // not listed: every sound command becomes a record
    const auto& records = c->getSpeechRecords();
    // The record for animation 50 is not copied, although it has the same sound 7, because the
    // character was never given that animation.
    ASSERT_EQ(records.size(), 3u);
    const std::tuple<int, int, int> expected[] = {{7, 41, 1}, {5, 40, 0}, {6, 40, 1}};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::make_tuple(records[i].soundID, records[i].animID, records[i].sequence),
                  expected[i]);
    // A listed animation is not loaded until it is played, while an unlisted one has to be loaded
    // at once to be scanned.
    EXPECT_EQ(gLoads[41], 0);
    EXPECT_EQ(gLoads[40], 1);

    FinishedCounter finished;
    finished.attach(c.get());
    FinishedCounter link;
    const QZLinkToFct done(FinishedCounter::hit, &link);
    c->playSpeech(7, &done, 1, 0);
    EXPECT_EQ(gArmed, Lines{"whole 7"});
    EXPECT_EQ(c->getSpeechIndex(), 1000);
    QZAnimation* speech41 = c->childAnimation(1000);
    ASSERT_TRUE(speech41);
    EXPECT_EQ(speech41->tag, 41);
    // The sequence comes from the speech record: sound 7 is listed for sequence 1 of animation 41.
    EXPECT_EQ(speech41->getSequence(), 1);
    EXPECT_FALSE(shown(c->settlePose()));
    run(400);
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(link.count, 1);
    // Hidden but not deleted, which lets the later speech 7 use it again.
    EXPECT_FALSE(shown(speech41));
    EXPECT_TRUE(shown(c->settlePose()));

    // The other animation takes the next index; the first is reused without a reload.
    call(c.get(), "playSpeech", "6");
    EXPECT_EQ(c->getSpeechIndex(), 1001);
    EXPECT_EQ(c->childAnimation(1001)->getSequence(), 1);
    run(400);
    EXPECT_EQ(finished.count, 2);
    // The script method gives no link, so only "finished" is counted for this speech.
    EXPECT_EQ(link.count, 1);
    call(c.get(), "playSpeech", "7");
    EXPECT_EQ(c->getSpeechIndex(), 1000);
    EXPECT_TRUE(shown(speech41));
    EXPECT_EQ(gLoads[41], 1);
    EXPECT_EQ(gArmed, (Lines{"whole 7", "stream 6", "stream 7"}));

    // Stopped in the middle: hidden, no "finished", no link.
    c->stop();
    EXPECT_FALSE(shown(speech41));
    EXPECT_NE(speech41->getState(), kQZAnimPlaying);
    EXPECT_TRUE(shown(c->settlePose()));
    run(400);
    EXPECT_EQ(finished.count, 2);

    // Without caching the speech is a child 2 that goes again.
    RCharacter::setCacheSpeechAnims(0);
    // Animation 40 already has a cached child 1001, yet with caching off the speech still gets a
    // child of its own.
    call(c.get(), "playSpeech", "5");
    EXPECT_EQ(c->getSpeechIndex(), 2);
    run(400);
    EXPECT_EQ(c->getTrinket(2), nullptr);
    EXPECT_EQ(finished.count, 3);
}

TEST_F(Character, SpeechEndsAfterItsSound) {
    win::headless::VirtualAudio* audio = nullptr;
    ASSERT_TRUE(audiotest::openDevice(audio));
    QZAnimation::soundURL = soundSource;
    std::unique_ptr<RCharacter> c(character());
    c->addSpeechAnim(40);
    FinishedCounter finished;
    finished.attach(c.get());
    c->playSpeech(5, nullptr, 1, 1);
    QZAnimation* speech = c->childAnimation(c->getSpeechIndex());
    ASSERT_TRUE(speech);
    EXPECT_EQ(speech->waitForSounds, 1);
    run(150); // at the pause point, the 200 ms sound still playing
    EXPECT_EQ(finished.count, 0);
    // Well past the 200 ms sound, so the end held back by waitForSounds must have come.
    run(600);
    EXPECT_EQ(finished.count, 1);
    EXPECT_TRUE(speech->getShared()->sounds.isEmpty()); // its sounds freed, the child kept
    EXPECT_EQ(c->childAnimation(1000), speech);
    // The character goes before the device is closed, so none of its animations is left by then.
    c.reset();
    QZAnimation::soundURL = nullptr;
    QZWaveSound::closeDevice();
}

TEST_F(Character, HandlerOfFinishedMayDestroyTheCharacter) {
    RCharacter* c = character();
    FinishedCounter finished, link;
    // The deletion happens inside the character's own turn, so after firing "finished" it may not
    // touch itself again. The event comes before the link, which is why the link is then dropped.
    finished.then = [&] { delete c; };
    finished.attach(c);
    const QZLinkToFct done(FinishedCounter::hit, &link);
    c->playAnim(30, &done, 1, 1);
    run(400);
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(link.count, 0); // the character is gone: its link is not called
}

TEST_F(Character, PauseResumeAndAnimateSettled) {
    std::unique_ptr<RCharacter> c(character());
    QZAnimation* settle = c->settlePose();
    // Idle with animateSettled 0: nothing is paused, but fidgets wait.
    c->addFidgetGroup(1, 1, 1, 1);
    c->addFidget(1, 20, 1);
    call(c.get(), "pause");
    EXPECT_EQ(settle->getState(), kQZAnimPlaying);
    // The settle pose went on playing through the pause, but the due group still starts nothing.
    runUntilDue(*c);
    EXPECT_EQ(c->getCurrentFidget(), nullptr);
    call(c.get(), "resume");
    c->setProperty("animateSettled", "0");
    // Switching it off also sets the pose back to its first frame, rather than freezing it where
    // it was.
    EXPECT_EQ(settle->getState(), kQZAnimWaiting);
    EXPECT_EQ(settle->currentFrame(), 1);
    c->setProperty("animateSettled", "1");
    EXPECT_EQ(settle->getState(), kQZAnimPlaying);
    // Now that animateSettled has been set to 1, a pause holds the settle pose too; the first
    // pause above left it playing.
    call(c.get(), "pause");
    EXPECT_EQ(settle->getState(), kQZAnimWaiting);
    call(c.get(), "resume");
    EXPECT_EQ(settle->getState(), kQZAnimPlaying);

    // A played animation is the one paused.
    c->playAnim(30, nullptr, 1, 1);
    QZAnimation* played = c->childAnimation(2);
    call(c.get(), "pause");
    EXPECT_EQ(played->getState(), kQZAnimWaiting);
    EXPECT_EQ(settle->getState(), kQZAnimPlaying);
    // Five times the length of the animation, so it would have ended and gone if the pause did not
    // hold it.
    run(1000);
    EXPECT_EQ(c->getAnimIndex(), 2);
    call(c.get(), "resume");
    run(400);
    EXPECT_EQ(c->getAnimIndex(), -1);
}

TEST_F(Character, SettlePoseReplacedPropertiesAndCursors) {
    std::unique_ptr<RCharacter> c(character());
    EXPECT_STREQ(c->getProperty("settlePoseID"), "10");
    c->setProperty("visible", "0");
    // The new pose is loaded, but the property goes on reporting the id given at construction. The
    // replacement also takes over the hidden state, so it does not appear before the character is
    // shown.
    EXPECT_NE(c->setProperty("settlePoseID", "30"), 0);
    EXPECT_STREQ(c->getProperty("settlePoseID"), "10");
    ASSERT_TRUE(c->settlePose());
    EXPECT_EQ(gLoads[30], 1);
    EXPECT_FALSE(shown(c->settlePose()));
    EXPECT_EQ(c->settlePose()->loopCount, 0); // as the resource gives it
    c->setProperty("visible", "1");

    clearRecords();
    // A negative id is passed over without an alert, so the one alert expected below belongs to
    // 31. That failed load leaves the present pose in place.
    c->setProperty("settlePoseID", "-1");
    c->setProperty("settlePoseID", "31");
    EXPECT_EQ(alerts(), Lines{"RCharacter: unable to load settle pose 31"});
    EXPECT_EQ(gLoads[30], 1);
    EXPECT_NE(c->settlePose(), nullptr);

    c->setProperty("enabled", "0");
    EXPECT_STREQ(c->getProperty("enabled"), "0");
    EXPECT_EQ(c->settlePose()->isTouchy(), 0);

    call(c.get(), "setAOCursor", "26", "27"); // no cursor source: nothing
    EXPECT_NE(c->hoverCursor, &gCursors[26]);
    RCharacter::setCursorURL(cursorOf);
    // The first id is the hover cursor, the second the pressed one. Both checks together show that
    // the setting reaches the character and its settle pose.
    call(c.get(), "setAOCursor", "26", "27");
    EXPECT_EQ(c->hoverCursor, &gCursors[26]);
    EXPECT_EQ(c->settlePose()->pressCursor, &gCursors[27]);
}

TEST_F(Character, FidgetFailuresAndRemoval) {
    std::unique_ptr<RCharacter> c(character());
    c->addFidgetGroup(1, 1, 1, 1);
    struct Case {
        std::function<void()> act;
        const char* text;
    } cases[] = {
        {[&] { call(c.get(), "addFidget", "2", "20"); }, "RCharacter: Unknown fidget group 2"},
        {[&] { call(c.get(), "addFidget", "1", "31"); },
         "RCharacter: Unable to load fidget animation 31"},
        {[&] { call(c.get(), "removeFidgetGroup", "3"); }, "RCharacter: unknown fidget group 3"},
        {[&] { call(c.get(), "addSpeechAnim", "31"); }, "RCharacter: unable to load animation 31"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        clearRecords();
        k.act();
        EXPECT_EQ(alerts(), Lines{k.text});
    }
    // This default is static and would reach animations made later, so the failed loads above must
    // leave it switched on.
    EXPECT_EQ(QZAnimation::defaultSoundOn, 1);

    call(c.get(), "addFidget", "1", "20");
    runUntilDue(*c);
    ASSERT_TRUE(c->getCurrentFidget());
    EXPECT_FALSE(shown(c->settlePose()));
    // Removed while its fidget is playing: the fidget is ended first, its child is deleted and the
    // settle pose returns.
    call(c.get(), "removeFidgetGroup", "1");
    EXPECT_EQ(c->getCurrentFidget(), nullptr);
    EXPECT_TRUE(c->getGroups().empty());
    EXPECT_EQ(c->getTrinket(3), nullptr);
    EXPECT_TRUE(shown(c->settlePose()));
    // Three times the removed group's delay, so a turn that still used the group or its fidget
    // would do so here.
    run(3000);
}

} // namespace
