// Search directories and the resolving of bare file names against them.
#include "qzpath.h"
#include "qzapp.h"

#include "qzdebug.h"
#include "win/crt.h"
#include "win/files.h"

#include <cstring>
#include <memory>

namespace {

// Turns a bare file name into a path by trying the added directories in the order they were added.
// A directory added with cached names is checked against a listing taken when it was added, any
// other by asking the file system. The resolved name is a new[] copy that the caller must
// delete[].
std::vector<std::unique_ptr<QZPathDirectory>> gDirectories;
std::int32_t gSearchLastDir = 0;

char* copyText(const std::string& s) {
    char* out = new char[s.size() + 1];
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

} // namespace

// The listing is taken once, so files created later are not found through it. If the directory
// cannot be read, the list stays empty.
QZPathDirectory::QZPathDirectory(const char* directory, std::int32_t cacheNames)
    : path(directory), cached(cacheNames), count(0) {
    // The separator is needed because names are simply appended to the path.
    if (path.empty() || path.back() != '\\')
        path += '\\';
    if (!cacheNames)
        return;
    win::WIN32_FIND_DATAA data;
    win::HANDLE find = win::FindFirstFileA((path + "*.*").c_str(), &data);
    if (find == win::INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY))
            names.emplace_back(data.cFileName);
    } while (win::FindNextFileA(find, &data));
    win::FindClose(find);
    count = static_cast<std::int32_t>(names.size());
}

void QZPathAddDirectory(const char* directory, std::int32_t cacheNames) {
    if (!directory || !*directory)
        return;
    gDirectories.push_back(std::make_unique<QZPathDirectory>(directory, cacheNames));
}

void QZPathSetSearchLastDir(std::int32_t flag) {
    gSearchLastDir = flag;
}

void QZPathClear() {
    gDirectories.clear();
}

char* QZPathResolveFilename(const char* name) {
    if (!name || !*name) {
        QZ_WARN_IF(true, "QZPathResolveFilename - filename is invalid!");
        return nullptr;
    }
    // A name with a drive or directory is returned as it stands, as is any name while no directory
    // has been added.
    if (std::strchr(name, ':') || std::strchr(name, '\\') || gDirectories.empty())
        return copyText(name);
    // With directories A, B and C, only A and B are searched and C is the unchecked answer. With
    // the flag set all three are searched, and null is returned if none has the file.
    QZPathDirectory* fallback = gSearchLastDir ? nullptr : gDirectories.back().get();
    for (const auto& dir : gDirectories) {
        if (dir.get() == fallback)
            break;
        if (dir->cached) {
            // Case is ignored, and the result keeps the spelling that was asked for, not the
            // listed one.
            for (const std::string& listed : dir->names)
                if (win::_stricmp(listed.c_str(), name) == 0)
                    return copyText(dir->path + name);
        } else {
            std::string candidate = dir->path + name;
            if (win::_stat(candidate.c_str(), nullptr) == 0)
                return copyText(candidate);
        }
    }
    if (fallback)
        return copyText(fallback->path + name);
    return nullptr;
}

namespace {
// At termination the directories are dropped through QZPathClear.
QZAppInitTerm gInitTerm{nullptr, &QZPathClear, 3};
const bool gRegistered = (QZAppAddInitTerm(&gInitTerm), true);
} // namespace
