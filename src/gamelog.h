// The game log "brivalog.txt": free functions over one global level. Every write opens the
// file, writes one text and closes it, so the file is complete after each write.
#pragma once

#include <cstdint>
#include <string>

// The kinds of a logged text.
inline constexpr std::int32_t kLogError = 0;
inline constexpr std::int32_t kLogWarning = 1;
inline constexpr std::int32_t kLogMessage = 2;

// Writes the start banner, emptying the file first, and installs logScriptException as the
// handler of posted diagnostics.
void startLogging();
// Appends "\nClosing Log\n\n".
void stopLogging();
// Writes the prefix that the kind and the level call for, the text and "\n".
void logMessage(std::int32_t kind, const char* text);
// logMessage with a printf-style text.
void logFormat(std::int32_t kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Stores the level and appends the change line.
void setDebugLevel(std::int32_t level);
std::int32_t getDebugLevel();
// One open-write-close cycle: the current folder first, then the base directory, then
// $XDG_STATE_HOME/brivalos (else ~/.local/state/brivalos); nonzero truncate empties the file
// first. Standard error takes the text when none of them can be written.
void appendToLog(const char* text, std::int32_t truncate);
// The host path of the file that took the last text, or empty when it went to standard error.
std::string logFilePlace();
// A host path relative to the current folder made whole ("/home/me/BRIVAL.DAT"); any other
// path as it is.
std::string wholeHostPath(const std::string& hostPath);
// The handler of posted diagnostics: logs the current one by its kind.
void logScriptException();
// F1..F4 (the key of the message being handled) set the level 0..3 and answer 1; 0 for any
// other key.
std::int32_t onDebugLevelCommand();

// The base directory for writable files (ends with a backslash), asked when the current
// folder cannot take the log. Without a hook there is no second place.
using LogBaseDirectoryHook = const char* (*)();
void setLogBaseDirectoryHook(LogBaseDirectoryHook hook);

// Decimal text as scripts give numbers: leading white space, an optional sign, digits up to
// the first other character; no digits give 0. Computed in 64 bits, saturating.
std::int64_t parseScriptNumber64(const char* text);
// The same, keeping the low 32 bits as a signed value: it wraps ("4294967297" reads 1),
// where the engine's QZScriptableObject::readIntClamped clamps.
std::int32_t parseScriptNumberWrapped(const char* text);
// The same of the value text a setter link is called with.
inline std::int32_t parseScriptNumberWrapped(const void* value) {
    return parseScriptNumberWrapped(static_cast<const char*>(value));
}
