// Search directories: turns a bare file name into the path of the first
// directory that holds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One search directory, optionally with a listing of its file names taken when it was added.
class QZPathDirectory {
public:
    QZPathDirectory(const char* directory, std::int32_t cacheNames);

    std::string path;               // ends in a backslash
    std::int32_t cached;            // the names were listed
    std::int32_t count;             // number of listed names
    std::vector<std::string> names; // in listing order, folders left out
};

// Appends a directory (null or empty is ignored); with cacheNames its file names are listed once.
void QZPathAddDirectory(const char* directory, std::int32_t cacheNames);
// With 1 the last directory is searched like the others instead of being the fallback.
void QZPathSetSearchLastDir(std::int32_t flag);
// A new text (free with delete[]) with the path to use for a name, or null.
char* QZPathResolveFilename(const char* name);
// Deletes every directory (the module's closing function).
void QZPathClear();
