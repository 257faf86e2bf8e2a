/*
 * Works out the game's paths and settings on first request and keeps them in one static Config,
 * each behind its own known flag. The base drive and the data file path both start from the base
 * directory, and the CD drive is read from the configuration file, so asking for one can settle
 * another. Returned pointers aim into the kept strings and must not be used after resetGameConfig.
 */
#include "gamecfg.h"

#include "gamelog.h"
#include "win/files.h"
#include "win/sysinfo.h"

#include <cstring>
#include <string>

namespace {

struct Config {
    bool iniKnown = false;
    std::string iniPath;
    bool baseKnown = false;
    std::string baseDirectory;
    std::string baseDrive;
    bool cdKnown = false;
    std::string cdDrive;
    bool dataKnown = false;
    std::string dataFile;
};

Config& config() {
    static Config c;
    return c;
}

std::string currentDirectory() {
    // The sizing call counts the terminator and the filling call does not: for "C:\GAME" need is 8
    // and got is 7. A result of need or more means the text did not fit, which gives an empty
    // string, as a failed call does.
    const win::DWORD need = win::GetCurrentDirectoryA(0, nullptr);
    std::string dir(need, '\0');
    const win::DWORD got = win::GetCurrentDirectoryA(need, dir.data());
    dir.resize(got < need ? got : 0);
    return dir;
}

std::string withBackslash(std::string dir) {
    if (dir.empty() || dir.back() != '\\')
        dir += '\\';
    return dir;
}

} // namespace

const char* getIniPath() {
    Config& c = config();
    if (!c.iniKnown) {
        c.iniPath = withBackslash(currentDirectory()) + "BRIVAL.INI";
        c.iniKnown = true;
        logFormat(kLogMessage, "Using for .INI file: %s", c.iniPath.c_str());
    }
    return c.iniPath.c_str();
}

char* getIniString(const char* key, char* buffer) {
    const char* path = getIniPath();
    win::GetPrivateProfileStringA(kIniSection, key, "", buffer, kIniValueSize, path);
    return buffer;
}

// Writes nothing to the log, because the log calls this function as its base directory hook when
// the current folder refuses the file; a log line here would come back in.
const char* getBaseDirectory() {
    Config& c = config();
    if (!c.baseKnown) {
        const std::string here = withBackslash(currentDirectory());
        const win::DWORD attrs = win::GetFileAttributesA((here + "brival.ini").c_str());
        // A read-only file or a folder of that name counts as no file.
        if (attrs != win::INVALID_FILE_ATTRIBUTES &&
            !(attrs & (win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_DIRECTORY))) {
            c.baseDirectory = here;
        } else {
            const win::UINT need = win::GetWindowsDirectoryA(nullptr, 0);
            std::string windows(need, '\0');
            const win::UINT got = need ? win::GetWindowsDirectoryA(windows.data(), need) : 0;
            windows.resize(got < need ? got : 0);
            // Without a data folder the current one is all there is.
            c.baseDirectory = windows.empty() ? here : withBackslash(windows);
        }
        c.baseDrive = c.baseDirectory.substr(0, 1);
        c.baseKnown = true;
    }
    return c.baseDirectory.c_str();
}

const char* getBaseDrive() {
    getBaseDirectory();
    return config().baseDrive.c_str();
}

const char* getCDDrive() {
    Config& c = config();
    if (!c.cdKnown) {
        char value[kIniValueSize];
        getIniString("CDDrive", value);
        if (!value[0]) {
            logMessage(kLogMessage, "CD Drive not found");
            c.cdDrive = "D:\\";
        } else {
            c.cdDrive = value;
        }
        c.cdKnown = true;
        logFormat(kLogMessage, "Using CD Drive: %s", c.cdDrive.c_str());
    }
    return c.cdDrive.c_str();
}

const char* getDataFilePath() {
    Config& c = config();
    if (!c.dataKnown) {
        c.dataFile = std::string(getBaseDirectory()) + "BRIVAL.DAT";
        c.dataKnown = true;
        logFormat(kLogMessage, "Data file is: %s", c.dataFile.c_str());
    }
    return c.dataFile.c_str();
}

void resetGameConfig() {
    config() = Config{};
}
