// Small helpers shared by the resource and stream readers.
#pragma once

#include "qzcachef.h"
#include "qzpath.h"
#include "win/files.h"

#include <cstring>
#include <vector>

namespace {

// A copy the caller frees with delete[]; null for null.
inline char* copyText(const char* s) {
    if (!s)
        return nullptr;
    std::size_t n = std::strlen(s);
    char* out = new char[n + 1];
    std::memcpy(out, s, n + 1);
    return out;
}

// A listing result: own copies of names and a null entry, freed at the next listing and at exit.
struct NameList {
    std::vector<char*> names;

    NameList() = default;
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;
    ~NameList() { clear(); }
    void clear() {
        for (char* n : names)
            delete[] n;
        names.clear();
    }
};

// Opens a file for reading: the disk copy of cachedFile when it has one, else name found through
// the search paths; -1 when it cannot be opened.
inline int openSource(const QZCachedFile* cachedFile, const char* name) {
    if (cachedFile && cachedFile->destPath)
        return win::_open(cachedFile->destPath, win::_O_RDONLY | win::_O_BINARY);
    char* path = QZPathResolveFilename(name);
    if (!path)
        return -1;
    int fd = win::_open(path, win::_O_RDONLY | win::_O_BINARY);
    delete[] path;
    return fd;
}

// The finished cached copy of name, with the new stream counted on it; null when there is none.
inline QZCachedFile* attachCachedFile(const char* name) {
    QZCachedFile* file = QZCachedFile::find(name);
    if (!file || !file->done)
        return nullptr;
    file->addStream();
    return file;
}

} // namespace
