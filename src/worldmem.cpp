#include "worldmem.h"

#include "gamelog.h"
#include "rworldpt.h"
#include "win/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The script class is registered here: a program that starts World Memory links its ports.
const QZSR sWorldPortClass("RWorldPort", makeWorldPort);

QZList<Property> sGlobalProperties;
QZList<Property> sPlayerTemplates;
QZList<Player> sPlayers;
Player* sCurrentPlayer = nullptr;
std::string sDataFilePath;
std::int32_t sDataFileActive = 0;
// The data file exists but could not be read: it is never replaced, the side file is used.
bool sDataFileUnreadable = false;
PlayerGoneHook sPlayerGoneHook = nullptr;

ssize_t realWrite(int fd, const void* bytes, std::size_t count) {
    return ::write(fd, bytes, count);
}
int realSync(int fd) {
    return ::fsync(fd);
}
DataFileWriteCall sWrite = realWrite;
DataFileSyncCall sSync = realSync;

constexpr char kGlobalEnd[] = "GLOBAL_END";
constexpr char kPlayerEnd[] = "PLAYER_END";
constexpr std::size_t kLineSize = 1024;
// A data file larger than this is not a data file of ours.
constexpr std::size_t kMaxDataFileSize = 64u << 20;

const char* const kWarningSwitches[] = {
    "informResolutionWarning",
    "informColorsWarning",
    "informWinGWarning",
    "informDirectDrawSwitchFailedWarning",
    "informDirectDrawVersionWarning",
    "informDirectDrawNotFoundWarning",
};

enum class FileState { Missing, Read, Unreadable };

// Reads a whole file. Missing: there is no such file (or no such drive).
FileState readWholeFile(const std::string& windowsPath, std::string& bytes) {
    bytes.clear();
    std::string host;
    if (windowsPath.empty() || !win::toHostPath(windowsPath.c_str(), host))
        return FileState::Missing;
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unreadable;
    FileState state = FileState::Read;
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > kMaxDataFileSize) {
            state = FileState::Unreadable;
            break;
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (state != FileState::Read)
        bytes.clear();
    return state;
}

// Lines as the data file holds them: one line feed (and one carriage return before it)
// removed; a line longer than 1023 characters keeps its first 1023 and drops the rest, so
// the name and value pairs after it stay in step.
class DataReader {
public:
    explicit DataReader(const std::string& bytes) : bytes(bytes) {}

    bool ended() const { return end; }

    std::string readLine() {
        std::size_t start = pos;
        std::size_t feed = bytes.find('\n', pos);
        std::size_t stop = feed == std::string::npos ? bytes.size() : feed;
        pos = feed == std::string::npos ? bytes.size() : feed + 1;
        if (pos >= bytes.size())
            end = true;
        std::string line = bytes.substr(start, std::min(stop - start, kLineSize - 1));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }

    // The next block, zero-filled where the file ends first.
    void readBlock(unsigned char* block) {
        std::size_t n = std::min(kPlayerBlockSize, bytes.size() - pos);
        std::memcpy(block, bytes.data() + pos, n);
        std::memset(block + n, 0, kPlayerBlockSize - n);
        pos += n;
        if (pos >= bytes.size())
            end = true;
    }

    // Only line ends and blanks are left: stray bytes, no player.
    bool onlyBlanksLeft() const {
        for (std::size_t i = pos; i < bytes.size(); ++i)
            if (!std::strchr(" \t\r\n", bytes[i]) || bytes[i] == '\0')
                return false;
        return true;
    }

private:
    const std::string& bytes;
    std::size_t pos = 0;
    bool end = false;
};

// A name or value as a data-file line: line ends replaced, at most 1022 characters (a line
// of 1023 would read back as two).
void appendLine(std::string& out, std::string_view text) {
    std::size_t length = std::min<std::size_t>(text.size(), kLineSize - 2);
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[i];
        out += c == '\r' || c == '\n' ? ' ' : c;
    }
    out += '\n';
}

bool isSectionEnd(const char* name) {
    return std::strcmp(name, kGlobalEnd) == 0 || std::strcmp(name, kPlayerEnd) == 0;
}

// Name and value lines of the persistent properties of a table.
void appendProperties(std::string& out, QZList<Property>& table) {
    char value[kPropertyValueSize];
    for (QZListLocator<Property> at(table); Property* p = at.current(); at.next()) {
        if (!p->isPersistent())
            continue;
        if (isSectionEnd(p->getName())) {
            logFormat(kLogWarning, "World Memory - property %s is not written", p->getName());
            continue;
        }
        value[0] = '\0';
        p->getValue(value);
        appendLine(out, p->getName());
        appendLine(out, value);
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

void readPlayer(Player& player, DataReader& in) {
    unsigned char block[kPlayerBlockSize];
    in.readBlock(block);
    readPlayerBlock(player, block);
    // Name and value lines up to PLAYER_END; a name on the file's last line has no value.
    for (std::string name = in.readLine(); name != kPlayerEnd && !in.ended();
         name = in.readLine()) {
        std::string value = in.readLine();
        bool known = findProperty(player.storedProperties(), name.c_str()) ||
                     findProperty(player.computedProperties(), name.c_str());
        player.setProperty(name.c_str(), value.c_str());
        if (!known)
            player.keptPairs.emplace_back(name, value);
    }
}

// The file to read: the data file, or its side file when the data file cannot be read.
FileState readDataBytes(std::string& bytes) {
    FileState state = readWholeFile(sDataFilePath, bytes);
    sDataFileUnreadable = state == FileState::Unreadable;
    if (!sDataFileUnreadable) {
        std::string host;
        if (win::toHostPath(dataFileSidePath().c_str(), host) && ::access(host.c_str(), F_OK) == 0)
            logFormat(kLogWarning,
                      "World Memory - %s holds the saves of a run that could not read %s; it "
                      "is kept",
                      dataFileSidePath().c_str(), sDataFilePath.c_str());
        return state;
    }
    logFormat(kLogError, "World Memory - data file %s cannot be read; it is left as it is",
              sDataFilePath.c_str());
    std::string side = dataFileSidePath();
    FileState sideState = readWholeFile(side, bytes);
    if (sideState == FileState::Read)
        logFormat(kLogMessage, "World Memory - reading %s instead", side.c_str());
    return sideState;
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

// Writes bytes to a new file beside the target and renames it over the target.
bool replaceFile(const std::string& windowsTarget, const std::string& bytes) {
    std::string host;
    if (!win::toHostPath(windowsTarget.c_str(), host))
        return false;
    std::string temp = host + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The new file keeps the old one's permissions.
    struct stat old;
    if (::stat(host.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    errno = 0;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = sWrite(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            ok = false;
        } else
            done += static_cast<std::size_t>(n);
    }
    ok = ok && sSync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), host.c_str()) == 0;
    if (!ok) {
        int error = errno;
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    // The rename itself reaches the disk with its folder.
    std::string folder = host.substr(0, host.find_last_of('/') + 1);
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        sSync(dir);
        ::close(dir);
    }
    return true;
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

void setDataFileCalls(DataFileWriteCall write, DataFileSyncCall sync) {
    sWrite = write ? write : realWrite;
    sSync = sync ? sync : realSync;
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
    sDataFileUnreadable = false;
    std::string bytes;
    if (readDataBytes(bytes) == FileState::Read) {
        DataReader in(bytes);
        std::string name = in.readLine();
        while (!in.ended() && name != kGlobalEnd) {
            std::string value = in.readLine();
            setGlobalString(name.c_str(), value.c_str());
            name = in.readLine();
        }
    }
    resetAutoLevelThresholds();
}

void readDataFile() {
    logFormat(kLogMessage, "World Memory - reading data file, sDataFileActive: %d",
              sDataFileActive);
    if (!sDataFileActive)
        return;
    std::string bytes;
    if (readDataBytes(bytes) != FileState::Read)
        return;
    DataReader in(bytes);
    // The global section in name and value pairs, as it was written.
    std::string name = in.readLine();
    while (!in.ended() && name != kGlobalEnd) {
        in.readLine();
        name = in.readLine();
    }
    while (!in.ended() && !in.onlyBlanksLeft())
        readPlayer(*newPlayerWithTemplates(), in);
}

void activateDataFile() {
    if (sDataFileActive)
        return;
    sDataFileActive = 1;
    readDataFile();
}

bool writeDataFile() {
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
    appendLine(out, kGlobalEnd);
    unsigned char block[kPlayerBlockSize];
    for (QZListLocator<Player> at(sPlayers); Player* p = at.current(); at.next()) {
        writePlayerBlock(*p, block);
        out.append(reinterpret_cast<const char*>(block), kPlayerBlockSize);
        appendProperties(out, p->storedProperties());
        for (const auto& [name, value] : p->keptPairs) {
            appendLine(out, name);
            appendLine(out, value);
        }
        appendLine(out, kPlayerEnd);
    }
    std::string target = sDataFilePath;
    if (sDataFileUnreadable) {
        target = dataFileSidePath();
        logFormat(kLogWarning, "World Memory - data file %s cannot be read; writing %s instead",
                  sDataFilePath.c_str(), target.c_str());
    }
    if (!replaceFile(target, out)) {
        logFormat(kLogError, "World Memory - could not write %s (%s); the file is unchanged",
                  target.c_str(), std::strerror(errno));
        return false;
    }
    return true;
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
    sDataFilePath.clear();
    sDataFileActive = 0;
    sDataFileUnreadable = false;
    // Whoever shows a player or a global property lets go of it first.
    if (sPlayerGoneHook)
        sPlayerGoneHook(nullptr);
    while (sPlayers.getCount())
        deletePlayer(QZListLocator<Player>(sPlayers).current());
    sCurrentPlayer = nullptr;
    sPlayerTemplates.flush(true);
    sGlobalProperties.flush(true);
}
