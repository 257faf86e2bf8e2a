// The configuration file BRIVAL.INI and the paths of the game: the base directory for
// writable files, its drive, the CD drive and the data file. Each is worked out on first
// use and kept.
#pragma once

#include <cstdint>

inline constexpr const char kIniSection[] = "Brivalo Quests - CD";
// Room for a configuration value: at most 99 characters and the terminator.
inline constexpr std::int32_t kIniValueSize = 100;

// The value of key in the configuration file's section, at most 99 characters; empty when the
// file or the key is missing. Answers the buffer (kIniValueSize bytes).
char* getIniString(const char* key, char* buffer);
// The configuration file's path: the current folder and "BRIVAL.INI".
const char* getIniPath();
// The current folder when a writable "brival.ini" stands there, else the Windows directory;
// ends with a backslash.
const char* getBaseDirectory();
// The first character of the base directory, as a one-letter text.
const char* getBaseDrive();
// The "CDDrive" value, "D:\" when it is empty.
const char* getCDDrive();
// The base directory and "BRIVAL.DAT".
const char* getDataFilePath();

// Forgets every kept value (tests).
void resetGameConfig();
