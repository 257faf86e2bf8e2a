/*
 * Builds the expected bytes of a player block from literal offsets, and gives the tests short
 * calls for script arguments, properties and the log. blockByOffsets starts from a zeroed block
 * and hands each record to a writer of its kind, which adds the record's start to its own offsets
 * and ends in put. getProp and setProp load the arguments through setArgs before they touch the
 * player, since the list is shared state and not part of the call.
 */
#include "worldtest.h"

#include "gamelog.h"
#include "qzscrptb.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Stores the lowest byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01,
// and -2 becomes FE FF FF FF. The block must already reach offset + 3, because indexing does not
// grow it.
void put(std::string& block, std::size_t offset, std::int32_t value) {
    std::uint32_t v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        block[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putMany(std::string& block, std::size_t offset, const std::int32_t* values, int n) {
    for (int i = 0; i < n; ++i)
        put(block, offset + 4 * i, values[i]);
}

void putActivity(std::string& block, std::size_t at, const ActivityLevelRecord& r) {
    put(block, at + 0, r.autoLevelingEnabled);
    putMany(block, at + 4, r.currentDataset, 4);
    put(block, at + 20, r.currentLevel);
    put(block, at + 24, r.visitedCount);
    putMany(block, at + 28, r.levelColor, 4);
}

void putHub(std::string& block, std::size_t at, const HubRecord& r) {
    put(block, at + 0, r.hubRoundsCompleted);
    putMany(block, at + 4, r.items, 12);
    put(block, at + 52, r.visitedCount);
}

void putStation(std::string& block, std::size_t at, const WorkStationRecord& r) {
    put(block, at + 0, r.autoLevelingEnabled);
    putMany(block, at + 4, r.history, 20);
    put(block, at + 84, r.correctCount);
    putMany(block, at + 88, r.currentDataset, 4);
    put(block, at + 104, r.guessCount);
    put(block, at + 108, r.currentLevel);
    putMany(block, at + 112, r.levelEntryCount, 4);
    put(block, at + 128, r.historyCount);
    putMany(block, at + 132, r.levelCorrectCount, 4);
    putMany(block, at + 148, r.levelGuessCount, 4);
    put(block, at + 164, r.visitedCount);
    putMany(block, at + 168, r.levelColor, 4);
    putMany(block, at + 184, r.itemQueue, 6);
    putMany(block, at + 208, r.items, 6);
}

} // namespace

void setArgs(const std::vector<std::string>& args) {
    QZScriptableObject::clearArgs();
    for (const std::string& a : args)
        QZScriptableObject::pushArg(a);
    QZScriptableObject::rewindArgs();
}

std::string getProp(Player& player, const char* name, const Args& args) {
    setArgs(args);
    // A property that writes nothing comes back as "untouched", which a test can tell from an
    // empty value.
    char buffer[kPropertyValueSize] = "untouched";
    player.getProperty(name, buffer);
    return buffer;
}

void setProp(Player& player, const char* name, const char* value, const Args& args) {
    setArgs(args);
    player.setProperty(name, value);
}

std::string logText() {
    std::ifstream in("brivalog.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void clearLog() {
    appendToLog("", 1);
}

int logCount(const std::string& text) {
    std::string log = logText();
    int n = 0;
    // Moving on by one character counts overlapping matches too: "aa" is found twice in "aaa".
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++n;
    return n;
}

std::string blockByOffsets(const Player& p) {
    // The size follows from the last station: it starts at 660 + 232 * 9 = 2748, and its last
    // array starts 208 bytes in and holds six 4-byte values, so it ends at 2980.
    std::string block(2980, '\0');
    for (int k = 0; k < 5; ++k)
        putMany(block, 0 + 48 * k, p.missingItemSlots[k], 12);
    putMany(block, 240, p.backpack, 12);
    for (int k = 0; k < 5; ++k)
        putMany(block, 288 + 16 * k, p.patternItems[k], 4);
    put(block, 368, p.currentLocation);
    putActivity(block, 372, p.baRecords[0]);
    putActivity(block, 416, p.baRecords[1]);
    putHub(block, 460, p.hubRecords[0]);
    putHub(block, 516, p.hubRecords[1]);
    putActivity(block, 572, p.maRecords[0]);
    putActivity(block, 616, p.maRecords[1]);
    for (int w = 0; w < 10; ++w)
        putStation(block, 660 + 232 * w, p.workStations[w]);
    return block;
}
