// Processor and memory information, the Windows directory and profile strings.
#include "win/sysinfo.h"

#include "win/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace win {

void GetSystemInfo(SYSTEM_INFO* info) {
    if (!info)
        return;
    *info = SYSTEM_INFO{};
    long page = sysconf(_SC_PAGESIZE);
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 when it can't tell, so a usable page size and count are put in its place.
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    info->dwNumberOfProcessors = cpus > 0 ? static_cast<DWORD>(cpus) : 1;
    // The page size and processor count come from the host; the fields from here on are constants.
    info->dwActiveProcessorMask = 1;
    info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
    info->dwAllocationGranularity = 65536;
    info->wProcessorLevel = 5;
}

void GlobalMemoryStatus(MEMORYSTATUS* status) {
    if (!status)
        return;
    *status = MEMORYSTATUS{};
    status->dwLength = sizeof(MEMORYSTATUS);
    long page = sysconf(_SC_PAGESIZE);
    long total = sysconf(_SC_PHYS_PAGES);
    long avail = sysconf(_SC_AVPHYS_PAGES);
    // The host counts memory in pages: 2097152 pages of 4096 bytes make 8 GiB.
    const std::size_t pageBytes = page > 0 ? static_cast<std::size_t>(page) : 4096;
    status->dwTotalPhys = total > 0 ? static_cast<std::size_t>(total) * pageBytes : 0;
    status->dwAvailPhys = avail > 0 ? static_cast<std::size_t>(avail) * pageBytes : 0;
    status->dwTotalVirtual = status->dwTotalPhys;
    status->dwAvailVirtual = status->dwAvailPhys;
    rlimit limit{};
    // A limit on the address space replaces the virtual total, while the available amount is only
    // ever lowered to it.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const auto cap = static_cast<std::size_t>(limit.rlim_cur);
        status->dwTotalVirtual = cap;
        status->dwAvailVirtual = std::min(status->dwAvailVirtual, cap);
    }
    // The used share in percent: 2 GiB available of 8 gives 100 - 25 = 75. With an unknown total
    // it stays 0.
    if (status->dwTotalPhys > 0)
        status->dwMemoryLoad = static_cast<DWORD>(
            100 - (status->dwAvailPhys * 100 / std::max<std::size_t>(status->dwTotalPhys, 1)));
}

namespace {

// Makes each prefix that ends before a slash, then the whole path. For /a/b these are an empty
// one, which is skipped, /a and /a/b.
bool makeFolders(const std::string& path) {
    std::string partial;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        partial = path.substr(0, next);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        pos = next + 1;
    }
    // mkdir also reports EEXIST for a plain file, so the result is checked to be a folder.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The carriage return is included, so lines ending in CR LF read like those ending in LF.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Moves both ends inwards without copying; a range of blanks ends up empty, with begin equal to
// end.
void trim(const char*& begin, const char*& end) {
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
}

// The range has no terminator, so the lengths are compared first; that also keeps a name from
// matching just the start of a longer one. Case is ignored.
bool sameName(const char* begin, const char* end, const char* name) {
    const std::size_t n = static_cast<std::size_t>(end - begin);
    return std::strlen(name) == n && strncasecmp(begin, name, n) == 0;
}

} // namespace

// Makes the folder if needed and returns the path's length without the terminator once copied. A
// buffer that is null or too small gives the size needed with the terminator; 0 means failure.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    std::string host;
    // Only an absolute path is taken; an empty or relative one falls through to HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        host = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        host = std::string(home) + "/.local/share";
    else
        return 0;
    while (host.size() > 1 && host.back() == '/')
        host.pop_back();
    host += "/brivalos";
    if (!makeFolders(host))
        return 0;
    std::string path = "C:" + host;
    std::replace(path.begin(), path.end(), '/', '\\');
    // A path of 20 characters needs 21 bytes: a size of 20 returns 21 and copies nothing, a size
    // of 21 copies and returns 20.
    if (!buffer || size <= path.size())
        return static_cast<UINT>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<UINT>(path.size());
}

// Finds the first matching key and gives its value as a range inside text. Nothing is copied or
// terminated, so the range is good only as long as text is; either result pointer may be null.
bool profileLookup(const char* text, std::size_t length, const char* section, const char* key,
                   const char** value, std::size_t* valueLength) {
    if (!text || !section || !key)
        return false;
    const char* p = text;
    const char* const end = text + length;
    bool inSection = false;
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (!lineEnd)
            lineEnd = end;
        const char* b = p;
        const char* e = lineEnd;
        // Moved on before the line is examined, so each continue below goes to the next line.
        p = lineEnd < end ? lineEnd + 1 : end;
        trim(b, e);
        // A semicolon starts a comment only at the front of a line; further on it belongs to the
        // value.
        if (b == e || *b == ';')
            continue;
        if (*b == '[') {
            const char* close = static_cast<const char*>(std::memchr(b, ']', e - b));
            const char* nb = b + 1;
            // Without a closing bracket the name runs to the end of the line.
            const char* ne = close ? close : e;
            trim(nb, ne);
            // Set anew at each heading, so a section that appears twice is searched in both
            // places.
            inSection = sameName(nb, ne, section);
            continue;
        }
        if (!inSection)
            continue;
        // The first equals sign divides the line: a=b=c has the key a and the value b=c.
        const char* eq = static_cast<const char*>(std::memchr(b, '=', e - b));
        if (!eq)
            continue;
        const char* kb = b;
        const char* ke = eq;
        trim(kb, ke);
        if (!sameName(kb, ke, key))
            continue;
        const char* vb = eq + 1;
        const char* ve = e;
        trim(vb, ve);
        // One matching pair of quotes is removed after trimming, so blanks inside them stay. The
        // length test keeps a lone quote from being taken as both ends.
        if (ve - vb >= 2 && (*vb == '"' || *vb == '\'') && ve[-1] == *vb) {
            ++vb;
            --ve;
        }
        if (value)
            *value = vb;
        if (valueLength)
            *valueLength = static_cast<std::size_t>(ve - vb);
        return true;
    }
    return false;
}

// A file that can't be opened leaves the text empty, so the default is returned as for a missing
// key. The result is the number of characters copied, without the terminator.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName) {
    if (!buffer || size == 0)
        return 0;
    std::string text;
    if (fileName && section && key) {
        HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char chunk[4096];
            DWORD got = 0;
            // A profile is small; anything past 1 MiB is not read.
            while (text.size() < (1u << 20) && ReadFile(file, chunk, sizeof chunk, &got, nullptr) &&
                   got > 0)
                text.append(chunk, got);
            CloseHandle(file);
        }
    }
    const char* found = defaultValue ? defaultValue : "";
    std::size_t foundLength = std::strlen(found);
    const char* v = nullptr;
    std::size_t vn = 0;
    if (section && key && profileLookup(text.data(), text.size(), section, key, &v, &vn)) {
        // Points into text, which therefore has to live until the copy below.
        found = v;
        foundLength = vn;
    }
    // Room is kept for the terminator: with a size of 4, abcdef is cut to abc and 3 is returned.
    const std::size_t n = std::min<std::size_t>(foundLength, size - 1);
    std::memcpy(buffer, found, n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

} // namespace win
