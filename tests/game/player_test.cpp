/*
 * Drives a Player mostly the way scripts do, by writing and reading properties as text with
 * optional arguments, and compares the results with its records. Reads distinguish a real zero,
 * "0", from a place or index that has no such value, which mostly gives an empty string. Script
 * methods take their arguments from a shared list, so setArgs has to come right before each such
 * call. The last test skips the property checks and writes bad numbers straight into the records,
 * to show that the game methods guard themselves too.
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
#include <string>
#include <vector>

namespace {

// The test framework builds a new fixture for each test, so no test sees the records another one
// changed.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        startLogging();
        // The seed is set before initialize, so whatever that call draws is the same in each run.
        gameSrand(7);
        player.initialize();
        // Drops what the setup logged; the unknown-property test compares the entire log text and
        // would fail on an extra line.
        clearLog();
    }
    // Keeps exception state raised by one test's script calls from reaching the next test.
    void TearDown() override { QZSobExceptionReset(); }

    GameTree tree;
    Player player;
};

// Collects the names in list order, so comparing the vectors checks the order as well as the
// contents.
std::vector<std::string> names(QZList<Property>& table) {
    std::vector<std::string> out;
    for (QZListLocator<Property> at(table); Property* p = at.current(); at.next())
        out.push_back(p->getName());
    return out;
}

TEST_F(PlayerTest, PropertyTablesInOrder) {
    EXPECT_EQ(names(player.storedProperties()),
              (std::vector<std::string>{"playerName", "playerLevel", "playerScore", "inGame",
                                        "CMASolved", "OMASolved", "PWS1Solved", "PWS2Solved",
                                        "seenCairoMap", "seenOasisMap", "seenChooseActivity",
                                        "seenProgressLevels", "seenQuibbitInGame",
                                        "seenQuibbitInPractice", "isBackgroundMusicOff"}));
    EXPECT_EQ(names(player.computedProperties()),
              (std::vector<std::string>{
                  "backpackItemPresent", "currentLocation", "missingItemSlot", "patternItem",
                  "patternItemCount", "isAutoLevelingEnabled", "currentDataset", "currentLevel",
                  "itemPresent", "itemsPresentCount", "levelColor", "visitedCount",
                  "hubRoundsCompleted", "wsCurrentLevelEntryCount", "wsNextItemInQueue",
                  "wsTotalCorrectGuessCount", "wsTotalGuessCount"}));
    // Only inGame must be non-persistent; the other stored properties must report 1.
    for (QZListLocator<Property> at(player.storedProperties()); Property* p = at.current();
         at.next())
        EXPECT_EQ(p->isPersistent(), std::string(p->getName()) == "inGame" ? 0 : 1) << p->getName();
}

TEST_F(PlayerTest, BackpackAndPlaces) {
    for (std::int32_t item = 1; item <= 12; ++item)
        player.backpackAddObject(item);
    // With all twelve slots taken, adding item 20 must change nothing, so the contents are copied
    // first for the comparison.
    std::vector<std::int32_t> full(std::begin(player.backpack), std::end(player.backpack));
    player.backpackAddObject(20);
    EXPECT_EQ(std::vector<std::int32_t>(std::begin(player.backpack), std::end(player.backpack)),
              full);
    setArgs({"3"});
    // Backpack slots count from 0: removing slot 3 takes out item 4, and item 20 then lands in
    // that gap.
    player.scriptBackpackRemoveObject();
    EXPECT_EQ(getProp(player, "backpackItemPresent", {"3"}), "0");
    player.backpackAddObject(20);
    EXPECT_EQ(getProp(player, "backpackItemPresent", {"3"}), "20");
    // A missing slot reads as slot 0.
    for (const char* slot : {"12", "-1"})
        EXPECT_EQ(getProp(player, "backpackItemPresent", {slot}), "") << slot;
    // Slot 0 holds item 1, hence "1" when no slot is given.
    EXPECT_EQ(getProp(player, "backpackItemPresent"), "1");
    player.backpackRemoveObject(12); // no such slot
    EXPECT_EQ(player.backpack[11], 12);

    // Objects at places: items 1 to 28 only, hubs and work stations only.
    std::int32_t cws1 = locationNameToId("CWS1");
    for (std::int32_t bad : {0, 29, -4})
        player.addObject(bad, cws1);
    player.addObject(5, locationNameToId("CMA"));
    // An empty work station counts "0", while CMA, which holds no objects, reads as an empty
    // string.
    EXPECT_EQ(getProp(player, "itemsPresentCount", {"CWS1"}), "0");
    EXPECT_EQ(getProp(player, "itemsPresentCount", {"CMA"}), "");
    // A work station has room for six objects, so the seventh is dropped and the count stays at 6.
    for (std::int32_t item = 1; item <= 7; ++item) {
        setArgs({std::to_string(item), "CWS1"});
        player.scriptAddObject();
    }
    EXPECT_EQ(getProp(player, "itemsPresentCount", {"CWS1"}), "6");
    EXPECT_EQ(getProp(player, "itemPresent", {"6", "CWS1"}), "6");
    EXPECT_EQ(getProp(player, "itemPresent", {"7", "CWS1"}), "0");
    player.addObject(9, kLocationOHUB);
    // Slots at places count from 1, unlike those of the backpack: the hub's first object, 9, is
    // read with "1".
    EXPECT_EQ(getProp(player, "itemPresent", {"1", "OHUB"}), "9");
    EXPECT_EQ(getProp(player, "itemPresent", {"13", "OHUB"}), "0");
    // Removal leaves a hole and does not move the later objects up; the next object added, 27,
    // fills that hole.
    setArgs({"3", "CWS1"});
    player.scriptRemoveObjectFromLocation();
    EXPECT_EQ(getProp(player, "itemPresent", {"3", "CWS1"}), "0");
    EXPECT_EQ(getProp(player, "itemsPresentCount", {"CWS1"}), "5");
    player.addObject(27, cws1);
    EXPECT_EQ(getProp(player, "itemPresent", {"3", "CWS1"}), "27");
}

TEST_F(PlayerTest, LevelsAndRecordsThroughProperties) {
    // The current location stands in for a missing location argument.
    EXPECT_EQ(getProp(player, "currentLocation"), "CBA1");
    // The property takes a name but the field keeps the number, here 2; the read without arguments
    // below then refers to CWS2.
    setProp(player, "currentLocation", "CWS2");
    EXPECT_EQ(player.currentLocation, 2);
    EXPECT_EQ(getProp(player, "currentLevel"), "1");

    // SIGNIN has no level to keep: it reads "0", and a write is dropped.
    EXPECT_EQ(getProp(player, "currentLevel", {"SIGNIN"}), "0");
    setProp(player, "currentLevel", "3", {"SIGNIN"});
    EXPECT_EQ(getProp(player, "currentLevel", {"SIGNIN"}), "0");

    WorkStationRecord& ws = *player.workStation(2);
    // One guess gives the history an entry. Writing the level already in force keeps it, while a
    // real change of level empties it.
    player.correctGuess(2);
    setProp(player, "currentLevel", "1", {"CWS2"});
    EXPECT_EQ(ws.historyCount, 1);
    // 258 - 256 = 2, so the stored level is valid and differs from 1, which clears the history.
    setProp(player, "currentLevel", "258", {"CWS2"}); // 8-bit: 2
    EXPECT_EQ(ws.currentLevel, 2);
    EXPECT_EQ(ws.historyCount, 0);
    // Only levels 1 to 4 exist.
    for (const char* bad : {"0", "5", "-1", "x"}) {
        setProp(player, "currentLevel", bad, {"CWS2"});
        EXPECT_EQ(ws.currentLevel, 2) << bad;
    }

    // The count is also kept in 8 bits: 300 - 256 = 44.
    setProp(player, "hubRoundsCompleted", "300", {"OHUB"});
    EXPECT_EQ(getProp(player, "hubRoundsCompleted", {"OHUB"}), "44");
    EXPECT_EQ(getProp(player, "hubRoundsCompleted", {"CWS1"}), "");
    // A round past the door patterns reads as nothing.
    EXPECT_EQ(getProp(player, "patternItemCount"), "");
    EXPECT_EQ(getProp(player, "patternItem", {"1"}), "");
    EXPECT_EQ(getProp(player, "missingItemSlot", {"1"}), "");
    setProp(player, "hubRoundsCompleted", "3", {"OHUB"});
    EXPECT_EQ(getProp(player, "patternItemCount"), "3");
    // The round picks the row as it is, but the item argument counts from 1: round 3, item "3" is
    // patternItems[3][2].
    EXPECT_EQ(getProp(player, "patternItem", {"3"}), std::to_string(player.patternItems[3][2]));
    EXPECT_EQ(getProp(player, "patternItem", {"4"}), "");
    EXPECT_EQ(getProp(player, "missingItemSlot", {"12"}),
              std::to_string(player.missingItemSlots[3][11]));
    EXPECT_EQ(getProp(player, "missingItemSlot", {"13"}), "");

    // Each case writes value under name with args, then expects reads from the same name and args;
    // an empty reads means the write found no place to go.
    struct Case {
        const char* name;
        Args args;
        const char* value;
        const char* reads;
    };
    const Case cases[] = {
        {"currentDataset", {"CMA", "2"}, "7", "7"},
        {"currentDataset", {"CMA", "5"}, "7", ""},
        {"currentDataset", {"OHUB", "1"}, "7", ""},
        {"isAutoLevelingEnabled", {"PWS1"}, "0", "0"},
        {"isAutoLevelingEnabled", {"CHUB"}, "0", ""},
        {"visitedCount", {"CHUB"}, "12", "12"},
        {"visitedCount", {"OMA"}, "3", "3"},
        {"visitedCount", {"CLOC01"}, "3", "0"},
        {"wsCurrentLevelEntryCount", {"OWS3"}, "4", "4"},
        {"wsCurrentLevelEntryCount", {"CMA"}, "4", ""},
        {"wsTotalGuessCount", {"OWS1", "2"}, "65537", "1"},
        {"wsTotalCorrectGuessCount", {"OWS1", "2"}, "40000", "-25536"},
        {"wsTotalGuessCount", {"OWS1", "0"}, "5", ""},
        {"wsTotalGuessCount", {"CBA2", "1"}, "5", ""},
    };
    // The guess totals are signed 16-bit: 65537 - 65536 = 1, and 40000 - 65536 = -25536.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setProp(player, c.name, c.value, c.args);
        EXPECT_EQ(getProp(player, c.name, c.args), c.reads);
    }
    EXPECT_EQ(getProp(player, "levelColor", {"1", "CWS1"}), "0");
    EXPECT_EQ(getProp(player, "levelColor", {"5", "CWS1"}), "");
    EXPECT_EQ(getProp(player, "levelColor", {"1", "CHUB"}), "");
    // Reading shows the front of the queue without taking it; scriptRemoveNextObjectFromQueue does
    // the removal.
    EXPECT_EQ(getProp(player, "wsNextItemInQueue", {"CWS1"}),
              std::to_string(player.workStation(1)->itemQueue[0]));
    EXPECT_EQ(getProp(player, "wsNextItemInQueue", {"CHUB"}), "");
}

TEST_F(PlayerTest, QueueAndUnknownNames) {
    WorkStationRecord& ws = *player.workStation(6);
    // Saved before the removal, because the queue moves up by one: entry 1 becomes entry 0, and a
    // 0 is left at index 5.
    std::int32_t second = ws.itemQueue[1];
    setArgs({"OWS2"});
    player.scriptRemoveNextObjectFromQueue();
    EXPECT_EQ(ws.itemQueue[0], second);
    EXPECT_EQ(ws.itemQueue[5], 0);

    setProp(player, "noSuchThing", "1");
    // Checked before the read below, so this one line comes from the write alone.
    EXPECT_EQ(logText(), "Player: unknown property noSuchThing\n");
    EXPECT_EQ(getProp(player, "noSuchThing"), "");
    setProp(player, "playerName", "Ana");
    EXPECT_STREQ(player.name(), "Ana");
}

// Values out of the model (a hand-edited file, a script) never reach past a record.
TEST_F(PlayerTest, OutOfRangeStoredValuesAreIgnored) {
    // ws refers to the live record, while before is a copy that keeps the guess counts as they
    // were.
    WorkStationRecord& ws = *player.workStation(1);
    WorkStationRecord before = ws;
    for (std::int32_t level : {0, 5, -7, 1 << 30}) {
        // Assigned directly, since the currentLevel property would refuse these values and the
        // methods would never meet them.
        ws.currentLevel = level;
        player.correctGuess(1);
        player.incorrectGuess(1);
        player.autoLevel(1);
        EXPECT_EQ(getProp(player, "wsCurrentLevelEntryCount", {"CWS1"}), "");
        EXPECT_EQ(getProp(player, "currentDataset", {"CWS1"}), "");
        EXPECT_EQ(getProp(player, "levelColor", {"", "CWS1"}), "");
        // With no valid level there is no counter to raise, so both guesses must leave the counts
        // untouched.
        EXPECT_EQ(ws.guessCount, before.guessCount);
        player.activity(kLocationCMA)->currentLevel = level;
        player.autoLevel(kLocationCMA);
    }
    // A valid level again, so that the guess gets as far as the history and only historyCount is
    // out of range.
    ws.currentLevel = 1;
    for (std::int32_t count : {-5, 21, 1000}) {
        ws.historyCount = count;
        player.correctGuess(1);
        player.autoLevel(1);
        // The exact count is left open; it only has to end between 0 and kHistorySize.
        EXPECT_GE(ws.historyCount, 0);
        EXPECT_LE(ws.historyCount, kHistorySize);
    }
    // Empty places outside the door hand out nothing.
    for (std::int32_t& slot : player.missingItemSlots[0])
        slot = -3;
    // distributeItems works for the current location, so the player must stand in this hub before
    // stations 5 to 8 are examined.
    player.currentLocation = kLocationOHUB;
    player.distributeItems();
    for (std::int32_t id = 5; id <= 8; ++id)
        for (std::int32_t item : player.workStation(id)->itemQueue)
            EXPECT_EQ(item, 0);
    // No value is checked after this last call; it only has to return with such a round number in
    // the record.
    player.hubRecords[1].hubRoundsCompleted = 9;
    player.distributeItems();
}

} // namespace
