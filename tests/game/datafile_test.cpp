#include "worldmem.h"

#include "datafix.h"

#include "gamelog.h"
#include "gamerand.h"
#include "gametree.h"
#include "places.h"
#include "qzsobexc.h"
#include "worldtest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char kFreshFile[] = "informResolutionWarning\n1\n"
                          "informColorsWarning\n1\n"
                          "informWinGWarning\n1\n"
                          "informDirectDrawSwitchFailedWarning\n1\n"
                          "informDirectDrawVersionWarning\n1\n"
                          "informDirectDrawNotFoundWarning\n1\n"
                          "GLOBAL_END\n";

const char* const kStoredNames[] = {"playerName",
                                    "playerLevel",
                                    "playerScore",
                                    "CMASolved",
                                    "OMASolved",
                                    "PWS1Solved",
                                    "PWS2Solved",
                                    "seenCairoMap",
                                    "seenOasisMap",
                                    "seenChooseActivity",
                                    "seenProgressLevels",
                                    "seenQuibbitInGame",
                                    "seenQuibbitInPractice",
                                    "isBackgroundMusicOff"};

std::string value(Player& p, const char* name) {
    char buffer[kPropertyValueSize] = "";
    p.getProperty(name, buffer);
    return buffer;
}

// The property lines of a player as the file holds them.
std::string propertyLines(Player& p) {
    std::string out;
    for (const char* name : kStoredNames)
        out += std::string(name) + "\n" + value(p, name) + "\n";
    return out;
}

std::vector<std::string> playerNames() {
    std::vector<std::string> names;
    for (QZListLocator<Player> at(worldPlayers()); Player* p = at.current(); at.next())
        names.push_back(p->name());
    return names;
}

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        startLogging();
        gameSrand(5);
        setDataFilePath(tree.win("BRIVAL.DAT").c_str());
    }
    void TearDown() override {
        setDataFileCalls(nullptr, nullptr);
        setDataFilePath("");
        stopWorldMemory();
        QZSobExceptionReset();
    }

    // World Memory's start as the game makes it: the path first (the stop forgets it).
    void start() {
        setDataFilePath(tree.win("BRIVAL.DAT").c_str());
        startWorldMemory();
    }

    // A run of the game that makes players and leaves the file behind.
    void makePlayers(const std::vector<std::string>& names) {
        start();
        activateDataFile();
        std::int32_t n = 0;
        for (const std::string& name : names) {
            activateNamedPlayer(name.c_str());
            Player& p = *worldCurrentPlayer();
            ++n;
            p.setProperty("playerLevel", std::to_string(n).c_str());
            p.setProperty("seenCairoMap", "1");
            p.setProperty("inGame", "1");
            p.workStation(n)->currentLevel = 1 + n % 4;
            p.workStation(n)->levelColor[0] = 2;
            p.correctGuess(n);
            p.backpackAddObject(n);
        }
        stopWorldMemory();
    }

    std::string file() const { return tree.read("BRIVAL.DAT"); }

    GameTree tree;
};

TEST_F(DataFileTest, FreshInstallationFile) {
    start();
    stopWorldMemory();
    EXPECT_EQ(file(), kFreshFile);
    // Without a path nothing is read or written.
    setDataFilePath("");
    startWorldMemory();
    EXPECT_FALSE(writeDataFile());
    stopWorldMemory();
    EXPECT_EQ(file(), kFreshFile);
}

TEST_F(DataFileTest, GoldenFilesOfOneAndThreePlayers) {
    for (int count : {1, 3}) {
        SCOPED_TRACE(count);
        tree.remove("BRIVAL.DAT");
        start();
        activateDataFile();
        const char* names[] = {"Ana", "Bia", "Caio"};
        std::string expected = kFreshFile;
        for (int i = 0; i < count; ++i) {
            activateNamedPlayer(names[i]);
            Player& p = *worldCurrentPlayer();
            p.setProperty("playerScore", "-17");
            p.setProperty("isBackgroundMusicOff", "1");
            p.setProperty("inGame", "1"); // never written
            p.hubRecords[1].items[11] = 28;
            p.workStation(10)->items[5] = 7;
            p.maRecords[1].levelColor[3] = 2;
            expected += blockByOffsets(p) + propertyLines(p) + "PLAYER_END\n";
        }
        ASSERT_TRUE(writeDataFile());
        EXPECT_EQ(file(), expected);
        stopWorldMemory();
        EXPECT_EQ(file(), expected);
    }
}

TEST_F(DataFileTest, ReadingBackGivesTheSamePlayers) {
    makePlayers({"Ana", "Bia", "Caio"});
    std::string first = file();

    start();
    EXPECT_TRUE(worldPlayers().isEmpty());
    activateDataFile();
    activateDataFile(); // once only
    ASSERT_EQ(playerNames(), (std::vector<std::string>{"Ana", "Bia", "Caio"}));
    std::int32_t n = 0;
    for (QZListLocator<Player> at(worldPlayers()); Player* p = at.current(); at.next()) {
        ++n;
        EXPECT_EQ(value(*p, "playerLevel"), std::to_string(n));
        EXPECT_EQ(value(*p, "seenCairoMap"), "1");
        EXPECT_EQ(value(*p, "inGame"), "0");
        EXPECT_EQ(p->workStation(n)->currentLevel, 1 + n % 4);
        EXPECT_EQ(p->workStation(n)->historyCount, 1);
        EXPECT_EQ(p->backpack[0], n);
    }
    stopWorldMemory();
    EXPECT_EQ(file(), first);

    // A write before any activation loads the file's players first.
    start();
    ASSERT_TRUE(writeDataFile());
    EXPECT_EQ(file(), first);
    stopWorldMemory();
    EXPECT_EQ(file(), first);
}

// A file laid out by the independent builder reads with its values and is written back
// byte for byte.
TEST_F(DataFileTest, BuiltFileReadsAndWritesBackUnchanged) {
    std::vector<fixtures::DataFilePlayer> players;
    for (int i = 0; i < 3; ++i) {
        fixtures::DataFilePlayer p = fixtures::freshDataPlayer("P" + std::to_string(i));
        p.put(fixtures::kDataBackpack + 4 * 11, 13 + i);
        p.put(fixtures::kDataWorkStations + 232 * 9 + fixtures::kDataStationLevel, 4 - i);
        p.put(fixtures::kDataWorkStations + fixtures::kDataStationHistoryCount, i);
        p.lines[2].second = std::to_string(-100 * i);
        players.push_back(p);
    }
    const std::string built = fixtures::dataFileBytes(fixtures::freshDataGlobals(), players);
    tree.write("BRIVAL.DAT", built);
    start();
    activateDataFile();
    ASSERT_EQ(playerNames(), (std::vector<std::string>{"P0", "P1", "P2"}));
    std::int32_t i = 0;
    for (QZListLocator<Player> at(worldPlayers()); Player* p = at.current(); at.next(), ++i) {
        EXPECT_EQ(p->backpack[11], 13 + i);
        EXPECT_EQ(p->workStation(10)->currentLevel, 4 - i);
        EXPECT_EQ(p->workStation(1)->historyCount, i);
        EXPECT_EQ(p->currentLocation, kLocationCBA1);
        EXPECT_EQ(value(*p, "playerScore"), std::to_string(-100 * i));
    }
    stopWorldMemory();
    EXPECT_EQ(file(), built);
    // Lines ended by CR LF read the same.
    tree.write("BRIVAL.DAT",
               fixtures::dataFileBytes(fixtures::freshDataGlobals(), players, "\r\n"));
    start();
    activateDataFile();
    EXPECT_EQ(playerNames(), (std::vector<std::string>{"P0", "P1", "P2"}));
    stopWorldMemory();
    EXPECT_EQ(file(), built);
}

TEST_F(DataFileTest, GlobalSwitchesAreReadAtStart) {
    std::string text = kFreshFile;
    text.replace(text.find("informColorsWarning\n1"), 21, "informColorsWarning\n0");
    text.insert(0, "someoneElse\n7\n");
    tree.write("BRIVAL.DAT", text);
    start();
    char buffer[kPropertyValueSize];
    getGlobalString("informColorsWarning", buffer);
    EXPECT_STREQ(buffer, "0");
    getGlobalString("informResolutionWarning", buffer);
    EXPECT_STREQ(buffer, "1");
    // Switched off in a warning: written on the way out.
    setGlobalString("informResolutionWarning", "0");
    stopWorldMemory();
    std::string expected = kFreshFile;
    expected.replace(expected.find("informColorsWarning\n1"), 21, "informColorsWarning\n0");
    expected.replace(expected.find("informResolutionWarning\n1"), 25, "informResolutionWarning\n0");
    EXPECT_EQ(file(), expected);
}

TEST_F(DataFileTest, TemplatesAndLateDeclarations) {
    start();
    worldPlayerTemplates().add(new IntProperty("stars", 1, kPropertyReadWrite));
    worldPlayerTemplates().add(new StringProperty("note", 0, kPropertyReadWrite));
    worldPlayerTemplates().add(new StringProperty("pet", 1, kPropertyReadWrite));
    activateDataFile();
    activateNamedPlayer("Ana");
    worldCurrentPlayer()->setProperty("stars", "9");
    worldCurrentPlayer()->setProperty("note", "not kept");
    worldCurrentPlayer()->setProperty("pet", "Rex");
    stopWorldMemory();
    EXPECT_NE(file().find("isBackgroundMusicOff\n0\nstars\n9\npet\nRex\nPLAYER_END\n"),
              std::string::npos);

    // Declared after activation: the value meets no property, but is kept for the next file.
    start();
    activateDataFile();
    worldPlayerTemplates().add(new IntProperty("stars", 1, kPropertyReadWrite));
    EXPECT_EQ(logCount("Player: unknown property stars\n"), 1);
    EXPECT_EQ(logCount("Player: unknown property pet\n"), 1);
    activateNamedPlayer("Ana");
    EXPECT_EQ(value(*worldCurrentPlayer(), "stars"), "");
    stopWorldMemory();
    EXPECT_NE(file().find("isBackgroundMusicOff\n0\nstars\n9\npet\nRex\nPLAYER_END\n"),
              std::string::npos);
}

// Damaged files: read without harm, and the next write keeps every player they held.
TEST_F(DataFileTest, DamagedFiles) {
    makePlayers({"Ana", "Bia"});
    const std::string good = file();
    const std::size_t secondBlock = good.find("PLAYER_END\n") + 11;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> names;
    };
    // The text lines given CR LF ends by an editor; the blocks untouched.
    auto withCrLf = [](const std::string& text) {
        std::string out;
        for (char c : text)
            out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    const std::size_t head = good.find("GLOBAL_END\n") + 11;
    const std::string crlf = withCrLf(good.substr(0, head)) + good.substr(head, 2980) +
                             withCrLf(good.substr(head + 2980, secondBlock - head - 2980)) +
                             good.substr(secondBlock, 2980) +
                             withCrLf(good.substr(secondBlock + 2980));
    std::string longLine = good;
    longLine.insert(longLine.find("playerScore\n") + 12, std::string(1500, 'z'));
    std::string unknown = good;
    unknown.insert(secondBlock - 11, "favourite\nblue\n");
    const Case cases[] = {
        {"block cut short", good.substr(0, secondBlock + 1000), {"Ana", ""}},
        {"cut in the lines", good.substr(0, good.size() - 30), {"Ana", "Bia"}},
        {"last end without line feed", good.substr(0, good.size() - 1), {"Ana", "Bia"}},
        {"stray line ends after the end", good + "\n\r\n", {"Ana", "Bia"}},
        {"CR LF lines", crlf, {"Ana", "Bia"}},
        {"a line over 1023 characters", longLine, {"Ana", "Bia"}},
        {"unknown names", unknown, {"Ana", "Bia"}},
        {"no global end", "informColorsWarning\n0\n", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.write("BRIVAL.DAT", c.bytes);
        start();
        activateDataFile();
        EXPECT_EQ(playerNames(), c.names);
        ASSERT_TRUE(writeDataFile());
        stopWorldMemory();
        // The rewritten file reads back with the same players.
        start();
        activateDataFile();
        EXPECT_EQ(playerNames(), c.names);
        stopWorldMemory();
    }
    // A long line is cut, not split: the pairs after it stay in step.
    tree.write("BRIVAL.DAT", longLine);
    start();
    activateDataFile();
    activateNamedPlayer("Ana");
    EXPECT_EQ(value(*worldCurrentPlayer(), "seenCairoMap"), "1");
    activateNamedPlayer("Bia");
    EXPECT_EQ(value(*worldCurrentPlayer(), "playerLevel"), "2");
    stopWorldMemory();
    // CR LF lines read as plain ones.
    tree.write("BRIVAL.DAT", crlf);
    start();
    activateDataFile();
    activateNamedPlayer("Bia");
    EXPECT_EQ(value(*worldCurrentPlayer(), "playerLevel"), "2");
    EXPECT_EQ(value(*worldCurrentPlayer(), "seenCairoMap"), "1");
    stopWorldMemory();
}

TEST_F(DataFileTest, TwoPlayersOfOneName) {
    makePlayers({"Ana", "Bia"});
    std::string text = file();
    std::size_t at = text.find("Bia");
    text.replace(at, 3, "Ana");
    tree.write("BRIVAL.DAT", text);
    start();
    activateDataFile();
    EXPECT_EQ(playerNames(), (std::vector<std::string>{"Ana", "Ana"}));
    activateNamedPlayer("Ana");
    EXPECT_EQ(worldCurrentPlayer(), QZListLocator<Player>(worldPlayers()).current());
    stopWorldMemory();
    EXPECT_EQ(file(), text);
}

TEST_F(DataFileTest, ValuesCannotBreakTheLines) {
    start();
    auto* motto = new StringProperty("motto", 1, kPropertyReadWrite);
    worldGlobalProperties().add(motto);
    motto->setValue("GLOBAL_END");
    auto* odd = new IntProperty("PLAYER_END", 1, kPropertyReadWrite); // never written
    worldGlobalProperties().add(odd);
    worldPlayerTemplates().add(new StringProperty("diary", 1, kPropertyReadWrite));
    activateDataFile();
    activateNamedPlayer("Ana\nPLAYER_END");
    worldCurrentPlayer()->setProperty("diary",
                                      ("line1\r\nPLAYER_END\n" + std::string(3000, 'd')).c_str());
    activateNamedPlayer("Bia");
    worldCurrentPlayer()->setProperty("diary", "PLAYER_END");
    stopWorldMemory();

    std::string text = file();
    EXPECT_NE(text.find("motto\nGLOBAL_END\n"), std::string::npos);
    EXPECT_NE(text.find("playerName\nAna PLAYER_END\n"), std::string::npos);
    EXPECT_NE(text.find("diary\nline1  PLAYER_END " + std::string(1022 - 18, 'd') + "\n"),
              std::string::npos);

    start();
    worldPlayerTemplates().add(new StringProperty("diary", 1, kPropertyReadWrite));
    activateDataFile();
    EXPECT_EQ(playerNames(), (std::vector<std::string>{"Ana PLAYER_END", "Bia"}));
    activateNamedPlayer("Bia");
    EXPECT_EQ(value(*worldCurrentPlayer(), "diary"), "PLAYER_END");
}

// Every failing write leaves the old file as it was.
ssize_t gFailAfter = 0;
int gWrites = 0;
ssize_t failingWrite(int, const void*, std::size_t count) {
    if (gWrites++ >= gFailAfter) {
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(count / 2 ? count / 2 : count);
}
ssize_t fullDisk(int fd, const void* bytes, std::size_t count) {
    if (gWrites++ >= gFailAfter)
        return 0; // nothing more fits
    return ::write(fd, bytes, count < 700 ? count : 700);
}
ssize_t slowWrite(int fd, const void* bytes, std::size_t count) {
    ++gWrites;
    return ::write(fd, bytes, count < 100 ? count : 100);
}
int failingSync(int) {
    errno = EIO;
    return -1;
}

TEST_F(DataFileTest, FailedWritesKeepTheOldFile) {
    makePlayers({"Ana", "Bia"});
    const std::string old = file();
    struct Case {
        const char* what;
        DataFileWriteCall write;
        DataFileSyncCall sync;
        ssize_t failAfter;
    };
    const Case cases[] = {
        {"write error at once", failingWrite, nullptr, 0},
        {"write error midway", failingWrite, nullptr, 3},
        {"disk full midway", fullDisk, nullptr, 4},
        {"flush fails", nullptr, failingSync, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        activateDataFile();
        activateNamedPlayer("Caio");
        gWrites = 0;
        gFailAfter = c.failAfter;
        setDataFileCalls(c.write, c.sync);
        clearLog();
        EXPECT_FALSE(writeDataFile());
        EXPECT_EQ(file(), old);
        EXPECT_FALSE(tree.exists("BRIVAL.DAT.tmp"));
        EXPECT_EQ(logCount("ERROR: World Memory - could not write "), 1);
        setDataFileCalls(nullptr, nullptr);
        setDataFilePath("");
        stopWorldMemory();
    }
    // Short writes that go on to the end make a whole file.
    start();
    activateDataFile();
    gWrites = 0;
    setDataFileCalls(slowWrite, nullptr);
    EXPECT_TRUE(writeDataFile());
    EXPECT_GT(gWrites, 50);
    EXPECT_EQ(file(), old);
    setDataFileCalls(nullptr, nullptr);
}

TEST_F(DataFileTest, AMissingFolderIsAFailedWrite) {
    setDataFilePath(tree.win("gone\\BRIVAL.DAT").c_str());
    startWorldMemory();
    EXPECT_FALSE(writeDataFile());
    EXPECT_EQ(logCount("could not write"), 1);
    stopWorldMemory();
}

TEST_F(DataFileTest, AnUnreadableFileIsNeverReplaced) {
    makePlayers({"Ana"});
    std::string saved = file();
    // Move the good file aside and put something unreadable in its place.
    tree.remove("BRIVAL.DAT");
    tree.mkdir("BRIVAL.DAT");
    tree.write("BRIVAL.DAT/inside", "x");
    start();
    activateDataFile();
    activateNamedPlayer("Bia");
    EXPECT_TRUE(writeDataFile());
    stopWorldMemory();
    EXPECT_EQ(tree.read("BRIVAL.DAT/inside"), "x");
    EXPECT_EQ(logCount("cannot be read; writing " + tree.win("BRIVAL.DAT.saved") + " instead"), 2);
    std::string side = tree.read("BRIVAL.DAT.saved");
    EXPECT_NE(side.find("playerName\nBia\n"), std::string::npos);

    // The next run, with the data file still unreadable, goes on from the side file.
    start();
    activateDataFile();
    EXPECT_EQ(playerNames(), (std::vector<std::string>{"Bia"}));
    stopWorldMemory();
    EXPECT_EQ(tree.read("BRIVAL.DAT.saved"), side);

    // Once the data file reads again, the side file is kept and named in the log.
    tree.remove("BRIVAL.DAT");
    tree.write("BRIVAL.DAT", saved);
    clearLog();
    start();
    activateDataFile();
    EXPECT_EQ(playerNames(), (std::vector<std::string>{"Ana"}));
    stopWorldMemory();
    EXPECT_EQ(tree.read("BRIVAL.DAT.saved"), side);
    EXPECT_EQ(logCount("Warning: World Memory - " + tree.win("BRIVAL.DAT.saved") +
                       " holds the saves of a run that could not read"),
              2); // at the start and at the activation
}

TEST_F(DataFileTest, PlayerLookUp) {
    makePlayers({"Ana", "Bia", "1"});
    start();
    activateDataFile();
    struct Step {
        const char* action; // "a" activate, "r" remove
        const char* name;
        std::vector<std::string> players;
        const char* current;
    };
    const Step steps[] = {
        {"a", "#0", {"Ana", "Bia", "1"}, "Ana"},
        {"a", "#2", {"Ana", "Bia", "1"}, "1"},
        {"a", "#7", {"Ana", "Bia", "1", "#7"}, "#7"},
        {"a", "#7", {"Ana", "Bia", "1", "#7"}, "#7"},
        {"a", "#1x", {"Ana", "Bia", "1", "#7", "#1x"}, "#1x"},
        {"a", "#", {"Ana", "Bia", "1", "#7", "#1x", "#"}, "#"},
        {"a", "ana", {"Ana", "Bia", "1", "#7", "#1x", "#", "ana"}, "ana"},
        // By name first: the player named "1", not position 1.
        {"r", "1", {"Ana", "Bia", "#7", "#1x", "#", "ana"}, "ana"},
        {"r", "1ana", {"Ana", "Bia", "#7", "#1x", "#", "ana"}, "ana"},
        {"r", "1", {"Ana", "#7", "#1x", "#", "ana"}, "ana"},
        {"r", "99", {"Ana", "#7", "#1x", "#", "ana"}, "ana"},
        {"r", "ana", {"Ana", "#7", "#1x", "#"}, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.action) + " " + s.name);
        if (*s.action == 'a')
            activateNamedPlayer(s.name);
        else
            removeNamedPlayer(s.name);
        EXPECT_EQ(playerNames(), s.players);
        if (s.current)
            EXPECT_STREQ(worldCurrentPlayer() ? worldCurrentPlayer()->name() : "-", s.current);
        else
            EXPECT_EQ(worldCurrentPlayer(), nullptr);
    }
    // Names are compared whole.
    std::string a(100, 'n'), b = a + "2";
    activateNamedPlayer(a.c_str());
    activateNamedPlayer(b.c_str());
    EXPECT_STREQ(worldCurrentPlayer()->name(), b.c_str());
    EXPECT_EQ(logCount("World Memory - creating new player " + b), 1);
}

} // namespace
