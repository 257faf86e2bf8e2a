/*
 * Drives a Player directly, without a window, and checks how answers change levels, how objects
 * are shared among the stations and what a new game sets up. Answers fill a station's history,
 * which levelling reads and empties after a decision, and also its guess totals, which
 * distribution reads and resets. The two can therefore be tested apart, and the distribution tests
 * write the totals straight into the records. Results are read from the player's records and from
 * the captured log, so the log is cleared right before the call whose text is compared.
 */
#include "player.h"

#include "gamelog.h"
#include "gamerand.h"
#include "gametree.h"
#include "places.h"
#include "qzsobexc.h"
#include "worldtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

class LevellingTest : public ::testing::Test {
protected:
    void SetUp() override {
        startLogging();
        // The thresholds are global and ThresholdsPerStation changes one entry, so they are put
        // back before each test.
        resetAutoLevelThresholds();
        // A fixed seed makes the random parts of a test repeatable.
        gameSrand(11);
        player.initialize();
        // Comes last, so that text logged by the set-up cannot appear in the comparisons.
        clearLog();
    }
    void TearDown() override { QZSobExceptionReset(); }

    // Feeds answers oldest first; '1' is a correct answer and any other character a wrong one.
    void answer(std::int32_t station, const std::string& answers) {
        for (char c : answers)
            c == '1' ? player.correctGuess(station) : player.incorrectGuess(station);
    }

    // Declared before player, so it is constructed first and destroyed last.
    GameTree tree;
    Player player;
};

// Advancing needs B correct answers, counted back from the newest, worth at least A points; a
// correct answer right after a wrong one earns no point. In "1101101111" the last six correct
// answers include two that follow a wrong one, so they give 4 points, short of 5. Going back needs
// Y tries with fewer than X correct: "1001001000" has 3 of 10 and drops a level, while
// "1010101000" has 4 and stays.
TEST_F(LevellingTest, WorkStationDecisions) {
    struct Case {
        const char* answers; // oldest first
        std::int32_t startLevel;
        std::int32_t enabled;
        std::int32_t level;
        // 1 marks a decision to advance, 2 a decision to go back, and 0 that none was made.
        std::int32_t color; // levelColor of the start level
        bool cleared;
        const char* log;
    };
    const Case cases[] = {
        {"111111", 1, 1, 2, 1, true,
         "\nAuto-leveling has determined player can advance a level in CWS3.  New level: 2\n"
         "\tpoint count: 6, A: 5\tcorrect count: 6, B: 6\n\n"},
        // The oldest of the six follows a wrong answer: five points, still enough.
        {"0111111", 2, 1, 3, 1, true,
         "\nAuto-leveling has determined player can advance a level in CWS3.  New level: 3\n"
         "\tpoint count: 5, A: 5\tcorrect count: 6, B: 6\n\n"},
        // Six correct but only four points.
        {"1101101111", 1, 1, 1, 0, false, ""},
        {"111111", 4, 1, 4, 1, true,
         "\nAuto-leveling has determined player can advance a level in CWS3.  New level: 4\n"
         "\tpoint count: 6, A: 5\tcorrect count: 6, B: 6\n\n"},
        {"1001001000", 3, 1, 2, 2, true,
         "\nAuto-leveling has determined player needs to go back a level in CWS3.  New level is "
         "2.\n\tcorrect count: 3, X: 4\ttry count: 10, Y: 10\n\n"},
        {"1001001000", 1, 1, 1, 2, true,
         "\nAuto-leveling has determined player needs to go back a level in CWS3.  New level is "
         "1.\n\tcorrect count: 3, X: 4\ttry count: 10, Y: 10\n\n"},
        {"1010101000", 2, 1, 2, 0, false, ""},
        {"00000", 2, 1, 2, 0, false, ""},
        {"", 2, 1, 2, 0, false, ""},
        // Switched off: the colour and the emptied history, but the level stays.
        {"111111", 1, 0, 1, 1, true,
         "\nAuto-leveling has determined player can advance a level in CWS3.  New level: 1\n"
         "\tpoint count: 6, A: 5\tcorrect count: 6, B: 6\n\n"},
        {"0000000000", 2, 0, 2, 2, true,
         "\nAuto-leveling has determined player needs to go back a level in CWS3.  New level is "
         "2.\n\tcorrect count: 0, X: 4\ttry count: 10, Y: 10\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        // The same player serves each row, so its records are reset before the row's level and
        // switch are set.
        player.initialize();
        WorkStationRecord& ws = *player.workStation(3);
        ws.currentLevel = c.startLevel;
        ws.autoLevelingEnabled = c.enabled;
        answer(3, c.answers);
        // Taken before levelling, since a decision empties the history; without a decision this
        // count must survive.
        std::int32_t count = ws.historyCount;
        clearLog();
        // The script call takes the station by name from the arguments, whereas autoLevel takes
        // its id.
        setArgs({"CWS3"});
        player.scriptAutoLevel();
        EXPECT_EQ(ws.currentLevel, c.level);
        // The colour goes to the level the decision was made on, not to the new one: advancing
        // from 1 to 2 sets levelColor[0].
        EXPECT_EQ(ws.levelColor[c.startLevel - 1], c.color);
        EXPECT_EQ(ws.historyCount, c.cleared ? 0 : count);
        if (c.cleared) {
            EXPECT_TRUE(std::all_of(std::begin(ws.history), std::end(ws.history),
                                    [](std::int32_t h) { return h == 0; }));
        }
        EXPECT_EQ(logText(), c.log);
        // Counts belong to the distributions, not to levelling.
        EXPECT_EQ(ws.guessCount, static_cast<std::int32_t>(std::string(c.answers).size()));
    }
}

TEST_F(LevellingTest, ThresholdsPerStation) {
    // The table is indexed by station id minus one, so entry 4 is station 5. "0111" has three
    // correct answers and two points, as the first of them follows a wrong one, which just meets
    // the 3 and 2 set here. Station 6 gets the same answers but keeps the default limits, which
    // need six correct.
    gAutoLevelThresholds[4] = {2, 3, 1, 4}; // OWS1
    answer(5, "0111");
    player.autoLevel(5);
    EXPECT_EQ(player.workStation(5)->currentLevel, 2);
    answer(6, "0111");
    player.autoLevel(6);
    EXPECT_EQ(player.workStation(6)->currentLevel, 1);
}

TEST_F(LevellingTest, HistoryKeepsTheLatestTwenty) {
    WorkStationRecord& ws = *player.workStation(1);
    // Fills the history exactly, with the single correct answer as its oldest entry at index 0.
    answer(1, "1" + std::string(19, '0'));
    EXPECT_EQ(ws.historyCount, 20);
    EXPECT_EQ(ws.history[0], 1);
    answer(1, "1");
    EXPECT_EQ(ws.historyCount, 20);
    // The 21st answer pushes the oldest out and moves the rest down, so the early correct answer
    // is gone from the history. The totals still include it: 2 correct out of 21.
    EXPECT_EQ(ws.history[0], 0);
    EXPECT_EQ(ws.history[19], 1);
    EXPECT_EQ(ws.correctCount, 2);
    EXPECT_EQ(ws.guessCount, 21);
    EXPECT_EQ(ws.levelCorrectCount[0], 2);
    EXPECT_EQ(ws.levelGuessCount[0], 21);
    // Elsewhere an answer records nothing.
    player.correctGuess(kLocationCHUB);
    player.correctGuess(kLocationCMA);
}

TEST_F(LevellingTest, LevelledActivitiesAdvanceUnconditionally) {
    for (std::int32_t id : {kLocationCBA1, kLocationCBA2, kLocationCMA, kLocationOMA}) {
        ActivityLevelRecord& a = *player.activity(id);
        // Each call raises the level by one with no answers given, and the fourth finds it at the
        // top, where it stays at 4.
        for (std::int32_t expected : {2, 3, 4, 4}) {
            player.autoLevel(id);
            EXPECT_EQ(a.currentLevel, expected);
        }
        // Set by the call made at level 4, although that call could not raise the level.
        EXPECT_EQ(a.levelColor[3], 1);
        a.currentLevel = 2;
        // With the switch off, a further call leaves the level at 2.
        a.autoLevelingEnabled = 0;
        player.autoLevel(id);
        EXPECT_EQ(a.currentLevel, 2);
        EXPECT_EQ(a.levelColor[1], 1);
    }
    // Unlike the work stations, these activities level without writing to the log.
    EXPECT_EQ(logText(), "");
}

// Shares, weakest station first, of the twelve objects of a hub.
TEST_F(LevellingTest, DistributionCategories) {
    // Stations are ranked by their ratio of correct guesses, and the distribution's shares are
    // dealt from the weakest up: A is 3, 3, 3, 3; B is 4, 3, 3, 2; C is 4, 4, 2, 2; D is 5, 3, 2,
    // 2; E is 6, 2, 2, 2. Each adds up to twelve. In the third row the ratios are 90, 90, 20 and
    // 65%, so D gives station 3 five objects and station 4 three. The first row shows that
    // stations without guesses share evenly.
    struct Case {
        std::int32_t guesses[4];
        std::int32_t correct[4];
        const char* category;
        char distribution;
        std::int32_t shares[4]; // per station CWS1..CWS4
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}, "1", 'A', {3, 3, 3, 3}},
        {{5, 10, 10, 10}, {1, 9, 9, 9}, "3", 'E', {6, 2, 2, 2}},
        {{10, 10, 10, 20}, {9, 9, 2, 13}, "3", 'D', {2, 2, 5, 3}},
        {{10, 10, 4, 10}, {9, 10, 0, 9}, "3", 'E', {2, 2, 6, 2}},
        {{2, 5, 20, 5}, {1, 3, 13, 4}, "2", 'B', {4, 3, 3, 2}},
        {{2, 5, 5, 10}, {1, 3, 4, 9}, "2", 'C', {4, 4, 2, 2}},
        {{10, 2, 5, 10}, {1, 1, 3, 9}, "3", 'D', {5, 3, 2, 2}},
        // Equal ratios keep station order.
        {{4, 4, 4, 4}, {1, 1, 4, 4}, "3", 'D', {5, 3, 2, 2}},
        {{4, 4, 4, 4}, {4, 4, 4, 4}, "1", 'A', {3, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "distribution " << c.distribution);
        for (int s = 0; s < 4; ++s) {
            // Station ids start at 1 while the table columns start at 0.
            player.workStation(s + 1)->guessCount = c.guesses[s];
            player.workStation(s + 1)->correctCount = c.correct[s];
        }
        player.currentLocation = kLocationCHUB;
        clearLog();
        setArgs({});
        player.scriptDistributeItems();
        for (int s = 0; s < 4; ++s) {
            const WorkStationRecord& ws = *player.workStation(s + 1);
            // The hub's objects are 1 to 12, so this range leaves the queue's empty places, which
            // hold 0, out of the count.
            std::int32_t queued = static_cast<std::int32_t>(
                std::count_if(std::begin(ws.itemQueue), std::end(ws.itemQueue),
                              [](std::int32_t i) { return i >= 1 && i <= 12; }));
            EXPECT_EQ(queued, c.shares[s]) << "station " << s + 1;
            // Sharing uses up the totals, so the next distribution judges just the answers given
            // after this one.
            EXPECT_EQ(ws.guessCount, 0);
            EXPECT_EQ(ws.correctCount, 0);
            EXPECT_EQ(logCount("\tCWS" + std::to_string(s + 1) + " gets " +
                               std::to_string(c.shares[s]) + " items\n"),
                      1);
        }
        EXPECT_EQ(logCount(std::string("\tSelected category ") + c.category + "\n"), 1);
        EXPECT_EQ(logCount(std::string("\tSelected distribution ") + c.distribution + "\n"), 1);
    }
}

TEST_F(LevellingTest, DistributionLogAndPlaces) {
    player.workStation(1)->guessCount = 5;
    player.workStation(1)->correctCount = 1;
    for (int s = 2; s <= 4; ++s) {
        player.workStation(s)->guessCount = 10;
        player.workStation(s)->correctCount = 9;
    }
    player.currentLocation = kLocationCHUB;
    player.distributeItems();
    EXPECT_EQ(logText(), "Distributing items for CHUB\n"
                         "\tCWS1: Total guesses: 5 Correct guesses: 1 (20%)\n"
                         "\tCWS2: Total guesses: 10 Correct guesses: 9 (90%)\n"
                         "\tCWS3: Total guesses: 10 Correct guesses: 9 (90%)\n"
                         "\tCWS4: Total guesses: 10 Correct guesses: 9 (90%)\n"
                         "\tSelected category 3\n"
                         "\tSelected distribution E\n"
                         "\tCWS1 gets 6 items\n"
                         "\tCWS2 gets 2 items\n"
                         "\tCWS3 gets 2 items\n"
                         "\tCWS4 gets 2 items\n");

    // Nothing at all away from the hubs.
    clearLog();
    player.currentLocation = locationNameToId("CWS1");
    // Remembered so that the queue can be shown to be untouched, not merely the log empty.
    std::int32_t queue = player.workStation(1)->itemQueue[0];
    player.distributeItems();
    EXPECT_EQ(logText(), "");
    EXPECT_EQ(player.workStation(1)->itemQueue[0], queue);

    // At "OHUB" the objects are those of the current door's empty places.
    for (std::int32_t round = 0; round < kDoorRounds; ++round) {
        SCOPED_TRACE(round);
        // The number of completed rounds selects the door, here for the record used by "OHUB".
        player.hubRecords[1].hubRoundsCompleted = round;
        player.currentLocation = kLocationOHUB;
        player.distributeItems();
        // Multisets, because a gem can be needed in several places and the order in which objects
        // are dealt is not under test.
        std::multiset<std::int32_t> queued, expected;
        // No guesses were recorded for stations 5 to 8, so each has an even share of three, which
        // makes twelve.
        for (std::int32_t id = 5; id <= 8; ++id)
            for (int q = 0; q < 3; ++q)
                queued.insert(player.workStation(id)->itemQueue[q]);
        // Slots count from 1 and the pattern repeats along the door. With a pattern of four, slot
        // 5 gives (5 - 1) % 4 = 0 and needs the first gem again.
        for (std::int32_t slot : player.missingItemSlots[round])
            expected.insert(player.patternItems[round][(slot - 1) % doorPatternLength(round)]);
        EXPECT_EQ(queued, expected);
    }
}

// A gem is 13 + 4 * colour + number, both parts running from 0 to 3. Gem 22 gives 9 / 4 = colour 2
// and 9 % 4 = number 1. The results mean nothing for other items, so isGem is asserted first.
std::int32_t colour(std::int32_t gem) {
    return (gem - 13) / 4;
}
std::int32_t number(std::int32_t gem) {
    return (gem - 13) % 4;
}
// Sixteen values; the 0 that stands for no item lies outside them.
bool isGem(std::int32_t item) {
    return item >= 13 && item <= 28;
}

TEST_F(LevellingTest, NewGameInvariantsOverSeeds) {
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        // The unsigned product wraps, and as the multiplier is odd, different loop values still
        // give different seeds.
        gameSrand(seed * 2654435761u);
        Player p;
        p.initialize();
        // Puts marks in the player before the new game: the level and colour must survive it, the
        // two added objects must not.
        p.workStation(2)->currentLevel = 3;
        p.workStation(2)->levelColor[1] = 1;
        p.backpackAddObject(4);
        p.addObject(3, kLocationCHUB);
        p.newGame();

        const auto& pi = p.patternItems;
        // Round 3 is left out because its last entry is 0. ASSERT stops the test here, before
        // colour and number are applied to something that is not a gem.
        for (int k : {0, 1, 2, 4})
            for (int i = 0; i < 4; ++i)
                ASSERT_TRUE(isGem(pi[k][i]));
        // Round 0: one colour, four numbers.
        std::set<std::int32_t> numbers0;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(colour(pi[0][i]), colour(pi[0][0]));
            numbers0.insert(number(pi[0][i]));
        }
        EXPECT_EQ(numbers0.size(), 4u);
        // Round 1: four colours, four numbers.
        std::set<std::int32_t> colours1, numbers1;
        for (int i = 0; i < 4; ++i)
            colours1.insert(colour(pi[1][i])), numbers1.insert(number(pi[1][i]));
        EXPECT_EQ(colours1.size(), 4u);
        EXPECT_EQ(numbers1.size(), 4u);
        // Round 2: two colours that may pair, two numbers, every combination once.
        std::int32_t c0 = colour(pi[2][0]), n0 = number(pi[2][0]);
        // Entries 0 and 3 differ in both colour and number, so together they name the two colours
        // and two numbers from which the four gems are rebuilt below.
        std::int32_t c1 = colour(pi[2][3]), n1 = number(pi[2][3]);
        // Colours adding up to 3 may not meet, which rules out 0 with 3 and 1 with 2. Colour 0 can
        // therefore go with 1 or 2.
        EXPECT_NE(c0 + c1, 3);
        EXPECT_NE(c0, c1);
        EXPECT_NE(n0, n1);
        std::set<std::int32_t> round2(pi[2], pi[2] + 4);
        EXPECT_EQ(round2, (std::set<std::int32_t>{13 + 4 * c0 + n0, 13 + 4 * c1 + n0,
                                                  13 + 4 * c0 + n1, 13 + 4 * c1 + n1}));
        EXPECT_TRUE(colour(pi[2][1]) == c1 || colour(pi[2][1]) == c0);
        // Round 3: three gems and no fourth.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(isGem(pi[3][i]));
        EXPECT_EQ(pi[3][3], 0);
        EXPECT_EQ(colour(pi[3][0]), colour(pi[3][1]));
        // The rule on colour sums holds here too, between the pair of equal colour and the third
        // gem.
        EXPECT_NE(colour(pi[3][0]) + colour(pi[3][2]), 3);
        EXPECT_NE(colour(pi[3][0]), colour(pi[3][2]));
        EXPECT_EQ(
            std::set<std::int32_t>({number(pi[3][0]), number(pi[3][1]), number(pi[3][2])}).size(),
            3u);
        // Round 4: the first gem twice, otherwise three colours and three numbers.
        EXPECT_EQ(pi[4][0], pi[4][2]);
        // Entry 2 repeats entry 0 and is left out; including it would add nothing to the set.
        EXPECT_EQ(
            std::set<std::int32_t>({colour(pi[4][0]), colour(pi[4][1]), colour(pi[4][3])}).size(),
            3u);
        EXPECT_EQ(
            std::set<std::int32_t>({number(pi[4][0]), number(pi[4][1]), number(pi[4][3])}).size(),
            3u);
        // Empty places: twelve distinct places of the door, one odd, steps not all equal.
        for (std::int32_t k = 0; k < kDoorRounds; ++k) {
            const std::int32_t* s = p.missingItemSlots[k];
            std::set<std::int32_t> places(s, s + 12);
            // A set drops duplicates, so twelve members prove the slots distinct, and its first
            // and last members are the lowest and highest slot.
            EXPECT_EQ(places.size(), 12u);
            EXPECT_GE(*places.begin(), 1);
            EXPECT_LE(*places.rbegin(), doorPlaces(k));
            EXPECT_TRUE(std::any_of(s, s + 12, [](std::int32_t v) { return v % 2 != 0; }));
            std::int32_t m = doorPatternLength(k);
            bool varied = false;
            // Each later step is compared with the first one, modulo the pattern length. The
            // remainder takes the sign of the step, and abs makes steps forward and back alike:
            // with a length of 4, both 5 and -5 count as 1. One differing step is enough.
            for (int j = 2; j < 12; ++j)
                varied = varied || std::abs((s[j] - s[j - 1]) % m) != std::abs((s[1] - s[0]) % m);
            EXPECT_TRUE(varied);
        }
        // Per-game state cleared, levels kept, full shares queued, at "CBA1".
        EXPECT_EQ(p.currentLocation, kLocationCBA1);
        EXPECT_TRUE(std::all_of(std::begin(p.backpack), std::end(p.backpack),
                                [](std::int32_t v) { return v == 0; }));
        EXPECT_EQ(p.hubRecords[0].items[0], 0);
        EXPECT_EQ(p.workStation(2)->currentLevel, 3);
        EXPECT_EQ(p.workStation(2)->levelColor[1], 1);
        for (std::int32_t id = 1; id <= 8; ++id) {
            const WorkStationRecord& ws = *p.workStation(id);
            // The new game has no guesses to weigh, so the stations of both hubs are dealt alike
            // and each queue keeps exactly three empty places.
            EXPECT_EQ(std::count(std::begin(ws.itemQueue), std::end(ws.itemQueue), 0), 3) << id;
            EXPECT_EQ(ws.historyCount, 0);
        }
    }
}

TEST_F(LevellingTest, NewGameLogsThePatterns) {
    player.newGame();
    std::string log = logText();
    // Position 0 means that the log begins with the heading, which relies on the fixture having
    // cleared it.
    EXPECT_EQ(log.find("\n\nOHUB Pattern\n"), 0u);
    // The log numbers doors from 1, so index 3 is "Door 4", the one whose pattern ends in "No
    // Item".
    const std::int32_t* e = player.missingItemSlots[3];
    char line[512];
    std::snprintf(line, sizeof line,
                  "\tDoor 4\tPattern: %s, %s, %s, No Item\n\t\t\tEmpty Slots: %d, %d, %d, %d, "
                  "%d, %d, %d, %d, %d, %d, %d, %d\n",
                  backpackItemName(player.patternItems[3][0]),
                  backpackItemName(player.patternItems[3][1]),
                  backpackItemName(player.patternItems[3][2]), e[0], e[1], e[2], e[3], e[4], e[5],
                  e[6], e[7], e[8], e[9], e[10], e[11]);
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // One line for each of the five doors, and below, one distribution for each hub.
    EXPECT_EQ(logCount("\tDoor "), 5);
    EXPECT_EQ(logCount("Distributing items for CHUB\n"), 1);
    EXPECT_EQ(logCount("Distributing items for OHUB\n"), 1);
}

} // namespace
