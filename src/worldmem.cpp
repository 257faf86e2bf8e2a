#include "worldmem.h"

#include "datasave.h"
#include "gamelog.h"
#include "qzalert.h"
#include "qzapp.h"
#include "qzlink.h"
#include "qztask.h"
#include "rworldpt.h"
#include "syscheck.h"
#include "win/files.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace {

// The script class is registered here: a program that starts World Memory links its ports.
QZSR sRWorldPortClass("RWorldPort", makeWorldPort);

QZList<Property> sGlobalProperties;
QZList<Property> sPlayerTemplates;
QZList<Player> sPlayers;
Player* sCurrentPlayer = nullptr;
std::string sDataFilePath;
std::int32_t sDataFileActive = 0;
PlayerGoneHook sPlayerGoneHook = nullptr;

// The data file cannot be read or is damaged: it is never replaced, saves go elsewhere.
bool sDataFileHeld = false;
// Why it is held, for the log: "cannot be read" or "is damaged".
const char* sHeldReason = "";
// The first damage of the file read last, "line N: what"; empty when it was whole.
std::string sDamage;
// Where saves go: the data file, its side file, or nowhere (empty).
std::string sWriteTarget;
// Told once a run: the held data file, the first failed save.
bool sHeldTold = false;
bool sSaveFailureTold = false;
// Takes the writer's results at the main loop's turns while saves are in flight.
QZTask* sSaveTask = nullptr;
bool sReportingSaves = false;

constexpr char kGlobalEnd[] = "GLOBAL_END";
constexpr char kPlayerEnd[] = "PLAYER_END";
// A data file larger than this is not a data file of ours.
constexpr std::size_t kMaxDataFileSize = 64u << 20;

// The game's own texts for the person in front of it (Windows-1252).
constexpr std::int32_t kTextDataFileDamaged = 1050;
constexpr std::int32_t kTextDataFileUnreadable = 1051;
constexpr std::int32_t kTextSaveFailed = 1052;
constexpr std::int32_t kTextLogPlace = 1053;

const char* const kWarningSwitches[] = {
    "informResolutionWarning",
    "informColorsWarning",
    "informWinGWarning",
    "informDirectDrawSwitchFailedWarning",
    "informDirectDrawVersionWarning",
    "informDirectDrawNotFoundWarning",
};

enum class FileState { Missing, Read, Unreadable };

// The system's text of an error code, as the log gives the reason of a failure.
std::string reason(win::DWORD code) {
    char text[256];
    if (win::FormatMessageA(win::FORMAT_MESSAGE_FROM_SYSTEM | win::FORMAT_MESSAGE_IGNORE_INSERTS,
                            nullptr, code, 0, text, sizeof text, nullptr))
        return text;
    return "error " + std::to_string(code);
}

// Reads a whole file. Missing: there is no such file (or no such drive). error: the
// GetLastError code of an unreadable one.
FileState readWholeFile(const std::string& windowsPath, std::string& bytes, win::DWORD& error) {
    bytes.clear();
    error = 0;
    if (windowsPath.empty())
        return FileState::Missing;
    win::HANDLE file =
        win::CreateFileA(windowsPath.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                         win::OPEN_EXISTING, 0, nullptr);
    if (file == win::INVALID_HANDLE_VALUE) {
        error = win::GetLastError();
        return error == win::ERROR_FILE_NOT_FOUND || error == win::ERROR_PATH_NOT_FOUND
                   ? FileState::Missing
                   : FileState::Unreadable;
    }
    FileState state = FileState::Read;
    char chunk[65536];
    for (;;) {
        win::DWORD n = 0;
        const bool read = win::ReadFile(file, chunk, sizeof chunk, &n, nullptr);
        if (!read || bytes.size() + n > kMaxDataFileSize) {
            error = read ? win::ERROR_FILE_TOO_LARGE : win::GetLastError();
            state = FileState::Unreadable;
            break;
        }
        if (n == 0)
            break;
        bytes.append(chunk, n);
    }
    win::CloseHandle(file);
    if (state != FileState::Read)
        bytes.clear();
    return state;
}

bool exists(const std::string& windowsPath) {
    return win::GetFileAttributesA(windowsPath.c_str()) != win::INVALID_FILE_ATTRIBUTES;
}

// A host path as the game's Windows-1252 texts hold it: UTF-8 letters of Latin-1 as their
// byte, others as '?'; bytes that are not UTF-8 stay as they are.
std::string as1252(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        bool sequence = n > 1 && i + n <= text.size();
        for (std::size_t k = 1; sequence && k < n; ++k)
            sequence = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (!sequence) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        unsigned code = c & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k)
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out += code < 0x100 ? static_cast<char>(code) : '?';
        i += n;
    }
    return out;
}

// The host form of a Windows path for a person to read; the Windows form when it has none.
std::string shownPath(const std::string& windowsPath) {
    std::string host;
    if (!win::toHostPath(windowsPath.c_str(), host) || host.empty())
        return windowsPath;
    return as1252(wholeHostPath(host));
}

std::string shownFolder(const std::string& windowsPath) {
    std::string path = shownPath(windowsPath);
    std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(0, cut == 0 ? 1 : cut);
}

// One of the game's texts with its {name} marks replaced.
std::string gameText(std::int32_t id,
                     std::initializer_list<std::pair<std::string_view, std::string>> marks) {
    std::string text = loadTextResource(id);
    for (const auto& [mark, value] : marks)
        for (std::size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    return text;
}

// The sentence that tells where the log is, when it is in a file.
std::string logPlaceSentence() {
    std::string place = logFilePlace();
    return place.empty() ? std::string()
                         : " " + gameText(kTextLogPlace, {{"{log}", as1252(place)}});
}

void tell(const std::string& text) {
    QZAlert(text.c_str(), kQZAlertStyle, nullptr);
}

void logKeptSideFile() {
    if (exists(dataFileSidePath()))
        logFormat(kLogWarning,
                  "World Memory - %s holds the saves of a run that could not use %s; it is kept",
                  dataFileSidePath().c_str(), sDataFilePath.c_str());
}

// The bytes to read the players and switches from, with their scan: the data file's, or
// its side file's when the data file cannot be read or is damaged. False when there are none.
bool readDataBytes(std::string& bytes, DataFileScan& scan) {
    win::DWORD error = 0;
    const FileState state = readWholeFile(sDataFilePath, bytes, error);
    sDataFileHeld = false;
    sDamage.clear();
    sWriteTarget = sDataFilePath;
    if (state == FileState::Read) {
        scan = scanDataFile(bytes);
        if (scan.whole) {
            logKeptSideFile();
            return true;
        }
        sDamage = "line " + std::to_string(scan.badLine) + ": " + scan.problem;
    } else if (state == FileState::Missing) {
        logKeptSideFile();
        return false;
    }
    sDataFileHeld = true;
    sHeldReason = state == FileState::Read ? "is damaged" : "cannot be read";
    const std::string side = dataFileSidePath();
    std::string sideBytes;
    win::DWORD sideError = 0;
    const FileState sideState = readWholeFile(side, sideBytes, sideError);
    sWriteTarget = sideState == FileState::Unreadable ? std::string() : side;
    if (!sHeldTold) {
        sHeldTold = true;
        if (state == FileState::Read)
            logFormat(kLogError,
                      "World Memory - data file %s is damaged at line %zu (byte %zu): %s; it is "
                      "left as it is, and the players are saved in %s",
                      sDataFilePath.c_str(), scan.badLine, scan.badOffset, scan.problem.c_str(),
                      side.c_str());
        else
            logFormat(kLogError,
                      "World Memory - data file %s cannot be read (%s); it is left as it is, "
                      "and the players are saved in %s",
                      sDataFilePath.c_str(), reason(error).c_str(), side.c_str());
        if (sideState == FileState::Unreadable)
            logFormat(kLogError, "World Memory - %s cannot be read either (%s); nothing is saved",
                      side.c_str(), reason(sideError).c_str());
        tell(state == FileState::Read
                 ? gameText(kTextDataFileDamaged, {{"{file}", shownPath(sDataFilePath)},
                                                   {"{line}", std::to_string(scan.badLine)},
                                                   {"{side}", shownPath(side)}})
                 : gameText(kTextDataFileUnreadable,
                            {{"{file}", shownPath(sDataFilePath)}, {"{side}", shownPath(side)}}));
    }
    if (sideState == FileState::Read) {
        logFormat(kLogMessage, "World Memory - reading %s instead", side.c_str());
        bytes.swap(sideBytes);
        scan = scanDataFile(bytes);
        if (!scan.whole)
            logFormat(kLogWarning,
                      "World Memory - %s is damaged at line %zu (byte %zu): %s; its whole "
                      "players are read",
                      side.c_str(), scan.badLine, scan.badOffset, scan.problem.c_str());
        return true;
    }
    return state == FileState::Read;
}

// A name or value line pair for each persistent property of a table. The last "playerName"
// written is kept in name.
void appendProperties(std::string& out, QZList<Property>& table, std::string* name = nullptr) {
    char value[kPropertyValueSize];
    for (QZListLocator<Property> at(table); Property* p = at.current(); at.next()) {
        if (!p->isPersistent())
            continue;
        if (std::strcmp(p->getName(), kGlobalEnd) == 0 ||
            std::strcmp(p->getName(), kPlayerEnd) == 0) {
            logFormat(kLogWarning, "World Memory - property %s is not written", p->getName());
            continue;
        }
        value[0] = '\0';
        p->getValue(value);
        appendDataLine(out, p->getName());
        appendDataLine(out, value);
        if (name && std::strcmp(p->getName(), "playerName") == 0)
            *name = asDataLine(value);
    }
}

// Every record field in the order of the file.
template <class Visit> void forEachBlockField(Player& p, Visit visit) {
    auto ints = [&](std::int32_t* values, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            visit(values[i]);
    };
    auto activityRecord = [&](ActivityLevelRecord& r) {
        visit(r.autoLevelingEnabled);
        ints(r.currentDataset, kLevelCount);
        visit(r.currentLevel);
        visit(r.visitedCount);
        ints(r.levelColor, kLevelCount);
    };
    auto hubRecord = [&](HubRecord& r) {
        visit(r.hubRoundsCompleted);
        ints(r.items, kHubPlaces);
        visit(r.visitedCount);
    };
    auto stationRecord = [&](WorkStationRecord& r) {
        visit(r.autoLevelingEnabled);
        ints(r.history, kHistorySize);
        visit(r.correctCount);
        ints(r.currentDataset, kLevelCount);
        visit(r.guessCount);
        visit(r.currentLevel);
        ints(r.levelEntryCount, kLevelCount);
        visit(r.historyCount);
        ints(r.levelCorrectCount, kLevelCount);
        ints(r.levelGuessCount, kLevelCount);
        visit(r.visitedCount);
        ints(r.levelColor, kLevelCount);
        ints(r.itemQueue, kStationPlaces);
        ints(r.items, kStationPlaces);
    };
    for (auto& round : p.missingItemSlots)
        ints(round, kHubPlaces);
    ints(p.backpack, kBackpackSlots);
    for (auto& round : p.patternItems)
        ints(round, kPatternSize);
    visit(p.currentLocation);
    for (ActivityLevelRecord& r : p.baRecords)
        activityRecord(r);
    for (HubRecord& r : p.hubRecords)
        hubRecord(r);
    for (ActivityLevelRecord& r : p.maRecords)
        activityRecord(r);
    for (WorkStationRecord& r : p.workStations)
        stationRecord(r);
}

Player* newPlayerWithTemplates() {
    Player* player = new Player;
    sPlayers.add(player);
    for (QZListLocator<Property> at(sPlayerTemplates); Property* t = at.current(); at.next())
        player->storedProperties().add(t->clone());
    return player;
}

// A player of the file: its block and its name and value lines, those that meet no property
// kept to be written back.
void readPlayer(Player& player, const std::string& bytes, const DataFileScan::Player& stored) {
    readPlayerBlock(player, reinterpret_cast<const unsigned char*>(bytes.data()) + stored.block);
    for (const auto& [name, value] : stored.lines) {
        bool known = findProperty(player.storedProperties(), name.c_str()) ||
                     findProperty(player.computedProperties(), name.c_str());
        player.setProperty(name.c_str(), value.c_str());
        if (!known)
            player.keptPairs.emplace_back(name, value);
    }
}

void deletePlayer(Player* player) {
    if (player == sCurrentPlayer)
        sCurrentPlayer = nullptr;
    sPlayers.remove(player);
    if (sPlayerGoneHook)
        sPlayerGoneHook(player);
    delete player;
}

Player* findPlayerNamed(const char* name) {
    for (QZListLocator<Player> at(sPlayers); Player* p = at.current(); at.next())
        if (std::strcmp(p->name(), name) == 0)
            return p;
    return nullptr;
}

// The position that a text of decimal digits only names, or -1.
std::int64_t digitsPosition(const char* text) {
    if (!*text)
        return -1;
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9')
            return -1;
    return parseScriptNumber64(text);
}

Player* playerAt(std::int64_t position) {
    if (position < 0 || position >= sPlayers.getCount())
        return nullptr;
    QZListLocator<Player> at(sPlayers);
    at.advance(static_cast<std::int32_t>(position));
    return at.current();
}

// Every failed save is logged; the first of a run is shown, naming the folder.
void reportFailedSave(const std::string& target, win::DWORD error) {
    logFormat(kLogError, "World Memory - could not write %s (%s); the file is unchanged",
              target.c_str(), reason(error).c_str());
    if (sSaveFailureTold)
        return;
    sSaveFailureTold = true;
    tell(gameText(kTextSaveFailed, {{"{folder}", shownFolder(target)}}) + logPlaceSentence());
}

// Reports the saves the writer finished: true when none failed.
bool reportFinishedSaves() {
    if (sReportingSaves)
        return true; // an alert of ours runs a loop that came back here
    sReportingSaves = true;
    bool ok = true;
    for (const FileSaveResult& r : takeFinishedSaves())
        if (r.error) {
            ok = false;
            reportFailedSave(r.target, r.error);
        }
    sReportingSaves = false;
    return ok;
}

// The task of the main loop while saves are in flight; it leaves the loop once they are told.
void watchSaves() {
    const bool pending = fileSavesPending();
    reportFinishedSaves();
    if (!pending)
        if (QZApp* app = QZApp::getApp())
            app->removeTask(sSaveTask);
}

void startWatchingSaves() {
    QZApp* app = QZApp::getApp();
    if (!app)
        return; // without a main loop the results are told at the next wait
    if (!sSaveTask) {
        const QZLinkToFct link([](void*) { watchSaves(); });
        sSaveTask = new QZTask(&link, 0);
    }
    app->removeTask(sSaveTask);
    app->addTask(sSaveTask);
}

} // namespace

void setDataFilePath(const char* path) {
    sDataFilePath = path ? path : "";
}

const char* getWorldDataFilePath() {
    return sDataFilePath.c_str();
}

std::string dataFileSidePath() {
    return sDataFilePath + ".saved";
}

QZList<Property>& worldGlobalProperties() {
    return sGlobalProperties;
}
QZList<Property>& worldPlayerTemplates() {
    return sPlayerTemplates;
}
QZList<Player>& worldPlayers() {
    return sPlayers;
}
Player* worldCurrentPlayer() {
    return sCurrentPlayer;
}
std::int32_t isDataFileActive() {
    return sDataFileActive;
}
void setPlayerGoneHook(PlayerGoneHook hook) {
    sPlayerGoneHook = hook;
}

std::string dataFileDamage() {
    return sDamage;
}

void writePlayerBlock(Player& player, unsigned char* block) {
    std::size_t at = 0;
    forEachBlockField(player, [&](std::int32_t& value) {
        std::uint32_t v = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            block[at++] = static_cast<unsigned char>(v >> (8 * i));
    });
}

void readPlayerBlock(Player& player, const unsigned char* block) {
    std::size_t at = 0;
    forEachBlockField(player, [&](std::int32_t& value) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(block[at++]) << (8 * i);
        value = static_cast<std::int32_t>(v);
    });
}

void getGlobalString(const char* name, char* buffer) {
    if (Property* p = findProperty(sGlobalProperties, name))
        p->getValue(buffer);
}

void setGlobalString(const char* name, const char* text) {
    if (Property* p = findProperty(sGlobalProperties, name))
        p->setValue(text);
}

void startWorldMemory() {
    logMessage(kLogMessage, "World Memory - starting up!");
    for (const char* name : kWarningSwitches) {
        IntProperty* p = new IntProperty(name, 1, kPropertyReadWrite);
        p->setValue("1");
        sGlobalProperties.add(p);
    }
    sDataFileActive = 0;
    sHeldTold = false;
    sSaveFailureTold = false;
    std::string bytes;
    DataFileScan scan;
    if (readDataBytes(bytes, scan))
        for (const auto& [name, value] : scan.globals)
            setGlobalString(name.c_str(), value.c_str());
    resetAutoLevelThresholds();
}

void readDataFile() {
    logFormat(kLogMessage, "World Memory - reading data file, sDataFileActive: %d",
              sDataFileActive);
    if (!sDataFileActive)
        return;
    std::string bytes;
    DataFileScan scan;
    if (!readDataBytes(bytes, scan))
        return;
    for (const DataFileScan::Player& stored : scan.players)
        readPlayer(*newPlayerWithTemplates(), bytes, stored);
}

void activateDataFile() {
    if (sDataFileActive)
        return;
    sDataFileActive = 1;
    readDataFile();
}

bool writeDataFileInBackground() {
    logFormat(kLogMessage, "World Memory - writing data file, sDataFileActive: %d",
              sDataFileActive);
    if (!sDataFileActive) {
        sDataFileActive = 1;
        readDataFile();
    }
    if (sDataFilePath.empty())
        return false;
    std::string out;
    appendProperties(out, sGlobalProperties);
    appendDataLine(out, kGlobalEnd);
    // Only what reads back as a whole player: a name, and not one written already.
    std::unordered_set<std::string> names;
    std::string player;
    unsigned char block[kPlayerBlockSize];
    std::int32_t position = 0;
    for (QZListLocator<Player> at(sPlayers); Player* p = at.current(); at.next(), ++position) {
        writePlayerBlock(*p, block);
        player.assign(reinterpret_cast<const char*>(block), kPlayerBlockSize);
        std::string name;
        appendProperties(player, p->storedProperties(), &name);
        for (const auto& [key, value] : p->keptPairs) {
            appendDataLine(player, key);
            appendDataLine(player, value);
        }
        appendDataLine(player, kPlayerEnd);
        if (name.empty()) {
            logFormat(kLogWarning, "World Memory - player #%d has no name; it is not written",
                      position);
            continue;
        }
        if (!names.insert(name).second) {
            logFormat(kLogWarning,
                      "World Memory - player #%d is a second player named %s; it is not written",
                      position, name.c_str());
            continue;
        }
        out += player;
    }
    if (sDataFileHeld)
        logFormat(kLogWarning, "World Memory - data file %s %s; writing %s instead",
                  sDataFilePath.c_str(), sHeldReason,
                  sWriteTarget.empty() ? "nothing" : sWriteTarget.c_str());
    std::string host;
    if (sWriteTarget.empty() || !win::toHostPath(sWriteTarget.c_str(), host)) {
        reportFailedSave(sWriteTarget.empty() ? dataFileSidePath() : sWriteTarget,
                         sWriteTarget.empty() ? win::ERROR_ACCESS_DENIED
                                              : win::ERROR_FILE_NOT_FOUND);
        return false;
    }
    saveFileInBackground(sWriteTarget, std::move(out));
    startWatchingSaves();
    return true;
}

bool waitForDataFileSaves() {
    waitForFileSaves();
    return reportFinishedSaves();
}

bool writeDataFile() {
    const bool handed = writeDataFileInBackground();
    const bool ok = waitForDataFileSaves();
    return handed && ok;
}

bool isDataFileSaving() {
    return fileSavesPending();
}

void activateNamedPlayer(const char* name) {
    if (!name)
        name = "";
    logFormat(kLogMessage, "World Memory - activating player %s", name);
    Player* player = nullptr;
    if (name[0] == '#')
        player = playerAt(digitsPosition(name + 1));
    if (!player)
        player = findPlayerNamed(name);
    if (!player) {
        logFormat(kLogMessage, "World Memory - creating new player %s", name);
        player = newPlayerWithTemplates();
        player->initialize();
        player->setProperty("playerName", name);
    }
    sCurrentPlayer = player;
}

void removeNamedPlayer(const char* name) {
    if (!name)
        return;
    Player* player = findPlayerNamed(name);
    if (!player && name[0] >= '0' && name[0] <= '9')
        player = playerAt(digitsPosition(name));
    if (player)
        deletePlayer(player);
}

void stopWorldMemory() {
    logMessage(kLogMessage, "World Memory shutting down");
    writeDataFile();
    stopFileSaver();
    delete sSaveTask; // leaves the task list
    sSaveTask = nullptr;
    sDataFilePath.clear();
    sDataFileActive = 0;
    sDataFileHeld = false;
    sDamage.clear();
    sWriteTarget.clear();
    // Whoever shows a player or a global property lets go of it first.
    if (sPlayerGoneHook)
        sPlayerGoneHook(nullptr);
    while (sPlayers.getCount())
        deletePlayer(QZListLocator<Player>(sPlayers).current());
    sCurrentPlayer = nullptr;
    sPlayerTemplates.flush(true);
    sGlobalProperties.flush(true);
}
