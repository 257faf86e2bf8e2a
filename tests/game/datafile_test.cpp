// The players' data file: its bytes as written, read back, damaged and failing to be
// written; every save goes through the writer thread.
// ctest-label: threads
#include "worldmem.h"

#include "datafix.h"

#include "gamelog.h"
#include "gamerand.h"
#include "gametree.h"
#include "places.h"
#include "qzsobexc.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "worldtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gAlerts;
int recordAlert(win::HWND, win::LPCSTR text, win::LPCSTR, win::UINT) {
    gAlerts.emplace_back(text);
    return win::IDOK;
}

// The line an offset lies on, counting every line feed before it.
std::size_t lineOf(const std::string& bytes, std::size_t offset) {
    return 1 + static_cast<std::size_t>(
                   std::count(bytes.begin(), bytes.begin() + std::min(offset, bytes.size()), '\n'));
}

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
        previousBox = win::setMessageBoxHandler(recordAlert);
        gAlerts.clear();
        startLogging();
        gameSrand(5);
        setDataFilePath(tree.win("BRIVAL.DAT").c_str());
    }
    void TearDown() override {
        win::setHostFileCallsForTesting(nullptr, nullptr);
        setDataFilePath("");
        stopWorldMemory();
        QZSobExceptionReset();
        win::setMessageBoxHandler(previousBox);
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
    win::MessageBoxHandler previousBox = nullptr;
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
    EXPECT_TRUE(gAlerts.empty());
    // Lines ended by CR LF read the same; such a file is not the writer's, and is kept.
    const std::string edited =
        fixtures::dataFileBytes(fixtures::freshDataGlobals(), players, "\r\n");
    tree.write("BRIVAL.DAT", edited);
    start();
    activateDataFile();
    EXPECT_EQ(playerNames(), (std::vector<std::string>{"P0", "P1", "P2"}));
    stopWorldMemory();
    EXPECT_EQ(file(), edited);
    EXPECT_EQ(tree.read("BRIVAL.DAT.saved"), built);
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

// Damaged files made from a good two-player file. A damaged file stays byte for byte; its
// whole players go on in the side file, and the next run finds them there. A file cut
// right after a GLOBAL_END or PLAYER_END line is a whole file of fewer players: nothing
// tells it from one.
TEST_F(DataFileTest, DamagedFilesAreKeptAndTheirWholePlayersGoOn) {
    makePlayers({"Ana", "Bia"});
    const std::string good = file();
    const std::size_t head = good.find("GLOBAL_END\n");        // the global end's line
    const std::size_t block1 = head + 11;                      // Ana's block
    const std::size_t text1 = block1 + kPlayerBlockSize;       // her lines
    const std::size_t end1 = good.find("PLAYER_END\n", text1); // her end's line
    const std::size_t block2 = end1 + 11;                      // Bia's block
    const std::size_t text2 = block2 + kPlayerBlockSize;
    const std::size_t end2 = good.size() - 11;
    ASSERT_EQ(good.compare(end2, 11, "PLAYER_END\n"), 0);
    const std::vector<std::string> both = {"Ana", "Bia"}, ana = {"Ana"}, bia = {"Bia"}, none;

    struct Case {
        std::string what;
        std::string bytes;
        std::vector<std::string> players; // found, and kept in the side file
        std::size_t badOffset;            // of the line the log names; npos: a whole file
    };
    constexpr std::size_t kWhole = std::string::npos;
    std::vector<Case> cases;
    auto changed = [&](std::size_t at) {
        std::string b = good;
        b[at] = b[at] == '\n' ? 'x' : static_cast<char>(b[at] ^ 0x20);
        return b;
    };
    // One byte changed in each marker, its line feed included.
    for (std::size_t i = 0; i < 11; ++i) {
        cases.push_back({"GLOBAL_END byte " + std::to_string(i), changed(head + i), both, head});
        cases.push_back(
            {"first PLAYER_END byte " + std::to_string(i), changed(end1 + i), bia, end1});
        cases.push_back(
            {"last PLAYER_END byte " + std::to_string(i), changed(end2 + i), ana, end2});
    }
    // Cuts at every block boundary and inside each block.
    auto cut = [&](std::size_t at) { return good.substr(0, at); };
    const std::size_t inLines1 = good.find("playerLevel\n", text1) + 4;
    const std::size_t inLines2 = good.find("playerLevel\n", text2) + 4;
    cases.push_back({"cut in the global section", cut(30), none, good.rfind('\n', 29) + 1});
    cases.push_back({"cut after GLOBAL_END", cut(block1), none, kWhole});
    cases.push_back({"cut in the first block", cut(block1 + 1000), none, block1});
    cases.push_back({"cut after the first block", cut(text1), none, text1});
    cases.push_back({"cut in the first lines", cut(inLines1), none, inLines1 - 4});
    cases.push_back({"cut in the first end", cut(end1 + 5), none, end1});
    cases.push_back({"cut after the first end", cut(block2), ana, kWhole});
    cases.push_back({"cut in the second block", cut(block2 + 1), ana, block2});
    cases.push_back({"cut after the second block", cut(text2), ana, text2});
    cases.push_back({"cut in the second lines", cut(inLines2), ana, inLines2 - 4});
    cases.push_back({"no line feed at the end", cut(good.size() - 1), both, end2});
    // Bytes outside a block.
    cases.push_back({"stray line ends at the end", good + "\n\r\n", both, kWhole});
    cases.push_back({"stray bytes at the end", good + "junk", both, good.size()});
    std::string between = good;
    between.insert(block2, "xx");
    cases.push_back({"stray bytes between the players", between, both, block2});
    std::string before = good;
    before.insert(block1, "hello\n");
    cases.push_back({"a stray line before the first player", before, both, block1});
    // Other departures from what the writer writes.
    std::string odd = good;
    const std::size_t colours = odd.find("informColorsWarning\n") + 20;
    odd.erase(colours, 2); // its value line
    cases.push_back({"an odd global section", odd, both, odd.find("GLOBAL_END\n")});
    std::string extra = good;
    extra.insert(good.find("informWinGWarning\n"), "part of a value\n");
    cases.push_back(
        {"a global value holding a line feed", extra, both, extra.find("GLOBAL_END\n")});
    std::string nameless = good;
    nameless.erase(good.find("Bia\n", text2), 3);
    cases.push_back({"a player without a name", nameless, ana, good.find("Bia\n", text2)});
    std::string twice = good;
    twice.replace(good.find("Bia\n", text2), 3, "Ana");
    cases.push_back({"two players of one name", twice, ana, good.find("Bia\n", text2)});
    std::string crlf;
    for (std::size_t i = 0; i < good.size(); ++i) {
        bool inBlock = (i >= block1 && i < text1) || (i >= block2 && i < text2);
        crlf += !inBlock && good[i] == '\n' ? std::string("\r\n") : std::string(1, good[i]);
    }
    cases.push_back({"CR LF lines", crlf, both, 0});
    std::string longLine = good;
    const std::size_t score = good.find("playerScore\n", text1) + 12;
    longLine.insert(score, std::string(1500, 'z'));
    cases.push_back({"a line over 1022 characters", longLine, both, score});
    cases.push_back({"no global end", "informColorsWarning\n0\n", none, 22});
    cases.push_back({"an empty file", "", none, 0});
    cases.push_back({"NUL bytes", std::string(100, '\0'), none, 0});
    std::mt19937 random(27);
    std::string noise(good.size(), '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    cases.push_back({"random bytes", noise, none, kWhole - 1});

    // Durability is not what is tested here: no flush to the disk per save.
    win::setHostFileCallsForTesting(nullptr, [](int) { return 0; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.remove("BRIVAL.DAT.saved");
        tree.write("BRIVAL.DAT", c.bytes);
        gAlerts.clear();
        clearLog();
        start();
        activateDataFile();
        EXPECT_EQ(playerNames(), c.players);
        // Progress made in this run goes on to the next.
        if (!c.players.empty()) {
            activateNamedPlayer(c.players[0].c_str());
            worldCurrentPlayer()->setProperty("playerScore", "77");
        }
        ASSERT_TRUE(writeDataFile());
        stopWorldMemory();
        if (c.badOffset == kWhole) {
            EXPECT_TRUE(gAlerts.empty());
            EXPECT_FALSE(tree.exists("BRIVAL.DAT.saved"));
            EXPECT_EQ(logCount("is damaged"), 0);
            continue;
        }
        EXPECT_EQ(file(), c.bytes);
        // One line and one alert name the first bad line.
        const std::string line = c.badOffset == kWhole - 1
                                     ? std::string()
                                     : std::to_string(lineOf(c.bytes, c.badOffset));
        EXPECT_EQ(logCount("is damaged at line " + line), 1) << logText();
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_NE(gAlerts[0].find("(linha " + line), std::string::npos) << gAlerts[0];
        // The side file is whole and holds the players found.
        const std::string side = tree.read("BRIVAL.DAT.saved");
        const DataFileScan saved = scanDataFile(side);
        EXPECT_TRUE(saved.whole) << saved.problem;
        EXPECT_EQ(saved.players.size(), c.players.size());

        // The next run, with the data file as it was, goes on from the side file.
        gAlerts.clear();
        start();
        activateDataFile();
        EXPECT_EQ(playerNames(), c.players);
        if (!c.players.empty()) {
            activateNamedPlayer(c.players[0].c_str());
            EXPECT_EQ(value(*worldCurrentPlayer(), "playerScore"), "77");
        }
        stopWorldMemory();
        EXPECT_EQ(file(), c.bytes);
        EXPECT_EQ(tree.read("BRIVAL.DAT.saved"), side);
        EXPECT_EQ(gAlerts.size(), 1u); // the data file is still damaged
    }
}

// What the damaged files above keep of their players' values.
TEST_F(DataFileTest, DamagedFilesKeepTheValuesOfTheirWholePlayers) {
    makePlayers({"Ana", "Bia"});
    const std::string good = file();
    // A long line is cut, not split: the pairs after it stay in step.
    std::string longLine = good;
    longLine.insert(longLine.find("playerScore\n") + 12, std::string(1500, 'z'));
    tree.write("BRIVAL.DAT", longLine);
    start();
    activateDataFile();
    activateNamedPlayer("Ana");
    EXPECT_EQ(value(*worldCurrentPlayer(), "seenCairoMap"), "1");
    activateNamedPlayer("Bia");
    EXPECT_EQ(value(*worldCurrentPlayer(), "playerLevel"), "2");
    stopWorldMemory();
    // A player found after a changed marker has its own block.
    std::string marker = good;
    marker[good.find("PLAYER_END\n") + 3] = 'x';
    tree.remove("BRIVAL.DAT.saved");
    tree.write("BRIVAL.DAT", marker);
    start();
    activateDataFile();
    ASSERT_EQ(playerNames(), (std::vector<std::string>{"Bia"}));
    activateNamedPlayer("Bia");
    EXPECT_EQ(worldCurrentPlayer()->workStation(2)->currentLevel, 3);
    EXPECT_EQ(worldCurrentPlayer()->backpack[0], 2);
    EXPECT_EQ(value(*worldCurrentPlayer(), "playerLevel"), "2");
    stopWorldMemory();
}

// A file with two players of one name is kept as it is; the first of them goes on. The
// writer writes no such file, nor a player without a name.
TEST_F(DataFileTest, TwoPlayersOfOneNameAndNamelessPlayers) {
    makePlayers({"Ana", "Bia"});
    std::string text = file();
    std::size_t at = text.find("Bia");
    text.replace(at, 3, "Ana");
    tree.write("BRIVAL.DAT", text);
    start();
    activateDataFile();
    EXPECT_EQ(playerNames(), (std::vector<std::string>{"Ana"}));
    EXPECT_EQ(value(*QZListLocator<Player>(worldPlayers()).current(), "playerLevel"), "1");
    stopWorldMemory();
    EXPECT_EQ(file(), text);
    tree.remove("BRIVAL.DAT");
    tree.remove("BRIVAL.DAT.saved");

    start();
    activateDataFile();
    activateNamedPlayer("Ana");
    activateNamedPlayer("Bia");
    worldCurrentPlayer()->setProperty("playerName", "Ana"); // a script renames her
    activateNamedPlayer("");
    activateNamedPlayer("Caio\n");
    activateNamedPlayer("Caio ");
    clearLog();
    ASSERT_TRUE(writeDataFile());
    EXPECT_EQ(logCount("Warning: World Memory - player #1 is a second player named Ana; it is "
                       "not written"),
              1);
    EXPECT_EQ(logCount("Warning: World Memory - player #2 has no name; it is not written"), 1);
    EXPECT_EQ(logCount("player #4 is a second player named Caio "), 1);
    stopWorldMemory();
    const DataFileScan written = scanDataFile(file());
    EXPECT_TRUE(written.whole) << written.problem;
    ASSERT_EQ(written.players.size(), 2u);
    EXPECT_EQ(written.players[0].name, "Ana");
    EXPECT_EQ(written.players[1].name, "Caio ");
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
        win::HostWriteCall write;
        win::HostSyncCall sync;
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
        win::setHostFileCallsForTesting(c.write, c.sync);
        clearLog();
        gAlerts.clear();
        EXPECT_FALSE(writeDataFile());
        EXPECT_EQ(file(), old);
        EXPECT_FALSE(tree.exists("BRIVAL.DAT.tmp"));
        EXPECT_EQ(logCount("ERROR: World Memory - could not write "), 1);
        // The first failure of a run is shown, naming the folder and the log; the next ones
        // are logged.
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_NE(gAlerts[0].find("na pasta " + tree.host("") + ". "), std::string::npos)
            << gAlerts[0];
        EXPECT_NE(gAlerts[0].find("Detalhes em " + tree.host("brivalog.txt") + "."),
                  std::string::npos)
            << gAlerts[0];
        gWrites = 0;
        EXPECT_FALSE(writeDataFile());
        EXPECT_EQ(logCount("ERROR: World Memory - could not write "), 2);
        EXPECT_EQ(gAlerts.size(), 1u);
        win::setHostFileCallsForTesting(nullptr, nullptr);
        setDataFilePath("");
        stopWorldMemory();
    }
    // Short writes that go on to the end make a whole file.
    start();
    activateDataFile();
    gWrites = 0;
    win::setHostFileCallsForTesting(slowWrite, nullptr);
    EXPECT_TRUE(writeDataFile());
    EXPECT_GT(gWrites, 50);
    EXPECT_EQ(file(), old);
    win::setHostFileCallsForTesting(nullptr, nullptr);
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
    EXPECT_EQ(logCount("ERROR: World Memory - data file " + tree.win("BRIVAL.DAT") +
                       " cannot be read (Is a directory); it is left as it is"),
              1);
    EXPECT_EQ(logCount("cannot be read; writing " + tree.win("BRIVAL.DAT.saved") + " instead"), 2);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_NE(gAlerts[0].find(tree.host("BRIVAL.DAT") + " n\xe3o pode ser lido"), std::string::npos)
        << gAlerts[0];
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
    gAlerts.clear();
    start();
    activateDataFile();
    EXPECT_EQ(playerNames(), (std::vector<std::string>{"Ana"}));
    stopWorldMemory();
    EXPECT_EQ(tree.read("BRIVAL.DAT.saved"), side);
    EXPECT_EQ(logCount("Warning: World Memory - " + tree.win("BRIVAL.DAT.saved") +
                       " holds the saves of a run that could not use"),
              2); // at the start and at the activation
    EXPECT_TRUE(gAlerts.empty());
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
