/*
 * Writes the log in small pieces, each through appendToLog, which tries up to three places in turn
 * and falls back on standard error. logFormat builds its text and hands it to logMessage, which
 * adds the prefix; posted script diagnostics reach the same function through logScriptException,
 * once startLogging has set the handler. The level governs only the prefixes, so a message is
 * written at any level. The number readers at the end share no state with the log.
 */
#include "gamelog.h"

#include "qzapp.h"
#include "qzlink.h"
#include "qzsobexc.h"
#include "win/files.h"
#include "win/shlobj.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

std::int32_t gDebugLevel = 3;
LogBaseDirectoryHook gBaseDirectoryHook = nullptr;

constexpr char kLogName[] = "brivalog.txt";
// The game's folder in the user's state folder.
constexpr char kStateFolder[] = "brivalos";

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

// The user's state folder of the game, in Windows form, made when it is missing (once, until
// a log cannot be opened in it); empty when there is none.
std::string stateFolder() {
    char folder[win::MAX_PATH];
    if (!win::SUCCEEDED(win::SHGetFolderPathAndSubDirA(nullptr, win::CSIDL_LOCAL_APPDATA, nullptr,
                                                       win::SHGFP_TYPE_CURRENT, kStateFolder,
                                                       folder)))
        return {};
    if (folder != gStateFolderMade) {
        if (win::SHGetFolderPathAndSubDirA(
                nullptr, win::CSIDL_LOCAL_APPDATA | win::CSIDL_FLAG_CREATE, nullptr,
                win::SHGFP_TYPE_CURRENT, kStateFolder, folder) != win::S_OK)
            return {};
        gStateFolderMade = folder;
    }
    return folder;
}

std::FILE* openStateLog(const char* mode, std::string& hostPath) {
    const std::string folder = stateFolder();
    if (folder.empty())
        return nullptr;
    std::FILE* file = openLog((folder + "\\" + kLogName).c_str(), mode, hostPath);
    // A folder deleted during the run makes the open fail; forgetting it lets the next write
    // create it again, while this text goes to standard error.
    if (!file)
        gStateFolderMade.clear(); // made again at the next try
    return file;
}

} // namespace

// Each write searches the places afresh, so one run's text can be spread over several files when a
// folder stops or starts accepting the log. Truncation empties just the file that opens. A null
// text still creates or empties the file.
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
    return gLogPlace.empty() ? gLogPlace : wholeHostPath(gLogPlace);
}

std::string wholeHostPath(const std::string& hostPath) {
    if (hostPath.empty() || hostPath[0] == '/')
        return hostPath;
    char here[4096];
    std::string folder;
    const win::DWORD n = win::GetCurrentDirectoryA(sizeof here, here);
    // The call answers 0 on failure and the needed size when the buffer is too small; in both
    // cases the path goes back as it came.
    if (n == 0 || n >= sizeof here || !win::toHostPath(here, folder) || folder.empty())
        return hostPath;
    return folder + (folder.size() > 1 ? "/" : "") + hostPath;
}

void logMessage(std::int32_t kind, const char* text) {
    // Level 1 marks errors, levels 2 and 3 mark warnings too; level 0 or one outside 0..3 gives no
    // prefix. An error "disk" at level 1 takes three writes: "ERROR: ", "disk" and the line end.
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
    // The measuring pass uses up args, so the second pass needs its own copy. A length of 5 gives
    // 6 bytes; a length of 0 or a format error leaves an empty text, and an empty line is still
    // logged.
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
    // isspace takes only unsigned char values or EOF, so bytes above 127 must not arrive negative.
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
        // Tests before multiplying, so the sum cannot overflow: with 922337203685477580 read so
        // far, a 7 reaches exactly the maximum and an 8 saturates. The flag then keeps later
        // digits from being added, since a following 0 would pass this test.
        if (value > (kMax - digit) / 10)
            saturated = true;
        else if (!saturated)
            value = value * 10 + digit;
    }
    if (saturated)
        return negative ? std::numeric_limits<std::int64_t>::min() : kMax;
    return negative ? -value : value;
}

// The unsigned step drops the high bits: "2147483648" becomes -2147483648, and a text saturated at
// the 64-bit maximum becomes -1.
std::int32_t parseScriptNumberWrapped(const char* text) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(parseScriptNumber64(text)));
}
