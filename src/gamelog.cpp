#include "gamelog.h"

#include "qzapp.h"
#include "qzlink.h"
#include "qzsobexc.h"
#include "win/files.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::int32_t gDebugLevel = 3;
LogBaseDirectoryHook gBaseDirectoryHook = nullptr;

constexpr char kLogName[] = "brivalog.txt";

// The level's line of the banner and of a change; nothing for a level outside 0..3.
const char* levelLine(std::int32_t level) {
    static const char* const lines[] = {"NONE\n\n", "ERRORS\n\n", "WARNINGS\n\n", "ALL\n\n"};
    return level >= 0 && level <= 3 ? lines[level] : nullptr;
}

// Where the last text went: the host path of the file, empty for standard error.
std::string gLogPlace;
// The state folder last made, so that it is made once.
std::string gStateFolderMade;

std::FILE* openLog(const char* windowsName, const char* mode, std::string& hostPath) {
    if (!win::toHostPath(windowsName, hostPath))
        return nullptr;
    return std::fopen(hostPath.c_str(), mode);
}

// $XDG_STATE_HOME/brivalos, else ~/.local/state/brivalos; empty without either.
std::string stateFolder() {
    std::string base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        base = state;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.local/state";
    else
        return {};
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/brivalos";
}

// Makes the folder and those above it that are missing (private to the user, as state is).
bool makeFolders(const std::string& path) {
    for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (at == std::string::npos)
            break;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::FILE* openStateLog(const char* mode, std::string& hostPath) {
    std::string folder = stateFolder();
    if (folder.empty())
        return nullptr;
    if (folder != gStateFolderMade) {
        if (!makeFolders(folder))
            return nullptr;
        gStateFolderMade = folder;
    }
    hostPath = folder + "/" + kLogName;
    std::FILE* file = std::fopen(hostPath.c_str(), mode);
    if (!file)
        gStateFolderMade.clear(); // made again at the next try
    return file;
}

} // namespace

void appendToLog(const char* text, std::int32_t truncate) {
    const char* mode = truncate ? "w" : "a";
    std::string place;
    std::FILE* file = openLog(kLogName, mode, place);
    if (!file && gBaseDirectoryHook) {
        const char* base = gBaseDirectoryHook();
        if (base) {
            std::string name = std::string(base) + kLogName;
            file = openLog(name.c_str(), mode, place);
        }
    }
    if (!file)
        file = openStateLog(mode, place);
    if (!file) {
        gLogPlace.clear();
        if (text)
            std::fputs(text, stderr);
        return;
    }
    gLogPlace = std::move(place);
    if (text)
        std::fputs(text, file);
    std::fclose(file);
}

std::string logFilePlace() {
    if (gLogPlace.empty() || gLogPlace[0] == '/')
        return gLogPlace;
    char here[4096];
    if (!::getcwd(here, sizeof here))
        return gLogPlace;
    return std::string(here) + (here[1] ? "/" : "") + gLogPlace;
}

void logMessage(std::int32_t kind, const char* text) {
    if (kind == kLogError && gDebugLevel >= 1 && gDebugLevel <= 3)
        appendToLog("ERROR: ", 0);
    else if (kind == kLogWarning && gDebugLevel >= 2 && gDebugLevel <= 3)
        appendToLog("Warning: ", 0);
    appendToLog(text ? text : "", 0);
    appendToLog("\n", 0);
}

void logFormat(std::int32_t kind, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::vector<char> text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    logMessage(kind, text.data());
}

void startLogging() {
    appendToLog("Starting Logging, Debug Level set to ", 1);
    if (const char* line = levelLine(gDebugLevel))
        appendToLog(line, 0);
    QZLinkToFct link([](void*) { logScriptException(); });
    QZSobExceptionSetHandler(&link);
}

void stopLogging() {
    appendToLog("\nClosing Log\n\n", 0);
}

void setDebugLevel(std::int32_t level) {
    gDebugLevel = level;
    appendToLog("Debug Level changed to ", 0);
    if (const char* line = levelLine(level))
        appendToLog(line, 0);
}

std::int32_t getDebugLevel() {
    return gDebugLevel;
}

void logScriptException() {
    const QZSobException* posted = gQZSobException;
    if (!posted)
        return;
    const char* type = posted->type();
    const char* text = posted->getText();
    if (!type)
        return;
    if (std::strcmp(type, kQZSobMessage) == 0)
        logMessage(kLogMessage, text);
    else if (std::strcmp(type, kQZSobWarning) == 0)
        logMessage(kLogWarning, text);
    else if (std::strcmp(type, kQZSobError) == 0)
        logMessage(kLogError, text);
}

std::int32_t onDebugLevelCommand() {
    win::WPARAM key = QZEventGetParam();
    if (key >= kQZKeyF1 && key <= kQZKeyF1 + 3) {
        setDebugLevel(static_cast<std::int32_t>(key - kQZKeyF1));
        return 1;
    }
    return 0;
}

void setLogBaseDirectoryHook(LogBaseDirectoryHook hook) {
    gBaseDirectoryHook = hook;
}

std::int64_t parseScriptNumber64(const char* text) {
    if (!text)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (std::isspace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    bool saturated = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        int digit = *p - '0';
        if (value > (kMax - digit) / 10)
            saturated = true;
        else if (!saturated)
            value = value * 10 + digit;
    }
    if (saturated)
        return negative ? std::numeric_limits<std::int64_t>::min() : kMax;
    return negative ? -value : value;
}

std::int32_t parseScriptNumberWrapped(const char* text) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(parseScriptNumber64(text)));
}
