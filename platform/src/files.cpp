// Files, paths, directory listings and disk space over the host's file system.
#include "win/files.h"

#include "host_error.h"
#include "kobject.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace win {
namespace detail {

// Carries out Windows file calls on a POSIX file system. Names to be opened or looked up go
// through toHostPath, which maps drive letters and backslashes and finds names spelt in another
// case. HANDLEs are pointers to kernel objects, and objectOf checks their mark and kind before
// they are used. The HANDLE calls report errors through a last-error value kept per thread, while
// the underscore calls work on plain host descriptors and return -1. Drive folders are shared
// between threads under a mutex.
KernelObject* objectOf(HANDLE handle, KernelObject::Kind kind) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    auto* object = static_cast<KernelObject*>(handle);
    if (object->magic != KernelObject::kMagic || object->kind != kind)
        return nullptr;
    return object;
}

FileObject::~FileObject() {
    if (fd >= 0)
        ::close(fd);
}

// Closes early so that the caller can see the error, which the destructor drops. The result is 0
// or an errno value.
int FileObject::closeHost() {
    const int result = fd >= 0 ? ::close(fd) : 0;
    // Cleared even when the close failed, so the destructor does not close the same number again;
    // by then it could belong to another file.
    fd = -1;
    return result == 0 ? 0 : errno ? errno : EIO;
}

} // namespace detail

namespace {

using detail::FileObject;
using detail::KernelObject;

thread_local DWORD tLastError = 0;
std::atomic<UINT> gErrorMode{0};
std::atomic<DWORD> gSectorSize{0};

// Guards both drive arrays, which must change together.
std::mutex gDriveMutex;
std::string gDrives[26];
// Tells a drive that was set, perhaps to an empty folder, from one never set. Only the latter
// falls back to the environment variable.
bool gDriveSet[26] = {};

// A search holds its whole result from the start, so files made or removed later do not change
// what FindNextFileA returns. next is the index of the entry to give out next.
struct FindObject : KernelObject {
    FindObject() : KernelObject(Kind::Find) {}
    std::vector<WIN32_FIND_DATAA> entries;
    std::size_t next = 0;
};

DWORD errnoToError(int e) {
    return detail::errorOfHost(e);
}

// Compares byte by byte, so letters outside the locale's single-byte set match only when
// identical. The casts are needed because tolower is undefined for negative char values.
bool equalNoCase(const std::string& a, const char* b) {
    std::size_t n = a.size();
    if (std::strlen(b) != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Entries of a host directory in name order ("." and ".." left out).
std::vector<std::string> listDirectory(const std::string& dir) {
    std::vector<std::string> names;
    // An empty name means the current folder. A folder that cannot be opened gives the same empty
    // list as one with no entries.
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return names;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(d);
    // readdir promises no order. Sorting makes listings repeatable and settles which spelling
    // resolveComponent finds first: README sorts before readme.
    std::sort(names.begin(), names.end());
    return names;
}

// stat follows links, so a link to a folder counts as a folder.
bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Finds a drive's host folder: C is fixed, then a folder set by setDriveFolder counts, then the
// environment variable. mapped is false when the drive has no folder.
std::string driveFolder(char letter, bool& mapped) {
    int i = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    mapped = false;
    if (i < 0 || i >= 26)
        return {};
    // C is the host's root and cannot be moved; setDriveFolder ignores it too.
    if (i == 'C' - 'A') {
        mapped = true;
        return "/";
    }
    {
        std::lock_guard lock(gDriveMutex);
        if (gDriveSet[i]) {
            mapped = !gDrives[i].empty();
            return gDrives[i];
        }
    }
    char var[] = "BRIVAL_DRIVE_X";
    // sizeof counts the terminator, so the index is 15 - 2 = 13, the place of the X. For drive D,
    // i is 3 and the name becomes BRIVAL_DRIVE_D.
    var[sizeof var - 2] = static_cast<char>('A' + i);
    const char* value = std::getenv(var);
    if (value && *value) {
        mapped = true;
        return value;
    }
    return {};
}

// Joins a host prefix and a component.
std::string join(const std::string& base, const std::string& name) {
    // An empty base stands for the current folder, so the name stays relative.
    if (base.empty())
        return name;
    if (base.back() == '/')
        return base + name;
    return base + "/" + name;
}

// Appends one component, in its on-disk spelling when it exists only in another case.
// missing: the component is known not to exist as spelt.
std::string resolveComponent(const std::string& base, const std::string& comp, bool wantDir,
                             bool missing = false) {
    std::string exact = join(base, comp);
    // listDirectory leaves these two out, so a search could not find them.
    if (comp == "." || comp == "..")
        return exact;
    // The exact spelling wins over other cases, and the folder is not listed.
    if (!missing && (wantDir ? isDirectory(exact) : exists(exact)))
        return exact;
    for (const std::string& entry : listDirectory(base)) {
        if (!equalNoCase(entry, comp.c_str()))
            continue;
        std::string candidate = join(base, entry);
        // When a folder is wanted, a file whose name fits is passed over and the search goes on.
        if (!wantDir || isDirectory(candidate))
            return candidate;
    }
    // With no match the name is kept as spelt, so that a new file can be created under it.
    return exact;
}

std::string currentDirectoryWindows() {
    char buf[4096];
    if (!::getcwd(buf, sizeof buf))
        return "C:\\";
    std::string out = "C:";
    for (const char* p = buf; *p; ++p)
        out += *p == '/' ? '\\' : *p;
    if (out.size() == 2)
        out += '\\';
    return out;
}

void fillFindData(WIN32_FIND_DATAA& data, const std::string& name, const struct stat& st) {
    // The clearing also terminates the name, as strncpy adds no terminator when it cuts a long
    // one.
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // The size is split into two 32-bit halves: 5,368,709,120 bytes gives high 1 and low
    // 1,073,741,824. A folder counts as 0.
    auto size = static_cast<std::uint64_t>(S_ISDIR(st.st_mode) ? 0 : st.st_size);
    data.nFileSizeLow = static_cast<DWORD>(size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    std::strncpy(data.cFileName, name.c_str(), MAX_PATH - 1);
}

bool wildcardMatch(const char* pattern, const char* name) {
    // Case-blind '*' and '?' matching.
    while (*pattern) {
        if (*pattern == '*') {
            ++pattern;
            if (!*pattern)
                return true;
            // The rest of the pattern is tried at each position, the end of the name included, so
            // a star can stand for nothing. For "a*c" and "abc", the rest "c" fails on "bc" and
            // then matches "c".
            for (const char* n = name;; ++n) {
                if (wildcardMatch(pattern, n))
                    return true;
                if (!*n)
                    return false;
            }
        }
        if (!*name)
            return false;
        if (*pattern != '?' && std::tolower(static_cast<unsigned char>(*pattern)) !=
                                   std::tolower(static_cast<unsigned char>(*name)))
            return false;
        ++pattern;
        ++name;
    }
    // The pattern is used up here, so the name must be too: "ab" does not match "abc".
    return !*name;
}

bool patternMatches(const std::string& pattern, const std::string& name) {
    if (wildcardMatch(pattern.c_str(), name.c_str()))
        return true;
    // "x.*" also matches "x" without an extension, "*.*" every name.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
        return wildcardMatch(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
    return false;
}

int hostOpen(const char* name, int flags, int mode) {
    std::string host;
    // A null name or one with no host path fails like a missing file, with errno set, so callers
    // can treat it as a failed open.
    if (!name || !toHostPath(name, host)) {
        errno = ENOENT;
        return -1;
    }
    // O_CLOEXEC keeps the descriptor from being passed on to a program started with exec.
    return ::open(host.c_str(), flags | O_CLOEXEC, mode);
}

// Repeats step(done, left), one read or write call, until count bytes have moved, retrying
// interrupted calls. A read ends early at the end of the file; a write that moves nothing
// fails. done holds the bytes moved; false on a failure, with errno set.
template <class Step> bool moveAll(std::size_t count, bool writing, std::size_t& done, Step step) {
    done = 0;
    while (done < count) {
        // A call may move less than asked. If 4 of 10 bytes move, the next step is called with
        // done 4 and left 6.
        ssize_t n = step(done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Without the check for zero, a write that makes no progress would loop forever.
        if (n < 0 || (n == 0 && writing))
            return false;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

DWORD GetLastError() {
    return tLastError;
}
void SetLastError(DWORD code) {
    tLastError = code;
}

void setDriveFolder(char letter, const char* folder) {
    int i = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    if (i < 0 || i >= 26 || i == 'C' - 'A')
        return;
    std::lock_guard lock(gDriveMutex);
    // A null folder hands the drive back to its environment variable, while an empty string marks
    // it as having no folder at all.
    gDriveSet[i] = folder != nullptr;
    gDrives[i] = folder ? folder : "";
}

void setDiskSectorSize(DWORD bytes) {
    gSectorSize = bytes;
}

// Gives the host path for a Windows one. True does not mean that the path exists; false comes only
// for null, a network path or a drive without a folder. With D at /games, "D:\data\A.TXT" is tried
// as /games/data/A.TXT and, if that is missing, becomes /games/data/a.txt when that is the
// spelling on disk.
bool toHostPath(const char* windowsPath, std::string& hostPath) {
    hostPath.clear();
    if (!windowsPath)
        return false;
    std::string path(windowsPath);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.size() >= 2 && path[0] == '/' && path[1] == '/')
        return false; // a network path: no such place here
    std::string base;
    std::size_t pos = 0;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        bool mapped = false;
        base = driveFolder(path[0], mapped);
        if (!mapped)
            return false;
        pos = 2;
        if (pos < path.size() && path[pos] != '/') {
            // "D:name" is relative to the drive's root, as there is one folder per drive.
            if (base.empty() || base.back() != '/')
                base += '/';
        }
    } else if (!path.empty() && path[0] == '/') {
        base = "/";
    }
    // Split into components and resolve each against what exists so far.
    std::vector<std::string> comps;
    std::size_t start = pos;
    // i goes one past the end so that the last component is cut off too. Empty pieces from doubled
    // slashes are dropped.
    for (std::size_t i = pos; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (i > start)
                comps.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    // A trailing slash means that the last component must be a folder. The slash itself is not
    // kept in the result.
    bool trailingSlash = !path.empty() && path.back() == '/' && !comps.empty();
    std::string first = base;
    if (!base.empty() && base.back() != '/' && !comps.empty())
        first += '/';
    // The first count components as spelt, or each resolved against what exists so far.
    auto build = [&](std::size_t count, bool resolve) {
        std::string result = first;
        for (std::size_t i = 0; i < count; ++i) {
            // Measured against the whole path, not count: each component before the real last one
            // has to be a folder.
            bool last = i + 1 == comps.size();
            std::string prefix = result;
            // The slash is taken off because join adds one. A lone "/" is kept, since without it
            // the path would become relative.
            if (!prefix.empty() && prefix.back() == '/' && prefix.size() > 1)
                prefix.pop_back();
            result = resolve ? resolveComponent(prefix, comps[i], !last || trailingSlash)
                             : join(prefix, comps[i]);
        }
        return result;
    };
    // What exists as spelt resolves to itself: one look instead of one a component, and for
    // a name missing from a folder that exists as spelt, one look and the folder's listing.
    std::string result = build(comps.size(), false);
    // The folder alone is checked next, so a new file in a folder that exists costs one listing.
    // Otherwise each component is resolved from the start; a single relative component also goes
    // that way, as folder is then empty.
    if (!comps.empty() && !(trailingSlash ? isDirectory(result) : exists(result))) {
        const std::string folder = comps.size() > 1 ? build(comps.size() - 1, false) : "";
        if (!folder.empty() && isDirectory(folder))
            result = resolveComponent(folder, comps.back(), trailingSlash, true);
        else
            result = build(comps.size(), true);
    }
    // An empty name has neither a base nor components and stands for the current folder.
    if (result.empty())
        result = base.empty() ? "." : base;
    hostPath = result;
    return true;
}

// When the buffer is too small the result is the size needed, terminator included; otherwise it is
// the length without it. "C:\home" has 7 characters: a buffer of 7 returns 8 and stays untouched,
// one of 8 returns 7.
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
    std::string cwd = currentDirectoryWindows();
    if (!buffer || bufferLength <= cwd.size())
        return static_cast<DWORD>(cwd.size() + 1);
    std::memcpy(buffer, cwd.c_str(), cwd.size() + 1);
    return static_cast<DWORD>(cwd.size());
}

// Works on the text alone and does not check that the path exists. With the current folder
// C:\home, "..\a\.\b.txt" becomes \home\..\a\.\b.txt and then C:\a\b.txt.
DWORD GetFullPathNameA(LPCSTR name, DWORD bufferLength, LPSTR buffer, LPSTR* filePart) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string in(name);
    std::replace(in.begin(), in.end(), '/', '\\');
    std::string full;
    if (in.size() >= 2 && in[0] == '\\' && in[1] == '\\') {
        full = in; // network paths are not taken apart
    } else {
        std::string prefix; // "X:"
        std::string rest;
        if (in.size() >= 2 && in[1] == ':') {
            prefix = in.substr(0, 2);
            prefix[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(prefix[0])));
            rest = in.substr(2);
            // Only C has a current folder here. On another drive "D:name" starts at the root,
            // which agrees with toHostPath.
            if (rest.empty() || rest[0] != '\\')
                rest = (prefix == "C:" ? currentDirectoryWindows().substr(2) + "\\" : "\\") + rest;
        } else if (in[0] == '\\') {
            prefix = "C:";
            rest = in;
        } else {
            std::string cwd = currentDirectoryWindows();
            prefix = cwd.substr(0, 2);
            rest = cwd.substr(2) + "\\" + in;
        }
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= rest.size(); ++i) {
            if (i == rest.size() || rest[i] == '\\') {
                std::string comp = rest.substr(start, i - start);
                if (comp == "..") {
                    // A ".." at the root is ignored, so the path cannot climb above the drive.
                    if (!parts.empty())
                        parts.pop_back();
                } else if (!comp.empty() && comp != ".") {
                    parts.push_back(comp);
                }
                start = i + 1;
            }
        }
        full = prefix;
        for (const std::string& p : parts)
            full += "\\" + p;
        // The root needs its backslash, and one at the end of the given name is kept.
        if (parts.empty() || (rest.size() > 1 && rest.back() == '\\'))
            full += "\\";
    }
    // Same size rule as in GetCurrentDirectoryA. filePart is not written in this case.
    if (!buffer || bufferLength <= full.size())
        return static_cast<DWORD>(full.size() + 1);
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    if (filePart) {
        // filePart points into the caller's buffer, or is null when the path ends in a backslash
        // and so has no file name.
        char* slash = std::strrchr(buffer, '\\');
        *filePart = slash && slash[1] ? slash + 1 : nullptr;
    }
    return static_cast<DWORD>(full.size());
}

// The sharing mode, security attributes and flags have no effect here.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD creation, DWORD,
                   HANDLE templateFile) {
    int flags = 0;
    // Both rights are tested first, since a read and write request would also pass either single
    // test below.
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
        flags = O_RDWR;
    else if (access & GENERIC_WRITE)
        flags = O_WRONLY;
    else if (access & GENERIC_READ)
        flags = O_RDONLY;
    else
        flags = O_PATH; // the metadata only
    switch (creation) {
    case CREATE_NEW:
        // O_EXCL makes the open fail when the file already exists.
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        flags |= O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // A new file can be written by its owner and read by others, less what the umask takes away.
    int fd = hostOpen(name, flags, 0644);
    if (fd < 0) {
        SetLastError(errnoToError(errno));
        return INVALID_HANDLE_VALUE;
    }
    // Only opens that do not write can open a folder.
    struct stat st;
    if (!(access & GENERIC_WRITE) && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_DIRECTORY_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    struct stat model;
    // A template that is an open regular file passes on its permission bits; the mask drops the
    // file type that st_mode also holds.
    if (const FileObject* t = detail::fileOf(templateFile);
        t && ::fstat(t->fd, &model) == 0 && S_ISREG(model.st_mode))
        ::fchmod(fd, model.st_mode & 07777);
    // The object now owns the descriptor and closes it when destroyed.
    return new FileObject(fd);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, DWORD* read, OVERLAPPED*) {
    // Set first, so that a failed call reports 0 bytes.
    if (read)
        *read = 0;
    auto* f = static_cast<FileObject*>(detail::objectOf(file, KernelObject::Kind::File));
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::size_t done = 0;
    if (!moveAll(count, false, done, [&](std::size_t at, std::size_t left) {
            return ::read(f->fd, static_cast<char*>(buffer) + at, left);
        })) {
        SetLastError(errnoToError(errno));
        return FALSE;
    }
    // The end of the file is no error: asking for 100 bytes with 30 left returns TRUE and 30, and
    // the next call TRUE and 0.
    if (read)
        *read = static_cast<DWORD>(done);
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, DWORD* written, OVERLAPPED*) {
    if (written)
        *written = 0;
    auto* f = static_cast<FileObject*>(detail::objectOf(file, KernelObject::Kind::File));
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::size_t done = 0;
    bool full = false;
    if (!moveAll(count, true, done, [&](std::size_t at, std::size_t left) {
            // Cleared so that errno can only come from this write.
            errno = 0;
            const LONG_PTR n =
                detail::hostWrite(f->fd, static_cast<const char*>(buffer) + at, left);
            // A write that moves nothing makes moveAll fail without a useful errno, so full
            // remembers it and turns it into ERROR_DISK_FULL.
            full = n == 0;
            return n;
        })) {
        SetLastError(full ? ERROR_DISK_FULL : errnoToError(errno));
        // Unlike ReadFile, a failed write still reports the bytes that went out before the
        // failure.
        if (written)
            *written = static_cast<DWORD>(done);
        return FALSE;
    }
    if (written)
        *written = static_cast<DWORD>(done);
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
    auto* f = static_cast<FileObject*>(detail::objectOf(file, KernelObject::Kind::File));
    if (!f || method > FILE_END) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // The halves form one signed 64-bit distance. The low half goes through DWORD first, or its
    // sign would overwrite the high one: high -1 and low -16 give -16. Without a high half the
    // distance is sign-extended by itself.
    std::int64_t off =
        distanceHigh ? static_cast<std::int64_t>(
                           (static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                           static_cast<DWORD>(distance))
                     : distance;
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(f->fd, static_cast<off_t>(off), whence);
    if (r < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(r) >> 32);
    // The low half of a valid position can equal INVALID_SET_FILE_POINTER, at 4,294,967,295 for
    // one. Callers then tell success from failure by the last error, so it must be cleared.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(r);
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
    auto* f = static_cast<FileObject*>(detail::objectOf(file, KernelObject::Kind::File));
    struct stat st;
    if (!f || ::fstat(f->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    auto size = static_cast<std::uint64_t>(st.st_size);
    // Without sizeHigh the caller gets only the low 32 bits of the size.
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size);
}

BOOL DeleteFileA(LPCSTR name) {
    std::string host;
    // Folders are refused before unlink is tried. Whatever the cause, the caller sees
    // ERROR_FILE_NOT_FOUND.
    if (!name || !toHostPath(name, host) || isDirectory(host) || ::unlink(host.c_str()) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR name) {
    std::string host;
    struct stat st;
    if (!name || !toHostPath(name, host) || ::stat(host.c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attrs = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    // access asks whether this user may write, so a read-only mount counts as well as the
    // permission bits.
    if (::access(host.c_str(), W_OK) != 0)
        attrs |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL is valid only alone, so it is used when no other bit is set.
    return attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
}

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string pat(pattern);
    // Splits the pattern after its last separator: "D:\save\*.sav" gives the folder "D:\save\" and
    // the mask "*.sav".
    std::size_t cut = pat.find_last_of("\\/");
    std::string dir = cut == std::string::npos ? "" : pat.substr(0, cut + 1);
    std::string mask = cut == std::string::npos ? pat : pat.substr(cut + 1);
    // "D:*.sav" has no separator, so the drive is split off here.
    if (dir.empty() && pat.size() >= 2 && pat[1] == ':') {
        dir = pat.substr(0, 2);
        mask = pat.substr(2);
    }
    std::string hostDir;
    if (!toHostPath(dir.empty() ? "." : dir.c_str(), hostDir) || !isDirectory(hostDir)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto* find = new FindObject;
    for (const std::string& name : listDirectory(hostDir)) {
        if (!patternMatches(mask, name))
            continue;
        struct stat st;
        // An entry that vanished since the listing, or a link that leads nowhere, is left out.
        if (::stat(join(hostDir, name).c_str(), &st) != 0)
            continue;
        WIN32_FIND_DATAA entry;
        fillFindData(entry, name, st);
        find->entries.push_back(entry);
    }
    // A handle is returned only with at least one match, so entries[0] exists; next then starts at
    // 1.
    if (find->entries.empty()) {
        delete find;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = find->entries[0];
    find->next = 1;
    return find;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
    auto* find = static_cast<FindObject*>(detail::objectOf(handle, KernelObject::Kind::Find));
    if (!find || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (find->next >= find->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    auto* find = detail::objectOf(handle, KernelObject::Kind::Find);
    if (!find)
        return FALSE;
    find->magic = 0;
    delete find;
    return TRUE;
}

BOOL GetDiskFreeSpaceA(LPCSTR root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                       DWORD* freeClusters, DWORD* totalClusters) {
    std::string host;
    struct statvfs vfs;
    if (!toHostPath(root ? root : "\\", host) || !isDirectory(host) ||
        ::statvfs(host.c_str(), &vfs) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    DWORD sector = gSectorSize.load();
    // Zero means that setDiskSectorSize has given no size.
    if (sector == 0)
        sector = 512;
    // The block counts are in units of f_frsize; f_bsize stands in when it is 0.
    std::uint64_t frag = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    // Fragments of 4096 bytes and sectors of 512 give 8 sectors a cluster. A sector larger than a
    // fragment would give 0 and a division by zero below, so at least 1 is used.
    std::uint64_t perCluster = std::max<std::uint64_t>(1, frag / sector);
    std::uint64_t cluster = perCluster * sector;
    // A count too large for 32 bits is held at the maximum; a plain cast would wrap and could show
    // a huge disk as nearly full.
    auto clip = [](std::uint64_t v) {
        return static_cast<DWORD>(std::min<std::uint64_t>(v, 0xFFFFFFFFu));
    };
    if (sectorsPerCluster)
        *sectorsPerCluster = clip(perCluster);
    if (bytesPerSector)
        *bytesPerSector = sector;
    // f_bavail leaves out blocks reserved for the superuser. The counts are scaled from fragments
    // to clusters: 1000 fragments of 1024 bytes are 500 clusters of 2048.
    if (freeClusters)
        *freeClusters = clip(static_cast<std::uint64_t>(vfs.f_bavail) * frag / cluster);
    if (totalClusters)
        *totalClusters = clip(static_cast<std::uint64_t>(vfs.f_blocks) * frag / cluster);
    return TRUE;
}

UINT SetErrorMode(UINT mode) {
    // Returns the previous mode in the same atomic step, so the caller can restore it later.
    return gErrorMode.exchange(mode);
}

int _open(const char* name, int flags, int mode) {
    int host = 0;
    // The low two bits hold the access mode. Reading has no bit of its own and so falls to the
    // default.
    switch (flags & 3) {
    case _O_WRONLY:
        host = O_WRONLY;
        break;
    case _O_RDWR:
        host = O_RDWR;
        break;
    default:
        host = O_RDONLY;
    }
    if (flags & _O_CREAT)
        host |= O_CREAT;
    if (flags & _O_TRUNC)
        host |= O_TRUNC;
    int fd = hostOpen(name, host, mode);
    if (fd >= 0) {
        struct stat st;
        // The host can open a folder for reading, so that case is turned into a failure here.
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            // Set after the close, which could overwrite errno.
            errno = EISDIR;
            return -1;
        }
    }
    return fd;
}

int _read(int fd, void* buffer, unsigned count) {
    std::size_t done = 0;
    bool ok = moveAll(count, false, done, [&](std::size_t at, std::size_t left) {
        return ::read(fd, static_cast<char*>(buffer) + at, left);
    });
    // Bytes already read count even when a later call failed.
    return ok || done ? static_cast<int>(done) : -1;
}

int _write(int fd, const void* buffer, unsigned count) {
    // A single call, unlike _read: the result may be less than count, and an interrupted write
    // returns -1.
    ssize_t n = ::write(fd, buffer, count);
    return static_cast<int>(n);
}

long _lseek(int fd, long offset, int origin) {
    // origin is passed on unchanged, so it must have the host's SEEK_ values.
    return static_cast<long>(::lseek(fd, static_cast<off_t>(offset), origin));
}

int _close(int fd) {
    return fd < 0 ? -1 : ::close(fd);
}

long _filelength(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return -1;
    return static_cast<long>(st.st_size);
}

int _stat(const char* name, StatInfo* info) {
    std::string host;
    struct stat st;
    if (!name || !toHostPath(name, host) || ::stat(host.c_str(), &st) != 0)
        return -1;
    // info may be null when the caller only wants to know whether the name exists.
    if (info) {
        info->size = static_cast<long>(st.st_size);
        info->directory = S_ISDIR(st.st_mode);
    }
    return 0;
}

} // namespace win
