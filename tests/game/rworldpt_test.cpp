/*
 * Checks the port object through which scripts read and change the game's saved world: its
 * globals, level thresholds and players. The helpers make a port by class name and talk to it by
 * property and method names, putting the arguments in place before the call. The fixture starts
 * World Memory on a data file in its own tree and stops it afterwards, so ports in one test share
 * one world and one current player. Results are checked through the ports, through World Memory
 * directly and in the text of the written file.
 */
#include "rworldpt.h"

#include "gamelog.h"
#include "gamerand.h"
#include "gametree.h"
#include "qzsobexc.h"
#include "worldmem.h"
#include "worldtest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Obj = QZScriptableObject;

// The returned pointer owns the object. A wrong type is reported without ending the test.
std::unique_ptr<Obj> makePort() {
    Obj* port = Obj::create("RWorldPort", Obj::argsEnd);
    EXPECT_NE(dynamic_cast<RWorldPort*>(port), nullptr);
    return std::unique_ptr<Obj>(port);
}

// A property read as scripts make it, with its arguments; "(none)" when there is no such
// property.
std::string get(Obj& port, const char* name, const std::vector<std::string>& args = {}) {
    // Arguments travel apart from the property name, so they are set just before the read. A read
    // without arguments passes the empty list too.
    setArgs(args);
    const char* value = port.getProperty(name);
    // Keeps a missing property apart from one whose value is empty: wsAutoLevelingB for CHUB reads
    // as "", not "(none)".
    return value ? value : "(none)";
}

// Answers the port's own result: 0 for a refused write, nonzero for an accepted one. Accepted does
// not mean changed, as playersCount shows.
std::int32_t set(Obj& port, const char* name, const char* value,
                 const std::vector<std::string>& args = {}) {
    setArgs(args);
    return port.setProperty(name, value);
}

void call(Obj& port, const char* method, const std::vector<std::string>& args = {}) {
    setArgs(args);
    // A result other than 1 fails the test under the method's name, but the test goes on.
    EXPECT_EQ(port.invokeFilled(method), 1) << method;
}

class WorldPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        startLogging();
        // A fixed seed keeps anything drawn from the game's generator the same from run to run.
        gameSrand(3);
        // The path comes before the start, so that World Memory starts on this test's file.
        setDataFilePath(tree.win("BRIVAL.DAT").c_str());
        startWorldMemory();
    }
    void TearDown() override {
        stopWorldMemory();
        QZSobExceptionReset();
    }

    // A member, so it outlives TearDown and the folder is still there while the world stops.
    GameTree tree;
};

TEST_F(WorldPortTest, InterfaceInOrder) {
    auto port = makePort();
    std::vector<std::string> names;
    // The locator wants a list it may change, hence the cast; the loop just reads the names.
    for (QZListLocator<QZScriptableObjectProperty> at(
             const_cast<QZList<QZScriptableObjectProperty>&>(port->getProperties()));
         auto* p = at.current(); at.next())
        names.push_back(p->name);
    // Comparing vectors checks the order as well as the names. No player is active here, so no
    // player properties follow.
    std::vector<std::string> expected = {"born",
                                         "playersCount",
                                         "wsAutoLevelingA",
                                         "wsAutoLevelingB",
                                         "wsAutoLevelingX",
                                         "wsAutoLevelingY",
                                         "informResolutionWarning",
                                         "informColorsWarning",
                                         "informWinGWarning",
                                         "informDirectDrawSwitchFailedWarning",
                                         "informDirectDrawVersionWarning",
                                         "informDirectDrawNotFoundWarning",
                                         "activateDataFile",
                                         "addGlobalIntProperty",
                                         "addGlobalStringProperty",
                                         "addIntProperty",
                                         "addStringProperty",
                                         "activatePlayer",
                                         "removePlayer"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(port->duplicate(), nullptr);
}

TEST_F(WorldPortTest, FirstRunAndPlayers) {
    auto port = makePort();
    EXPECT_EQ(get(*port, "playersCount"), "0");
    EXPECT_NE(set(*port, "playersCount", "5"), 0); // accepted, changes nothing
    EXPECT_EQ(get(*port, "playersCount"), "0");
    EXPECT_EQ(get(*port, "playerName"), "(none)");

    call(*port, "activateDataFile");
    call(*port, "activatePlayer", {"Ana"});
    EXPECT_EQ(get(*port, "playersCount"), "1");
    EXPECT_EQ(get(*port, "playerName"), "Ana");
    EXPECT_EQ(get(*port, "currentLocation"), "CBA1");
    EXPECT_EQ(get(*port, "currentLevel", {"CWS1"}), "1");
    // Methods of the player with their arguments.
    for (int i = 0; i < 6; ++i)
        call(*port, "correctGuess", {"CWS1"});
    // The six guesses come first because autoLevel judges what has been recorded; here they take
    // CWS1 from level 1 to 2.
    call(*port, "autoLevel", {"CWS1"});
    EXPECT_EQ(get(*port, "currentLevel", {"CWS1"}), "2");
    EXPECT_EQ(get(*port, "levelColor", {"1", "CWS1"}), "1");
    call(*port, "backpackAddObject", {"13"});
    EXPECT_EQ(get(*port, "backpackItemPresent", {"0"}), "13");
    // A read-only computed property refuses writes; a stored one takes them.
    EXPECT_EQ(set(*port, "itemsPresentCount", "3", {"CWS1"}), 0);
    EXPECT_NE(set(*port, "seenOasisMap", "1"), 0);
    EXPECT_EQ(get(*port, "seenOasisMap"), "1");

    // The next transition writes the switches, one block, fourteen pairs and the end.
    ASSERT_TRUE(writeDataFile());
    std::string file = tree.read("BRIVAL.DAT");
    // The mark is 10 letters and a newline, so adding 11 lands on the first character after it.
    std::size_t end = file.find("GLOBAL_END\n") + 11;
    // Skips the block, 2980 characters long, so that the tail begins with the player's first pair.
    std::string tail = file.substr(end + 2980);
    EXPECT_EQ(tail.substr(0, 15), "playerName\nAna\n");
    EXPECT_EQ(tail.substr(tail.size() - 11), "PLAYER_END\n");
    // Fourteen pairs of a name line and a value line make 28, and PLAYER_END makes 29.
    EXPECT_EQ(std::count(tail.begin(), tail.end(), '\n'), 29);
}

TEST_F(WorldPortTest, ThresholdsAndGlobals) {
    auto port = makePort();
    EXPECT_EQ(get(*port, "wsAutoLevelingB", {"CHUB"}), "");
    EXPECT_EQ(get(*port, "wsAutoLevelingB", {"OWS2"}), "6");
    set(*port, "wsAutoLevelingB", "3", {"OWS2"});
    set(*port, "wsAutoLevelingB", "9", {"CMA"});
    // Ids start at 1 and the array at 0: OWS2 is id 6, held at index 5, and reads 3. The others
    // still read 6, so the write for CMA touched none of them.
    for (std::int32_t id = 1; id <= 10; ++id)
        EXPECT_EQ(gAutoLevelThresholds[id - 1].b, id == 6 ? 3 : 6) << id;
    EXPECT_EQ(get(*port, "wsAutoLevelingA", {"PWS2"}), "5");
    EXPECT_EQ(get(*port, "wsAutoLevelingX", {"CWS1"}), "4");
    EXPECT_EQ(get(*port, "wsAutoLevelingY", {"CWS1"}), "10");

    set(*port, "informColorsWarning", "0");
    // Reads the global from World Memory itself, to show that the port's write went past the port.
    char buffer[kPropertyValueSize];
    getGlobalString("informColorsWarning", buffer);
    EXPECT_STREQ(buffer, "0");

    call(*port, "addGlobalIntProperty", {"kept"});
    call(*port, "addGlobalStringProperty", {"passing", "0"});
    // Shown by ports made afterwards only.
    EXPECT_EQ(get(*port, "kept"), "(none)");
    auto later = makePort();
    set(*later, "kept", "12");
    set(*later, "passing", "hello");
    EXPECT_EQ(get(*later, "passing"), "hello");
    ASSERT_TRUE(writeDataFile());
    std::string file = tree.read("BRIVAL.DAT");
    // The added integer is the last pair before the end mark. The string added with "0" can be
    // read back through the port but is absent from the file.
    EXPECT_NE(file.find("kept\n12\nGLOBAL_END\n"), std::string::npos);
    EXPECT_EQ(file.find("passing"), std::string::npos);
}

TEST_F(WorldPortTest, PortsFollowAndLetGoOfPlayers) {
    auto a = makePort();
    call(*a, "activateDataFile");
    call(*a, "activatePlayer", {"Ana"});
    auto b = makePort(); // binds the current player at its creation
    EXPECT_EQ(get(*b, "playerName"), "Ana");
    call(*b, "activatePlayer", {"Bia"});
    EXPECT_EQ(get(*b, "playerName"), "Bia");
    EXPECT_EQ(get(*a, "playerName"), "Ana"); // a keeps the player it bound

    // Removing Ana through b leaves nothing of her on a.
    call(*b, "removePlayer", {"Ana"});
    EXPECT_EQ(get(*a, "playerName"), "(none)");
    for (const char* name : {"currentLevel", "inGame", "wsTotalGuessCount"})
        EXPECT_EQ(a->findProperty(name), nullptr) << name;
    // Methods are looked up with findProperty as well, so a removed player's methods must vanish
    // along with the values.
    for (const char* method : {"addObject", "autoLevel", "newGame", "removeObjectFromLocation"})
        EXPECT_EQ(a->findProperty(method), nullptr) << method;
    EXPECT_NE(a->findProperty("activatePlayer"), nullptr);
    EXPECT_EQ(get(*b, "playerName"), "Bia");

    // Removing the current player leaves the port without one.
    call(*b, "removePlayer", {"Bia"});
    // Bia was current, and no other player takes her place. The port's own playersCount remains
    // and reads 0.
    EXPECT_EQ(worldCurrentPlayer(), nullptr);
    EXPECT_EQ(b->findProperty("playerName"), nullptr);
    EXPECT_EQ(get(*b, "playersCount"), "0");
}

// Two runs of the game as its main function drives World Memory: the path, the start, a
// switch cleared by a start-up warning, the scripts' players, a transition's write, the stop.
TEST_F(WorldPortTest, TwoRunsKeepThePlayers) {
    setGlobalString("informResolutionWarning", "0");
    {
        // The inner scope destroys the first run's port before the world stops.
        auto port = makePort();
        call(*port, "addIntProperty", {"stars"});
        call(*port, "activateDataFile");
        call(*port, "activatePlayer", {"Ana"});
        set(*port, "currentLevel", "3", {"OWS2"});
        set(*port, "CMASolved", "1");
        set(*port, "stars", "4");
        call(*port, "activatePlayer", {"Bia"});
        set(*port, "seenOasisMap", "1");
        ASSERT_TRUE(writeDataFile());    // StartTransition
        set(*port, "playerScore", "70"); // after the last transition
    }
    // No writeDataFile follows the change to playerScore, so the 70 read in the second run shows
    // that ending the run saves it too.
    stopWorldMemory();

    setDataFilePath(tree.win("BRIVAL.DAT").c_str());
    startWorldMemory();
    char buffer[kPropertyValueSize];
    // Read before activateDataFile: globals are back from the start itself, while the count of
    // players stays 0 until the file is activated.
    getGlobalString("informResolutionWarning", buffer);
    EXPECT_STREQ(buffer, "0");
    auto port = makePort();
    call(*port, "addIntProperty", {"stars"});
    EXPECT_EQ(get(*port, "playersCount"), "0");
    call(*port, "activateDataFile");
    EXPECT_EQ(get(*port, "playersCount"), "2");
    call(*port, "activatePlayer", {"Ana"});
    EXPECT_EQ(get(*port, "currentLevel", {"OWS2"}), "3");
    EXPECT_EQ(get(*port, "CMASolved"), "1");
    EXPECT_EQ(get(*port, "stars"), "4");
    call(*port, "activatePlayer", {"Bia"});
    EXPECT_EQ(get(*port, "seenOasisMap"), "1");
    EXPECT_EQ(get(*port, "playerScore"), "70");
    // Activating a name the file already holds selects that player and adds none, so the count is
    // still 2.
    EXPECT_EQ(get(*port, "playersCount"), "2");
}

TEST_F(WorldPortTest, StopLeavesPortsWithoutWorld) {
    auto port = makePort();
    call(*port, "activatePlayer", {"Ana"});
    // A global added later, named like the port's own property, is not the port's to drop.
    call(*port, "addGlobalIntProperty", {"playersCount"});
    // The port is still alive here: it must drop what it took from the player and the world, yet
    // keep its own playersCount, which then reads 0.
    stopWorldMemory();
    EXPECT_EQ(port->findProperty("playerName"), nullptr);
    EXPECT_EQ(port->findProperty("informColorsWarning"), nullptr);
    EXPECT_EQ(get(*port, "playersCount"), "0");
    setDataFilePath(tree.win("BRIVAL.DAT").c_str());
    // Started again so that TearDown has a running world to stop.
    startWorldMemory();
}

// The hook takes a plain function, which cannot capture locals, so its results are kept at
// namespace level.
int gDeleted = 0;
void* gDeletedObject = nullptr;
void countDeleted(void* object) {
    ++gDeleted;
    gDeletedObject = object;
}

TEST_F(WorldPortTest, DeleteHook) {
    QZLinkToFct hook(countDeleted);
    RWorldPort::setDeleteHook(&hook);
    ASSERT_NE(RWorldPort::getDeleteHook(), nullptr);
    auto port = makePort();
    // Taken before the reset and afterwards compared as an address, not followed.
    Obj* raw = port.get();
    port.reset();
    EXPECT_EQ(gDeleted, 1);
    EXPECT_EQ(gDeletedObject, raw);
    // Cleared while the local hook still exists; the next port's deletion then leaves the count at
    // 1.
    RWorldPort::setDeleteHook(nullptr);
    makePort().reset();
    EXPECT_EQ(gDeleted, 1);
}

} // namespace
