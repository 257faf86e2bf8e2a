// The program's module and its version information.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

#include "modules.h"
#include "win/kernel.h"
#include "win/user.h"

#ifndef BRIVAL_PRODUCT_NAME
#define BRIVAL_PRODUCT_NAME ""
#endif
#ifndef BRIVAL_PRODUCT_VERSION
#define BRIVAL_PRODUCT_VERSION ""
#endif

namespace win {

namespace {

// The answers behind the version calls, kept in one copy by info(). Clearing present makes the
// program look as if it had no version block, while clearing hasName or hasVersion leaves out that
// pair alone, which differs from an empty value.
struct VersionInfo {
    bool present = true;
    bool hasName = true;
    bool hasVersion = true;
    std::string name = BRIVAL_PRODUCT_NAME;
    std::string version = BRIVAL_PRODUCT_VERSION;
};

VersionInfo& info() {
    static VersionInfo v;
    return v;
}

std::string selfPath() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    // readlink writes no terminator, so the length must come from its result.
    return std::string(buf, static_cast<std::size_t>(n));
}

bool isSelf(LPCSTR file) {
    if (!file)
        return false;
    std::string self = selfPath();
    if (self.empty())
        return false;
    if (self == file)
        return true;
    // The link already names a resolved path, so a relative or linked name for the program matches
    // only after realpath.
    char resolved[PATH_MAX];
    return realpath(file, resolved) && self == resolved;
}

// The block: a magic word, then "ProductName\0<name>\0ProductVersion\0<version>\0".
constexpr char kMagic[4] = {'V', 'S', 'B', '1'};

std::string block() {
    const VersionInfo& v = info();
    // With the name "A" and the version "1.0", the block takes 4 + 12 + 2 + 15 + 4 + 1 = 38 bytes.
    std::string b(kMagic, 4);
    if (v.hasName) {
        b += "ProductName";
        b.push_back('\0');
        b += v.name;
        b.push_back('\0');
    }
    if (v.hasVersion) {
        b += "ProductVersion";
        b.push_back('\0');
        b += v.version;
        b.push_back('\0');
    }
    b.push_back('\0'); // an empty key ends the block
    return b;
}

} // namespace

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    if (module && module != GetModuleHandleA(nullptr))
        return 0;
    if (!buffer || size == 0)
        return 0;
    std::string p = selfPath();
    if (p.empty())
        return 0;
    // A short buffer gets a cut but terminated path: a size of 8 stores 7 characters and answers
    // 7.
    DWORD n = static_cast<DWORD>(std::min<std::size_t>(p.size(), size - 1));
    std::memcpy(buffer, p.data(), n);
    buffer[n] = 0;
    return n;
}

namespace {
// Only its address is used, as a handle that differs from the program's own.
char gUser32;
} // namespace

HMODULE GetModuleHandleA(LPCSTR name) {
    static char self;
    if (name)
        return strcasecmp(name, "USER32") == 0 || strcasecmp(name, "USER32.DLL") == 0
                   ? reinterpret_cast<HMODULE>(&gUser32)
                   : nullptr;
    return reinterpret_cast<HMODULE>(&self);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    // An ordinal is a small number in place of a pointer, so it must be sorted out before strcmp
    // would read it.
    if (module != reinterpret_cast<HMODULE>(&gUser32) || !name || IS_INTRESOURCE(name))
        return detail::codeModuleProc(module, name);
    if (std::strcmp(name, "EnumDisplayMonitors") == 0)
        return reinterpret_cast<FARPROC>(&EnumDisplayMonitors);
    return nullptr;
}

DWORD GetFileVersionInfoSizeA(LPCSTR file, DWORD* handle) {
    if (handle)
        *handle = 0;
    // GetFileVersionInfoA builds the block anew, so this size holds only while info() stays
    // unchanged.
    if (!info().present || !isSelf(file))
        return 0;
    return static_cast<DWORD>(block().size());
}

BOOL GetFileVersionInfoA(LPCSTR file, DWORD, DWORD size, LPVOID data) {
    if (!info().present || !isSelf(file) || !data)
        return FALSE;
    std::string b = block();
    if (size < b.size())
        return FALSE;
    std::memcpy(data, b.data(), b.size());
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID blockPtr, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
    if (!blockPtr || !subBlock || !buffer || !length)
        return FALSE;
    static constexpr const char kPrefix[] = "\\StringFileInfo\\040904E4\\";
    // Without the terminator, the comparison covers just the prefix, and whatever follows it is
    // the key.
    std::size_t pl = sizeof kPrefix - 1;
    if (strncasecmp(subBlock, kPrefix, pl) != 0)
        return FALSE;
    const char* key = subBlock + pl;
    const char* p = static_cast<const char*>(blockPtr);
    // Data without the magic word is refused before its bytes are walked as strings.
    if (std::memcmp(p, kMagic, 4) != 0)
        return FALSE;
    p += 4;
    // The block is the one GetFileVersionInfoA wrote: pairs up to an empty key.
    while (*p) {
        const char* k = p;
        p += std::strlen(p) + 1;
        const char* v = p;
        p += std::strlen(p) + 1;
        // The answer points into the caller's block and lives only as long as it does. The length
        // includes the terminator, so "1.0" gives 4.
        if (strcasecmp(k, key) == 0) {
            *buffer = const_cast<char*>(v);
            *length = static_cast<UINT>(std::strlen(v) + 1);
            return TRUE;
        }
    }
    return FALSE;
}

void setVersionInfoForTesting(LPCSTR productName, LPCSTR productVersion, bool present) {
    VersionInfo& v = info();
    // Starting from the defaults drops what an earlier test set; with present true and both names
    // null, the built-in values remain.
    v = VersionInfo{};
    if (!present) {
        v.present = false;
        return;
    }
    if (!productName && !productVersion)
        return;
    // Once either value is given, a null one leaves its pair out of the block instead of keeping
    // the built-in text.
    v.hasName = productName != nullptr;
    v.hasVersion = productVersion != nullptr;
    v.name = productName ? productName : "";
    v.version = productVersion ? productVersion : "";
}

} // namespace win
