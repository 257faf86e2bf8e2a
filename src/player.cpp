/*
 * Keeps a player's progress and offers it to scripts as properties and methods, which attach
 * registers on a scriptable object. A script call names its location, level or item in its
 * arguments, and workStation, activity or hub finds the record meant. Guesses feed a history per
 * station, which autoLevel turns into level changes, and running counts, by which distributeItems
 * ranks the stations when it deals out a hub's objects. initialize sets the starting levels and
 * calls newGame, which draws the door patterns and empty places before the item queues are filled
 * from them.
 */
#include "player.h"

#include "gamelog.h"
#include "gamerand.h"
#include "places.h"
#include "qzscrptb.h"
#include "qzsobexc.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <span>

// One row per work station, indexed by location id minus 1. autoLevel compares a station's recent
// guesses with its row, so the rows must be filled before guesses are judged.
AutoLevelThresholds gAutoLevelThresholds[kWorkStationCount];

namespace {

// The next argument of the script call; valid until the next one is read.
const char* nextArgument() {
    // A null from the script engine becomes the empty text, so callers can test the first
    // character without a null check.
    const char* text = QZScriptableObject::nextArg();
    return text ? text : "";
}

// Both tables are indexed by the door round, counted from 0. The lengths must agree with the gems
// drawn in drawDoorPatterns: the fourth round has three gems, so its length here is 3.
constexpr std::int32_t kDoorPlaces[kDoorRounds] = {39, 39, 39, 39, 44};
constexpr std::int32_t kDoorPatternLength[kDoorRounds] = {4, 4, 4, 3, 4};

// Twelve objects per hub, shared among four stations from the weakest to the strongest.
constexpr std::int32_t kDistributions[5][4] = {
    {3, 3, 3, 3}, {4, 3, 3, 2}, {4, 4, 2, 2}, {5, 3, 2, 2}, {6, 2, 2, 2}};

// Levels count from 1 but the per-level arrays from 0, so this check has to come before an index
// of level - 1.
bool validLevel(std::int32_t level) {
    return level >= 1 && level <= kLevelCount;
}
// Item 0 is refused because 0 marks an empty place in the hubs, the stations, the queues and the
// backpack.
bool validItem(std::int32_t item) {
    return item >= 1 && item <= kLastItem;
}

// Both arguments count from 0 to 3, which gives items 13 to 28. For example, gem(2, 1) is 13 + 8 +
// 1 = 22, the entry "Red Gem 2" of the item table.
std::int32_t gem(std::int32_t colour, std::int32_t number) {
    return 13 + 4 * colour + number;
}

// The buffer must have room for kPropertyValueSize characters, since its real size is not known
// here.
void putInt(void* buffer, std::int32_t value) {
    std::snprintf(static_cast<char*>(buffer), kPropertyValueSize, "%d", value);
}
void putText(void* buffer, const char* text) {
    copyValue(static_cast<char*>(buffer), text);
}
std::int32_t readIntClamped(void* text) {
    return parseScriptNumberWrapped(static_cast<const char*>(text));
}
std::int32_t intArg() {
    return parseScriptNumberWrapped(nextArgument());
}

// Posts one log line as a plain message.
void post(const Player* player, const char* format, ...) __attribute__((format(printf, 2, 3)));
void post(const Player* player, const char* format, ...) {
    // A longer line is cut to 511 characters and the closing null by vsnprintf.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    QZSobExceptionPostMessage(text, const_cast<Player*>(player));
}

// The fields that work stations and levelled activities share.
struct LevelFields {
    std::int32_t* autoLevelingEnabled = nullptr;
    std::int32_t* currentDataset = nullptr;
    std::int32_t* currentLevel = nullptr;
    std::int32_t* visitedCount = nullptr;
    std::int32_t* levelColor = nullptr;
    // levelFields sets all the pointers together or none of them, so testing one is enough before
    // using any.
    explicit operator bool() const { return currentLevel != nullptr; }
};

// The count decides how many entries are read, so it has to be cleared together with the entries.
void clearHistory(WorkStationRecord& ws) {
    std::fill(std::begin(ws.history), std::end(ws.history), 0);
    ws.historyCount = 0;
}

// Ties a property name to the Player methods that compute it. A null setter means that the
// constructor hands the property no setter.
struct ComputedEntry {
    const char* name;
    void (Player::*getter)(void*);
    void (Player::*setter)(void*);
};

const ComputedEntry kComputed[] = {
    {"backpackItemPresent", &Player::getBackpackItemPresent, nullptr},
    {"currentLocation", &Player::getCurrentLocation, &Player::setCurrentLocation},
    {"missingItemSlot", &Player::getMissingItemSlot, nullptr},
    {"patternItem", &Player::getPatternItem, nullptr},
    {"patternItemCount", &Player::getPatternItemCount, nullptr},
    {"isAutoLevelingEnabled", &Player::getAutoLevelingEnabled, &Player::setAutoLevelingEnabled},
    {"currentDataset", &Player::getCurrentDataset, &Player::setCurrentDataset},
    {"currentLevel", &Player::getCurrentLevel, &Player::setCurrentLevel},
    {"itemPresent", &Player::getItemPresent, nullptr},
    {"itemsPresentCount", &Player::getItemsPresentCount, nullptr},
    {"levelColor", &Player::getLevelColor, nullptr},
    {"visitedCount", &Player::getVisitedCount, &Player::setVisitedCount},
    {"hubRoundsCompleted", &Player::getHubRoundsCompleted, &Player::setHubRoundsCompleted},
    {"wsCurrentLevelEntryCount", &Player::getLevelEntryCount, &Player::setLevelEntryCount},
    {"wsNextItemInQueue", &Player::getNextItemInQueue, nullptr},
    {"wsTotalCorrectGuessCount", &Player::getTotalCorrectGuessCount,
     &Player::setTotalCorrectGuessCount},
    {"wsTotalGuessCount", &Player::getTotalGuessCount, &Player::setTotalGuessCount},
};

// The text flag picks a string or an integer property. The persistent flag is passed on to the
// property as 1 or 0.
struct StoredEntry {
    const char* name;
    bool text;
    bool persistent;
};

const StoredEntry kStored[] = {
    {"playerName", true, true},
    {"playerLevel", false, true},
    {"playerScore", false, true},
    {"inGame", false, false},
    {"CMASolved", false, true},
    {"OMASolved", false, true},
    {"PWS1Solved", false, true},
    {"PWS2Solved", false, true},
    {"seenCairoMap", false, true},
    {"seenOasisMap", false, true},
    {"seenChooseActivity", false, true},
    {"seenProgressLevels", false, true},
    {"seenQuibbitInGame", false, true},
    {"seenQuibbitInPractice", false, true},
    {"isBackgroundMusicOff", false, true},
};

} // namespace

// Gives every station the same row, overwriting whatever thresholds were set before.
void resetAutoLevelThresholds() {
    for (AutoLevelThresholds& row : gAutoLevelThresholds)
        row = {5, 6, 4, 10};
}

// Rounds outside the table, including the -1 that doorRound gives once all doors are done, have no
// places.
std::int32_t doorPlaces(std::int32_t round) {
    return round >= 0 && round < kDoorRounds ? kDoorPlaces[round] : 0;
}

// Gives 0 for a round outside the table, so a caller must not divide by the result without
// checking the round first.
std::int32_t doorPatternLength(std::int32_t round) {
    return round >= 0 && round < kDoorRounds ? kDoorPatternLength[round] : 0;
}

// Only clears the records and builds the two property lists. Levels, door patterns and queues get
// their starting values in initialize.
Player::Player()
    : baRecords{}, hubRecords{}, missingItemSlots{}, maRecords{}, workStations{}, backpack{},
      patternItems{}, currentLocation(0) {
    for (const StoredEntry& e : kStored) {
        std::int32_t persistent = e.persistent ? 1 : 0;
        if (e.text)
            stored.add(new StringProperty(e.name, persistent, kPropertyReadWrite));
        else
            stored.add(new IntProperty(e.name, persistent, kPropertyReadWrite));
    }
    for (const ComputedEntry& e : kComputed) {
        QZLinkToObj<Player> getter(this, e.getter);
        // The link is built even from a null method pointer, but its address is passed on only
        // when the entry has a setter.
        QZLinkToObj<Player> setter(this, e.setter);
        computed.add(new Property(e.name, e.setter ? &setter : nullptr, &getter, 1));
    }
}

Player::~Player() {
    computed.flush(true);
    stored.flush(true);
}

namespace {

struct MethodEntry {
    const char* name;
    void (Player::*method)();
};

const MethodEntry kMethods[] = {
    {"addObject", &Player::scriptAddObject},
    {"autoLevel", &Player::scriptAutoLevel},
    {"backpackAddObject", &Player::scriptBackpackAddObject},
    {"backpackRemoveObject", &Player::scriptBackpackRemoveObject},
    {"correctGuess", &Player::scriptCorrectGuess},
    {"distributeItems", &Player::scriptDistributeItems},
    {"incorrectGuess", &Player::scriptIncorrectGuess},
    {"newGame", &Player::scriptNewGame},
    {"removeNextObjectFromQueue", &Player::scriptRemoveNextObjectFromQueue},
    {"removeObjectFromLocation", &Player::scriptRemoveObjectFromLocation},
};

} // namespace

// The computed properties and the methods are linked to this player, so the object must not call
// them after the player is destroyed. detach takes the same names off again.
void Player::attach(QZScriptableObject& object) {
    for (QZListLocator<Property> at(computed); Property* p = at.current(); at.next())
        p->addTo(object);
    for (QZListLocator<Property> at(stored); Property* p = at.current(); at.next())
        p->addTo(object);
    for (const MethodEntry& m : kMethods) {
        QZLinkToObj<Player> link(this, m.method);
        object.addMethod(m.name, &link);
    }
}

void Player::detach(QZScriptableObject& object) {
    for (QZListLocator<Property> at(computed); Property* p = at.current(); at.next())
        object.removeProperty(p->getName());
    for (QZListLocator<Property> at(stored); Property* p = at.current(); at.next())
        object.removeProperty(p->getName());
    // Methods are taken off by name through the same call as properties.
    for (const MethodEntry& m : kMethods)
        object.removeProperty(m.name);
}

// The result points into the property's own string, so it should be used or copied before
// playerName is set again or the player is destroyed.
const char* Player::name() const {
    for (QZListLocator<Property> at(const_cast<QZList<Property>&>(stored));
         Property* p = at.current(); at.next())
        if (std::strcmp(p->getName(), "playerName") == 0)
            if (auto* s = dynamic_cast<StringProperty*>(p))
                return s->value.c_str();
    return "";
}

// Stored properties are searched before computed ones, so a name used in both tables would find
// the stored one. Computed getters still read their location, level or slot from the current
// script arguments, because none are passed here.
void Player::getProperty(const char* name, char* buffer) {
    Property* p = findProperty(stored, name);
    if (!p)
        p = findProperty(computed, name);
    if (p)
        p->getValue(buffer);
    else
        buffer[0] = '\0';
}

// Searches in the same order as getProperty. An unknown name changes nothing and is only logged.
void Player::setProperty(const char* name, const char* text) {
    Property* p = findProperty(stored, name);
    if (!p)
        p = findProperty(computed, name);
    if (p)
        p->setValue(text);
    else
        logFormat(kLogMessage, "Player: unknown property %s", name ? name : "");
}

// Station ids start at 1 and the array at 0, so location 8 is workStations[7]. Other locations
// give null, and callers rely on that to tell the kinds of location apart.
WorkStationRecord* Player::workStation(std::int32_t location) {
    return location >= 1 && location <= kWorkStationCount ? &workStations[location - 1] : nullptr;
}

ActivityLevelRecord* Player::activity(std::int32_t location) {
    switch (location) {
    case kLocationCBA1:
        return &baRecords[0];
    case kLocationCBA2:
        return &baRecords[1];
    case kLocationCMA:
        return &maRecords[0];
    case kLocationOMA:
        return &maRecords[1];
    default:
        return nullptr;
    }
}

// hubRecords[1] belongs to OHUB, and doorRound reads the completed rounds from that same entry.
HubRecord* Player::hub(std::int32_t location) {
    if (location == kLocationCHUB)
        return &hubRecords[0];
    if (location == kLocationOHUB)
        return &hubRecords[1];
    return nullptr;
}

namespace {

LevelFields levelFields(Player& player, std::int32_t location) {
    // The pointers lead into the player's own record, so a write through them changes it directly.
    // A hub has no levels and leaves them all null.
    LevelFields f;
    if (WorkStationRecord* ws = player.workStation(location)) {
        f.autoLevelingEnabled = &ws->autoLevelingEnabled;
        f.currentDataset = ws->currentDataset;
        f.currentLevel = &ws->currentLevel;
        f.visitedCount = &ws->visitedCount;
        f.levelColor = ws->levelColor;
    } else if (ActivityLevelRecord* a = player.activity(location)) {
        f.autoLevelingEnabled = &a->autoLevelingEnabled;
        f.currentDataset = a->currentDataset;
        f.currentLevel = &a->currentLevel;
        f.visitedCount = &a->visitedCount;
        f.levelColor = a->levelColor;
    }
    return f;
}

// A location argument: missing or empty means the current location.
std::int32_t locationArg(const Player& player) {
    // A name that is given but unknown becomes location 0, for which no record is found. It does
    // not fall back to the current location.
    const char* text = nextArgument();
    return *text ? locationNameToId(text) : player.currentLocation;
}

// A level argument: missing or empty means the record's current level.
std::int32_t levelArg(const LevelFields& f) {
    // Takes the next argument in turn, so the location must already have been read. The fallback
    // also needs the record which that location selected.
    const char* text = nextArgument();
    if (*text)
        return parseScriptNumberWrapped(text);
    return f ? *f.currentLevel : 0;
}

} // namespace

// Records and levelling.

void Player::recordGuess(std::int32_t location, bool correct) {
    // Without a station or a valid level nothing at all is counted, so the totals and the history
    // stay in step.
    WorkStationRecord* ws = workStation(location);
    if (!ws || !validLevel(ws->currentLevel))
        return;
    std::int32_t level = ws->currentLevel - 1;
    if (correct) {
        // Each guess is counted twice. correctCount and guessCount cover the time since the last
        // distribution and are cleared there, while the per-level counts run on across
        // distributions and new games.
        ++ws->correctCount;
        ++ws->levelCorrectCount[level];
    }
    ++ws->guessCount;
    ++ws->levelGuessCount[level];
    // Keeps the index inside the array even if the stored count is out of range.
    std::int32_t count = std::clamp(ws->historyCount, 0, kHistorySize);
    if (count < kHistorySize) {
        ws->history[count] = correct ? 1 : 0;
        ws->historyCount = count + 1;
    } else {
        // The history runs from oldest to newest. When it is full, the oldest entry drops out, the
        // others move down by one and the new guess goes last.
        std::copy(ws->history + 1, ws->history + kHistorySize, ws->history);
        ws->history[kHistorySize - 1] = correct ? 1 : 0;
        ws->historyCount = kHistorySize;
    }
}

void Player::autoLevel(std::int32_t location) {
    // Activities keep no guess history, so a call counts as success at once. The level's colour
    // becomes 1 even when automatic levelling is off or the level is already the highest, and only
    // the step up depends on those two.
    if (ActivityLevelRecord* a = activity(location)) {
        if (!validLevel(a->currentLevel))
            return;
        a->levelColor[a->currentLevel - 1] = 1;
        if (a->autoLevelingEnabled && a->currentLevel < kLevelCount)
            ++a->currentLevel;
        return;
    }
    WorkStationRecord* ws = workStation(location);
    if (!ws || !validLevel(ws->currentLevel))
        return;
    const AutoLevelThresholds& t = gAutoLevelThresholds[location - 1];
    // Filled by walking back from the newest guess until b correct ones are found, y guesses are
    // seen or the history ends. For y guesses ever to be reached, y must not exceed kHistorySize.
    std::int32_t correct = 0, points = 0, tries = 0;
    for (std::int32_t i = std::clamp(ws->historyCount, 0, kHistorySize) - 1;
         i >= 0 && correct < t.b && tries < t.y; --i) {
        // A correct guess earns a point only if the one before it was also correct or if it is the
        // oldest. With b = 5, y = 10 and the history 1, 1, 0, 1, 1, 1, the walk finds five correct
        // guesses but four points, as the one right after the 0 earns none. An a of 4 would
        // advance the player, an a of 5 would not.
        if (ws->history[i] == 1) {
            ++correct;
            if (i == 0 || ws->history[i - 1] == 1)
                ++points;
        }
        ++tries;
    }
    // Kept because currentLevel may change below, while the colour belongs to the level at which
    // the guesses were made.
    std::int32_t level = ws->currentLevel;
    const char* name = locationName(location);
    if (correct == t.b && points >= t.a) {
        ws->levelColor[level - 1] = 1;
        if (ws->autoLevelingEnabled && level < kLevelCount)
            ws->currentLevel = level + 1;
        // Guesses that led to a decision must not count again towards the next one. This holds too
        // when the level stays put because levelling is off or the top is reached.
        clearHistory(*ws);
        post(this, "%s", "");
        post(this, "Auto-leveling has determined player can advance a level in %s.  New level: %d",
             name, ws->currentLevel);
        post(this, "\tpoint count: %d, A: %d\tcorrect count: %d, B: %d", points, t.a, correct, t.b);
        post(this, "%s", "");
    } else if (tries == t.y && correct < t.x) {
        // Stepping back needs a full y guesses, so a short history cannot cause it. With y = 10
        // and x = 4, three correct guesses among the last ten lead here, but three among nine do
        // not. If neither case applies, the history is kept and more guesses are awaited.
        ws->levelColor[level - 1] = 2;
        if (ws->autoLevelingEnabled && level > 1)
            ws->currentLevel = level - 1;
        clearHistory(*ws);
        post(this, "%s", "");
        post(this,
             "Auto-leveling has determined player needs to go back a level in %s.  New level is "
             "%d.",
             name, ws->currentLevel);
        post(this, "\tcorrect count: %d, X: %d\ttry count: %d, Y: %d", correct, t.x, tries, t.y);
        post(this, "%s", "");
    }
}

// The number of rounds completed at OHUB is also the index of the round now open. After 2
// completed rounds the result is 2, the third door; after all five it is -1.
std::int32_t Player::doorRound() const {
    std::int32_t k = hubRecords[1].hubRoundsCompleted;
    return k >= 0 && k < kDoorRounds ? k : -1;
}

// Works on the hub that is the current location, so a caller sets that first. CHUB serves stations
// 1 to 4 and OHUB stations 5 to 8.
void Player::distributeItems() {
    std::int32_t h = currentLocation;
    if (h != kLocationCHUB && h != kLocationOHUB)
        return;
    post(this, "Distributing items for %s", locationName(h));
    std::int32_t objects[kHubPlaces];
    std::int32_t firstStation;
    if (h == kLocationCHUB) {
        firstStation = 1;
        // Each object is drawn on its own, so the same one of items 1 to 12 can turn up several
        // times.
        for (std::int32_t& object : objects)
            object = gameRand() % 12 + 1;
    } else {
        firstStation = 5;
        std::int32_t k = doorRound();
        std::int32_t m = doorPatternLength(k);
        for (std::int32_t j = 0; j < kHubPlaces; ++j) {
            // With no open round, m is 0, but the slot is then 0 too and the remainder below is
            // not evaluated. Otherwise the pattern repeats along the door: with a length of 4,
            // place 7 needs pattern entry (7 - 1) % 4 = 2, the third gem.
            std::int32_t slot = k >= 0 ? missingItemSlots[k][j] : 0;
            // A place outside the door gives no object.
            objects[j] = slot >= 1 && slot <= doorPlaces(k) ? patternItems[k][(slot - 1) % m] : 0;
        }
    }
    struct Rank {
        std::int32_t station;
        double ratio;
    };
    Rank ranks[4];
    for (std::int32_t s = 0; s < 4; ++s) {
        std::int32_t id = firstStation + s;
        const WorkStationRecord& ws = workStations[id - 1];
        // A station without guesses counts as fully correct, which ranks it among the strongest
        // and avoids a division by zero.
        double ratio = ws.guessCount < 1 ? 1.0 : double(ws.correctCount) / double(ws.guessCount);
        ranks[s] = {id, ratio};
        post(this, "\t%s: Total guesses: %d Correct guesses: %d (%d%%)", locationName(id),
             ws.guessCount, ws.correctCount, static_cast<std::int32_t>(ratio * 100.0));
    }
    // The weakest station comes first, matching the columns of kDistributions. The stable sort
    // leaves stations with equal ratios in the order of their ids.
    std::stable_sort(std::begin(ranks), std::end(ranks),
                     [](const Rank& l, const Rank& r) { return l.ratio < r.ratio; });
    // The distance between the weakest and the strongest station decides how uneven the deal is.
    // Below 0.251 each station gets three objects.
    double spread = ranks[3].ratio - ranks[0].ratio;
    std::int32_t distribution;
    if (spread < 0.251) {
        post(this, "\tSelected category 1");
        distribution = 0;
    } else if (spread < 0.5) {
        post(this, "\tSelected category 2");
        // The two middle stations decide here. Ratios of 0.2, 0.5, 0.55 and 0.6 have a middle gap
        // of 0.05 and give shares of 4, 3, 3, 2; with 0.2, 0.25, 0.5 and 0.6 the gap is 0.25 and
        // the shares are 4, 4, 2, 2.
        distribution = ranks[2].ratio - ranks[1].ratio < 0.1 ? 1 : 2;
    } else {
        post(this, "\tSelected category 3");
        // Asks whether the weakest station stands alone. Ratios of 0.1, 0.3, 0.8 and 0.9 give it 5
        // objects, while 0.1, 0.7, 0.8 and 0.9 leave a gap of 0.6 below the second and give it 6.
        distribution = ranks[1].ratio - ranks[0].ratio < 0.5 ? 3 : 4;
    }
    post(this, "\tSelected distribution %c", static_cast<char>('A' + distribution));
    // Runs on across the stations, so each object is dealt exactly once. This needs every row of
    // kDistributions to add up to the number of hub places.
    std::int32_t next = 0;
    for (std::int32_t s = 0; s < 4; ++s) {
        WorkStationRecord& ws = workStations[ranks[s].station - 1];
        // The next distribution then ranks the stations only by guesses made after this one.
        ws.correctCount = 0;
        ws.guessCount = 0;
        // Objects still waiting from an earlier distribution are dropped, and places beyond the
        // new share read as 0, meaning empty.
        std::fill(std::begin(ws.itemQueue), std::end(ws.itemQueue), 0);
        std::int32_t share = kDistributions[distribution][s];
        for (std::int32_t q = 0; q < share; ++q)
            ws.itemQueue[q] = objects[next++];
        post(this, "\t%s gets %d items", locationName(ranks[s].station), share);
    }
}

// Fills one pattern per round. Array a holds the colours and b the gem numbers, both shuffled
// again for each round and passed to gem.
void Player::drawDoorPatterns() {
    std::int32_t a[4] = {0, 1, 2, 3};
    std::int32_t b[4] = {0, 1, 2, 3};
    // Shuffles until the first two colours do not add up to 3. That rules out Blue with Yellow (0
    // and 3) and Green with Red (1 and 2) as the pair used in a pattern.
    auto shuffleUnpaired = [&a] {
        do
            shuffle(a, 4);
        while (a[0] + a[1] == 3);
    };
    shuffle(a, 4);
    shuffle(b, 4);
    // The first round uses one colour with all four gem numbers.
    for (std::int32_t i = 0; i < 4; ++i)
        patternItems[0][i] = gem(a[0], b[i]);
    shuffle(a, 4);
    shuffle(b, 4);
    // The second round uses each colour once and each gem number once.
    for (std::int32_t i = 0; i < 4; ++i)
        patternItems[1][i] = gem(a[i], b[i]);
    shuffle(b, 4);
    shuffleUnpaired();
    // Both branches use the same four gems, two colours times two numbers, in a different order.
    // With colours 0 and 1 and numbers 2 and 3, the first gives 15, 19, 16, 20, so the colour
    // alternates; the second gives 15, 16, 19, 20, so the number does.
    if (randomBelow(2, -1) == 0) {
        std::int32_t round2[4] = {gem(a[0], b[0]), gem(a[1], b[0]), gem(a[0], b[1]),
                                  gem(a[1], b[1])};
        std::copy(round2, round2 + 4, patternItems[2]);
    } else {
        std::int32_t round2[4] = {gem(a[0], b[0]), gem(a[0], b[1]), gem(a[1], b[0]),
                                  gem(a[1], b[1])};
        std::copy(round2, round2 + 4, patternItems[2]);
    }
    shuffle(b, 4);
    shuffleUnpaired();
    // Three gems; the fourth entry stays "No Item".
    std::int32_t round3[4] = {gem(a[0], b[0]), gem(a[0], b[1]), gem(a[1], b[2]), 0};
    std::copy(round3, round3 + 4, patternItems[3]);
    // The last round uses three different gems, with the first one repeated in third position. The
    // plain shuffle is used, so any colours may meet here.
    shuffle(a, 4);
    shuffle(b, 4);
    std::int32_t round4[4] = {gem(a[0], b[0]), gem(a[1], b[1]), gem(a[0], b[0]), gem(a[2], b[2])};
    std::copy(round4, round4 + 4, patternItems[4]);
}

// Draws the places of one door that start out empty by shuffling all its places and taking the
// first twelve. The round is not checked here and must be a valid table index.
void Player::chooseEmptyPlaces(std::int32_t round) {
    std::int32_t n = kDoorPlaces[round];
    std::int32_t m = kDoorPatternLength[round];
    // Has to hold the largest entry of kDoorPlaces, which is 44.
    std::int32_t s[44];
    for (std::int32_t i = 0; i < n; ++i)
        s[i] = i + 1;
    // Shuffles again until the draw contains an odd place and its steps vary. Twelve even places
    // would, with a pattern of 4, call for nothing but its second and fourth gems.
    for (;;) {
        shuffle(s, n);
        bool odd = false;
        for (std::int32_t j = 0; j < kHubPlaces; ++j)
            odd = odd || (s[j] % 2) != 0;
        // The distance between neighbouring draws, reduced by the pattern length. The remainder
        // keeps its sign, so abs makes both directions equal: with a length of 4, going from 3 to
        // 9 or from 9 to 3 gives 2.
        auto step = [&](std::int32_t j) { return std::abs((s[j] - s[j - 1]) % m); };
        bool varied = false;
        // One step that differs from the first is enough.
        for (std::int32_t j = 2; j < kHubPlaces; ++j)
            varied = varied || step(j) != step(1);
        if (odd && varied)
            break;
    }
    // The places are kept in drawn order, not sorted, and distributeItems deals their gems in that
    // order.
    std::copy(s, s + kHubPlaces, missingItemSlots[round]);
}

void Player::logDoorPatterns() {
    post(this, "\n\nOHUB Pattern");
    for (std::int32_t k = 0; k < kDoorRounds; ++k) {
        const std::int32_t* p = patternItems[k];
        const std::int32_t* e = missingItemSlots[k];
        // The format spells out four gems and twelve places, so it must be changed along with
        // either array size. The unused fourth gem of the fourth round is shown as "No Item".
        post(this,
             "\tDoor %d\tPattern: %s, %s, %s, %s\n\t\t\tEmpty Slots: %d, %d, %d, %d, %d, %d, %d, "
             "%d, %d, %d, %d, %d",
             k + 1, backpackItemName(p[0]), backpackItemName(p[1]), backpackItemName(p[2]),
             backpackItemName(p[3]), e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9],
             e[10], e[11]);
    }
    post(this, "%s", "");
}

// Starts a new game but keeps what the player has learned: levels, level colours, datasets and
// per-level guess totals stay.
void Player::newGame() {
    for (ActivityLevelRecord* a : {&baRecords[0], &baRecords[1], &maRecords[0], &maRecords[1]})
        a->visitedCount = 0;
    for (HubRecord& h : hubRecords) {
        h.visitedCount = 0;
        h.hubRoundsCompleted = 0;
        std::fill(std::begin(h.items), std::end(h.items), 0);
    }
    // The running guess counts are not cleared in this loop. distributeItems still ranks the
    // stations by them below and clears them afterwards.
    for (WorkStationRecord& ws : workStations) {
        ws.visitedCount = 0;
        clearHistory(ws);
        std::fill(std::begin(ws.levelEntryCount), std::end(ws.levelEntryCount), 0);
        std::fill(std::begin(ws.itemQueue), std::end(ws.itemQueue), 0);
        std::fill(std::begin(ws.items), std::end(ws.items), 0);
    }
    std::fill(std::begin(backpack), std::end(backpack), 0);
    // Patterns and empty places must be ready before the items are dealt, because the OHUB objects
    // are worked out from both. The completed rounds are already 0 at this point, so the first
    // door is the one served.
    drawDoorPatterns();
    for (std::int32_t k = 0; k < kDoorRounds; ++k)
        chooseEmptyPlaces(k);
    logDoorPatterns();
    // distributeItems takes its hub from the current location, so each hub is made current in turn
    // before the game settles on CBA1.
    currentLocation = kLocationCHUB;
    distributeItems();
    currentLocation = kLocationOHUB;
    distributeItems();
    currentLocation = kLocationCBA1;
}

// Resets everything newGame would keep, then calls it. As the guess counts are cleared first, all
// stations rank equal and the first deal gives each of them three objects.
void Player::initialize() {
    for (ActivityLevelRecord* a : {&baRecords[0], &baRecords[1], &maRecords[0], &maRecords[1]}) {
        std::fill(std::begin(a->currentDataset), std::end(a->currentDataset), 0);
        std::fill(std::begin(a->levelColor), std::end(a->levelColor), 0);
        a->autoLevelingEnabled = 1;
        a->currentLevel = 1;
    }
    for (WorkStationRecord& ws : workStations) {
        ws.correctCount = 0;
        std::fill(std::begin(ws.currentDataset), std::end(ws.currentDataset), 0);
        std::fill(std::begin(ws.levelColor), std::end(ws.levelColor), 0);
        ws.autoLevelingEnabled = 1;
        ws.guessCount = 0;
        ws.currentLevel = 1;
        clearHistory(ws);
        std::fill(std::begin(ws.levelCorrectCount), std::end(ws.levelCorrectCount), 0);
        std::fill(std::begin(ws.levelGuessCount), std::end(ws.levelGuessCount), 0);
    }
    std::fill(std::begin(backpack), std::end(backpack), 0);
    newGame();
}

// Objects at places and in the backpack.

namespace {

// The object places of a hub or a work station; none for another location.
std::span<std::int32_t> objectPlaces(Player& player, std::int32_t location) {
    // The span refers to the record's own array, so changes made through it are kept. An empty
    // span makes a later search find nothing.
    if (HubRecord* h = player.hub(location))
        return {h->items, static_cast<std::size_t>(kHubPlaces)};
    if (WorkStationRecord* ws = player.workStation(location))
        return {ws->items, static_cast<std::size_t>(kStationPlaces)};
    return {};
}

// Puts to in the first place holding from, if any does.
void replaceFirst(std::span<std::int32_t> places, std::int32_t from, std::int32_t to) {
    // Only the first match changes, so of several equal items one is removed per call. Without a
    // match nothing happens, which means that an item added to a full location is dropped without
    // notice.
    if (auto at = std::find(places.begin(), places.end(), from); at != places.end())
        *at = to;
}

} // namespace

// Adding replaces the first 0, the mark of an empty place, with the item. Removing is the same
// replacement the other way round.
void Player::addObject(std::int32_t item, std::int32_t location) {
    if (validItem(item))
        replaceFirst(objectPlaces(*this, location), 0, item);
}

void Player::removeObjectFromLocation(std::int32_t item, std::int32_t location) {
    if (validItem(item))
        replaceFirst(objectPlaces(*this, location), item, 0);
}

void Player::backpackAddObject(std::int32_t item) {
    if (!validItem(item))
        return;
    // Takes the first free slot, including one left by an earlier removal. With a full backpack
    // the item is not added.
    std::int32_t* empty = std::find(std::begin(backpack), std::end(backpack), 0);
    if (empty != std::end(backpack))
        *empty = item;
}

// Slots count from 0 here, unlike the places of a location, which scripts count from 1. The other
// items stay in their slots.
void Player::backpackRemoveObject(std::int32_t slot) {
    if (slot >= 0 && slot < kBackpackSlots)
        backpack[slot] = 0;
}

// Moves the queue up by one and puts 0 at the end, so 5, 9, 0 becomes 9, 0, 0. An empty queue
// stays as it is.
void Player::removeNextObjectFromQueue(std::int32_t location) {
    if (WorkStationRecord* ws = workStation(location)) {
        std::copy(ws->itemQueue + 1, ws->itemQueue + kStationPlaces, ws->itemQueue);
        ws->itemQueue[kStationPlaces - 1] = 0;
    }
}

// Script methods.

void Player::scriptAddObject() {
    // Read in a statement of its own because arguments arrive in order and the item comes first.
    // C++ does not fix the order in which the arguments of a single call are evaluated.
    std::int32_t item = intArg();
    addObject(item, locationArg(*this));
}
void Player::scriptAutoLevel() {
    autoLevel(locationArg(*this));
}
void Player::scriptBackpackAddObject() {
    backpackAddObject(intArg());
}
void Player::scriptBackpackRemoveObject() {
    backpackRemoveObject(intArg());
}
void Player::scriptCorrectGuess() {
    correctGuess(locationArg(*this));
}
void Player::scriptDistributeItems() {
    distributeItems();
}
void Player::scriptIncorrectGuess() {
    incorrectGuess(locationArg(*this));
}
void Player::scriptNewGame() {
    newGame();
}
void Player::scriptRemoveNextObjectFromQueue() {
    removeNextObjectFromQueue(locationArg(*this));
}
void Player::scriptRemoveObjectFromLocation() {
    // Taken before the location for the same reason as in scriptAddObject.
    std::int32_t item = intArg();
    removeObjectFromLocation(item, locationArg(*this));
}

// Computed properties.

void Player::getBackpackItemPresent(void* buffer) {
    // An empty slot gives 0, while a slot number outside the backpack gives the empty text.
    std::int32_t slot = intArg();
    if (slot >= 0 && slot < kBackpackSlots)
        putInt(buffer, backpack[slot]);
    else
        putText(buffer, "");
}

void Player::getCurrentLocation(void* buffer) {
    putText(buffer, locationName(currentLocation));
}

void Player::setCurrentLocation(void* text) {
    // An unknown name stores 0, which reads back as the empty text.
    currentLocation = locationNameToId(static_cast<const char*>(text));
}

// Scripts count the empty places from 1. Once all doors are done there is no round to read, and
// the result is the empty text.
void Player::getMissingItemSlot(void* buffer) {
    std::int32_t n = intArg();
    std::int32_t k = doorRound();
    if (k >= 0 && n >= 1 && n <= kHubPlaces)
        putInt(buffer, missingItemSlots[k][n - 1]);
    else
        putText(buffer, "");
}

void Player::getPatternItem(void* buffer) {
    std::int32_t n = intArg();
    std::int32_t k = doorRound();
    // Limited by the round's own length and not by the array, so the unused fourth entry of the
    // fourth round is not given out.
    if (k >= 0 && n >= 1 && n <= kDoorPatternLength[k])
        putInt(buffer, patternItems[k][n - 1]);
    else
        putText(buffer, "");
}

void Player::getPatternItemCount(void* buffer) {
    std::int32_t k = doorRound();
    if (k >= 0)
        putInt(buffer, kDoorPatternLength[k]);
    else
        putText(buffer, "");
}

void Player::getAutoLevelingEnabled(void* buffer) {
    LevelFields f = levelFields(*this, locationArg(*this));
    if (f)
        putInt(buffer, *f.autoLevelingEnabled);
    else
        putText(buffer, "");
}

void Player::setAutoLevelingEnabled(void* text) {
    if (LevelFields f = levelFields(*this, locationArg(*this)))
        *f.autoLevelingEnabled = readIntClamped(text);
}

void Player::getCurrentDataset(void* buffer) {
    // The location must be read before the level, as that is their order in the script call.
    LevelFields f = levelFields(*this, locationArg(*this));
    std::int32_t level = levelArg(f);
    if (f && validLevel(level))
        putInt(buffer, f.currentDataset[level - 1]);
    else
        putText(buffer, "");
}

void Player::setCurrentDataset(void* text) {
    LevelFields f = levelFields(*this, locationArg(*this));
    std::int32_t level = levelArg(f);
    if (f && validLevel(level))
        f.currentDataset[level - 1] = readIntClamped(text);
}

// A location without levels gives 0 here, where the other level properties give the empty text.
void Player::getCurrentLevel(void* buffer) {
    LevelFields f = levelFields(*this, locationArg(*this));
    putInt(buffer, f ? *f.currentLevel : 0);
}

void Player::setCurrentLevel(void* text) {
    std::int32_t location = locationArg(*this);
    LevelFields f = levelFields(*this, location);
    // The cast keeps the low eight bits before the range check, so 257 counts as level 1, while
    // 300 becomes 44 and is refused.
    std::int32_t level = static_cast<std::int8_t>(readIntClamped(text));
    // Only levels 1 to 4 exist; any other value leaves the record as it is.
    if (!f || !validLevel(level))
        return;
    // The history describes guesses at the old level and must not decide about the new one.
    // Setting the level it already has keeps the history.
    if (WorkStationRecord* ws = workStation(location))
        if (ws->currentLevel != level)
            clearHistory(*ws);
    *f.currentLevel = level;
}

void Player::getItemPresent(void* buffer) {
    // The place number comes first, counted from 1, then the location. The result is the item
    // number itself, not a yes or no, with 0 for an empty or unknown place.
    std::int32_t slot = intArg();
    std::int32_t location = locationArg(*this);
    if (HubRecord* h = hub(location); h && slot >= 1 && slot <= kHubPlaces)
        putInt(buffer, h->items[slot - 1]);
    else if (WorkStationRecord* ws = workStation(location);
             ws && slot >= 1 && slot <= kStationPlaces)
        putInt(buffer, ws->items[slot - 1]);
    else
        putText(buffer, "0");
}

void Player::getItemsPresentCount(void* buffer) {
    std::int32_t location = locationArg(*this);
    auto present = [](const std::int32_t* items, std::int32_t n) {
        // Counts the places that do not hold 0.
        return static_cast<std::int32_t>(n - std::count(items, items + n, 0));
    };
    if (HubRecord* h = hub(location))
        putInt(buffer, present(h->items, kHubPlaces));
    else if (WorkStationRecord* ws = workStation(location))
        putInt(buffer, present(ws->items, kStationPlaces));
    else
        putText(buffer, "");
}

void Player::getLevelColor(void* buffer) {
    // The level comes first; an argument text lasts only until the next one is read.
    const char* levelText = nextArgument();
    bool given = *levelText != '\0';
    std::int32_t level = parseScriptNumberWrapped(levelText);
    LevelFields f = levelFields(*this, locationArg(*this));
    // The default level can only be found now, since it comes from the record that the location
    // argument selected.
    if (!given)
        level = f ? *f.currentLevel : 0;
    if (f && validLevel(level))
        putInt(buffer, f.levelColor[level - 1]);
    else
        putText(buffer, "");
}

void Player::getVisitedCount(void* buffer) {
    std::int32_t location = locationArg(*this);
    // Hubs have a visit count but no level fields, so they are looked up separately.
    if (LevelFields f = levelFields(*this, location))
        putInt(buffer, *f.visitedCount);
    else if (HubRecord* h = hub(location))
        putInt(buffer, h->visitedCount);
    else
        putText(buffer, "0");
}

void Player::setVisitedCount(void* text) {
    std::int32_t location = locationArg(*this);
    if (LevelFields f = levelFields(*this, location))
        *f.visitedCount = readIntClamped(text);
    else if (HubRecord* h = hub(location))
        h->visitedCount = readIntClamped(text);
}

void Player::getHubRoundsCompleted(void* buffer) {
    if (HubRecord* h = hub(locationArg(*this)))
        putInt(buffer, h->hubRoundsCompleted);
    else
        putText(buffer, "");
}

void Player::setHubRoundsCompleted(void* text) {
    // This moves doorRound on when the hub is OHUB, but it deals no objects. The queues keep the
    // old round's gems until distributeItems runs again.
    if (HubRecord* h = hub(locationArg(*this)))
        h->hubRoundsCompleted = static_cast<std::int8_t>(readIntClamped(text));
}

void Player::getLevelEntryCount(void* buffer) {
    WorkStationRecord* ws = workStation(locationArg(*this));
    // Takes no level argument; the count belongs to the station's current level.
    if (ws && validLevel(ws->currentLevel))
        putInt(buffer, ws->levelEntryCount[ws->currentLevel - 1]);
    else
        putText(buffer, "");
}

void Player::setLevelEntryCount(void* text) {
    WorkStationRecord* ws = workStation(locationArg(*this));
    if (ws && validLevel(ws->currentLevel))
        ws->levelEntryCount[ws->currentLevel - 1] = readIntClamped(text);
}

void Player::getNextItemInQueue(void* buffer) {
    // Only looks at the front of the queue, with 0 meaning that it is empty.
    // removeNextObjectFromQueue is what takes the item away.
    if (WorkStationRecord* ws = workStation(locationArg(*this)))
        putInt(buffer, ws->itemQueue[0]);
    else
        putText(buffer, "");
}

namespace {

// The per-level count of a work station named by the location and level arguments, or null.
std::int32_t* stationLevelCount(Player& player,
                                std::int32_t (WorkStationRecord::*counts)[kLevelCount]) {
    // The member pointer picks the array, so the getters and setters of both totals share one way
    // of reading location and level. Without a level argument the station's current level is used.
    WorkStationRecord* ws = player.workStation(locationArg(player));
    const char* text = nextArgument();
    std::int32_t level = *text ? parseScriptNumberWrapped(text) : (ws ? ws->currentLevel : 0);
    return ws && validLevel(level) ? &(ws->*counts)[level - 1] : nullptr;
}

} // namespace

void Player::getTotalCorrectGuessCount(void* buffer) {
    if (std::int32_t* count = stationLevelCount(*this, &WorkStationRecord::levelCorrectCount))
        putInt(buffer, *count);
    else
        putText(buffer, "");
}

// The value is cut to 16 bits before it is stored, so 40000 would be kept as -25536.
void Player::setTotalCorrectGuessCount(void* text) {
    if (std::int32_t* count = stationLevelCount(*this, &WorkStationRecord::levelCorrectCount))
        *count = static_cast<std::int16_t>(readIntClamped(text));
}

void Player::getTotalGuessCount(void* buffer) {
    if (std::int32_t* count = stationLevelCount(*this, &WorkStationRecord::levelGuessCount))
        putInt(buffer, *count);
    else
        putText(buffer, "");
}

// Changes the per-level total only. The running guessCount, by which distributeItems ranks the
// stations, is not touched.
void Player::setTotalGuessCount(void* text) {
    if (std::int32_t* count = stationLevelCount(*this, &WorkStationRecord::levelGuessCount))
        *count = static_cast<std::int16_t>(readIntClamped(text));
}
