// A player of World Memory: name and flags, level and answer statistics of every activity,
// the objects lying at the places, the backpack and the door patterns of the second hub.
#pragma once

#include "qzlist.h"
#include "worldprop.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline constexpr std::int32_t kWorkStationCount = 10; // ids 1 to 10
inline constexpr std::int32_t kHistorySize = 20;
inline constexpr std::int32_t kLevelCount = 4;
inline constexpr std::int32_t kDoorRounds = 5;
inline constexpr std::int32_t kHubPlaces = 12;
inline constexpr std::int32_t kStationPlaces = 6;
inline constexpr std::int32_t kBackpackSlots = 12;
inline constexpr std::int32_t kPatternSize = 4;
inline constexpr std::int32_t kLastItem = 28;

// Location ids that carry a record.
inline constexpr std::int32_t kLocationCBA1 = 12;
inline constexpr std::int32_t kLocationCBA2 = 13;
inline constexpr std::int32_t kLocationCHUB = 15;
inline constexpr std::int32_t kLocationOHUB = 16;
inline constexpr std::int32_t kLocationCMA = 18;
inline constexpr std::int32_t kLocationOMA = 19;

struct ActivityLevelRecord {
    std::int32_t autoLevelingEnabled;
    std::int32_t currentDataset[kLevelCount];
    std::int32_t currentLevel;
    std::int32_t visitedCount;
    std::int32_t levelColor[kLevelCount];
};

struct HubRecord {
    std::int32_t hubRoundsCompleted;
    std::int32_t items[kHubPlaces];
    std::int32_t visitedCount;
};

struct WorkStationRecord {
    std::int32_t autoLevelingEnabled;
    std::int32_t history[kHistorySize];
    std::int32_t correctCount;
    std::int32_t currentDataset[kLevelCount];
    std::int32_t guessCount;
    std::int32_t currentLevel;
    std::int32_t levelEntryCount[kLevelCount];
    std::int32_t historyCount;
    std::int32_t levelCorrectCount[kLevelCount];
    std::int32_t levelGuessCount[kLevelCount];
    std::int32_t visitedCount;
    std::int32_t levelColor[kLevelCount];
    std::int32_t itemQueue[kStationPlaces];
    std::int32_t items[kStationPlaces];
};

// Levelling thresholds of one work station.
struct AutoLevelThresholds {
    std::int32_t a; // points needed to advance
    std::int32_t b; // correct answers that end the look-back and can advance
    std::int32_t x; // fewer correct answers than this within y tries send the player back
    std::int32_t y; // most answers looked at
};
// One row per work station id 1 to 10; reset to 5, 6, 4, 10 at every start of World Memory.
extern AutoLevelThresholds gAutoLevelThresholds[kWorkStationCount];
void resetAutoLevelThresholds();

// Places and pattern lengths of the door rounds of "OHUB".
std::int32_t doorPlaces(std::int32_t round);
std::int32_t doorPatternLength(std::int32_t round);

class QZScriptableObject;

class Player {
public:
    Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    virtual ~Player();

    // Stored properties first, then computed ones; not found gives the empty text.
    void getProperty(const char* name, char* buffer);
    // Same search; an unknown name is logged.
    void setProperty(const char* name, const char* text);
    // The name the player signed in with.
    const char* name() const;

    // Shows every computed and stored property and the ten methods on a script object;
    // detach takes them off again.
    void attach(QZScriptableObject& object);
    void detach(QZScriptableObject& object);

    // New-player values; starts a new game.
    void initialize();
    void newGame();

    // The script methods, with their arguments given.
    void addObject(std::int32_t item, std::int32_t location);
    void backpackAddObject(std::int32_t item);
    void backpackRemoveObject(std::int32_t slot);
    void correctGuess(std::int32_t location) { recordGuess(location, true); }
    void incorrectGuess(std::int32_t location) { recordGuess(location, false); }
    void autoLevel(std::int32_t location);
    void distributeItems();
    void removeNextObjectFromQueue(std::int32_t location);
    void removeObjectFromLocation(std::int32_t item, std::int32_t location);

    // The record of a place, or null for other places.
    WorkStationRecord* workStation(std::int32_t location);
    ActivityLevelRecord* activity(std::int32_t location);
    HubRecord* hub(std::int32_t location);

    QZList<Property>& storedProperties() { return stored; }
    QZList<Property>& computedProperties() { return computed; }

    // Script method links: read their arguments from the script call's argument list.
    void scriptAddObject();
    void scriptAutoLevel();
    void scriptBackpackAddObject();
    void scriptBackpackRemoveObject();
    void scriptCorrectGuess();
    void scriptDistributeItems();
    void scriptIncorrectGuess();
    void scriptNewGame();
    void scriptRemoveNextObjectFromQueue();
    void scriptRemoveObjectFromLocation();

    // Computed property links (buffer of kPropertyValueSize, or the written text).
    void getBackpackItemPresent(void* buffer);
    void getCurrentLocation(void* buffer);
    void setCurrentLocation(void* text);
    void getMissingItemSlot(void* buffer);
    void getPatternItem(void* buffer);
    void getPatternItemCount(void* buffer);
    void getAutoLevelingEnabled(void* buffer);
    void setAutoLevelingEnabled(void* text);
    void getCurrentDataset(void* buffer);
    void setCurrentDataset(void* text);
    void getCurrentLevel(void* buffer);
    void setCurrentLevel(void* text);
    void getItemPresent(void* buffer);
    void getItemsPresentCount(void* buffer);
    void getLevelColor(void* buffer);
    void getVisitedCount(void* buffer);
    void setVisitedCount(void* text);
    void getHubRoundsCompleted(void* buffer);
    void setHubRoundsCompleted(void* text);
    void getLevelEntryCount(void* buffer);
    void setLevelEntryCount(void* text);
    void getNextItemInQueue(void* buffer);
    void getTotalCorrectGuessCount(void* buffer);
    void setTotalCorrectGuessCount(void* text);
    void getTotalGuessCount(void* buffer);
    void setTotalGuessCount(void* text);

    // The records, in the order of the fields.
    ActivityLevelRecord baRecords[2];
    HubRecord hubRecords[2];
    std::int32_t missingItemSlots[kDoorRounds][kHubPlaces];
    ActivityLevelRecord maRecords[2];
    WorkStationRecord workStations[kWorkStationCount];
    std::int32_t backpack[kBackpackSlots];
    std::int32_t patternItems[kDoorRounds][kPatternSize];
    std::int32_t currentLocation;

    // Name and value pairs of the data file that matched no property of this player; written
    // back as they came, so a value is not lost when its template is declared late.
    std::vector<std::pair<std::string, std::string>> keptPairs;

private:
    void recordGuess(std::int32_t location, bool correct);
    // The current door round of "OHUB", or -1 when the stored round is out of range.
    std::int32_t doorRound() const;
    void drawDoorPatterns();
    void chooseEmptyPlaces(std::int32_t round);
    void logDoorPatterns();

    QZList<Property> computed;
    QZList<Property> stored;
};
